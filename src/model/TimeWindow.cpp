#include "model/DynamicNetwork.h"

EdgeStore::const_iterator timestampBefore(const EdgeStore& data, double t) {
  auto past = data.upper_bound(t);  // first entry later than t
  if (past == data.begin()) return data.begin();  // t before every entry
  return data.lower_bound(std::prev(past)->first);
}

EdgeStore::const_iterator timestampAfter(const EdgeStore& data, double t) {
  auto past = data.upper_bound(t);
  // No entry between the window's key and t, so the first entry later than
  // t is the first one past the window.
  if (past == data.begin()) return data.begin();
  return past;
}

std::pair<EdgeStore::const_iterator, EdgeStore::const_iterator> findEdgeDataFor(
    const EdgeStore& data, double t) {
  return {timestampBefore(data, t), timestampAfter(data, t)};
}

void DynamicNetwork::setTime(double t) {
  // Forward in time: ten layout steps on the edges of the time being left,
  // whatever the gap. The running sum usually lands on t after ten steps;
  // where rounding leaves it just short, an eleventh runs.
  bool stepped = false;
  if (!(time_ > t)) {
    const double increment = (t - time_) / 10.0;
    if (t > time_) {
      takeStepLists();
      stepped = true;
    }
    while (t > time_) {
      advance(0.1, &stepLists_);
      const double before = time_;
      time_ += increment;
      if (time_ == before) break;  // the increment is lost in rounding
    }
  }
  time_ = t;
  rebuildNeighbors(stepped ? &stepLists_ : nullptr);
}

void DynamicNetwork::rebuildNeighbors(const StepLists* current) {
  // The flattened lists of this call's steps name every node whose list is
  // not empty (the steps change no list); without them every node is seen.
  if (current) {
    for (uint32_t source : current->sources) nodes_[source].neighbors.clear();
  } else {
    for (Node& node : nodes_) node.neighbors.clear();
  }

  const auto [first, past] = findEdgeDataFor(data_, time_);
  const size_t count = nodes_.size();
  // Edges added by hand may name ids that have no node; they stay out of
  // the lists, so that nothing downstream indexes past the nodes.
  auto enter = [&](const std::pair<int32_t, int32_t>& edge) {
    const auto [source, target] = edge;
    if (source < 0 || target < 0 || static_cast<size_t>(source) >= count ||
        static_cast<size_t>(target) >= count) {
      return;
    }
    nodes_[static_cast<size_t>(source)].neighbors.push_back(static_cast<uint32_t>(target));
  };

  if (first != past) {
    // The sources lie anywhere in the sequence: fetch them a few entries
    // ahead of the walk.
    constexpr int kAhead = 8;
    auto ahead = first;
    for (int i = 0; i < kAhead && ahead != past; ++i) ++ahead;
    for (auto it = first; it != past; ++it) {
      if (ahead != past) {
        const int32_t source = ahead->second.first;
        if (source >= 0 && static_cast<size_t>(source) < count) {
          __builtin_prefetch(&nodes_[static_cast<size_t>(source)]);
        }
        ++ahead;
      }
      enter(it->second);
    }
  } else if (first != data_.end()) {
    // Before the first time stamp the store's first edge stands alone.
    enter(first->second);
  }
}

double DynamicNetwork::nextTimeInterval() const {
  auto atOrAfter = data_.lower_bound(time_);
  if (atOrAfter == data_.end()) return minTime_;
  if (atOrAfter->first > time_) return atOrAfter->first;
  auto next = timestampAfter(data_, time_);
  return next == data_.end() ? minTime_ : next->first;
}
