// How nodes look under the size and colour rules, and what is drawn over
// them (labels, title, legend), read back from frames drawn headless in an
// off-screen context as a recording draws them.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/DynamicNetwork.h"
#include "view/NetworkOverlay.h"
#include "view/NetworkPainter.h"
#include "view/OffscreenContext.h"

namespace {

constexpr int kSize = 400;

// Eight people: two who wrote at 08:00 (seen, not active at 09:00 in an
// hour's window), a who wrote to b, c and d at 09:00, and two who write
// only at 10:00 (not seen yet at 09:00).
//   ids: old1 0, old2 1, a 2, b 3, c 4, d 5, e 6, f 7
std::string writeFixture(const std::string& extra = {}) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("dynnet-looks-" + std::to_string(::getpid()) + ".tsv");
  std::ofstream out(path);
  out << "2004-06-07 08:00:00\told1\told2\n"
         "2004-06-07 09:00:00\tanna.long\tbert.long\n"
         "2004-06-07 09:00:00\tanna.long\tcarl.long\n"
         "2004-06-07 09:00:00\tanna.long\tdora.long\n"
         "2004-06-07 10:00:00\te\tf\n"
      << extra;
  return path.string();
}

constexpr double kNine = 1086598800.0;  // 2004-06-07 09:00:00 UTC

// Where each node is put, in model coordinates; the bounds {0,0} 2×2 map
// them into the frame's lower left quarter and middle.
const std::array<Point, 8> kPlaces = {{{1.6f, 1.0f}, {1.8f, 1.8f}, {0.5f, 1.0f}, {0.5f, 0.4f},
                                       {1.2f, 1.6f}, {1.2f, 0.4f}, {0.2f, 1.8f}, {0.2f, 0.2f}}};

struct Frame {
  std::vector<uint8_t> rgb;
  // The pixel at the frame position of a model point, moved by (dx, dy)
  // pixels (y downwards).
  std::array<int, 3> at(Point p, int dx = 0, int dy = 0) const {
    const int x = static_cast<int>(std::lround(p.x / 2.0f * kSize - 0.5f)) + dx;
    const int y = kSize - 1 - static_cast<int>(std::lround(p.y / 2.0f * kSize - 0.5f)) + dy;
    return pixel(x, y);
  }
  std::array<int, 3> pixel(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // How many pixels of the box are nearly white (text).
  int whiteIn(int left, int top, int right, int bottom) const {
    int count = 0;
    for (int y = std::max(0, top); y < std::min(kSize, bottom); ++y) {
      for (int x = std::max(0, left); x < std::min(kSize, right); ++x) {
        const auto p = pixel(x, y);
        count += p[0] > 200 && p[1] > 200 && p[2] > 200;
      }
    }
    return count;
  }
  int litIn(int left, int top, int right, int bottom) const {
    int count = 0;
    for (int y = std::max(0, top); y < std::min(kSize, bottom); ++y) {
      for (int x = std::max(0, left); x < std::min(kSize, right); ++x) {
        const auto p = pixel(x, y);
        count += p[0] + p[1] + p[2] > 30;
      }
    }
    return count;
  }
};

class NodeLooksPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context_.isValid()) << context_.error();
    model_.setReadOptions(ReadOptions(std::nullopt, TimeZone::utc()));
    path_ = writeFixture();
    model_.setPath(path_);
    ASSERT_EQ(model_.nodeCount(), 8);
    model_.setTimeWindow(3600.0);
    model_.setTime(kNine);
    place();
    settings_.drawingBounds = {{0.0f, 0.0f}, {2.0f, 2.0f}};
    settings_.lineColor = QColor(0, 0, 0);  // black lines: the nodes alone show
  }
  void TearDown() override { std::filesystem::remove(path_); }

  void place() {
    for (size_t i = 0; i < kPlaces.size(); ++i) {
      model_.nodes()[i].x = kPlaces[i].x;
      model_.nodes()[i].y = kPlaces[i].y;
    }
  }

  Frame draw() {
    EXPECT_TRUE(context_.makeCurrent());
    paintNetwork(&model_, settings_);
    Frame frame;
    frame.rgb = context_.readPixelsRgb();
    paintOverlayOnRgb(frame.rgb.data(), kSize, kSize, &model_, settings_);
    return frame;
  }

  OffscreenContext context_{kSize, kSize};
  DynamicNetwork model_;
  NetworkPaintSettings settings_;
  std::string path_;
};

