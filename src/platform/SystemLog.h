#pragma once

#include <string_view>

// One line on standard error in the form
//   YYYY-MM-DD HH:MM:SS.mmm dynnet[pid] message
// written with a single write so that lines from other writers never
// interleave with it.
void systemLog(std::string_view message);

// Writes `line` and a line feed to the open descriptor `fd` as one write
// (retried until complete), so the line is out when this returns. Errors
// are dropped: a diagnostic that cannot be written has nowhere to go.
void writeLine(int fd, std::string_view line);

// Writes `bytes` to the open descriptor `fd` as one write, retried until
// complete; errors are dropped as writeLine drops them.
void writeBytes(int fd, std::string_view bytes);

// writeLine to standard error.
void writeStandardErrorLine(std::string_view line);

// True when standard error is the null device, where whatever is written is
// thrown away: a caller about to write a great many lines may leave them out.
bool standardErrorIsDiscarded();
