/*
 * Turns drawn RGB frames into a recording: a directory of numbered PNGs, a movie or GIF made by an
 * ffmpeg child process, or one filmstrip picture; a CSV frame log can be written as well.
 * openFrameSink checks the request, makes a hidden temporary beside OUT and returns the sink that
 * suits it. The caller hands in frames with addFrame and ends with finish, which renames the
 * temporary onto OUT. Until that rename OUT is untouched, and a sink that fails or is destroyed
 * early removes its temporary. FrameLog buffers its lines and follows the same
 * temporary-then-rename pattern on its own.
 */
#include "app/FrameSink.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/InOrderWorkers.h"

// Handed to posix_spawnp below, so that ffmpeg runs with this program's environment.
extern char** environ;

namespace {

// The most pixels a side for a frame and for a whole filmstrip. It also keeps the int products
// below in range: 16384 * 3 bytes a line is 49152.
constexpr int kLargestSide = 16384;

// Takes the error number as an argument because errno itself may be overwritten by a later call
// before the text is made.
std::string errnoText(int error) { return std::strerror(error); }

// Only `text` is folded to lower case, and only its ASCII letters, so `ending` must be given in
// lower case: ".MP4" matches ".mp4", but nothing would match an ending of ".MP4".
bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  const std::string_view tail = text.substr(text.size() - ending.size());
  for (size_t i = 0; i < ending.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

// OUT without the slashes that may end it, split into its directory ("."
// when it has none) and its last name.
struct Place {
  // Has no trailing slash added to it; makeTemporary puts one in, except after the root "/".
  std::string directory;
  std::string name;
};

// "runs/clip/" gives "runs" and "clip", "clip.mp4" gives "." and "clip.mp4", and "/clip" gives "/"
// and "clip". Nothing is returned when no name is left to create: for an empty OUT, for "/", and
// for a last name of "." or "..".
std::optional<Place> placeOf(std::string out) {
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  const size_t slash = out.rfind('/');
  Place place;
  if (slash == std::string::npos) {
    place.directory = ".";
    place.name = out;
  } else {
    // A slash at position 0 means the root, for which the text before the slash would be empty.
    place.directory = slash == 0 ? "/" : out.substr(0, slash);
    place.name = out.substr(slash + 1);
  }
  if (place.name.empty() || place.name == "." || place.name == "..") return std::nullopt;
  return place;
}

// Six characters out of 62. Each random byte picks one by its remainder: 200 % 62 is 14, the
// letter 'o'. The name needs no secrecy, since a clash is caught when the file or directory is
// made.
std::string randomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's randomness the process id and the time still
    // make a name that O_EXCL checks.
    const auto mix = static_cast<unsigned long>(getpid()) ^ static_cast<unsigned long>(time(nullptr));
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> (i * 5));
  }
  std::string suffix;
  // The array's size counts its terminating null, which must not be picked; hence the 1 taken off.
  for (const unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
  return suffix;
}

// Makes a new file or directory ".NAME.partial-XXXXXX" beside OUT, with
// the permissions the user's umask gives new files (not the 0600 of
// mkstemp): the output keeps them once renamed. For a file, its descriptor.
struct Temporary {
  // Empty when nothing could be made; callers test this, not `fd`, which stays -1 for a directory
  // too.
  std::string path;
  int fd = -1;
  // The errno of the last attempt, meaningful only while `path` is empty.
  int error = 0;
};

// The temporary lies in OUT's own directory so that the later rename stays within one file system.
// The caller takes over both the path and the descriptor, and has to remove the one and close the
// other.
Temporary makeTemporary(const Place& place, bool directory) {
  Temporary made;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = place.directory == "/" ? "/" : place.directory + "/";
    path += "." + place.name + ".partial-" + randomSuffix();
    if (directory) {
      if (mkdir(path.c_str(), 0777) == 0) {
        made.path = path;
        return made;
      }
    } else {
      // O_EXCL makes the call fail on a name already taken instead of opening what is there, so a
      // file of somebody else's is never overwritten. O_CLOEXEC keeps the descriptor out of the
      // ffmpeg process.
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        made.path = path;
        made.fd = fd;
        return made;
      }
    }
    // Only a name already taken is worth another suffix; a missing directory or a lack of
    // permission would fail the same way each time.
    if (errno != EEXIST) break;
  }
  made.error = errno;
  return made;
}

