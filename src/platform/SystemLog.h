#pragma once

#include <string_view>

// One line on standard error in the form
//   YYYY-MM-DD HH:MM:SS.mmm dynnet[pid] message
// written with a single write so that lines from other writers never
// interleave with it.
void systemLog(std::string_view message);

// Writes `line` and a line feed to standard error as one write (retried
// until complete); standard error is unbuffered, so the line is out when
// this returns.
void writeStandardErrorLine(std::string_view line);

// True when standard error is the null device, where whatever is written is
// thrown away: a caller about to write a great many lines may leave them out.
bool standardErrorIsDiscarded();
