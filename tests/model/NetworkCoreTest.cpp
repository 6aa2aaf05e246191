/*
 * Tests the basic state of DynamicNetwork and the time-ordered edge store behind it. Edges go in
 * through addEdgeFrom or straight into an EdgeStore, and are read back to check that they are
 * sorted by time, with equal times in the order of adding. Adding edges creates no nodes, and the
 * timespan is read only after update() has run. Calls that may log are wrapped in standardErrorOf,
 * which gives their output as text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>
#include <vector>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "model/DynamicNetwork.h"
#include "model/EdgeStore.h"

using dynnet_test::standardErrorOf;
using model_test::Edges;
using model_test::edgesOf;

TEST(NetworkCore, NewModelHasDefaultsAndLogsInOrder) {
  DynamicNetwork* network = nullptr;
  // The network is built inside the capture because the constructor itself logs, and held by
  // pointer so that it can still be examined afterwards.
  std::string log = standardErrorOf([&] { network = new DynamicNetwork(); });

  // "YYYY-MM-DD HH:MM:SS.mmm dynnet[pid] message", one line each.
  std::istringstream lines(log);
  const std::string tag = " dynnet[" + std::to_string(getpid()) + "] ";
  for (const char* message : {"Init network!", "Init regions!"}) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << log;
    ASSERT_EQ(line.size(), 23 + tag.size() + std::string(message).size()) << line;
    // The stamp takes 23 characters: 10 for the date, a space and 12 for the time. The positions
    // left out (4, 7, 10, 13, 16 and 19) hold the separators.
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u, 20u, 21u, 22u}) {
      EXPECT_TRUE(isdigit(static_cast<unsigned char>(line[i]))) << line;
    }
    EXPECT_EQ(line.substr(23), tag + message);
  }
  EXPECT_EQ(lines.peek(), EOF) << log;

  EXPECT_FALSE(network->path().has_value());
  EXPECT_EQ(network->edgeCount(), 0);
  EXPECT_EQ(network->nodeCount(), 0);
  EXPECT_EQ(network->timespan(), 0);
  EXPECT_EQ(network->time(), 0.0);
  EXPECT_EQ(network->minTime(), 0.0);
  EXPECT_EQ(network->maxTime(), 0.0);
  EXPECT_EQ(network->initRegion(), (Rect{{0, 0}, {1, 1}}));
  EXPECT_EQ(network->repelForce(), 0.00004f);
  EXPECT_EQ(network->repelFrameSkip(), 20);
  EXPECT_EQ(network->springConstant(), 2.0f);
  EXPECT_EQ(network->model(), network);
  delete network;
}

TEST(NetworkCore, EqualTimesKeepTheOrderOfAdding) {
  DynamicNetwork network;
  network.addEdgeFrom(0, 1, 100.0);
  network.addEdgeFrom(2, 3, 100.0);
  network.addEdgeFrom(4, 5, 50.0);
  network.addEdgeFrom(6, 7, 100.0);
  network.addEdgeFrom(0, 1, 100.0);  // a repeat counts as an edge of its own
  network.addEdgeFrom(8, 9, 200.0);
  network.addEdgeFrom(1, 2, 100.0);  // after every 100, before the later time

  EXPECT_EQ(edgesOf(network), (Edges{{50.0, 4, 5}, {100.0, 0, 1}, {100.0, 2, 3}, {100.0, 6, 7},
                                     {100.0, 0, 1}, {100.0, 1, 2}, {200.0, 8, 9}}));
  EXPECT_EQ(network.edgeCount(), 7);
  EXPECT_EQ(network.nodeCount(), 0);  // adding an edge makes no node
}

// The store's bounds by time, as indices into its span of edges, and the
// same read through its multimap names.
TEST(NetworkCore, TheStoreFindsATimesEdgesByLowerAndUpperBound) {
  EdgeStore store({{100.0, 0, 1}, {50.0, 4, 5}, {100.0, 2, 3}, {200.0, 8, 9}});
  // The returned index is where the edge landed: one edge at 50 and two at 100 come before it, and
  // the edge at 200 moves from 3 to 4.
  EXPECT_EQ(store.add(100.0, 6, 7), 3u);  // after every 100, before the later time
  ASSERT_EQ(store.size(), 5u);
  EXPECT_EQ(store.edges()[0], (RecordEdge{50.0, 4, 5}));  // sorted by time, stably
  EXPECT_EQ(store.edges()[3], (RecordEdge{100.0, 6, 7}));
  const struct {
    double time;
    size_t lower, upper;
  } rows[] = {{10.0, 0, 0}, {50.0, 0, 1}, {99.0, 1, 1}, {100.0, 1, 4}, {200.0, 4, 5}, {300.0, 5, 5}};
  // A time without edges has equal bounds, so its count is 0: 99 gives 1 and 1, the place where it
  // would go. Past the last edge both bounds are the size, 5.
  for (const auto& row : rows) {
    EXPECT_EQ(store.lowerBound(row.time), row.lower) << row.time;
    EXPECT_EQ(store.upperBound(row.time), row.upper) << row.time;
    EXPECT_EQ(store.lower_bound(row.time) - store.begin(), static_cast<std::ptrdiff_t>(row.lower));
    EXPECT_EQ(store.count(row.time), row.upper - row.lower);
  }
}

TEST(NetworkCore, TimespanTruncatesTowardZeroAndIsZeroOutsideThirtyTwoBits) {
  struct Case {
    std::vector<double> times;
    int32_t span;
  };
  // 90.9 seconds are cut to 90. The fourth row spans exactly 2147483647, the largest 32-bit value,
  // and is kept, while 3e9 - 1 does not fit and gives 0. With no edge the difference is -1e50,
  // which is out of range as well.
  const Case cases[] = {
      {{100.0, 190.9}, 90},
      {{100.0, 100.0}, 0},
      {{}, 0},                      // no edge: minTime 1e50, maxTime 0
      {{0.5, 2147483647.5}, 2147483647},
      {{1.0, 3e9}, 0},              // longer than a 32-bit count of seconds
  };
  for (const Case& c : cases) {
    DynamicNetwork network;
    for (double t : c.times) network.addEdgeFrom(0, 1, t);
    standardErrorOf([&] { network.update(); });
    EXPECT_EQ(network.timespan(), c.span) << c.times.size();
  }
}
