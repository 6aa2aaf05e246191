/*
 * Turns a CSV of node names into a NodeTable for a loaded network, in steps that can be used
 * apart. The text is first parsed into rows with no knowledge of the network, and the rows are
 * then matched by name to node ids. A status line is built from the counts both steps gathered.
 * Parsing failures travel in the error string of the rows rather than as exceptions, so a caller
 * checks ok() before matching.
 */
#include "model/NodeTableFile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

#include "model/CsvFields.h"
#include "model/DynamicNetwork.h"
#include "platform/FileText.h"

namespace {

// Compares without regard to ASCII case, after dropping spaces and quotes in any mix from both
// ends, so ' "Name" ' equals name. Only the field is lowered: word must already be in lower case.
bool sameWord(std::string_view field, std::string_view word) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '"')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '"')) field.remove_suffix(1);
  if (field.size() != word.size()) return false;
  for (size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// 0 name, 1 group, 2 label, -1 none.
int roleOf(std::string_view field) {
  for (std::string_view word : {"name", "id", "node"}) if (sameWord(field, word)) return 0;
  for (std::string_view word : {"group", "class", "category", "community"}) if (sameWord(field, word)) return 1;
  if (sameWord(field, "label")) return 2;
  return -1;
}

// The columns are indexed by the number roleOf gives: 0 name, 1 group, 2 label. recordsStart is
// the offset just past the header, where the reading of rows begins.
struct Header {
  char separator = ',';
  std::array<std::optional<size_t>, 3> columns;
  size_t recordsStart = 0;
};

// The header at `start` with this separator, when it names a name column
// and a group or a label column.
std::optional<Header> headerWith(std::string_view text, size_t start, char separator) {
  // With "id;class", a comma finds the single field "id;class", which has no role, so the result
  // is none; a semicolon finds id in column 0 and class in column 1.
  CsvFieldCursor cursor(text, separator, start);
  Header header;
  header.separator = separator;
  std::string buffer;
  std::string_view field;
  for (size_t column = 0;; ++column) {
    const FieldEnd end = cursor.next(field, buffer);
    // An open quote only rules out this separator here, so the caller goes on to try the next one.
    if (end == FieldEnd::Unclosed) return std::nullopt;
    const int role = roleOf(field);
    // A role already taken is not overwritten, which makes the leftmost column of a kind count.
    if (role >= 0 && !header.columns[static_cast<size_t>(role)]) header.columns[static_cast<size_t>(role)] = column;
    if (end != FieldEnd::Separator) break;
  }
  if (!header.columns[0] || (!header.columns[1] && !header.columns[2])) return std::nullopt;
  header.recordsStart = cursor.position();
  return header;
}

}  // namespace

NodeTableRows readNodeTableRows(std::string_view text) {
  NodeTableRows result;
  // A text with a NUL byte, or with bytes that are neither UTF-8 nor
  // printable, in its first part is no table of names.
  const size_t probe = std::min<size_t>(text.size(), 65536);
  // Only the first 64 KiB are searched, so the cost of this check does not grow with the file.
  const void* nul = std::memchr(text.data(), '\0', probe);
  if (nul != nullptr) {
    result.error = "a binary file (a NUL byte at offset " +
                   std::to_string(static_cast<const char*>(nul) - text.data()) + "), not a CSV";
    return result;
  }
  // Skips a UTF-8 byte order mark, which would otherwise stick to the first column's name and keep
  // it from matching, then any blank lines and indentation before the header.
  size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (start < text.size() && (text[start] == '\n' || text[start] == '\r' || text[start] == ' ' || text[start] == '\t')) {
    ++start;
  }
  if (start >= text.size()) {
    result.error = "the file is empty";
    return result;
  }
  std::optional<Header> header;
  for (const char separator : {',', ';', '\t'}) {
    header = headerWith(text, start, separator);
    if (header) break;
  }
  if (!header) {
    const size_t feed = text.find('\n', start);
    // The message quotes at most 80 bytes of the line, with control characters turned into spaces
    // so that it stays on one line.
    std::string line(text.substr(start, std::min<size_t>(feed == std::string_view::npos ? text.size() - start : feed - start, 80)));
    for (char& c : line) if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    result.error = "the first line names no name column (name, id or node) beside a group "
                   "(group, class, category, community) or label column: \"" + line + "\"";
    return result;
  }
  result.hasGroups = header->columns[1].has_value();
  result.hasLabels = header->columns[2].has_value();
  const size_t nameColumn = *header->columns[0];
  // The largest size_t stands for a missing column: no real column index reaches it, so the
  // comparisons in the loop need no separate test.
  const size_t noColumn = static_cast<size_t>(-1);
  const size_t groupColumn = header->columns[1].value_or(noColumn);
  const size_t labelColumn = header->columns[2].value_or(noColumn);

  std::unordered_map<std::string, size_t> seen;
  CsvFieldCursor cursor(text, header->separator, header->recordsStart);
  // The name, group and label each have a buffer of their own, so that reading a later field of
  // the record cannot overwrite one still held as a view.
  std::string nameBuffer, groupBuffer, labelBuffer, otherBuffer;
  while (cursor.position() < text.size()) {
    std::string_view name, group, label, field;
    size_t column = 0;
    FieldEnd end;
    // Reads one whole record, however many fields it has. A short record leaves the views of its
    // missing columns empty, so a row "x" under the header "group,name" counts as one without a
    // name.
    do {
      std::string& buffer = column == nameColumn    ? nameBuffer
                            : column == groupColumn ? groupBuffer
                            : column == labelColumn ? labelBuffer
                                                    : otherBuffer;
      end = cursor.next(field, buffer);
      if (column == nameColumn) name = field;
      if (column == groupColumn) group = field;
      if (column == labelColumn) label = field;
      ++column;
    } while (end == FieldEnd::Separator);
    if (end == FieldEnd::Unclosed) {
      // Rows read before the open quote stay in the result, so ok() and not the row count tells
      // whether the text was accepted.
      result.error = "a quoted field is not closed before the end of the file";
      return result;
    }
    // This comes before the name test so that blank lines are not counted as rows without a name.
    if (column == 1 && field.empty()) continue;  // a blank line
    if (name.empty()) {
      ++result.emptyNames;
      continue;
    }
    const auto [at, added] = seen.try_emplace(std::string(name), result.rows.size());
    if (!added) {
      ++result.duplicates;
      continue;
    }
    result.rows.push_back({std::string(name), std::string(group), std::string(label)});
  }
  return result;
}

