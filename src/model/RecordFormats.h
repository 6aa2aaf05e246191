#pragma once

// The data formats a data set may come in, and what reading one reports.
//
// The native format (time stamp, source, target, separated by tabs and line
// feeds) is read by the loader's own rules. Beside it: CSV with a header
// (model/CsvFormat.h) and whitespace edge lists (model/EdgeListFormat.h).
// Each reader hands its records, in file order, to a RecordSink.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TimeText.h"

// Where a reader puts what it takes: one call per record, in file order.
// `source` and `target` are valid only during the call (a quoted CSV name
// with doubled quotes is unescaped into a buffer that the next record
// reuses); a sink that keeps a name copies it.
struct RecordSink {
  virtual ~RecordSink() = default;
  virtual void record(double time, std::string_view source, std::string_view target) = 0;
  // A record that also names the groups (classes) of its two ends.
  virtual void recordGrouped(double time, std::string_view source, std::string_view target,
                             std::string_view, std::string_view) {
    record(time, source, target);
  }
  // Said once a record's time was a date-time text, not a plain number.
  virtual void sawDateTime() {}
};

// Contacts: a whitespace list with the time first (model/EdgeListFormat.h).
enum class DataFormat { Native, Csv, EdgeList, Contacts };

// What a reader did with a text.
struct FormatReport {
  DataFormat format = DataFormat::Native;
  size_t recordsTaken = 0;
  // Lines that hold something (neither blank nor a comment) and gave no
  // record; a header counts as taken.
  size_t linesNotTaken = 0;
  // The line number (from 1) of the first of them; 0 when there is none.
  size_t firstLineNotTaken = 0;
  // Empty when every line was taken. Otherwise why the first line not taken
  // was refused, with that line quoted; when no record at all was taken, why
  // nothing was.
  std::string reason;
  // Where the text came from, when the file was no plain one: the archive's
  // member read ("ucsocial/out.ucsocial"; empty for a compressed stream of
  // one file) and how it was packed ("gzip", "zip", ...).
  std::string member;
  std::string packing;
  // Why the columns chosen (--columns) do not fit the file: a name its
  // header lacks, a position past its last column. Nothing is read then.
  std::string columnError;
  // What the load made of the data beyond the records, for the report:
  // "times read as milliseconds", "2 nodes seen in two groups keep the
  // first".
  std::vector<std::string> notes;

  // describeReport(*this): one line for a status bar.
  std::string describe() const;
};

// The format a text is in, from its content:
//  - Native when some line begins (after white space: space, tab, line
//    feed, vertical tab, form feed, carriage return) with a time stamp
//    yyyy-MM-dd HH:mm:ss followed by a tab;
//  - else Csv when its first line that is not blank is a header naming a
//    time, a source and a target column (see looksLikeCsv);
//  - else EdgeList or Contacts when its first lines look like a whitespace
//    list with the time last or first (see edgeListLayoutOf);
//  - else Native: the native rules read it, as they read any text.
// Only the native test may look at the whole text, and it stops at the first
// line that passes; the others look at a bounded prefix.
DataFormat detectFormat(std::string_view text);

// The format a reader recognises in the text, by the tests detectFormat
// makes; nothing where detectFormat would fall back to native.
std::optional<DataFormat> recognisedFormat(std::string_view text);

// True when some line begins with a native time stamp followed by a tab.
bool hasNativeLine(std::string_view text);

// "native", "csv", "edges", "contacts": the words of the --format choice.
std::string_view formatName(DataFormat format);
std::optional<DataFormat> formatFromName(std::string_view name);
// "native", "CSV", "edge list", "contact list": how a message names the
// format.
std::string_view formatTitle(DataFormat format);

// What a status line says of a report: "CSV: 1200 records, 3 lines not
// taken (line 7: …)", or the reason alone when nothing was taken.
std::string describeReport(const FormatReport& report);

// Why a text that no format recognises gave nothing: "no line begins with a
// time stamp yyyy-MM-dd HH:mm:ss and no CSV header names a time, a source
// and a target column; line 1 is: "…"", quoting the first line that is not
// blank.
std::string nothingTakenReason(std::string_view text);

