#pragma once

// Helpers shared by the tests: files in a temporary folder, the local time
// zone, and standard error caught while a call runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace dynnet_test {

// Sets the process's local time zone (a POSIX TZ string, so that no zone
// database is needed).
inline void setTimeZone(const char* tz) {
  setenv("TZ", tz, 1);
  tzset();
}

// A folder of its own for one test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dynnet-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes `content` byte for byte into a file of that name; gives its path.
  std::string write(const std::string& name, const std::string& content) const {
    std::string file = (std::filesystem::path(path_) / name).string();
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
  }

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
inline std::string fixturePath(const std::string& name) {
  return std::string(DYNNET_FIXTURES) + "/" + name;
}

}  // namespace dynnet_test
