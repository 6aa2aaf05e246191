// The recording's progress line: its text, and that it is written, in
// place, only to a terminal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "app/ProgressLine.h"

TEST(ProgressLine, Text) {
  struct Case {
    int64_t done, total;
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, 600, 0.0, "frame 0/600"},
      {120, 600, 2.5, "frame 120/600  48.0 fps  0:10 left"},
      {1, 600, 0.0, "frame 1/600"},                       // no rate yet
      {599, 600, 599.0, "frame 599/600  1.0 fps  0:01 left"},
      {600, 600, 12.0, "frame 600/600  50.0 fps"},        // nothing left to tell
      {10, 100000, 3.0, "frame 10/100000  3.3 fps  8:19:57 left"},
      {3, 10, 1.0, "frame 3/10  3.0 fps  0:03 left"},    // 2.33 s shows as 3
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progressText(c.done, c.total, c.seconds), c.text) << c.done << " " << c.seconds;
  }
}

namespace {

// A pseudo-terminal: what is written to `terminal` is read from `master`.
// Both are closed at the end; a step that failed leaves `terminal` at -1
// and is named in `failedStep`.
struct PseudoTerminal {
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
      failedStep = "posix_openpt";
    } else if (grantpt(master) != 0) {
      failedStep = "grantpt";
    } else if (unlockpt(master) != 0) {
      failedStep = "unlockpt";
    } else {
      terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
      if (terminal < 0) failedStep = "opening the terminal side";
    }
  }
  ~PseudoTerminal() {
    if (terminal >= 0) close(terminal);
    if (master >= 0) close(master);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master = -1;
  int terminal = -1;
  const char* failedStep = "";
};

std::string readAvailable(int fd) {
  std::string text;
  char buffer[512];
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN)) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

}  // namespace

// On a terminal each state rewrites the line from its start and the last
// one ends it; shorter text covers the longer one before it with spaces.
// Anywhere else nothing is written.
TEST(ProgressLine, WritesInPlaceOnlyToATerminal) {
  const PseudoTerminal pty;
  ASSERT_GE(pty.terminal, 0) << pty.failedStep;
  {
    ProgressLine line(12, pty.terminal);
    EXPECT_TRUE(line.enabled());
    line.update(5);   // the first state always shows
    line.update(12);  // and so does the last frame
    line.finish();
  }
  const std::string shown = readAvailable(pty.master);
  // The terminal turns "\n" into "\r\n".
  ASSERT_EQ(shown.rfind("\rframe 5/12", 0), 0u) << shown;
  const size_t after = shown.find("\rframe 12/12");
  ASSERT_NE(after, std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 2), "\r\n") << shown;
  // "frame 12/12  N fps" is shorter than "frame 5/12  N fps  0:0N left":
  // spaces make up the difference.
  const std::string first = shown.substr(0, after);
  const std::string second = shown.substr(after, shown.find('\r', after + 1) - after);
  EXPECT_EQ(second.size(), first.size()) << shown;
  EXPECT_EQ(second.back(), ' ') << shown;

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  {
    ProgressLine line(3, pipeFds[1]);
    EXPECT_FALSE(line.enabled());
    line.update(1);
    line.update(3);
    line.finish();
  }
  close(pipeFds[1]);
  char byte;
  EXPECT_EQ(read(pipeFds[0], &byte, 1), 0);  // nothing at all
  close(pipeFds[0]);
}

// A line not finished (a recording that failed half-way) is still ended,
// so that the error after it starts on a line of its own.
TEST(ProgressLine, AnUnfinishedLineIsEnded) {
  const PseudoTerminal pty;
  ASSERT_GE(pty.terminal, 0) << pty.failedStep;
  {
    ProgressLine line(10, pty.terminal);
    line.update(2);
  }
  const std::string shown = readAvailable(pty.master);
  EXPECT_EQ(shown.rfind("\rframe 2/10", 0), 0u) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 2), "\r\n") << shown;
}
