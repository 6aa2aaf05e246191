#pragma once

#include <cstddef>

// Gives the whole pages within [data, data + bytes) back to the system
// while the memory stays allocated: they read as zeros from then on. For a
// large buffer that has been read through and is about to be freed, so that
// what is made from it meanwhile does not sit beside all of it.
void releasePages(void* data, size_t bytes);
