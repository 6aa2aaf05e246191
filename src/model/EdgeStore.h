#pragma once

#include <cstdint>
#include <map>
#include <utility>

// Every edge of the data set, ordered by time; entries with equal times keep
// the order in which they were added (std::multimap inserts at the upper
// bound of equal keys).
using EdgeStore = std::multimap<double, std::pair<int32_t, int32_t>>;

// The window at time t is the run of entries whose time stamp is the latest
// one not later than t. These give its first entry and the entry just past
// its last; when t lies before every entry (or the store is empty) both give
// the store's first entry, an empty window.
EdgeStore::const_iterator timestampBefore(const EdgeStore& data, double t);
EdgeStore::const_iterator timestampAfter(const EdgeStore& data, double t);
std::pair<EdgeStore::const_iterator, EdgeStore::const_iterator> findEdgeDataFor(
    const EdgeStore& data, double t);
