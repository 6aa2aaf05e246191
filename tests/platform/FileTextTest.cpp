#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/FileText.h"

TEST(FileText, GivesEveryByteOrNothing) {
  dynnet_test::TempDir dir;
  const std::string bytes("a\0b\r\n\xff", 6);
  EXPECT_EQ(readWholeFile(dir.write("bytes", bytes)), bytes);
  EXPECT_EQ(readWholeFile(dir.write("empty", "")), std::string());
  EXPECT_EQ(readWholeFile(dir.path() + "/missing"), std::nullopt);
  EXPECT_EQ(readWholeFile(dir.path()), std::nullopt);
  EXPECT_EQ(readWholeFile(""), std::nullopt);
  // A file whose size is not known beforehand is read to its end.
  std::optional<std::string> status = readWholeFile("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Pid:"), std::string::npos);
}
