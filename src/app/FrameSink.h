#pragma once

// Where the frames of a recording go. OUT names either a directory, which
// gets numbered PNG pictures frame-000001.png, frame-000002.png …, or a
// movie (OUT ending in .mp4, .webm or .gif, in any case), made by Debian's
// ffmpeg from the raw frames piped into it, with no pictures in between.
//
// Nothing half-done is ever found under OUT's name: the frames go into a
// temporary beside OUT (".NAME.partial-XXXXXX" in OUT's directory, so on
// the same file system), which is renamed into place by finish() and
// removed when the recording fails or is given up. An existing movie file
// is replaced; an existing directory only when it is empty, so that no
// earlier pictures are ever thrown away.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Exit statuses of a recording program: a command line that cannot be
// carried out as given (a bad size, OUT naming nothing), and a failure to
// read, write or run what the recording needs.
inline constexpr int kRecordUsageError = 2;
inline constexpr int kRecordIoError = 1;

enum class FrameSinkKind { PngDirectory, Mp4, Webm, Gif };

// What OUT's name asks for: a movie by its ending, a directory otherwise.
FrameSinkKind frameSinkKindFor(std::string_view out);

struct FrameSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// "WxH" (also "WXH"): two whole numbers of 1 to 16384 written with digits
// only; nothing else, not even spaces. No value when the text is not that.
std::optional<FrameSize> frameSizeFromText(std::string_view text);

// Small multiples: the frames side by side in one picture, `columns` ×
// `rows` panels (row by row from the top left), each a frame's size, with a
// gap of kFilmstripGap pixels between them.
struct FilmstripLayout {
  int columns = 0;
  int rows = 0;
  int panels() const { return columns * rows; }
  friend bool operator==(const FilmstripLayout&, const FilmstripLayout&) = default;
};
inline constexpr int kFilmstripGap = 4;

// "CxR" (also "CXR"): two whole numbers of 1 to 64 written with digits only.
std::optional<FilmstripLayout> filmstripFromText(std::string_view text);

// Why a filmstrip of `layout` with panels of `panel` cannot be made (its
// picture larger than 16384 pixels a side, or more than 400 panels); empty
// when it can.
std::string filmstripProblem(FilmstripLayout layout, FrameSize panel);

struct FrameSinkOptions {
  FrameSize size;
  // With a layout, OUT (ending in .png) is one picture of the frames as
  // panels: the filmstrip sink.
  std::optional<FilmstripLayout> filmstrip = std::nullopt;
  int framesPerSecond = 30;
  // The ffmpeg program to run, looked up on PATH when it has no slash.
  std::string ffmpeg = "ffmpeg";
};

class FrameSink {
 public:
  // Gives up the recording when it was not finished: the temporary goes.
  virtual ~FrameSink();
  FrameSink(const FrameSink&) = delete;
  FrameSink& operator=(const FrameSink&) = delete;

  // Takes one frame: width × height pixels of three bytes (red, green,
  // blue), rows from the top down, tightly packed (copied: the caller may
  // reuse the memory at once). False on failure, with error() saying why;
  // every later call then fails at once. PNG frames are encoded on threads
  // beside the caller and written in order, so the failure of a frame may
  // show at a later call (addFrame or finish), which names that frame.
  virtual bool addFrame(const uint8_t* rgb) = 0;

  // Completes the output and renames it into place under OUT's name. False
  // on failure, with error() saying why and the temporary removed.
  virtual bool finish() = 0;

  const std::string& error() const { return error_; }
  int64_t framesAdded() const { return framesAdded_; }
  FrameSize size() const { return options_.size; }
  // The temporary the output grows in until finish(); empty once it is
  // renamed into place or removed. A program that is interrupted can
  // remove it.
  const std::string& temporaryPath() const { return temporary_; }

 protected:
  FrameSink(std::string out, FrameSinkOptions options, std::string temporary);
  bool fail(std::string why);
  // Renames the temporary onto OUT; false (and error set) when that fails.
  bool moveIntoPlace();
  // Removes the temporary, whatever it holds.
  void removeTemporary();

  std::string out_;
  FrameSinkOptions options_;
  std::string temporary_;
  std::string error_;
  int64_t framesAdded_ = 0;
  bool failed_ = false;
};

struct FrameSinkOpening {
  std::unique_ptr<FrameSink> sink;  // null on failure
  std::string error;                // one line, naming OUT
  int exitStatus = 0;               // kRecordUsageError or kRecordIoError
};

// Makes the temporary beside OUT (a filmstrip: OUT must end in .png) and, for a movie, starts ffmpeg. The
// failures found here: a size without pixels, or an odd width or height
// for an .mp4 (H.264 in the 4:2:0 form players take needs even ones) (usage); OUT's directory missing or not
// writable, OUT an existing non-empty directory or, for a movie, a
// directory, ffmpeg missing (I/O).
FrameSinkOpening openFrameSink(const std::string& out, const FrameSinkOptions& options);

// The frame log of a recording (--frame-log FILE): a CSV with the header
// "frame,time,date,active_edges,nodes_shown" and one line a frame, so that
// a movie can be lined up with other plots: the frame's number from 0, its
// time in seconds since 1970 (to the microsecond), its date as the frame's
// clock shows it, its active edges and its shown nodes. Like the frames it
// grows in a temporary beside FILE, renamed onto FILE by finish() and
// removed when the recording fails or is given up.
class FrameLog {
 public:
  // Null (and `error` set, naming FILE) when no temporary can be made there.
  static std::unique_ptr<FrameLog> open(const std::string& path, std::string& error);
  ~FrameLog();
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  void add(int64_t frame, double time, const std::string& date, uint64_t activeEdges,
           uint64_t nodesShown);
  // Writes the lines out and puts the file in place; false with error().
  bool finish();
  const std::string& error() const { return error_; }

  // "2004-05-26 14:00:00" as a CSV field: quoted when it holds a comma, a
  // quote or a line end.
  static std::string field(const std::string& text);

 private:
  FrameLog(std::string path, std::string temporary, int fd);

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  std::string pending_;
  std::string error_;
  bool failed_ = false;
};
