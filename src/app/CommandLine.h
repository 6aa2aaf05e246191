#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/RecordFormats.h"

// The program's command line:
//   dynnet [--play] [--format native|csv|edges] [--utc | --tz ZONE] [DATASET]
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

  // How data sets are read. --format (or --format=) forces a format, which
  // is otherwise found from the content; --utc or --tz ZONE (or --tz=ZONE)
  // is the zone of time stamps that name none (default: the local zone).
  // The zone's name is checked when it is put in force (useTimeZone).
  std::optional<DataFormat> format;
  bool utc = false;
  std::optional<std::string> timeZone;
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
std::string helpText();
std::string versionText();
