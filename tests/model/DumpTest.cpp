#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "model/Dump.h"

namespace {

std::string dumpOf(const EdgeStore& data) {
  const int fd = memfd_create("dump", 0);
  EXPECT_GE(fd, 0);
  dumpEdgeStore(data, fd);
  std::string text(static_cast<size_t>(lseek(fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(pread(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  close(fd);
  return text;
}

}  // namespace

TEST(Dump, OneLinePerEdgeInStoreOrderWithTimesInSixDigits) {
  EdgeStore data;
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
