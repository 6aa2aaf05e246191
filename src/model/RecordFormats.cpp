/*
 * Tells which format a text is in and puts into words what a reader made of it. Detection tries
 * the native stamp, then the CSV header, then the whitespace list, and the first test that passes
 * wins. The text helpers build on each other: quoted() escapes bytes, quotedLine() cuts out the
 * line to quote, and lineFailure() adds its number. PieceReport keeps a running report over a text
 * read in pieces and counts line feeds only until the first line not taken is known.
 */
#include "model/RecordFormats.h"

#include <algorithm>
#include <cstring>

#include "model/CsvFormat.h"
#include "model/EdgeListFormat.h"
#include "platform/DateReader.h"

namespace {

// The white space the native scanner passes over, the line feed aside.
bool isSpaceInLine(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

bool isScannerSpace(char c) { return isSpaceInLine(c) || c == '\n'; }

// The start of the first line holding anything but white space, or the
// text's size when there is none.
size_t firstFilledLine(std::string_view text) {
  // For " \n  ab" the line feed at 1 sets this to 2 and the a at 4 returns it, so the line keeps
  // its own indent.
  size_t lineStart = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n') {
      lineStart = at + 1;
    } else if (!isScannerSpace(text[at])) {
      return lineStart;
    }
  }
  return text.size();
}

}  // namespace

bool hasNativeLine(std::string_view text) {
  // A native line has a tab 19 bytes after the start of its stamp: look at
  // the tabs only, so that a text without any costs one memchr pass.
  const char* data = text.data();
  const size_t size = text.size();
  size_t at = 0;
  while (at < size) {
    const void* tab = std::memchr(data + at, '\t', size - at);
    if (!tab) return false;
    const size_t t = static_cast<size_t>(static_cast<const char*>(tab) - data);
    // The test for 19 comes first because t - 19 is unsigned and would wrap round.
    if (t >= 19 && isNativeStamp(std::string_view(data + t - 19, 19))) {
      // Only white space of its own line may stand before the stamp. These
      // walks are short and never overlap: a stamp ends each.
      size_t start = t - 19;
      while (start > 0 && isSpaceInLine(data[start - 1])) --start;
      if (start == 0 || data[start - 1] == '\n') return true;
    }
    at = t + 1;
  }
  return false;
}

std::optional<DataFormat> recognisedFormat(std::string_view text) {
  // One native line anywhere is enough, so such a text is native even when it opens with a CSV
  // header.
  if (hasNativeLine(text)) return DataFormat::Native;
  if (looksLikeCsv(text)) return DataFormat::Csv;
  if (const std::optional<EdgeListLayout> layout = edgeListLayoutOf(text)) {
    return layout->shape == EdgeListLayout::Shape::TimeFirst ? DataFormat::Contacts
                                                             : DataFormat::EdgeList;
  }
  return std::nullopt;
}

DataFormat detectFormat(std::string_view text) {
  return recognisedFormat(text).value_or(DataFormat::Native);
}

std::string_view formatName(DataFormat format) {
  switch (format) {
    case DataFormat::Csv:
      return "csv";
    case DataFormat::EdgeList:
      return "edges";
    case DataFormat::Contacts:
      return "contacts";
    case DataFormat::Native:
      // Native leaves the switch to share the last return, which also serves a value outside the
      // enum.
      break;
  }
  return "native";
}

std::optional<DataFormat> formatFromName(std::string_view name) {
  for (DataFormat format :
       {DataFormat::Native, DataFormat::Csv, DataFormat::EdgeList, DataFormat::Contacts}) {
    // Compares with what formatName() gives, so the two directions cannot drift apart; case
    // counts.
    if (name == formatName(format)) return format;
  }
  return std::nullopt;
}

std::string_view formatTitle(DataFormat format) {
  switch (format) {
    case DataFormat::Native:
      return "native";
    case DataFormat::Csv:
      return "CSV";
    case DataFormat::EdgeList:
      return "edge list";
    case DataFormat::Contacts:
      return "contact list";
  }
  return "native";
}

std::string describeReport(const FormatReport& report) {
  // Returning here leaves out the notes as well as the counts.
  if (report.recordsTaken == 0) return report.reason;
  std::string text = std::string(formatTitle(report.format)) + ": " +
                     std::to_string(report.recordsTaken) +
                     (report.recordsTaken == 1 ? " record" : " records");
  if (report.linesNotTaken > 0) {
    text += ", " + std::to_string(report.linesNotTaken) +
            (report.linesNotTaken == 1 ? " line" : " lines") + " not taken";
    if (!report.reason.empty()) text += " (" + report.reason + ")";
  }
  for (const std::string& note : report.notes) text += "; " + note;
  return text;
}

std::string FormatReport::describe() const { return describeReport(*this); }

std::string nothingTakenReason(std::string_view text) {
  const size_t start = firstFilledLine(text);
  std::string reason =
      "no line begins with a time stamp yyyy-MM-dd HH:mm:ss and no CSV header names a time, a "
      "source and a target column; ";
  // A text without a filled line leaves start at its size whether or not it is empty, so the
  // second test tells the two cases apart.
  if (start >= text.size()) return reason + (text.empty() ? "the text is empty" : "the text holds only white space");
  return reason + "line " + std::to_string(lineNumberAt(text, start)) +
         " is: " + quotedLine(text, start);
}

