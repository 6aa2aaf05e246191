// The frame drawn from vertex arrays is, pixel for pixel, the frame drawn
// the old way, one call a vertex (each point in its colour, the selected one
// white, then the lines, then the selected node once more), over a table of
// settings and networks. Headless: an off-screen context, no display.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/DynamicNetwork.h"
#include "view/NetworkPainter.h"
#include "view/OffscreenContext.h"

namespace {

void componentsOf(const QColor& color, float rgba[4]) {
  rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
  if (color.isValid()) color.toRgb().getRgbF(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
}

// The frame as the immediate-mode rule draws it.
void paintOneCallAVertex(const DynamicNetwork& model, const NetworkPaintSettings& settings) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const Rect b = settings.drawingBounds;
  const float right = b.origin.x + b.size.width;
  const float top = b.origin.y + b.size.height;
  glOrtho(static_cast<double>(b.origin.x), static_cast<double>(right),
          static_cast<double>(b.origin.y), static_cast<double>(top), -1.0, 1.0);
  const std::vector<Node>& nodes = model.nodes();
  float point[4], line[4];
  componentsOf(settings.pointColor, point);
  componentsOf(settings.lineColor, line);
  glPointSize(static_cast<float>(settings.pointSize));
  glBegin(GL_POINTS);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (static_cast<int64_t>(i) == settings.selectedNode) {
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
      glColor4f(point[0], point[1], point[2], point[3]);
    }
    glVertex2f(nodes[i].x, nodes[i].y);
  }
  glEnd();
  glColor4f(line[0], line[1], line[2], line[3]);
  glBegin(GL_LINES);
  for (const Node& node : nodes) {
    for (const uint32_t target : node.neighbors) {
      if (target >= nodes.size()) continue;
      glVertex2f(node.x, node.y);
      glVertex2f(nodes[target].x, nodes[target].y);
    }
  }
  glEnd();
  if (settings.selectedNode >= 0 && settings.selectedNode < static_cast<int64_t>(nodes.size())) {
    const Node& node = nodes[static_cast<size_t>(settings.selectedNode)];
    glBegin(GL_POINTS);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glVertex2f(node.x, node.y);
    glEnd();
  }
}

// Nodes scattered by a fixed sequence over a little more than the default
// bounds, some beyond them, each with a few edges: to later nodes, to
// itself, twice to the same node, and (when `badTargets`) to ids past the
// end. A few positions are not finite.
DynamicNetwork makeNetwork(int count, bool badTargets, bool notFinite) {
  DynamicNetwork model;
  uint64_t state = 2024;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(state >> 40) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < count; ++i) {
    const float x = -0.8f + 2.6f * next();
    const float y = -0.8f + 2.6f * next();
    model.nodes().push_back(Node(x, y));
  }
  if (notFinite && count > 3) {
    model.nodes()[1].x = std::numeric_limits<float>::quiet_NaN();
    model.nodes()[2].y = std::numeric_limits<float>::infinity();
    model.nodes()[3].x = -std::numeric_limits<float>::infinity();
  }
  for (int i = 0; i < count; ++i) {
    std::vector<uint32_t>& out = model.nodes()[static_cast<size_t>(i)].neighbors;
    const uint32_t n = static_cast<uint32_t>(count);
    if (i % 3 == 0) out.push_back((static_cast<uint32_t>(i) * 7u + 1u) % n);
    if (i % 5 == 0) out.push_back(static_cast<uint32_t>(i));  // a loop
    if (i % 7 == 0) out.insert(out.end(), 2, (static_cast<uint32_t>(i) + 11u) % n);
    if (badTargets && i % 4 == 0) out.push_back(n + static_cast<uint32_t>(i));
  }
  return model;
}

