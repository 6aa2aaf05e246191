/*
 * Shows a view in a real window for tests, then searches images pixel by pixel, with one
 * per-channel comparison deciding every colour match.
 */
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>

#include <cstdlib>
#include <sstream>

namespace view_test {

ViewWindow::ViewWindow(QSize windowSize, QRect viewGeometry)
    : window_(std::make_unique<QWidget>()),
      view_(new DynamicNetworkOpenGLView(window_.get())) {
  window_->resize(windowSize);
  view_->setGeometry(viewGeometry);
  window_->show();
  // A window not exposed in time records a test failure, but the constructor still finishes and
  // the test runs on.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
}

namespace {
bool near(QRgb pixel, const QColor& colour, int tolerance) {
  return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
         std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
         std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}
}  // namespace

ColourPatch findColour(const QImage& image, QColor colour, int tolerance) {
  ColourPatch patch;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (near(image.pixel(x, y), colour, tolerance)) {
        ++patch.count;
        // Uniting with the initially empty rectangle yields the pixel itself; matches at (2, 3)
        // and (5, 4) give bounds 4 wide and 2 high.
        patch.bounds |= QRect(x, y, 1, 1);
      }
    }
  }
  return patch;
}

bool pixelIs(const QImage& image, int x, int y, QColor colour, int tolerance) {
  // The bounds test comes first, so a point outside the image gives false and is never read.
  return image.valid(x, y) && near(image.pixel(x, y), colour, tolerance);
}

std::string describePixel(const QImage& image, int x, int y) {
  if (!image.valid(x, y)) return "outside the picture";
  const QRgb pixel = image.pixel(x, y);
  std::ostringstream text;
  text << "(" << qRed(pixel) << ", " << qGreen(pixel) << ", " << qBlue(pixel) << ") at (" << x
       << ", " << y << ")";
  return text.str();
}

uint32_t addNode(DynamicNetwork& model, float x, float y) {
  model.nodes().push_back(Node(x, y));
  // Taken after the append, so the first node gets index 0.
  return static_cast<uint32_t>(model.nodes().size() - 1);
}

}  // namespace view_test
