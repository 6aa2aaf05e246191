#pragma once

// Helpers shared by the tests: files in a temporary folder, the local time
// zone, and standard error caught while a call runs. The library
// dynnet_test_support; every test program links it.

#include <gtest/gtest.h>

#include <string>

namespace dynnet_test {

// Sets the process's local time zone (a POSIX TZ string, so that no zone
// database is needed).
void setTimeZone(const char* tz);

// A folder of its own for one test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes `content` byte for byte into a file of that name; gives its path.
  std::string write(const std::string& name, const std::string& content) const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs `action` and gives what it wrote to standard error.
template <typename Action>
std::string standardErrorOf(Action&& action) {
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

// The path of a file of tests/fixtures.
std::string fixturePath(const std::string& name);

}  // namespace dynnet_test
