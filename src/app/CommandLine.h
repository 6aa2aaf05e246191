#pragma once

#include <QColor>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameSink.h"
#include "app/SettingsTable.h"
#include "model/ColumnChoice.h"
#include "model/RecordFormats.h"
#include "model/TimeUnit.h"
#include "platform/Geometry.h"
#include "platform/TimeText.h"

// What a headless recording is asked for: --record OUT and the options that
// go with it. The settings given (CommandLine::settings) are applied as for
// the window; those not given keep the defaults of the view and the model.
struct RecordRequest {
  std::string out;
  int64_t frames = 0;                  // --frames N, at least 1
  FrameSize size{1280, 720};           // --size WxH
  std::optional<int32_t> ticksPerFrame;  // --ticks-per-frame K, at least 1
  // --play-from TIME as given (checked to be a time): read once the zone
  // of --utc or --tz is in force, see playFromTime.
  std::optional<std::string> playFrom;
  bool clock = true;                   // false with --no-clock
  int fps = 30;                        // --fps F: the movie's frames a second
  // --play-to TIME as given (checked): the end of the period a recording
  // paced in data time plays (--duration spreads it over the movie).
  std::optional<std::string> playTo;
  // --duration D: the movie's length in seconds; frames = D × fps, and the
  // span from --play-from (or the first stamp) to --play-to (or the last)
  // is spread over it.
  std::optional<double> duration;
  // --frame-log FILE: a CSV line for every frame (frame, time, date,
  // active edges, nodes shown).
  std::optional<std::string> frameLog;
  // --filmstrip CxR: one picture OUT.png of C × R panels at times spread
  // evenly from --play-from (or the first stamp) to --play-to (or the last).
  std::optional<FilmstripLayout> filmstrip;
  // --progress-lines: "frame K/N" on standard output after every frame, for
  // a program that watches the recording (the window's File > Record...).
  bool progressLines = false;
};

// --export-graph OUT --at TIME: the graph shown at TIME, played up to it
// as a recording plays (from --play-from or the first stamp, with the
// recording's pace: --speed, --fps, --ticks-per-frame), written as GEXF or
// GraphML by OUT's extension. No window.
struct GraphExportRequest {
  std::string out;
  std::optional<std::string> at;  // as given (checked to be a time)
};

// The program's command line:
//   dynnet [--play] [--format F] [--columns LIST] [--time-unit U] [--utc | --tz ZONE]
//          [--show-tz ZONE] [--seed S] [SETTINGS...] [DATASET]
//   dynnet --record OUT --frames N [recording options] [reading options] [SETTINGS...] DATASET
// SETTINGS are the options of the settings table (app/SettingsTable.h), one
// for each setting of the panel: "--point-size 8".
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
  // Set by --export-graph (or --at); the recording's pacing options in
  // `record` then say how it plays up to the time.
  std::optional<GraphExportRequest> exportGraph;
  // --nodes FILE: a node table (groups and labels by name,
  // model/NodeTableFile.h) put in place of the data set's own after every
  // load, for the window, a recording and an export.
  std::optional<std::string> nodeTable;

  // How data sets are read. --format (or --format=) forces a format, which
  // is otherwise found from the content; --utc or --tz ZONE (or --tz=ZONE)
  // is the zone of time stamps that name none (default: the local zone).
  // The zone's name is checked when the program starts (TimeZone::named).
  std::optional<DataFormat> format;
  // --columns LIST: which columns hold the time, the source and the target
  // (model/ColumnChoice.h); --time-unit U: the unit of numeric times (given
  // twice, the units must agree).
  std::optional<ColumnChoice> columns;
  std::optional<TimeUnit> timeUnit;
  bool utc = false;
  std::optional<std::string> timeZone;
  // --show-tz ZONE (or --show-tz=ZONE): the zone dates are shown in, in the
  // window and in a recording's clock, which then names it; without it,
  // the zone the time stamps are read in.
  std::optional<std::string> showTimeZone;

  // The settings given, checked by their rows, in the order given: the
  // window applies them before it opens DATASET, a recording before it
  // loads.
  std::vector<GivenSetting> settings;
};

// Reads the arguments that follow the program's name. Options may stand
// before or after DATASET; "--" ends the options, so that a data set whose
// name begins with '-' can be given. The first --help or --version decides;
// an unknown option or a second DATASET is a misuse, and so are an option
// without its value, a value its option refuses (an unknown format, a
// colour that is none), a value given to an option that takes none, and
// --utc beside --tz. A value is given as "--option=VALUE" or as the next
// argument, whatever it looks like ("--repel-force -1"); a setting that is a
// flag takes no next argument ("--fade", "--fade=off").
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const SettingsTable& settings = settingsTable());

// The exit status of a misuse.
inline constexpr int kMisuseExitStatus = 2;

std::string usageText();
// The usage of a recording, printed with a misuse of its options.
std::string recordUsageText();
// The usage of a graph export.
std::string exportUsageText();
// The usages, what each option of the program does, and a line for each
// row of `settings`.
std::string helpText(const SettingsTable& settings = settingsTable());

// The time of --play-from in seconds since 1970: a date-time
// "yyyy-MM-dd HH:mm:ss" (or ISO 8601) in the zone of `zone`, or a plain
// number of seconds. No value when the text is neither.
std::optional<double> playFromTime(const std::string& text, const TimeZone& zone);
std::string versionText();
