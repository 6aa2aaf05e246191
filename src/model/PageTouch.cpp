/*
 * Splits large memory ranges into parts and has the pool fault them in or hand them back. The
 * pooled calls do nothing below 4 MiB or with fewer than two threads.
 */
#include "model/PageTouch.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>

#include "model/WorkerPool.h"

void touchPages(void* start, size_t bytes, WorkerPool& pool) {
  constexpr size_t kPage = 4096;
  constexpr size_t kPart = size_t{2} << 20;
  if (bytes < 2 * kPart || pool.threads() < 2) return;
  // volatile keeps the compiler from dropping the writes, whose only purpose is the page fault.
  volatile unsigned char* const first = static_cast<unsigned char*>(start);
  // Each part averages at least 2 MiB, with at most four per thread: 64 MiB on 4 threads gives
  // min(32, 16) = 16 parts.
  const unsigned parts =
      static_cast<unsigned>(std::min<size_t>(bytes / kPart, size_t{4} * pool.threads()));
  pool.run(parts, [&](unsigned part) {
    const auto [from, to] = partRange(bytes, parts, part);
    for (size_t at = from; at < to; at += kPage) first[at] = 0;
  });
}

void releasePages(void* start, size_t bytes, WorkerPool& pool) {
  constexpr size_t kPage = 4096;
  constexpr size_t kPart = size_t{2} << 20;
  if (bytes < 2 * kPart || pool.threads() < 2) return;
  // Rounds inwards so that neighbouring data on shared pages survives: start 4097 with 10000 bytes
  // gives 8192 to 12288, one page.
  const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kPage - 1);
  if (end <= first) return;
  const size_t pages = (end - first) / kPage;
  const unsigned parts =
      static_cast<unsigned>(std::min<size_t>(bytes / kPart, size_t{4} * pool.threads()));
  pool.run(parts, [&](unsigned part) {
    // Dividing pages rather than bytes keeps each address page-aligned, as madvise requires.
    const auto [from, to] = partRange(pages, parts, part);
    if (to > from) madvise(reinterpret_cast<void*>(first + from * kPage), (to - from) * kPage, MADV_DONTNEED);
  });
}

void releasePages(void* start, size_t bytes) {
  constexpr size_t kPage = 4096;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kPage - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}
