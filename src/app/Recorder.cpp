#include "app/Recorder.h"

#include "model/TimeDisplay.h"

#include <signal.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "app/FrameSink.h"
#include "app/ProgressLine.h"
#include "app/RecordingView.h"
#include "app/SettingsTable.h"
#include "model/DynamicNetwork.h"
#include "view/NetworkOverlay.h"
#include "view/NodeLooks.h"
#include "model/GraphExport.h"
#include "model/NodeTableFile.h"
#include "view/GraphShown.h"
#include "view/OffscreenContext.h"
#include "view/ViewBounds.h"

bool RecordingClock::start() {
  if (started_) return playback_.playing();
  started_ = true;
  return playback_.play();
}

void RecordingClock::tick(int64_t count, const std::function<bool()>& stop) {
  if (count <= 0 || !start()) return;
  const int64_t target = ticksRun_ + count;
  // The first tick runs at once, as "Animate" runs it.
  bool first = ticksRun_ == 0;
  while (ticksRun_ < target && (first || !stop())) {
    first = false;
    if (!playback_.tick()) return;
    ++ticksRun_;
  }
}

void RecordingClock::tickToFrame(int64_t frame, const RecordingPace& pace,
                                 const std::function<bool()>& stop) {
  if (frame <= 0 || !start()) return;
  for (int32_t tick = 1; tick <= pace.ticksPerFrame && !stop(); ++tick) {
    if (!playback_.tickTo(pace.tickTime(frame, tick))) return;
    ++ticksRun_;
  }
}

void playUpTo(double t, Playback& playback, RecordingClock& clock, const std::optional<RecordingPace>& pace,
              int32_t ticksPerFrame, int64_t& nextFrame, const std::function<bool()>& stop) {
  DynamicNetwork* model = playback.model();
  if (model == nullptr) return;
  const double last = std::min(t, model->maxTime());
  if (pace) {
    while (!stop() && pace->frameTime(nextFrame) <= last) clock.tickToFrame(nextFrame++, *pace, stop);
  } else {
    for (;;) {
      const double next = model->nextTimeInterval();
      if (stop() || !(next > model->time()) || next > last) break;
      const int64_t before = clock.ticksRun();
      clock.tick(ticksPerFrame, stop);
      if (clock.ticksRun() == before) break;  // the clock would not play
    }
  }
  if (!stop() && t != model->time()) model->setTime(t);
}

bool renderFrame(OffscreenContext& context, const DynamicNetwork* model,
                 const NetworkPaintSettings& settings, std::vector<uint8_t>& rgb) {
  if (!context.makeCurrent()) return false;
  const NodeLooks* looks = frameNodeLooks(model, settings);
  paintNetwork(model, settings, looks);
  context.readPixelsRgb(rgb);
  if (rgb.empty()) return false;
  paintOverlayOnRgb(rgb.data(), context.width(), context.height(), model, settings, looks);
  return true;
}

void followNodesOneFrame(const DynamicNetwork& model, NetworkPaintSettings& settings, Size frame,
                         double seconds) {
  if (!settings.followNodes) return;
  const auto target =
      boundsFollowingNodes(model.nodes(), frame, settings.drawingBounds, shownNodeMask(model));
  if (!target) return;
  if (boundsSettled(settings.drawingBounds, *target, frame)) {
    settings.drawingBounds = *target;
    return;
  }
  if (const auto glided = glidedBounds(settings.drawingBounds, *target, seconds)) {
    settings.drawingBounds = *glided;
  }
}

void applyRecordSettings(const std::vector<GivenSetting>& settings, DynamicNetwork& model,
                         NetworkPaintSettings& paint, Playback& playback) {
  RecordingView view(paint, playback);
  applySettings(settings, {nullptr, &view, &model});
}

