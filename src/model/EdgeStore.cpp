#include "model/EdgeStore.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

bool earlier(const RecordEdge& a, const RecordEdge& b) { return a.time < b.time; }

}  // namespace

EdgeStore::EdgeStore(std::vector<RecordEdge> edges) : edges_(std::move(edges)) {
  // File order is nearly always time order: one pass shows it, and only a
  // file out of order pays for the sort.
  if (!std::is_sorted(edges_.begin(), edges_.end(), earlier)) {
    std::stable_sort(edges_.begin(), edges_.end(), earlier);
  }
}

size_t EdgeStore::lowerBound(double t) const {
  return static_cast<size_t>(
      std::partition_point(edges_.begin(), edges_.end(), [t](const RecordEdge& e) { return e.time < t; }) -
      edges_.begin());
}

size_t EdgeStore::upperBound(double t) const {
  return static_cast<size_t>(
      std::partition_point(edges_.begin(), edges_.end(), [t](const RecordEdge& e) { return !(t < e.time); }) -
      edges_.begin());
}

size_t EdgeStore::add(double time, int32_t source, int32_t target) {
  const RecordEdge entry{time, source, target};
  if (edges_.empty() || !(time < edges_.back().time)) {
    edges_.push_back(entry);
    return edges_.size() - 1;
  }
  const size_t at = upperBound(time);
  edges_.insert(edges_.begin() + static_cast<std::ptrdiff_t>(at), entry);
  return at;
}

EdgeSummary summarizeEdges(const EdgeStore& data) {
  EdgeSummary summary;
  // Distinct ids: a bitmap for the dense ids a load gives, a set for any
  // others that edges added by hand may carry.
  std::vector<bool> seenDense;
  std::unordered_set<int32_t> seenOther;
  auto note = [&](int32_t id) {
    constexpr int32_t kDenseLimit = 1 << 26;
    if (id >= 0 && id < kDenseLimit) {
      const size_t index = static_cast<size_t>(id);
      if (index >= seenDense.size()) seenDense.resize(std::max(index + 1, seenDense.size() * 2));
      if (!seenDense[index]) {
        seenDense[index] = true;
        ++summary.distinctIds;
      }
    } else if (seenOther.insert(id).second) {
      ++summary.distinctIds;
    }
  };
  for (const RecordEdge& edge : data.edges()) {
    note(edge.source);
    note(edge.target);
    if (edge.time < summary.minTime) summary.minTime = edge.time;
    if (edge.time > summary.maxTime) summary.maxTime = edge.time;
  }
  return summary;
}
