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

// Counts the paint events that reach one widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget);
  int count() const { return count_; }
  // Waits until no paint event has come for a while, then starts from 0.
  void settle();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int count_ = 0;
};

// Runs the event loop until `condition` holds, for at most `timeoutMs`;
// gives whether it holds. The limit is generous: it only bounds a failure.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 20000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired()) return condition();
    QTest::qWait(2);
  }
  return true;
}

// Adds a node at (x, y) to a model that was not loaded; gives its index.
uint32_t addNode(DynamicNetwork& model, float x, float y);

}  // namespace view_test
