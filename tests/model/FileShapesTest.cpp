// The shapes files come in beyond the native one: contact lists with the
// time first and the people's classes, columns chosen by name or place,
// times in other units; and CSV and edge lists read in pieces as a file is.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/ColumnChoice.h"
#include "model/DataSetLoad.h"
#include "model/EdgeListFormat.h"
#include "model/RecordParser.h"
#include "model/TimeDisplay.h"
#include "platform/FileText.h"

using dynnet_test::setTimeZone;

namespace {

// Joins with a slash, so the name is taken relative to the directory that holds the fixture files.
std::string download(const std::string& name) { return std::string(DYNNET_DOWNLOADS) + "/" + name; }

// For choices that are meant to parse. A choice that does not parse fails the calling test with
// the reason, but through EXPECT: the options still come back, with no columns set, and the test
// goes on with them. Refused choices are tested on ColumnChoice::parse itself.
ReadOptions withColumns(const char* text) {
  ReadOptions options;
  std::string why;
  options.columns = ColumnChoice::parse(text, why);
  EXPECT_TRUE(options.columns) << text << ": " << why;
  return options;
}

// Each call has a LoadControl of its own, so no load leaves state for the next. A file that can't
// be read does not throw here: the caller sees it in readError and should look there before it
// trusts the records.
LoadedDataSet loadOf(const std::string& path, const ReadOptions& options = {}) {
  LoadControl control;
  return loadDataSet(path, defaultFileReadLimit(), control, options);
}

// Drops the ids and keeps the order in which records.names is walked. The expected lists are
// written in order of first appearance, so a change in how ids are given out fails these
// comparisons.
std::vector<std::string> namesOf(const ParsedRecords& records) {
  std::vector<std::string> names;
  for (const auto& [id, name] : records.names) names.push_back(name);
  return names;
}

TEST(ContactLists, TheTimeFirstIsRecognisedAndTheClassesBecomeGroups) {
  const LoadedDataSet loaded = loadOf(download("contacts.dat"));
  // An ASSERT, so that a missing fixture stops the test with the reader's own message and not with
  // a row of puzzling counts.
  ASSERT_TRUE(loaded.readError.empty()) << loaded.readError;
  const ParsedRecords& records = loaded.records;
  EXPECT_EQ(records.report.format, DataFormat::Contacts);
  EXPECT_EQ(records.report.linesNotTaken, 0u);
  // Must stop the test on a wrong count, since front() and back() below need at least one edge.
  ASSERT_EQ(records.edges.size(), 201u);
  // The bounds tell the time column from the others: an id or a class read as the time would fall
  // outside 31220 to 100000.
  EXPECT_GE(records.edges.front().time, 31220.0);
  EXPECT_LT(records.edges.back().time, 1e5);
  EXPECT_TRUE(records.numericTimes);
  // Every person has a class; person 7, seen later with another, keeps
  // the first, and the report counts it.
  const NodeTable& table = records.nodeTable;
  EXPECT_GE(table.groupCount(), 2u);
  // Ids run from 0 without gaps, so counting up to the number of names meets each person once.
  for (size_t id = 0; id < records.names.size(); ++id) {
    EXPECT_NE(table.groupOf(static_cast<int32_t>(id)), NodeTable::kNoGroup) << id;
  }
  // The name is checked as well as the id, so that a person who has a group but goes under the
  // name "Other" does not pass for one with a class from the file.
  for (size_t id = 0; id < records.names.size(); ++id) {
    EXPECT_NE(table.groupNameOf(static_cast<int32_t>(id)), "Other");
  }
  // The size is asserted before notes[0] is read. One note also means that no time unit was
  // guessed: these times have far fewer than 13 digits.
  ASSERT_EQ(records.report.notes.size(), 1u);
  EXPECT_EQ(records.report.notes[0], "1 node seen in two groups keeps the first");
  // describe() puts the format and the record count first and joins the notes on with "; ", so the
  // wording of the note is fixed in two places.
  EXPECT_NE(records.report.describe().find("contact list: 201 records; 1 node seen in two groups"),
            std::string::npos)
      << records.report.describe();
}

// Contacts is chosen only when the first column never decreases and the last one can't be the
// time. In the second case the first column goes 100, 160, 220 while the third goes 9, 1, 3, so
// the first is the time. In the third case 1, 4 and 3, 6 both rise, and the tie goes to the last
// column. Equal neighbours such as 160, 160 count as not decreasing.
TEST(ContactLists, WhereBothOrdersReadTheColumnThatNeverDecreasesIsTheTime) {
  struct Case {
    const char* name;
    const char* text;
    DataFormat format;
    std::vector<std::string> names;  // in order of first appearance
    std::vector<double> times;
  } cases[] = {
      {"SNAP: the third rises", "5 9 100\n2 1 160\n7 3 160\n", DataFormat::EdgeList,
       {"5", "9", "2", "1", "7", "3"}, {100, 160, 160}},
      {"contacts: the first rises", "100 5 9\n160 2 1\n220 7 3\n", DataFormat::Contacts,
       {"5", "9", "2", "1", "7", "3"}, {100, 160, 220}},
      {"both rise: the time stays last", "1 2 3\n4 5 6\n", DataFormat::EdgeList,
       {"1", "2", "4", "5"}, {3, 6}},
      {"neither rises: the time stays last", "9 2 8\n1 5 6\n", DataFormat::EdgeList,
       {"9", "2", "1", "5"}, {8, 6}},
      {"names after the time", "20 alice bob\n40 bob carol\n", DataFormat::Contacts,
       {"alice", "bob", "carol"}, {20, 40}},
      {"tabs and classes", "20\t1\t2\t3B\t4A\r\n40\t2\t3\t4A\t3B\r\n", DataFormat::Contacts,
       {"1", "2", "3"}, {20, 40}},
  };
  // Format, names and times are compared together: a right format with the columns mixed up would
  // still give other names or other times.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedRecords records = parseRecords(c.text);
    EXPECT_EQ(records.report.format, c.format);
    EXPECT_EQ(namesOf(records), c.names);
    std::vector<double> times;
    for (const RecordEdge& edge : records.edges) times.push_back(edge.time);
    EXPECT_EQ(times, c.times);
  }
  // The SocioPatterns fixture whose ids fall while its times rise.
  EXPECT_EQ(loadOf(download("contacts3.dat")).records.report.format, DataFormat::Contacts);
  // Forced, each order reads its own way.
  EXPECT_EQ(parseRecords("1 2 3\n", ReadOptions{DataFormat::Contacts}).edges.at(0).time, 1.0);
  // Left to itself this text would read as contacts, since 100, 160 rises while 9, 1 falls. The
  // forced format must win over that, so the time of the first edge is 9 and not 100.
  EXPECT_EQ(parseRecords("100 5 9\n160 2 1\n", ReadOptions{DataFormat::EdgeList}).edges.at(0).time, 9.0);
}

