#pragma once

// Plane geometry shared by the model, the view and the panel: positions and
// rectangles in model coordinates, all in single precision.
struct Point {
  float x, y;
};

struct Size {
  float width, height;
};

struct Rect {
  Point origin;
  Size size;
};

inline bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const Size& a, const Size& b) {
  return a.width == b.width && a.height == b.height;
}
inline bool operator==(const Rect& a, const Rect& b) {
  return a.origin == b.origin && a.size == b.size;
}