// Writes all of the bytes to a pipe, with SIGPIPE held back in this thread
// so that a reader that has gone away shows as EPIPE instead of ending the
// program. A SIGPIPE raised here is taken off again; one that was already
// pending for the thread is left as it was.
int writeAll(int fd, const uint8_t* bytes, size_t count) {
  // Returns 0 once all bytes are written, else the errno of the write that failed. It blocks while
  // the pipe is full, so a slow reader holds back the caller.
  sigset_t pipeOnly, previous;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  // Has to be read before the first write: a pending SIGPIPE is not counted, so afterwards one
  // raised here could not be told from one that was there before.
  const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
  int error = 0;
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    // A write may take only part of the bytes, as is usual for a frame larger than the pipe's
    // buffer; the loop goes on from where it stopped.
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  // The signal must be taken off while it is still blocked. Restoring the mask with it pending
  // would deliver it and, by default, end the program.
  if (error == EPIPE && !wasPending) {
    const timespec now = {0, 0};
    // The zero timeout makes this a poll: it takes the signal if it is there and does not wait for
    // one.
    while (sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  // Puts back the caller's own mask instead of unblocking SIGPIPE, which the caller may have had
  // blocked already.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

// A frame encoded as PNG, or why it could not be.
struct EncodedFrame {
  QByteArray png;
  std::string error;  // empty when encoded
};

// Runs on an encoding thread, so it works only on its arguments and its own buffer and returns a
// failure as text instead of calling fail().
EncodedFrame encodePng(const std::vector<uint8_t>& rgb, FrameSize size) {
  // The line length is given because the frames are packed tightly, while QImage by default
  // expects lines padded to 4 bytes: 10 pixels are 30 bytes here, not 32. The image only refers to
  // `rgb`, which must outlive it.
  const QImage image(rgb.data(), size.width, size.height, size.width * 3, QImage::Format_RGB888);
  EncodedFrame encoded;
  QBuffer buffer(&encoded.png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) encoded.error = writer.errorString().toStdString();
  return encoded;
}

// The frames are encoded on a few threads beside the drawing (encoding
// takes longer than drawing a frame) and written in their order, each file
// whole, by the thread that hands the frames in. A frame that cannot be
// encoded or written fails the recording from the call that finds it: the
// addFrame of a later frame, or finish().
class PngDirectorySink final : public FrameSink {
 public:
  PngDirectorySink(std::string out, FrameSinkOptions options, std::string temporary)
      : FrameSink(std::move(out), std::move(options), std::move(temporary)),
        encoders_(encodingThreads()) {}

  // Returning true means the frame was accepted, not that it is on disk; an error in it may show
  // only at a later call.
  bool addFrame(const uint8_t* rgb) override {
    if (failed_) return false;
    const FrameSize size = options_.size;
    const size_t bytes = static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3;
    // The frame is copied because it is encoded after this call has returned, when the caller may
    // be drawing into the same buffer again. The job owns its copy and does not touch the sink.
    std::vector<uint8_t> frame(rgb, rgb + bytes);
    encoders_.submit([frame = std::move(frame), size] { return encodePng(frame, size); });
    ++framesAdded_;
    // Those done are written at once; beyond two frames a thread in hand
    // (fewer for big frames: 256 MiB of them at the most, and one always),
    // the drawing waits for the oldest, which bounds the memory.
    while (auto done = encoders_.takeIfDone()) {
      if (!writeNext(*done)) return false;
    }
    // For 3840x2160 a frame is 24883200 bytes, and 256 MiB hold 10 of them; with 8 threads the
    // upper limit is 16, so 10 may be in hand. At 16384x16384 the division gives 0 and the lower
    // limit makes it 1.
    const size_t inHand = std::clamp<size_t>((size_t{256} << 20) / bytes, 1,
                                             2 * static_cast<size_t>(encoders_.threads()));
    while (encoders_.pending() > inHand) {
      // There is a result to take here, since more than `inHand`, itself at least 1, are pending.
      if (!writeNext(*encoders_.takeNext())) return false;
    }
    return true;
  }

  // Waits for the frames still being encoded and writes them in order. Only when the last is
  // written is the directory renamed, so OUT never shows a partial set of frames.
  bool finish() override {
    if (failed_) return false;
    while (auto done = encoders_.takeNext()) {
      if (!writeNext(*done)) return false;
    }
    return moveIntoPlace();
  }

 private:
  // One thread per core, at most 16; one at the least.
  static unsigned encodingThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number of cores is unknown; the clamp turns that
    // into one thread.
    return std::clamp(cores, 1u, 16u);
  }

  // Must be given the results in the order of submission, because the file's number comes from
  // framesWritten_ and not from the frame itself. The first file is frame-000001.png.
  bool writeNext(const EncodedFrame& encoded) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(framesWritten_ + 1));
    if (!encoded.error.empty()) return fail("cannot write " + std::string(name) + ": " + encoded.error);
    const std::string path = temporary_ + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(encoded.png.constData());
      size_t left = static_cast<size_t>(encoded.png.size());
      while (left > 0 && error == 0) {
        const ssize_t written = write(fd, bytes, left);
        if (written < 0) {
          // An interrupted write has written nothing, so it is simply tried again; any other error
          // ends the loop through its condition.
          if (errno != EINTR) error = errno;
          continue;
        }
        bytes += written;
        left -= static_cast<size_t>(written);
      }
      // Some file systems report a failed write only at close, so its result counts as well, but
      // it does not replace an earlier error.
      if (close(fd) != 0 && error == 0) error = errno;
    }
    if (error != 0) return fail("cannot write " + std::string(name) + ": " + errnoText(error));
    ++framesWritten_;
    return true;
  }

  InOrderWorkers<EncodedFrame> encoders_;
  // Frames on disk. It trails framesAdded_ by the frames still pending in encoders_.
  int64_t framesWritten_ = 0;
};

