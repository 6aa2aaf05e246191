// Drawing with no display server at all: the off-screen context takes the
// view's fixed-function calls, and the pixels read back are the picture the
// window shows (same places as the window's drawing tests), upright, the
// same on every run.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "view/OffscreenContext.h"

namespace {

struct Vertex {
  float x, y;
};

struct Colour {
  uint8_t r, g, b;
};

// The bounding box and the count of the pixels of one colour in top-down
// RGB rows.
struct Found {
  int left = 0, top = 0, width = 0, height = 0, count = 0;
};

Found find(const std::vector<uint8_t>& rgb, int width, Colour colour) {
  int left = width, top = 1 << 30, right = -1, bottom = -1, count = 0;
  const int height = static_cast<int>(rgb.size() / 3 / static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3];
      if (p[0] != colour.r || p[1] != colour.g || p[2] != colour.b) continue;
      ++count;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (count == 0) return {};
  return {left, top, right - left + 1, bottom - top + 1, count};
}

// The view's calls for a frame: clear, the bounds as the projection, the
// points in the point colour, then lines between pairs of vertices.
void draw(float left, float bottom, float width, float height, float pointSize,
          const std::vector<Vertex>& points, const std::vector<Vertex>& lineEnds,
          const float lineColour[4]) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(left, left + width, bottom, bottom + height, -1.0, 1.0);
  glPointSize(pointSize);
  glBegin(GL_POINTS);
  glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
  for (const Vertex& v : points) glVertex2f(v.x, v.y);
  glEnd();
  glColor4f(lineColour[0], lineColour[1], lineColour[2], lineColour[3]);
  glBegin(GL_LINES);
  for (const Vertex& v : lineEnds) glVertex2f(v.x, v.y);
  glEnd();
}

const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};

}  // namespace

// The window's default bounds map model -0.5 to 1.5 onto the view; a node
// is a square of 4 by 4 pixels. These are the places the window's drawing
// tests find on the display, so a frame drawn here is the window's picture.
TEST(OffscreenContext, DrawsPointsWhereTheWindowDoes) {
  struct Case {
    Vertex at;
    Found pixels;
  };
  const Case cases[] = {
      {{0.5f, 0.5f}, {248, 248, 4, 4, 16}},
      {{0.0f, 1.0f}, {123, 123, 4, 4, 16}},
      {{1.0f, 0.0f}, {373, 373, 4, 4, 16}},
      {{-0.496f, -0.496f}, {0, 497, 3, 3, 9}},
      {{1.496f, 1.496f}, {497, 0, 3, 3, 9}},
  };
  OffscreenContext context(500, 500);
  ASSERT_TRUE(context.isValid()) << context.error();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "node at (" << c.at.x << ", " << c.at.y << ")");
    draw(-0.5f, -0.5f, 2.0f, 2.0f, 4.0f, {c.at}, {}, kGreen);
    const std::vector<uint8_t> rgb = context.readPixelsRgb();
    ASSERT_EQ(rgb.size(), 500u * 500u * 3u);
    const Found red = find(rgb, 500, {255, 0, 0});
    EXPECT_EQ(red.left, c.pixels.left);
    EXPECT_EQ(red.top, c.pixels.top);
    EXPECT_EQ(red.width, c.pixels.width);
    EXPECT_EQ(red.height, c.pixels.height);
    EXPECT_EQ(red.count, c.pixels.count);
    EXPECT_EQ(find(rgb, 500, {0, 0, 0}).count, 500 * 500 - red.count);
  }
}

