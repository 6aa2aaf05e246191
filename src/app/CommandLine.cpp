#include "app/CommandLine.h"

#include <QString>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "platform/NumberText.h"
#include "platform/RectText.h"
#include "platform/TimeText.h"

#ifndef DYNNET_VERSION
#define DYNNET_VERSION "unknown"
#endif

namespace {

// The options of how data sets are read and their dates shown: --format,
// --utc, --tz, --show-tz. Takes
// arguments[at] (and its value, moving `at` past it) when it is one of
// them; gives false, touching nothing, when it is not.
bool takeReadOption(const std::vector<std::string>& arguments, size_t& at, CommandLine& result) {
  const std::string& argument = arguments[at];
  auto valueOf = [&](const std::string& option) -> std::optional<std::string> {
    if (argument == option) {
      if (at + 1 >= arguments.size()) {
        result.action = CommandLine::Action::Misuse;
        result.error = "option '" + option + "' needs a value";
        return std::nullopt;
      }
      return arguments[++at];
    }
    return argument.substr(option.size() + 1);  // "--option=value"
  };
  auto isOption = [&](const std::string& option) {
    return argument == option || argument.rfind(option + "=", 0) == 0;
  };

  if (isOption("--format")) {
    const std::optional<std::string> name = valueOf("--format");
    if (!name) return true;
    result.format = formatFromName(*name);
    if (!result.format) {
      result.action = CommandLine::Action::Misuse;
      result.error = "unknown format '" + *name + "' (native, csv or edges)";
    }
  } else if (argument == "--utc") {
    result.utc = true;
  } else if (isOption("--tz")) {
    const std::optional<std::string> zone = valueOf("--tz");
    if (!zone) return true;
    result.timeZone = zone;
  } else if (isOption("--show-tz")) {
    const std::optional<std::string> zone = valueOf("--show-tz");
    if (!zone) return true;
    result.showTimeZone = zone;
  } else {
    return false;
  }
  if (result.action != CommandLine::Action::Misuse && result.utc && result.timeZone) {
    result.action = CommandLine::Action::Misuse;
    result.error = "--utc and --tz both given: choose one zone";
  }
  return true;
}

}  // namespace

// ---- Recording and seed options ------------------------------------------

namespace {

// A whole number written with digits only, within [least, most].
template <typename Int>
std::optional<Int> wholeNumber(const std::string& text, Int least, Int most) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < static_cast<uint64_t>(least) || value > static_cast<uint64_t>(most)) return std::nullopt;
  return static_cast<Int>(value);
}

// One number and nothing else but spaces around it, as strtod reads it.
std::optional<double> wholeDecimal(std::string text) {
  const char* start = text.c_str();
  while (*start == ' ') ++start;
  char* end = nullptr;
  const double value = cLocaleStrtod(start, &end);
  if (end == start) return std::nullopt;
  while (*end == ' ') ++end;
  if (*end != '\0') return std::nullopt;
  return value;
}

