#pragma once

#include "model/EdgeStore.h"

// Writes the line "Data:", then one line per edge of the store in its order
// ("time<TAB>source<TAB>target", the time with six significant digits in
// general notation), to the open descriptor `fd`.
//
// The lines go out in blocks of whole lines: a write never ends inside a
// line, a block holds at most 64 KiB, and no line waits longer than 50 ms
// in a block before it is written, so a reader following the stream sees
// each line promptly. Everything is written when this returns.
void dumpEdgeStore(const EdgeStore& data, int fd);