// A frame wider than high, so that rows and columns cannot be mixed up and
// the picture cannot come out upside down; the line covers the points at
// its ends, and the alpha drawn stays in the RGBA form only.
TEST(OffscreenContext, ReadsAWideFrameUprightWithLinesOverPoints) {
  OffscreenContext context(400, 200);
  ASSERT_TRUE(context.isValid()) << context.error();
  EXPECT_EQ(context.width(), 400);
  EXPECT_EQ(context.height(), 200);
  // Bounds 4 by 2: x = 1 is column 100, y = 1.5 is 50 rows below the top.
  // The line lies a quarter pixel above row 150 from the bottom (row 49
  // from the top) and runs from column 100 to column 300.
  const float y = 150.25f / 100.0f;
  const float translucentGreen[4] = {0.0f, 1.0f, 0.0f, 0.2f};
  draw(0.0f, 0.0f, 4.0f, 2.0f, 7.0f, {{1.0f, 1.5f}, {3.0f, 0.5f}}, {{1.0f, y}, {3.0f, y}},
       translucentGreen);

  const std::vector<uint8_t> rgb = context.readPixelsRgb();
  ASSERT_EQ(rgb.size(), 400u * 200u * 3u);
  const Found red = find(rgb, 400, {255, 0, 0});
  // The upper point's square (rows 46 to 52) and the lower one's (146 to 152).
  EXPECT_EQ(red.left, 97);
  EXPECT_EQ(red.top, 46);
  EXPECT_EQ(red.width, 207);
  EXPECT_EQ(red.height, 107);
  const Found green = find(rgb, 400, {0, 255, 0});
  EXPECT_EQ(green.top, 49);
  EXPECT_EQ(green.height, 1);
  EXPECT_EQ(green.left, 100);
  EXPECT_EQ(green.width, 200);
  EXPECT_EQ(green.count, 200);
  // The line took columns 100 to 103 of the upper square's row 49.
  EXPECT_EQ(red.count, 2 * 49 - 4);

  const std::vector<uint8_t> rgba = context.readPixelsRgba();
  ASSERT_EQ(rgba.size(), 400u * 200u * 4u);
  const uint8_t* onLine = &rgba[(49u * 400u + 200u) * 4u];
  EXPECT_EQ(onLine[1], 255);
  EXPECT_EQ(onLine[3], 51);  // 0.2 of 255
  EXPECT_EQ(rgba[3], 0);     // the cleared background
}

// The same drawing gives the same bytes, also with a second context of
// another size drawn in between (each makeCurrent brings its own back).
TEST(OffscreenContext, TheSameDrawingGivesTheSameBytes) {
  std::vector<Vertex> points, lineEnds;
  for (int i = 0; i < 2000; ++i) {
    const float a = static_cast<float>(i) * 0.37f;
    const float b = static_cast<float>(i) * 0.11f;
    points.push_back({0.5f + 0.9f * std::sin(a), 0.5f + 0.9f * std::cos(b)});
    lineEnds.push_back(points.back());
  }
  const float grey[4] = {0.1f, 0.1f, 0.1f, 0.2f};
  OffscreenContext first(321, 203);
  ASSERT_TRUE(first.isValid()) << first.error();
  draw(-0.5f, -0.5f, 2.0f, 2.0f, 3.0f, points, lineEnds, grey);
  const std::vector<uint8_t> once = first.readPixelsRgb();

  OffscreenContext other(64, 64);
  ASSERT_TRUE(other.isValid()) << other.error();
  draw(0.0f, 0.0f, 1.0f, 1.0f, 9.0f, points, {}, grey);

  ASSERT_TRUE(first.makeCurrent());
  draw(-0.5f, -0.5f, 2.0f, 2.0f, 3.0f, points, lineEnds, grey);
  std::vector<uint8_t> twice;
  first.readPixelsRgb(twice);
  ASSERT_EQ(once.size(), 321u * 203u * 3u);
  EXPECT_EQ(once, twice);
  EXPECT_GT(find(once, 321, {0, 0, 0}).count, 0);
  EXPECT_GT(find(once, 321, {255, 0, 0}).count, 100);
}

TEST(OffscreenContext, SizesWithoutPixelsOrBeyondTheDriverGiveOneLineErrors) {
  const int sizes[][2] = {{0, 10}, {10, -1}, {100000, 10}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
    OffscreenContext context(size[0], size[1]);
    EXPECT_FALSE(context.isValid());
    EXPECT_EQ(context.error().rfind("no OpenGL for drawing off screen: ", 0), 0u) << context.error();
    EXPECT_EQ(context.error().find('\n'), std::string::npos);
    EXPECT_FALSE(context.makeCurrent());
    EXPECT_TRUE(context.readPixelsRgb().empty());
  }
}

// The whole point: no display server is asked (ctest runs these tests with
// DISPLAY and WAYLAND_DISPLAY unset; run by hand, they are unset here).
TEST(OffscreenContext, NeedsNoDisplayServer) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  OffscreenContext context(16, 16);
  ASSERT_TRUE(context.isValid()) << context.error();
  EXPECT_NE(context.description().find("Compatibility Profile"), std::string::npos)
      << context.description();
}
