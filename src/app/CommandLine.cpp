#include "app/CommandLine.h"

#ifndef DYNNET_VERSION
#define DYNNET_VERSION "unknown"
#endif

namespace {

// The options of how data sets are read: --format, --utc, --tz. Takes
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
    } else {
      result.action = CommandLine::Action::Misuse;
      result.error = "unknown option '" + argument + "'";
      return result;
    }
  }
  return result;
}

std::string usageText() {
  return "Usage: dynnet [--play] [--format native|csv|edges] [--utc | --tz ZONE] [DATASET]\n";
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
         "  --format native|csv|edges\n"
         "              read data sets in this format; without it the format\n"
         "              is found from the content\n"
         "  --utc       read time stamps that name no zone as UTC\n"
         "  --tz ZONE   read them in ZONE (Europe/Berlin, or a TZ text such as\n"
         "              CET-1CEST); without --utc or --tz, the local zone\n"
         "  -h, --help  show this help and exit\n"
         "  --version   show the version and exit\n"
         "  --          end of options: what follows is DATASET\n";
}

std::string versionText() { return std::string("dynnet ") + DYNNET_VERSION + "\n"; }
