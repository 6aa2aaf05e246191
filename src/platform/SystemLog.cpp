/*
 * Puts diagnostics out on a file descriptor: a line is first assembled whole in memory, then
 * handed to one loop that writes until no bytes are left or an error ends it.
 */
#include "platform/SystemLog.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      // A signal came before any byte was taken, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return;  // the stream is gone; a diagnostic has nowhere to go
    }
    // A write may take only part: 100 of 300 bytes leaves 200 to send from 100 further on.
    data += written;
    size -= static_cast<size_t>(written);
  }
}

}  // namespace

void writeLine(int fd, std::string_view line) {
  // Short lines (the dump's) are assembled on the stack; long ones on the heap.
  char small[256];
  // Strictly less keeps room for the line feed: 255 characters fill the buffer, 256 go to the
  // heap.
  if (line.size() < sizeof small) {
    line.copy(small, line.size());
    small[line.size()] = '\n';
    writeAll(fd, small, line.size() + 1);
    return;
  }
  std::string whole(line);
  whole.push_back('\n');
  writeAll(fd, whole.data(), whole.size());
}

void writeBytes(int fd, std::string_view bytes) { writeAll(fd, bytes.data(), bytes.size()); }

void writeStandardErrorLine(std::string_view line) { writeLine(STDERR_FILENO, line); }

void systemLog(std::string_view message) {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d dynnet[%ld] ",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000),
                static_cast<long>(getpid()));
  std::string line(stamp);
  line.append(message);
  writeStandardErrorLine(line);
}

bool standardErrorIsDiscarded() {
  struct stat target{}, null{};
  // Comparing device numbers recognises the null device under whatever path it was opened.
  return ::fstat(STDERR_FILENO, &target) == 0 && S_ISCHR(target.st_mode) &&
         ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         target.st_rdev == null.st_rdev;
}
