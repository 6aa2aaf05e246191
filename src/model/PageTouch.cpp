#include "model/PageTouch.h"

#include <algorithm>

#include "model/WorkerPool.h"

void touchPages(void* start, size_t bytes, WorkerPool& pool) {
  constexpr size_t kPage = 4096;
  constexpr size_t kPart = size_t{2} << 20;
  if (bytes < 2 * kPart || pool.threads() < 2) return;
  volatile unsigned char* const first = static_cast<unsigned char*>(start);
  const unsigned parts =
      static_cast<unsigned>(std::min<size_t>(bytes / kPart, size_t{4} * pool.threads()));
  pool.run(parts, [&](unsigned part) {
    const auto [from, to] = partRange(bytes, parts, part);
    for (size_t at = from; at < to; at += kPage) first[at] = 0;
  });
}
