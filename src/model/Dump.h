#pragma once

#include "model/EdgeStore.h"

// Writes the line "Data:", then one line per edge of the store in its order
// ("time<TAB>source<TAB>target", the time with six significant digits in
// general notation), to the open descriptor `fd`. Every line is one write
// of its own, out when the write returns.
void dumpEdgeStore(const EdgeStore& data, int fd);