// Pipes raw frames into an ffmpeg process that writes the temporary. The calls go start, addFrame
// for each frame, finish. The process is waited for before the temporary is renamed or removed, so
// ffmpeg is never still writing to it then.
class FfmpegSink final : public FrameSink {
 public:
  FfmpegSink(std::string out, FrameSinkOptions options, std::string temporary)
      : FrameSink(std::move(out), std::move(options), std::move(temporary)) {}

  ~FfmpegSink() override {
    // Holds only when the recording was abandoned midway: finish() and a failed addFrame have
    // waited for the child and set child_ to -1.
    if (child_ > 0) {
      // Given up: there is no use in letting ffmpeg finish the movie.
      kill(child_, SIGKILL);
      // Leaves no zombie, and makes sure ffmpeg is gone before the base class's destructor, which
      // runs after this one, removes the temporary.
      waitForChild();
    }
    closeFd(input_);
    closeFd(messages_);
  }

  // Call once, before the first frame. When it returns false, no child is running and error() says
  // why.
  bool start(FrameSinkKind kind) {
    // ffmpeg's error output goes to a file in memory and not to a second pipe: nobody reads it
    // while frames are being written, and a full pipe would leave both processes waiting for each
    // other.
    messages_ = memfd_create("ffmpeg-messages", MFD_CLOEXEC);
    int pipeFds[2];
    // Both ends are close-on-exec. If ffmpeg inherited the writing end, it would hold its own
    // input open and never see the end of the frames.
    if (messages_ < 0 || pipe2(pipeFds, O_CLOEXEC) != 0) {
      return fail("cannot make a pipe to ffmpeg: " + errnoText(errno));
    }
    // Kept in the member at once, so that the destructor closes it on the failing paths below.
    input_ = pipeFds[1];

    const FrameSize size = options_.size;
    // The options before "-i" describe the raw input, which has no header to tell its size, format
    // or rate. "-y" is needed because the temporary exists already, and "-nostdin" because
    // standard input carries the frames, not commands.
    std::vector<std::string> args = {
        options_.ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24",
        "-s", std::to_string(size.width) + "x" + std::to_string(size.height),
        "-framerate", std::to_string(options_.framesPerSecond), "-i", "pipe:0",
        // No version strings or dates in the file: the same frames make
        // the same bytes.
        "-fflags", "+bitexact", "-map_metadata", "-1"};
    switch (kind) {
      case FrameSinkKind::Mp4:
        // The format is named with "-f", here and for the other kinds, because the temporary's
        // name ends in a random suffix from which ffmpeg could not tell it. "+faststart" moves the
        // index to the front, so playing can begin before the whole file has been fetched.
        args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18",
                                 "-flags:v", "+bitexact", "-movflags", "+faststart", "-f", "mp4"});
        break;
      case FrameSinkKind::Webm:
        // With libvpx-vp9 the "-crf" value sets a constant quality only when the bit rate is given
        // as 0.
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-crf", "32",
                                 "-b:v", "0", "-row-mt", "1", "-deadline", "good", "-cpu-used",
                                 "4", "-flags:v", "+bitexact", "-f", "webm"});
        break;
      case FrameSinkKind::Gif:
        // One palette for the whole movie, made from every frame; the
        // drawing has few colours, which need no dithering.
        args.insert(args.end(),
                    {"-filter_complex",
                     "[0:v]split[frames][forPalette];[forPalette]palettegen=stats_mode=full"
                     "[palette];[frames][palette]paletteuse=dither=none",
                     "-f", "gif"});
        break;
      case FrameSinkKind::PngDirectory:
        break;
    }
    // The output comes last, since ffmpeg applies the options before a file name to that file.
    args.push_back(temporary_);

    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, so `args` must not change or go away until
    // the spawn has returned.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates made for the child's standard descriptors lose the close-on-exec flag, so
    // these are the ends that ffmpeg keeps.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, messages_, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // ffmpeg starts with no signal held back or ignored by this program.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Without these flags the two signal sets above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    // Looks the program up in PATH when its name has no slash. The error is the return value;
    // errno is not to be used here.
    const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // This process must give up its copy of the reading end. Otherwise the pipe would still have a
    // reader after ffmpeg died, and a write would block for good instead of failing with EPIPE.
    close(pipeFds[0]);
    if (spawned != 0) {
      if (spawned == ENOENT) {
        return fail("recording a movie needs ffmpeg, and \"" + options_.ffmpeg +
                    "\" was not found (install Debian's ffmpeg package)");
      }
      return fail("cannot run " + options_.ffmpeg + ": " + errnoText(spawned));
    }
    child_ = child;
    return true;
  }

  // The bytes are written before the call returns, so the caller may reuse its buffer. When ffmpeg
  // encodes more slowly than frames are drawn, the full pipe makes this call wait.
  bool addFrame(const uint8_t* rgb) override {
    if (failed_) return false;
    const FrameSize size = options_.size;
    const size_t bytes = static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3;
    const int error = writeAll(input_, rgb, bytes);
    if (error != 0) {
      // Closing the pipe comes before the wait: an ffmpeg still running would otherwise go on
      // waiting for frames while this process waits for it. After the wait its messages are
      // complete and can be quoted.
      closeFd(input_);
      const int status = waitForChild();
      return fail(ffmpegFailure(status, "ffmpeg stopped taking frames: " + errnoText(error)));
    }
    ++framesAdded_;
    return true;
  }

  bool finish() override {
    if (failed_) return false;
    closeFd(input_);  // the end of the frames
    // ffmpeg finishes the file only after it has seen the end of its input, so this may take a
    // while.
    const int status = waitForChild();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return fail(ffmpegFailure(status, "ffmpeg failed"));
    }
    return moveIntoPlace();
  }

 private:
  static void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    // The -1 makes a second close do nothing; the destructor relies on this after finish() or a
    // failed addFrame.
    fd = -1;
  }

  // Returns the raw status for the WIFEXITED family of macros, or 0 when there is no child to wait
  // for.
  int waitForChild() {
    int status = 0;
    if (child_ <= 0) return status;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once waited for, the process id may be given to another process, so it must not be killed or
    // waited for again.
    child_ = -1;
    return status;
  }

  // How ffmpeg ended, with the last line it wrote, as one line.
  std::string ffmpegFailure(int status, std::string what) const {
    // Builds, for instance, "ffmpeg failed (exit status 1): " followed by ffmpeg's message; the
    // parts that are not known are left out.
    std::string how;
    if (WIFEXITED(status)) {
      how = "exit status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      how = "signal " + std::to_string(WTERMSIG(status));
    }
    std::string message = lastMessageLine();
    std::string text = std::move(what);
    if (!how.empty()) text += " (" + how + ")";
    if (!message.empty()) text += ": " + message;
    return text;
  }

  std::string lastMessageLine() const {
    if (messages_ < 0) return {};
    std::string all;
    char buffer[4096];
    ssize_t got = 0;
    off_t offset = 0;
    // pread leaves the file's position alone. ffmpeg writes through a duplicate of this descriptor
    // that shares the position, so it stands at the end of the messages and a plain read would
    // find nothing.
    while ((got = pread(messages_, buffer, sizeof buffer, offset)) > 0) {
      all.append(buffer, static_cast<size_t>(got));
      offset += got;
    }
    // Trailing line ends go first, or the last line found below would be the empty one after the
    // final newline.
    while (!all.empty() && (all.back() == '\n' || all.back() == '\r' || all.back() == ' ')) {
      all.pop_back();
    }
    const size_t start = all.find_last_of("\r\n");
    std::string line = start == std::string::npos ? all : all.substr(start + 1);
    // Bounds the message, which is meant to fit on one line with the rest of the error.
    if (line.size() > 300) line = line.substr(0, 300) + "…";
    return line;
  }

  pid_t child_ = -1;
  int input_ = -1;
  int messages_ = -1;
};

