/*
 * Writes an edge store to a file descriptor as text, a heading and then one line per edge. Lines
 * gather in a stack block, which goes out when nearly full or when a periodic look at the clock
 * finds it held too long. The stop request is asked just before a block goes out, so a stopped
 * dump ends on a whole line.
 */
#include "model/Dump.h"

#include <chrono>
#include <charconv>
#include <string_view>

#include <unistd.h>

#include "platform/SystemLog.h"

namespace {

constexpr size_t kBlockBytes = 64 * 1024;
// The longest line is far shorter than this: a time in six significant
// digits ("-1.79769e+308"), two 32-bit ids, two tabs and the line feed.
constexpr size_t kLongestLine = 48;
constexpr auto kLongestWait = std::chrono::milliseconds(50);
// Lines between two looks at the clock: a few microseconds of formatting.
constexpr unsigned kLinesPerLook = 256;

}  // namespace

void dumpEdgeStore(const EdgeStore& data, int fd) { dumpEdgeStore(data, fd, nullptr); }

bool dumpEdgeStore(const EdgeStore& data, int fd, const std::function<bool()>& stop) {
  using Clock = std::chrono::steady_clock;
  char block[kBlockBytes];
  char* const blockEnd = block + sizeof block;
  char* at = block;
  Clock::time_point firstHeld{};
  bool stopped = false;
  // Once stopped, the held lines are dropped.
  auto flush = [&] {
    if (!stopped && stop && stop()) stopped = true;
    if (!stopped) writeBytes(fd, std::string_view(block, static_cast<size_t>(at - block)));
    at = block;
  };

  constexpr std::string_view kHeading = "Data:\n";
  at = kHeading.copy(at, kHeading.size()) + at;
  firstHeld = Clock::now();
  unsigned sinceLook = 0;
  for (const RecordEdge& edge : data.edges()) {
    if (static_cast<size_t>(blockEnd - at) < kLongestLine) {
      flush();
      if (stopped) return false;
    }
    if (at == block) {
      firstHeld = Clock::now();
      sinceLook = 0;
    }
    char* const lineEnd = at + kLongestLine;
    // The limits 3, 2 and 1 short of the end keep room for the separators still to come.
    at = std::to_chars(at, lineEnd - 3, edge.time, std::chars_format::general, 6).ptr;
    *at++ = '\t';
    at = std::to_chars(at, lineEnd - 2, edge.source).ptr;
    *at++ = '\t';
    at = std::to_chars(at, lineEnd - 1, edge.target).ptr;
    *at++ = '\n';
    if (++sinceLook == kLinesPerLook) {
      sinceLook = 0;
      if (Clock::now() - firstHeld >= kLongestWait) {
        flush();
        if (stopped) return false;
      }
    }
  }
  // The block is empty here if the last edge's line set off a timed flush.
  if (at != block) flush();
  return !stopped;
}

bool dumpToStandardError(const EdgeStore& data, const std::function<bool()>& stop) {
  // With nothing to write, stop still decides the result.
  if (standardErrorIsDiscarded()) return !(stop && stop());
  return dumpEdgeStore(data, STDERR_FILENO, stop);
}
