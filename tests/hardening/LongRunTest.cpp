// Inputs too big and a play too long for the ordinary run: a 100 MiB file of
// a single line, a 100 MiB single field, a million distinct names, and the
// clock playing a data set at rate 0 for tens of thousands of ticks while its
// resident memory must stay where the first pass through the data left it.
//
// Label "long". They take several seconds and some 300 MB of /tmp and
// memory, so they run only when DYNNET_LONG_TESTS is set, and are skipped
// otherwise:
//
//   DYNNET_LONG_TESTS=1 ctest --test-dir build -L long
//
// DYNNET_LONG_RUN_TICKS=N plays N ticks instead of 20,000 (8,000,000 is
// about ten minutes at rate 0).
//
// The data sets are made from a fixed seed (HardeningData.h) and read in
// UTC; the dumps go to /dev/null, which the loader leaves out.

#include <gtest/gtest.h>

#include <QApplication>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "HardeningData.h"
#include "QtTestSupport.h"
#include "TestSupport.h"
#include "model/DynamicNetwork.h"
#include "platform/qt/OneShotTimer.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace {

bool longTestsWanted() { return std::getenv("DYNNET_LONG_TESTS") != nullptr; }

#define SKIP_UNLESS_LONG_TESTS_WANTED() \
  if (!longTestsWanted()) GTEST_SKIP() << "set DYNNET_LONG_TESTS to run it"

// Standard error on /dev/null while one lives: the loader then writes no dump.
class DumpLeftOut {
 public:
  DumpLeftOut() : saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~DumpLeftOut() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

double residentMiB() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  long size = 0, resident = 0;
  const bool read = statm != nullptr && std::fscanf(statm, "%ld %ld", &size, &resident) == 2;
  if (statm != nullptr) std::fclose(statm);
  return read ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
                    (1024.0 * 1024.0)
              : 0.0;
}

constexpr uint64_t kMiB = 1024 * 1024;

// How often `byte` occurs in the file at `path`.
int64_t countOf(const std::string& path, char byte) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  int64_t count = 0;
  char buffer[1 << 16];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    for (size_t i = 0; i < n; ++i) count += buffer[i] == byte;
  }
  std::fclose(file);
  return count;
}

struct BigInput {
  const char* name;
  std::function<void(const char* path)> write;
  std::function<void(const DynamicNetwork& model, const std::string& path)> check;
};

}  // namespace

// Each loads in a fresh model, whole, and can be played.
TEST(LongRun, BigInputsLoadWholeAndPlay) {
  SKIP_UNLESS_LONG_TESTS_WANTED();
  const BigInput inputs[] = {
      {"records on a single line, 100 MiB",
       [](const char* path) { hardening_data::writeMessages(path, 100 * kMiB, '\t', 50000); },
       // The scanner skips tabs as it skips line feeds: every record
       // (three tab-ended fields) is taken.
       [](const DynamicNetwork& model, const std::string& path) {
         EXPECT_EQ(model.edgeCount(), countOf(path, '\t') / 3);
         EXPECT_EQ(countOf(path, '\n'), 0);
         EXPECT_GT(model.nodeCount(), 1000);
       }},
      {"a single field of 100 MiB",
       [](const char* path) { hardening_data::writeOneField(path, 100 * kMiB); },
       [](const DynamicNetwork& model, const std::string&) {
         EXPECT_EQ(model.edgeCount(), 0);
         EXPECT_EQ(model.nodeCount(), 0);
       }},
      {"a million distinct names",
       [](const char* path) { hardening_data::writeDistinctNames(path, 1000000); },
       [](const DynamicNetwork& model, const std::string&) {
         EXPECT_EQ(model.edgeCount(), 500000);
         EXPECT_EQ(model.nodeCount(), 1000000);
         EXPECT_EQ(model.nameCount(), 1000000u);
       }},
  };
  dynnet_test::TempDir dir;
  const std::string path = dir.path() + "/big.tsv";
  for (const BigInput& input : inputs) {
    SCOPED_TRACE(input.name);
    input.write(path.c_str());
    DynamicNetwork model;
    {
      DumpLeftOut quiet;
      model.setPath(path);
    }
    EXPECT_EQ(model.path(), path);
    input.check(model, path);
    for (int tick = 0; tick < 3; ++tick) model.setTime(model.time() + 0.1);
    model.setTime(model.nextTimeInterval());
    if (model.edgeCount() > 0) {
      EXPECT_GE(model.time(), model.minTime());
      EXPECT_LE(model.time(), model.maxTime());
    }
    std::remove(path.c_str());
  }
}

// 100,000 edges among 5,000 people over 2,000 time stamps, played at rate 0
// through the view's own clock (the view not shown): every tick moves the
// clock's counter once, the time wraps to the start after each pass, and
// once the first pass is done the resident memory grows by no more than
// 4 MiB (or 2 %).
TEST(LongRun, PlayingAtRateZeroKeepsTheMemoryOfTheFirstPass) {
  SKIP_UNLESS_LONG_TESTS_WANTED();
  const char* wanted = std::getenv("DYNNET_LONG_RUN_TICKS");
  const long ticks = wanted != nullptr ? std::strtol(wanted, nullptr, 10) : 20000;
  ASSERT_GT(ticks, 0);
  dynnet_test::TempDir dir;
  const std::string path = dir.path() + "/play.tsv";
  hardening_data::writePlay(path.c_str(), 100000);

  DynamicNetwork model;
  {
    DumpLeftOut quiet;
    model.setPath(path);
  }
  ASSERT_EQ(model.edgeCount(), 100000);
  DynamicNetworkOpenGLView view;
  view.setModel(&model);
  view.setAnimationRate(0.0f);
  // The view's start-up tick ends its chain at once (not playing).
  ASSERT_TRUE(dynnet_test::waitUntil([] { return pendingOneShotTimers() == 0; }));

  long counted = 0, mismatches = 0, firstPass = 0;
  double afterFirstPass = 0.0;
  int32_t lastCounter = animationTickCounter();
  double lastTime = model.time();
  QObject::connect(&view, &DynamicNetworkOpenGLView::ticked, [&] {
    ++counted;
    if (animationTickCounter() == lastCounter) ++mismatches;
    lastCounter = animationTickCounter();
    if (firstPass == 0 && model.time() < lastTime) {
      firstPass = counted;
      afterFirstPass = residentMiB();
    }
    lastTime = model.time();
    if (counted >= ticks) view.stop();  // the chain ends at its next event
  });
  view.play();
  while (view.playing() || pendingOneShotTimers() > 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  const double atEnd = residentMiB();

  EXPECT_EQ(counted, ticks);
  EXPECT_EQ(mismatches, 0);
  ASSERT_GT(firstPass, 0) << "the play never wrapped to the start; play more ticks";
  EXPECT_LT(firstPass, ticks / 2) << "fewer than two passes through the data";
  const double growth = atEnd - afterFirstPass;
  EXPECT_FALSE(growth > 4.0 && growth > 0.02 * afterFirstPass)
      << afterFirstPass << " MiB after the first pass (tick " << firstPass << "), " << atEnd
      << " MiB after " << counted << " ticks";
}

// Headless: the offscreen platform, no display and no window shown.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  dynnet_test::setTimeZone("UTC0");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return dynnet_test::runAllTestsThenCheckLeaks();
}