// One picture of the frames as panels (FilmstripLayout), written whole into
// the temporary and renamed onto OUT by finish().
class FilmstripSink final : public FrameSink {
 public:
  FilmstripSink(std::string out, FrameSinkOptions options, std::string temporary, int fd)
      : FrameSink(std::move(out), std::move(options), std::move(temporary)), fd_(fd) {
    // options_.filmstrip must be set; openFrameSink makes this sink only when it is, and after
    // filmstripProblem has bounded the picture's size, so these int products fit.
    const FilmstripLayout layout = *options_.filmstrip;
    const FrameSize size = options_.size;
    picture_ = QImage(layout.columns * size.width + (layout.columns - 1) * kFilmstripGap,
                      layout.rows * size.height + (layout.rows - 1) * kFilmstripGap, QImage::Format_RGB888);
    // This grey shows in the gaps between panels and in panels that get no frame.
    picture_.fill(QColor(64, 64, 64));
  }
  ~FilmstripSink() override {
    if (fd_ >= 0) close(fd_);
  }

  bool addFrame(const uint8_t* rgb) override {
    if (failed_) return false;
    const FilmstripLayout layout = *options_.filmstrip;
    // framesAdded_ counts from 0, so being equal to the number of panels means the picture is
    // full. One frame too many fails the whole recording.
    if (framesAdded_ >= layout.panels()) {
      return fail("a filmstrip of " + std::to_string(layout.panels()) + " panels takes no more frames");
    }
    // QImage has no other way to report that it could not get its memory, and a constructor cannot
    // return the failure; so it surfaces at the first frame.
    if (picture_.isNull()) return fail("cannot make a picture of the filmstrip's size");
    const FrameSize size = options_.size;
    // Panels fill from left to right, then down. With 3 columns, the fifth frame finds
    // framesAdded_ at 4 and goes to column 1 of row 1, both counted from 0.
    const int column = static_cast<int>(framesAdded_ % layout.columns);
    const int row = static_cast<int>(framesAdded_ / layout.columns);
    const int left = column * (size.width + kFilmstripGap);
    const int top = row * (size.height + kFilmstripGap);
    const size_t rowBytes = static_cast<size_t>(size.width) * 3;
    for (int y = 0; y < size.height; ++y) {
      // Copied line by line, because a panel's lines lie apart in the wider picture, whose own
      // lines QImage pads to 4 bytes.
      std::memcpy(picture_.scanLine(top + y) + static_cast<size_t>(left) * 3,
                  rgb + static_cast<size_t>(y) * rowBytes, rowBytes);
    }
    ++framesAdded_;
    return true;
  }

