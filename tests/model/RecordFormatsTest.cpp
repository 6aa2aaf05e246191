/*
 * Exercises the CSV and edge-list readers, the detection of a format from the text, and the
 * wording of the reports that come back. The tests run mainly from tables: a row's text goes
 * through a reader into a collecting sink, and the records, the counts and the reason are compared
 * with the row. CSV tables are read in UTC, so their expected times do not depend on the zone of
 * the machine; one test sets another zone before it reads. Reasons are compared word for word, so
 * a new wording in the readers has to be matched here.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "model/CsvFormat.h"
#include "model/EdgeListFormat.h"
#include "model/RecordFormats.h"

using namespace std::literals;
using dynnet_test::setTimeZone;

namespace {

using Record = std::tuple<double, std::string, std::string>;
using Records = std::vector<Record>;

// Makes owning copies of the two names, so the collected records can be compared after the reader
// has returned, whatever the views passed to record() pointed into.
struct Collect : RecordSink {
  void record(double time, std::string_view source, std::string_view target) override {
    records.emplace_back(time, std::string(source), std::string(target));
  }
  Records records;
};

struct Case {
  const char* name;
  // A view rather than a C string, so that rows written with the sv suffix keep embedded NUL
  // bytes; a plain literal converts only up to its first NUL.
  std::string_view text;
  Records records;
  // Blank lines do not count here: a row with good records and blank lines between them expects 0.
  size_t linesNotTaken;
};

// The last check ties the reason to the counts: it must be empty exactly when at least one record
// was taken and no line was refused. A header with no records after it therefore still needs a
// reason, although it refuses no line.
void expectCase(const Case& c, const Records& records, const FormatReport& report) {
  EXPECT_EQ(records, c.records) << c.name;
  EXPECT_EQ(report.recordsTaken, c.records.size()) << c.name;
  EXPECT_EQ(report.linesNotTaken, c.linesNotTaken) << c.name;
  EXPECT_EQ(report.reason.empty(), c.linesNotTaken == 0 && !c.records.empty()) << c.name;
}

// Replaces the contents of records instead of appending, so the caller sees the result of this one
// read. The report is returned as it came from the reader.
FormatReport readCsvUtc(std::string_view text, Records& records) {
  Collect sink;
  FormatReport report = readCsv(text, TimeZone::utc(), sink);
  records = sink.records;
  return report;
}

// Midnight of that day is 1081987200, the value expected below for a date without a time; 5 * 3600
// + 56 * 60 + 1 = 21361 seconds more give this constant.
constexpr double k20040415_055601 = 1082008561.0;  // 2004-04-15 05:56:01 UTC

}  // namespace

TEST(CsvFormat, ReadsRecordsByTheHeadersColumns) {
  // In "lines not taken" the five refusals are a missing field, a time that does not read, an
  // empty source, an empty quoted target and nan; the good line after them is still read. In the
  // open-quote row three lines remain from the quote on, one of them blank, and the count is 2:
  // the text after the quote is given up, even the well-formed c,d,3.
  const Case cases[] = {
      {"comma", "time,source,target\n1,a,b\n2,b,c\n", {{1, "a", "b"}, {2, "b", "c"}}, 0},
      {"semicolon, other names and columns, any case",
       "ID;Sender;Recipient;Subject;DATE\n7;alice;bob;hi;2004-04-15\n",
       {{1081987200, "alice", "bob"}},
       0},
      {"tab, u v ts", "u\tv\tts\na b\t c\t0\n", {{0, "a b", "c"}}, 0},
      {"quoted separators and doubled quotes",
       "from,to,time\n\"x, y\",\"say \"\"hi\"\"\",5\n",
       {{5, "x, y", "say \"hi\""}},
       0},
      {"line feed inside quotes", "from,to,time\n\"multi\nline\",b,5\nc,d,6\n",
       {{5, "multi\nline", "b"}, {6, "c", "d"}},
       0},
      {"CRLF line ends", "time,from,to\r\n1,alice,bob\r\n2,bob,alice\r\n",
       {{1, "alice", "bob"}, {2, "bob", "alice"}},
       0},
      {"byte order mark, quoted header, spaces around fields",
       "\xEF\xBB\xBF\"Time\" , \" From \" ,\"To\"\n 1 , alice ,  \"bob\"  \n",
       {{1, "alice", "bob"}},
       0},
      {"blank lines before the header and between records",
       "\n \r\ntime,from,to\n\n1,a,b\n   \n2,c,d",
       {{1, "a", "b"}, {2, "c", "d"}},
       0},
      {"ISO times, zones and fractions",
       "time,from,to\n2004-04-15T05:56:01Z,a,b\n2004-04-15T07:56:01+02:00,a,b\n"
       "1970-01-01 00:00:01.5,a,b\n",
       {{k20040415_055601, "a", "b"}, {k20040415_055601, "a", "b"}, {1.5, "a", "b"}},
       0},
      {"the leftmost of two time columns", "date,time,from,to\n1,2,a,b\n", {{1, "a", "b"}}, 0},
      {"quotes inside or after a field", "from,to,time\nab\"c,\"de\"f g,1\n",
       {{1, "ab\"c", "def g"}},
       0},
      {"ignored columns may hold quoted line feeds", "time,from,to,note\n1,a,b,\"x\ny\"\n2,c,d,z\n",
       {{1, "a", "b"}, {2, "c", "d"}},
       0},
      {"bytes kept as they are", "time,from,to\n1,a\0b,\xff\n"sv, {{1, "a\0b"s, "\xff"}}, 0},
      {"lines not taken", "time,from,to\n1,a\nx,a,b\n2,,b\n3,a,\"\"\nnan,a,b\n4,a,b\n",
       {{4, "a", "b"}},
       5},
      {"a quote left open ends the reading", "from,to,time\na,b,1\n\"open,b,2\n\nc,d,3\n",
       {{1, "a", "b"}},
       2},
      {"quoted times", "from,to,time\na,b,\" 1 \"\nc,d,\"2004-04-15\"\n",
       {{1, "a", "b"}, {1081987200, "c", "d"}},
       0},
  };
  for (const Case& c : cases) {
    Records records;
    // The records are passed by reference and filled while the last argument is evaluated;
    // expectCase compares them in its body, after both arguments are ready.
    expectCase(c, records, readCsvUtc(c.text, records));
  }
}

TEST(CsvFormat, ZoneLessTimesAreReadInTheChosenZone) {
  // POSIX zone strings count hours west of UTC as positive, so JST-9 lies nine hours east. The
  // zone is set before either read.
  setTimeZone("JST-9");
  const std::string_view text = "time,from,to\n2004-04-15 14:56:01,a,b\n2004-04-15T05:56:01Z,a,b\n";
  Collect local, utc;
  readCsv(text, TimeZone::local(), local);
  readCsv(text, TimeZone::utc(), utc);
  // 14:56:01 at nine hours east is 05:56:01 UTC, so both lines give the same moment when read
  // locally.
  EXPECT_EQ(local.records, (Records{{k20040415_055601, "a", "b"}, {k20040415_055601, "a", "b"}}));
  // Read as UTC, the line without a zone lands nine hours later, while the one ending in Z does
  // not move.
  EXPECT_EQ(utc.records,
            (Records{{k20040415_055601 + 9 * 3600, "a", "b"}, {k20040415_055601, "a", "b"}}));
}

TEST(CsvFormat, SaysWhyLinesWereNotTaken) {
  struct Reason {
    std::string_view text;
    // Counted from 1 over the physical lines, blank ones included; 0 means that no line can be
    // blamed, as with an empty text or a header alone.
    size_t firstLineNotTaken;
    std::string reason;
  };
  const Reason reasons[] = {
      {"time,from,to\nyesterday,a,b\n", 2,
       "no CSV record taken: line 2: the time \"yesterday\" does not read; line 2 is: "
       "\"yesterday,a,b\""},
      {"time,from,to\r\n1,a,b\r\n2,a\r\n", 3,
       "line 3: 2 fields, the header names 3; line 3 is: \"2,a\""},
      {"time,from,to\n1,,b\n", 2,
       "no CSV record taken: line 2: the source name is empty; line 2 is: \"1,,b\""},
      {"time,from,to\n1,a,b\n\n\"2,a,b\n3,a,b\n", 4,
       "line 4: a quoted field is not closed before the end of the text; line 4 is: \"\\\"2,a,b\""},
      {"time,from,to\n", 0, "no CSV record taken: the header is followed by no record"},
      {"\n\nid,name\n1,x\n", 3,
       "no CSV header names a time, a source and a target column; line 3 is: \"id,name\""},
      {"time,from\n1,x\n", 1,
       "no CSV header names a time, a source and a target column; line 1 is: \"time,from\""},
      {"", 0, "no CSV header: the text is empty or blank"},
  };
  for (const Reason& r : reasons) {
    Records records;
    const FormatReport report = readCsvUtc(r.text, records);
    EXPECT_EQ(report.reason, r.reason) << r.text;
    EXPECT_EQ(report.firstLineNotTaken, r.firstLineNotTaken) << r.text;
  }
}

TEST(EdgeListFormat, ReadsSourceTargetAndTheLastFieldAsTime) {
  // In "lines not taken" the six refusals are two fields, a third field that is no number, five
  // fields, nan, 1e400, which overflows a double, and inf. A time must be finite but may be
  // negative, signed or in exponent form, and a fourth field moves it one place on without the
  // weight having to be a number.
  const Case cases[] = {
      {"three fields", "1 2 100\n2 3 200\n", {{100, "1", "2"}, {200, "2", "3"}}, 0},
      {"four fields: the weight is passed over", "1 2 0.5 100\n1 2 x 200\n",
       {{100, "1", "2"}, {200, "1", "2"}},
       0},
      {"runs of spaces and tabs", "  a\t\t b  5 \t\n", {{5, "a", "b"}}, 0},
      {"comments and blank lines", "% sym unweighted\n# more\n\n  % indented\n \t\n1 2 3\n",
       {{3, "1", "2"}},
       0},
      {"CRLF line ends", "a b 1\r\nb a 2\r\n", {{1, "a", "b"}, {2, "b", "a"}}, 0},
      {"times of any origin", "a b -1.5\nb c 1e3\nc d 0\nd e +7", 
       {{-1.5, "a", "b"}, {1000, "b", "c"}, {0, "c", "d"}, {7, "d", "e"}},
       0},
      {"bytes kept as they are", "a\0 \xfe 1\n"sv, {{1, "a\0"s, "\xfe"}}, 0},
      {"lines not taken", "a b\na b c\na b 1 2 3\na b nan\na b 1e400\na b inf\na b 5\n",
       {{5, "a", "b"}},
       6},
  };
  for (const Case& c : cases) {
    Collect sink;
    const FormatReport report = readEdgeList(c.text, sink);
    expectCase(c, sink.records, report);
    EXPECT_EQ(report.format, DataFormat::EdgeList);
  }
}

TEST(EdgeListFormat, SaysWhyLinesWereNotTaken) {
  struct Reason {
    std::string_view text;
    std::string reason;
  };
  // The number of fields is given exactly when there are too few, but eight fields are reported
  // just as "more than 4", so the message does not depend on how long the line runs.
  const Reason reasons[] = {
      {"% header\na b\n",
       "no edge-list record taken: line 2: 2 fields, a record has 3 or 4; line 2 is: \"a b\""},
      {"a b 1\na b 1 2 3 4 5 6\n",
       "line 2: more than 4 fields, a record has 3 or 4; line 2 is: \"a b 1 2 3 4 5 6\""},
      {"a b noon\r\n",
       "no edge-list record taken: line 1: the time \"noon\" is no number of seconds; line 1 is: "
       "\"a b noon\""},
      {"% only a comment\n",
       "no edge-list record taken: the text holds only blank lines and comments"},
  };
  for (const Reason& r : reasons) {
    Collect sink;
    EXPECT_EQ(readEdgeList(r.text, sink).reason, r.reason) << r.text;
  }
}

TEST(RecordFormats, HugeLinesAreRefusedWhole) {
  // A line of a million fields, then a good record, in each format.
  std::string fields;
  // Two million bytes without a line feed, so that each reader has to get past one enormous line
  // to reach the good record behind it.
  for (int i = 0; i < 1000000; ++i) fields += "x,";
  Records records;
  FormatReport report = readCsvUtc("time,from,to\n" + fields + "\n1,a,b\n", records);
  EXPECT_EQ(records, (Records{{1, "a", "b"}}));
  EXPECT_EQ(report.linesNotTaken, 1u);
  // The first 22 characters are enough to show that the unreadable time in the first column is
  // named, not the wrong number of fields, and that the reason does not open with "no CSV record
  // taken", since one record was read.
  EXPECT_EQ(report.reason.substr(0, 22), "line 2: the time \"x\" d");

  std::string spaced = fields;
  // The same fields parted by spaces become a single edge-list line with far more than four
  // fields.
  for (char& c : spaced) c = c == ',' ? ' ' : c;
  Collect sink;
  report = readEdgeList(spaced + "\na b 1\n", sink);
  EXPECT_EQ(sink.records, (Records{{1, "a", "b"}}));
  EXPECT_EQ(report.linesNotTaken, 1u);

  // A header of a million columns that never names the three.
  EXPECT_FALSE(looksLikeCsv(fields + "\n"));
  // With neither a CSV header nor an edge-list line to go by, detection falls back to the native
  // format.
  EXPECT_EQ(detectFormat(fields + "\n"), DataFormat::Native);
}

TEST(RecordFormats, NativeLinesAreFoundWhereverTheyBegin) {
  struct Look {
    std::string_view text;
    bool native;
  };
  // A native line is optional white space, a valid stamp and then a tab; nothing need follow the
  // tab, so a bare stamp and tab count. The stamp must be the first field of its line, with two
  // digits in each part, a real date and an hour below 24: 30 February and 24:00:00 both fail.
  const Look looks[] = {
      {"2001-03-04 10:00:00\talpha\tbeta\n", true},
      {"a\tb\n\v\f \t2001-03-04 10:00:00\ta\tb", true},
      {"time,from,to\n1,a,b\n\r\n2001-03-04 10:00:00\ta\tb\r\n", true},
      {"2001-03-04 10:00:00\t", true},
      {"2001-03-04 10:00:00 a b\n", false},
      {"2001-03-04T10:00:00\ta\tb\n", false},
      {"x 2001-03-04 10:00:00\ta\tb\n", false},
      {"a\t2001-03-04 10:00:00\tb\n", false},
      {"2001-02-30 10:00:00\ta\tb\n", false},
      {"2001-03-04 24:00:00\ta\tb\n", false},
      {"2001-03-04 10:00:0\ta\tb\n", false},
      {"2001-03-04 10:00:00\n\ta\tb\n", false},
      {"", false},
      {"\t\t\t", false},
  };
  for (const Look& look : looks) EXPECT_EQ(hasNativeLine(look.text), look.native) << look.text;
}

TEST(RecordFormats, DetectsTheFormatFromTheContent) {
  struct Detect {
    std::string_view text;
    DataFormat format;
  };
  // The order of the rows is the order of precedence: native line, CSV header, edge list, then
  // native again as the fallback. "source target time" shows why spaces matter: they do not
  // separate CSV columns, and as an edge list its last field is no number.
  const Detect detects[] = {
      {"2001-03-04 10:00:00\talpha\tbeta\n", DataFormat::Native},
      // A native line anywhere wins over a header or an edge-list start.
      {"time,from,to\n1,a,b\n2001-03-04 10:00:00\ta\tb\n", DataFormat::Native},
      {"time\tfrom\tto\n2001-03-04 10:00:00\ta\tb\n", DataFormat::Native},
      {"1 2 3\n2001-03-04 10:00:00\ta\tb\n", DataFormat::Native},
      {"time,from,to\n1,a,b\n", DataFormat::Csv},
      {"\xEF\xBB\xBFTimestamp;Sender;Receiver\r\n", DataFormat::Csv},
      {"\n\nsource\ttarget\ttime\n1\t2\t3\n", DataFormat::Csv},
      {"% sym positive\n1 2 1 1082040961\n", DataFormat::EdgeList},
      {"a b 5\r\nc d 6\r\n", DataFormat::EdgeList},
      {"1\t2\t3\n", DataFormat::EdgeList},
      // Recognised by none: read by the native rules.
      {"1 2 3\nfoo\n", DataFormat::Native},
      {"source target time\n1 2 3\n", DataFormat::Native},
      {"a b c\n", DataFormat::Native},
      {"1 2\n", DataFormat::Native},
      {"# only a comment\n", DataFormat::Native},
      {"id,name,value\n1,2,3\n", DataFormat::Native},
      {"\"time,from,to\n", DataFormat::Native},
      {"\x00\x01\xff\xfe"sv, DataFormat::Native},
      {"", DataFormat::Native},
  };
  for (const Detect& d : detects) EXPECT_EQ(detectFormat(d.text), d.format) << d.text;

  // Names and formats must convert both ways without loss, for each of the three formats.
  for (DataFormat format : {DataFormat::Native, DataFormat::Csv, DataFormat::EdgeList}) {
    EXPECT_EQ(formatFromName(formatName(format)), format);
  }
  // The lookup is exact: the spelling that the status line uses for CSV is not accepted as a
  // format name.
  EXPECT_EQ(formatFromName("CSV"), std::nullopt);
}

TEST(RecordFormats, ReasonsQuoteTheLineSafely) {
  const std::string prefix =
      "no line begins with a time stamp yyyy-MM-dd HH:mm:ss and no CSV header names a time, a "
      "source and a target column; ";
  const std::string eighty(80, 'a');
  struct Reason {
    std::string text;
    std::string said;
  };
  // At most 80 bytes of the line are quoted, and "..." marks a cut. A carriage return that ends
  // the line or the text is dropped before counting, so 80 letters and a return still fit;
  // followed by another letter it is part of the line, which is then too long. Control and
  // non-ASCII bytes appear as two-digit hex escapes.
  const Reason reasons[] = {
      {"hello\tworld\nmore\n", "line 1 is: \"hello\\tworld\""},
      {"\n \r\n\v\ngarbage\r\n", "line 4 is: \"garbage\""},
      {"\x01\xff\0\"\\x"s, "line 1 is: \"\\x01\\xff\\x00\\\"\\\\x\""},
      {eighty + "\r\n", "line 1 is: \"" + eighty + "\""},
      {eighty + "\r", "line 1 is: \"" + eighty + "\""},
      {eighty + "b\n", "line 1 is: \"" + eighty + "...\""},
      {eighty + "\rb", "line 1 is: \"" + eighty + "...\""},
      {"", "the text is empty"},
      {" \n\t\r\n", "the text holds only white space"},
  };
  for (const Reason& r : reasons) EXPECT_EQ(nothingTakenReason(r.text), prefix + r.said) << r.text;
}

TEST(RecordFormats, DescribesAReportForTheStatusLine) {
  FormatReport report;
  report.format = DataFormat::Csv;
  report.recordsTaken = 1200;
  EXPECT_EQ(describeReport(report), "CSV: 1200 records");
  // One refused line gives the singular "1 line", with the reason in brackets after the counts.
  report.linesNotTaken = 1;
  report.reason = "line 7: the source name is empty; line 7 is: \"1,,b\"";
  EXPECT_EQ(describeReport(report),
            "CSV: 1200 records, 1 line not taken (line 7: the source name is empty; line 7 is: "
            "\"1,,b\")");
  report.format = DataFormat::EdgeList;
  report.recordsTaken = 0;
  // With no record taken the reason stands alone, without format name or counts, because it
  // already says that nothing was read.
  EXPECT_EQ(describeReport(report), report.reason);
}
