// Bad input typed into every field of the panel, as a user types it: empty
// text, letters, not-a-number and infinities, numbers beyond every range,
// negative sizes and rates, rectangles with numbers missing or too many.
// Nothing may crash or hang; what is stored follows the fields' reading
// rules (the leading number as strtol or strtod read it, saturated, and 0
// when there is none; a rectangle's missing numbers are 0); and after every
// entry the view still draws and picks.

#include <gtest/gtest.h>

#include <QLabel>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "AppTestSupport.h"
#include "TestSupport.h"
#include "WindowChecks.h"
#include "platform/RectText.h"
#include "platform/qt/OneShotTimer.h"

using app_test::AppWindow;
using app_test::kThreeRecords;
using hardening::expectDrawsAndPicks;
using hardening::expectRecoversWithDefaults;
using hardening::sameFloat;
using hardening::sameRect;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// 1 followed by 320 zeros: beyond even a double.
const std::string kHuge = "1" + std::string(320, '0');

// What each bad text reads as, in an int field and in a float field (read
// as a double, then narrowed to the nearest float).
struct Reading {
  std::string typed;
  int32_t asInt;
  float asFloat;
};

const Reading kReadings[] = {
    {"", 0, 0.0f},
    {"letters", 0, 0.0f},
    {"nan", 0, kNaN},
    {"inf", 0, kInf},
    {"-inf", 0, -kInf},
    {"1e40", 1, kInf},
    {"-1e40", -1, -kInf},
    {"1e-50", 1, 0.0f},
    {"2147483648", INT32_MAX, 2147483648.0f},
    {"-2147483649", INT32_MIN, -2147483648.0f},
    {kHuge, INT32_MAX, kInf},
    {"-" + kHuge, INT32_MIN, -kInf},
    {"-7", -7, -7.0f},
    {"  -3.9 px", -3, -3.9f},
    {"0x1A", 0, 26.0f},
    {"12abc", 12, 12.0f},
};

class PanelBadInput : public testing::Test {
 protected:
  void SetUp() override {
    app_.enter("dataSet", QString::fromStdString(dir_.write("data.tsv", kThreeRecords)));
    ASSERT_EQ(app_.model().nodeCount(), 3);
  }

  dynnet_test::TempDir dir_;
  AppWindow app_;
};

}  // namespace

TEST_F(PanelBadInput, IntFieldsStoreTheLeadingIntegerSaturated) {
  DynamicNetworkOpenGLView& view = app_.view();
  DynamicNetwork& model = app_.model();
  const struct {
    const char* field;
    std::function<int32_t()> stored;
  } fields[] = {
      {"pointSize", [&] { return view.pointSize(); }},
      {"modelFrameSkip", [&] { return view.modelFrameSkip(); }},
      {"repelFrameSkip", [&] { return model.repelFrameSkip(); }},
  };
  for (const auto& f : fields) {
    for (const Reading& r : kReadings) {
      SCOPED_TRACE(std::string(f.field) + " <- \"" + r.typed + "\"");
      app_.enter(f.field, QString::fromStdString(r.typed));
      EXPECT_EQ(f.stored(), r.asInt);
      EXPECT_EQ(app_.field(f.field)->text().toStdString(), r.typed);  // left as typed
      expectDrawsAndPicks(app_);
    }
  }
  expectRecoversWithDefaults(app_);
}

TEST_F(PanelBadInput, FloatFieldsStoreTheLeadingNumberNarrowed) {
  DynamicNetworkOpenGLView& view = app_.view();
  DynamicNetwork& model = app_.model();
  const struct {
    const char* field;
    std::function<float()> stored;
  } fields[] = {
      {"animationRate", [&] { return view.animationRate(); }},
      {"repelForce", [&] { return model.repelForce(); }},
      {"springConstant", [&] { return model.springConstant(); }},
  };
  for (const auto& f : fields) {
    for (const Reading& r : kReadings) {
      SCOPED_TRACE(std::string(f.field) + " <- \"" + r.typed + "\"");
      app_.enter(f.field, QString::fromStdString(r.typed));
      EXPECT_TRUE(sameFloat(f.stored(), r.asFloat)) << f.stored() << " vs " << r.asFloat;
      EXPECT_EQ(app_.field(f.field)->text().toStdString(), r.typed);
      expectDrawsAndPicks(app_);
    }
  }
  expectRecoversWithDefaults(app_);
}