struct Case {
  std::string name;
  int nodes;
  bool badTargets = false;
  bool notFinite = false;
  NetworkPaintSettings settings;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  auto add = [&all](std::string name, int nodes, auto change) {
    Case c{std::move(name), nodes, false, false, {}};
    change(c);
    all.push_back(std::move(c));
  };
  add("defaults", 500, [](Case&) {});
  add("no nodes", 0, [](Case&) {});
  add("one node, selected", 1, [](Case& c) { c.settings.selectedNode = 0; });
  add("selected in the middle", 300, [](Case& c) { c.settings.selectedNode = 150; });
  add("selected last, opaque white lines", 300, [](Case& c) {
    c.settings.selectedNode = 299;
    c.settings.lineColor = QColor(Qt::white);
  });
  add("selection past the end", 300, [](Case& c) { c.settings.selectedNode = 300; });
  add("big points, green, translucent", 200, [](Case& c) {
    c.settings.pointSize = 9;
    c.settings.pointColor = QColor::fromRgbF(0.0f, 1.0f, 0.0f, 0.3f);
  });
  add("point size 1", 2000, [](Case& c) { c.settings.pointSize = 1; });
  add("point size 0 and below", 100, [](Case& c) { c.settings.pointSize = -3; });
  add("invalid colours", 200, [](Case& c) {
    c.settings.pointColor = QColor();
    c.settings.lineColor = QColor();
  });
  add("zoomed in, off centre", 3000, [](Case& c) {
    c.settings.drawingBounds = Rect{{0.25f, 0.4f}, {0.3f, 0.1f}};
  });
  add("bounds of no width", 100, [](Case& c) { c.settings.drawingBounds = Rect{{0, 0}, {0, 1}}; });
  add("edges to missing nodes", 400, [](Case& c) { c.badTargets = true; });
  // Enough nodes that the vertices are written in parts on the worker pool.
  add("many nodes, in parts", 300000, [](Case& c) {
    c.badTargets = true;
    c.settings.pointSize = 1;
    c.settings.selectedNode = 123456;
  });
  add("positions not finite", 400, [](Case& c) {
    c.notFinite = true;
    c.settings.selectedNode = 1;
  });
  return all;
}

TEST(PaintFromArrays, EveryPixelAsDrawnOneCallAVertex) {
  OffscreenContext context(333, 217);  // odd sizes: no row padding hides a fault
  ASSERT_TRUE(context.isValid()) << context.error();
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const DynamicNetwork model = makeNetwork(c.nodes, c.badTargets, c.notFinite);
    paintOneCallAVertex(model, c.settings);
    const std::vector<uint8_t> expected = context.readPixelsRgba();
    paintNetwork(&model, c.settings);
    const std::vector<uint8_t> drawn = context.readPixelsRgba();
    ASSERT_EQ(drawn.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    if (c.nodes > 0 && c.settings.pointSize > 0) {
      // Something was drawn at all, so that equal pictures mean something.
      size_t lit = 0;
      for (size_t i = 0; i < drawn.size(); i += 4) lit += (drawn[i] | drawn[i + 1] | drawn[i + 2]) ? 1 : 0;
      if (c.settings.pointColor.isValid() && c.settings.drawingBounds.size.width > 0) {
        EXPECT_GT(lit, 0u);
      }
    }
  }
}

// The painter leaves no client array switched on and no buffer bound, so
// that drawing which follows it one call a vertex (or the window's own) is
// not disturbed; a second frame is the first again.
TEST(PaintFromArrays, LeavesTheContextAsItFoundIt) {
  OffscreenContext context(120, 90);
  ASSERT_TRUE(context.isValid()) << context.error();
  const DynamicNetwork model = makeNetwork(200, false, false);
  NetworkPaintSettings settings;
  settings.selectedNode = 7;
  paintNetwork(&model, settings);
  const std::vector<uint8_t> first = context.readPixelsRgba();
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  paintOneCallAVertex(model, settings);
  EXPECT_EQ(context.readPixelsRgba(), first);
  paintNetwork(&model, settings);
  EXPECT_EQ(context.readPixelsRgba(), first);
}

}  // namespace
