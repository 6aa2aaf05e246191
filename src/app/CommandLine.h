#pragma once

#include <optional>
#include <string>
#include <vector>

// The program's command line: dynnet [--play] [DATASET]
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
};

// Reads the arguments that follow the program's name. Options may stand
// before or after DATASET; "--" ends the options, so that a data set whose
// name begins with '-' can be given. The first --help or --version decides;
// an unknown option or a second DATASET is a misuse.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The exit status of a misuse.
inline constexpr int kMisuseExitStatus = 2;

std::string usageText();
std::string helpText();
std::string versionText();
