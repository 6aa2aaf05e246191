#pragma once

// What a data set says of its nodes beyond their names: each node's group
// (a contact list's class, a CSV's group column, a node table's group) and
// label, by node id. Groups are numbered from 0 in order of first
// appearance; a node has at most one group, the first it was given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class NodeTable {
 public:
  static constexpr int32_t kNoGroup = -1;

  // The number of the group of that name, given the next one when it is new.
  int32_t groupIndex(std::string_view name);
  // Gives node `id` the group, unless it has one: true when the node has
  // that group now, false when it keeps another.
  bool setGroup(int32_t id, int32_t group);
  bool setGroup(int32_t id, std::string_view name) { return setGroup(id, groupIndex(name)); }
  // kNoGroup for a node without one (and for ids the table never saw).
  int32_t groupOf(int32_t id) const;
  std::string_view groupNameOf(int32_t id) const;

  // The groups' names by number.
  const std::vector<std::string>& groupNames() const { return groupNames_; }
  std::string_view groupName(int32_t group) const;
  size_t groupCount() const { return groupNames_.size(); }

  void setLabel(int32_t id, std::string_view label);
  // Empty for a node without one.
  std::string_view labelOf(int32_t id) const;

  // No group and no label for any node.
  bool empty() const { return groupNames_.empty() && labelCount_ == 0; }
  void clear() { *this = NodeTable(); }

 private:
  std::vector<int32_t> groups_;  // by id
  std::vector<std::string> labels_;  // by id
  size_t labelCount_ = 0;
  std::vector<std::string> groupNames_;
  std::unordered_map<std::string, int32_t> groupNumbers_;
};
