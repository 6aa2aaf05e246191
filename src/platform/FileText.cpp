#include "platform/FileText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<std::string> readWholeFile(const std::string& path) {
  // Opening a named pipe waits for a writer; without O_NONBLOCK a pipe that
  // nobody writes to would hold the program in open() for good.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;

  // Only files and pipes hold a data set. A device may never end (/dev/zero,
  // /dev/urandom) and would be read until memory runs out; it counts as a
  // file that cannot be read, like a directory.
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
    ::close(fd);
    return std::nullopt;
  }
  // From here reads wait for data, as for any file: a pipe is read until its
  // writer closes it (at once when it has none).
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return std::nullopt;
  }

  std::string text;
  // The size is a hint only: files in /proc report 0, and a file may grow
  // while it is read. Reading goes on until the end of the file.
  size_t capacity = info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 65536;
  text.resize(capacity);
  size_t used = 0;
  for (;;) {
    if (used == text.size()) text.resize(text.size() * 2);
    ssize_t got = ::read(fd, text.data() + used, text.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  ::close(fd);
  text.resize(used);
  return text;
}
