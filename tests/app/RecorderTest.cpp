// The recording's own parts, with no display server: the date-time text of
// a frame's corner and its drawing, and the fixed seed of --seed.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cmath>
#include <limits>
#include <vector>

#include "TestSupport.h"
#include "app/Recorder.h"
#include "model/DynamicNetwork.h"
#include "platform/RandomSeed.h"

namespace {

std::vector<Point> positionsAfterLoading(const std::string& path) {
  DynamicNetwork model;
  dynnet_test::standardErrorOf([&] { model.setPath(path); });
  std::vector<Point> positions;
  for (const Node& node : model.nodes()) positions.push_back({node.x, node.y});
  return positions;
}

}  // namespace

TEST(Recorder, ClockTextIsTheModelTimeInTheGivenZoneInWholeSeconds) {
  const struct {
    const char* tz;
    bool utc;  // --utc; else the local zone
    bool naming;
    double time;
    const char* text;
  } cases[] = {
      {"UTC0", false, false, 0.0, "1970-01-01 00:00:00"},
      {"UTC0", false, false, 1086595200.9, "2004-06-07 08:00:00"},
      {"UTC0", false, false, -0.5, "1969-12-31 23:59:59"},
      {"EST5", false, false, 0.0, "1969-12-31 19:00:00"},
      {"EST5", true, false, 0.0, "1970-01-01 00:00:00"},
      {"EST5", true, true, 0.0, "1970-01-01 00:00:00 UTC"},  // --show-tz UTC
      {"EST5EDT,M3.2.0,M11.1.0", false, true, 1086595200.0, "2004-06-07 04:00:00 EDT"},
      {"UTC0", false, false, std::nan(""), ""},
      {"UTC0", false, false, std::numeric_limits<double>::infinity(), ""},
      {"UTC0", true, false, 1e300, ""},
  };
  for (const auto& c : cases) {
    dynnet_test::setTimeZone(c.tz);
    EXPECT_EQ(clockText(c.time, c.utc ? TimeZone::utc() : TimeZone::local(), c.naming), c.text)
        << c.tz << " " << c.time;
  }
  dynnet_test::setTimeZone("UTC0");
}

TEST(Recorder, TheClockTextIsDrawnLegiblyIntoTheBottomLeftCornerOnly) {
  constexpr int kWidth = 320, kHeight = 240;
  std::vector<uint8_t> frame(kWidth * kHeight * 3, 0);
  drawClockText(frame.data(), kWidth, kHeight, "2004-06-07 08:00:00");
  int bright = 0;
  int outsideCorner = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* pixel = &frame[(y * kWidth + x) * 3];
      const bool touched = pixel[0] || pixel[1] || pixel[2];
      if (touched && (y < kHeight * 3 / 4 || x >= kWidth * 3 / 4)) ++outsideCorner;
      if (pixel[0] > 128 && pixel[1] > 128 && pixel[2] > 128) ++bright;
    }
  }
  EXPECT_EQ(outsideCorner, 0);
  // Nineteen characters of a few dozen light pixels each.
  EXPECT_GT(bright, 19 * 10);

  // A frame too small for the text is drawn into as far as it goes.
  std::vector<uint8_t> tiny(4 * 3 * 3, 0);
  drawClockText(tiny.data(), 4, 3, "2004-06-07 08:00:00");
}

