#pragma once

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
#include <string_view>

#include "model/RecordFormats.h"
#include "platform/TimeText.h"

struct CsvHeader {
  char separator = ',';
  size_t timeColumn = 0, sourceColumn = 0, targetColumn = 0;
  size_t headerStart = 0;   // offset of the header's first byte
  size_t recordsStart = 0;  // offset of the first byte after the header
};

// The header at the start of `text`, when it names the three columns.
std::optional<CsvHeader> readCsvHeader(std::string_view text);

// Recognition: readCsvHeader on the first 1 MiB of the text.
bool looksLikeCsv(std::string_view text);

FormatReport readCsv(std::string_view text, const TimeZone& zone, RecordSink& sink);
