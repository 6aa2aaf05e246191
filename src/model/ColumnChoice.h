#pragma once

// Which columns of a file hold the time, the source and the target (and,
// for a CSV, the two ends' groups): `--columns time,source,target`, in that
// order of roles, each a name of the CSV header or a 1-based position for a
// file without one ("3,1,2": the time is the third column).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ColumnChoice {
  // In the order time, source, target[, source group, target group].
  std::vector<std::string> names;  // when chosen by name
  std::vector<size_t> positions;   // when chosen by place: 0-based

  bool byPosition() const { return !positions.empty(); }
  size_t count() const { return byPosition() ? positions.size() : names.size(); }
  bool hasGroups() const { return count() == 5; }
  bool operator==(const ColumnChoice&) const = default;

  // "time,source,target" or "3,1,2" (3 or 5 entries, all names or all
  // positions from 1, none twice); nothing, with the reason in `why`, for
  // anything else.
  static std::optional<ColumnChoice> parse(std::string_view text, std::string& why);
  // The text parse reads back.
  std::string text() const;
};

// The role of entry `index` of a choice, for messages: "time", "source",
// "target", "source group", "target group".
std::string_view columnRoleName(size_t index);
