// The load in rounds of pieces on several threads (native, CSV and edge
// lists) against the one pass over the whole text: the same edges, ids,
// names, groups and report, for any piece size and any count of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "model/DataSetLoad.h"
#include "model/RecordParser.h"
#include "model/WorkerPool.h"

namespace {

// A fixed zone makes the stamps mean the same times on any machine.
const ReadOptions kUtc(std::nullopt, TimeZone::utc());

// The names in order of id, so that two equal lists mean the same numbering and not just the same
// set of names.
std::vector<std::string> namesOf(const ParsedRecords& records) {
  std::vector<std::string> names;
  for (size_t id = 0; id < records.names.size(); ++id) {
    names.emplace_back(records.names.name(static_cast<int32_t>(id)));
  }
  return names;
}

// The text read `readBytes` at a time, in pieces of about `pieceBytes`.
LoadedDataSet loadInPieces(const std::string& text, WorkerPool& pool, size_t pieceBytes,
                           size_t readBytes, LoadControl& control,
                           const ReadOptions& options = kUtc, size_t stepBytes = size_t{128} << 10) {
  size_t at = 0;
  auto read = [&](char* into, size_t size, std::string&) {
    // The smallest of the three bounds: readBytes makes reads come short even when the buffer has
    // room, and the rest of the text keeps the copy inside it. At the end n is 0, which the loader
    // takes as the end of the input.
    const size_t n = std::min({readBytes, size, text.size() - at});
    text.copy(into, n, at);
    at += n;
    return static_cast<long>(n);
  };
  LoadPieces pieces;
  pieces.readBytes = readBytes;
  pieces.pieceBytes = pieceBytes;
  pieces.pool = &pool;
  pieces.stepBytes = stepBytes;
  return loadDataSetFrom(read, text.size(), SIZE_MAX, control, pieces, options);
}

// Compares a load with the one pass over the same text. Edges and groups are compared as numbers,
// so the names and group names have to agree in order as well; otherwise equal numbers could stand
// for different things.
void expectSame(const LoadedDataSet& loaded, const ParsedRecords& whole) {
  const ParsedRecords& got = loaded.records;
  // A native load's edges are in the store, in time order; any other's are
  // the records', in the text's.
  if (loaded.prepared.stored) {
    EXPECT_EQ(model_test::loadedEdges(loaded), model_test::inTimeOrder(whole.edges));
  } else {
    EXPECT_EQ(got.edges, whole.edges);
  }
  EXPECT_EQ(namesOf(got), namesOf(whole));
  EXPECT_EQ(got.linesNotTaken, whole.linesNotTaken);
  EXPECT_EQ(got.report.format, whole.report.format);
  EXPECT_EQ(got.report.recordsTaken, whole.report.recordsTaken);
  EXPECT_EQ(got.report.linesNotTaken, whole.report.linesNotTaken);
  EXPECT_EQ(got.report.firstLineNotTaken, whole.report.firstLineNotTaken);
  EXPECT_EQ(got.report.reason, whole.report.reason);
  EXPECT_EQ(got.report.notes, whole.report.notes);
  EXPECT_EQ(got.report.columnError, whole.report.columnError);
  EXPECT_EQ(got.numericTimes, whole.numericTimes);
  EXPECT_EQ(got.nodeTable.groupNames(), whole.nodeTable.groupNames());
  for (size_t id = 0; id < whole.names.size(); ++id) {
    EXPECT_EQ(got.nodeTable.groupOf(static_cast<int32_t>(id)),
              whole.nodeTable.groupOf(static_cast<int32_t>(id)));
  }
}

// Years run from 2001 to 2020 and days stop at 28, so any month drawn gives a real date. The order
// in which the arguments draw from random is left to the compiler, so a seed may give other stamps
// elsewhere; the tests read the same text twice and do not depend on it.
std::string stamp(std::mt19937& random) {
  char text[32];
  auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  std::snprintf(text, sizeof text, "20%02u-%02u-%02u %02u:%02u:%02u", 1 + below(20), 1 + below(12),
                1 + below(28), below(24), below(60), below(60));
  return text;
}

// Records among `names` names (a few busy, most rare, so that names recur
// across pieces), with refused lines, blank lines, stamps alone on their
// line, CRLF line ends and spaces before fields now and then.
std::string mixedLog(unsigned seed, size_t records, size_t names, bool odd) {
  std::mt19937 random(seed);
  std::string text;
  auto name = [&] {
    // One name in four comes from n0 to n7, the others from the whole range.
    const size_t n = random() % 4 == 0 ? random() % 8 : random() % names;
    std::string named = "n";
    named.append(std::to_string(n));
    return named;
  };
  for (size_t i = 0; i < records; ++i) {
    // Without odd the kind is always 0 and the line end always a line feed, so the text holds
    // ordinary records only. With it, kinds 1 to 6 of 40 give the special lines and the other 34
    // an ordinary one.
    const unsigned kind = odd ? random() % 40 : 0;
    const char* end = odd && random() % 7 == 0 ? "\r\n" : "\n";
    auto line = [&](std::initializer_list<std::string> parts) {
      for (const std::string& part : parts) text.append(part);
      text.append(end);
    };
    switch (kind) {
      case 1: line({"not a record\t", name(), "\t", name()}); break;
      case 2: line({"1990-01-01 00:00:00\t", name(), "\t", name()}); break;
      case 3: line({}); break;
      // One record over two lines: the stamp alone, then the names. A piece boundary can fall
      // between them, so a piece may begin with names whose time stands in the piece before.
      case 4: line({stamp(random), "\n", name(), "\t", name()}); break;
      case 5: line({" ", stamp(random), "\t ", name(), " \t", name()}); break;
      case 6: line({stamp(random), "\t", stamp(random), "\t", name()}); break;
      default: line({stamp(random), "\t", name(), "\t", name()}); break;
    }
  }
  return text;
}

struct Fixture {
  const char* what;
  std::string text;
};

std::vector<Fixture> fixtures() {
  std::vector<Fixture> all;
  all.push_back({"plain", mixedLog(1, 3000, 500, false)});
  all.push_back({"refused lines, blank lines, CRLF", mixedLog(2, 3000, 400, true)});
  std::string cut = mixedLog(3, 2000, 300, true);
  // Takes off the last line's end and some characters before it, so the text stops without a line
  // feed.
  cut.resize(cut.size() - 7);
  all.push_back({"cut off mid-line", cut});
  std::string nul = mixedLog(4, 2000, 300, true);
  nul[nul.size() / 2] = '\0';
  nul[nul.size() / 3] = '\0';
  all.push_back({"NULs in the middle", nul});
  all.push_back({"refused from the start", "x\ty\tz\n" + mixedLog(5, 1500, 100, true)});
  // The last line has a stamp and one name but no second name, and no later line to supply it.
  all.push_back({"a stamp last", mixedLog(6, 1000, 100, false) + "2001-01-01 00:00:00\ta\n"});
  all.push_back({"nothing taken", "a\tb\tc\nd\te\tf\n"});
  all.push_back({"empty", ""});
  return all;
}

TEST(ParallelLoad, GivesWhatOnePassGivesForAnyPiecesAndThreads) {
  // Pools of one, two and fifteen threads take turns on the same texts; with five piece sizes and
  // two read sizes that makes 30 loads for each fixture.
  WorkerPool one(1), two(2), fifteen(15);
  for (const Fixture& fixture : fixtures()) {
    const ParsedRecords whole = parseRecords(fixture.text, kUtc);
    for (WorkerPool* pool : {&one, &two, &fifteen}) {
      // A piece of 1 byte is shorter than any record and 40 is about one line, so boundaries come
      // at nearly every line; 1 << 20 holds a whole fixture in one piece.
      for (size_t piece : {size_t{1}, size_t{40}, size_t{333}, size_t{4096}, size_t{1} << 20}) {
        for (size_t readBytes : {size_t{97}, size_t{1} << 16}) {
          SCOPED_TRACE(std::string(fixture.what) + ", " + std::to_string(pool->threads()) +
                       " threads, pieces of " + std::to_string(piece) + ", reads of " +
                       std::to_string(readBytes));
          LoadControl control;
          LoadedDataSet loaded = loadInPieces(fixture.text, *pool, piece, readBytes, control);
          ASSERT_EQ(loaded.readError, "");
          ASSERT_FALSE(loaded.cancelled);
          expectSame(loaded, whole);
          // The progress counters have to end at the true totals too, not just the result.
          EXPECT_EQ(control.recordsTaken(), whole.edges.size());
          EXPECT_EQ(control.bytesRead(), fixture.text.size());
        }
      }
    }
  }
}

TEST(ParallelLoad, AMillionNamesAreNumberedAsOnePassNumbersThem) {
  // Each name first seen in some piece, most of them again in later ones.
  std::string text;
  std::mt19937 random(7);
  // Worked out to give exactly a million names: a runs from 0 to 599999 and c from 1000000 down to
  // 600001. b and d are at most i, so they only repeat a name that some a has already brought in.
  // From i = 400000 on, c repeats as well.
  for (size_t i = 0; i < 600000; ++i) {
    const std::string a = std::to_string(i), b = std::to_string(random() % (i + 1));
    const std::string c = std::to_string(1000000 - i % 400000), d = std::to_string(random() % (i + 1));
    text.append("2005-06-07 08:09:10\tm").append(a).append("\tm").append(b).append("\n");
    text.append("2005-06-07 08:09:11\tm").append(c).append("\tm").append(d).append("\n");
  }
  ParsedRecords whole = parseRecords(text, kUtc);
  ASSERT_GE(whole.names.size(), 1000000u);
  WorkerPool two(2), fifteen(15);
  for (WorkerPool* pool : {&two, &fifteen}) {
    SCOPED_TRACE(std::to_string(pool->threads()) + " threads");
    LoadControl control;
    LoadedDataSet loaded = loadInPieces(text, *pool, 1 << 18, 1 << 20, control);
    expectSame(loaded, whole);
    // The table's own lookup holds after the merge.
    EXPECT_EQ(loaded.records.names.intern("m12345"), whole.names.intern("m12345"));
    // A name not yet in the table has to get the next free id. whole is only asked for its size
    // here, and interning the known m12345 above did not change that.
    EXPECT_EQ(loaded.records.names.intern("new one"), static_cast<int32_t>(whole.names.size()));
  }
}

TEST(ParallelLoad, APlainFileReadSideBySideGivesItsBytesUpToWhereItWasCutShort) {
  const std::string text = mixedLog(9, 240000, 3000, true);
  ASSERT_GT(text.size(), size_t{6} << 20);
  WorkerPool four(4);
  // The file as it was opened; by the time it is read it may have shrunk.
  // A read at a place that comes short in the middle (here of a stretch
  // that reads as nothing) ends what is taken side by side there; the
  // reading goes on from there one read after another.
  const size_t holeFrom = size_t{5} << 19, holeTo = size_t{3} << 20;
  for (size_t shrunkTo : {text.size(), text.size() * 2 / 3, size_t{3} << 20, size_t{0}}) {
    // The 0 in the list is not a size but the mark for the case with the stretch; the file then
    // keeps its full length.
    const bool hole = shrunkTo == 0;
    if (hole) shrunkTo = text.size();
    SCOPED_TRACE("shrunk to " + std::to_string(shrunkTo) + (hole ? ", a stretch reading short" : ""));
    // The place of the one-after-another reading. The last function of readAt moves it on by what
    // was taken side by side, so that read continues there without a gap or a repeat.
    size_t at = 0;
    // Atomic, because the parts are read on several threads at once.
    std::atomic<size_t> readsAt{0};
    auto read = [&](char* into, size_t size, std::string&) {
      // The inner min keeps the subtraction from wrapping round when at is already past the
      // shrunken end.
      const size_t n = std::min(size, shrunkTo - std::min(at, shrunkTo));
      text.copy(into, n, at);
      at += n;
      return static_cast<long>(n);
    };
    const ReadBytesAt readAt{
        [] { return true; },
        [&](char* into, size_t size, uint64_t offset, std::string&) -> long {
          ++readsAt;
          if (offset >= shrunkTo || (hole && offset >= holeFrom && offset < holeTo)) return 0;
          size_t n = std::min<size_t>(size, shrunkTo - offset);
          // A read that begins before the stretch stops at its edge, and one that begins inside it
          // gives 0. A read of 1 MiB at 2 MiB, for example, comes back with 512 KiB. The plain
          // read above knows nothing of the stretch, so the whole text can still be had.
          if (hole && offset < holeFrom) n = std::min<size_t>(n, holeFrom - offset);
          text.copy(into, n, offset);
          return static_cast<long>(n);
        },
        [&](uint64_t count) { at += count; }};
    LoadPieces pieces;
    pieces.pool = &four;
    LoadControl control;
    LoadedDataSet loaded =
        loadDataSetFrom(read, text.size(), SIZE_MAX, control, pieces, kUtc, {}, &readAt);
    ASSERT_EQ(loaded.readError, "");
    expectSame(loaded, parseRecords(text.substr(0, shrunkTo), kUtc));
    EXPECT_EQ(control.bytesRead(), shrunkTo);
    // Shows that reads at a place were really made; the plain read alone would give the same
    // records and hide that they were not.
    EXPECT_GT(readsAt.load(), 0u);
  }
  {
    // A part whose read fails fails the load, with its reason.
    size_t at = 0;
    auto read = [&](char* into, size_t size, std::string&) {
      const size_t n = std::min(size, text.size() - at);
      text.copy(into, n, at);
      at += n;
      return static_cast<long>(n);
    };
    // Only the reads at a place fail here, while the plain read would succeed. The load has to end
    // with the error and not fall back on the plain read.
    const ReadBytesAt failing{
        [] { return true; },
        [&](char*, size_t, uint64_t, std::string& error) -> long {
          error = "Input/output error";
          return -1;
        },
        [&](uint64_t count) { at += count; }};
    LoadPieces pieces;
    pieces.pool = &four;
    LoadControl control;
    EXPECT_EQ(loadDataSetFrom(read, text.size(), SIZE_MAX, control, pieces, kUtc, {}, &failing)
                  .readError,
              "Input/output error");
  }
  // And a real file, read by loadDataSet at the places of its parts.
  dynnet_test::TempDir dir;
  LoadControl control;
  LoadedDataSet loaded = loadDataSet(dir.write("log.tsv", text), SIZE_MAX, control, kUtc);
  ASSERT_EQ(loaded.readError, "");
  expectSame(loaded, parseRecords(text, kUtc));
}

TEST(ParallelLoad, CancelledAtAnyPointEndsCancelledWithNothing) {
  const std::string text = mixedLog(8, 60000, 5000, true);
  WorkerPool fifteen(15);
  // The first MiB is read before the format is chosen (256 reads), the
  // rounds after.
  const size_t reads = text.size() / 4096;
  // Keeps the fixed points of the list inside the text, so that each of them falls on a read that
  // still has bytes to give.
  ASSERT_GT(reads, 300u);
  for (size_t cancelAfter : {size_t{0}, size_t{5}, size_t{256}, size_t{262}, size_t{300}, reads - 1, reads}) {
    LoadControl control;
    size_t at = 0, count = 0;
    auto read = [&](char* into, size_t size, std::string&) {
      // count is the number of reads before this one, so 0 cancels in the very first. The last
      // value, reads, is the read after all the full ones of 4096 bytes, which gives the remainder
      // or the end: a cancel that late still has to leave nothing.
      if (count++ == cancelAfter) control.cancel();
      const size_t n = std::min({size_t{4096}, size, text.size() - at});
      text.copy(into, n, at);
      at += n;
      return static_cast<long>(n);
    };
    LoadPieces pieces;
    pieces.readBytes = 4096;
    pieces.pieceBytes = 4096;
    pieces.pool = &fifteen;
    LoadedDataSet loaded = loadDataSetFrom(read, text.size(), SIZE_MAX, control, pieces, kUtc);
    EXPECT_TRUE(loaded.cancelled) << cancelAfter;
    EXPECT_TRUE(loaded.records.edges.empty());
  }
  // And from another thread while the pieces are being read.
  for (int delay = 0; delay < 4; ++delay) {
    LoadControl control;
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(300 * delay));
      control.cancel();
    });
    LoadedDataSet loaded = loadInPieces(text, fifteen, 2048, 8192, control);
    // Joined before the block ends: the thread uses control, and destroying a std::thread that is
    // still joinable ends the program.
    canceller.join();
    // The cancel may come after the load has finished. Then the result has to be complete and
    // right; something in between is not allowed.
    if (!loaded.cancelled) expectSame(loaded, parseRecords(text, kUtc));
  }
}

