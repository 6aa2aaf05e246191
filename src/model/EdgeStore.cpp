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

EdgeStore::const_iterator EdgeStore::lower_bound(double t) const {
  const RecordEdge* first = edges_.data();
  const RecordEdge* last = first + edges_.size();
  return const_iterator(
      std::partition_point(first, last, [t](const RecordEdge& e) { return e.time < t; }));
}

EdgeStore::const_iterator EdgeStore::upper_bound(double t) const {
  const RecordEdge* first = edges_.data();
  const RecordEdge* last = first + edges_.size();
  return const_iterator(
      std::partition_point(first, last, [t](const RecordEdge& e) { return !(t < e.time); }));
}

EdgeStore::const_iterator EdgeStore::emplace(double time, std::pair<int32_t, int32_t> edge) {
  const RecordEdge entry{time, edge.first, edge.second};
  if (edges_.empty() || !(time < edges_.back().time)) {
    edges_.push_back(entry);
    return const_iterator(edges_.data() + edges_.size() - 1);
  }
  const size_t at = static_cast<size_t>(upper_bound(time) - begin());
  edges_.insert(edges_.begin() + static_cast<std::ptrdiff_t>(at), entry);
  return const_iterator(edges_.data() + at);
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