NodeTableMatch matchNodeTable(const NodeTableRows& rows, size_t nameCount,
                              const std::function<std::string_view(int32_t)>& nameOf) {
  NodeTableMatch match;
  // The keys are views of what nameOf returns, so those names must stay in place until the
  // matching ends.
  std::unordered_map<std::string_view, int32_t> ids;
  ids.reserve(nameCount);
  // emplace keeps the first entry, so if two ids share a name the lower id gets the row.
  for (size_t id = 0; id < nameCount; ++id) ids.emplace(nameOf(static_cast<int32_t>(id)), static_cast<int32_t>(id));
  // Groups are numbered in the order of the file's rows.
  for (const NodeTableRow& row : rows.rows) {
    const auto at = ids.find(row.name);
    if (at == ids.end()) {
      ++match.unknownNames;
      continue;
    }
    // This counts nodes as well as rows because the parser keeps one row per name; the subtraction
    // below depends on that to stay at zero or above.
    ++match.matched;
    // An empty group is passed over, since setGroup would otherwise register a group with an empty
    // name and raise the group count.
    if (!row.group.empty()) match.table.setGroup(at->second, row.group);
    if (!row.label.empty()) match.table.setLabel(at->second, row.label);
  }
  match.nodesWithoutRow = nameCount - match.matched;
  return match;
}

std::string describeNodeTable(const std::string& fileName, const NodeTableRows& rows,
                              const NodeTableMatch& match) {
  // The total is the sum of nodes with and without a row, which is the nameCount given to the
  // matching.
  std::string text = "Node table " + fileName + ": " + std::to_string(match.matched) + " of " +
                     std::to_string(match.matched + match.nodesWithoutRow) + " nodes have a row";
  if (rows.hasGroups) {
    text += ", " + std::to_string(match.table.groupCount()) +
            (match.table.groupCount() == 1 ? " group" : " groups");
  }
  if (match.unknownNames > 0) {
    text += "; " + std::to_string(match.unknownNames) +
            (match.unknownNames == 1 ? " name not in the data set" : " names not in the data set");
  }
  if (rows.duplicates > 0) {
    text += "; " + std::to_string(rows.duplicates) +
            (rows.duplicates == 1 ? " duplicate name" : " duplicate names") + " (the first row kept)";
  }
  if (rows.emptyNames > 0) {
    text += "; " + std::to_string(rows.emptyNames) + (rows.emptyNames == 1 ? " row" : " rows") +
            " without a name";
  }
  return text;
}

NodeTableRows readNodeTableFile(const std::string& path) {
  const FileText file = readFileText(path);
  if (!file.text) {
    NodeTableRows rows;
    rows.error = file.error;
    return rows;
  }
  return readNodeTableRows(*file.text);
}

std::string installNodeTable(DynamicNetwork& model, const NodeTableRows& rows, const std::string& fileName) {
  NodeTableMatch match = matchNodeTable(rows, model.nameCount(), [&model](int32_t id) { return model.nameOf(id); });
  // The text must be made before the table is moved into the model, because it reads the group
  // count from match.table.
  std::string text = describeNodeTable(fileName, rows, match);
  model.setNodeTable(std::move(match.table));
  return text;
}
