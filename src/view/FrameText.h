#pragma once

#include <cstdint>
#include <string>

#include "platform/TimeZone.h"

// The text a picture carries in its bottom-left corner: the time it shows
// (and, in an exported picture, the counts), drawn with Qt into the frame's
// bytes, as a recording and the window's Export picture both draw it.

// The date-time drawn into a frame's corner: the model's time on the clock
// of `zone`, "yyyy-MM-dd HH:mm:ss" in whole seconds (the native time stamps'
// form); with `naming`, the zone's abbreviation after it
// ("2004-05-26 14:00:00 UTC").
std::string clockText(double time, const TimeZone& zone, bool naming = false);

// Draws `text` small and legible (light on a dark box) into the bottom-left
// corner of a frame of width × height RGB pixels, rows from the top down.
// Needs a QGuiApplication (for the fonts).
// `stride` is the bytes of a row (0: width × 3).
void drawClockText(uint8_t* rgb, int width, int height, const std::string& text, int stride = 0);

