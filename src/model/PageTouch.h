#pragma once

#include <cstddef>

class WorkerPool;

// Makes the pages of `bytes` of fresh memory at `start`, about to be
// written, present side by side on the pool: the kernel's faults for them
// (clearing and accounting each page) then take their time on every thread
// at once, not one page after another on the thread that writes. A byte
// of each page is written, so the memory must hold nothing yet; stretches
// of a few MiB are left to fault as they are written.
void touchPages(void* start, size_t bytes, WorkerPool& pool);

// Gives the pages wholly inside `bytes` at `start` back to the system side
// by side on the pool, ahead of freeing the memory, which then has little
// left to do: the pages of a large buffer are given back on every thread at
// once. The memory reads as zeros afterwards; small stretches are left as
// they are.
void releasePages(void* start, size_t bytes, WorkerPool& pool);

// The same on the calling thread, whatever the size: for a buffer being
// read through, given back a stretch at a time behind the reading.
void releasePages(void* start, size_t bytes);