// `bytes` in double quotes, fit to be shown: at most `limit` bytes of it,
// then "...", and bytes other than printable ASCII written as \t, \r, \n,
// \\, \" or \xHH.
std::string quoted(std::string_view bytes, size_t limit = 80);

// The line at `lineStart` (up to its line feed, a carriage return before it
// left out), quoted as above.
std::string quotedLine(std::string_view text, size_t lineStart);

// The number (from 1) of the line holding the byte at `offset`, and the
// offset at which that line begins.
size_t lineNumberAt(std::string_view text, size_t offset);
size_t lineStartAt(std::string_view text, size_t offset);

// "line N: <why>; line N is: "…"" for the line holding `offset`.
// `linesBefore` line feeds stand before the text (a piece of a larger one),
// so its lines are numbered from linesBefore + 1.
std::string lineFailure(std::string_view text, size_t offset, std::string_view why,
                        size_t linesBefore = 0);

// A reader that takes its text in pieces, as the loader reads the file:
// read() is handed the text not yet consumed (what the last call left, then
// the bytes read since), reads the whole records at its start and gives how
// many bytes those were; the rest comes again with more behind it. With
// `atEnd` the text ends there and is read to its end. Reading a text in any
// cuts gives what reading it whole gives.
class PieceReport;
class PieceReading {
 public:
  virtual ~PieceReading() = default;
  virtual size_t read(std::string_view text, bool atEnd) = 0;
  virtual FormatReport finish() = 0;

  // Once what this reader has read settles how the rest reads (a CSV's
  // header is known), the rest can be read in pieces apart, each beginning
  // where a record begins: pieceReader() makes a reader of one such piece
  // that reads it as this one would, into `sink`, with a report of its own
  // (for takePiece). Nothing while it cannot be.
  virtual std::unique_ptr<PieceReading> pieceReader(RecordSink& sink) const = 0;
  // The separator, for a text whose quoted fields may hold line feeds
  // (CSV): a piece may then begin only after a line feed outside quotes
  // (model/CsvCuts.h). Nothing when every line feed ends a record.
  virtual std::optional<char> quotingSeparator() const { return std::nullopt; }
  virtual PieceReport& report() = 0;
};

// The report of a reader that reads in pieces: records taken, lines not
// taken and the first of them, numbered across the pieces.
class PieceReport {
 public:
  explicit PieceReport(DataFormat format) { report_.format = format; }
  void take() { ++report_.recordsTaken; }
  // One line not taken, at `offset` of the piece `text`; the first is
  // kept with its reason, `why` made only for it.
  template <typename Why>
  void refuse(std::string_view text, size_t offset, Why why) {
    ++report_.linesNotTaken;
    if (report_.firstLineNotTaken == 0) keepFirst(text, offset, why());
  }
  void refuseMore(size_t lines) { report_.linesNotTaken += lines; }
  // The piece's first `consumed` bytes are done with: later lines are
  // numbered after theirs.
  void consumed(std::string_view text, size_t consumed);
  size_t recordsTaken() const { return report_.recordsTaken; }
  DataFormat format() const { return report_.format; }
  // The counts of `piece`, read apart from the text that follows what
  // this has consumed, as if this had read it: `text` is what it read,
  // holding `lineFeeds` line feeds.
  void takePiece(const PieceReport& piece, std::string_view text, size_t lineFeeds);
  // As closeReport closes it.
  FormatReport finish(std::string_view kind, std::string_view whenNoneFailed);
  FormatReport& report() { return report_; }

 private:
  void keepFirst(std::string_view text, size_t offset, std::string why);
  FormatReport report_;
  size_t linesBefore_ = 0;
  // Where the first line not taken began in its piece, and why.
  size_t firstOffset_ = 0;
  std::string firstWhy_;
};

// How a CSV or edge-list read closes its report: the first line not taken
// (at `firstFailure`, for `why`) and its lineFailure as the reason; when no
// record was taken, that reason after "no <kind> record taken: ", or
// `whenNoneFailed` after it when no line failed either.
void closeReport(FormatReport& report, std::string_view text, std::optional<size_t> firstFailure,
                 std::string_view why, std::string_view kind, std::string_view whenNoneFailed);
