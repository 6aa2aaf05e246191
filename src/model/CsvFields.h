#pragma once

// The fields of a CSV text, one after another, as RFC 4180 quotes them and
// with the leniencies of model/CsvFormat.h (spaces around a field and a
// carriage return at its end dropped, a quote inside an unquoted field an
// ordinary character, text after a closing quote kept). The data set's CSV
// reader and the node table's reader both read their fields with it.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

enum class FieldEnd { Separator, LineEnd, TextEnd, Unclosed };

// Reads fields one after another from a position of the text. A field's
// value is a view into the text, or into the given buffer when it had to be
// unescaped.
class CsvFieldCursor {
 public:
  CsvFieldCursor(std::string_view text, char separator, size_t position)
      : text_(text), separator_(separator), position_(position) {}

  FieldEnd next(std::string_view& value, std::string& buffer) {
    const char* data = text_.data();
    const size_t size = text_.size();
    size_t at = position_;
    while (at < size && isPadding(data[at])) ++at;

    if (at < size && data[at] == '"') {
      const size_t start = at + 1;
      size_t look = start;
      bool doubled = false;
      size_t close = 0;
      for (;;) {
        const void* quote = look < size ? std::memchr(data + look, '"', size - look) : nullptr;
        if (!quote) {
          position_ = size;
          value = std::string_view();
          return FieldEnd::Unclosed;
        }
        const size_t q = static_cast<size_t>(static_cast<const char*>(quote) - data);
        if (q + 1 < size && data[q + 1] == '"') {
          doubled = true;
          look = q + 2;
          continue;
        }
        close = q;
        break;
      }
      const std::string_view inside = text_.substr(start, close - start);
      const size_t tailStart = close + 1;
      const size_t tailEnd = fieldEnd(tailStart);
      const std::string_view tail = trimmed(text_.substr(tailStart, tailEnd - tailStart));
      if (doubled || !tail.empty()) {
        buffer.clear();
        for (size_t i = 0; i < inside.size(); ++i) {
          buffer.push_back(inside[i]);
          if (inside[i] == '"') ++i;  // the second of a doubled quote
        }
        buffer.append(tail);
        value = buffer;
      } else {
        value = inside;
      }
      return finish(tailEnd);
    }

    const size_t end = fieldEnd(at);
    value = trimmed(text_.substr(at, end - at));
    return finish(end);
  }

  size_t position() const { return position_; }

 private:
  bool isPadding(char c) const { return c == ' ' || (c == '\t' && separator_ != '\t'); }

  // The offset of the separator or line feed that ends a field at `at`.
  size_t fieldEnd(size_t at) const {
    const char* data = text_.data();
    const size_t size = text_.size();
    const char separator = separator_;
    while (at < size && data[at] != separator && data[at] != '\n') ++at;
    return at;
  }

  // Leading padding is passed over before a field; trailing padding and a
  // carriage return at its end go here.
  std::string_view trimmed(std::string_view field) const {
    size_t length = field.size();
    while (length > 0 && (isPadding(field[length - 1]) || field[length - 1] == '\r')) --length;
    return field.substr(0, length);
  }

  FieldEnd finish(size_t end) {
    if (end >= text_.size()) {
      position_ = text_.size();
      return FieldEnd::TextEnd;
    }
    position_ = end + 1;
    return text_[end] == separator_ ? FieldEnd::Separator : FieldEnd::LineEnd;
  }

  std::string_view text_;
  char separator_;
  size_t position_;
};