std::string applyNodeTableFile(DynamicNetwork& model, const std::string& path) {
  const NodeTableRows rows = readNodeTableFile(path);
  if (!rows.ok()) return "cannot read the node table " + path + ": " + rows.error;
  std::fputs(("dynnet: " + installNodeTable(model, rows, path) + "\n").c_str(), stderr);
  return {};
}

namespace {

volatile sig_atomic_t interrupted = 0;

void noteInterrupt(int) { interrupted = 1; }

// SIGINT and SIGTERM only set a flag while the recording runs, so that it
// ends between two ticks and drops its output (the temporary beside OUT,
// ffmpeg) instead of dying with them left behind. The handlers in force
// before come back afterwards.
class InterruptGuard {
 public:
  InterruptGuard() {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = &noteInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
  }
  ~InterruptGuard() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};

constexpr int kInterruptedStatus = 130;

// Qt warns, while its application starts, that XDG_RUNTIME_DIR is not set,
// which it is not on most machines without a desktop session, where
// recordings run; the directory is of no use to a recording. That one
// message is dropped; every other one goes on as before.
QtMessageHandler previousHandler = nullptr;

void dropRuntimeDirectoryWarning(QtMsgType type, const QMessageLogContext& context,
                                 const QString& message) {
  if (type == QtWarningMsg &&
      message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR"))) {
    return;
  }
  if (previousHandler) previousHandler(type, context, message);
}

int complain(const std::string& line, int status) {
  std::fputs(("dynnet: " + line + "\n").c_str(), stderr);
  std::fflush(stderr);
  return status;
}

// One time stamp a frame: with frame skip k the clock makes k + 1 steps of
// 0.1 s and then a jump, k + 2 ticks; below 0 every tick jumps.
int32_t defaultTicksPerFrame(int32_t modelFrameSkip) {
  const int64_t ticks = static_cast<int64_t>(modelFrameSkip) + 2;
  return static_cast<int32_t>(std::clamp<int64_t>(ticks, 1, std::numeric_limits<int32_t>::max()));
}

// The model a recording or a graph export plays, with what plays it: a tick
// count of its own, from 0, as the window's clock starts, and the settings
// given. The time stamps are read in the zone of the read options, or the
// local zone as the run starts when none is chosen; the clock shows times
// in it, or in the zone of --show-tz, named.
struct PlayedModel {
  PlayedModel(const std::vector<GivenSetting>& settings, const ReadOptions& readOptions,
              const std::optional<TimeZone>& showZone)
      : playback(ticks), recordingClock(playback), options(readOptions) {
    playback.setModel(&model);
    applyRecordSettings(settings, model, paint, playback);
    if (!options.zone) options.zone = TimeZone::local();
    model.setReadOptions(options);
    clockZone = showZone ? &*showZone : &*options.zone;
  }

  DynamicNetwork model;
  TickCounter ticks;
  Playback playback;
  RecordingClock recordingClock;
  NetworkPaintSettings paint;
  ReadOptions options;
  const TimeZone* clockZone = nullptr;
};

}  // namespace

