#pragma once

// The progress of a recording as one line on standard error, rewritten in
// place ("\r"): frames done of all, frames a second, and the time left.
// Only on a terminal: where standard error goes to a file or a pipe the
// line would only fill it, so nothing is written there at all.

#include <chrono>
#include <cstdint>
#include <string>

// The line's text for `done` of `total` frames after `seconds` of work,
// e.g. "frame 120/600  48.0 fps  0:10 left". The rate and the time left are
// left out until there is a rate to tell; hours show as h:mm:ss.
std::string progressText(int64_t done, int64_t total, double seconds);

class ProgressLine {
 public:
  // Writes to fd (standard error by default) when it is a terminal.
  explicit ProgressLine(int64_t total, int fd = 2);
  // Ends the line when something was written and finish() was not called.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  bool enabled() const { return enabled_; }

  // Tells that `done` frames are done. The line is rewritten at most ten
  // times a second (a terminal that scrolls slowly would hold the
  // recording back), and always for the last frame.
  void update(int64_t done);
  // Writes the last state and ends the line.
  void finish();

 private:
  void write(int64_t done, bool endLine);

  int64_t total_;
  int fd_;
  bool enabled_;
  bool written_ = false;
  bool finished_ = false;
  int64_t done_ = 0;
  size_t lastLength_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastWrite_;
};
