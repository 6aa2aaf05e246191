#include "model/CsvFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

constexpr size_t kRecognitionPrefix = size_t{1} << 20;

enum class FieldEnd { Separator, LineEnd, TextEnd, Unclosed };

// Reads fields one after another from a position of the text. A field's
// value is a view into the text, or into the given buffer when it had to be
// unescaped.
class FieldCursor {
 public:
  FieldCursor(std::string_view text, char separator, size_t position)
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

bool equalsIgnoringCase(std::string_view name, std::string_view word) {
  if (name.size() != word.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// 0 time, 1 source, 2 target, -1 none.
int roleOf(std::string_view name) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '"')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '"')) name.remove_suffix(1);
  static constexpr std::string_view kTime[] = {"time", "timestamp", "date", "datetime", "ts"};
  static constexpr std::string_view kSource[] = {"source", "from", "sender", "src", "u"};
  static constexpr std::string_view kTarget[] = {"target", "to",  "receiver",
                                                 "recipient", "dst", "v"};
  for (std::string_view word : kTime) if (equalsIgnoringCase(name, word)) return 0;
  for (std::string_view word : kSource) if (equalsIgnoringCase(name, word)) return 1;
  for (std::string_view word : kTarget) if (equalsIgnoringCase(name, word)) return 2;
  return -1;
}

// The start of the first line that holds more than spaces, tabs and
// carriage returns, after a byte order mark.
size_t firstFilledLine(std::string_view text) {
  size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  size_t lineStart = at;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '\n') {
      lineStart = ++at;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++at;
    } else {
      break;
    }
  }
  return lineStart;
}

// The header with this separator; `whole` is false when the text is only
// the start of a longer one, so that a field cut at its end does not count.
std::optional<CsvHeader> headerWith(std::string_view text, size_t start, char separator,
                                    bool whole) {
  FieldCursor cursor(text, separator, start);
  std::array<std::optional<size_t>, 3> columns;
  std::string buffer;
  std::string_view name;
  for (size_t column = 0;; ++column) {
    const FieldEnd end = cursor.next(name, buffer);
    if (end == FieldEnd::Unclosed || (end == FieldEnd::TextEnd && !whole)) return std::nullopt;
    const int role = roleOf(name);
    if (role >= 0 && !columns[role]) columns[role] = column;
    if (end != FieldEnd::Separator) break;
  }
  if (!columns[0] || !columns[1] || !columns[2]) return std::nullopt;
  CsvHeader header;
  header.separator = separator;
  header.timeColumn = *columns[0];
  header.sourceColumn = *columns[1];
  header.targetColumn = *columns[2];
  header.headerStart = start;
  header.recordsStart = cursor.position();
  return header;
}

std::optional<CsvHeader> findHeader(std::string_view text, bool whole) {
  const size_t start = firstFilledLine(text);
  for (const char separator : {',', ';', '\t'}) {
    if (std::optional<CsvHeader> header = headerWith(text, start, separator, whole)) return header;
  }
  return std::nullopt;
}

// The lines from `offset` to the end of the text that hold more than
// spaces, tabs and carriage returns.
size_t filledLinesFrom(std::string_view text, size_t offset) {
  size_t lines = 0;
  bool filled = false;
  for (size_t at = offset; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\n') {
      lines += filled;
      filled = false;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      filled = true;
    }
  }
  return lines + filled;
}

}  // namespace

std::optional<CsvHeader> readCsvHeader(std::string_view text) { return findHeader(text, true); }

bool looksLikeCsv(std::string_view text) {
  if (text.size() <= kRecognitionPrefix) return findHeader(text, true).has_value();
  return findHeader(text.substr(0, kRecognitionPrefix), false).has_value();
}

FormatReport readCsv(std::string_view text, const TimeZone& zone, RecordSink& sink) {
  FormatReport report;
  report.format = DataFormat::Csv;
  const std::optional<CsvHeader> header = readCsvHeader(text);
  if (!header) {
    const size_t start = firstFilledLine(text);
    if (start >= text.size() || text.find_first_not_of(" \t\r\n", start) == std::string_view::npos) {
      report.reason = "no CSV header: the text is empty or blank";
      return report;
    }
    report.linesNotTaken = filledLinesFrom(text, start);
    report.firstLineNotTaken = lineNumberAt(text, start);
    report.reason = "no CSV header names a time, a source and a target column; line " +
                    std::to_string(report.firstLineNotTaken) + " is: " + quotedLine(text, start);
    return report;
  }

  TimeTextReader times(zone);
  const size_t timeColumn = header->timeColumn, sourceColumn = header->sourceColumn,
               targetColumn = header->targetColumn;
  const size_t lastColumn = std::max({timeColumn, sourceColumn, targetColumn});
  std::string timeBuffer, sourceBuffer, targetBuffer, otherBuffer;
  std::optional<size_t> firstFailure;  // offset of the first record not taken
  std::string firstWhy;
  auto refuse = [&](size_t offset, std::string why) {
    ++report.linesNotTaken;
    if (!firstFailure) {
      firstFailure = offset;
      firstWhy = std::move(why);
    }
  };

  FieldCursor cursor(text, header->separator, header->recordsStart);
  while (cursor.position() < text.size()) {
    const size_t recordStart = cursor.position();
    std::string_view time, source, target, field;
    size_t columns = 0;
    FieldEnd end;
    do {
      std::string& buffer = columns == timeColumn     ? timeBuffer
                            : columns == sourceColumn ? sourceBuffer
                            : columns == targetColumn ? targetBuffer
                                                      : otherBuffer;
      end = cursor.next(field, buffer);
      if (columns == timeColumn) time = field;
      if (columns == sourceColumn) source = field;
      if (columns == targetColumn) target = field;
      ++columns;
    } while (end == FieldEnd::Separator);

    if (end == FieldEnd::Unclosed) {
      const size_t lines = filledLinesFrom(text, recordStart);
      refuse(recordStart, "a quoted field is not closed before the end of the text");
      report.linesNotTaken += lines - 1;
      break;
    }
    if (columns == 1 && field.empty()) continue;  // a blank line
    if (columns <= lastColumn) {
      refuse(recordStart, std::to_string(columns) + (columns == 1 ? " field" : " fields") +
                              ", the header names " + std::to_string(lastColumn + 1));
      continue;
    }
    while (!time.empty() && time.front() == ' ') time.remove_prefix(1);  // " 1 " in quotes
    while (!time.empty() && time.back() == ' ') time.remove_suffix(1);
    const std::optional<double> when = times.read(time);
    if (!when) {
      refuse(recordStart, "the time " + quoted(time, 40) + " does not read");
      continue;
    }
    if (source.empty() || target.empty()) {
      refuse(recordStart, source.empty() ? "the source name is empty" : "the target name is empty");
      continue;
    }
    sink.record(*when, source, target);
    ++report.recordsTaken;
  }

  closeReport(report, text, firstFailure, firstWhy, "CSV",
              "the header is followed by no record");
  return report;
}