int runRecording(const CommandLine& commandLine, const ReadOptions& readOptions,
                 const std::optional<TimeZone>& showZone, int& qtArgc, char** qtArgv) {
  const RecordRequest& request = *commandLine.record;
  InterruptGuard interruptGuard;
  const auto interruptedStatus = [&request] {
    return complain("interrupted; nothing was written to " + request.out, kInterruptedStatus);
  };

  // The output first: a name that cannot be written to is told before a
  // long load. Until finish() the frames grow in a temporary beside OUT.
  FrameSinkOptions sinkOptions;
  sinkOptions.size = request.size;
  sinkOptions.filmstrip = request.filmstrip;
  sinkOptions.framesPerSecond = request.fps;
  FrameSinkOpening opening = openFrameSink(request.out, sinkOptions);
  if (!opening.sink) return complain(opening.error, opening.exitStatus);
  std::unique_ptr<FrameSink> sink = std::move(opening.sink);
  std::unique_ptr<FrameLog> frameLog;
  if (request.frameLog) {
    std::string error;
    frameLog = FrameLog::open(*request.frameLog, error);
    if (!frameLog) return complain(error, kRecordIoError);
  }

  OffscreenContext context(request.size.width, request.size.height);
  if (!context.isValid()) return complain(context.error(), kRecordIoError);

  PlayedModel played(commandLine.settings, readOptions, showZone);
  DynamicNetwork& model = played.model;
  Playback& playback = played.playback;
  RecordingClock& recordingClock = played.recordingClock;
  NetworkPaintSettings& paint = played.paint;
  const ReadOptions& options = played.options;
  const TimeZone& clockZone = *played.clockZone;

  // A data set that cannot be read, or gives no record, makes no movie: a
  // recording of the empty network is no recording of it.
  model.setPath(*commandLine.dataSet);
  if (!model.loadOutcome().report.columnError.empty() && options.columns) {
    // The columns given do not fit the file: a misuse of --columns.
    return complain("invalid value '" + options.columns->text() + "' for --columns: " +
                        model.loadOutcome().report.columnError,
                    kRecordUsageError);
  }
  if (!model.loadOutcome().read()) return complain(model.loadOutcome().problem(), kRecordIoError);
  if (interrupted) return interruptedStatus();
  if (commandLine.nodeTable) {
    const std::string problem = applyNodeTableFile(model, *commandLine.nodeTable);
    if (!problem.empty()) return complain(problem, kRecordIoError);
  }
  // A look follows the data: with the data set in, the settings are handed
  // over once more, the look working out its values for it and the
  // settings given after it winning over them, as in the window.
  const bool looks = std::any_of(commandLine.settings.begin(), commandLine.settings.end(),
                                 [](const GivenSetting& given) { return std::string(given.setting->info.name) == "look"; });
  if (looks) applyRecordSettings(commandLine.settings, model, paint, playback);
  // Times that count from a start of their own show (and are given) as time
  // elapsed since the first event; dates as dates.
  const TimeShown shown = defaultTimeShown(model.timesAreNumbers(), model.minTime());
  const double origin = model.minTime();
  if (request.playFrom) {
    const std::optional<double> start = timeFromShownText(*request.playFrom, shown, origin, *options.zone);
    if (!start) {
      return complain("invalid value '" + *request.playFrom + "' for --play-from", kRecordUsageError);
    }
    playback.setTime(*start);
  }
  std::optional<double> end;
  if (request.playTo) {
    end = timeFromShownText(*request.playTo, shown, origin, *options.zone);
    if (!end) return complain("invalid value '" + *request.playTo + "' for --play-to", kRecordUsageError);
  }

  const int32_t ticksPerFrame =
      request.ticksPerFrame.value_or(defaultTicksPerFrame(playback.modelFrameSkip()));
  // Paced in data time: frame k at start + k × speed / fps. --duration
  // spreads the period up to --play-to (or the last stamp) over the movie;
  // --play-to with a speed ends the frames there.
  std::optional<RecordingPace> pace;
  int64_t frames = request.frames;
  if (request.filmstrip) {
    frames = request.filmstrip->panels();
    if (playback.paced()) pace = RecordingPace{model.time(), playback.speed(), request.fps, ticksPerFrame};
    if (end && !(*end >= model.time())) {
      return complain("--play-to must not come before the first panel's time", kRecordUsageError);
    }
    if (!end) end = std::max(model.maxTime(), model.time());
  } else if (request.duration || playback.paced()) {
    pace.emplace();
    pace->start = model.time();
    pace->fps = request.fps;
    pace->ticksPerFrame = ticksPerFrame;
    pace->speed = playback.speed();
    if (request.duration) {
      const double last = end.value_or(model.maxTime());
      if (!(last > pace->start)) {
        return complain("--play-to (or the last time stamp) must come after the first frame's time",
                        kRecordUsageError);
      }
      pace->speed = (last - pace->start) / *request.duration;
      frames = std::max<int64_t>(1, std::llround(*request.duration * static_cast<double>(request.fps)));
    } else if (end) {
      if (!(*end >= pace->start)) {
        return complain("--play-to must not come before the first frame's time", kRecordUsageError);
      }
      // The frames up to --play-to, and no more than --frames when given.
      const double span = (*end - pace->start) * static_cast<double>(request.fps) / pace->speed;
      const int64_t upTo = span < 1e8 ? static_cast<int64_t>(std::floor(span)) + 1 : int64_t{100000000};
      frames = frames > 0 ? std::min(frames, upTo) : upTo;
    }
  }

  // Only now, so that the errors above stand alone on their line: Qt's
  // off-screen platform, for the fonts of the clock text and nothing else
  // (its OpenGL is not used; the frames are drawn in the EGL context). It
  // needs no window system.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
  previousHandler = qInstallMessageHandler(&dropRuntimeDirectoryWarning);
  QGuiApplication application(qtArgc, qtArgv);
  qInstallMessageHandler(previousHandler);
  if (!context.makeCurrent()) return complain(context.error(), kRecordIoError);

  const int width = request.size.width;
  const int height = request.size.height;
  ProgressLine progress(frames);
  std::vector<uint8_t> rgb;
  const auto stop = [] { return interrupted != 0; };
  // A filmstrip's panels at times spread evenly over the period, the last
  // at its end; the data plays through up to each.
  const double firstTime = model.time();
  int64_t nextFrame = 1;
  for (int64_t frame = 1; frame <= frames; ++frame) {
    if (request.filmstrip) {
      const double t = frames == 1       ? firstTime
                       : frame == frames ? *end
                                         : firstTime + (*end - firstTime) * static_cast<double>(frame - 1) /
                                                         static_cast<double>(frames - 1);
      if (frame > 1) playUpTo(t, playback, recordingClock, pace, ticksPerFrame, nextFrame, stop);
    } else if (frame > 1) {
      // Frame 1 before any tick; "Animate" is switched on for frame 2.
      if (pace) {
        recordingClock.tickToFrame(frame - 1, *pace, stop);
      } else {
        recordingClock.tick(ticksPerFrame, stop);
      }
    }
    if (interrupted) return interruptedStatus();
    // The camera that follows glides by one frame's playback a frame.
    if (frame > 1) {
      followNodesOneFrame(model, paint, {static_cast<float>(width), static_cast<float>(height)},
                          1.0 / sinkOptions.framesPerSecond);
    } else {
      followNodesOneFrame(model, paint, {static_cast<float>(width), static_cast<float>(height)}, 1e9);
    }
    if (!renderFrame(context, &model, paint, rgb)) return complain(context.error(), kRecordIoError);
    const bool wantDate = request.clock || frameLog;
    const std::string date =
        !wantDate                  ? std::string()
        : shown == TimeShown::Dates ? clockText(model.time(), clockZone, showZone.has_value())
                                    : shownTimeText(model.time(), shown, origin, clockZone).value_or(std::string());
    if (request.clock) drawClockText(rgb.data(), width, height, date);
    if (frameLog) {
      frameLog->add(frame - 1, model.time(), date, model.activeEdgeRange().size(),
                    model.shownNodeCount());
    }
    if (!sink->addFrame(rgb.data())) {
      // Ctrl+C on a terminal reaches ffmpeg too, which then ends first.
      if (interrupted) return interruptedStatus();
      return complain(sink->error(), kRecordIoError);
    }
    progress.update(frame);
    if (request.progressLines) {
      std::printf("frame %lld/%lld\n", static_cast<long long>(frame), static_cast<long long>(frames));
      std::fflush(stdout);
    }
  }
  progress.finish();
  if (interrupted) return interruptedStatus();
  if (frameLog && !frameLog->finish()) return complain(frameLog->error(), kRecordIoError);
  if (!sink->finish()) {
    if (interrupted) return interruptedStatus();
    return complain(sink->error(), kRecordIoError);
  }
  return 0;
}

