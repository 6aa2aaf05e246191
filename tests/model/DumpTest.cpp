/*
 * Checks the text that dumpEdgeStore writes to a file descriptor. One test collects it in a memory
 * file and compares it with literal lines; the other passes it through a socket pair to a reader
 * thread, so that the size of each write shows as well as the joined text.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "model/Dump.h"

namespace {

std::string dumpOf(const EdgeStore& data) {
  const int fd = memfd_create("dump", 0);
  EXPECT_GE(fd, 0);
  dumpEdgeStore(data, fd);
  // Seeking to the end gives the length; pread then takes its own offset 0, so the moved file
  // position does not matter.
  std::string text(static_cast<size_t>(lseek(fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(pread(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  close(fd);
  return text;
}

}  // namespace

TEST(Dump, OneLinePerEdgeInStoreOrderWithTimesInSixDigits) {
  EdgeStore data;
  // Added out of time order; the two edges at 983700000 share a time and come out in the order
  // they were added.
  data.emplace(983700000.0, std::make_pair(0, 1));
  data.emplace(-1.7976931348623157e308, std::make_pair(INT32_MIN, INT32_MAX));
  data.emplace(0.5, std::make_pair(-1, 2));
  data.emplace(983700000.0, std::make_pair(1, 0));
  data.emplace(1234567.0, std::make_pair(3, 3));
  EXPECT_EQ(dumpOf(data),
            "Data:\n"
            "-1.79769e+308\t-2147483648\t2147483647\n"
            "0.5\t-1\t2\n"
            "1.23457e+06\t3\t3\n"
            "9.837e+08\t0\t1\n"
            "9.837e+08\t1\t0\n");
  EXPECT_EQ(dumpOf(EdgeStore()), "Data:\n");
}

// The dump goes out in blocks of whole lines, none over 64 KiB: a socket
// that keeps every write as a message of its own shows each block as it
// was written.
TEST(Dump, WritesBlocksOfWholeLinesAtMost64KiBEach) {
  EdgeStore data;
  std::string expected = "Data:\n";
  char line[64];
  for (int i = 0; i < 20000; ++i) {
    const double time = 983700000.0 + i * 0.37;
    data.emplace_hint(data.end(), time, std::make_pair(i % 977, -i));
    std::snprintf(line, sizeof line, "%g\t%d\t%d\n", time, i % 977, -i);
    expected += line;
  }
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  std::vector<std::string> blocks;
  // Reads while the dump is written: the socket holds a limited amount, so a dump with no reader
  // could block for good.
  std::thread reader([&] {
    std::vector<char> buffer(256 * 1024);
    for (;;) {
      const ssize_t got = recv(ends[1], buffer.data(), buffer.size(), MSG_TRUNC);
      if (got <= 0) return;
      blocks.emplace_back(buffer.data(), static_cast<size_t>(got));
    }
  });
  dumpEdgeStore(data, ends[0]);
  // Makes recv return 0 once the queued blocks are read, which ends the reader; without it join
  // would wait forever.
  shutdown(ends[0], SHUT_WR);
  reader.join();
  close(ends[0]);
  close(ends[1]);

  std::string whole;
  for (const std::string& block : blocks) {
    EXPECT_LE(block.size(), 64u * 1024u);
    EXPECT_EQ(block.back(), '\n');
    whole += block;
  }
  EXPECT_GT(blocks.size(), 1u);
  EXPECT_EQ(whole, expected);
}