std::array<int, 3> bytesOf(const Rgba& c) {
  return {static_cast<int>(std::lround(c.red * 255.0f)), static_cast<int>(std::lround(c.green * 255.0f)),
          static_cast<int>(std::lround(c.blue * 255.0f))};
}

void expectNear(const std::array<int, 3>& seen, const std::array<int, 3>& wanted, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(seen[k], wanted[k], 3) << what << " channel " << k;
}

TEST_F(NodeLooksPicture, ActivitySizesAreRoundAndGrowByArea) {
  settings_.nodeSize = NodeSizeRule::Activity;
  const Frame frame = draw();
  const Point a = kPlaces[2], b = kPlaces[3], f = kPlaces[7];
  // a has the most active edges (3): 24 pixels across, round: lit 9
  // pixels out along an axis, dark at the corner of its square.
  expectNear(frame.at(a), {255, 0, 0}, "a's centre");
  expectNear(frame.at(a, 9, 0), {255, 0, 0}, "inside a's disc");
  expectNear(frame.at(a, 0, -9), {255, 0, 0}, "inside a's disc");
  EXPECT_LT(frame.at(a, 10, 10)[0], 40) << "the corner of a's square is not drawn";
  EXPECT_LT(frame.at(a, 14, 0)[0], 40) << "beyond a's disc";
  // b (1 of 3): area 16 + (576 - 16) / 3, about 14 pixels across.
  expectNear(frame.at(b, 5, 0), {255, 0, 0}, "inside b's disc");
  EXPECT_LT(frame.at(b, 9, 0)[0], 40) << "beyond b's disc";
  // f has none: the point size, 4.
  EXPECT_GT(frame.at(f)[0], 200);
  EXPECT_LT(frame.at(f, 4, 0)[0], 40);
}

TEST_F(NodeLooksPicture, DiscsAreWholeAndSmallNodesStayInSightOnBigOnes) {
  settings_.nodeSize = NodeSizeRule::Activity;
  settings_.nodeColor = NodeColorRule::Recency;
  const Point a = kPlaces[2];
  const std::array<int, 3> now = bytesOf(recencyColor(0.0));
  auto isNow = [&](const std::array<int, 3>& p) {
    return std::abs(p[0] - now[0]) <= 3 && std::abs(p[1] - now[1]) <= 3 && std::abs(p[2] - now[2]) <= 3;
  };
  // a alone: a whole disc 24 pixels across, its centre where the node is.
  Frame frame = draw();
  int lit = 0, left = 0, right = 0, up = 0, down = 0;
  for (int dy = -16; dy <= 16; ++dy) {
    for (int dx = -16; dx <= 16; ++dx) {
      if (!isNow(frame.at(a, dx, dy))) continue;
      ++lit;
      left = std::min(left, dx), right = std::max(right, dx);
      up = std::min(up, dy), down = std::max(down, dy);
    }
  }
  EXPECT_NEAR(lit, 3.14159 * 12 * 12, 40);
  EXPECT_EQ(right - left, down - up) << "as tall as wide";
  EXPECT_LE(std::abs(right + left), 1) << "centred across";
  EXPECT_LE(std::abs(down + up), 1) << "centred up and down";

  // old1 (seen before, the point size, a lower id than a) on a: drawn
  // after the bigger a, so it shows in a's middle.
  model_.nodes()[0].x = a.x;
  model_.nodes()[0].y = a.y;
  frame = draw();
  expectNear(frame.at(a), bytesOf(recencyColor(1.0)), "the small node on top");
  EXPECT_TRUE(isNow(frame.at(a, 8, 0))) << "a around it";

  // A translucent point colour stays translucent on sized nodes: half red
  // over the black background.
  place();
  settings_.nodeColor = NodeColorRule::Fixed;
  settings_.pointColor = QColor(255, 0, 0, 128);
  expectNear(draw().at(a, 6, 0), {128, 0, 0}, "half red");
}

