#include "model/Dump.h"

#include <charconv>
#include <string_view>

#include "platform/SystemLog.h"

void dumpEdgeStore(const EdgeStore& data, int fd) {
  writeLine(fd, "Data:");
  // The longest line is far shorter than the buffer: a time in six
  // significant digits ("-1.79769e+308") and two 32-bit ids.
  char line[96];
  char* const end = line + sizeof line;
  for (const auto& [time, edge] : data) {
    char* at = std::to_chars(line, end - 2, time, std::chars_format::general, 6).ptr;
    *at++ = '\t';
    at = std::to_chars(at, end - 1, edge.first).ptr;
    *at++ = '\t';
    at = std::to_chars(at, end, edge.second).ptr;
    writeLine(fd, std::string_view(line, static_cast<size_t>(at - line)));
  }
}
