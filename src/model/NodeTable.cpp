/*
 * Keeps groups and labels in vectors indexed by node id, which grow when a higher id is written.
 * Group names are numbered through a map, and a group's number is also its index in groupNames_.
 * Lookups outside the vectors give kNoGroup or an empty view.
 */
#include "model/NodeTable.h"

int32_t NodeTable::groupIndex(std::string_view name) {
  // The current count becomes the number only when the name is new; the append below must go with
  // it, or numbers and indices drift apart.
  const auto [at, made] =
      groupNumbers_.try_emplace(std::string(name), static_cast<int32_t>(groupNames_.size()));
  if (made) groupNames_.emplace_back(name);
  return at->second;
}

bool NodeTable::setGroup(int32_t id, int32_t group) {
  if (id < 0 || group < 0) return false;
  const size_t i = static_cast<size_t>(id);
  if (i >= groups_.size()) groups_.resize(i + 1, kNoGroup);
  if (groups_[i] == kNoGroup) groups_[i] = group;
  return groups_[i] == group;
}

int32_t NodeTable::groupOf(int32_t id) const {
  return id >= 0 && static_cast<size_t>(id) < groups_.size() ? groups_[static_cast<size_t>(id)] : kNoGroup;
}

std::string_view NodeTable::groupName(int32_t group) const {
  return group >= 0 && static_cast<size_t>(group) < groupNames_.size()
             ? std::string_view(groupNames_[static_cast<size_t>(group)])
             : std::string_view();
}

std::string_view NodeTable::groupNameOf(int32_t id) const { return groupName(groupOf(id)); }

void NodeTable::setLabel(int32_t id, std::string_view label) {
  if (id < 0) return;
  const size_t i = static_cast<size_t>(id);
  if (i >= labels_.size()) labels_.resize(i + 1);
  // Only a change between empty and non-empty moves the count, which empty() relies on;
  // relabelling a node leaves it alone.
  if (labels_[i].empty() && !label.empty()) ++labelCount_;
  if (!labels_[i].empty() && label.empty()) --labelCount_;
  labels_[i] = std::string(label);
}

std::string_view NodeTable::labelOf(int32_t id) const {
  return id >= 0 && static_cast<size_t>(id) < labels_.size() ? std::string_view(labels_[static_cast<size_t>(id)])
                                                             : std::string_view();
}
