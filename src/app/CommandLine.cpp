/*
 * Turns the program's arguments into a CommandLine, or into a message saying why they are a
 * misuse, and builds the usage, help and version texts. The program's own options sit in one
 * table, which parseCommandLine searches for a handler and helpText walks for the help, so a new
 * row serves both. Settings come from the caller's SettingsTable; they are checked and collected
 * here as text, in the order given. Arguments are taken from left to right, and the first refusal
 * ends the reading. What a recording or an export needs as a whole can be judged only after the
 * last argument, by checkWhole.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <limits>

#include "platform/ElapsedTimeText.h"
#include "model/Duration.h"
#include "model/GraphExport.h"
#include "platform/TimeText.h"

#ifndef DYNNET_VERSION
// Stands in when the build defines no version. versionText() appends it to a std::string, so a
// definition given by the build must be a quoted string too.
#define DYNNET_VERSION "unknown"
#endif

namespace {

// A whole number written with digits only, within [least, most].
template <typename Int>
std::optional<Int> wholeNumber(const std::string& text, Int least, Int most) {
  // Nineteen digits at most, so the number cannot overflow: 9999999999999999999 is still below the
  // largest uint64_t, about 1.8e19. Leading zeros count towards the nineteen.
  if (text.empty() || text.size() > 19) return std::nullopt;
  for (const char c : text) {
    // Signs, spaces, points and exponents end here, so "+5", " 5" and "1e3" are refused rather
    // than read in part.
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Both limits are compared as uint64_t, so `least` must not be negative: -1 would turn into a
  // huge number and refuse everything. The comparison comes before the cast back to Int, which
  // could otherwise cut a large value down to one that seems to fit.
  if (value < static_cast<uint64_t>(least) || value > static_cast<uint64_t>(most)) return std::nullopt;
  return static_cast<Int>(value);
}

// Creates the request on first use, so that its mere presence tells checkWhole that --export-graph
// or --at was given. With --at alone, `out` stays empty, and checkWhole names the option that is
// missing.
GraphExportRequest& exportOf(CommandLine& line) {
  if (!line.exportGraph) line.exportGraph.emplace();
  return *line.exportGraph;
}

// Does the same for the recording options, in whatever order they come: "--fps 25 --record a.mp4"
// creates the request at --fps and fills in `out` later. An export shares this request too, since
// --play-from, --fps and --ticks-per-frame are stored here.
RecordRequest& recordOf(CommandLine& line) {
  if (!line.record) line.record.emplace();
  return *line.record;
}

// ---- The options of the program and of a recording --------------------------

// Who an option is for, which decides where --help lists it.
enum class Part { Window, Recording, Export };

// One option that is not a setting: its names, its value (null: a flag,
// which takes none), where --help lists it and what it says there, and
// what it does: `take` gives, for a value its option refuses, what the
// value should be (or, starting with '!', the whole misuse); empty when
// taken.
struct ProgramOption {
  const char* name;
  // Null for an option without a second name; findOption and helpText test for that before they
  // use it.
  const char* alias;
  const char* valueName;
  Part part;
  const char* help;
  // A plain function pointer, so the lambdas in the table can capture nothing: all they learn goes
  // into `line`. A flag is handed the text "on" and ignores it.
  std::string (*take)(CommandLine& line, const std::string& value);
};

// The table is built on the first call and not changed afterwards, so the pointers findOption
// returns into it stay good while the program runs. The order of the rows is the order of the help
// within each part.
const std::vector<ProgramOption>& programOptions() {
  using Line = CommandLine;
  static const std::vector<ProgramOption> options{
      {"--play", nullptr, nullptr, Part::Window, "switch \"Animate\" on once the data set is open",
       [](Line& line, const std::string&) {
         line.play = true;
         return std::string();
       }},
      {"--seed", nullptr, "S", Part::Window,
       "place the nodes from seed S (0 to 4294967295) on every load, instead of at random: the same "
       "data set is laid out the same way every time",
       [](Line& line, const std::string& text) {
         const auto seed = wholeNumber<uint32_t>(text, 0, std::numeric_limits<uint32_t>::max());
         // This completes the sentence "invalid value '...' for --seed: " that parseCommandLine
         // begins, which is why it names what is wanted and not what went wrong.
         if (!seed) return std::string("a whole number from 0 to 4294967295");
         line.seed = *seed;
         return std::string();
       }},
      {"--format", nullptr, "native|csv|edges|contacts", Part::Window,
       "read data sets in this format (contacts: a whitespace list with the time first); without "
       "it the format is found from the content",
       [](Line& line, const std::string& text) {
         line.format = formatFromName(text);
         // The leading '!' makes this the whole message; parseCommandLine strips the mark and adds
         // no "invalid value" before it.
         if (!line.format) return "!unknown format '" + text + "' (native, csv, edges or contacts)";
         return std::string();
       }},
      {"--columns", nullptr, "LIST", Part::Window,
       "the columns of the time, the source and the target, in that order: names of a CSV header "
       "(time,from,to) or positions from 1 for a file without one (3,1,2); a CSV may name a fourth "
       "and fifth, the groups of the source and the target",
       [](Line& line, const std::string& text) {
         std::string why;
         line.columns = ColumnChoice::parse(text, why);
         if (!line.columns) return "!invalid value '" + text + "' for --columns: " + why;
         return std::string();
       }},
      {"--time-unit", nullptr, "s|ms|us|ns", Part::Window,
       "the unit of times that are plain numbers (default s; without it, times that all lie "
       "between 10^11 and 10^14, Unix times in milliseconds, are read as milliseconds)",
       [](Line& line, const std::string& text) {
         const std::optional<TimeUnit> unit = timeUnitFromName(text);
         if (!unit) return std::string("one of s, ms, us, ns");
         // Giving the same unit twice is accepted, but "--time-unit ms --time-unit s" is a misuse.
         // Other options given twice, such as --seed, simply keep the last value.
         if (line.timeUnit && *line.timeUnit != *unit) {
           return "!conflicting time units: --time-unit " + std::string(timeUnitName(*line.timeUnit)) +
                  " and --time-unit " + text + "; choose one";
         }
         line.timeUnit = unit;
         return std::string();
       }},
      {"--utc", nullptr, nullptr, Part::Window, "read time stamps that name no zone as UTC",
       [](Line& line, const std::string&) {
         line.utc = true;
         return std::string();
       }},
      {"--tz", nullptr, "ZONE", Part::Window,
       "read them in ZONE (Europe/Berlin, or a TZ text of a fixed offset such as JST-9); without "
       "--utc or --tz, the local zone",
       [](Line& line, const std::string& text) {
         line.timeZone = text;
         return std::string();
       }},
      {"--show-tz", nullptr, "ZONE", Part::Window,
       "show dates in ZONE (UTC, Europe/Berlin, ...), named; without it, in the zone time stamps are "
       "read in",
       [](Line& line, const std::string& text) {
         line.showTimeZone = text;
         return std::string();
       }},
      {"--nodes", nullptr, "FILE", Part::Window,
       "a node table: a CSV whose header names a name (or id, node) column and a group (or class, "
       "category, community) or label column; its groups and labels replace the data set's own",
       [](Line& line, const std::string& text) {
         if (text.empty()) return std::string("a file name");
         line.nodeTable = text;
         return std::string();
       }},
      {"--help", "-h", nullptr, Part::Window, "show this help and exit",
       [](Line& line, const std::string&) {
         line.action = CommandLine::Action::Help;
         return std::string();
       }},
      {"--version", nullptr, nullptr, Part::Window, "show the version and exit",
       [](Line& line, const std::string&) {
         line.action = CommandLine::Action::Version;
         return std::string();
       }},
      {"--record", nullptr, "OUT", Part::Recording,
       "a directory for PNG frames (frame-000001.png ...), or a movie: OUT ending in .mp4, .webm or "
       ".gif (made by ffmpeg, 30 frames a second)",
       [](Line& line, const std::string& text) {
         if (text.empty()) return std::string("a directory or a file ending in .mp4, .webm or .gif");
         recordOf(line).out = text;
         return std::string();
       }},
      {"--frames", nullptr, "N", Part::Recording,
       "how many frames; frame 1 is the network as it stands after the load (and after --play-from)",
       [](Line& line, const std::string& text) {
         // Zero is refused here, which lets checkWhole read a frame count of 0 as "--frames was
         // not given".
         const auto frames = wholeNumber<int64_t>(text, 1, 100000000);
         if (!frames) return std::string("a whole number of frames, at least 1");
         recordOf(line).frames = *frames;
         return std::string();
       }},
      {"--size", nullptr, "WxH", Part::Recording, "frame size in pixels (default 1280x720)",
       [](Line& line, const std::string& text) {
         const auto size = frameSizeFromText(text);
         if (!size) return std::string("WIDTHxHEIGHT in pixels, e.g. 1280x720 (1 to 16384 each)");
         recordOf(line).size = *size;
         return std::string();
       }},
      {"--ticks-per-frame", nullptr, "K", Part::Recording,
       "clock ticks between two frames (default: the model frame skip + 2, one time stamp a frame)",
       [](Line& line, const std::string& text) {
         const auto ticks = wholeNumber<int32_t>(text, 1, std::numeric_limits<int32_t>::max());
         if (!ticks) return std::string("a whole number of clock ticks, at least 1");
         recordOf(line).ticksPerFrame = *ticks;
         return std::string();
       }},
      {"--play-from", nullptr, "TIME", Part::Recording,
       "start at TIME: 'yyyy-MM-dd HH:mm:ss' (in the zone time stamps are read in), or seconds "
       "since 1970; for a data set whose times are numbers from a start of their own (below "
       "10^8), the time elapsed since its first event: 'day 9 08:34:16', '08:34:16' or seconds",
       [](Line& line, const std::string& text) {
         // The zone is not in force yet; the form is the same in every zone.
         if (!playFromTime(text, TimeZone::utc()) && !elapsedFromText(text)) {
           return std::string("a date-time 'yyyy-MM-dd HH:mm:ss', seconds since 1970, or a time "
                              "elapsed 'day D HH:mm:ss'");
         }
         // The text is kept and not the number just read: --tz may still follow on the command
         // line, and the same date-time means another moment in another zone. The test above, made
         // with UTC, settles only whether the form can be read.
         recordOf(line).playFrom = text;
         return std::string();
       }},
      {"--fps", nullptr, "F", Part::Recording,
       "frames a second of the movie (default 30); paced in data time, frame k shows the first "
       "time plus k × speed / F",
       [](Line& line, const std::string& text) {
         const auto fps = wholeNumber<int>(text, 1, 1000);
         if (!fps) return std::string("a whole number of frames a second, 1 to 1000");
         recordOf(line).fps = *fps;
         return std::string();
       }},
      {"--play-to", nullptr, "TIME", Part::Recording,
       "end at TIME (as --play-from); with --speed the frames stop there, with --duration the "
       "period up to it fills the movie",
       [](Line& line, const std::string& text) {
         if (!playFromTime(text, TimeZone::utc()) && !elapsedFromText(text)) {
           return std::string("a date-time 'yyyy-MM-dd HH:mm:ss', seconds since 1970, or a time "
                              "elapsed 'day D HH:mm:ss'");
         }
         recordOf(line).playTo = text;
         return std::string();
       }},
      {"--duration", nullptr, "D", Part::Recording,
       "a movie of D (90s, 2m, ...): D × fps frames over the period from --play-from (or the first "
       "time stamp) to --play-to (or the last), paced in data time",
       [](Line& line, const std::string& text) {
         const DurationReading reading = readDuration(text, false);
         if (!reading.seconds) return reading.reason;
         // Written as "not above 0" rather than "0 or less", so that a NaN would be refused as
         // well.
         if (!(*reading.seconds > 0.0)) return std::string("a movie longer than 0");
         recordOf(line).duration = *reading.seconds;
         return std::string();
       }},
      {"--frame-log", nullptr, "FILE", Part::Recording,
       "write FILE, a CSV of every frame: frame (from 0), time (seconds since 1970), date (the "
       "frame's clock), active_edges, nodes_shown",
       [](Line& line, const std::string& text) {
         if (text.empty()) return std::string("a file name");
         recordOf(line).frameLog = text;
         return std::string();
       }},
      {"--filmstrip", nullptr, "CxR", Part::Recording,
       "small multiples: OUT.png is one picture of C × R panels, each --size large, at times spread "
       "evenly from --play-from (or the first stamp) to --play-to (or the last), each with its date; "
       "the data plays through between them as a recording plays it",
       [](Line& line, const std::string& text) {
         const auto layout = filmstripFromText(text);
         if (!layout) return std::string("COLUMNSxROWS, each 1 to 64, e.g. 4x3");
         recordOf(line).filmstrip = *layout;
         return std::string();
       }},
      {"--export-graph", nullptr, "OUT", Part::Export,
       "write the graph shown at --at TIME to OUT, GEXF 1.3 (.gexf) or GraphML (.graphml): the nodes "
       "shown (name, label, group, position, size, colour) and the active edges merged per ordered "
       "pair with their records as weight; no window",
       [](Line& line, const std::string& text) {
         if (!graphFormatForPath(text)) return std::string("a file name ending in .gexf or .graphml");
         exportOf(line).out = text;
         return std::string();
       }},
      {"--at", nullptr, "TIME", Part::Export,
       "the time of --export-graph (as --play-from); the network plays up to it from --play-from (or "
       "the first stamp) as a recording plays, with --speed, --fps and --ticks-per-frame",
       [](Line& line, const std::string& text) {
         // Accepts the same forms as --play-from, an elapsed time included, and likewise keeps the
         // text until the zone is known.
         if (!playFromTime(text, TimeZone::utc()) && !elapsedFromText(text)) {
           return std::string("a date-time 'yyyy-MM-dd HH:mm:ss' or seconds since 1970");
         }
         exportOf(line).at = text;
         return std::string();
       }},
      {"--progress-lines", nullptr, nullptr, Part::Recording,
       "write 'frame K/N' on standard output after every frame, for a program that watches the "
       "recording",
       [](Line& line, const std::string&) {
         recordOf(line).progressLines = true;
         return std::string();
       }},
      {"--no-clock", nullptr, nullptr, Part::Recording,
       "leave out the date-time in the frame's corner (shown in the zone time stamps are read in, "
       "or in the zone of --show-tz, named)",
       [](Line& line, const std::string&) {
         recordOf(line).clock = false;
         return std::string();
       }},
  };
  return options;
}

// What the option of `name` is: one of the program's, a setting, or
// neither (both null).
struct KnownOption {
  const ProgramOption* program = nullptr;
  const Setting* setting = nullptr;
};

KnownOption findOption(const std::string& name, const SettingsTable& settings) {
  for (const ProgramOption& option : programOptions()) {
    // The program's options are searched first, so a setting with the same name as one of them
    // could never be reached. The alias is tested for null because comparing a std::string with a
    // null pointer is undefined.
    if (name == option.name || (option.alias != nullptr && name == option.alias)) return {&option, nullptr};
  }
  for (const Setting& row : settings) {
    if (name == row.option()) return {nullptr, &row};
  }
  return {};
}

// Whether the settings given pace playback in data time (a --speed above 0;
// the last one given counts).
bool givesSpeed(const CommandLine& line) {
  // Points at `reading` once a --speed has been seen, and stays null otherwise. There is one
  // `reading`, overwritten by each further --speed, so what remains after the loop is the last one
  // given.
  const DurationReading* last = nullptr;
  DurationReading reading;
  for (const GivenSetting& given : line.settings) {
    if (std::string(given.setting->info.name) != "speed") continue;
    // An empty text or "none" counts as speed 0, so a later "--speed none" takes back an earlier
    // "--speed 2m" and the function answers false.
    reading = given.text.empty() || given.text == "none" ? DurationReading{0.0, {}}
                                                         : readDuration(given.text, false);
    last = &reading;
  }
  return last != nullptr && last->seconds && *last->seconds > 0.0;
}

// What follows the options: what a recording needs besides them, and one
// zone.
void checkWhole(CommandLine& result) {
  if (result.action != CommandLine::Action::Run) return;
  auto misuse = [&result](std::string why) {
    result.action = CommandLine::Action::Misuse;
    result.error = std::move(why);
  };
  // The export is judged first and returns at the end of its branch. Options such as --play-from
  // leave a recording request behind, and the checks further down would wrongly demand --record
  // for it.
  if (result.exportGraph) {
    const GraphExportRequest& graph = *result.exportGraph;
    // A copy, with default values when no recording option was given, so the tests below need not
    // ask whether the request exists.
    const RecordRequest record = result.record.value_or(RecordRequest{});
    if (graph.out.empty()) {
      misuse("--at needs --export-graph OUT");
    } else if (!graph.at) {
      misuse("--export-graph needs --at TIME, the time of the graph");
    } else if (!record.out.empty()) {
      misuse("--export-graph and --record: give one of them");
    } else if (result.play) {
      // The chain refuses just the options that clash with an export. --play-from, --fps and
      // --ticks-per-frame pass, because they shape how the network plays up to --at.
      misuse("--play is for the window; an export plays up to --at");
    } else if (record.frames != 0 || record.duration || record.playTo || record.filmstrip ||
               record.frameLog) {
      misuse("--export-graph plays up to --at: --frames, --duration, --play-to, --filmstrip and "
             "--frame-log are for recordings");
    } else if (!result.dataSet) {
      misuse("--export-graph needs a DATASET");
    }
    return;
  }
  // Without any recording option this is a run with the window, which may start without a data
  // set.
  if (!result.record) return;
  const RecordRequest& record = *result.record;
  // A filmstrip has rules of its own and returns before the checks on pace: it spreads its panels
  // between the two ends, so --play-to is fine here without --speed or --duration.
  if (record.filmstrip) {
    if (record.out.empty()) {
      misuse("--filmstrip needs --record OUT.png");
    } else if (frameSinkKindFor(record.out) != FrameSinkKind::PngDirectory ||
               record.out.size() < 4 ||
               (record.out.compare(record.out.size() - 4, 4, ".png") != 0 &&
                record.out.compare(record.out.size() - 4, 4, ".PNG") != 0)) {
      misuse("--filmstrip writes one picture: OUT must end in .png, not '" + record.out + "'");
    } else if (record.frames != 0 || record.duration || record.frameLog) {
      misuse("--filmstrip makes one panel a time: --frames, --duration and --frame-log are for movies");
    } else if (result.play) {
      misuse("--play is for the window; a recording always plays");
    } else if (const std::string problem = filmstripProblem(*record.filmstrip, record.size); !problem.empty()) {
      misuse("--filmstrip " + std::to_string(record.filmstrip->columns) + "x" +
             std::to_string(record.filmstrip->rows) + ": " + problem);
    } else if (!result.dataSet) {
      misuse("--record needs a DATASET to record");
    }
    return;
  }
  // From here on the order decides which message the user sees, as the first match wins. A missing
  // --record comes first, since the other messages make sense only for a recording.
  if (record.out.empty()) {
    misuse("recording options need --record OUT");
  } else if (result.play) {
    misuse("--play is for the window; a recording always plays");
  } else if (record.duration && record.frames != 0) {
    misuse("--duration sets the number of frames; give --frames or --duration, not both");
  } else if (record.duration && givesSpeed(result)) {
    misuse("--duration sets the speed; give --speed or --duration, not both");
  } else if (record.playTo && !record.duration && !givesSpeed(result)) {
    misuse("--play-to needs a pace: --speed or --duration");
  } else if (record.frames == 0 && !record.duration && !(record.playTo && givesSpeed(result))) {
    misuse("--record needs --frames N (or --duration D, or --speed with --play-to)");
  } else if (!result.dataSet) {
    misuse("--record needs a DATASET to record");
  }
}

// Fits `text` into lines of at most `width` characters, each after `indent`
// spaces but the first.
std::string wrapped(const std::string& text, size_t indent, size_t width) {
  // `lineLength` counts the current line without its indent, and 0 means that no word stands on it
  // yet.
  std::string out;
  size_t lineLength = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    // The 1 is the space before the word. With a width of 53, a line of 50 takes a word of 2 (50 +
    // 1 + 2 = 53) but not one of 3. A word longer than the width is not split: it gets a line to
    // itself, and the test for an empty line keeps a blank line from appearing before it.
    if (lineLength > 0 && lineLength + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      lineLength = 0;
    } else if (lineLength > 0) {
      out += ' ';
      ++lineLength;
    }
    out += word;
    lineLength += word.size();
    at = end + 1;
  }
  return out;
}

// "  --size WxH           frame size ...": the option in a column of its
// own, the help wrapped beside it.
std::string helpLine(const std::string& option, const std::string& help) {
  constexpr size_t kColumn = 25;
  // What is left of a line of 78 characters beside the option column, that is 53.
  constexpr size_t kWidth = 78 - kColumn;
  std::string line = "  " + option;
  // The 1 keeps at least one space between option and help. "  --size WxH" is 12 long and gets 13
  // spaces; an option text of up to 22 characters fits with its two leading spaces, and a longer
  // one stands alone with its help starting on the next line.
  if (line.size() + 1 > kColumn) {
    line += "\n" + std::string(kColumn, ' ');
  } else {
    line += std::string(kColumn - line.size(), ' ');
  }
  return line + wrapped(help, kColumn, kWidth) + "\n";
}

}  // namespace

// Gives the seconds since 1970, or nothing when the text cannot be read. The option handlers above
// call it with UTC merely to test the form; for the moment itself it must be called with the zone
// that time stamps are read in.
std::optional<double> playFromTime(const std::string& text, const TimeZone& zone) {
  return TimeTextReader(zone).read(text);
}

// ---- The command line as a whole -------------------------------------------

CommandLine parseCommandLine(const std::vector<std::string>& arguments, const SettingsTable& settings) {
  CommandLine result;
  // Returns a copy of the result, so "return misuse(...)" ends the parse in one step. Whatever was
  // read before the fault is still in that copy; the action is what tells a caller not to run with
  // it.
  auto misuse = [&result](std::string why) {
    result.action = CommandLine::Action::Misuse;
    result.error = std::move(why);
    return result;
  };
  bool optionsEnded = false;
  for (size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    // A lone "-" is too short to be an option and is taken as the data set. After "--" nothing is
    // an option any more, which allows a file name that begins with a dash.
    const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (!isOption) {
      if (result.dataSet) {
        return misuse("more than one data set given: '" + *result.dataSet + "' and '" + argument + "'");
      }
      result.dataSet = argument;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }

    // "--name=VALUE" or "--name", then what the name is.
    const size_t equals = argument.find('=');
    // Split at the first '=' only, so "--nodes=a=b.csv" has the value "a=b.csv". Without one,
    // `equals` is npos and substr gives the whole argument.
    const std::string name = argument.substr(0, equals);
    std::optional<std::string> value;
    // "--seed=" gives an empty value, which is not the same as none: the next argument is then
    // left alone, and the option itself refuses the empty text.
    if (equals != std::string::npos) value = argument.substr(equals + 1);
    const KnownOption option = findOption(name, settings);
    if (option.program == nullptr && option.setting == nullptr) {
      return misuse("unknown option '" + argument + "'");
    }
    const bool takesValue =
        option.program != nullptr ? option.program->valueName != nullptr : option.setting->takesValue;
    // A flag of the program refuses "=VALUE", but a setting's flag may have one, as in "[=...]" in
    // the help, and its own check judges it below.
    if (!takesValue && value && option.program != nullptr) {
      return misuse("option '" + name + "' takes no value ('" + argument + "')");
    }
    if (takesValue && !value) {
      if (at + 1 >= arguments.size()) return misuse("option '" + name + "' needs a value");
      // The next argument is the value even when it looks like an option: "--seed --play" tries
      // "--play" as the seed and is refused for that. Moving `at` on keeps the value from being
      // read again as an argument of its own.
      value = arguments[++at];
    }
    if (!value) value = "on";  // a setting's flag given alone

    if (option.program != nullptr) {
      const std::string refused = option.program->take(result, *value);
      if (!refused.empty()) {
        if (refused[0] == '!') return misuse(refused.substr(1));
        return misuse("invalid value '" + *value + "' for " + name + ": " + refused);
      }
      // Help and version end the parse at once, so nothing after them is checked; a fault before
      // them has already been returned.
      if (result.action == CommandLine::Action::Help || result.action == CommandLine::Action::Version) {
        return result;
      }
      // Tested after each of the program's options, so the clash is found whichever of the two
      // comes first.
      if (result.utc && result.timeZone) return misuse("--utc and --tz both given: choose one zone");
    } else {
      const std::string refused = option.setting->check(*value);
      if (!refused.empty()) return misuse("invalid value '" + *value + "' for " + name + ": " + refused);
      // Holds a pointer to the caller's row and not a copy, so the settings table must outlive the
      // result. Repeated settings are all kept, in order; givesSpeed lets the last one count.
      result.settings.push_back({option.setting, *value});
    }
  }
  checkWhole(result);
  return result;
}

// The three usage texts are written by hand, unlike the option lists in helpText, which come from
// the table. A new option has to be added here as well if the usage is to show it.
std::string usageText() {
  return "Usage: dynnet [--play] [--format F] [--columns LIST] [--time-unit U] [--utc | --tz ZONE]\n"
         "              [--show-tz ZONE] [--seed S] [SETTINGS...] [DATASET]\n";
}

std::string recordUsageText() {
  return "Usage: dynnet --record OUT --frames N [--size WxH] [--ticks-per-frame K] [--seed S]\n"
         "              [--play-from TIME] [--play-to TIME] [--duration D] [--fps F]\n"
         "              [--frame-log FILE] [--no-clock] [--format F] [--columns LIST]\n"
         "              [--time-unit U] [--utc | --tz ZONE] [--show-tz ZONE] [SETTINGS...] DATASET\n";
}

std::string exportUsageText() {
  return "Usage: dynnet --export-graph OUT.gexf|OUT.graphml --at TIME [--play-from TIME]\n"
         "              [--fps F] [--ticks-per-frame K] [--seed S] [reading options] [SETTINGS...]\n"
         "              DATASET\n";
}

// Walks the option table once for each part, so an option appears under the heading its `part`
// names. Options of the window that matter to recordings and exports too are repeated there by
// hand, with "as above".
std::string helpText(const SettingsTable& settings) {
  auto optionText = [](const ProgramOption& option) {
    // The short name goes first, as in "-h, --help".
    std::string text = option.alias != nullptr ? std::string(option.alias) + ", " + option.name : option.name;
    if (option.valueName != nullptr) text += std::string(" ") + option.valueName;
    return text;
  };
  std::string text = usageText() +
                     "\n"
                     "Animates a network whose edges change over time.\n"
                     "\n" +
                     helpLine("DATASET",
                              "a data set file to open, as if typed into the panel's data set field: one "
                              "record per line, \"yyyy-MM-dd HH:mm:ss<TAB>source<TAB>target\", local time "
                              "(or CSV with a header, a whitespace edge list or contact list; see --format), "
                              "plain or compressed (gzip, bzip2, xz, zstd) or in an archive (tar, zip)");
  for (const ProgramOption& option : programOptions()) {
    if (option.part == Part::Window) text += helpLine(optionText(option), option.help);
  }
  text += helpLine("--", "end of options: what follows is DATASET");
  // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) about
  // "\n" + recordUsageText() here.
  text += '\n';
  text += recordUsageText();
  text += "\nRecords DATASET as it plays, with no window and no display needed.\n\n";
  for (const ProgramOption& option : programOptions()) {
    if (option.part == Part::Recording) text += helpLine(optionText(option), option.help);
  }
  text += helpLine("--seed S", "as above; the same seed gives the same frames");
  text += "\n" + exportUsageText() +
          "\n"
          "Writes the graph DATASET shows at TIME, for Gephi, networkx, igraph.\n"
          "\n";
  for (const ProgramOption& option : programOptions()) {
    if (option.part == Part::Export) text += helpLine(optionText(option), option.help);
  }
    text += helpLine("--format, --columns, --time-unit, --utc, --tz, --show-tz", "as above");
  text +=
      "\n"
      "Settings, for the window and a recording alike, read as the panel reads\n"
      "its fields:\n"
      "\n";
  for (const Setting& row : settings) {
    // The brackets show that a flag's value is optional and must be joined with '=': in "--name
    // off", the "off" would be taken as the data set.
    const std::string option = row.takesValue ? row.option() + " " + row.valueName
                                              : row.option() + "[=" + row.valueName + "]";
    // An empty default is shown as "none", so that the parenthesis does not end in nothing.
    const std::string defaultText = *row.info.defaultText != '\0' ? row.info.defaultText : "none";
    text += helpLine(option, std::string(row.info.help) + " (default " + defaultText + ")");
  }
  text +=
      "\n"
      "  R is a rectangle '{{x, y}, {width, height}}' (missing numbers are 0); N and X\n"
      "  are numbers, read from their start (\"7px\" is 7, a text with none 0); C is a\n"
      "  colour: #rrggbb, #rrggbbaa, a name (red, steelblue) or r,g,b[,a] from 0 to 1.\n";
  return text;
}

std::string versionText() { return std::string("dynnet ") + DYNNET_VERSION + "\n"; }
