#pragma once

#include <cstddef>
#include <optional>
#include <string>

// What reading a whole file gave: its bytes, or why it could not be read.
struct FileText {
  std::optional<std::string> text;
  // Empty when the file was read; otherwise the reason, for a person to
  // read: the system's text for the error ("No such file or directory"),
  // "not a regular file or pipe", or "too large to read into memory".
  std::string error;
};

// The largest file that readFileText takes by default: a quarter of the
// machine's physical memory. A data set needs its text and, beside it, the
// edges made from it (about as much again), while the data set it replaces
// is still held; anything larger would end in an allocation that fails.
size_t defaultFileReadLimit();

// The whole content of the file at `path`, byte for byte, when it holds no
// more than `limit` bytes. Regular files and pipes are read to their end (a
// named pipe until its writer closes it; one without a writer reads as
// empty). A character device reads as empty when it ends at once, as
// /dev/null does; any other device is refused (/dev/zero, /dev/urandom and
// terminals never end), as are directories. A pipe that goes on past the
// limit is refused, so is a file that does not fit in memory.
FileText readFileText(const std::string& path, size_t limit = defaultFileReadLimit());

// readFileText's bytes, or nothing when the file cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);
