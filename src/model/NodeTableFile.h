#pragma once

// A node table file: a CSV whose header names a column of node names
// (name, id or node) and a column of groups (group, class, category or
// community) or of labels (label), or both; other columns are ignored, and
// the leftmost column of a kind counts. Names are matched exactly (bytes)
// to the data set's names. The fields are read as the data set's CSV reader
// reads them (model/CsvFields.h), with comma, semicolon or tab as the
// separator, whichever the header names the columns with.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/NodeTable.h"

struct NodeTableRow {
  std::string name;
  std::string group;  // empty: none
  std::string label;  // empty: none
};

// What a node table file holds, before it meets a data set.
struct NodeTableRows {
  std::vector<NodeTableRow> rows;  // the first row of each name, in file order
  size_t duplicates = 0;           // later rows of a name already read (passed over)
  size_t emptyNames = 0;           // rows without a name (passed over)
  bool hasGroups = false, hasLabels = false;
  // Why the text is no node table (empty when it is one): a binary file, no
  // header naming the columns, a quote left open.
  std::string error;
  bool ok() const { return error.empty(); }
};

NodeTableRows readNodeTableRows(std::string_view text);

// The rows matched to the names of a data set: the node table, and what
// did not match.
struct NodeTableMatch {
  NodeTable table;
  size_t matched = 0;       // nodes that have a row
  size_t unknownNames = 0;  // rows naming no node of the data set
  size_t nodesWithoutRow = 0;
};

// `nameOf` gives the name of each id from 0 to nameCount - 1.
NodeTableMatch matchNodeTable(const NodeTableRows& rows, size_t nameCount,
                              const std::function<std::string_view(int32_t)>& nameOf);

// One line for a status bar: "Node table people.csv: 1850 of 1899 nodes
// have a row, 12 groups; 3 names not in the data set; 2 duplicate names
// (the first row kept)".
std::string describeNodeTable(const std::string& fileName, const NodeTableRows& rows,
                              const NodeTableMatch& match);

// The rows of the node table file at `path` (error set, naming why, when
// it cannot be read or is no node table).
NodeTableRows readNodeTableFile(const std::string& path);

class DynamicNetwork;
// Matches the rows to the model's names and puts the node table in place
// of the load's; gives the status line (describeNodeTable).
std::string installNodeTable(DynamicNetwork& model, const NodeTableRows& rows, const std::string& fileName);
