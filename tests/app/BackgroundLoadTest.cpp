// A data set read on a thread of its own and installed afterwards gives the
// model and the dump that setPath gives; a load let go of is never installed.

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "app/BackgroundLoad.h"
#include "model/DynamicNetwork.h"
#include "platform/RandomSeed.h"

namespace {

unsigned fixedSeed() { return 12345u; }

// A model with a layout counter and a fixed seeder of its own, so that two
// of them place their nodes alike.
struct SeededModel {
  SeededModel() { seeder.setSource(&fixedSeed); }
  RepelCounter counter;
  RandomSeeder seeder;
  DynamicNetwork model{counter, seeder};
};

void expectSameModel(DynamicNetwork& a, DynamicNetwork& b) {
  EXPECT_EQ(a.path(), b.path());
  EXPECT_EQ(a.loadError(), b.loadError());
  EXPECT_EQ(a.loadOutcome().kind, b.loadOutcome().kind);
  EXPECT_EQ(a.loadOutcome().problem(), b.loadOutcome().problem());
  EXPECT_EQ(a.uniqueNames(), b.uniqueNames());
  EXPECT_EQ(a.data(), b.data());
  EXPECT_EQ(a.time(), b.time());
  EXPECT_EQ(a.minTime(), b.minTime());
  EXPECT_EQ(a.maxTime(), b.maxTime());
  ASSERT_EQ(a.nodes().size(), b.nodes().size());
  for (size_t i = 0; i < a.nodes().size(); ++i) {
    EXPECT_EQ(a.nodes()[i].x, b.nodes()[i].x) << i;
    EXPECT_EQ(a.nodes()[i].y, b.nodes()[i].y) << i;
    EXPECT_EQ(a.nodes()[i].neighbors, b.nodes()[i].neighbors) << i;
  }
}

// Loads in the background and takes the result when the loading thread
// says it is in (its `finished`, once), as the window does.
LoadedDataSet loadInBackground(const std::string& path, size_t readLimit) {
  std::promise<void> said;
  std::atomic<int> times{0};
  BackgroundLoad load(path, readLimit, {}, [&] {
    if (times++ == 0) said.set_value();
  });
  said.get_future().wait();
  EXPECT_TRUE(load.finished());
  LoadedDataSet taken = load.take();
  EXPECT_EQ(times.load(), 1);
  return taken;
}

}  // namespace

TEST(BackgroundLoad, GivesTheModelThatSetPathGives) {
  dynnet_test::setTimeZone("UTC0");
  dynnet_test::TempDir dir;
  const std::vector<std::string> paths = {
      dynnet_test::fixturePath("example.tsv"), dynnet_test::fixturePath("crlf.tsv"),
      dynnet_test::fixturePath("cutoff.tsv"),  dynnet_test::fixturePath("bytes.tsv"),
      dynnet_test::fixturePath("empty.tsv"),   dir.path() + "/no-such-file.tsv",
      dir.path(),  // a folder
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    SeededModel direct, background;
    const std::string directDump = dynnet_test::standardErrorOf([&] { direct.model.setPath(path); });
    // The loading thread writes the dump, whole, before it hands the data
    // set over; the install on the model's thread writes nothing more.
    LoadedDataSet loaded;
    const std::string backgroundDump =
        dynnet_test::standardErrorOf([&] { loaded = loadInBackground(path, background.model.readLimit()); });
    EXPECT_FALSE(loaded.cancelled);
    const std::string installDump = dynnet_test::standardErrorOf(
        [&] { background.model.installLoaded(path, std::move(loaded)); });
    EXPECT_EQ(backgroundDump, directDump);
    EXPECT_EQ(installDump, "");
    expectSameModel(background.model, direct.model);
  }
}

TEST(BackgroundLoad, ALoadLetGoOfOrCancelledChangesNothing) {
  dynnet_test::setTimeZone("UTC0");
  const std::string path = dynnet_test::fixturePath("example.tsv");
  SeededModel held, reference;
  dynnet_test::standardErrorOf([&] {
    held.model.setPath(path);
    reference.model.setPath(path);
  });

  // Cancelled before the thread has looked: whatever it then gives is a
  // cancelled load, which the model does not take.
  auto load = std::make_unique<BackgroundLoad>(dynnet_test::fixturePath("crlf.tsv"), held.model.readLimit());
  load->cancel();
  while (!load->finished()) std::this_thread::yield();
  LoadedDataSet loaded = load->take();
  EXPECT_TRUE(loaded.cancelled);
  held.model.installLoaded(dynnet_test::fixturePath("crlf.tsv"), std::move(loaded));
  expectSameModel(held.model, reference.model);
  // Taken twice, nothing is left to take.
  EXPECT_TRUE(load->take().cancelled);

  // Let go of while it runs: the owner goes on at once and nothing is left
  // behind.
  for (int i = 0; i < 20; ++i) BackgroundLoad(path, held.model.readLimit());
  while (BackgroundLoad::unfinishedLoads() > 0) std::this_thread::yield();
  expectSameModel(held.model, reference.model);
}
