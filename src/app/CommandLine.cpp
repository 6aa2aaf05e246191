#include "app/CommandLine.h"

#ifndef DYNNET_VERSION
#define DYNNET_VERSION "unknown"
#endif

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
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
    } else {
      result.action = CommandLine::Action::Misuse;
      result.error = "unknown option '" + argument + "'";
      return result;
    }
  }
  return result;
}

std::string usageText() { return "Usage: dynnet [--play] [DATASET]\n"; }

std::string helpText() {
  return usageText() +
         "\n"
         "Animates a network whose edges change over time.\n"
         "\n"
         "  DATASET     a data set file to open, as if typed into the panel's\n"
         "              data set field: one record per line,\n"
         "              \"yyyy-MM-dd HH:mm:ss<TAB>source<TAB>target\", local time\n"
         "  --play      switch \"Animate\" on once the data set is open\n"
         "  -h, --help  show this help and exit\n"
         "  --version   show the version and exit\n"
         "  --          end of options: what follows is DATASET\n";
}

std::string versionText() { return std::string("dynnet ") + DYNNET_VERSION + "\n"; }
