/*
 * Checks that readFileText returns either the text of a path or the reason there is none, and that
 * readWholeFile agrees on the text. Files, devices and a named pipe stand for sources with and
 * without a known size. For the pipe, a second thread writes while the test reads, and the limit
 * is tried at its exact value and one byte past it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "TestSupport.h"
#include "platform/FileText.h"

TEST(FileText, GivesEveryByteOrWhyNot) {
  dynnet_test::TempDir dir;
  // The length is given because a string made from the literal alone would end at its null byte,
  // after the "a".
  const std::string bytes("a\0b\r\n\xff", 6);
  struct Case {
    std::string path;
    std::optional<std::string> text;
    const char* error;
  };
  // An empty file gives an empty string, which is not the same as nullopt. The path empty/below
  // needs the entry above that writes "empty": with a plain file as its parent it fails as "Not a
  // directory".
  const Case cases[] = {
      {dir.write("bytes", bytes), bytes, ""},
      {dir.write("empty", ""), std::string(), ""},
      {"/dev/null", std::string(), ""},  // a device that ends at once
      {dir.path() + "/missing", std::nullopt, "No such file or directory"},
      {"", std::nullopt, "No such file or directory"},
      {dir.path() + "/empty/below", std::nullopt, "Not a directory"},
      {dir.path(), std::nullopt, "not a regular file or pipe"},
      {"/dev/zero", std::nullopt, "not a regular file or pipe"},  // never ends
      {"/dev/urandom", std::nullopt, "not a regular file or pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FileText read = readFileText(c.path);
    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(readWholeFile(c.path), c.text);
  }
  // A file whose size is not known beforehand is read to its end.
  std::optional<std::string> status = readWholeFile("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Pid:"), std::string::npos);
}

TEST(FileText, TakesNoMoreThanTheLimit) {
  dynnet_test::TempDir dir;
  const std::string file = dir.write("ten", "0123456789");
  EXPECT_EQ(readFileText(file, 10).text, "0123456789");
  EXPECT_EQ(readFileText(file, 9).error, "too large to read into memory");
  // Files under /proc report a size of 0, so the limit must hold for the bytes read, not for the
  // size reported.
  EXPECT_EQ(readFileText("/proc/self/status", 5).error, "too large to read into memory");
  EXPECT_GT(defaultFileReadLimit(), size_t{1} << 24);

  // A pipe is read to its end when that comes by the limit, and refused
  // when it goes on past it.
  const std::string pipe = dir.path() + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const size_t length : {size_t{100000}, size_t{100001}}) {
    SCOPED_TRACE(length);
    const int keep = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer open
    const int fd = ::open(pipe.c_str(), O_WRONLY);
    ASSERT_GE(keep, 0);
    ASSERT_GE(fd, 0);
    // A Linux pipe holds 65536 bytes by default, so writing 100000 blocks until someone reads;
    // done on the test's own thread, it would never return. Closing fd at the end is what lets the
    // reader see the end of the pipe.
    std::thread writer([fd, length] {
      const std::string text(length, 'x');
      size_t done = 0;
      while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
      }
      ::close(fd);
    });
    // The descriptor keep is never read from, but stays open across this call so that the pipe has
    // a reader throughout.
    const FileText read = readFileText(pipe, 100000);
    ::close(keep);
    writer.join();
    if (length <= 100000) {
      EXPECT_EQ(read.text, std::string(length, 'x'));
    } else {
      EXPECT_EQ(read.text, std::nullopt);
      EXPECT_EQ(read.error, "too large to read into memory");
    }
  }
}
