// The program's command line: dynnet [--play] [DATASET]

#include <gtest/gtest.h>

#include "app/CommandLine.h"

TEST(CommandLine, ReadsPlayAndTheDataSetInAnyOrder) {
  using Args = std::vector<std::string>;
  const struct {
    Args arguments;
    bool play;
    std::optional<std::string> dataSet;
  } cases[] = {
      {{}, false, std::nullopt},
      {{"--play"}, true, std::nullopt},
      {{"messages.tsv"}, false, "messages.tsv"},
      {{"--play", "messages.tsv"}, true, "messages.tsv"},
      {{"messages.tsv", "--play"}, true, "messages.tsv"},
      {{"--", "-odd name.tsv"}, false, "-odd name.tsv"},
      {{"--play", "--", "--play"}, true, "--play"},
      {{"-"}, false, "-"},
      {{""}, false, ""},
  };
  for (const auto& c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::Run) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.play, c.play) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.dataSet, c.dataSet) << ::testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, HelpVersionAndMisuse) {
  using Args = std::vector<std::string>;
  const struct {
    Args arguments;
    CommandLine::Action action;
    const char* errorMentions;
  } cases[] = {
      {{"--help"}, CommandLine::Action::Help, ""},
      {{"-h"}, CommandLine::Action::Help, ""},
      {{"data.tsv", "--help", "--bogus"}, CommandLine::Action::Help, ""},
      {{"--version"}, CommandLine::Action::Version, ""},
      {{"--bogus"}, CommandLine::Action::Misuse, "--bogus"},
      {{"--play=yes"}, CommandLine::Action::Misuse, "--play=yes"},
      {{"-p"}, CommandLine::Action::Misuse, "-p"},
      {{"--bogus", "--help"}, CommandLine::Action::Misuse, "--bogus"},
      {{"one.tsv", "two.tsv"}, CommandLine::Action::Misuse, "two.tsv"},
  };
  for (const auto& c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << ::testing::PrintToString(c.arguments);
    EXPECT_NE(line.error.find(c.errorMentions), std::string::npos) << line.error;
  }
  EXPECT_EQ(usageText(), "Usage: dynnet [--play] [DATASET]\n");
  EXPECT_EQ(helpText().rfind(usageText(), 0), 0u);
}
