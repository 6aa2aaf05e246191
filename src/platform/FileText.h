#pragma once

#include <cstddef>
#include <cstdint>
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
// machine's physical memory. A data set read whole needs its text and, beside
// it, the edges made from it, while the data set it replaces is still held;
// anything larger would end in an allocation that fails. A load that reads
// its file in pieces holds only the edges, but keeps the same limit.
size_t defaultFileReadLimit();

// The whole content of the file at `path`, byte for byte, when it holds no
// more than `limit` bytes. Regular files and pipes are read to their end (a
// named pipe until its writer closes it; one without a writer reads as
// empty). A character device reads as empty when it ends at once, as
// /dev/null does; any other device is refused (/dev/zero, /dev/urandom and
// terminals never end), as are directories. A pipe that goes on past the
// limit is refused, so is a file that does not fit in memory.
FileText readFileText(const std::string& path, size_t limit = defaultFileReadLimit());

// A file opened as readFileText opens it, to be read a piece at a time:
// the same files are refused for the same reasons, and the descriptor
// waits for data as any file does. `size` is the file's size when it is a
// regular file (a hint only: it may grow or shrink while it is read), 0
// otherwise. The descriptor is closed with the object.
class OpenedFile {
 public:
  OpenedFile() = default;
  OpenedFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  OpenedFile(OpenedFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
  OpenedFile& operator=(OpenedFile&& other) noexcept;
  ~OpenedFile();

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  uint64_t size() const { return size_; }
  // Gives up the descriptor, which the caller then closes.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

struct FileOpening {
  OpenedFile file;
  std::string error;  // as FileText's, when the file is not open
};
FileOpening openFileForReading(const std::string& path, size_t limit = defaultFileReadLimit());

// Reads up to `size` bytes into `into`: the count read, 0 at the end of the
// file, or -1 with the system's text for the error in `error`.
long readSome(int fd, char* into, size_t size, std::string& error);

// readFileText's bytes, or nothing when the file cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);