int runGraphExport(const CommandLine& commandLine, const ReadOptions& readOptions,
                   const std::optional<TimeZone>& showZone) {
  const GraphExportRequest& request = *commandLine.exportGraph;
  const RecordRequest record = commandLine.record.value_or(RecordRequest{});
  InterruptGuard interruptGuard;
  const std::optional<GraphFormat> format = graphFormatForPath(request.out);
  if (!format) return complain(request.out + ": names no .gexf or .graphml file", kRecordUsageError);
  // A place that cannot be written is told before a long load and play.
  {
    std::string directory = request.out;
    const size_t slash = directory.rfind('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : directory.substr(0, slash);
    if (access(directory.c_str(), W_OK | X_OK) != 0) {
      return complain(request.out + ": cannot write in " + directory + ": " + std::strerror(errno), kRecordIoError);
    }
  }

  PlayedModel played(commandLine.settings, readOptions, showZone);
  DynamicNetwork& model = played.model;
  Playback& playback = played.playback;
  RecordingClock& recordingClock = played.recordingClock;
  NetworkPaintSettings& paint = played.paint;
  const ReadOptions& options = played.options;
  const TimeZone& clockZone = *played.clockZone;

  model.setPath(*commandLine.dataSet);
  if (!model.loadOutcome().read()) return complain(model.loadOutcome().problem(), kRecordIoError);
  if (interrupted) return complain("interrupted; nothing was written to " + request.out, kInterruptedStatus);
  if (commandLine.nodeTable) {
    const std::string problem = applyNodeTableFile(model, *commandLine.nodeTable);
    if (!problem.empty()) return complain(problem, kRecordIoError);
  }
  const TimeShown shown = defaultTimeShown(model.timesAreNumbers(), model.minTime());
  const double origin = model.minTime();
  if (record.playFrom) {
    const std::optional<double> start = timeFromShownText(*record.playFrom, shown, origin, *options.zone);
    if (!start) return complain("invalid value '" + *record.playFrom + "' for --play-from", kRecordUsageError);
    playback.setTime(*start);
  }
  const std::optional<double> at = timeFromShownText(*request.at, shown, origin, *options.zone);
  if (!at) return complain("invalid value '" + *request.at + "' for --at", kRecordUsageError);

  const int32_t ticksPerFrame = record.ticksPerFrame.value_or(defaultTicksPerFrame(playback.modelFrameSkip()));
  std::optional<RecordingPace> pace;
  if (playback.paced()) pace = RecordingPace{model.time(), playback.speed(), record.fps, ticksPerFrame};
  int64_t nextFrame = 1;
  const auto stop = [] { return interrupted != 0; };
  playUpTo(*at, playback, recordingClock, pace, ticksPerFrame, nextFrame, stop);
  if (interrupted) return complain("interrupted; nothing was written to " + request.out, kInterruptedStatus);

  const std::string date = shown == TimeShown::Dates
                               ? clockText(model.time(), clockZone, showZone.has_value())
                               : shownTimeText(model.time(), shown, origin, clockZone).value_or(std::string());
  const GraphSnapshot graph = graphShown(model, paint, date);
  std::string error;
  if (!writeGraph(graph, *format, request.out, error)) return complain(error, kRecordIoError);
  std::string said = "wrote " + request.out + ": the graph at " + date + ", " + std::to_string(graph.nodes.size()) +
                     (graph.nodes.size() == 1 ? " node, " : " nodes, ") + std::to_string(graph.edges.size()) +
                     (graph.edges.size() == 1 ? " edge" : " edges");
  if (*at < model.minTime() || *at > model.maxTime()) {
    said += std::string(" (the time lies ") + (*at < model.minTime() ? "before the first" : "after the last") +
            " time stamp" + (graph.edges.empty() ? ": no edge is active" : "") + ")";
  }
  complain(said, 0);
  return 0;
}
