#pragma once

// Whitespace edge lists, as the public collections of temporal networks
// publish them: one record a line,
//   source target time
//   source target weight time
// fields separated by runs of spaces and tabs (a carriage return counts as
// white space, so CRLF line ends change nothing). A line whose first
// character after white space is '%' or '#' is a comment; blank lines and
// comments are passed over. The time is a plain number of seconds (any
// origin, any sign, a fraction or an exponent; finite and within ±2^53);
// the weight is not read. A line with another count of fields, or whose
// time is no number, is not taken.

#include <string_view>

#include "model/RecordFormats.h"

// Recognition: the first lines that are neither blank nor comments (up to
// eight, within the first 64 KiB) all have 3 or 4 fields, the last a
// number; there is at least one.
bool looksLikeEdgeList(std::string_view text);

FormatReport readEdgeList(std::string_view text, RecordSink& sink);
