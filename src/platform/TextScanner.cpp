/*
 * Walks one position forward through the text, skipping white space before each scan, so empty
 * fields between tabs are not reported.
 */
#include "platform/TextScanner.h"

#include <cstring>

void TextScanner::skip() {
  while (position_ < text_.size() && isSkipped(text_[position_])) ++position_;
}

bool TextScanner::isAtEnd() {
  skip();
  return position_ >= text_.size();
}

std::optional<std::string_view> TextScanner::scanField() {
  skip();
  const size_t start = position_;
  const char* data = text_.data();
  const size_t size = text_.size();
  size_t end = start;
  while (end < size && data[end] != '\t' && data[end] != '\n') ++end;
  // After the skip, only the end of the text can leave the field empty.
  if (end == start) return std::nullopt;
  position_ = end;
  return text_.substr(start, end - start);
}

void TextScanner::skipRestOfLine() {
  // From a line feed this moves on first, so the next non-blank line is passed over.
  skip();
  if (position_ >= text_.size()) return;
  const void* lineFeed =
      std::memchr(text_.data() + position_, '\n', text_.size() - position_);
  position_ = lineFeed ? static_cast<size_t>(static_cast<const char*>(lineFeed) - text_.data()) + 1
                       : text_.size();
  skip();
}