TEST_F(NodeLooksPicture, ColourRulesTable) {
  NodeTable table;
  table.setGroup(2, "x");  // a
  table.setGroup(3, "x");  // b
  table.setGroup(4, "y");  // c
  for (const int32_t id : {5, 0, 1}) table.setGroup(id, "z");  // d, old1, old2
  model_.setNodeTable(table);
  struct Case {
    NodeColorRule rule;
    int32_t node;
    std::array<int, 3> colour;
    const char* what;
  };
  const Case cases[] = {
      {NodeColorRule::Fixed, 7, {255, 0, 0}, "fixed: the point colour"},
      {NodeColorRule::Recency, 2, bytesOf(recencyColor(0.0)), "an edge now: the ramp's new end"},
      {NodeColorRule::Recency, 0, bytesOf(recencyColor(1.0)), "seen before, not active: the old end"},
      {NodeColorRule::Recency, 6, {255, 0, 0}, "not seen yet: the point colour"},
      {NodeColorRule::Group, 5, bytesOf(groupColor(0)), "the largest group (z, 3 nodes) first"},
      {NodeColorRule::Group, 2, bytesOf(groupColor(1)), "x, 2 nodes"},
      {NodeColorRule::Group, 4, bytesOf(groupColor(2)), "y, 1 node"},
      {NodeColorRule::Group, 6, bytesOf(groupColor(-1)), "no group: grey"},
  };
  for (const Case& c : cases) {
    settings_.nodeColor = c.rule;
    const Frame frame = draw();
    expectNear(frame.at(kPlaces[static_cast<size_t>(c.node)]), c.colour, c.what);
  }
  // The selected node is white whatever its rule.
  settings_.selectedNode = 4;
  expectNear(draw().at(kPlaces[4]), {255, 255, 255}, "selected");
}

TEST_F(NodeLooksPicture, LabelsOfTheBusiestBesideThemWithAHaloNoneOverAnother) {
  settings_.labels = 2;
  Frame frame = draw();
  auto labelBox = [&](int node) {
    const Point p = kPlaces[static_cast<size_t>(node)];
    const int x = static_cast<int>(p.x / 2.0f * kSize), y = kSize - static_cast<int>(p.y / 2.0f * kSize);
    return std::array<int, 4>{x + 3, y - 9, x + 60, y + 9};
  };
  auto whiteBeside = [&](const Frame& f, int node) {
    const auto box = labelBox(node);
    return f.whiteIn(box[0], box[1], box[2], box[3]);
  };
  EXPECT_GT(whiteBeside(frame, 2), 10) << "a, the busiest";
  EXPECT_GT(whiteBeside(frame, 3), 10) << "b, first of those with one edge";
  EXPECT_EQ(whiteBeside(frame, 4), 0) << "c: only two labels";
  EXPECT_EQ(whiteBeside(frame, 5), 0);
  settings_.labels = 0;
  EXPECT_EQ(whiteBeside(draw(), 2), 0) << "no labels at 0";

  // b moved just under a: its label would cover a's on the right, so it
  // goes to b's left, and a's stays where it was.
  settings_.labels = 2;
  model_.nodes()[3].y = kPlaces[2].y - 0.02f;
  model_.nodes()[3].x = kPlaces[2].x;
  frame = draw();
  const auto box = labelBox(2);
  EXPECT_GT(whiteBeside(frame, 2), 10) << "a's label on the right";
  EXPECT_GT(frame.whiteIn(box[0] - 75, box[1], box[0] - 10, box[3] + 8), 10) << "b's on the left";

  // a at the right edge of the view: its label would run off it, so it is
  // on a's left, whole.
  place();
  model_.nodes()[2].x = 1.97f;
  frame = draw();
  const int edge = static_cast<int>(1.97f / 2.0f * kSize);
  const int y = kSize - static_cast<int>(kPlaces[2].y / 2.0f * kSize);
  EXPECT_GT(frame.whiteIn(edge - 75, y - 9, edge - 10, y + 9), 10) << "a's label on its left";
}