// A choice lists the time, the source and the target in that order, and then, if wanted, the two
// group columns. With the header "when,b,a" and the choice "when,a,b" the row "5,x,y" has source y
// and target x, so y is the first name. Positions count from 1.
TEST(Columns, ChosenByNameOrPlace) {
  struct Case {
    const char* name;
    const char* text;
    const char* columns;
    // Empty marks the case whose choice must be refused; its times and groups are then not looked
    // at.
    std::vector<std::string> names;
    std::vector<double> times;
    std::vector<std::string> groups;  // of the nodes by id; empty: none
  } cases[] = {
      {"names of a header, in another order", "when,b,a\n5,x,y\n7,y,z\n", "when,a,b",
       {"y", "x", "z"}, {5, 7}, {}},
      {"names, any case", "T;From;To\n5;x;y\n", "t,from,to", {"x", "y"}, {5}, {}},
      {"positions of a headerless CSV", "x,y,5\ny,z,7\n", "3,1,2", {"x", "y", "z"}, {5, 7}, {}},
      {"positions: a header line is passed over", "a,b,time\nx,y,5\n", "3,1,2", {"x", "y"}, {5}, {}},
      {"positions of a whitespace list", "x  y 5 w\ny z 7 w\n", "3,1,2", {"x", "y", "z"}, {5, 7}, {}},
      {"group columns of a CSV", "time,s,t,sg,tg\n5,x,y,A,B\n7,y,z,B,A\n",
       "time,s,t,source_group,target_group", {}, {}, {}},
      {"group columns named", "time,s,t,gs,gt\n5,x,y,A,B\n7,y,z,C,A\n", "time,s,t,gs,gt",
       {"x", "y", "z"}, {5, 7}, {"A", "B", "A"}},
      {"group columns by position", "x\ty\t5\tA\tB\n", "3,1,2,4,5", {"x", "y"}, {5}, {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedRecords records = parseRecords(c.text, withColumns(c.columns));
    // A choice that names a missing column fails as a whole. The other columns would have fitted
    // here, yet no edge may come out of the text.
    if (c.names.empty()) {
      // The header names no source_group column.
      EXPECT_NE(records.report.columnError.find("the header has no column \"source_group\""), std::string::npos)
          << records.report.columnError;
      EXPECT_TRUE(records.edges.empty());
      continue;
    }
    EXPECT_TRUE(records.report.columnError.empty()) << records.report.columnError;
    EXPECT_EQ(namesOf(records), c.names);
    std::vector<double> times;
    for (const RecordEdge& edge : records.edges) times.push_back(edge.time);
    EXPECT_EQ(times, c.times);
    // Where a node comes with two groups the first one holds. In "5,x,y,A,B" and "7,y,z,C,A" node
    // y is first in B and later in C, so the groups by id are A, B, A.
    std::vector<std::string> groups;
    // Only cases that expect groups ask for them; for the others the loop ends before its first
    // round and two empty lists are compared.
    for (size_t id = 0; id < records.names.size() && !c.groups.empty(); ++id) {
      groups.emplace_back(records.nodeTable.groupNameOf(static_cast<int32_t>(id)));
    }
    EXPECT_EQ(groups, c.groups);
  }
}

TEST(Columns, AChoiceThatDoesNotFitSaysWhy) {
  struct Case {
    const char* columns;
    const char* text;
    const char* why;  // a part of the column error
  } cases[] = {
      {"time,source,target", "when,from,to\n5,a,b\n", "the header has no column \"time\"; line 1 is: \"when,from,to\""},
      {"4,1,2", "a,b,5\n", "the column at position 4 is past the last: line 1 has 3 columns"},
      {"4,1,2", "a b 5\n", "4: no"},  // a whitespace list: checked line by line
      {"time,source,target", "5 a b\n", "the header has no column \"time\"; line 1 is: \"5 a b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    const ParsedRecords records = parseRecords(c.text, withColumns(c.columns));
    EXPECT_TRUE(records.edges.empty());
    // "4: no" is a mark of this table and not a text of the parser. It sends the case to the check
    // by line: "a b 5" has three columns, so it is counted as not taken and the reason names the
    // four columns needed.
    if (std::string(c.why) == "4: no") {
      EXPECT_EQ(records.report.linesNotTaken, 1u);
      EXPECT_NE(records.report.reason.find("the columns chosen need 4"), std::string::npos) << records.report.reason;
      continue;
    }
    EXPECT_NE(records.report.columnError.find(c.why), std::string::npos) << records.report.columnError;
  }
  // The text of the choice itself.
  struct Bad {
    const char* text;
    const char* why;
  } bad[] = {
      {"time,source", "give 3 columns"},
      {"1,2,x", "by name or all by position"},
      {"0,1,2", "out of range"},
      {"1,1,2", "chosen twice"},
      {"time,,target", "the source column is not named"},
  };
  // Each text breaks one rule: too few columns, names mixed with positions, a position below 1,
  // one position used twice, and an empty entry between two commas. A refusal gives back no choice
  // and puts the reason into why.
  for (const Bad& b : bad) {
    std::string why;
    EXPECT_FALSE(ColumnChoice::parse(b.text, why)) << b.text;
    EXPECT_NE(why.find(b.why), std::string::npos) << b.text << ": " << why;
  }
  std::string why;
  // text() gives the choice in one plain form, with the blanks around the entries gone, so " 3, 1
  // ,2" comes back as "3,1,2".
  EXPECT_EQ(ColumnChoice::parse(" 3, 1 ,2", why)->text(), "3,1,2");
}

// Without a chosen unit, times that all have 13 digits are taken as milliseconds: 1082008561123
// becomes 1082008561.123 seconds. A chosen unit ends the guessing, so the same number with Seconds
// stays as it is and adds no note.
TEST(TimeUnits, ChosenOrGuessedFromThirteenDigits) {
  // Date-times without a zone depend on the time zone of the process. With UTC fixed, "2004-04-15
  // 05:56:01" is 1082008561 on any machine.
  setTimeZone("UTC0");
  const LoadedDataSet ms = loadOf(download("messages-ms.csv"));
  ASSERT_FALSE(ms.records.edges.empty());
  // The two bounds hold only for seconds: the same stamps left in milliseconds would be near
  // 1.08e12.
  EXPECT_GT(ms.records.edges.front().time, 1.08e9);
  EXPECT_LT(ms.records.edges.front().time, 1.09e9);
  EXPECT_EQ(ms.records.report.notes, std::vector<std::string>{"times read as milliseconds"});
  EXPECT_NE(ms.records.report.describe().find("; times read as milliseconds"), std::string::npos);

  struct Case {
    const char* text;
    // Without a value the reader is left to guess the unit from the digits.
    std::optional<TimeUnit> unit;
    double first;
    // How many notes the report must hold. A conversion adds one, guessed or chosen; so does a
    // unit that could not be applied to date-times.
    size_t notes;
  } cases[] = {
      {"a b 1082008561123\n", std::nullopt, 1082008561.123, 1},
      {"a b 1082008561\n", std::nullopt, 1082008561, 0},          // seconds
      {"a b 99999999999\na b 100000000000\n", std::nullopt, 99999999999, 0},  // not all 13 digits
      {"a b 1082008561123456\n", TimeUnit::Microseconds, 1082008561.123456, 1},
      {"a b 1500000000\n", TimeUnit::Nanoseconds, 1.5, 1},
      {"a b 1082008561123\n", TimeUnit::Seconds, 1082008561123, 0},  // chosen: no guess
      {"time,from,to\n2004-04-15 05:56:01,a,b\n", TimeUnit::Milliseconds, 1082008561, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ReadOptions options;
    options.timeUnit = c.unit;
    const ParsedRecords records = parseRecords(c.text, options);
    // Each record taken must have become an edge, so a time that was counted but then dropped
    // shows here.
    ASSERT_EQ(records.edges.size(), records.report.recordsTaken);
    ASSERT_FALSE(records.edges.empty());
    // Within a few units in the last place, since a time such as 1082008561.123 has no exact
    // double and the scaling may round.
    EXPECT_DOUBLE_EQ(records.edges.front().time, c.first);
    EXPECT_EQ(records.report.notes.size(), c.notes);
  }
  // Date-times take no unit: the report says it was not applied.
  ReadOptions options;
  // The same options serve both checks below: a CSV with date-times reports the unit it could not
  // apply, while the native format says nothing.
  options.timeUnit = TimeUnit::Milliseconds;
  EXPECT_EQ(parseRecords("time,from,to\n2004-04-15 05:56:01,a,b\n", options).report.notes.at(0),
            "the time unit ms is not applied: the times are date-times");
  // The native format has no units.
  EXPECT_TRUE(parseRecords("2004-04-15 05:56:01\ta\tb\n", options).report.notes.empty());
}

// Every cut of a text into pieces reads as the text whole.
TEST(InPieces, CsvAndEdgeListsReadInPiecesAsWhole) {
  // Puts a cut at risk wherever CSV has state to carry over: a quoted header name, an empty line,
  // a line break, a doubled quote and a comma inside quotes, a row that is too short, a CRLF, a
  // time that is no number, and a last row without a line end.
  const std::string csv =
      "time,\"from\",to\n1,a,b\n\n2,\"c\nd\",\"e\"\"f\"\n3,x\n4,g,h\r\nbad,i,j\n5,\"k,l\",m";
  // Mixes lines of two, three and four columns with a comment, an empty line and a letter in the
  // time's place; the last line has no line end.
  const std::string edges = "% comment\n1 2 3\n\n4 5\n6 7 8 9\n9 9 x\n10 11 12";
  // Two full contact lines, then lines that lack the classes, so the format seen at the start must
  // hold for what follows in later pieces.
  const std::string contacts = "20\t1\t2\t3B\t4A\n40\t2\t3\t4A\t3B\n50 2 3 x\n60 4 5";
  for (const std::string* text : {&csv, &edges, &contacts}) {
    const ParsedRecords whole = parseRecords(*text);
    // Size 1 cuts after each byte, also between \r and \n and within "" inside quotes. The larger
    // sizes shift the cuts through the text, so they fall at other places in the same rows.
    for (size_t piece = 1; piece <= 9; ++piece) {
      SCOPED_TRACE(*text + " in pieces of " + std::to_string(piece));
      size_t at = 0;
      // Stands in for a file: it gives at most one piece per call, even when more room is offered,
      // and returns 0 once the text is used up. The position lives outside the lambda, so calls go
      // on where the last one ended, and it starts at 0 again for each piece size.
      auto read = [&](char* into, size_t size, std::string&) {
        const size_t n = std::min({piece, size, text->size() - at});
        text->copy(into, n, at);
        at += n;
        return static_cast<long>(n);
      };
      LoadControl control;
      // The piece size goes in through LoadPieces too, so the loader's own sizes shrink along with
      // the reads.
      const LoadedDataSet loaded = loadDataSetFrom(read, text->size(), SIZE_MAX, control, LoadPieces{piece, piece});
      const ParsedRecords& parts = loaded.records;
      EXPECT_EQ(parts.edges, whole.edges);
      EXPECT_EQ(namesOf(parts), namesOf(whole));
      EXPECT_EQ(parts.report.format, whole.report.format);
      EXPECT_EQ(parts.report.recordsTaken, whole.report.recordsTaken);
      EXPECT_EQ(parts.report.linesNotTaken, whole.report.linesNotTaken);
      // Needs the line count to carry over the cuts. In the CSV the first row not taken, "3,x",
      // comes after the field with a line break in it, so a slip in counting there would show.
      EXPECT_EQ(parts.report.firstLineNotTaken, whole.report.firstLineNotTaken);
      EXPECT_EQ(parts.report.reason, whole.report.reason);
      EXPECT_EQ(parts.nodeTable.groupNames(), whole.nodeTable.groupNames());
    }
  }
}

}  // namespace

namespace {

TEST(TimeDisplay, NumbersFromAStartOfTheirOwnShowAsTimeElapsed) {
  // Which data sets show elapsed time by default.
  EXPECT_EQ(defaultTimeShown(true, 0.0), TimeShown::Elapsed);
  // The border is 1e8 seconds, a little over three years: numeric times that start below it are
  // shown as time elapsed, those from 1e8 on as dates.
  EXPECT_EQ(defaultTimeShown(true, 99999999.0), TimeShown::Elapsed);
  EXPECT_EQ(defaultTimeShown(true, 1e8), TimeShown::Dates);
  EXPECT_EQ(defaultTimeShown(false, 0.0), TimeShown::Dates);  // native stamps are dates

  const TimeZone utc = TimeZone::utc();
  struct Case {
    double time;
    const char* text;
  } cases[] = {
      {9 * 86400.0 + 30856.0, "day 9 08:34:16"},
      {0.0, "day 0 00:00:00"},
      {59.999, "day 0 00:00:59"},
      {86399.0, "day 0 23:59:59"},
      {-5.0, "-day 0 00:00:05"},
      {400 * 86400.0, "day 400 00:00:00"},
  };
  for (const Case& c : cases) {
    // The start of 100 is added to the time and given as the start too, so the text may depend
    // only on the difference. For 9 * 86400 + 30856 that is day 9 and 8 h 34 min 16 s, since 28800
    // + 2040 + 16 = 30856.
    EXPECT_EQ(shownTimeText(c.time + 100.0, TimeShown::Elapsed, 100.0, utc), c.text);
    // Only whole times from 0 up are read back. The text drops fractions without rounding, so
    // 59.999 shows as 00:00:59 and could not give its own value again.
    if (c.time >= 0 && c.time == std::floor(c.time)) {
      EXPECT_EQ(timeFromShownText(c.text, TimeShown::Elapsed, 100.0, utc), c.time + 100.0) << c.text;
    }
  }
  // A time too large to be split into days and a clock gives no text at all.
  EXPECT_EQ(shownTimeText(1e300, TimeShown::Elapsed, 0.0, utc), std::nullopt);
  // Typed elapsed times: the day alone, the clock alone, seconds.
  struct Typed {
    const char* text;
    // Without a value the text must be refused.
    std::optional<double> elapsed;
  } typed[] = {
      {"day 9", 9 * 86400.0}, {"DAY 2 01:00:00", 2 * 86400.0 + 3600.0}, {"08:34:16", 30856.0},
      {"34:16", 2056.0},      {" 60.5 ", 60.5},                         {"day", std::nullopt},
      {"24:00:00", std::nullopt}, {"day 1 1:2", 86400.0 + 62.0},       {"day x", std::nullopt},
      {"08:60:00", std::nullopt}, {"", std::nullopt},
  };
  // A clock with two parts is minutes and seconds, so "34:16" is 34 * 60 + 16 = 2056, and single
  // digits will do: "day 1 1:2" is 86400 + 62. Blanks around the text and the case of "day" don't
  // matter. An hour of 24 or a minute of 60 is refused and not carried over.
  for (const Typed& t : typed) {
    const std::optional<double> got = timeFromShownText(t.text, TimeShown::Elapsed, 0.0, utc);
    EXPECT_EQ(got, t.elapsed) << t.text;
  }
  // As dates: a date-time in the zone, as --play-from always read them.
  EXPECT_EQ(shownTimeText(983700000.0, TimeShown::Dates, 0.0, utc), "2001-03-04 10:00:00");
  EXPECT_EQ(timeFromShownText("2001-03-04 10:00:00", TimeShown::Dates, 0.0, utc), 983700000.0);
}

}  // namespace
