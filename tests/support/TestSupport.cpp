/*
 * Sets the process time zone, ties a uniquely named folder to a TempDir's lifetime, and builds
 * fixture paths from a compile-time folder.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace dynnet_test {

void setTimeZone(const char* tz) {
  setenv("TZ", tz, 1);
  tzset();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dynnet-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then names the created folder; an empty path_
  // means it failed.
  path_ = mkdtemp(pattern.data()) ? pattern : std::string();
}

TempDir::~TempDir() {
  // With an error_code, remove_all reports failure without throwing filesystem_error out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
  std::string file = (std::filesystem::path(path_) / name).string();
  std::ofstream out(file, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return file;
}

std::string fixturePath(const std::string& name) { return std::string(DYNNET_FIXTURES) + "/" + name; }

}  // namespace dynnet_test
