#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "model/DynamicNetwork.h"
#include "platform/RandomSeed.h"

using dynnet_test::fixturePath;
using dynnet_test::setTimeZone;
using dynnet_test::standardErrorOf;
using dynnet_test::TempDir;
using model_test::Edges;
using model_test::edgesOf;

namespace {

using Names = std::vector<std::string>;

constexpr double k20010304_100000 = 983700000.0;  // 2001-03-04 10:00:00 UTC

Names namesOf(DynamicNetwork& network) {
  Names names;
  for (const auto& [id, name] : network.uniqueNames()) {
    EXPECT_EQ(id, static_cast<int32_t>(names.size()));
    names.push_back(name);
  }
  return names;
}

std::string load(DynamicNetwork& network, const std::string& path) {
  return standardErrorOf([&] { network.setPath(path); });
}

class Loader : public testing::Test {
 protected:
  void SetUp() override {
    setTimeZone("UTC0");
    standardErrorOf([&] { network = std::make_unique<DynamicNetwork>(); });
  }
  void TearDown() override { setRandomSeedSource(nullptr); }

  std::unique_ptr<DynamicNetwork> network;
};

}  // namespace

TEST_F(Loader, ExampleGivesIdsInOrderOfAppearanceAndDumpsTheStore) {
  const std::string dump = load(*network, fixturePath("example.tsv"));

  EXPECT_EQ(dump,
            "Data:\n"
            "9.837e+08\t0\t1\n"
            "9.837e+08\t1\t2\n"
            "9.83705e+08\t0\t2\n");
  EXPECT_EQ(namesOf(*network), (Names{"alpha", "beta", "gamma"}));
  EXPECT_EQ(network->edgeCount(), 3);
  EXPECT_EQ(network->nodeCount(), 3);
  EXPECT_EQ(network->timespan(), 5400);
  EXPECT_EQ(network->path(), fixturePath("example.tsv"));

  // The model stands at its earliest stamp with that stamp's edges active,
  // and no layout step ran on the way.
  EXPECT_EQ(network->time(), k20010304_100000);
  EXPECT_EQ(network->minTime(), k20010304_100000);
  EXPECT_EQ(layoutRepelCounter(), 0);
  const std::vector<std::vector<uint32_t>> lists = {{1}, {2}, {}};
  for (size_t i = 0; i < lists.size(); ++i) {
    const Node& node = network->nodes()[i];
    EXPECT_EQ(node.neighbors, lists[i]);
    EXPECT_GE(node.x, 0.0f);
    EXPECT_LE(node.x, 1.0f);
    EXPECT_EQ(network->prevNodes()[i].x, node.x);
    EXPECT_EQ(network->prevPrevNodes()[i].y, node.y);
  }
}

TEST_F(Loader, WithStandardErrorOnTheNullDeviceTheDumpIsLeftOutAndNothingElse) {
  const int saved = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(saved, 0);
  ASSERT_GE(null, 0);
  dup2(null, STDERR_FILENO);
  network->setPath(fixturePath("example.tsv"));
  dup2(saved, STDERR_FILENO);
  close(null);
  close(saved);

  EXPECT_EQ(network->nodeCount(), 3);
  EXPECT_EQ(network->edgeCount(), 3);
  EXPECT_EQ(network->minTime(), k20010304_100000);
  EXPECT_EQ(network->maxTime(), k20010304_100000 + 5400);
  EXPECT_EQ(network->nodes()[0].neighbors, std::vector<uint32_t>{1});
}

