#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the panel's text fields read and show numbers.
//
// Reading is lenient, the way a user's typing is taken: leading white space
// is passed over and the longest number at the start of the text is read
// (as strtol in base 10, or strtod); whatever follows it is ignored. A text
// with no number at its start reads as 0. Values beyond the type's range
// saturate to its largest or smallest value (or to an infinity).
//
// The decimal point is always '.', whatever the process's locale says.

// The integer at the start of `text`, saturated to 32 bits.
int32_t intFromText(std::string_view text);

// The floating-point number at the start of `text`; decimal or hexadecimal,
// with optional exponent, and "inf"/"nan" as strtod reads them.
double doubleFromText(std::string_view text);

// strtod in the "C" locale: the number at `start` (a zero-terminated text),
// with `*end` set just past it (to `start` when there is none).
double cLocaleStrtod(const char* start, char** end);

// The decimal form of an int.
std::string textFromInt(int32_t value);

// The shortest text that reads back (through doubleFromText, then narrowed
// to float) as exactly `value`, in fixed or scientific notation, whichever
// is shorter (fixed when both are as long): 0.5f is "0.5", 2.0f is "2",
// 0.01f is "0.01", 0.001f is "1e-3", 4e-05f is "4e-5", 1e20f is "1e20".
std::string textFromFloat(float value);
