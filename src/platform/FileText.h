#pragma once

#include <optional>
#include <string>

// The whole content of the file at `path`, byte for byte, or nothing when it
// cannot be read (missing, a directory, a device, no permission, a read
// error). A named pipe is read until its writer closes it; one without a
// writer reads as empty.
std::optional<std::string> readWholeFile(const std::string& path);
