#pragma once

// Checks shared by the hardening tests of the real window: that the view
// still draws and picks, whatever the settings are, and where on the screen
// a model point lies.

#include <QPoint>
#include <QString>

#include <cmath>
#include <string>

#include "AppTestSupport.h"
#include "TestSupport.h"

namespace hardening {

// Floats equal as settings are: NaN equals NaN, and the sign of a zero counts.
inline bool sameFloat(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

inline bool sameRect(const Rect& a, const Rect& b) {
  return sameFloat(a.origin.x, b.origin.x) && sameFloat(a.origin.y, b.origin.y) &&
         sameFloat(a.size.width, b.size.width) && sameFloat(a.size.height, b.size.height);
}

inline std::string describe(const Rect& r) {
  return "{{" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + "}, {" +
         std::to_string(r.size.width) + ", " + std::to_string(r.size.height) + "}}";
}

// The press point (widget coordinates, y downwards) over model point (x, y)
// with the view's current drawing bounds; nothing when the bounds put it
// nowhere on the screen.
bool widgetPointOf(const DynamicNetworkOpenGLView& view, float x, float y, QPoint* at);

// Draws a frame (read back from the framebuffer) and presses the mouse at
// the view's centre and over the first node: neither may crash or hang, the
// picture has the view's size, and the selection and the name label agree
// with each other and with the model afterwards.
void expectDrawsAndPicks(app_test::AppWindow& app);

// Puts every setting of the panel back to its default by typing it, then
// expects the nodes to be drawn red again and a press over a node to select
// one within the pick radius: the window has come through what came before.
void expectRecoversWithDefaults(app_test::AppWindow& app);

// A fresh data set of `nodes` people who write to each other over `stamps`
// time stamps a minute apart; its path in `dir`.
std::string writeBusyDataSet(const dynnet_test::TempDir& dir, int nodes, int stamps);

}  // namespace hardening