// Both rectangle fields store what they read and then show it: the text
// shown reads back as the rectangle stored, also for NaNs and infinities.
TEST_F(PanelBadInput, RectangleFieldsStoreTheNumbersFoundAndShowWhatWasStored) {
  const struct {
    std::string typed;
    Rect stored;
  } cases[] = {
      {"", {{0, 0}, {0, 0}}},
      {"letters only", {{0, 0}, {0, 0}}},
      {"{{1, 2}}", {{1, 2}, {0, 0}}},
      {"{{1, 2}, {3}}", {{1, 2}, {3, 0}}},
      {"{{1, 2}, {3, 4}, {5, 6}}", {{1, 2}, {3, 4}}},
      {"1 2 3 4 5 6 7 8 9", {{1, 2}, {3, 4}}},
      {"{{0, 0}, {-1, -2}}", {{0, 0}, {-1, -2}}},
      {"{{nan, nan}, {nan, nan}}", {{kNaN, kNaN}, {kNaN, kNaN}}},
      {"{{inf, -inf}, {inf, -inf}}", {{kInf, -kInf}, {kInf, -kInf}}},
      {"{{1e40, -1e40}, {1e40, 1e-50}}", {{kInf, -kInf}, {kInf, 0}}},
      {"{{2147483648, 0}, {" + kHuge + ", 1}}", {{2147483648.0f, 0}, {kInf, 1}}},
      {"{{0.5, 0.5}, {0, 0}}", {{0.5f, 0.5f}, {0, 0}}},
  };
  for (const char* field : {"drawingBounds", "initRegion"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(field) + " <- \"" + c.typed + "\"");
      app_.enter(field, QString::fromStdString(c.typed));
      const Rect stored = std::string(field) == "drawingBounds" ? app_.view().drawingBounds()
                                                                : app_.model().initRegion();
      EXPECT_TRUE(sameRect(stored, c.stored)) << hardening::describe(stored);
      const std::string shown = app_.field(field)->text().toStdString();
      EXPECT_TRUE(sameRect(rectFromString(shown), stored)) << shown;

      // The region only counts once the nodes are scattered over it again:
      // NaN, infinite and zero-size regions give such positions.
      if (std::string(field) == "initRegion") QTest::mouseClick(app_.resetButton(), Qt::LeftButton);
      expectDrawsAndPicks(app_);
    }
  }
  expectRecoversWithDefaults(app_);
}

// Zero-size drawing bounds map every press onto their origin: a press
// anywhere picks the node that lies there. NaN positions are never picked.
TEST_F(PanelBadInput, DegenerateBoundsAndPositionsStillPickAsTheyMap) {
  DynamicNetworkOpenGLView& view = app_.view();
  const Node& first = app_.model().nodes()[0];
  app_.enter("drawingBounds", QString::fromStdString(stringFromRect(
                                  Rect{{first.x, first.y}, {0.0f, 0.0f}})));
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(3, 5));
  EXPECT_EQ(view.selectedNode(), 0);
  expectDrawsAndPicks(app_);

  // Point size 0 draws no points as OpenGL has it, but picking does not
  // depend on the point size.
  app_.enter("pointSize", "0");
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, view.rect().center());
  EXPECT_EQ(view.selectedNode(), 0);
  expectDrawsAndPicks(app_);

  app_.enter("initRegion", "{{nan, nan}, {1, 1}}");
  QTest::mouseClick(app_.resetButton(), Qt::LeftButton);
  for (const Node& node : app_.model().nodes()) ASSERT_TRUE(std::isnan(node.x) && std::isnan(node.y));
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, view.rect().center());
  EXPECT_EQ(view.selectedNode(), -1);
  EXPECT_EQ(view.selectedEmployee()->text(), QString());
  expectDrawsAndPicks(app_);

  expectRecoversWithDefaults(app_);
}

// Rates that leave no interval between ticks (zero, negative, NaN) let the
// clock tick as fast as it can; the window must go on answering, and
// switching "Animate" off must end the chain. Rates beyond the timer's
// range wait as long as it can, after the tick that starting runs.
TEST_F(PanelBadInput, AnyRateKeepsTheWindowAnsweringAndAnimateOffEndsTheTicks) {
  DynamicNetworkOpenGLView& view = app_.view();
  for (const char* rate : {"", "nan", "-inf", "-1", "0"}) {
    SCOPED_TRACE(rate);
    app_.enter("animationRate", rate);
    const int32_t before = animationTickCounter();
    app_.click(app_.animate());
    ASSERT_TRUE(view.playing());
    // The counter runs 1, 2, 3, 0 with the default frame skip: a change
    // after the tick that starting runs shows that the timers tick.
    const int32_t started = animationTickCounter();
    EXPECT_NE(started, before);
    EXPECT_TRUE(app_test::waitUntil([&] { return animationTickCounter() != started; }));
    expectDrawsAndPicks(app_);
    app_.click(app_.animate());
    EXPECT_FALSE(view.playing());
    EXPECT_TRUE(app_test::waitUntil([] { return pendingOneShotTimers() == 0; }));
  }

  for (const char* rate : {"inf", "1e40", "2147483648"}) {
    SCOPED_TRACE(rate);
    app_.enter("animationRate", rate);
    const double time = view.time();
    app_.click(app_.animate());
    EXPECT_TRUE(view.playing());
    EXPECT_NE(view.time(), time);  // the tick that starting runs
    expectDrawsAndPicks(app_);
    app_.click(app_.animate());
    EXPECT_FALSE(view.playing());
  }
  expectRecoversWithDefaults(app_);
}

// The data set field takes any text as a path; one that names no readable
// data set keeps the network and the counts, and the program goes on.
TEST_F(PanelBadInput, DataSetTextsThatNameNoFileKeepTheNetwork) {
  const std::string directory = dir_.path();
  for (const std::string& typed : {std::string(""), std::string("letters"), std::string("nan"),
                                   directory, directory + "/missing.tsv", std::string("/dev/zero"),
                                   kHuge}) {
    SCOPED_TRACE(typed);
    app_.enter("dataSet", QString::fromStdString(typed));
    EXPECT_EQ(app_.model().path(), typed);
    EXPECT_EQ(app_.model().nodeCount(), 3);
    EXPECT_EQ(app_.field("nodeCount")->text(), "3");
    EXPECT_EQ(app_.field("edgeCount")->text(), "3");
    EXPECT_EQ(app_.field("timespan")->text(), "5400");
    expectDrawsAndPicks(app_);
  }
  expectRecoversWithDefaults(app_);
}