  bool finish() override {
    if (failed_) return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture_)) return fail("cannot encode the filmstrip: " + writer.errorString().toStdString());
    const int error = writeAll(fd_, reinterpret_cast<const uint8_t*>(png.constData()), static_cast<size_t>(png.size()));
    const int closed = close(fd_);
    // Marked closed before the checks, whatever close returned, so that the destructor does not
    // close the same number again.
    fd_ = -1;
    if (error != 0) return fail("cannot write the filmstrip: " + errnoText(error));
    if (closed != 0) return fail("cannot write the filmstrip: " + errnoText(errno));
    return moveIntoPlace();
  }

 private:
  int fd_ = -1;
  QImage picture_;
};

}  // namespace

// "6x4" gives 6 columns and 4 rows, each from 1 to 64. The text is split at the first x, so
// "3x4x5" is refused: its second part, "4x5", is not all digits.
std::optional<FilmstripLayout> filmstripFromText(std::string_view text) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  auto side = [](std::string_view digits) -> std::optional<int> {
    // At most 4 digits keep the sum below 10000, well within an int, before the range is checked.
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 64) return std::nullopt;
    return value;
  };
  const auto columns = side(text.substr(0, x));
  const auto rows = side(text.substr(x + 1));
  if (!columns || !rows) return std::nullopt;
  return FilmstripLayout{*columns, *rows};
}

