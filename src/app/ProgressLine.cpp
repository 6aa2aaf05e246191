/*
 * Shows how far a recording has come by rewriting one terminal line. The constructor starts the
 * clock and checks whether fd is a terminal; update() passes frame counts through a 100 ms limit
 * to write(), which takes its text from progressText(). finish() or the destructor ends the line.
 */
#include "app/ProgressLine.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace {

// Rounds up to whole seconds: 9.2 s shows as 0:10 and 3725 s as 1:02:05.
std::string durationText(double seconds) {
  const auto whole = static_cast<long long>(std::ceil(seconds));
  const long long hours = whole / 3600;
  const long long minutes = (whole / 60) % 60;
  const long long rest = whole % 60;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, rest);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", minutes, rest);
  }
  return text;
}

// write() may take only part of the text, so the loop goes on from the first unsent byte.
void writeAll(int fd, const std::string& text) {
  const char* bytes = text.data();
  size_t count = text.size();
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // a progress line that cannot be shown is no failure
    }
    bytes += written;
    count -= static_cast<size_t>(written);
  }
}

}  // namespace

std::string progressText(int64_t done, int64_t total, double seconds) {
  std::string text =
      "frame " + std::to_string(done) + "/" + std::to_string(total < 0 ? 0 : total);
  // With no frame done the rate would be 0, and the time left a division by it.
  if (done > 0 && seconds > 0.0 && std::isfinite(seconds)) {
    const double rate = static_cast<double>(done) / seconds;
    char number[48];
    std::snprintf(number, sizeof number, "  %.1f fps", rate);
    text += number;
    const int64_t left = total - done;
    if (left > 0) text += "  " + durationText(static_cast<double>(left) / rate) + " left";
  }
  return text;
}

ProgressLine::ProgressLine(int64_t total, int fd)
    : total_(total), fd_(fd), enabled_(isatty(fd) == 1),
      start_(std::chrono::steady_clock::now()), lastWrite_(start_) {}

ProgressLine::~ProgressLine() {
  if (written_ && !finished_) writeAll(fd_, "\n");
}

void ProgressLine::update(int64_t done) {
  // Kept even when the line is not rewritten, so that finish() shows the newest count.
  done_ = done;
  if (!enabled_ || finished_) return;
  const auto now = std::chrono::steady_clock::now();
  if (written_ && done < total_ && now - lastWrite_ < std::chrono::milliseconds(100)) return;
  lastWrite_ = now;
  write(done, false);
}

void ProgressLine::finish() {
  if (!enabled_ || finished_) return;
  write(done_, true);
  finished_ = true;
}

void ProgressLine::write(int64_t done, bool endLine) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::string text = progressText(done, total_, seconds);
  // Spaces over what is left of a longer line before.
  const size_t length = text.size();
  if (length < lastLength_) text.append(lastLength_ - length, ' ');
  // The length without padding: after 30 characters, a text of 27 gets three spaces and 27 is
  // kept.
  lastLength_ = length;
  writeAll(fd_, "\r" + text + (endLine ? "\n" : ""));
  written_ = true;
}
