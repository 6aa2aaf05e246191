#pragma once

// Headless recording: the network played by the animation clock and drawn
// frame by frame with the window's own paint function (paintNetwork) into
// an off-screen OpenGL context, with no window and no display server. The
// frames go to a FrameSink (numbered PNGs or a movie through ffmpeg).
//
// Time is counted in clock ticks, not in wall time: between two frames the
// clock ticks K times, exactly as the window's clock would tick, only
// without waiting for its timer. Frame 1 is the network as the window
// first shows it: right after the load (and the seek of --play-from),
// before any tick. Playing then starts as the window's "Animate" does: the
// first tick at once, the others one after another.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "model/AnimationClock.h"
#include "model/RecordParser.h"
#include "platform/TimeText.h"
#include "view/FrameText.h"
#include "view/NetworkPainter.h"

class DynamicNetwork;
class OffscreenContext;

// The clock's timers in a recording: it keeps the timers the clock asks
// for and fires them when told, so that ticks follow one another with no
// time between them. The clock's rate is ignored.
class SteppedTickScheduler : public TickScheduler {
 public:
  TickTimerId scheduleTick(double seconds, std::function<void()> tick) override;
  void cancelTick(TickTimerId id) override;
  // Fires the timer that was asked for first; false when none waits.
  bool runPendingTick();

 private:
  std::vector<std::pair<TickTimerId, std::function<void()>>> pending_;
  TickTimerId nextId_ = 0;
};

// Ticks a clock by hand, as many as asked for, counting them on the clock's
// tick handler (which it takes): whether the clock runs one tick or a batch
// of them per timer, a recording's frames follow exactly the ticks asked
// for. The clock runs one tick per timer event (no batching), on a time that
// stands still.
class RecordingClock {
 public:
  RecordingClock(AnimationClock& clock, SteppedTickScheduler& scheduler);
  // Plays the clock (its first tick at once, as "Animate" does) when it is
  // not yet playing, then fires its timers until `count` ticks have run in
  // all, or `stop()` says to stop (an interrupt), or no tick waits.
  void tick(int64_t count, const std::function<bool()>& stop);
  int64_t ticksRun() const { return ticksRun_; }

 private:
  AnimationClock& clock_;
  SteppedTickScheduler& scheduler_;
  int64_t ticksRun_ = 0;
  bool started_ = false;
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

// The settings given put into the model, the paint settings and the clock,
// through the settings table's rows (the view's rows on a RecordingView);
// what is not given keeps its default.
void applyRecordSettings(const std::vector<GivenSetting>& settings, DynamicNetwork& model,
                         NetworkPaintSettings& paint, AnimationClock& clock);
