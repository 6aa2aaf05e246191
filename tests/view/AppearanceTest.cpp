#include "view/Appearance.h"
#include "view/NameText.h"
#include "view/LabelPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(Appearance, ActivityGrowsTheAreaFromThePointSizeToTheLargest) {
  EXPECT_FLOAT_EQ(activityDiameter(0, 10, 4, 24), 4.0f);
  EXPECT_FLOAT_EQ(activityDiameter(10, 10, 4, 24), 24.0f);
  // Half the busiest count: half-way in area, not in diameter.
  EXPECT_FLOAT_EQ(activityDiameter(5, 10, 4, 24), std::sqrt((16.0f + 576.0f) / 2.0f));
  EXPECT_FLOAT_EQ(activityDiameter(3, 0, 4, 24), 4.0f);   // nobody active
  EXPECT_FLOAT_EQ(activityDiameter(3, 3, 30, 24), 30.0f);  // largest below the point size
}

TEST(Appearance, RampsAndPalettesHaveTheirEnds) {
  const Rgba now = recencyColor(0.0), old = recencyColor(1.0);
  EXPECT_GT(now.red + now.green, 1.8f);  // bright yellow
  EXPECT_LT(old.green, 0.05f);           // dark purple
  EXPECT_EQ(recencyColor(5.0), old);
  EXPECT_EQ(recencyColor(-1.0), now);
  EXPECT_EQ(recencyColor(std::nan("")), old);
  // Lightness falls along the ramp.
  float before = 3.0f;
  for (int i = 0; i <= 16; ++i) {
    const Rgba c = recencyColor(i / 16.0);
    const float light = 0.3f * c.red + 0.59f * c.green + 0.11f * c.blue;
    EXPECT_LT(light, before) << i;
    before = light;
  }
  EXPECT_EQ(groupColor(0), groupColor(10));
  EXPECT_NE(groupColor(0), groupColor(1));
  EXPECT_EQ(groupColor(-1).red, groupColor(-1).blue);  // none: a grey
}

TEST(Appearance, LabelsAreCutAndShowNoControlBytes) {
  auto label = [](const std::string& name) { return labelName(name).toStdString(); };
  EXPECT_EQ(label("alice"), "alice");
  EXPECT_EQ(label(std::string("a\tb\x01" "c\x7f", 6)), "a b c ");
  EXPECT_EQ(label(std::string(100, 'x')), std::string(40, 'x') + "\xE2\x80\xA6");
  // Characters, not bytes: 41 two-byte letters cut to 40 of them.
  std::string umlauts;
  for (int i = 0; i < 41; ++i) umlauts += "\xC3\xA4";
  EXPECT_EQ(label(umlauts), umlauts.substr(0, 80) + "\xE2\x80\xA6");
  EXPECT_EQ(label(std::string(1 << 20, 'y')).size(), 40u + 3u);
}

TEST(LabelPlacement, ALabelOverlappingOneAlreadyPlacedIsLeftOut) {
  const std::vector<LabelBox> boxes = {
      {10, 10, 50, 12},    // placed
      {40, 15, 50, 12},    // overlaps the first
      {61, 10, 50, 12},    // just clear of it
      {10, 22, 50, 12},    // touching edges do not overlap
      {-80, 10, 50, 12},   // outside the view
      {500, 500, 50, 12},  // outside the view
      {30, 30, 10, 10},    // overlaps the fourth
  };
  std::vector<std::vector<LabelBox>> onePlaceEach;
  for (const LabelBox& box : boxes) onePlaceEach.push_back({box});
  EXPECT_EQ(placeLabels(onePlaceEach, 200, 100), (std::vector<int>{0, -1, 0, 0, -1, -1, -1}));
}

TEST(LabelPlacement, ALabelTriesItsOtherPlacesBeforeItIsLeftOut) {
  // Each label's places in the order right, left, above, below of a node
  // 8 pixels across, in a view of 200 by 100.
  auto around = [](float x, float y) {
    return std::vector<LabelBox>{{x + 7, y - 6, 50, 12}, {x - 57, y - 6, 50, 12},
                                 {x - 25, y + 6, 50, 12}, {x - 25, y - 18, 50, 12}};
  };
  struct Case {
    std::vector<std::vector<LabelBox>> labels;
    std::vector<int> placed;
    const char* what;
  };
  const Case cases[] = {
      {{around(100, 50)}, {0}, "room on the right: the right"},
      {{around(180, 50)}, {1}, "off the view on the right: the left"},
      {{around(100, 50), around(100, 50)}, {0, 1}, "the right taken: the left"},
      {{around(100, 50), around(100, 50), around(100, 50), around(100, 50), around(100, 50)},
       {0, 1, 2, 3, -1},
       "every place taken: left out"},
      {{around(30, 50), around(30, 50)}, {0, 2}, "left off the view, right taken: above"},
      {{around(180, 90)}, {1}, "near the top right corner: the left, whole"},
      // Cut by the edge wherever it goes: the first place partly in view.
      {{{{190, 50, 50, 12}, {-40, 50, 50, 12}}}, {0}, "cut either way: the first"},
      {{{}}, {-1}, "no places"},
  };
  for (const Case& c : cases) EXPECT_EQ(placeLabels(c.labels, 200, 100), c.placed) << c.what;
}

}  // namespace
