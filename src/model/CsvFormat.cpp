/*
 * Recognises CSV text and reads its records into a RecordSink, over as many calls as the text
 * arrives in. The header search, by built-in words or by a ColumnChoice, gives a CsvHeader: the
 * separator, the column numbers and the offset where records start. CsvReading::read keeps that
 * header in State once found and splits each record with CsvFieldCursor, as the header search
 * does. Each read returns how many bytes it has dealt with; the caller hands the rest in again
 * with more text behind it. finish comes after the last read and gives the report.
 */
#include "model/CsvFormat.h"

#include "model/CsvFields.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Also the limit on waiting in CsvReading::read: with less text than this a header not found asks
// for more, from this size on the miss is final.
constexpr size_t kRecognitionPrefix = size_t{1} << 20;

// Only `name` is folded, and only its ASCII letters, so `word` must be given in lower case.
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
  // Words must be in lower case for equalsIgnoringCase. No word stands in two lists, so the order
  // of the loops below does not matter; a word added to a second list would take the role tested
  // first.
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
  // The mark is skipped, not cut off, so the offsets returned stay offsets into the whole text.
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
  // The line's start, not its first filled character: with tab as separator, leading tabs are
  // empty columns, and in a line of tab, time, tab, source the time is column 1. For a blank text
  // this is the place after the last line feed, which may be the text's size.
  return lineStart;
}