// Returns an empty text when the layout is fine. A layout within the 64 a side can still be too
// much: 64x64 would be 4096 panels.
std::string filmstripProblem(FilmstripLayout layout, FrameSize panel) {
  if (layout.panels() > 400) {
    return std::to_string(layout.panels()) + " panels are too many for one picture (400 at most)";
  }
  // Worked out in 64 bits so that a large product cannot overflow before it is compared with the
  // limit. There is one gap fewer than there are panels in a line.
  const int64_t width = int64_t{layout.columns} * panel.width + int64_t{layout.columns - 1} * kFilmstripGap;
  const int64_t height = int64_t{layout.rows} * panel.height + int64_t{layout.rows - 1} * kFilmstripGap;
  if (width > kLargestSide || height > kLargestSide) {
    return "the picture would be " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels, more than " + std::to_string(kLargestSide) + " a side; give a smaller --size";
  }
  return {};
}

// The final slash is looked at first, so "clip.mp4/" is a directory. A name with none of the movie
// endings is a directory as well, "frames.png" included; a filmstrip is told apart by its option,
// not here.
FrameSinkKind frameSinkKindFor(std::string_view out) {
  if (!out.empty() && out.back() == '/') return FrameSinkKind::PngDirectory;
  if (endsWithIgnoringCase(out, ".mp4")) return FrameSinkKind::Mp4;
  if (endsWithIgnoringCase(out, ".webm")) return FrameSinkKind::Webm;
  if (endsWithIgnoringCase(out, ".gif")) return FrameSinkKind::Gif;
  return FrameSinkKind::PngDirectory;
}

