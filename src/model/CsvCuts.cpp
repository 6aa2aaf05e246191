#include "model/CsvCuts.h"

#include <cstring>

bool csvQuotedAfter(std::string_view text, char separator, bool quotedAtStart) {
  const char* data = text.data();
  const size_t size = text.size();
  auto quoteFrom = [&](size_t at) -> size_t {
    const void* quote = at < size ? std::memchr(data + at, '"', size - at) : nullptr;
    return quote ? static_cast<size_t>(static_cast<const char*>(quote) - data) : size;
  };
  auto isPadding = [separator](char c) { return c == ' ' || (c == '\t' && separator != '\t'); };
  bool quoted = quotedAtStart;
  bool fieldStart = true;  // outside quotes: `at` is a field's start
  size_t at = 0;
  for (;;) {
    const size_t q = quoteFrom(at);
    if (q == size) return quoted;
    if (quoted) {
      // Two quotes stand for one; a lone quote closes, and what follows it
      // up to the separator belongs to the field.
      if (q + 1 < size && data[q + 1] == '"') {
        at = q + 2;
      } else {
        quoted = false;
        fieldStart = false;
        at = q + 1;
      }
      continue;
    }
    // Outside quotes nothing but quotes matters, and a quote only opens
    // at a field's start: after the separator or line feed before it, or
    // at `at` when that is one, padding between.
    size_t before = q;
    while (before > at && isPadding(data[before - 1])) --before;
    const bool opens = before == at ? fieldStart
                                    : data[before - 1] == separator || data[before - 1] == '\n';
    quoted = opens;
    fieldStart = false;
    at = q + 1;
  }
}
