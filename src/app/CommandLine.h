#pragma once

#include <QColor>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameSink.h"
#include "model/RecordFormats.h"
#include "platform/Geometry.h"
#include "platform/TimeText.h"

// What a headless recording is asked for: --record OUT and the options that
// go with it. Settings that are not given keep the defaults of the view and
// the model.
struct RecordRequest {
  std::string out;
  int64_t frames = 0;                  // --frames N, at least 1
  FrameSize size{1280, 720};           // --size WxH
  std::optional<int32_t> ticksPerFrame;  // --ticks-per-frame K, at least 1
  // --play-from TIME as given (checked to be a time): read once the zone
  // of --utc or --tz is in force, see playFromTime.
  std::optional<std::string> playFrom;
  bool clock = true;                   // false with --no-clock

  // The panel's settings, read as the panel reads its fields.
  std::optional<Rect> drawingBounds;
  std::optional<int32_t> pointSize;
  std::optional<QColor> pointColor;
  std::optional<QColor> lineColor;
  std::optional<float> springConstant;
  std::optional<float> repelForce;
  std::optional<int32_t> repelFrameSkip;
  std::optional<int32_t> modelFrameSkip;
  std::optional<Rect> initRegion;
  std::optional<float> animationRate;  // taken, but frames follow ticks, not time
};

// The program's command line:
//   dynnet [--play] [--format native|csv|edges] [--utc | --tz ZONE] [--show-tz ZONE]
//          [--seed S] [DATASET]
//   dynnet --record OUT --frames N [recording options] [reading options] DATASET
struct CommandLine {
  enum class Action {
    Run,      // open the window (and DATASET, and play)
    Help,     // print helpText() to standard output, exit 0
    Version,  // print versionText() to standard output, exit 0
    Misuse,   // print `error` and usageText() to standard error, exit 2
  };

  Action action = Action::Run;
  bool play = false;
  std::optional<std::string> dataSet;
  std::string error;

  // --seed S: every load places the nodes from this seed instead of the
  // system's randomness (window and recording alike).
  std::optional<uint32_t> seed;
  // Set by --record: the program draws the frames off screen and shows no
  // window. A misuse with `record` set concerns the recording's options.
  std::optional<RecordRequest> record;

  // How data sets are read. --format (or --format=) forces a format, which
  // is otherwise found from the content; --utc or --tz ZONE (or --tz=ZONE)
  // is the zone of time stamps that name none (default: the local zone).
  // The zone's name is checked when the program starts (TimeZone::named).
  std::optional<DataFormat> format;
  bool utc = false;
  std::optional<std::string> timeZone;
  // --show-tz ZONE (or --show-tz=ZONE): the zone dates are shown in, in the
  // window and in a recording's clock, which then names it; without it,
  // the zone the time stamps are read in.
  std::optional<std::string> showTimeZone;
};

// Reads the arguments that follow the program's name. Options may stand
// before or after DATASET; "--" ends the options, so that a data set whose
// name begins with '-' can be given. The first --help or --version decides;
// an unknown option or a second DATASET is a misuse, and so are an option
// without its value, an unknown format, and --utc beside --tz.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The exit status of a misuse.
inline constexpr int kMisuseExitStatus = 2;

std::string usageText();
// The usage of a recording, printed with a misuse of its options.
std::string recordUsageText();
std::string helpText();

// A colour as --point-color and --line-color take it: "#rrggbb",
// "#rrggbbaa" (alpha last, as in CSS), a name QColor knows ("red",
// "steelblue", "transparent"), or "r,g,b" / "r,g,b,a" with components from
// 0 to 1 read as the panel's number fields read them. No value for anything
// else.
std::optional<QColor> colorFromText(const std::string& text);

// The time of --play-from in seconds since 1970: a date-time
// "yyyy-MM-dd HH:mm:ss" (or ISO 8601) in the zone of `zone`, or a plain
// number of seconds. No value when the text is neither.
std::optional<double> playFromTime(const std::string& text, const TimeZone& zone);
std::string versionText();