bool isHex(const std::string& text) {
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

enum class Taken { No, Yes, Misuse };

// Options that need a value take it from "--name=VALUE" or from the next
// argument (which may begin with '-', so that "--repel-force -1" works).
struct OptionReader {
  const std::vector<std::string>& arguments;
  size_t& index;
  CommandLine& result;
  std::string name;                 // the option, without any "=VALUE"
  std::optional<std::string> inlineValue;

  std::optional<std::string> value() {
    if (inlineValue) return inlineValue;
    if (index + 1 >= arguments.size()) {
      misuse("option '" + name + "' needs a value");
      return std::nullopt;
    }
    return arguments[++index];
  }
  Taken misuse(std::string why) {
    result.action = CommandLine::Action::Misuse;
    result.error = std::move(why);
    return Taken::Misuse;
  }
  Taken bad(const std::string& value, const std::string& expected) {
    return misuse("invalid value '" + value + "' for " + name + ": " + expected);
  }
};

RecordRequest& recordOf(CommandLine& line) {
  if (!line.record) line.record.emplace();
  return *line.record;
}

// Takes one of the recording's options (or --seed) at arguments[index];
// Taken::No when the argument is none of them.
Taken takeRecordOption(const std::vector<std::string>& arguments, size_t& index, CommandLine& result) {
  const std::string& argument = arguments[index];
  OptionReader reader{arguments, index, result, argument, std::nullopt};
  if (const size_t equals = argument.find('='); equals != std::string::npos) {
    reader.name = argument.substr(0, equals);
    reader.inlineValue = argument.substr(equals + 1);
  }
  const std::string& name = reader.name;

  if (name == "--no-clock") {
    if (reader.inlineValue) return reader.misuse("option '--no-clock' takes no value");
    recordOf(result).clock = false;
    return Taken::Yes;
  }

  // Options with a value: read it first, then what it means.
  static const char* const kWithValue[] = {
      "--seed", "--record", "--frames", "--size", "--ticks-per-frame", "--play-from",
      "--drawing-bounds", "--point-size", "--point-color", "--line-color", "--spring-constant",
      "--repel-force", "--repel-frame-skip", "--model-frame-skip", "--init-region",
      "--animation-rate"};
  bool known = false;
  for (const char* option : kWithValue) known = known || name == option;
  if (!known) return Taken::No;
  const std::optional<std::string> given = reader.value();
  if (!given) return Taken::Misuse;
  const std::string& text = *given;

  if (name == "--seed") {
    const auto seed = wholeNumber<uint32_t>(text, 0, std::numeric_limits<uint32_t>::max());
    if (!seed) return reader.bad(text, "a whole number from 0 to 4294967295");
    result.seed = *seed;
    return Taken::Yes;
  }
  RecordRequest& record = recordOf(result);
  if (name == "--record") {
    if (text.empty()) return reader.bad(text, "a directory or a file ending in .mp4, .webm or .gif");
    record.out = text;
  } else if (name == "--frames") {
    const auto frames = wholeNumber<int64_t>(text, 1, 100000000);
    if (!frames) return reader.bad(text, "a whole number of frames, at least 1");
    record.frames = *frames;
  } else if (name == "--size") {
    const auto size = frameSizeFromText(text);
    if (!size) return reader.bad(text, "WIDTHxHEIGHT in pixels, e.g. 1280x720 (1 to 16384 each)");
    record.size = *size;
  } else if (name == "--ticks-per-frame") {
    const auto ticks = wholeNumber<int32_t>(text, 1, std::numeric_limits<int32_t>::max());
    if (!ticks) return reader.bad(text, "a whole number of clock ticks, at least 1");
    record.ticksPerFrame = *ticks;
  } else if (name == "--play-from") {
    // The zone is not in force yet; the form is the same in every zone.
    if (!playFromTime(text, TimeZone::utc())) {
      return reader.bad(text, "a date-time 'yyyy-MM-dd HH:mm:ss' or seconds since 1970");
    }
    record.playFrom = text;
  } else if (name == "--point-color" || name == "--line-color") {
    const auto color = colorFromText(text);
    if (!color) return reader.bad(text, "#rrggbb, #rrggbbaa, a colour name or r,g,b[,a] from 0 to 1");
    (name == "--point-color" ? record.pointColor : record.lineColor) = *color;
  } else if (name == "--drawing-bounds") {
    record.drawingBounds = rectFromString(text);
  } else if (name == "--init-region") {
    record.initRegion = rectFromString(text);
  } else if (name == "--point-size") {
    record.pointSize = intFromText(text);
  } else if (name == "--repel-frame-skip") {
    record.repelFrameSkip = intFromText(text);
  } else if (name == "--model-frame-skip") {
    record.modelFrameSkip = intFromText(text);
  } else if (name == "--spring-constant") {
    record.springConstant = static_cast<float>(doubleFromText(text));
  } else if (name == "--repel-force") {
    record.repelForce = static_cast<float>(doubleFromText(text));
  } else if (name == "--animation-rate") {
    record.animationRate = static_cast<float>(doubleFromText(text));
  }
  return Taken::Yes;
}

// What a recording needs besides its options, once all are read.
void checkRecording(CommandLine& result) {
  if (result.action != CommandLine::Action::Run || !result.record) return;
  const RecordRequest& record = *result.record;
  auto misuse = [&result](std::string why) {
    result.action = CommandLine::Action::Misuse;
    result.error = std::move(why);
  };
  if (record.out.empty()) {
    misuse("recording options need --record OUT");
  } else if (result.play) {
    misuse("--play is for the window; a recording always plays");
  } else if (record.frames == 0) {
    misuse("--record needs --frames N");
  } else if (!result.dataSet) {
    misuse("--record needs a DATASET to record");
  }
}

}  // namespace

std::optional<double> playFromTime(const std::string& text, const TimeZone& zone) {
  return TimeTextReader(zone).read(text);
}