// The header with this separator; `whole` is false when the text is only
// the start of a longer one, so that a field cut at its end does not count.
std::optional<CsvHeader> headerWith(std::string_view text, size_t start, char separator,
                                    bool whole) {
  CsvFieldCursor cursor(text, separator, start);
  std::array<std::optional<size_t>, 3> columns;
  std::string buffer;
  std::string_view name;
  for (size_t column = 0;; ++column) {
    const FieldEnd end = cursor.next(name, buffer);
    // Without the test for a cut text, a header "time,source,total" cut after "to" would pass as
    // naming a target column.
    if (end == FieldEnd::Unclosed || (end == FieldEnd::TextEnd && !whole)) return std::nullopt;
    const int role = roleOf(name);
    // The role is the index into `columns`, so roleOf's numbers and the reads of columns[0] to
    // columns[2] below must agree.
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
  // A wrong separator mostly fails by itself: "time;source;target" split at commas is one field
  // that names no role, and the semicolon then gives columns 0, 1 and 2.
  for (const char separator : {',', ';', '\t'}) {
    if (std::optional<CsvHeader> header = headerWith(text, start, separator, whole)) return header;
  }
  return std::nullopt;
}

// The lines from `offset` to the end of the text that hold more than
// spaces, tabs and carriage returns.
size_t filledLinesFrom(std::string_view text, size_t offset) {
  // Counts lines of text, not records: a line feed inside a quoted field ends a line here too.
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
  // Adds a last line that has no line feed: "a", a blank line and an unended "b" make 2.
  return lines + filled;
}

// A header field compared with a chosen name: as roleOf compares it with
// its words (case, spaces and quotes around it aside).
bool namesColumn(std::string_view field, std::string_view name) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '"')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '"')) field.remove_suffix(1);
  // Only the field was stripped of spaces and quotes, so the chosen name has to come without them.
  // Its case is folded below, unlike that of the built-in words.
  if (field.size() != name.size()) return false;
  for (size_t i = 0; i < field.size(); ++i) {
    char a = field[i], b = name[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The fields of the line at `start` with this separator; false when the
// line is cut by the end of a text that is not whole, or a quote is not
// closed.
bool lineFields(std::string_view text, size_t start, char separator, bool whole,
                std::vector<std::string>& fields, size_t& end) {
  CsvFieldCursor cursor(text, separator, start);
  std::string buffer;
  std::string_view field;
  fields.clear();
  for (;;) {
    const FieldEnd ending = cursor.next(field, buffer);
    if (ending == FieldEnd::Unclosed || (ending == FieldEnd::TextEnd && !whole)) return false;
    // Copied, because the view may point into `buffer`, which the next field overwrites.
    fields.emplace_back(field);
    if (ending != FieldEnd::Separator) break;
  }
  // Set only on success; after a false return `fields` may hold the part of the line that was
  // read.
  end = cursor.position();
  return true;
}

}  // namespace

std::optional<CsvHeader> readCsvHeader(std::string_view text) { return findHeader(text, true); }

// The choice's positions and names both run in the order time, source, target, source group,
// target group, the last two present only with groups. Positions count from 0, while the messages
// count from 1.
std::optional<CsvHeader> csvHeaderFor(std::string_view text, const ColumnChoice& choice,
                                      std::string& why, bool whole) {
  const size_t start = firstFilledLine(text);
  std::vector<std::string> fields;
  size_t end = 0;
  if (choice.byPosition()) {
    // No header: the separator is the first the first line holds.
    const size_t feed = text.find('\n', start);
    const std::string_view line = text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
    // Stays a comma when the line holds no candidate; the line is then a single column.
    char separator = ',';
    for (const char candidate : {',', ';', '\t'}) {
      if (line.find(candidate) != std::string_view::npos) {
        separator = candidate;
        break;
      }
    }
    if (!lineFields(text, start, separator, whole, fields, end)) {
      why = "the first line does not end within the text read";
      return std::nullopt;
    }
    const size_t last = *std::max_element(choice.positions.begin(), choice.positions.end());
    // The greatest position decides for all of them: with 3 fields, position 3 is refused as
    // position 4 of the message. A single empty field is let through, so that a blank text is not
    // reported as lacking a column.
    if (last >= fields.size() && !(fields.size() == 1 && fields[0].empty())) {
      why = "the column at position " + std::to_string(last + 1) + " is past the last: line " +
            std::to_string(lineNumberAt(text, start)) + " has " + std::to_string(fields.size()) +
            (fields.size() == 1 ? " column" : " columns");
      return std::nullopt;
    }
    CsvHeader header;
    header.separator = separator;
    header.named = false;
    header.timeColumn = choice.positions[0];
    header.sourceColumn = choice.positions[1];
    header.targetColumn = choice.positions[2];
    if (choice.hasGroups()) {
      header.sourceGroupColumn = choice.positions[3];
      header.targetGroupColumn = choice.positions[4];
    }
    header.headerStart = start;
    // The first line is itself handed to the record loop, which takes it as a record or passes it
    // over as a header when its time does not read.
    header.recordsStart = start;
    return header;
  }
  // By name: the first separator whose header holds every name; else the
  // one that finds the most tells which is missing.
  std::string missing;
  size_t bestFound = 0;
  for (const char separator : {',', ';', '\t'}) {
    // Whether a quote opens a field depends on the separator, so a line that does not end under
    // one separator may end under another.
    if (!lineFields(text, start, separator, whole, fields, end)) continue;
    std::vector<size_t> columns;
    std::string lacking;
    for (size_t i = 0; i < choice.names.size(); ++i) {
      size_t column = 0;
      while (column < fields.size() && !namesColumn(fields[column], choice.names[i])) ++column;
      if (column == fields.size()) {
        if (lacking.empty()) lacking = choice.names[i];
      } else {
        columns.push_back(column);
      }
    }
    // With nothing lacking, `columns` has one entry for each name in the choice's order, which
    // makes the fixed indices below valid.
    if (lacking.empty()) {
      CsvHeader header;
      header.separator = separator;
      header.timeColumn = columns[0];
      header.sourceColumn = columns[1];
      header.targetColumn = columns[2];
      if (choice.hasGroups()) {
        header.sourceGroupColumn = columns[3];
        header.targetGroupColumn = columns[4];
      }
      header.headerStart = start;
      header.recordsStart = end;
      return header;
    }
    // For the names when, a, b and the header "when;a;c", the comma finds none and reports "when";
    // the semicolon finds two and replaces that with "b". On a tie the earlier separator's message
    // stays.
    if (missing.empty() || columns.size() > bestFound) {
      bestFound = columns.size();
      missing = "the header has no column " + quoted(lacking, 40) + "; line " +
                std::to_string(lineNumberAt(text, start)) + " is: " + quotedLine(text, start);
    }
  }
  // `missing` is still empty only when the line did not end under any of the three separators.
  why = missing.empty() ? "the header does not end within the text read" : missing;
  return std::nullopt;
}

bool looksLikeCsv(std::string_view text) {
  // A text within the limit counts as whole, so a header that ends without a line feed is still
  // recognised; a longer one is cut, and its last field may be incomplete.
  if (text.size() <= kRecognitionPrefix) return findHeader(text, true).has_value();
  return findHeader(text.substr(0, kRecognitionPrefix), false).has_value();
}

// What one reading carries from one read to the next. `started`, `headerless` and `stopped` choose
// the path that read takes.
struct CsvReading::State {
  State(const TimeZone& zone, RecordSink& sink, std::optional<ColumnChoice> choice)
      : zone(zone), times(zone), sink(sink), choice(std::move(choice)), report(DataFormat::Csv) {}
  // Whether the records that follow can be read apart (pieceReader).
  bool settled() const { return started && header && !headerless && !stopped && (header->named || !firstLine); }
  // Kept beside `times` so that pieceReader can give the same zone to a new reading.
  TimeZone zone;
  TimeTextReader times;
  // A reference, so the sink must outlive the reading.
  RecordSink& sink;
  std::optional<ColumnChoice> choice;
  PieceReport report;
  bool started = false;      // the header has been looked for
  bool headerless = false;   // none found: every line is not taken
  std::optional<CsvHeader> header;
  bool firstLine = true;     // no record line seen yet (for a header by position)
  bool stopped = false;      // an unclosed quote ended the reading
  bool sawDateTime = false;
  // One buffer for each column used, since the views of a record's fields are in use together and
  // an unescaped value lives in its buffer. As members they keep their capacity from record to
  // record.
  std::string timeBuffer, sourceBuffer, targetBuffer, sourceGroupBuffer, targetGroupBuffer,
      otherBuffer;
};

CsvReading::CsvReading(const TimeZone& zone, RecordSink& sink, std::optional<ColumnChoice> choice)
    : state_(std::make_unique<State>(zone, sink, std::move(choice))) {}

// Defined here because the unique_ptr can delete State only where the type is complete.
CsvReading::~CsvReading() = default;

// Returns the number of bytes dealt with, and 0 when more text is needed first. After the call
// that finds the header, `text` must begin where a record begins.
size_t CsvReading::read(std::string_view text, bool atEnd) {
  State& st = *state_;
  PieceReport& report = st.report;
  // Claims everything, so that a caller looping until its text is used up comes to an end.
  if (st.stopped) return text.size();
  size_t from = 0;
  if (!st.started) {
    // The header is in the first piece; one cut short waits for more.
    std::string why;
    if (st.choice) {
      st.header = csvHeaderFor(text, *st.choice, why, atEnd);
      // A first line cut short by the end of the piece (a quoted field may
      // hold line feeds) waits for more, up to the prefix that recognition
      // looks at.
      if (!st.header && !atEnd && text.size() < kRecognitionPrefix) return 0;
      if (!st.header) {
        report.report().columnError = why;
        report.report().reason = why;
        // `started` stays false on this path; `stopped` alone keeps later calls from looking for
        // the columns again.
        st.stopped = true;
        return text.size();
      }
    } else {
      const size_t start = firstFilledLine(text);
      st.header = findHeader(text, atEnd);
      // Nothing in the state has changed yet, so the next call repeats the search from the
      // beginning of a longer text.
      if (!st.header && !atEnd && text.size() < kRecognitionPrefix) return 0;
      if (!st.header) {
        st.started = true;
        st.headerless = true;
        if (start >= text.size() || text.find_first_not_of(" \t\r\n", start) == std::string_view::npos) {
          if (atEnd) {
            report.report().reason = "no CSV header: the text is empty or blank";
            st.stopped = true;
            return text.size();
          }
          // Blank so far, beyond the prefix: no header either.
        }
        report.report().firstLineNotTaken = lineNumberAt(text, start);
        report.report().reason = "no CSV header names a time, a source and a target column; line " +
                                 std::to_string(report.report().firstLineNotTaken) +
                                 " is: " + quotedLine(text, start);
        from = start;
      }
    }
    st.started = true;
    // From here on the header is never looked for again, and later calls begin at offset 0.
    if (st.header) from = st.header->recordsStart;
  }
  if (st.headerless) {
    // Every line that holds something is not taken; whole lines only.
    const size_t end = atEnd ? text.size() : text.rfind('\n') + 1;  // npos + 1 is 0
    report.refuseMore(filledLinesFrom(text.substr(0, end), from));
    return end;
  }

  const CsvHeader& header = *st.header;
  const size_t timeColumn = header.timeColumn, sourceColumn = header.sourceColumn,
               targetColumn = header.targetColumn;
  // A column number that no record reaches, so the group comparisons below simply fail when there
  // are no groups.
  const size_t noColumn = static_cast<size_t>(-1);
  const size_t sourceGroupColumn = header.sourceGroupColumn.value_or(noColumn);
  const size_t targetGroupColumn = header.targetGroupColumn.value_or(noColumn);
  // A record needs lastColumn + 1 fields: with the time in column 0, the source in 2 and the
  // target in 3, that is 4, whether or not column 1 is used.
  size_t lastColumn = std::max({timeColumn, sourceColumn, targetColumn});
  if (header.sourceGroupColumn) lastColumn = std::max({lastColumn, sourceGroupColumn, targetGroupColumn});

  CsvFieldCursor cursor(text, header.separator, from);
  // Starts behind the header, so the header counts as consumed even if no whole record follows it
  // yet.
  size_t consumed = from;
  while (cursor.position() < text.size()) {
    const size_t recordStart = cursor.position();
    std::string_view time, source, target, sourceGroup, targetGroup, field;
    size_t columns = 0;
    FieldEnd end;
    do {
      std::string& buffer = columns == timeColumn          ? st.timeBuffer
                            : columns == sourceColumn      ? st.sourceBuffer
                            : columns == targetColumn      ? st.targetBuffer
                            : columns == sourceGroupColumn ? st.sourceGroupBuffer
                            : columns == targetGroupColumn ? st.targetGroupBuffer
                                                           : st.otherBuffer;
      end = cursor.next(field, buffer);
      // Separate tests rather than a chain, so that a column chosen for two roles fills both.
      if (columns == timeColumn) time = field;
      if (columns == sourceColumn) source = field;
      if (columns == targetColumn) target = field;
      if (columns == sourceGroupColumn) sourceGroup = field;
      if (columns == targetGroupColumn) targetGroup = field;
      ++columns;
    } while (end == FieldEnd::Separator);

    // Leaves `consumed` at the end of the last whole record. In a later call with "1,a,b", a line
    // feed and "2,c", 6 bytes are consumed and "2,c" comes again with what follows it.
    if (!atEnd && (end == FieldEnd::TextEnd || end == FieldEnd::Unclosed)) break;  // more to come
    consumed = cursor.position();
    if (end == FieldEnd::Unclosed) {
      const size_t lines = filledLinesFrom(text, recordStart);
      report.refuse(text, recordStart, [] { return std::string("a quoted field is not closed before the end of the text"); });
      // The record's own line holds the quote and so is filled: `lines` is at least 1 and the
      // subtraction cannot wrap.
      report.refuseMore(lines - 1);
      st.stopped = true;
      consumed = text.size();
      break;
    }
    // A line holding just a pair of quotes is blank by this test too, while ",," has three fields
    // and goes on to the checks below.
    if (columns == 1 && field.empty()) continue;  // a blank line
    const bool first = st.firstLine;
    // Cleared before any check, so only the first line that is not blank can be passed over as a
    // header.
    st.firstLine = false;
    if (columns <= lastColumn) {
      report.refuse(text, recordStart, [&] {
        return std::to_string(columns) + (columns == 1 ? " field" : " fields") +
               (header.named ? ", the header names " : ", the columns chosen need ") +
               std::to_string(lastColumn + 1);
      });
      continue;
    }
    while (!time.empty() && time.front() == ' ') time.remove_prefix(1);  // " 1 " in quotes
    while (!time.empty() && time.back() == ' ') time.remove_suffix(1);
    const std::optional<double> when = st.times.read(time);
    if (!when) {
      // With positions a first line whose time does not read is a header.
      if (first && !header.named) continue;
      report.refuse(text, recordStart, [&] { return "the time " + quoted(time, 40) + " does not read"; });
      continue;
    }
    if (source.empty() || target.empty()) {
      report.refuse(text, recordStart, [&] {
        return std::string(source.empty() ? "the source name is empty" : "the target name is empty");
      });
      continue;
    }
    // Tells "2024-01-05" from seconds such as "1700000000" by the dash after the year; the length
    // test keeps the index in range. The flag limits the notice to one for each reading.
    if (!st.sawDateTime && time.size() >= 10 && time[4] == '-') {
      st.sawDateTime = true;
      st.sink.sawDateTime();
    }
    // Testing one group column is enough, since csvHeaderFor sets both or neither.
    if (header.sourceGroupColumn) {
      // The names may be views into buffers that the next record refills, so they are good for the
      // length of this call only.
      st.sink.recordGrouped(*when, source, target, sourceGroup, targetGroup);
    } else {
      st.sink.record(*when, source, target);
    }
    report.take();
  }
  report.consumed(text, consumed);
  return consumed;
}

// The new reading has its own report, buffers and flags and shares no state with this one, apart
// from whatever the caller's sinks share.
std::unique_ptr<PieceReading> CsvReading::pieceReader(RecordSink& sink) const {
  const State& st = *state_;
  if (!st.settled()) return nullptr;
  auto reader = std::make_unique<CsvReading>(st.zone, sink, st.choice);
  State& its = *reader->state_;
  // Counts as started, so its first read applies no header offset: the piece it is given must
  // begin at a record's start.
  its.started = true;
  its.header = st.header;
  // A piece's first line lies in the middle of the data, where a time that does not read is a
  // refused record, not a header.
  its.firstLine = false;
  return reader;
}

std::optional<char> CsvReading::quotingSeparator() const {
  // Empty until a header is found, and for good when there is none. csvQuotedAfter needs the
  // separator to tell where a field starts.
  if (!state_->header) return std::nullopt;
  return state_->header->separator;
}

PieceReport& CsvReading::report() { return state_->report; }

FormatReport CsvReading::finish() {
  State& st = *state_;
  // These readings never reached the records, so the report goes out with the reason it already
  // has, if any, instead of the one about missing records.
  if (!st.started || st.headerless || !st.report.report().columnError.empty()) {
    // Moved out, so report() has nothing dependable to show afterwards.
    FormatReport done = std::move(st.report.report());
    return done;
  }
  return st.report.finish("CSV", "the header is followed by no record");
}

FormatReport readCsv(std::string_view text, const TimeZone& zone, RecordSink& sink,
                     std::optional<ColumnChoice> choice) {
  CsvReading reading(zone, sink, std::move(choice));
  // One call is enough: with atEnd set, read never waits for more text.
  reading.read(text, true);
  return reading.finish();
}
