#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// A scanner over text that, before every scan, passes over white space and
// line ends: space, tab, line feed, vertical tab, form feed, carriage return.
// Fields are separated by tabs and line feeds. The scanner never copies the
// text; the views it hands out point into it.
class TextScanner {
 public:
  explicit TextScanner(std::string_view text) : text_(text) {}

  static constexpr bool isSkipped(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

  // True when nothing but white space and line ends is left.
  bool isAtEnd();

  // After the skip: the characters up to, not including, the next tab or
  // line feed (or the end). Nothing when only skipped characters were left.
  std::optional<std::string_view> scanField();

  // Passes over white space and line ends, separators included.
  void skipSeparators() { skip(); }

  // Passes over the rest of the current line, its line feed and the white
  // space after it; to the end of the text when no line feed follows.
  void skipRestOfLine();

  size_t position() const { return position_; }

 private:
  void skip();

  std::string_view text_;
  size_t position_ = 0;
};
