// Node table files: the header's columns found whatever their names' case
// and order, the rows read with the CSV reader's quoting, names matched to
// a data set's exactly, and what does not match counted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/NodeTableFile.h"

namespace {

NodeTableMatch matchTo(const NodeTableRows& rows, const std::vector<std::string>& names) {
  return matchNodeTable(rows, names.size(), [&names](int32_t id) { return std::string_view(names[static_cast<size_t>(id)]); });
}

}  // namespace

TEST(NodeTableFile, ColumnsByAnyOfTheirNamesAndRowsMatchedExactly) {
  const std::vector<std::string> names{"ann", "bob", "Cid", "dee, jr."};
  struct Case {
    const char* text;
    std::vector<std::string> groups;  // by id; "" none
    std::vector<std::string> labels;
    size_t unknown, withoutRow, duplicates;
  };
  const Case cases[] = {
      // Unknown columns around, the name column not first; "cid" is not "Cid".
      {"extra,Group,NAME,more\nx,red,ann,1\ny,blue,bob,2\nz,red,cid,3\n", {"red", "blue", "", ""}, {"", "", "", ""}, 1, 2, 0},
      // Semicolons, a BOM, CRLF, quotes holding the separator; class and label.
      {"\xEF\xBB\xBFnode;class;label\r\n\"dee, jr.\";x;\"Dee \"\"Junior\"\"\"\r\nann;y;Ann\r\n",
       {"y", "", "", "x"}, {"Ann", "", "", "Dee \"Junior\""}, 0, 2, 0},
      // The first row of a name wins; an empty group is none; a blank line is nothing.
      {"id,community\nbob,a\n\nbob,b\nann,\nCid,c\n", {"", "a", "c", ""}, {"", "", "", ""}, 0, 1, 1},
      // Labels alone.
      {"name\tlabel\nann\tAnnie\n", {"", "", "", ""}, {"Annie", "", "", ""}, 0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const NodeTableRows rows = readNodeTableRows(c.text);
    ASSERT_TRUE(rows.ok()) << rows.error;
    const NodeTableMatch match = matchTo(rows, names);
    for (int32_t id = 0; id < 4; ++id) {
      EXPECT_EQ(match.table.groupNameOf(id), c.groups[static_cast<size_t>(id)]) << id;
      EXPECT_EQ(match.table.labelOf(id), c.labels[static_cast<size_t>(id)]) << id;
    }
    EXPECT_EQ(match.unknownNames, c.unknown);
    EXPECT_EQ(match.nodesWithoutRow, c.withoutRow);
    EXPECT_EQ(rows.duplicates, c.duplicates);
  }
}

TEST(NodeTableFile, WhatIsNoNodeTableIsRefusedWithItsReason) {
  const std::pair<std::string, const char*> cases[] = {
      {std::string("name,group\nann\0x,1\n", 18), "binary"},
      {"", "empty"},
      {"time,from,to\n2004-01-01 00:00:00,a,b\n", "names no name column"},
      {"name,label\n\"ann,x\n", "not closed"},
      {"name\nann\n", "names no name column"},
  };
  for (const auto& [text, says] : cases) {
    const NodeTableRows rows = readNodeTableRows(text);
    EXPECT_FALSE(rows.ok()) << text;
    EXPECT_NE(rows.error.find(says), std::string::npos) << rows.error;
  }
}

TEST(NodeTableFile, TenThousandGroupsAndTheStatusLineCounts) {
  std::string text = "name,group\n";
  std::vector<std::string> names;
  for (int i = 0; i < 10000; ++i) {
    const std::string number = std::to_string(i);
    names.push_back(std::string(1, 'n').append(number));
    text.append(names.back()).append(",g").append(number).append("\n");
  }
  text += "stranger,g1\nn5,again\n";
  names.push_back("lonely");
  const NodeTableRows rows = readNodeTableRows(text);
  ASSERT_TRUE(rows.ok());
  const NodeTableMatch match = matchTo(rows, names);
  EXPECT_EQ(match.table.groupCount(), 10000u);
  EXPECT_EQ(match.table.groupNameOf(9999), "g9999");
  EXPECT_EQ(describeNodeTable("people.csv", rows, match),
            "Node table people.csv: 10000 of 10001 nodes have a row, 10000 groups; 1 name not in the "
            "data set; 1 duplicate name (the first row kept)");
}
