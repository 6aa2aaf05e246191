/*
 * Recognises text lists of timed edges, one record a line with fields parted by blanks, and reads
 * them into a record sink. Recognition samples the first records to decide which column holds the
 * time; reading then applies a layout to each line, passing on the records that fit and reporting
 * the others without stopping. Text may come in blocks: a read gives the bytes it used up, an
 * unfinished last line is left for the next call, and finish comes after the last read. Both
 * halves share the line splitter and the number test for times.
 */
#include "model/EdgeListFormat.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/TimeText.h"

namespace {

// Blank lines and comments do not count toward the two limits below: the first 8 records decide
// the shape, and up to 100 are looked at for the order of their numbers.
constexpr size_t kRecognitionPrefix = size_t{64} << 10;
constexpr size_t kRecognitionLines = 8;
constexpr size_t kOrderLines = 100;
// A line is split into no more fields than this; one more says "too many".
constexpr size_t kMostFields = 16;

// A carriage return counts as blank, so lines ending in CR LF leave nothing stuck to their last
// field.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

enum class LineKind { Empty, Comment, Record };

// The fields are views into the text that was split and are valid as long as it is. Entries from
// fieldCount on may be left over from an earlier line.
struct Line {
  LineKind kind = LineKind::Empty;
  size_t fieldCount = 0;  // up to `most` + 1
  std::string_view fields[kMostFields + 1];
};

// The line's fields, at most `most` of them (and one more when there are
// more).
void splitLine(std::string_view line, size_t most, Line& split) {
  split.kind = LineKind::Empty;
  split.fieldCount = 0;
  size_t at = 0;
  while (at < line.size() && isBlank(line[at])) ++at;
  if (at == line.size()) return;
  // A comment sign counts at the start of the line alone; further on it is part of a field.
  if (line[at] == '%' || line[at] == '#') {
    split.kind = LineKind::Comment;
    return;
  }
  split.kind = LineKind::Record;
  // With `most` at 5, a line of nine fields stops at six, enough to tell that there are too many.
  // `most` must not exceed kMostFields, or the array would overflow.
  while (at < line.size() && split.fieldCount <= most) {
    const size_t start = at;
    while (at < line.size() && !isBlank(line[at])) ++at;
    split.fields[split.fieldCount++] = line.substr(start, at - start);
    while (at < line.size() && isBlank(line[at])) ++at;
  }
}

// Calls `each(lineStart, line, ended)` for every line of the text; stops
// when it gives false.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
  size_t at = 0;
  while (at < text.size()) {
    const void* feed = std::memchr(text.data() + at, '\n', text.size() - at);
    // A last line without a line feed is still passed on, with `ended` false; a text that ends in
    // a line feed gives no empty line after it.
    const size_t end = feed ? static_cast<size_t>(static_cast<const char*>(feed) - text.data())
                            : text.size();
    if (!each(at, text.substr(at, end - at), feed != nullptr)) return;
    at = end + 1;
  }
}

std::string fieldsText(size_t count) {
  return std::to_string(count) + (count == 1 ? " field" : " fields");
}

// Why the line does not fit the layout; nothing when it does. The time, when
// it fits, in `time`.
template <typename Time>
std::optional<std::string> misfit(const Line& line, const EdgeListLayout& layout, Time& time) {
  const size_t count = line.fieldCount;
  switch (layout.shape) {
    case EdgeListLayout::Shape::TimeLast:
      if (count != 3 && count != 4) {
        // The splitter stops at six fields, so a higher count is not known exactly and the message
        // says "more than" instead of a number.
        return count < 5 ? fieldsText(count) + ", a record has 3 or 4"
                         : std::string("more than 4 fields, a record has 3 or 4");
      }
      // The time's column depends on the line: index 2 with three fields, index 3 with four.
      time = secondsFromNumberText(line.fields[count - 1]);
      if (!time) return "the time " + quoted(line.fields[count - 1], 40) + " is no number of seconds";
      return std::nullopt;
    case EdgeListLayout::Shape::TimeFirst:
      if (count != 3 && count != 5) {
        return count < 6 ? fieldsText(count) + ", a contact has 3 or 5"
                         : std::string("more than 5 fields, a contact has 3 or 5");
      }
      break;
    case EdgeListLayout::Shape::Chosen:
      // Checked before a chosen column is read, since the entries past the count do not belong to
      // this line. Surplus fields are accepted.
      if (count < layout.fewest) {
        return fieldsText(count) + ", the columns chosen need " + std::to_string(layout.fewest);
      }
      break;
  }
  time = secondsFromNumberText(line.fields[layout.time]);
  if (!time) return "the time " + quoted(line.fields[layout.time], 40) + " is no number of seconds";
  return std::nullopt;
}

}  // namespace

EdgeListLayout EdgeListLayout::timeFirst() {
  EdgeListLayout layout;
  layout.time = 0;
  layout.source = 1;
  layout.target = 2;
  layout.sourceGroup = 3;
  layout.targetGroup = 4;
  layout.shape = Shape::TimeFirst;
  return layout;
}