std::string quoted(std::string_view bytes, size_t limit) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "\"";
  // The limit counts bytes read, not characters written: 80 zero bytes come out as 320 characters
  // between the quotes.
  const size_t shown = std::min(bytes.size(), limit);
  for (size_t i = 0; i < shown; ++i) {
    // Unsigned, so that the two halves below are indexes from 0 to 15: byte 0xC3 gives 12 and 3
    // and is written \xc3.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case '\t': text += "\\t"; break;
      case '\r': text += "\\r"; break;
      case '\n': text += "\\n"; break;
      case '\\': text += "\\\\"; break;
      case '"': text += "\\\""; break;
      default:
        if (c >= 0x20 && c < 0x7f) {
          text += static_cast<char>(c);
        } else {
          text += "\\x";
          text += kHex[c >> 4];
          text += kHex[c & 15];
        }
    }
  }
  if (shown < bytes.size()) text += "...";
  return text + "\"";
}

std::string quotedLine(std::string_view text, size_t lineStart) {
  // Enough of the line to fill the quote and to see whether more follows;
  // a carriage return ending the line (before its line feed, or at the
  // end of the text) is not shown.
  const std::string_view rest = text.substr(std::min(lineStart, text.size()));
  // 82 bytes hold a line of 80 with its carriage return and line feed, so that such a line is
  // quoted whole, without dots.
  std::string_view line = rest.substr(0, 82);
  const size_t feed = line.find('\n');
  if (feed != std::string_view::npos) line = line.substr(0, feed);
  const bool ends = feed != std::string_view::npos || line.size() == rest.size();
  if (ends && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  return quoted(line, 80);
}

size_t lineNumberAt(std::string_view text, size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  return 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
}

size_t lineStartAt(std::string_view text, size_t offset) {
  // Searches only before the offset, so that a line feed there counts with the line it ends, in
  // step with lineNumberAt().
  const size_t feed = text.substr(0, std::min(offset, text.size())).rfind('\n');
  return feed == std::string_view::npos ? 0 : feed + 1;
}

std::string lineFailure(std::string_view text, size_t offset, std::string_view why,
                        size_t linesBefore) {
  const std::string number = std::to_string(linesBefore + lineNumberAt(text, offset));
  // linesBefore shifts only the number shown; the offset stays one within this text.
  return "line " + number + ": " + std::string(why) + "; line " + number +
         " is: " + quotedLine(text, lineStartAt(text, offset));
}

void closeReport(FormatReport& report, std::string_view text, std::optional<size_t> firstFailure,
                 std::string_view why, std::string_view kind, std::string_view whenNoneFailed) {
  const std::string noneTaken = "no " + std::string(kind) + " record taken: ";
  if (firstFailure) {
    report.firstLineNotTaken = lineNumberAt(text, *firstFailure);
    report.reason = lineFailure(text, *firstFailure, why);
    if (report.recordsTaken == 0) report.reason = noneTaken + report.reason;
  } else if (report.recordsTaken == 0) {
    report.reason = noneTaken + std::string(whenNoneFailed);
  }
}

void PieceReport::keepFirst(std::string_view text, size_t offset, std::string why) {
  report_.firstLineNotTaken = linesBefore_ + lineNumberAt(text, offset);
  // Must come before the move below, which may empty why.
  report_.reason = lineFailure(text, offset, why, linesBefore_);
  // Kept with the reason in its bare form so that takePiece() can number the failure anew within a
  // larger text.
  firstOffset_ = offset;
  firstWhy_ = std::move(why);
}

void PieceReport::takePiece(const PieceReport& piece, std::string_view text, size_t lineFeeds) {
  report_.recordsTaken += piece.report_.recordsTaken;
  report_.linesNotTaken += piece.report_.linesNotTaken;
  if (report_.firstLineNotTaken != 0) return;
  if (piece.report_.firstLineNotTaken != 0) {
    keepFirst(text, piece.firstOffset_, piece.firstWhy_);
  } else {
    linesBefore_ += lineFeeds;
  }
}

void PieceReport::consumed(std::string_view text, size_t consumed) {
  // Line numbers matter only up to the first line not taken.
  if (report_.firstLineNotTaken != 0) return;
  const std::string_view done = text.substr(0, consumed);
  // Call this after the refusals of the same text: counted earlier, its line feeds would be added
  // to their line numbers twice.
  linesBefore_ += static_cast<size_t>(std::count(done.begin(), done.end(), '\n'));
}

FormatReport PieceReport::finish(std::string_view kind, std::string_view whenNoneFailed) {
  if (report_.recordsTaken == 0) {
    report_.reason = "no " + std::string(kind) + " record taken: " +
                     (report_.firstLineNotTaken != 0 ? report_.reason : std::string(whenNoneFailed));
  }
  // Moves the report out, so the object is not to be read afterwards.
  return std::move(report_);
}