// CSV and edge lists: records among a few busy names and many rare ones,
// so that names recur across pieces.
std::string listName(std::mt19937& random, size_t names) {
  std::string name = "p";
  name += std::to_string(random() % 4 == 0 ? random() % 6 : random() % names);
  return name;
}

// A CSV whose names are often quoted, holding line feeds, separators,
// doubled quotes and quotes that open nothing, with CRLF line ends now and
// then, and refused lines of every kind.
std::string quotedCsv(unsigned seed, size_t records, bool groups) {
  std::mt19937 random(seed);
  std::string text = groups ? "time,src,dst,sg,tg\n" : "time,source,target\n";
  auto name = [&]() -> std::string {
    const std::string plain = listName(random, 300);
    // Six draws in ten give a special form. Case 1 writes "p7, ""quoted""" for p7, which under CSV
    // quoting reads as p7, "quoted" with the comma inside the name. Cases 0, 2 and 5 put a line
    // feed inside the quotes, so a line feed alone does not show where a record ends.
    switch (random() % 10) {
      case 0: return "\"" + plain + "\nsecond line\"";
      case 1: return "\"" + plain + ", \"\"quoted\"\"\"";
      case 2: return "\"" + plain + "\n\"";
      case 3: return plain + "\"ordinary";
      case 4: return " \"" + plain + "\"tail\"";
      case 5: return "\t \"" + plain + "\nafter padding\"";
      default: return plain;
    }
  };
  for (size_t i = 0; i < records; ++i) {
    const char* end = random() % 5 == 0 ? "\r\n" : "\n";
    const std::string time = std::to_string(1000000 + i * 7);
    switch (random() % 25) {
      case 0: text += "bad time," + name() + "," + name(); break;
      case 1: text += time + "," + name(); break;
      case 2: text += time + ",," + name(); break;
      case 3: break;  // a blank line
      case 4: text += "2004-05-06T07:08:09Z," + name() + "," + name(); break;
      default: text += time + "," + name() + "," + name(); break;
    }
    // The group fields are added to every line, so with groups the blank line of case 3 becomes a
    // line of a comma and groups only. The target's group is a quoted empty field one time in six.
    if (groups) text += ",g" + std::to_string(random() % 4) + (random() % 6 == 0 ? ",\"\"" : ",h" + std::to_string(random() % 3));
    text += end;
  }
  return text;
}

