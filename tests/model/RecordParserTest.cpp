#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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
  auto read = [&](char* into, size_t size, std::string&) {
    const size_t n = std::min({piece, size, text.size() - at});
    text.copy(into, n, at);
    at += n;
    return static_cast<long>(n);
  };
  LoadControl control;
  LoadedDataSet loaded =
      loadDataSetFrom(read, text.size(), SIZE_MAX, control, LoadPieces{piece, piece});
  EXPECT_EQ(loaded.readError, "");
  EXPECT_EQ(control.bytesRead(), text.size());
  EXPECT_EQ(control.recordsTaken(), loaded.records.edges.size());
  return std::move(loaded.records);
}

// Piece sizes that put a piece's end at every byte of a short text, or at
// odd places.
constexpr size_t kPieces[] = {1, 2, 7, 23};

struct Case {
  const char* what;
  std::string text;
  Names names;
  Edges edges;
  size_t notTaken;
};

void check(const Case& c, const ParsedRecords& records) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(namesOf(records), c.names);
  EXPECT_EQ(records.edges, c.edges);
  EXPECT_EQ(records.linesNotTaken, c.notTaken);
  EXPECT_EQ(records.error, "");
}

}  // namespace

TEST(RecordParser, ReadsFieldsAsTheScannerFindsThem) {
  setTimeZone("UTC0");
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
    for (size_t piece : kPieces) check(c, readInPieces(c.text, piece));
  }
}

TEST(RecordParser, KeepsEveryByteOfANameAsItIs) {
  setTimeZone("UTC0");
  const Case cases[] = {
      // a carriage return before the line feed belongs to the target
      {"crlf.tsv", "", {"alpha", "beta\r", "beta", "alpha\r"}, {{t, 0, 1}, {t + 1, 2, 3}}, 0},
      // bytes outside ASCII, NUL included
      {"bytes.tsv",
       "",
       {"Zo\xc3\xab", std::string("na\0me", 5), "\xff\xfe"},
       {{t, 0, 1}, {t + 1, 2, 0}},
       0},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> text = readWholeFile(fixturePath(c.what));
    ASSERT_TRUE(text.has_value()) << c.what;
    check(c, parseRecords(*text));
    for (size_t piece : kPieces) check(c, readInPieces(*text, piece));
  }
}

TEST(RecordParser, TimeStampsAndTheCutoffAreLocalTime) {
  setTimeZone("JST-9");
  EXPECT_EQ(recordCutoffDate(), cutoff - 9 * 3600);
  setTimeZone("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(recordCutoffDate(), cutoff + 5 * 3600);
  const ParsedRecords records = parseRecords(
      "1996-12-31 23:59:59\tearly\tlate\n"
      "1997-01-01 00:00:00\tmidnight\tfirst\n"
      "2001-03-04 10:00:00\talpha\tbeta\n");
  EXPECT_EQ(records.edges, (Edges{{cutoff + 5 * 3600, 0, 1}, {t + 5 * 3600, 2, 3}}));
}

TEST(RecordBuilder, InternsWhatAnyScannerFeedsIt) {
  setTimeZone("UTC0");
  RecordBuilder builder;
  EXPECT_FALSE(builder.takes(cutoff - 1));
  EXPECT_TRUE(builder.takes(cutoff));
  const std::string text = "a b a";
  builder.add(5e8, std::string_view(text).substr(0, 1), std::string_view(text).substr(2, 1));
  builder.add(4e8, std::string_view(text).substr(4, 1), std::string_view(text).substr(4, 1));
  builder.passOver();
  ParsedRecords records = builder.finish();
  EXPECT_EQ(namesOf(records), (Names{"a", "b"}));
  EXPECT_EQ(records.edges, (Edges{{5e8, 0, 1}, {4e8, 0, 0}}));
  EXPECT_EQ(records.linesNotTaken, 1u);

  // Finished, the builder starts again from id 0.
  builder.add(5e8, "b", "c");
  builder.fail("no heading");
  records = builder.finish();
  EXPECT_EQ(namesOf(records), (Names{"b", "c"}));
  EXPECT_EQ(records.error, "no heading");
}