std::optional<QColor> colorFromText(const std::string& text) {
  if (text.find(',') != std::string::npos) {
    float parts[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    size_t count = 0;
    size_t start = 0;
    while (start <= text.size()) {
      const size_t comma = std::min(text.find(',', start), text.size());
      if (count == 4) return std::nullopt;
      const auto part = wholeDecimal(text.substr(start, comma - start));
      if (!part || !(*part >= 0.0 && *part <= 1.0)) return std::nullopt;
      parts[count++] = static_cast<float>(*part);
      start = comma + 1;
    }
    if (count < 3) return std::nullopt;
    return QColor::fromRgbF(parts[0], parts[1], parts[2], parts[3]);
  }
  if (text.size() == 9 && text[0] == '#' && isHex(text.substr(1))) {
    const unsigned long value = std::strtoul(text.c_str() + 1, nullptr, 16);
    return QColor(static_cast<int>((value >> 24) & 0xff), static_cast<int>((value >> 16) & 0xff),
                  static_cast<int>((value >> 8) & 0xff), static_cast<int>(value & 0xff));
  }
  const QColor color = QColor::fromString(QString::fromStdString(text));
  if (!color.isValid()) return std::nullopt;
  return color;
}

// ---- The command line as a whole -------------------------------------------

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  bool optionsEnded = false;
  for (size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (!isOption) {
      if (result.dataSet) {
        result.action = CommandLine::Action::Misuse;
        result.error = "more than one data set given: '" + *result.dataSet + "' and '" + argument + "'";
        return result;
      }
      result.dataSet = argument;
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--play") {
      result.play = true;
    } else if (argument == "--help" || argument == "-h") {
      result.action = CommandLine::Action::Help;
      return result;
    } else if (argument == "--version") {
      result.action = CommandLine::Action::Version;
      return result;
    } else if (takeReadOption(arguments, at, result)) {
      if (result.action == CommandLine::Action::Misuse) return result;
    } else if (const Taken taken = takeRecordOption(arguments, at, result); taken != Taken::No) {
      if (taken == Taken::Misuse) return result;
    } else {
      result.action = CommandLine::Action::Misuse;
      result.error = "unknown option '" + argument + "'";
      return result;
    }
  }
  checkRecording(result);
  return result;
}

std::string usageText() {
  return "Usage: dynnet [--play] [--format native|csv|edges] [--utc | --tz ZONE] [--show-tz ZONE]\n"
         "              [DATASET]\n";
}

std::string recordUsageText() {
  return "Usage: dynnet --record OUT --frames N [--size WxH] [--ticks-per-frame K] [--seed S]\n"
         "              [--play-from TIME] [--no-clock] [--format F] [--utc | --tz ZONE]\n"
         "              [--show-tz ZONE]\n"
         "              [SETTINGS...] DATASET\n";
}

std::string helpText() {
  return usageText() +
         "\n"
         "Animates a network whose edges change over time.\n"
         "\n"
         "  DATASET     a data set file to open, as if typed into the panel's\n"
         "              data set field: one record per line,\n"
         "              \"yyyy-MM-dd HH:mm:ss<TAB>source<TAB>target\", local time\n"
         "              (or CSV with a header, or a whitespace edge list; see --format)\n"
         "  --play      switch \"Animate\" on once the data set is open\n"
         "  --seed S    place the nodes from seed S (0 to 4294967295) on every load,\n"
         "              instead of at random: the same data set is laid out the\n"
         "              same way every time\n"
         "  --format native|csv|edges\n"
         "              read data sets in this format; without it the format\n"
         "              is found from the content\n"
         "  --utc       read time stamps that name no zone as UTC\n"
         "  --tz ZONE   read them in ZONE (Europe/Berlin, or a TZ text of a fixed\n"
         "              offset such as JST-9); without --utc or --tz, the local zone\n"
         "  --show-tz ZONE\n"
         "              show dates in ZONE (UTC, Europe/Berlin, ...), named; without\n"
         "              it, in the zone time stamps are read in\n"
         "  -h, --help  show this help and exit\n"
         "  --version   show the version and exit\n"
         "  --          end of options: what follows is DATASET\n"
         "\n" +
         recordUsageText() +
         "\n"
         "Records DATASET as it plays, with no window and no display needed.\n"
         "\n"
         "  --record OUT           a directory for PNG frames (frame-000001.png ...),\n"
         "                         or a movie: OUT ending in .mp4, .webm or .gif\n"
         "                         (made by ffmpeg, 30 frames a second)\n"
         "  --frames N             how many frames; frame 1 is the network as it\n"
         "                         stands after the load (and after --play-from)\n"
         "  --size WxH             frame size in pixels (default 1280x720)\n"
         "  --ticks-per-frame K    clock ticks between two frames (default: the\n"
         "                         model frame skip + 2, one time stamp a frame)\n"
         "  --play-from TIME       start at TIME: 'yyyy-MM-dd HH:mm:ss' (in the\n"
         "                         zone time stamps are read in), or seconds\n"
         "                         since 1970\n"
         "  --no-clock             leave out the date-time in the frame's corner\n"
         "                         (shown in the zone time stamps are read in,\n"
         "                         or in the zone of --show-tz, named)\n"
         "  --seed S               as above; the same seed gives the same frames\n"
         "  --format, --utc, --tz, --show-tz  as above\n"
         "\n"
         "Settings, read as the panel reads its fields:\n"
         "  --drawing-bounds R  --init-region R   rectangles '{{x, y}, {w, h}}'\n"
         "  --point-size N  --model-frame-skip N  --repel-frame-skip N\n"
         "  --spring-constant X  --repel-force X  --animation-rate X (no effect\n"
         "                         on frames: they follow ticks, not time)\n"
         "  --point-color C  --line-color C       #rrggbb, #rrggbbaa, a name\n"
         "                         (red, steelblue) or r,g,b[,a] from 0 to 1\n";
}


std::string versionText() { return std::string("dynnet ") + DYNNET_VERSION + "\n"; }