// A whitespace list, the time last (SNAP) or first with classes
// (SocioPatterns), with comments, blank lines and refused lines.
std::string edgeList(unsigned seed, size_t records, bool timeFirst, uint64_t firstTime) {
  std::mt19937 random(seed);
  std::string text = "% a comment first\n";
  for (size_t i = 0; i < records; ++i) {
    const std::string time = std::to_string(firstTime + i * 20);
    const std::string a = listName(random, 200), b = listName(random, 200);
    const char* end = random() % 6 == 0 ? "\r\n" : "\n";
    // The first 120 lines are ordinary records; after them kinds 1 to 4 of 20 give a comment, a
    // record without a time, one with a bad time and a blank line.
    const unsigned kind = i < 120 ? 0 : random() % 20;
    switch (kind) {
      case 1: text += "# comment"; break;
      case 2: text += a + " " + b; break;
      case 3: text += a + "\t" + b + "\tnot-a-time"; break;
      case 4: break;
      default:
        if (timeFirst) {
          // A node's class is mostly its own, now and then another.
          auto cls = [&](const std::string& n) {
            // The class comes from the last character of the name, so a node normally keeps its
            // own: p7 ends in code 55, and 55 % 5 is 0, which gives A. One time in thirty X is
            // written instead, which puts the same node in two classes.
            return random() % 30 == 0 ? std::string("X") : std::string(1, static_cast<char>('A' + n.back() % 5));
          };
          text += time + "\t" + a + "\t" + b + "\t" + cls(a) + "\t" + cls(b);
        } else {
          text += a + " \t" + b + "  " + time;
        }
    }
    text += end;
  }
  return text;
}

