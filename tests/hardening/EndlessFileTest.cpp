// Paths that name no plain file: a device that never ends must not be read
// until memory runs out, and a named pipe without a writer must not hold
// the program in open() for good. Both read as data sets that cannot be
// read or as empty ones; a pipe with a writer is read to its end.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "model/DynamicNetwork.h"
#include "platform/FileText.h"

namespace {

// Reads `path` on a thread of its own. A read that is still waiting after a
// long while fails the test; the pipe is then opened for writing and closed
// again, which lets the read end, so that the test does not hang.
std::optional<std::string> readWithoutHanging(const std::string& path, bool* hung) {
  auto reading = std::async(std::launch::async, [path] { return readWholeFile(path); });
  *hung = reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
  if (*hung) {
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  return reading.get();
}

}  // namespace

TEST(EndlessFiles, DevicesReadAsFilesThatCannotBeRead) {
  EXPECT_EQ(readWholeFile("/dev/zero"), std::nullopt);
  EXPECT_EQ(readWholeFile("/dev/urandom"), std::nullopt);
  EXPECT_EQ(readWholeFile("/dev/null"), std::string());  // ends at once: an empty file
}

TEST(EndlessFiles, APipeWithoutAWriterReadsAsEmptyAndOneWithAWriterIsReadToItsEnd) {
  dynnet_test::TempDir dir;
  const std::string pipe = dir.path() + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  bool hung = false;
  EXPECT_EQ(readWithoutHanging(pipe, &hung), std::string());
  EXPECT_FALSE(hung);

  // As a data set given as <(command) on the command line: the writer is
  // there before the program reads and writes while it reads. (Opened for
  // reading and writing, the pipe has its writer at once.)
  const std::string text = "2001-03-04 10:00:00\talpha\tbeta\n";
  const int fd = ::open(pipe.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  std::thread writer([&] {
    for (char c : text) {
      EXPECT_EQ(::write(fd, &c, 1), 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
  });
  std::optional<std::string> read = readWithoutHanging(pipe, &hung);
  writer.join();
  EXPECT_EQ(read, text);
}

TEST(EndlessFiles, LoadingADeviceKeepsTheNetworkAsAnUnreadablePathDoes) {
  dynnet_test::setTimeZone("UTC0");
  dynnet_test::TempDir dir;
  DynamicNetwork network;
  testing::internal::CaptureStderr();
  network.setPath(dir.write("data.tsv", "2001-03-04 10:00:00\talpha\tbeta\n"));
  network.setPath("/dev/zero");
  const std::string dumped = testing::internal::GetCapturedStderr();
  EXPECT_EQ(dumped.find("Data:"), dumped.rfind("Data:"));  // the first load's dump alone
  EXPECT_EQ(network.path(), "/dev/zero");
  EXPECT_EQ(network.edgeCount(), 1);
  EXPECT_EQ(network.nodeCount(), 2);
  EXPECT_TRUE(network.uniqueNames().empty());
}
