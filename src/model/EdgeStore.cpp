#include "model/EdgeStore.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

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
  for (const auto& [time, edge] : data) {
    note(edge.first);
    note(edge.second);
    if (time < summary.minTime) summary.minTime = time;
    if (time > summary.maxTime) summary.maxTime = time;
  }
  return summary;
}