struct ListFixture {
  const char* what;
  std::string text;
  // Used for the one pass and for the load in pieces alike; different options would make the two
  // results differ for reasons that have nothing to do with pieces.
  ReadOptions options;
};

ReadOptions withColumns(const char* columns, std::optional<DataFormat> format = std::nullopt) {
  ReadOptions options = kUtc;
  options.format = format;
  std::string why;
  options.columns = ColumnChoice::parse(columns, why);
  return options;
}

std::vector<ListFixture> listFixtures() {
  std::vector<ListFixture> all;
  all.push_back({"CSV, quoted line feeds, CRLF, bad lines", quotedCsv(11, 1500, false), kUtc});
  all.push_back({"CSV with group columns", quotedCsv(12, 1200, true),
                 withColumns("time,src,dst,sg,tg")});
  std::string unclosed = quotedCsv(13, 800, false);
  // The quote opens in the middle of the text. A piece that starts after it cannot tell from its
  // own bytes whether it lies inside a quoted field.
  unclosed.insert(unclosed.size() / 2, "\n9,\"never closed,");
  all.push_back({"CSV, a quote never closed", unclosed, kUtc});
  std::string headerless = quotedCsv(14, 900, false);
  // Drops the header with its line feed, so the first line is already a record. With no column
  // names to go by, the next fixtures give either the format or the columns by place.
  headerless.erase(0, headerless.find('\n') + 1);
  ReadOptions csv = kUtc;
  csv.format = DataFormat::Csv;
  all.push_back({"CSV without a header", headerless, csv});
  all.push_back({"CSV without a header, columns by place", headerless, withColumns("1,2,3")});
  // Blank lines stand before the header, one of them with CRLF. The places 1,3,2 swap source and
  // target against the order in the text.
  all.push_back({"CSV, columns by place, a header passed over", "\n\r\n" + quotedCsv(15, 600, false),
                 withColumns("1,3,2")});
  std::string semicolons = "\xEF\xBB\xBFts;from;to\r\n";
  for (int i = 0; i < 700; ++i) {
    // The times are a second apart in milliseconds, and each source name holds a line feed, so
    // every record spans two lines.
    semicolons += std::to_string(1600000000000LL + i * 1000) + ";\"a" + std::to_string(i % 37) +
                  "\n\";b" + std::to_string(i % 11) + "\r\n";
  }
  all.push_back({"CSV in milliseconds, semicolons, a byte order mark", semicolons, kUtc});
  all.push_back({"CSV, tab-separated, quoted tabs", [] {
                   std::string t = "source\ttarget\ttime\n";
                   for (int i = 0; i < 500; ++i) {
                     // The tab inside the quotes belongs to the name; the same character outside
                     // them separates fields.
                     t += "\"s\t" + std::to_string(i % 13) + "\"\t" + std::to_string(i % 7) + "\t" +
                          std::to_string(i) + "\n";
                   }
                   return t;
                 }(),
                 kUtc});
  all.push_back({"CSV, a header alone", "time,source,target\n\n", kUtc});
  all.push_back({"edge list, time last", edgeList(16, 1500, false, 1082000000), kUtc});
  all.push_back({"edge list in milliseconds", edgeList(17, 900, false, 1600000000000ULL), kUtc});
  all.push_back({"contact list with classes, some seen in two", edgeList(18, 1500, true, 20), kUtc});
  all.push_back({"edge list, columns chosen", edgeList(19, 700, false, 5), withColumns("3,2,1")});
  all.push_back({"edge list, columns by name (refused)", edgeList(20, 50, false, 5),
                 withColumns("time,source,target", DataFormat::EdgeList)});
  std::string cut = edgeList(21, 600, false, 1082000000);
  // Cuts inside the last line. An ordinary one that ends in 1082011980 and a line feed is left
  // with 1082011, still a number but another time, and both readings have to treat it alike.
  cut.resize(cut.size() - 4);
  all.push_back({"edge list cut off mid-line", cut, kUtc});
  return all;
}

