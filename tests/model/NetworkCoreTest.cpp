#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>
#include <vector>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "model/DynamicNetwork.h"

using dynnet_test::standardErrorOf;
using model_test::Edges;
using model_test::edgesOf;

TEST(NetworkCore, NewModelHasDefaultsAndLogsInOrder) {
  DynamicNetwork* network = nullptr;
  std::string log = standardErrorOf([&] { network = new DynamicNetwork(); });

  // "YYYY-MM-DD HH:MM:SS.mmm dynnet[pid] message", one line each.
  std::istringstream lines(log);
  const std::string tag = " dynnet[" + std::to_string(getpid()) + "] ";
  for (const char* message : {"Init network!", "Init regions!"}) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << log;
    ASSERT_EQ(line.size(), 23 + tag.size() + std::string(message).size()) << line;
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

TEST(NetworkCore, TimespanTruncatesTowardZeroAndIsZeroOutsideThirtyTwoBits) {
  struct Case {
    std::vector<double> times;
    int32_t span;
  };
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
