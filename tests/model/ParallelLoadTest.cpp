// The native load in rounds of pieces on several threads against the one
// pass over the whole text: the same edges, ids, names and report, for any
// piece size and any count of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ModelTestSupport.h"
#include "model/DataSetLoad.h"
#include "model/RecordParser.h"
#include "model/WorkerPool.h"

namespace {

const ReadOptions kUtc(std::nullopt, TimeZone::utc());

std::vector<std::string> namesOf(const ParsedRecords& records) {
  std::vector<std::string> names;
  for (size_t id = 0; id < records.names.size(); ++id) {
    names.emplace_back(records.names.name(static_cast<int32_t>(id)));
  }
  return names;
}

// The text read `readBytes` at a time, in pieces of about `pieceBytes`.
LoadedDataSet loadInPieces(const std::string& text, WorkerPool& pool, size_t pieceBytes,
                           size_t readBytes, LoadControl& control) {
  size_t at = 0;
  auto read = [&](char* into, size_t size, std::string&) {
    const size_t n = std::min({readBytes, size, text.size() - at});
    text.copy(into, n, at);
    at += n;
    return static_cast<long>(n);
  };
  LoadPieces pieces;
  pieces.readBytes = readBytes;
  pieces.pieceBytes = pieceBytes;
  pieces.pool = &pool;
  return loadDataSetFrom(read, text.size(), SIZE_MAX, control, pieces, kUtc);
}

void expectSame(const LoadedDataSet& loaded, const ParsedRecords& whole) {
  const ParsedRecords& got = loaded.records;
  EXPECT_EQ(model_test::loadedEdges(loaded), model_test::inTimeOrder(whole.edges));
  EXPECT_EQ(namesOf(got), namesOf(whole));
  EXPECT_EQ(got.linesNotTaken, whole.linesNotTaken);
  EXPECT_EQ(got.report.format, whole.report.format);
  EXPECT_EQ(got.report.recordsTaken, whole.report.recordsTaken);
  EXPECT_EQ(got.report.linesNotTaken, whole.report.linesNotTaken);
  EXPECT_EQ(got.report.firstLineNotTaken, whole.report.firstLineNotTaken);
  EXPECT_EQ(got.report.reason, whole.report.reason);
  EXPECT_EQ(got.report.notes, whole.report.notes);
}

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
    const size_t n = random() % 4 == 0 ? random() % 8 : random() % names;
    std::string named = "n";
    named.append(std::to_string(n));
    return named;
  };
  for (size_t i = 0; i < records; ++i) {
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
  cut.resize(cut.size() - 7);
  all.push_back({"cut off mid-line", cut});
  std::string nul = mixedLog(4, 2000, 300, true);
  nul[nul.size() / 2] = '\0';
  nul[nul.size() / 3] = '\0';
  all.push_back({"NULs in the middle", nul});
  all.push_back({"refused from the start", "x\ty\tz\n" + mixedLog(5, 1500, 100, true)});
  all.push_back({"a stamp last", mixedLog(6, 1000, 100, false) + "2001-01-01 00:00:00\ta\n"});
  all.push_back({"nothing taken", "a\tb\tc\nd\te\tf\n"});
  all.push_back({"empty", ""});
  return all;
}

TEST(ParallelLoad, GivesWhatOnePassGivesForAnyPiecesAndThreads) {
  WorkerPool one(1), two(2), fifteen(15);
  for (const Fixture& fixture : fixtures()) {
    const ParsedRecords whole = parseRecords(fixture.text, kUtc);
    for (WorkerPool* pool : {&one, &two, &fifteen}) {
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
    EXPECT_EQ(loaded.records.names.intern("new one"), static_cast<int32_t>(whole.names.size()));
  }
}

TEST(ParallelLoad, CancelledAtAnyPointEndsCancelledWithNothing) {
  const std::string text = mixedLog(8, 60000, 5000, true);
  WorkerPool fifteen(15);
  // The first MiB is read before the format is chosen (256 reads), the
  // rounds after.
  const size_t reads = text.size() / 4096;
  ASSERT_GT(reads, 300u);
  for (size_t cancelAfter : {size_t{0}, size_t{5}, size_t{256}, size_t{262}, size_t{300}, reads - 1, reads}) {
    LoadControl control;
    size_t at = 0, count = 0;
    auto read = [&](char* into, size_t size, std::string&) {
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
    canceller.join();
    if (!loaded.cancelled) expectSame(loaded, parseRecords(text, kUtc));
  }
}

}  // namespace
