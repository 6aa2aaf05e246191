#pragma once

#include <optional>
#include <string>

// The whole content of the file at `path`, byte for byte, or nothing when it
// cannot be read (missing, a directory, no permission, a read error).
std::optional<std::string> readWholeFile(const std::string& path);
