/*
 * Checks how text becomes numbered names and the edges between them, from the native scanner's
 * handling of odd lines to the choice of a format and the reasons given for refusals. The native
 * field tables are parsed in one pass and again through the file-loading path in tiny pieces, and
 * both must agree in names, edges and report. Stamps without a zone and the native cut-off follow
 * the local time zone, so each test sets that zone before it parses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "model/DataSetLoad.h"
#include "model/RecordParser.h"
#include "platform/FileText.h"

using dynnet_test::fixturePath;
using dynnet_test::setTimeZone;

namespace {

using Names = std::vector<std::string>;
using Edges = std::vector<RecordEdge>;

constexpr double t = 983700000.0;          // 2001-03-04 10:00:00 UTC
constexpr double cutoff = 852076800.0;     // 1997-01-01 00:00:00 UTC

// Flattens the name table and checks on the way that ids run 0, 1, 2 and so on in the order of the
// table. The edges in the cases rely on this: an edge {t, 0, 2} means the first and the third name
// of the list.
Names namesOf(const ParsedRecords& records) {
  Names names;
  for (const auto& [id, name] : records.names) {
    EXPECT_EQ(id, static_cast<int32_t>(names.size()));
    names.push_back(name);
  }
  return names;
}

// The text as a load reads a file: `piece` bytes at a time, parsed in steps
// of about as many bytes, each cut where a record surely begins.
ParsedRecords readInPieces(const std::string& text, size_t piece) {
  size_t at = 0;
  // Stands in for the file: it hands out at most `piece` bytes even when more are asked for, as a
  // short read would, and returns 0 once the text is used up. It keeps its place in `at` and does
  // not touch the error string.
  auto read = [&](char* into, size_t size, std::string&) {
    const size_t n = std::min({piece, size, text.size() - at});
    text.copy(into, n, at);
    at += n;
    return static_cast<long>(n);
  };
  LoadControl control;
  LoadedDataSet loaded =
      loadDataSetFrom(read, text.size(), SIZE_MAX, control, LoadPieces{piece, piece});
  // The reader reports no error, so an error text here would come from the loading code itself.
  EXPECT_EQ(loaded.readError, "");
  // The report too: the first line not taken counted over the whole text.
  const ParsedRecords whole = parseRecords(text);
  EXPECT_EQ(loaded.records.report.format, whole.report.format);
  EXPECT_EQ(loaded.records.report.recordsTaken, whole.report.recordsTaken);
  EXPECT_EQ(loaded.records.report.firstLineNotTaken, whole.report.firstLineNotTaken);
  EXPECT_EQ(loaded.records.report.reason, whole.report.reason);
  // The progress counters must end at the full size of the text and the full number of edges, even
  // though both grew piece by piece.
  EXPECT_EQ(control.bytesRead(), text.size());
  EXPECT_EQ(control.recordsTaken(), whole.edges.size());
  // Loaded edges are compared in time order, so the edges of the single pass are sorted the same
  // way before the two are matched.
  EXPECT_EQ(model_test::loadedEdges(loaded), model_test::inTimeOrder(whole.edges));
  // A native load's store no longer shows the order of the text: what the
  // cases say of it is checked on the one pass.
  if (loaded.prepared.stored) loaded.records.edges = whole.edges;
  // A member of a local object is not moved implicitly on return; without std::move the names and
  // edges would be copied.
  return std::move(loaded.records);
}

// Piece sizes that put a piece's end at every byte of a short text, or at
// odd places.
constexpr size_t kPieces[] = {1, 2, 7, 23};

// The ids in the edges are positions in the list of names, and both follow the order in which
// taken records bring in new names.
struct Case {
  const char* what;
  std::string text;
  Names names;
  Edges edges;
  size_t notTaken;
};

// The trace adds the case's description to a failure, which matters because the same case is
// checked once for the whole text and once for each piece size.
void check(const Case& c, const ParsedRecords& records) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(namesOf(records), c.names);
  EXPECT_EQ(records.edges, c.edges);
  EXPECT_EQ(records.linesNotTaken, c.notTaken);
}

}  // namespace

TEST(RecordParser, ReadsFieldsAsTheScannerFindsThem) {
  setTimeZone("UTC0");
  // A first field that is no stamp makes the scanner pass over the rest of its line; if that field
  // is also the last on the line, the next line goes too. So "time", with tabs after it, costs one
  // line, while "heading without tabs" swallows the alpha and beta record behind it and counts as
  // one line not taken. Records refused by the cut-off give no ids: delta and epsilon are missing
  // from the first case, and gamma gets id 2.
  const Case cases[] = {
      {"ids in order of appearance, in file order, not sorted",
       "time\tfrom\tto\n"
       "2001-03-04 10:00:00\talpha\tbeta\n"
       "1996-12-31 23:59:59\tdelta\tepsilon\n"
       "2001-03-04 10:00:00\tbeta\tgamma\n"
       "2001-03-04 09:00:00\talpha\tgamma\n",
       {"alpha", "beta", "gamma"},
       {{t, 0, 1}, {t, 1, 2}, {t - 3600, 0, 2}},
       2},
      {"blank lines, no final line feed",
       "\n\n2001-03-04 10:00:00\talpha\tbeta\n\n   \n\n2001-03-04 10:00:01\tbeta\talpha",
       {"alpha", "beta"},
       {{t, 0, 1}, {t + 1, 1, 0}},
       0},
      {"doubled tabs", "2001-03-04 10:00:00\t\talpha\t\tbeta\n", {"alpha", "beta"}, {{t, 0, 1}}, 0},
      {"leading white space is dropped, trailing white space stays",
       "2001-03-04 10:00:00\t  alpha\tbeta\n2001-03-04 10:00:00\talpha \tbeta\n",
       {"alpha", "beta", "alpha "},
       {{t, 0, 1}, {t, 2, 1}},
       0},
      {"the target comes from the next line, whose rest is then passed over",
       "2001-03-04 10:00:00\talpha\n"
       "2001-03-04 10:00:01\tbeta\tgamma\n"
       "2001-03-04 10:00:02\tdelta\tepsilon\n",
       {"alpha", "2001-03-04 10:00:01", "delta", "epsilon"},
       {{t, 0, 1}, {t + 2, 2, 3}},
       1},
      {"a stamp alone on its line takes its names from the next, whose last field, no stamp, "
       "takes the line after with it",
       "2001-03-04 10:00:00\n"
       "2001-03-04 10:00:01\tbeta\tgamma\n"
       "2001-03-04 10:00:02\tdelta\tepsilon\n"
       "2001-03-04 10:00:03\tzeta\teta\n",
       {"2001-03-04 10:00:01", "beta", "zeta", "eta"},
       {{t, 0, 1}, {t + 3, 2, 3}},
       1},
      {"a fourth field stood last on its line and takes the next line with it",
       "2001-03-04 10:00:00\talpha\tbeta\tgamma\n"
       "2001-03-04 10:00:01\tdelta\tepsilon\n"
       "2001-03-04 10:00:02\tzeta\teta\n",
       {"alpha", "beta", "zeta", "eta"},
       {{t, 0, 1}, {t + 2, 2, 3}},
       1},
      {"a heading without tabs",
       "heading without tabs\n2001-03-04 10:00:00\talpha\tbeta\n2001-03-04 10:00:01\tgamma\tdelta\n",
       {"gamma", "delta"},
       {{t + 1, 0, 1}},
       1},
      {"the cut-off is midnight of 1 January 1997",
       "1996-12-31 23:59:59\tearly\tlate\n"
       "1997-01-01 00:00:00\tmidnight\tfirst\n"
       "1997-01-02 00:00:00\talpha\tbeta\n",
       {"midnight", "first", "alpha", "beta"},
       {{cutoff, 0, 1}, {cutoff + 86400, 2, 3}},
       1},
      {"a self-loop gives one id", "2001-03-04 10:00:00\tself\tself\n", {"self"}, {{t, 0, 0}}, 0},
      {"a record cut short by the end of the text is not taken",
       "2001-03-04 10:00:00\talpha\tbeta\n2001-03-04 10:00:01\tgamma",
       {"alpha", "beta"},
       {{t, 0, 1}},
       1},
      {"one-digit fields, impossible dates and trailing characters are no stamps",
       "2001-3-04 10:00:00\tone\tdigit\n"
       "2001-02-29 10:00:00\tno\tleap\n"
       "2001-03-04 10:00:00Z\textra\tcharacter\n"
       "2001-03-04 24:00:00\thour\ttwentyfour\n"
       "2001-03-04 10:00:00\talpha\tbeta\n",
       {"alpha", "beta"},
       {{t, 0, 1}},
       4},
      {"nothing", "", {}, {}, 0},
      {"white space alone", " \t\r\n\v\f\n", {}, {}, 0},
  };
  for (const Case& c : cases) {
    check(c, parseRecords(c.text));
    // A record may run on into the next line, so a line feed alone is no proof that a new one
    // begins. Small pieces put the end of the data read so far inside stamps, names and such split
    // records.
    for (size_t piece : kPieces) check(c, readInPieces(c.text, piece));
  }
}

TEST(RecordParser, KeepsEveryByteOfANameAsItIs) {
  setTimeZone("UTC0");
  // Here the description is also the name of a fixture file, and the text stays empty because it
  // is read from that file. The explicit length of 5 keeps the NUL inside "na\0me", which would
  // otherwise end the name after two letters.
  const Case cases[] = {
      // a carriage return before the line feed belongs to the line end:
      // beta is one node, not "beta" and "beta\r"
      {"crlf.tsv", "", {"alpha", "beta"}, {{t, 0, 1}, {t + 1, 1, 0}}, 0},
      // one inside a name or before a tab stays, the last of two before a
      // line feed goes, and so does one at the end of the text
      {"cr-inside.tsv",
       "",
       {"al\rpha\r", "beta\r", "beta", "alpha"},
       {{t, 0, 1}, {t + 1, 2, 3}},
       0},
      // bytes outside ASCII, NUL included
      {"bytes.tsv",
       "",
       {"Zo\xc3\xab", std::string("na\0me", 5), "\xff\xfe"},
       {{t, 0, 1}, {t + 1, 2, 0}},
       0},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> text = readWholeFile(fixturePath(c.what));
    // Stops the test when the fixture cannot be read, before the empty optional would be
    // dereferenced.
    ASSERT_TRUE(text.has_value()) << c.what;
    check(c, parseRecords(*text));
    for (size_t piece : kPieces) check(c, readInPieces(*text, piece));
  }
}

TEST(RecordParser, TimeStampsAndTheCutoffAreLocalTime) {
  setTimeZone("JST-9");
  // Midnight nine hours east of UTC comes nine hours earlier than midnight in UTC, so the cut-off
  // moves back by 9 * 3600 seconds.
  EXPECT_EQ(recordCutoffDate(), cutoff - 9 * 3600);
  // The rule starts summer time on the second Sunday of March, which was 11 March in 2001. The
  // stamps of both January and 4 March are therefore in standard time, five hours behind UTC.
  setTimeZone("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(recordCutoffDate(), cutoff + 5 * 3600);
  const ParsedRecords records = parseRecords(
      "1996-12-31 23:59:59\tearly\tlate\n"
      "1997-01-01 00:00:00\tmidnight\tfirst\n"
      "2001-03-04 10:00:00\talpha\tbeta\n");
  // The early record falls at 04:59:59 UTC on 1 January, after midnight in UTC, and is still
  // refused: stamp and cut-off are both taken in local time.
  EXPECT_EQ(records.edges, (Edges{{cutoff + 5 * 3600, 0, 1}, {t + 5 * 3600, 2, 3}}));
}

TEST(RecordBuilder, InternsWhatAnyScannerFeedsIt) {
  setTimeZone("UTC0");
  RecordBuilder builder;
  // takes() only answers whether a time reaches the cut-off, with the cut-off itself included.
  // add() does not ask it: both times added below lie before 1997 and are kept, so a scanner that
  // wants the limit has to call takes() first.
  EXPECT_FALSE(builder.takes(cutoff - 1));
  EXPECT_TRUE(builder.takes(cutoff));
  const std::string text = "a b a";
  builder.add(5e8, std::string_view(text).substr(0, 1), std::string_view(text).substr(2, 1));
  // The "a" at offset 4 gets the id of the "a" at offset 0, so names are matched by their bytes
  // and not by where they lie. The earlier time stays second: the builder keeps the order of the
  // calls.
  builder.add(4e8, std::string_view(text).substr(4, 1), std::string_view(text).substr(4, 1));
  // Adds one to the lines not taken and leaves names and edges alone.
  builder.passOver();
  ParsedRecords records = builder.finish();
  EXPECT_EQ(namesOf(records), (Names{"a", "b"}));
  EXPECT_EQ(records.edges, (Edges{{5e8, 0, 1}, {4e8, 0, 0}}));
  EXPECT_EQ(records.linesNotTaken, 1u);

  // Finished, the builder starts again from id 0.
  builder.add(5e8, "b", "c");
  // "b" had id 1 in the first batch and is listed first now, so finish() left no names behind.
  records = builder.finish();
  EXPECT_EQ(namesOf(records), (Names{"b", "c"}));
}

namespace {

// As Case above, with the format that the report must name.
struct FormatCase {
  const char* what;
  std::string text;
  DataFormat format;
  Names names;
  Edges edges;
  size_t notTaken;
};

// The refused lines are counted both in the records and in their report, and the two must agree.
// The reason has to be empty exactly when something was taken and nothing refused.
void checkFormat(const FormatCase& c, const ParsedRecords& records) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(records.report.format, c.format);
  EXPECT_EQ(namesOf(records), c.names);
  EXPECT_EQ(records.edges, c.edges);
  EXPECT_EQ(records.linesNotTaken, c.notTaken);
  EXPECT_EQ(records.report.linesNotTaken, c.notTaken);
  EXPECT_EQ(records.report.recordsTaken, c.edges.size());
  EXPECT_EQ(records.report.reason.empty(), c.notTaken == 0 && !c.edges.empty())
      << records.report.reason;
}

}  // namespace

TEST(RecordParser, ReadsTheFormatFoundInTheContent) {
  setTimeZone("UTC0");
  // 820454400 is the start of 1996, a year before the native cut-off, yet the CSV case keeps it:
  // the limit belongs to native records. In the ten-line edge list the first eight lines decide
  // the format, so the bad ninth is merely refused; it gives no ids, and "c" gets id 2 from the
  // last line. When a bad line comes second, the text is read as native: "a b 1" has no tab and
  // takes "c d e" with it, then "a c 2" is refused, which makes 2.
  const FormatCase cases[] = {
      {"native, its heading passed over",
       "time\tfrom\tto\n2001-03-04 10:00:00\ta\tb\n",
       DataFormat::Native, {"a", "b"}, {{t, 0, 1}}, 1},
      {"a native line anywhere makes the file native: a CSV start is passed over by its rules",
       "time,source,target\n1,x,y\n2001-03-04 10:00:00\ta\tb\n",
       DataFormat::Native, {"a", "b"}, {{t, 0, 1}}, 1},
      {"an edge-list start too",
       "x\ty\t1\n  2001-03-04 10:00:00\ta\tb\n",
       DataFormat::Native, {"a", "b"}, {{t, 0, 1}}, 1},
      {"CSV: no cut-off, a named zone, a date alone",
       "Time,From,To\n2001-03-04T10:00:00Z,a,b\n1996-01-01,c,a\n",
       DataFormat::Csv, {"a", "b", "c"}, {{t, 0, 1}, {820454400, 2, 0}}, 0},
      {"CSV: unescaped quoted names keep their ids from record to record",
       "time;source;target\n1;\"a\"\"x\";\"b\"\"y\"\n2;\"b\"\"y\";\"a\"\"x\"\n3;\"c;d\";a\"x\n",
       DataFormat::Csv, {"a\"x", "b\"y", "c;d"}, {{1, 0, 1}, {2, 1, 0}, {3, 2, 0}}, 0},
      {"CSV: a record that does not read is counted, the rest taken",
       "source,target,time\na,b,5\na,,6\nb,a,nan\nb,a,inf\na,b,1e400\nb,a,-7\n",
       DataFormat::Csv, {"a", "b"}, {{5, 0, 1}, {-7, 1, 0}}, 4},
      {"edge list: comments, four fields, times from 0",
       "% sym unweighted\n# made by hand\n1 2 1 0\n2\t3  1 5.5\n",
       DataFormat::EdgeList, {"1", "2", "3"}, {{0, 0, 1}, {5.5, 1, 2}}, 0},
      {"edge list: its first lines, not all, must be records",
       "a b 1\na b 2\na b 3\na b 4\na b 5\na b 6\na b 7\na b 8\nc d e\na c 9\n",
       DataFormat::EdgeList, {"a", "b", "c"},
       {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}, {6, 0, 1}, {7, 0, 1}, {8, 0, 1},
        {9, 0, 2}}, 1},
      {"not an edge list when one of its first lines is no record",
       "a b 1\nc d e\na c 2\n", DataFormat::Native, {}, {}, 2},
      {"recognised by none: the native rules, which take nothing",
       "hello world\nsource target time\n", DataFormat::Native, {}, {}, 1},
  };
  for (const FormatCase& c : cases) checkFormat(c, parseRecords(c.text));
}

TEST(RecordParser, AChosenFormatIsReadWhateverTheContent) {
  setTimeZone("UTC0");
  const std::string csv = "time,source,target\n2001-03-04 10:00:00,a,b\n";
  const std::string edges = "a b 983700000\n";
  const std::string native = "2001-03-04 10:00:00\ta\tb\n";
  // A wrong choice is obeyed and takes nothing, but the count depends on the rules applied. As
  // native, the CSV header is one field that swallows the next line, giving 1; as an edge list,
  // both lines have too few fields, giving 2.
  const struct {
    FormatCase c;
    DataFormat chosen;
  } cases[] = {
      {{"CSV as native", csv, DataFormat::Native, {}, {}, 1}, DataFormat::Native},
      {{"CSV as an edge list", csv, DataFormat::EdgeList, {}, {}, 2}, DataFormat::EdgeList},
      {{"CSV as CSV", csv, DataFormat::Csv, {"a", "b"}, {{t, 0, 1}}, 0}, DataFormat::Csv},
      {{"an edge list as native", edges, DataFormat::Native, {}, {}, 1}, DataFormat::Native},
      {{"native as CSV", native, DataFormat::Csv, {}, {}, 1}, DataFormat::Csv},
      // Its first field is the source, the time no number.
      {{"native as an edge list", native, DataFormat::EdgeList, {}, {}, 1}, DataFormat::EdgeList},
  };
  // Setting the format in the options bypasses detection, and the report must name the chosen
  // format even when no record was read.
  for (const auto& [c, chosen] : cases) checkFormat(c, parseRecords(c.text, ReadOptions{chosen}));
}

TEST(RecordParser, WindowsLineEndsReadAsLineFeedsInEveryFormat) {
  setTimeZone("UTC0");
  // The third text spreads one record over three lines, so the carriage returns also end fields
  // there and must not become part of a name.
  const std::string texts[] = {
      "time\tfrom\tto\n\n2001-03-04 10:00:00\talpha\tbeta\n2001-03-04 10:00:01\tbeta\talpha\n",
      "2001-03-04 10:00:00\talpha\tbeta\tgamma\n2001-03-04 10:00:01\td\te\n2001-03-04 10:00:02\t"
      "beta\n",
      "2001-03-04 10:00:00\n alpha\nbeta\n",
      "time,source,target\n1,alpha,beta\n\"2\",\"beta\",alpha\n",
      "% comment\nalpha beta 1\nbeta alpha 2\n",
  };
  for (const std::string& text : texts) {
    std::string windows;
    // Puts a carriage return before each line feed and copies the other characters unchanged.
    for (char c : text) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const ParsedRecords unix = parseRecords(text), crlf = parseRecords(windows);
    SCOPED_TRACE(text);
    EXPECT_EQ(crlf.report.format, unix.report.format);
    EXPECT_EQ(namesOf(crlf), namesOf(unix));
    EXPECT_EQ(crlf.edges, unix.edges);
    EXPECT_EQ(crlf.linesNotTaken, unix.linesNotTaken);
    // Guards the comparisons above: two parses that took nothing would agree as well.
    EXPECT_FALSE(unix.edges.empty());
  }
}

TEST(RecordParser, ZoneLessTimesOfEveryFormatAreReadInTheChosenZone) {
  setTimeZone("JST-9");
  // 10:00 read nine hours east of UTC is 01:00 UTC, hence t - 9 * 3600. The time with +09:00 says
  // 19:00, which is 10:00 UTC, so it gives t in either zone.
  const struct {
    std::string text;
    double local;  // read in the local zone, nine hours east
    double utc;
  } cases[] = {
      {"2001-03-04 10:00:00\ta\tb\n", t - 9 * 3600, t},
      {"time,from,to\n2001-03-04 10:00:00,a,b\n", t - 9 * 3600, t},
      {"time,from,to\n2001-03-04T10:00:00.5,a,b\n", t - 9 * 3600 + 0.5, t + 0.5},
      // A time that names its zone, and a number, are the same in both.
      {"time,from,to\n2001-03-04T19:00:00+09:00,a,b\n", t, t},
      {"time,from,to\n983700000,a,b\n", t, t},
      {"a b 983700000\n", t, t},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    for (const auto& [zone, expected] : {std::pair{TimeZone::local(), c.local},
                                         std::pair{TimeZone::utc(), c.utc}}) {
      const ParsedRecords records = parseRecords(c.text, ReadOptions{std::nullopt, zone});
      // An assertion and not an expectation, because the next line reads the first edge.
      ASSERT_EQ(records.edges.size(), 1u);
      EXPECT_EQ(records.edges[0].time, expected);
    }
  }
  // The native cut-off moves with the zone.
  EXPECT_EQ(recordCutoffDate(TimeZone::utc()), cutoff);
  // Read in UTC although the local zone is nine hours east: the first stamp is one second before
  // the cut-off and is refused, the second is exactly on it and is taken. The refused names leave
  // no gap, so c and d are ids 0 and 1.
  const std::string early = "1996-12-31 23:59:59\ta\tb\n1997-01-01 00:00:00\tc\td\n";
  const ParsedRecords utc = parseRecords(early, ReadOptions{std::nullopt, TimeZone::utc()});
  EXPECT_EQ(utc.edges, (Edges{{cutoff, 0, 1}}));
  EXPECT_EQ(namesOf(utc), (Names{"c", "d"}));
}

TEST(RecordParser, SaysWhyNothingCouldBeTaken) {
  setTimeZone("UTC0");
  const std::string unrecognised =
      "no line begins with a time stamp yyyy-MM-dd HH:mm:ss and no CSV header names a time, a "
      "source and a target column; ";
  // The ELF literal is split after \x7f because the E would otherwise be read as another hex
  // digit, and its length of 9 keeps the two NUL bytes at the end. The same "id,name,value" text
  // appears twice: left to detection it gets the long reason that covers native and CSV, and with
  // CSV chosen just the missing header is named.
  const struct {
    std::string text;
    std::optional<DataFormat> chosen;
    std::string reason;
  } cases[] = {
      {"hello\tworld\n", std::nullopt, unrecognised + "line 1 is: \"hello\\tworld\""},
      {std::string("\n\x7f" "ELF\x02\x01\0\0", 9), std::nullopt,
       unrecognised + "line 2 is: \"\\x7fELF\\x02\\x01\\x00\\x00\""},
      {"id,name,value\n1,2,3\n", std::nullopt, unrecognised + "line 1 is: \"id,name,value\""},
      {"", std::nullopt, unrecognised + "the text is empty"},
      {"1996-12-31 23:59:59\ta\tb\n", std::nullopt,
       "no native record taken: line 1: the time stamp \"1996-12-31 23:59:59\" lies before the "
       "cut-off, the start of 1 January 1997; line 1 is: \"1996-12-31 23:59:59\\ta\\tb\""},
      {"\n2001-03-04 10:00:00\ta\n", std::nullopt,
       "no native record taken: line 2: the record is cut short by the end of the text; line 2 "
       "is: \"2001-03-04 10:00:00\\ta\""},
      {"time,source,target\nyesterday,a,b\n", std::nullopt,
       "no CSV record taken: line 2: the time \"yesterday\" does not read; line 2 is: "
       "\"yesterday,a,b\""},
      {"source,target,time\n\"a,b,1\n", std::nullopt,
       "no CSV record taken: line 2: a quoted field is not closed before the end of the text; "
       "line 2 is: \"\\\"a,b,1\""},
      {"id,name,value\n1,2,3\n", DataFormat::Csv,
       "no CSV header names a time, a source and a target column; line 1 is: \"id,name,value\""},
      {"a b c d e f\n", DataFormat::EdgeList,
       "no edge-list record taken: line 1: more than 4 fields, a record has 3 or 4; line 1 is: "
       "\"a b c d e f\""},
      {"time,source,target\n", DataFormat::Native,
       "read as native: no line begins with a time stamp yyyy-MM-dd HH:mm:ss followed by a tab; "
       "line 1 is: \"time,source,target\""},
  };
  for (const auto& c : cases) {
    // An empty optional leaves the format to detection; a set one forces it.
    const ParsedRecords records = parseRecords(c.text, ReadOptions{c.chosen});
    EXPECT_TRUE(records.edges.empty()) << c.reason;
    EXPECT_EQ(records.report.reason, c.reason);
    // When nothing was taken, the description of the report is the reason itself, with no counts
    // around it.
    EXPECT_EQ(records.report.describe(), c.reason);
  }
}

TEST(RecordParser, ALineOfAMillionColumnsIsRefusedWithAShortReason) {
  setTimeZone("UTC0");
  // A million commas make a million and one empty CSV fields, but for the edge-list reader, which
  // splits at white space, they are part of a single field.
  const std::string wide(1000000, ',');
  for (const std::string& text : {"time,source,target\n1,a,b\n" + wide + "\n",
                                  "a b 1\n\n" + std::string(1000000, ' ') + "x" + wide + "\n"}) {
    const ParsedRecords records = parseRecords(text);
    EXPECT_EQ(records.edges, (Edges{{1, 0, 1}}));
    EXPECT_EQ(records.linesNotTaken, 1u);
    // The description quotes only the start of a line, so its length must stay small however wide
    // the line is; 300 leaves room for the counts and the wording around the quote.
    EXPECT_LT(records.report.describe().size(), 300u) << records.report.describe();
    EXPECT_NE(records.report.describe().find("line 3"), std::string::npos);
  }
}
