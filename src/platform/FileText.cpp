#include "platform/FileText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kNotAFile = "not a regular file or pipe";
constexpr const char* kTooLarge = "too large to read into memory";

FileText failure(std::string reason) { return FileText{std::nullopt, std::move(reason)}; }

FileText systemFailure(int error) { return failure(std::strerror(error)); }

// Reads to the end of the file, at most `limit` bytes; `sizeHint` is where
// the buffer starts.
FileText readToEnd(int fd, size_t sizeHint, size_t limit) {
  std::string text;
  // The size is a hint only: files in /proc report 0, and a file may grow
  // while it is read. Reading goes on until the end of the file, or until
  // one byte more than the limit is in, which shows the file is too large.
  const size_t most = limit == SIZE_MAX ? limit : limit + 1;
  text.resize(std::min(sizeHint > 0 ? sizeHint + 1 : size_t{65536}, most));
  size_t used = 0;
  for (;;) {
    if (used == text.size()) {
      if (used >= most) return failure(kTooLarge);
      text.resize(text.size() > most / 2 ? most : text.size() * 2);
    }
    const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      return systemFailure(errno);
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  if (used > limit) return failure(kTooLarge);
  text.resize(used);
  return FileText{std::move(text), std::string()};
}

}  // namespace

size_t defaultFileReadLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return SIZE_MAX;
  const unsigned long long memory =
      static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
  return static_cast<size_t>(std::min<unsigned long long>(memory / 4, SIZE_MAX));
}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

FileOpening openFileForReading(const std::string& path, size_t limit) {
  auto failed = [](std::string reason) { return FileOpening{OpenedFile(), std::move(reason)}; };
  // Opening a named pipe waits for a writer; without O_NONBLOCK a pipe that
  // nobody writes to would hold the program in open() for good.
  OpenedFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), 0);
  if (!file.isOpen()) return failed(std::strerror(errno));

  struct stat info{};
  if (::fstat(file.fd(), &info) != 0) return failed(std::strerror(errno));

  if (S_ISCHR(info.st_mode)) {
    // Devices may never end (/dev/zero, /dev/urandom) or wait for a person
    // to type (a terminal). One that ends at once is an empty file, as
    // /dev/null is; any other is no data set. The descriptor is still
    // non-blocking here, so a terminal answers at once as well.
    char probe;
    ssize_t got;
    do {
      got = ::read(file.fd(), &probe, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 0) return failed(kNotAFile);
    return FileOpening{std::move(file), std::string()};
  }
  if (!(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) return failed(kNotAFile);
  if (S_ISREG(info.st_mode) && info.st_size > 0 && static_cast<uintmax_t>(info.st_size) > limit) {
    return failed(kTooLarge);
  }

  // From here reads wait for data, as for any file: a pipe is read until its
  // writer closes it (at once when it has none).
  const int flags = ::fcntl(file.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return failed(std::strerror(errno));
  }
  const uint64_t size = S_ISREG(info.st_mode) && info.st_size > 0
                            ? static_cast<uint64_t>(info.st_size)
                            : 0;
  return FileOpening{OpenedFile(file.release(), size), std::string()};
}

long readSome(int fd, char* into, size_t size, std::string& error) {
  for (;;) {
    const ssize_t got = ::read(fd, into, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    error = std::strerror(errno);
    return -1;
  }
}

FileText readFileText(const std::string& path, size_t limit) {
  FileOpening opening = openFileForReading(path, limit);
  if (!opening.file.isOpen()) return failure(std::move(opening.error));
  try {
    return readToEnd(opening.file.fd(), static_cast<size_t>(opening.file.size()), limit);
  } catch (const std::bad_alloc&) {
    return failure(kTooLarge);
  } catch (const std::length_error&) {
    return failure(kTooLarge);
  }
}

std::optional<std::string> readWholeFile(const std::string& path) {
  return readFileText(path).text;
}
