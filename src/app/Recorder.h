#pragma once

// Headless recording: the network played by the animation clock and drawn
// frame by frame with the window's own paint function (paintNetwork) into
// an off-screen OpenGL context, with no window and no display server. The
// frames go to a FrameSink (numbered PNGs or a movie through ffmpeg).
//
// Time is counted in clock ticks, not in wall time: between two frames the
// clock ticks K times, exactly as the window's clock would tick, only
// without waiting for its timer (the recording calls the playback's tick
// itself). Frame 1 is the network as the window first shows it: right after
// the load (and the seek of --play-from), before any tick. Playing then
// starts as the window's "Animate" does: the first tick at once, the others
// one after another. Paced in data time (--speed or --duration), each frame
// shows a time worked out from its number (RecordingPace).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "model/Playback.h"
#include "model/RecordParser.h"
#include "platform/TimeText.h"
#include "view/FrameText.h"
#include "view/NetworkPainter.h"

class DynamicNetwork;
class OffscreenContext;

// Ticks a playback by hand, as many as asked for: each is one tick of the
// window's clock rule, with no timer and no time between them.
class RecordingClock {
 public:
  explicit RecordingClock(Playback& playback) : playback_(playback) {}
  // Plays (as "Animate" does: its guards, then the first tick at once) when
  // not yet playing, then ticks until `count` ticks have run in all, or
  // `stop()` says to stop (an interrupt), or a tick finds nothing to do.
  void tick(int64_t count, const std::function<bool()>& stop);
  // Paced in data time: the ticks of frame `frame` (from 0; frame 0 comes
  // before any tick), each moving to its time by `pace`.
  void tickToFrame(int64_t frame, const struct RecordingPace& pace, const std::function<bool()>& stop);
  int64_t ticksRun() const { return ticksRun_; }

 private:
  bool start();

  Playback& playback_;
  int64_t ticksRun_ = 0;
  bool started_ = false;
};

// The times of a recording paced in data time: frame k (from 0) shows
// exactly start + k × speed / fps, worked out from k (never by adding up),
// and the K ticks before it move on by speed / (fps × K) each, the last of
// them onto the frame's time. Times past the data's end wrap as the
// window's clock wraps them (Playback::setTime).
struct RecordingPace {
  double start = 0.0;
  double speed = 0.0;  // data seconds per second of the movie
  int fps = 30;
  int32_t ticksPerFrame = 1;

  double frameTime(int64_t frame) const {
    return start + static_cast<double>(frame) * speed / static_cast<double>(fps);
  }
  // Tick `tick` (1 to ticksPerFrame) of those leading to frame `frame`.
  double tickTime(int64_t frame, int32_t tick) const {
    if (tick >= ticksPerFrame) return frameTime(frame);
    const double ticks = static_cast<double>(frame - 1) * static_cast<double>(ticksPerFrame) +
                         static_cast<double>(tick);
    return start + ticks * speed / (static_cast<double>(fps) * static_cast<double>(ticksPerFrame));
  }
};

// Draws one frame of `model` into the context with the window's paint
// function and reads it back as RGB into `rgb` (as the window shows it:
// the colour without its alpha), with the labels, title and legend the
// settings ask for drawn over it. False when the context cannot be used.
bool renderFrame(OffscreenContext& context, const DynamicNetwork* model,
                 const NetworkPaintSettings& settings, std::vector<uint8_t>& rgb);

// The camera that follows the nodes (settings.followNodes), for a frame of
// `frame` pixels: the drawing bounds glided toward the shown nodes' box by
// `seconds` of playback (a recording's frame lasts 1 / its frame rate).
void followNodesOneFrame(const DynamicNetwork& model, NetworkPaintSettings& settings, Size frame,
                         double seconds);

// The whole recording of a command line with `record` set: the off-screen
// context, the sink, the load (with `readOptions`, as the window's model
// reads), the frames and the progress line. The clock in the frames shows
// the zone the data set is read in, or `showZone`, named, when one is
// given (--show-tz). Errors go to standard error as
// one line "dynnet: ..." (for a data set that gives no data set, the load's
// problem: "Cannot open PATH: why", "Nothing read from PATH: why"); the
// result is the exit
// status (0, or kRecordIoError / kRecordUsageError as FrameSink.h has them,
// or 130 when interrupted by SIGINT or SIGTERM, leaving nothing under OUT).
// It makes the QGuiApplication itself (Qt's off-screen platform, for the
// fonts of the clock text), from qtArgc and qtArgv, so none may exist yet;
// and no OpenGL context of another kind may be current in this thread.
int runRecording(const CommandLine& commandLine, const ReadOptions& readOptions,
                 const std::optional<TimeZone>& showZone, int& qtArgc,
                 char** qtArgv);

// Plays the model up to time `t` as a recording plays it: paced in data
// time (`pace`), frame after frame while the next frame's time is not past
// t; by the clock of stamps, ticksPerFrame ticks at a time while the next
// time stamp is not past t. Neither plays past the last stamp. Then the
// model moves to t itself (which may lie outside the data's span).
// `nextFrame` is the paced frame to come (1 at first) and is kept between
// calls.
void playUpTo(double t, Playback& playback, RecordingClock& clock, const std::optional<RecordingPace>& pace,
              int32_t ticksPerFrame, int64_t& nextFrame, const std::function<bool()>& stop);

// Reads the node table file at `path` (--nodes) and puts it into the
// model, saying what matched on standard error; the reason when it cannot
// be read, empty otherwise.
std::string applyNodeTableFile(DynamicNetwork& model, const std::string& path);

// --export-graph OUT --at TIME: loads, plays up to TIME as a recording
// would, writes the graph shown (view/GraphShown.h); says what it wrote on
// standard error. The exit status: 0; 1 when the data set cannot be read
// or OUT cannot be written (nothing is left under its name); 2 for a bad
// time.
int runGraphExport(const CommandLine& commandLine, const ReadOptions& readOptions,
                   const std::optional<TimeZone>& showZone);

// The settings given put into the model, the paint settings and the clock,
// through the settings table's rows (the view's rows on a RecordingView);
// what is not given keeps its default.
void applyRecordSettings(const std::vector<GivenSetting>& settings, DynamicNetwork& model,
                         NetworkPaintSettings& paint, Playback& playback);