// "1920x1080" gives 1920 by 1080, with each side from 1 to kLargestSide. A missing side, a sign or
// a space is refused.
std::optional<FrameSize> frameSizeFromText(std::string_view text) {
  size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  auto side = [](std::string_view digits) -> std::optional<int> {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    int value = 0;
    // The result needs no check: the text is one to five digits by now, which fit an int.
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (value < 1 || value > kLargestSide) return std::nullopt;
    return value;
  };
  const auto width = side(text.substr(0, x));
  const auto height = side(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return FrameSize{*width, *height};
}

// Takes over the temporary: from here on it is either renamed by moveIntoPlace or removed, at the
// latest by the destructor.
FrameSink::FrameSink(std::string out, FrameSinkOptions options, std::string temporary)
    : out_(std::move(out)), options_(std::move(options)), temporary_(std::move(temporary)) {}

FrameSink::~FrameSink() { removeTemporary(); }

// Returns false so that callers can write "return fail(...)". The failure is final: the sinks'
// addFrame and finish test failed_ first, and what was recorded so far is deleted here.
bool FrameSink::fail(std::string why) {
  failed_ = true;
  error_ = out_ + ": " + std::move(why);
  removeTemporary();
  return false;
}

bool FrameSink::moveIntoPlace() {
  std::string out = out_;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  // rename replaces an existing file, or an empty directory when the temporary is a directory, in
  // one step. A directory that has been filled since openFrameSink looked gives one of the two
  // errors below.
  if (rename(temporary_.c_str(), out.c_str()) != 0) {
    const int error = errno;
    if (error == ENOTEMPTY || error == EEXIST) {
      return fail("was made while recording and is not empty; the recording is not kept");
    }
    return fail("cannot be put in place: " + errnoText(error));
  }
  // Nothing is left to remove; the destructor must find this empty.
  temporary_.clear();
  return true;
}

void FrameSink::removeTemporary() {
  if (temporary_.empty()) return;
  std::error_code ignored;
  // Removes a file as well as a directory with its frames. The form with an error code is used
  // because this runs in the destructor, where an exception would end the program.
  std::filesystem::remove_all(temporary_, ignored);
  temporary_.clear();
}

// Returns either a sink ready for its first frame, or an exit status with a reason. The checks
// that need no file system come first and the temporary is made last, so a refused request leaves
// nothing behind.
FrameSinkOpening openFrameSink(const std::string& out, const FrameSinkOptions& options) {
  FrameSinkOpening opening;
  auto refuse = [&opening, &out](int status, const std::string& why) {
    opening.exitStatus = status;
    opening.error = (out.empty() ? std::string("the output") : out) + ": " + why;
    return std::move(opening);
  };
  const FrameSize size = options.size;
  if (size.width < 1 || size.height < 1 || size.width > kLargestSide ||
      size.height > kLargestSide) {
    return refuse(kRecordUsageError, "the frame size " + std::to_string(size.width) + "x" +
                                         std::to_string(size.height) + " is not 1 to " +
                                         std::to_string(kLargestSide) + " pixels a side");
  }
  if (options.framesPerSecond < 1) {
    return refuse(kRecordUsageError, "the frame rate must be at least 1 a second");
  }
  // Also refuses an empty `out`, for which the message then begins with "the output".
  const std::optional<Place> place = placeOf(out);
  if (!place) return refuse(kRecordUsageError, "names no file or directory to record into");
  const FrameSinkKind kind = frameSinkKindFor(out);
  if (options.filmstrip) {
    if (!endsWithIgnoringCase(out, ".png")) {
      return refuse(kRecordUsageError, "a filmstrip is one picture: OUT must end in .png");
    }
    const std::string problem = filmstripProblem(*options.filmstrip, size);
    if (!problem.empty()) return refuse(kRecordUsageError, problem);
    struct stat existing;
    // Checked before recording, since the rename at the end could not put a file over a directory
    // and the work would be lost.
    if (stat(out.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
      return refuse(kRecordIoError, "is a directory, not a picture file");
    }
    Temporary temporary = makeTemporary(*place, false);
    if (temporary.path.empty()) {
      return refuse(kRecordIoError, "cannot write in " + place->directory + ": " + errnoText(temporary.error));
    }
    // The sink now owns the open descriptor as well as the path.
    opening.sink = std::make_unique<FilmstripSink>(out, options, temporary.path, temporary.fd);
    return opening;
  }
  // The mp4 is encoded as yuv420p, which stores colour once for each 2x2 block of pixels; 641x480,
  // for one, cannot be encoded that way.
  if (kind == FrameSinkKind::Mp4 && (size.width % 2 != 0 || size.height % 2 != 0)) {
    return refuse(kRecordUsageError, "an .mp4 needs an even width and height, not " +
                                         std::to_string(size.width) + "x" +
                                         std::to_string(size.height));
  }

  // With the slash left on, stat would fail for a plain file of that name, and the file in the way
  // would go unnoticed until the end.
  std::string target = out;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  struct stat existing;
  if (stat(target.c_str(), &existing) == 0) {
    if (kind == FrameSinkKind::PngDirectory) {
      std::error_code error;
      // is_empty returns false when the directory cannot be read, so such a directory is refused
      // like a full one.
      const bool empty = S_ISDIR(existing.st_mode) && std::filesystem::is_empty(target, error);
      if (!empty) {
        return refuse(kRecordIoError, S_ISDIR(existing.st_mode)
                                          ? "is a directory that is not empty; "
                                            "frames are only written into a new or empty one"
                                          : "exists and is not a directory");
      }
    } else if (S_ISDIR(existing.st_mode)) {
      return refuse(kRecordIoError, "is a directory, not a movie file");
    }
  }

  Temporary temporary = makeTemporary(*place, kind == FrameSinkKind::PngDirectory);
  if (temporary.path.empty()) {
    return refuse(kRecordIoError,
                  "cannot write in " + place->directory + ": " + errnoText(temporary.error));
  }
  if (temporary.fd >= 0) close(temporary.fd);  // ffmpeg opens the file by name

  if (kind == FrameSinkKind::PngDirectory) {
    opening.sink = std::make_unique<PngDirectorySink>(out, options, temporary.path);
    return opening;
  }
  auto sink = std::make_unique<FfmpegSink>(out, options, temporary.path);
  if (!sink->start(kind)) {
    opening.exitStatus = kRecordIoError;
    // The text already begins with OUT, put there by fail(), so it does not go through `refuse`,
    // which would add it again.
    opening.error = sink->error();
    return opening;
  }
  opening.sink = std::move(sink);
  return opening;
}

// ---- The frame log --------------------------------------------------------------

std::unique_ptr<FrameLog> FrameLog::open(const std::string& path, std::string& error) {
  const std::optional<Place> place = placeOf(path);
  if (!place) {
    error = path + " names no file for the frame log";
    return nullptr;
  }
  struct stat existing;
  if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    error = path + " is a directory, not a file for the frame log";
    return nullptr;
  }
  Temporary temporary = makeTemporary(*place, false);
  if (temporary.path.empty()) {
    error = path + ": cannot write in " + place->directory + ": " + errnoText(temporary.error);
    return nullptr;
  }
  std::unique_ptr<FrameLog> log(new FrameLog(path, temporary.path, temporary.fd));
  // The heading waits in the buffer like any line, so finish() writes it even when no frame was
  // logged.
  log->pending_ = "frame,time,date,active_edges,nodes_shown\n";
  return log;
}

FrameLog::FrameLog(std::string path, std::string temporary, int fd)
    : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {}

// After a successful finish() both tests are false. Otherwise the log was given up, and its
// temporary goes.
FrameLog::~FrameLog() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

// Quotes a CSV field only when it holds a comma, a quote or a line end, and doubles the quotes
// inside it: say "hi" becomes "say ""hi""".
std::string FrameLog::field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Adds one line, such as "12,1.500000,day 3,340,95" for frame 12 at time 1.5. It returns nothing:
// a write that fails is remembered in failed_ and error_, and finish() returns false for it.
void FrameLog::add(int64_t frame, double time, const std::string& date, uint64_t activeEdges,
                   uint64_t nodesShown) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%lld,%.6f,", static_cast<long long>(frame), time);
  pending_ += numbers;
  pending_ += field(date);
  std::snprintf(numbers, sizeof numbers, ",%llu,%llu\n", static_cast<unsigned long long>(activeEdges),
                static_cast<unsigned long long>(nodesShown));
  pending_ += numbers;
  // Written out in blocks: a frame's line costs nothing beside its picture.
  if (pending_.size() >= 65536 && !failed_) {
    const int error = writeAll(fd_, reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size());
    if (error != 0) {
      failed_ = true;
      error_ = "cannot write the frame log " + path_ + ": " + errnoText(error);
    }
    pending_.clear();
  }
}

// Writes what is left, closes the file and renames it onto its path. A false return leaves the
// reason in error_ and the temporary to the destructor.
bool FrameLog::finish() {
  if (!failed_ && !pending_.empty()) {
    const int error = writeAll(fd_, reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size());
    if (error != 0) {
      failed_ = true;
      error_ = "cannot write the frame log " + path_ + ": " + errnoText(error);
    }
    pending_.clear();
  }
  // The descriptor is closed even after an earlier failure, whose message is kept because it names
  // the first cause.
  if (fd_ >= 0 && close(fd_) != 0 && !failed_) {
    failed_ = true;
    error_ = "cannot write the frame log " + path_ + ": " + errnoText(errno);
  }
  fd_ = -1;
  if (failed_) return false;
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    error_ = "cannot put the frame log in place as " + path_ + ": " + errnoText(errno);
    return false;
  }
  // The file now belongs to the user under its final name; the destructor must not unlink
  // anything.
  temporary_.clear();
  return true;
}
