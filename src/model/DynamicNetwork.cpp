#include "model/DynamicNetwork.h"

#include "platform/SystemLog.h"

DynamicNetwork::DynamicNetwork() {
  systemLog("Init network!");
  systemLog("Init regions!");
}

void DynamicNetwork::addEdgeFrom(int32_t source, int32_t target, double time) {
  // Loads add edges in file order, which is nearly always time order, so the
  // end is the right place almost every time; for an earlier time the hint
  // is ignored and the entry goes after every equal time all the same.
  data_.emplace_hint(data_.end(), time, std::make_pair(source, target));
}

int32_t DynamicNetwork::timespan() const {
  const double span = maxTime_ - minTime_;
  // After a load that took no record the span is 0 - 1e50: nothing that a
  // 32-bit count can show, so it reads as no span at all.
  if (!(span > -2147483649.0 && span < 2147483648.0)) return 0;
  return static_cast<int32_t>(span);
}

int32_t DynamicNetwork::edgeCount() const { return static_cast<int32_t>(data_.size()); }

int32_t DynamicNetwork::nodeCount() const { return static_cast<int32_t>(nodes_.size()); }
