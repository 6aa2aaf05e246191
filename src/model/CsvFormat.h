#pragma once

#include <memory>

// CSV with a header line.
//
// Separator: comma, semicolon or tab, whichever splits the header into
// fields that name a time, a source and a target column (tried in that
// order). Quoting as RFC 4180 has it: a field that begins with a double
// quote runs to the next lone double quote, may hold separators and line
// feeds, and writes a double quote as two. Beyond RFC 4180, for files
// written by hand or by lenient tools:
//  - spaces around a field are dropped (tabs too, unless tab is the
//    separator), and so is a carriage return at its end, so CRLF line ends
//    and "alice, bob" give the names alice and bob;
//  - a quote inside a field that does not begin with one is an ordinary
//    character; text after a closing quote, up to the separator, is kept.
//
// Header: the first line that is not blank; a UTF-8 byte order mark before
// it is passed over. A column's name is compared without regard to case,
// spaces and quotes around it left out:
//   time:   time, timestamp, date, datetime, ts
//   source: source, from, sender, src, u
//   target: target, to, receiver, recipient, dst, v
// When several columns name the same thing, the leftmost counts. Other
// columns are ignored.
//
// Records: every later record that is not blank. One is taken when it has
// the three columns, its time reads (TimeTextReader: ISO 8601, yyyy-MM-dd
// HH:mm:ss, yyyy-MM-dd or a plain number of seconds; a time without a zone
// in the chosen zone) and neither name is empty. There is no cut-off date.
// A quoted field that is not closed before the end of the text ends the
// reading: the lines from that record on are not taken.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/ColumnChoice.h"
#include "model/RecordFormats.h"
#include "platform/TimeText.h"

// With a column choice (model/ColumnChoice.h) the columns are those named
// (a name of the header, compared as the roles' words are) or those at the
// positions given; with positions there is no header (the separator is the
// first of comma, semicolon and tab that the first line holds), and a
// first line whose time does not read is a header passed over.

struct CsvHeader {
  char separator = ',';
  size_t timeColumn = 0, sourceColumn = 0, targetColumn = 0;
  std::optional<size_t> sourceGroupColumn, targetGroupColumn;
  bool named = true;        // false: chosen by position, no header
  size_t headerStart = 0;   // offset of the header's first byte
  size_t recordsStart = 0;  // offset of the first byte after the header
};

// The header at the start of `text`, when it names the three columns.
std::optional<CsvHeader> readCsvHeader(std::string_view text);

// The columns a choice makes of the text's first line; nothing, with the
// reason in `why`, when the header lacks a column named or the first line
// has no column at a position given. `whole` is false when the text is
// only the start of a longer one.
std::optional<CsvHeader> csvHeaderFor(std::string_view text, const ColumnChoice& choice,
                                      std::string& why, bool whole = true);

// Recognition: readCsvHeader on the first 1 MiB of the text.
bool looksLikeCsv(std::string_view text);

// Reads a CSV in pieces (PieceReading): the header from the first piece.
class CsvReading : public PieceReading {
 public:
  CsvReading(const TimeZone& zone, RecordSink& sink, std::optional<ColumnChoice> choice = std::nullopt);
  ~CsvReading() override;
  size_t read(std::string_view text, bool atEnd) override;
  FormatReport finish() override;
  // Once the header is known and, for columns by position, the first line
  // read (it may be a header passed over); not after an unclosed quote.
  std::unique_ptr<PieceReading> pieceReader(RecordSink& sink) const override;
  std::optional<char> quotingSeparator() const override;
  PieceReport& report() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

FormatReport readCsv(std::string_view text, const TimeZone& zone, RecordSink& sink,
                     std::optional<ColumnChoice> choice = std::nullopt);
