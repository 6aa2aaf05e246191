// The program's command line: dynnet [--play] [DATASET]

#include <gtest/gtest.h>

#include "app/CommandLine.h"

// Flags may stand before or after the data set. A `--` ends the options, so a later `--play` or a
// name starting with a dash is the data set, while a lone `-` is a data set without it.
TEST(CommandLine, ReadsPlayAndTheDataSetInAnyOrder) {
  using Args = std::vector<std::string>;
  const struct {
    // The arguments come without the program's name, so an empty list is a start with no
    // arguments.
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
  // The checks do not stop at a failure, so one run reports every row that is wrong, each with its
  // arguments.
  for (const auto& c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::Run) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.play, c.play) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.dataSet, c.dataSet) << ::testing::PrintToString(c.arguments);
  }
}

// The first argument that settles the matter wins: `--help` before `--bogus` gives help, `--bogus`
// before `--help` is misuse. A second data set is misuse too, and the error names the second one.
TEST(CommandLine, HelpVersionAndMisuse) {
  using Args = std::vector<std::string>;
  const struct {
    Args arguments;
    CommandLine::Action action;
    // A fragment to find in the error, so the wording around it may change without breaking the
    // test.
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
  // Searching backwards from position 0 can match only at the start, so this checks that the help
  // text begins with the usage text.
  EXPECT_EQ(helpText().rfind(usageText(), 0), 0u);
}

// Options take their value as the next argument or after an equals sign; both forms are mixed
// here. Giving the time unit twice is accepted as long as both values agree.
TEST(CommandLine, ReadsTheColumnsAndTheTimeUnit) {
  const CommandLine line =
      parseCommandLine({"--columns", "3,1,2", "--time-unit=ms", "--format", "contacts", "--time-unit", "ms", "a.txt"});
  // Stops the test on failure, as do the next check, because `columns` is dereferenced below.
  ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
  ASSERT_TRUE(line.columns);
  // Columns are counted from 1 on the command line and from 0 in the result, so 3,1,2 becomes 2,
  // 0, 1.
  EXPECT_EQ(line.columns->positions, (std::vector<size_t>{2, 0, 1}));
  EXPECT_EQ(line.timeUnit, TimeUnit::Milliseconds);
  EXPECT_EQ(line.format, DataFormat::Contacts);
  // Columns can also be given by name, and then more than three are allowed.
  EXPECT_EQ(parseCommandLine({"--columns=time,from,to,g1,g2"}).columns->names.size(), 5u);

  // In order: too few columns, a name mixed with positions, an unknown unit, and two units that
  // disagree. The last is given once in each form, and the error writes both the same way.
  const struct {
    std::vector<std::string> arguments;
    const char* errorMentions;
  } misuses[] = {
      {{"--columns", "3,1"}, "invalid value '3,1' for --columns: give 3 columns"},
      {{"--columns", "time,2,3"}, "all by position"},
      {{"--time-unit", "h"}, "invalid value 'h' for --time-unit: one of s, ms, us, ns"},
      {{"--time-unit", "ms", "--time-unit=s"}, "conflicting time units: --time-unit ms and --time-unit s"},
  };
  for (const auto& m : misuses) {
    const CommandLine misuse = parseCommandLine(m.arguments);
    EXPECT_EQ(misuse.action, CommandLine::Action::Misuse) << ::testing::PrintToString(m.arguments);
    EXPECT_NE(misuse.error.find(m.errorMentions), std::string::npos) << misuse.error;
  }
}

TEST(CommandLine, ReadsTheFormatAndTheZone) {
  using Args = std::vector<std::string>;
  // Options not given stay apart from given ones: format, zone and data set are then nullopt
  // rather than some default.
  const struct {
    Args arguments;
    std::optional<DataFormat> format;
    bool utc;
    // The zone is kept as the text that was given, even `--play`, so parsing does not check that
    // such a zone exists.
    std::optional<std::string> timeZone;
    // In the row with `-- --utc` the last argument is the data set, which is why `utc` stays false
    // there.
    std::optional<std::string> dataSet;
  } cases[] = {
      {{"a.csv"}, std::nullopt, false, std::nullopt, "a.csv"},
      {{"--format", "csv", "a.txt"}, DataFormat::Csv, false, std::nullopt, "a.txt"},
      {{"a.txt", "--format=edges", "--utc"}, DataFormat::EdgeList, true, std::nullopt, "a.txt"},
      {{"--format", "native", "--tz", "Europe/Berlin"}, DataFormat::Native, false, "Europe/Berlin",
       std::nullopt},
      {{"--tz=EST5EDT", "--", "--utc"}, std::nullopt, false, "EST5EDT", "--utc"},
      // The value of an option is taken whatever it looks like.
      {{"--tz", "--play"}, std::nullopt, false, "--play", std::nullopt},
  };
  for (const auto& c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    const std::string args = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::Run) << args << line.error;
    EXPECT_EQ(line.format, c.format) << args;
    EXPECT_EQ(line.utc, c.utc) << args;
    EXPECT_EQ(line.timeZone, c.timeZone) << args;
    EXPECT_EQ(line.dataSet, c.dataSet) << args;
  }

  // Format names are matched by case, so `CSV` is unknown although `csv` is accepted. `--utc` and
  // `--tz` exclude each other in either order, even when the zone is UTC, and `--utc` takes no
  // value.
  const struct {
    Args arguments;
    const char* errorMentions;
  } misuses[] = {
      {{"--format", "CSV"}, "unknown format 'CSV'"},
      {{"--format=tsv"}, "unknown format 'tsv'"},
      {{"a.tsv", "--format"}, "'--format' needs a value"},
      {{"--tz"}, "'--tz' needs a value"},
      {{"--utc", "--tz", "UTC"}, "--utc and --tz"},
      {{"--tz=UTC", "--utc"}, "--utc and --tz"},
      {{"--utc=yes"}, "--utc=yes"},
  };
  for (const auto& m : misuses) {
    const CommandLine line = parseCommandLine(m.arguments);
    // Each misuse must be refused as well as explained: the action is checked here and the reason
    // on the next line.
    EXPECT_EQ(line.action, CommandLine::Action::Misuse) << ::testing::PrintToString(m.arguments);
    EXPECT_NE(line.error.find(m.errorMentions), std::string::npos) << line.error;
  }
}
