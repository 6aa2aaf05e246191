#pragma once

// Helpers of the view's tests: a shown window holding a view, pictures read
// back and searched by colour, paint events counted, models made by hand.

#include <QColor>
#include <QDeadlineTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>

#include "model/DynamicNetwork.h"
#include "view/DynamicNetworkOpenGLView.h"
#include "QtTestSupport.h"

namespace view_test {

// A top-level window of `windowSize` with one view at `viewGeometry`, shown
// and exposed on the display.
class ViewWindow {
 public:
  ViewWindow(QSize windowSize, QRect viewGeometry);
  ViewWindow(int width, int height) : ViewWindow({width, height}, {0, 0, width, height}) {}

  QWidget& window() { return *window_; }
  DynamicNetworkOpenGLView& view() { return *view_; }

 private:
  std::unique_ptr<QWidget> window_;
  DynamicNetworkOpenGLView* view_;
};

// Where and how often a colour occurs in a picture.
struct ColourPatch {
  int count = 0;
  QRect bounds;  // of every pixel of the colour; empty when there is none
};

// The pixels within `tolerance` (per channel) of `colour`.
ColourPatch findColour(const QImage& image, QColor colour, int tolerance = 1);
// Whether the pixel at (x, y), counted from the top-left, is within
// `tolerance` of `colour`.
bool pixelIs(const QImage& image, int x, int y, QColor colour, int tolerance = 1);
// The pixel's colour as text, for failure messages.
std::string describePixel(const QImage& image, int x, int y);

using dynnet_test::PaintCounter;
using dynnet_test::waitUntil;

// Adds a node at (x, y) to a model that was not loaded; gives its index.
uint32_t addNode(DynamicNetwork& model, float x, float y);

}  // namespace view_test
