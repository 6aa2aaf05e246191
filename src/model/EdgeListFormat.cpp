#include "model/EdgeListFormat.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/TimeText.h"

namespace {

constexpr size_t kRecognitionPrefix = size_t{64} << 10;
constexpr size_t kRecognitionLines = 8;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

enum class LineKind { Empty, Comment, Record };

// One line split into its first fields: at most five are looked at, a
// fifth only says that there are too many.
struct Line {
  LineKind kind = LineKind::Empty;
  size_t fieldCount = 0;
  std::string_view fields[5];
};

Line splitLine(std::string_view line) {
  Line split;
  size_t at = 0;
  while (at < line.size() && isBlank(line[at])) ++at;
  if (at == line.size()) return split;
  if (line[at] == '%' || line[at] == '#') {
    split.kind = LineKind::Comment;
    return split;
  }
  split.kind = LineKind::Record;
  while (at < line.size() && split.fieldCount < 5) {
    const size_t start = at;
    while (at < line.size() && !isBlank(line[at])) ++at;
    split.fields[split.fieldCount++] = line.substr(start, at - start);
    while (at < line.size() && isBlank(line[at])) ++at;
  }
  return split;
}

// The time of a record line; nothing when it has no 3 or 4 fields or the
// last is no number.
std::optional<double> timeOf(const Line& line) {
  if (line.fieldCount != 3 && line.fieldCount != 4) return std::nullopt;
  return secondsFromNumberText(line.fields[line.fieldCount - 1]);
}

// Calls `each(lineStart, line)` for every line of the text; stops when it
// gives false.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
  size_t at = 0;
  while (at < text.size()) {
    const void* feed = std::memchr(text.data() + at, '\n', text.size() - at);
    const size_t end = feed ? static_cast<size_t>(static_cast<const char*>(feed) - text.data())
                            : text.size();
    if (!each(at, text.substr(at, end - at), feed != nullptr)) return;
    at = end + 1;
  }
}

}  // namespace

bool looksLikeEdgeList(std::string_view text) {
  const bool whole = text.size() <= kRecognitionPrefix;
  const std::string_view prefix = text.substr(0, kRecognitionPrefix);
  size_t looked = 0;
  bool fits = true;
  forEachLine(prefix, [&](size_t, std::string_view line, bool ended) {
    if (!ended && !whole) return false;  // cut off by the prefix: not judged
    const Line split = splitLine(line);
    if (split.kind != LineKind::Record) return true;
    fits = timeOf(split).has_value();
    return fits && ++looked < kRecognitionLines;
  });
  return fits && looked > 0;
}

FormatReport readEdgeList(std::string_view text, RecordSink& sink) {
  FormatReport report;
  report.format = DataFormat::EdgeList;
  std::optional<size_t> firstFailure;
  std::string firstWhy;

  forEachLine(text, [&](size_t lineStart, std::string_view line, bool) {
    const Line split = splitLine(line);
    if (split.kind != LineKind::Record) return true;
    const std::optional<double> when = timeOf(split);
    if (when) {
      sink.record(*when, split.fields[0], split.fields[1]);
      ++report.recordsTaken;
      return true;
    }
    ++report.linesNotTaken;
    if (!firstFailure) {
      firstFailure = lineStart;
      if (split.fieldCount != 3 && split.fieldCount != 4) {
        firstWhy = split.fieldCount < 5 ? std::to_string(split.fieldCount) +
                                              (split.fieldCount == 1 ? " field" : " fields") +
                                              ", a record has 3 or 4"
                                        : "more than 4 fields, a record has 3 or 4";
      } else {
        firstWhy = "the time " + quoted(split.fields[split.fieldCount - 1], 40) +
                   " is no number of seconds";
      }
    }
    return true;
  });

  closeReport(report, text, firstFailure, firstWhy, "edge-list",
              "the text holds only blank lines and comments");
  return report;
}
