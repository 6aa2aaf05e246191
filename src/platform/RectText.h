#pragma once

#include <string>
#include <string_view>

#include "platform/Geometry.h"

// The textual form of a rectangle, as the panel shows it:
//   {{x, y}, {width, height}}
// Each number is written in the shortest form that reads back as the same
// float, so rectFromString(stringFromRect(r)) == r for every r (NaNs aside,
// which read back as NaNs).
std::string stringFromRect(const Rect& rect);

// Reads the first four numbers found in `text`, in order, as origin x,
// origin y, width and height; anything between them (braces, commas, other
// characters) is passed over, and a number that is missing is 0. Numbers are
// read as the panel's number fields read them (doubleFromText, narrowed to
// float), so "1e40" gives an infinity and "{{1, 2}}" gives {{1, 2}, {0, 0}}.
Rect rectFromString(std::string_view text);
