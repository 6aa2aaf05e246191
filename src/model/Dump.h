#pragma once

#include <functional>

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

// The same, asking `stop` before each block is written: once it says yes,
// nothing more is written (what went out ends with a whole line). Gives
// whether the dump was written whole. For a dump on a loading thread, whose
// load may be given up while it writes: it then ends promptly rather than
// go on writing lines of a data set that is not taken, beside those of the
// next load.
bool dumpEdgeStore(const EdgeStore& data, int fd, const std::function<bool()>& stop);

// The dump of a load (prepareInstall, update): to standard error, unless
// standard error is the null device, where all of it would be thrown away
// (and for a big data set writing it costs as much as the rest of the
// load). The one place that decides whether a load writes its dump. Gives
// false when `stop` stopped it.
bool dumpToStandardError(const EdgeStore& data, const std::function<bool()>& stop = nullptr);