TEST_F(NodeLooksPicture, ALabelOfControlBytesOrAMegabyteIsOneShortLine) {
  NodeTable table;
  std::string huge = "\x01\x02\t\n";
  huge += std::string(1 << 20, 'i');
  table.setLabel(2, huge);
  model_.setNodeTable(table);
  settings_.labels = 1;
  const Frame frame = draw();
  const int y = kSize - static_cast<int>(kPlaces[2].y / 2.0f * kSize);
  const int x = static_cast<int>(kPlaces[2].x / 2.0f * kSize);
  EXPECT_GT(frame.whiteIn(x, y - 9, x + 200, y + 9), 10);
  // Forty narrow letters and the ellipsis end well before the frame does.
  EXPECT_EQ(frame.whiteIn(x + 220, y - 9, kSize, y + 9), 0);
  // One line: nothing above or below it.
  EXPECT_EQ(frame.whiteIn(x + 20, y - 40, x + 200, y - 12), 0);
  EXPECT_EQ(frame.whiteIn(x + 20, y + 12, x + 200, y + 40), 0);
}

TEST_F(NodeLooksPicture, TitleAndLegendShowWhenAsked) {
  // Nothing over the network at the defaults; a title at the top left.
  const Frame plain = draw();
  EXPECT_EQ(plain.litIn(0, 0, kSize, 30), 0);
  EXPECT_EQ(plain.litIn(300, 340, kSize, kSize), 0);
  settings_.title = "Office\x01 mail";
  EXPECT_GT(draw().whiteIn(0, 0, kSize / 2, 30), 30);

  // A legend at the bottom right for each rule not fixed.
  for (const auto& [size, colour] : {std::pair{NodeSizeRule::Activity, NodeColorRule::Fixed},
                                     std::pair{NodeSizeRule::Fixed, NodeColorRule::Recency},
                                     std::pair{NodeSizeRule::Fixed, NodeColorRule::Group}}) {
    settings_.nodeSize = size;
    settings_.nodeColor = colour;
    EXPECT_GT(draw().litIn(300, 340, kSize, kSize), 100);
  }
}

TEST(NodeLooksManyGroups, TenThousandGroupsCycleTheColoursAndTheLegendStaysSmall) {
  OffscreenContext context(kSize, kSize);
  ASSERT_TRUE(context.isValid()) << context.error();
  std::string extra;
  for (int i = 0; i < 10000; ++i) {
    const std::string n = std::to_string(i);
    extra.append("2004-06-07 09:00:00\tp").append(n).append("\tq").append(n).append("\n");
  }
  const std::string path = writeFixture(extra);
  DynamicNetwork model;
  model.setReadOptions(ReadOptions(std::nullopt, TimeZone::utc()));
  model.setPath(path);
  std::filesystem::remove(path);
  ASSERT_EQ(model.nodeCount(), 20008);
  NodeTable table;
  for (int32_t id = 0; id < model.nodeCount(); ++id) table.setGroup(id, std::to_string(id / 2));
  model.setNodeTable(table);
  for (Node& node : model.nodes()) node.x = node.y = 0.25f;  // all in a corner
  NetworkPaintSettings settings;
  settings.nodeColor = NodeColorRule::Group;
  ASSERT_TRUE(context.makeCurrent());
  paintNetwork(&model, settings);
  std::vector<uint8_t> rgb = context.readPixelsRgb();
  paintOverlayOnRgb(rgb.data(), kSize, kSize, &model, settings);
  Frame frame{rgb};
  // The legend lists a few groups and "… N more": it stays in the lower
  // part of the frame.
  EXPECT_GT(frame.litIn(kSize / 2, kSize / 2, kSize, kSize), 100);
  EXPECT_EQ(frame.litIn(kSize / 2, 0, kSize, kSize / 4), 0);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