// A recording ticks the window's clock by hand: the first tick plays the
// clock, as "Animate" does, and each tick asked for is one of the window's
// ticks, however the clock groups them into timer events. With the default
// frame skip (2) four ticks are three steps of 0.1 s and a jump to the next
// time stamp: one time stamp a frame.
TEST(Recorder, EachTickAskedForIsOneTickOfTheWindowsClock) {
  RepelCounter repel;
  DynamicNetwork model(repel);
  dynnet_test::standardErrorOf([&] { model.setPath(dynnet_test::fixturePath("example.tsv")); });
  TickCounter ticks;
  Playback playback(ticks);
  playback.setModel(&model);
  RecordingClock recording(playback);
  const auto never = [] { return false; };
  const double start = model.time();
  const double next = model.nextTimeInterval();
  ASSERT_GT(next, start + 1.0);

  double expected = start;
  for (int tick = 1; tick <= 3; ++tick) {
    recording.tick(1, never);
    expected += 0.1;
    EXPECT_EQ(model.time(), expected) << "tick " << tick;
    EXPECT_EQ(recording.ticksRun(), tick);
  }
  EXPECT_TRUE(playback.playing());
  recording.tick(1, never);
  EXPECT_EQ(model.time(), next);  // the fourth tick jumps
  // The last stamp: three steps wrap round to the first, and the jump comes
  // back to the stamp after it.
  recording.tick(4, never);
  EXPECT_EQ(model.time(), next);
  EXPECT_EQ(recording.ticksRun(), 8);

  // A stop asked for between ticks leaves the rest undone.
  const double before = model.time();
  recording.tick(4, [] { return true; });
  EXPECT_EQ(recording.ticksRun(), 8);
  EXPECT_EQ(model.time(), before);
}

// Paced in data time, frame k shows the first time plus k × speed / fps,
// worked out from k: the same bits however many frames came before, and
// the ticks between two frames end on the frame's time.
TEST(Recorder, PacedFramesShowTimesWorkedOutFromTheirNumber) {
  RecordingPace pace;
  pace.start = 1085580000.0;
  pace.speed = 86400.0 / 7.0;  // a week a minute... of a seventh
  pace.fps = 30;
  pace.ticksPerFrame = 3;
  double summed = pace.start;
  bool drifted = false;
  for (int64_t k = 1; k <= 5000; ++k) {
    EXPECT_EQ(pace.frameTime(k), pace.start + static_cast<double>(k) * pace.speed / 30.0);
    EXPECT_EQ(pace.tickTime(k, 3), pace.frameTime(k));
    EXPECT_LT(pace.tickTime(k, 1), pace.tickTime(k, 2));
    EXPECT_LT(pace.tickTime(k, 2), pace.frameTime(k));
    EXPECT_GT(pace.tickTime(k, 1), pace.frameTime(k - 1));
    summed += pace.speed / 30.0;
    drifted = drifted || summed != pace.frameTime(k);
  }
  EXPECT_TRUE(drifted) << "adding up steps would have drifted from the frame times";

  RepelCounter repel;
  DynamicNetwork model(repel);
  dynnet_test::standardErrorOf([&] { model.setPath(dynnet_test::fixturePath("example.tsv")); });
  TickCounter ticks;
  Playback playback(ticks);
  playback.setModel(&model);
  RecordingClock recording(playback);
  RecordingPace slow{model.time(), 0.5, 10, 2};
  for (int64_t k = 1; k <= 4; ++k) {
    recording.tickToFrame(k, slow, [] { return false; });
    EXPECT_EQ(model.time(), slow.frameTime(k));
  }
  EXPECT_EQ(recording.ticksRun(), 8);
  EXPECT_EQ(ticks.value(), 0) << "paced ticks leave the counter alone";
}

// --seed: every load places the nodes from the same seed, so the same data
// set is laid out the same way each time; without it, differently.
TEST(Recorder, AFixedSeedPlacesTheNodesTheSameWayOnEveryLoad) {
  const std::string example = dynnet_test::fixturePath("example.tsv");
  setFixedRandomSeed(5);
  const std::vector<Point> first = positionsAfterLoading(example);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(positionsAfterLoading(example), first);
  setFixedRandomSeed(6);
  EXPECT_NE(positionsAfterLoading(example), first);
  setRandomSeedSource(nullptr);  // the system's randomness again
  EXPECT_NE(positionsAfterLoading(example), positionsAfterLoading(example));
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  dynnet_test::setTimeZone("UTC0");
  // The fonts of the clock text, with no window system.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
  QGuiApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