TEST(ParallelLoad, CsvAndEdgeListsInTinyPiecesGiveWhatOnePassGives) {
  // On one or two threads the one pass reads them; on three and more, pieces.
  WorkerPool one(1), two(2), three(3), fifteen(15);
  for (const ListFixture& fixture : listFixtures()) {
    const ParsedRecords whole = parseRecords(fixture.text, fixture.options);
    // These texts are meant for the CSV and edge list readers; one taken for the native format
    // would test the wrong path without notice.
    ASSERT_NE(whole.report.format, DataFormat::Native) << fixture.what;
    for (WorkerPool* pool : {&one, &two, &three, &fifteen}) {
      for (size_t piece : {size_t{1}, size_t{9}, size_t{64}, size_t{4096}}) {
        // A step of 5 bytes is shorter than almost any record here, while 128 KiB is the value the
        // other tests use.
        for (size_t step : {size_t{5}, size_t{128} << 10}) {
          SCOPED_TRACE(std::string(fixture.what) + ", " + std::to_string(pool->threads()) +
                       " threads, pieces of " + std::to_string(piece) + ", steps of " +
                       std::to_string(step));
          LoadControl control;
          LoadedDataSet loaded = loadInPieces(fixture.text, *pool, piece, 97, control, fixture.options, step);
          ASSERT_EQ(loaded.readError, "");
          ASSERT_FALSE(loaded.cancelled);
          expectSame(loaded, whole);
          EXPECT_EQ(control.recordsTaken(), whole.edges.size());
        }
      }
    }
  }
}

}  // namespace
