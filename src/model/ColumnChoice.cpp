/*
 * Turns the comma-separated text of a column choice into a list of names or a list of positions,
 * and back. The first entry decides which kind all the others must be, and parse stops at the
 * first problem with its reason in `why`. Positions count from 1 in the text and from 0 in the
 * struct, so "3,1,2" is held as 2, 0, 1.
 */
#include "model/ColumnChoice.h"

#include <algorithm>

namespace {

// Signs are not digits, so "-1" counts as a name.
bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The result is a view into `text`, which must outlive it.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string_view columnRoleName(size_t index) {
  static constexpr std::string_view kRoles[] = {"time", "source", "target", "source group",
                                                "target group"};
  return index < 5 ? kRoles[index] : "extra";
}

std::optional<ColumnChoice> ColumnChoice::parse(std::string_view text, std::string& why) {
  std::vector<std::string_view> entries;
  size_t at = 0;
  // The piece after the last comma is always added: "a,b," gives three entries, the last empty,
  // and an empty text gives one.
  for (;;) {
    const size_t comma = text.find(',', at);
    entries.push_back(trimmed(text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at)));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  if (entries.size() != 3 && entries.size() != 5) {
    why = "give 3 columns (time,source,target) or 5 (and source_group,target_group), not " +
          std::to_string(entries.size());
    return std::nullopt;
  }
  ColumnChoice choice;
  const bool positions = allDigits(entries[0]);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string_view entry = entries[i];
    // Tested before the kind, since an empty entry is not all digits and "1,,2" would otherwise be
    // reported as a mix.
    if (entry.empty()) {
      why = "the " + std::string(columnRoleName(i)) + " column is not named";
      return std::nullopt;
    }
    if (allDigits(entry) != positions) {
      why = "give all columns by name or all by position, not both";
      return std::nullopt;
    }
    if (positions) {
      // More than six digits become 0, which the range test refuses, so stoul cannot overflow.
      const size_t position = entry.size() > 6 ? 0 : static_cast<size_t>(std::stoul(std::string(entry)));
      if (position == 0 || position > 100000) {
        why = "the position " + std::string(entry) + " is out of range (positions count from 1)";
        return std::nullopt;
      }
      // Compares values, not spelling: "1,01,2" is refused as a repeat.
      if (std::find(choice.positions.begin(), choice.positions.end(), position - 1) != choice.positions.end()) {
        why = "the column " + std::string(entry) + " is chosen twice";
        return std::nullopt;
      }
      choice.positions.push_back(position - 1);
    } else {
      if (std::find(choice.names.begin(), choice.names.end(), entry) != choice.names.end()) {
        why = "the column " + std::string(entry) + " is chosen twice";
        return std::nullopt;
      }
      choice.names.emplace_back(entry);
    }
  }
  return choice;
}

std::string ColumnChoice::text() const {
  std::string out;
  for (size_t i = 0; i < count(); ++i) {
    if (i) out += ',';
    out += byPosition() ? std::to_string(positions[i] + 1) : names[i];
  }
  return out;
}