TEST_F(Loader, ReadsFieldsAsTheScannerFindsThem) {
  const double t = k20010304_100000;
  const double cutoff = 852076800.0;  // 1997-01-01 00:00:00 UTC
  struct Case {
    const char* file;
    Names names;
    Edges edges;
  };
  const Case cases[] = {
      {"blank-lines-no-final-newline.tsv", {"alpha", "beta"}, {{t, 0, 1}, {t + 1, 1, 0}}},
      {"doubled-tabs.tsv", {"alpha", "beta"}, {{t, 0, 1}}},
      // leading white space is dropped, trailing white space stays
      {"name-spaces.tsv", {"alpha", "beta", "alpha "}, {{t, 0, 1}, {t, 2, 1}}},
      // a carriage return before the line feed belongs to the target
      {"crlf.tsv", {"alpha", "beta\r", "beta", "alpha\r"}, {{t, 0, 1}, {t + 1, 2, 3}}},
      // the target comes from the next line, whose rest is then passed over
      {"short-line.tsv",
       {"alpha", "2001-03-04 10:00:01", "delta", "epsilon"},
       {{t, 0, 1}, {t + 2, 2, 3}}},
      // a fourth field stood last on its line and takes the next line with it
      {"long-line.tsv", {"alpha", "beta", "zeta", "eta"}, {{t, 0, 1}, {t + 2, 2, 3}}},
      {"heading-without-tabs.tsv", {"gamma", "delta"}, {{t + 1, 0, 1}}},
      {"cutoff.tsv",
       {"midnight", "first", "alpha", "beta"},
       {{cutoff, 0, 1}, {cutoff + 86400, 2, 3}}},
      {"self-loop.tsv", {"self"}, {{t, 0, 0}}},
      // a record cut short by the end of the text is not taken
      {"cut-short.tsv", {"alpha", "beta"}, {{t, 0, 1}}},
      // one-digit fields, impossible dates and trailing characters are no stamps
      {"bad-stamps.tsv", {"alpha", "beta"}, {{t, 0, 1}}},
      // bytes outside ASCII, NUL included, are kept as they are
      {"bytes.tsv",
       {"Zo\xc3\xab", std::string("na\0me", 5), "\xff\xfe"},
       {{t, 0, 1}, {t + 1, 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DynamicNetwork& model = *network;
    load(model, fixturePath(c.file));
    EXPECT_EQ(namesOf(model), c.names);
    EXPECT_EQ(edgesOf(model), c.edges);
    EXPECT_EQ(model.nodeCount(), static_cast<int32_t>(c.names.size()));
  }
}

TEST_F(Loader, TimeStampsAreLocalTimeAndTheCutoffIsLocalMidnight) {
  setTimeZone("EST5EDT,M3.2.0,M11.1.0");
  load(*network, fixturePath("example.tsv"));
  EXPECT_EQ(network->minTime(), k20010304_100000 + 5 * 3600);

  load(*network, fixturePath("cutoff.tsv"));
  EXPECT_EQ(network->minTime(), 852076800.0 + 5 * 3600);
  EXPECT_EQ(namesOf(*network).front(), "midnight");
}

TEST_F(Loader, PlacesEachNewNodeDrawingYBeforeX) {
  setRandomSeedSource([] { return 4242u; });
  network->setInitRegion(Rect{{10, 20}, {2, 4}});
  load(*network, fixturePath("example.tsv"));

  srandom(4242);
  for (const Node& node : network->nodes()) {
    const float y = 20.0f + 4.0f * randomFraction();
    const float x = 10.0f + 2.0f * randomFraction();
    EXPECT_EQ(node.x, x);
    EXPECT_EQ(node.y, y);
  }
}

TEST_F(Loader, EveryLoadSeedsAnew) {
  load(*network, fixturePath("example.tsv"));
  const float first = network->nodes()[0].x;
  load(*network, fixturePath("example.tsv"));
  EXPECT_NE(network->nodes()[0].x, first);
}

TEST_F(Loader, ASecondFileReplacesTheFirstWithIdsFromZero) {
  load(*network, fixturePath("example.tsv"));
  load(*network, fixturePath("doubled-tabs.tsv"));
  EXPECT_EQ(namesOf(*network), (Names{"alpha", "beta"}));
  EXPECT_EQ(edgesOf(*network), (Edges{{k20010304_100000, 0, 1}}));
  EXPECT_EQ(network->nodeCount(), 2);
  EXPECT_EQ(network->prevNodes().size(), 2u);
}

TEST_F(Loader, UnreadablePathsKeepEdgesAndNodesButNotNames) {
  load(*network, fixturePath("example.tsv"));
  const float x = network->nodes()[0].x;
  TempDir dir;
  for (const std::string& path : {dir.path() + "/missing.tsv", dir.path(), std::string()}) {
    EXPECT_EQ(load(*network, path), "");
    EXPECT_EQ(network->path(), path);
    EXPECT_TRUE(network->uniqueNames().empty());
    EXPECT_EQ(network->edgeCount(), 3);
    EXPECT_EQ(network->nodeCount(), 3);
    EXPECT_EQ(network->nodes()[0].x, x);
    EXPECT_EQ(network->time(), k20010304_100000);
  }
}

TEST_F(Loader, EmptyFileLeavesAnEmptyNetworkWithItsOddTimeRange) {
  load(*network, fixturePath("example.tsv"));
  EXPECT_EQ(load(*network, fixturePath("empty.tsv")), "Data:\n");
  EXPECT_EQ(network->edgeCount(), 0);
  EXPECT_EQ(network->nodeCount(), 0);
  EXPECT_EQ(network->minTime(), 1e50);
  EXPECT_EQ(network->maxTime(), 0.0);
  EXPECT_EQ(network->time(), 1e50);
  EXPECT_EQ(network->timespan(), 0);
  EXPECT_EQ(network->nextTimeInterval(), 1e50);
}

TEST_F(Loader, GarbageAndHugeLinesStillGiveTheReadableRecords) {
  TempDir dir;
  const std::string record = "2001-03-04 10:00:00\tafter\tnoise\n";

  std::mt19937 bytes(7);
  std::string garbage(64 * 1024, '\0');
  for (char& c : garbage) {
    c = static_cast<char>(bytes());
    if (c == '\n') c = ' ';  // one refused line: the record after it stands alone
  }
  std::string hugeLine(10 * 1024 * 1024, 'x');

  const std::string files[] = {
      dir.write("garbage.tsv", garbage + "\tpad\tpad\n" + record),
      dir.write("huge-line.tsv", hugeLine + "\tmore\n" + record),
      dir.write("huge-name.tsv", "2001-03-04 10:00:00\t" + hugeLine + "\tnoise\n" + record),
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    load(*network, file);
    ASSERT_GE(network->edgeCount(), 1);
    const auto [source, target] = std::prev(network->data().end())->second;
    EXPECT_EQ(network->uniqueNames()[source], "after");
    EXPECT_EQ(network->uniqueNames()[target], "noise");
  }
  EXPECT_EQ(namesOf(*network).front().size(), hugeLine.size());
}