// Both shapes start as possible and the first records rule them out: "a b 7" leaves the time last,
// "7 a b" the time first. Gives nothing when neither fits them all or no record was found.
std::optional<EdgeListLayout> edgeListLayoutOf(std::string_view text) {
  const bool whole = text.size() <= kRecognitionPrefix;
  const std::string_view prefix = text.substr(0, kRecognitionPrefix);
  bool timeLast = true, timeFirst = true;
  size_t looked = 0;
  // For three numbers a line: whether the first and the third column never
  // decrease over the first lines.
  bool allNumbers = true, firstRises = true, thirdRises = true;
  std::optional<double> lastFirst, lastThird;
  Line split;
  forEachLine(prefix, [&](size_t, std::string_view line, bool ended) {
    if (!ended && !whole) return false;  // cut off by the prefix: not judged
    splitLine(line, 5, split);
    if (split.kind != LineKind::Record) return true;
    const size_t count = split.fieldCount;
    if (looked < kRecognitionLines) {
      timeLast = timeLast && (count == 3 || count == 4) &&
                 secondsFromNumberText(split.fields[count - 1]).has_value();
      timeFirst = timeFirst && (count == 3 || count == 5) &&
                  secondsFromNumberText(split.fields[0]).has_value();
    } else if (count != 3) {
      // Stopping here leaves the shape found so far and the order seen so far as they are.
      return false;  // beyond the shape's lines, only the order is looked at
    }
    if (count == 3 && allNumbers) {
      const std::optional<double> first = secondsFromNumberText(split.fields[0]);
      const std::optional<double> second = secondsFromNumberText(split.fields[1]);
      const std::optional<double> third = secondsFromNumberText(split.fields[2]);
      if (first && second && third) {
        // Equal neighbours do not count as falling, since several edges may share a time.
        if (lastFirst && *first < *lastFirst) firstRises = false;
        if (lastThird && *third < *lastThird) thirdRises = false;
        lastFirst = first;
        lastThird = third;
      } else {
        allNumbers = false;
      }
    } else {
      // One record that is not three numbers ends the comparison of orders for good.
      allNumbers = false;
    }
    ++looked;
    return (timeLast || timeFirst) && looked < kOrderLines;
  });
  if (looked == 0) return std::nullopt;
  if (timeLast && timeFirst) {
    // Both read the lines: three numbers each.
    if (allNumbers && !thirdRises && firstRises) return EdgeListLayout::timeFirst();
    return EdgeListLayout::timeLast();
  }
  if (timeLast) return EdgeListLayout::timeLast();
  if (timeFirst) return EdgeListLayout::timeFirst();
  return std::nullopt;
}

bool looksLikeEdgeList(std::string_view text) {
  const std::optional<EdgeListLayout> layout = edgeListLayoutOf(text);
  return layout && layout->shape == EdgeListLayout::Shape::TimeLast;
}

bool looksLikeContactList(std::string_view text) {
  const std::optional<EdgeListLayout> layout = edgeListLayoutOf(text);
  return layout && layout->shape == EdgeListLayout::Shape::TimeFirst;
}

EdgeListReading::EdgeListReading(RecordSink& sink, EdgeListLayout layout, DataFormat format)
    : sink_(sink), layout_(layout), report_(format) {}

size_t EdgeListReading::read(std::string_view text, bool atEnd) {
  size_t consumed = 0;
  // For chosen columns at least 5 are split even if fewer are required, so that optional group
  // columns can be found.
  const size_t most = layout_.shape == EdgeListLayout::Shape::Chosen
                          ? std::min(kMostFields, std::max(layout_.fewest, size_t{5}))
                          : 5;
  const bool grouped = layout_.sourceGroup.has_value();
  Line split;
  forEachLine(text, [&](size_t lineStart, std::string_view line, bool ended) {
    if (!ended && !atEnd) return false;  // the rest of the line is still to come
    // The line feed is counted too. Of "a b 1\nc d" with more to come, 6 bytes are consumed and "c
    // d" must be given again at the head of the next text.
    consumed = ended ? lineStart + line.size() + 1 : text.size();
    splitLine(line, most, split);
    if (split.kind != LineKind::Record) return true;
    std::optional<double> time;
    std::optional<std::string> why = misfit(split, layout_, time);
    if (why) {
      report_.refuse(text, lineStart, [&] { return std::move(*why); });
      return true;
    }
    const std::string_view source = split.fields[layout_.source];
    const std::string_view target = split.fields[layout_.target];
    // Groups are passed on when the line reaches both columns: in a contact list five fields have
    // them, three do not. The test above looks at sourceGroup alone, so a layout must set both
    // groups or neither.
    if (grouped && split.fieldCount > std::max(*layout_.sourceGroup, *layout_.targetGroup)) {
      sink_.recordGrouped(*time, source, target, split.fields[*layout_.sourceGroup],
                          split.fields[*layout_.targetGroup]);
    } else {
      sink_.record(*time, source, target);
    }
    report_.take();
    return true;
  });
  report_.consumed(text, consumed);
  return consumed;
}

// The new reader takes over the layout and format, so a piece is not recognised afresh, but it has
// its own sink and starts its own report.
std::unique_ptr<PieceReading> EdgeListReading::pieceReader(RecordSink& sink) const {
  return std::make_unique<EdgeListReading>(sink, layout_, report_.format());
}

FormatReport EdgeListReading::finish() {
  return report_.finish(report_.report().format == DataFormat::Contacts ? "contact-list" : "edge-list",
                        "the text holds only blank lines and comments");
}

// The whole text goes in as one final block, so a last line without a line feed is read too.
// Chosen columns are reported as an edge list.
FormatReport readEdgeList(std::string_view text, RecordSink& sink, const EdgeListLayout& layout) {
  EdgeListReading reading(sink, layout,
                          layout.shape == EdgeListLayout::Shape::TimeFirst ? DataFormat::Contacts
                                                                           : DataFormat::EdgeList);
  reading.read(text, true);
  return reading.finish();
}
