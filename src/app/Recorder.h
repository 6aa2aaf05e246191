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
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "model/AnimationClock.h"
#include "model/RecordParser.h"
#include "platform/TimeText.h"
#include "view/NetworkPainter.h"

class DynamicNetwork;
class OffscreenContext;

// The clock's timer in a recording: it keeps the one tick the clock asked
// for and runs it when told, so that ticks follow one another with no time
// between them. The clock's rate is ignored.
class SteppedTickScheduler : public TickScheduler {
 public:
  void scheduleTick(double seconds, std::function<void()> tick) override;
  // Runs the tick that is waiting; false when none is.
  bool runPendingTick();

 private:
  std::function<void()> pending_;
};

// The date-time drawn into a frame's corner: the model's time in the zone
// the data set is read in (local time, or UTC with --utc),
// "yyyy-MM-dd HH:mm:ss" in whole seconds (the native time stamps' form).
std::string clockText(double time, TimeZoneRule zone = TimeZoneRule::Local);

// Draws `text` small and legible (light on a dark box) into the bottom-left
// corner of a frame of width × height RGB pixels, rows from the top down.
// Needs a QGuiApplication (for the fonts).
void drawClockText(uint8_t* rgb, int width, int height, const std::string& text);

// Draws one frame of `model` into the context with the window's paint
// function and reads it back as RGB into `rgb` (as the window shows it:
// the colour without its alpha). False when the context cannot be used.
bool renderFrame(OffscreenContext& context, const DynamicNetwork* model,
                 const NetworkPaintSettings& settings, std::vector<uint8_t>& rgb);

// The whole recording of a command line with `record` set: the off-screen
// context, the sink, the load (with `readOptions`, as the window's model
// reads), the frames and the progress line. Errors go
// to standard error as one line "dynnet: ..."; the result is the exit
// status (0, or kRecordIoError / kRecordUsageError as FrameSink.h has them,
// or 130 when interrupted by SIGINT or SIGTERM, leaving nothing under OUT).
// It makes the QGuiApplication itself (Qt's off-screen platform, for the
// fonts of the clock text), from qtArgc and qtArgv, so none may exist yet;
// and no OpenGL context of another kind may be current in this thread.
int runRecording(const CommandLine& commandLine, const ReadOptions& readOptions, int& qtArgc,
                 char** qtArgv);

// The settings of the request put into the model and the paint settings,
// and the clock's frame skip; what the request leaves out keeps its
// default.
void applyRecordSettings(const RecordRequest& request, DynamicNetwork& model,
                         NetworkPaintSettings& paint, AnimationClock& clock);
