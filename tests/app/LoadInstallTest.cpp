// What the end of a background load does away from the model's thread: the
// loading thread's preparation of the install (the store, the dump), and
// the timeline counted by bisection of a store in time order.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "app/Timeline.h"
#include "model/DataSetLoad.h"
#include "model/Dump.h"
#include "platform/FileText.h"

namespace {

std::vector<uint64_t> countsOf(const TimelineBuckets& buckets) {
  std::vector<uint64_t> counts;
  for (int i = 0; i < buckets.bucketCount(); ++i) counts.push_back(buckets.count(i));
  return counts;
}

// What dumpEdgeStore(data, fd, stop) writes into a file, and whether it
// says it wrote it whole.
std::pair<std::string, bool> dumpInto(const std::string& path, const EdgeStore& data,
                                      const std::function<bool()>& stop) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  const bool whole = dumpEdgeStore(data, fd, stop);
  close(fd);
  return {readFileText(path).text.value_or(std::string()), whole};
}

}  // namespace

TEST(LoadInstall, CountingTimesInOrderGivesWhatAPassGives) {
  // Sorted times, counted by bisection of each bucket's run and by a look
  // at every time: runs that cross bucket ends, times on a bucket's first
  // time and just before it, times outside the range at both ends.
  const TimelineBuckets awkward(983700000.0, 983705400.0, 777);
  std::vector<double> edges;
  for (int bucket = 0; bucket < awkward.bucketCount(); bucket += 5) {
    const double start = awkward.bucketStart(bucket);
    edges.insert(edges.end(), {std::nextafter(start, 0.0), start, start, start + 0.5});
  }
  edges.insert(edges.end(), {983600000.0, 983699999.0, 983705400.0, 983705400.0, 983705401.0});
  std::sort(edges.begin(), edges.end());
  const struct {
    const char* what;
    double minTime, maxTime;
    int bucketCount;
    std::vector<double> times;
  } cases[] = {
      {"ends of the range", 0, 10, 5, {0, 1.999, 2, 9.999, 10}},
      {"outside the range at both ends", 100, 110, 2, {99.9, 104.9, 105, 105, 110.1}},
      {"one instant is one bucket", 7, 7, 50, {6, 7, 7, 7, 8}},
      {"every time in one bucket", 0, 10, 5, {3, 3, 3, 3}},
      {"no times", 0, 10, 5, {}},
      {"no buckets asked", 0, 10, 0, {5}},
      {"bucket ends no round number", 983700000.0, 983705400.0, 777, edges},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    const auto timeOf = [](double t) { return t; };
    const TimelineBuckets pass = countRecords(row.times, row.minTime, row.maxTime, row.bucketCount, timeOf);
    const TimelineBuckets inOrder =
        countRecordsInOrder(row.times, row.minTime, row.maxTime, row.bucketCount, timeOf);
    EXPECT_EQ(countsOf(inOrder), countsOf(pass));
    EXPECT_EQ(inOrder.peak(), pass.peak());
  }
}

TEST(LoadInstall, ALoadCancelledBeforeItsDumpWritesNoneAndEndsCancelled) {
  dynnet_test::setTimeZone("UTC0");
  LoadControl control;
  LoadedDataSet loaded = loadDataSet(dynnet_test::fixturePath("example.tsv"), size_t{1} << 30, control);
  ASSERT_FALSE(loaded.cancelled);
  ASSERT_FALSE(loaded.prepared.store.empty());
  control.cancel();
  const std::string written = dynnet_test::standardErrorOf([&] { prepareInstall(loaded, control); });
  EXPECT_EQ(written, "");
  EXPECT_TRUE(loaded.cancelled);
  EXPECT_FALSE(loaded.prepared.ready);
}

TEST(LoadInstall, AFileThatGaveNoDataSetIsLeftAsItWas) {
  // Neither a file that could not be read nor one that gave no data set is
  // prepared or dumped: the install ends them as it always has.
  dynnet_test::TempDir dir;
  LoadControl control;
  for (const std::string& path : {dir.path() + "/no-such-file.tsv", dir.path()}) {
    SCOPED_TRACE(path);
    LoadedDataSet loaded = loadDataSet(path, size_t{1} << 30, control);
    ASSERT_FALSE(loaded.readError.empty());
    const std::string written = dynnet_test::standardErrorOf([&] { prepareInstall(loaded, control); });
    EXPECT_EQ(written, "");
    EXPECT_FALSE(loaded.prepared.ready);
    EXPECT_FALSE(loaded.cancelled);
  }
}

TEST(LoadInstall, ADumpAskedToStopEndsAfterAWholeBlock) {
  // Enough lines for several 64 KiB blocks.
  std::vector<RecordEdge> edges;
  for (int32_t i = 0; i < 20000; ++i) edges.push_back({983700000.0 + i, i, i + 1});
  const EdgeStore data(std::move(edges));
  dynnet_test::TempDir dir;
  const std::string path = dir.path() + "/dump";
  const auto [whole, wroteWhole] = dumpInto(path, data, [] { return false; });
  EXPECT_TRUE(wroteWhole);
  EXPECT_EQ(whole, dynnet_test::standardErrorOf([&] { dumpEdgeStore(data, STDERR_FILENO); }));

  const struct {
    int blocksBeforeStop;
  } cases[] = {{0}, {1}, {2}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.blocksBeforeStop);
    int asked = 0;
    const auto [part, partWhole] = dumpInto(path, data, [&] { return asked++ >= row.blocksBeforeStop; });
    EXPECT_FALSE(partWhole);
    EXPECT_LE(part.size(), size_t{64} * 1024 * static_cast<size_t>(row.blocksBeforeStop));
    EXPECT_EQ(whole.compare(0, part.size(), part), 0);  // the dump's first bytes
    if (row.blocksBeforeStop == 0) {
      EXPECT_EQ(part, "");
    } else {
      // A block may go out early (no line waits past 50 ms), never torn.
      ASSERT_FALSE(part.empty());
      EXPECT_LT(part.size(), whole.size());
      EXPECT_EQ(part.back(), '\n');
    }
  }
}
