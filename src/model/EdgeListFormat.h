#pragma once

// Whitespace edge lists, as the public collections of temporal networks
// publish them: one record a line, fields separated by runs of spaces and
// tabs (a carriage return counts as white space, so CRLF line ends change
// nothing). A line whose first character after white space is '%' or '#'
// is a comment; blank lines and comments are passed over. Two layouts:
//
//   source target time            (SNAP, KONECT: the time last)
//   source target weight time
//   time source target            (contact lists, SocioPatterns: the time
//   time source target class class   first, then the two people's classes)
//
// or, given positions (ColumnChoice), any layout: each line needs as many
// fields as the largest position. The time is a plain number (any origin,
// any sign, a fraction or an exponent; finite and within ±2^53); the weight
// is not read. A line with another count of fields, or whose time is no
// number, is not taken.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "model/RecordFormats.h"

// Where the fields of a line are: 0-based positions; the group positions
// only for a layout that has them.
struct EdgeListLayout {
  size_t time = 2, source = 0, target = 1;
  std::optional<size_t> sourceGroup, targetGroup;
  // The counts of fields a record may have: the time-last layout takes 3
  // or 4 (its time the last field), the time-first one 3 or 5, a chosen
  // one at least `fewest`.
  enum class Shape { TimeLast, TimeFirst, Chosen } shape = Shape::TimeLast;
  size_t fewest = 3;

  static EdgeListLayout timeLast() { return {}; }
  static EdgeListLayout timeFirst();
  bool operator==(const EdgeListLayout&) const = default;
};

// Recognition: the first lines that are neither blank nor comments (up to
// eight, within the first 64 KiB) all have the fields of one layout, its
// time a number; there is at least one. The time-last layout when they
// have 3 or 4 fields, the last a number; the time-first one when they have
// 5 fields, the first a number, or 3 fields whose third is no number.
// Where both could read the lines (three numbers each), the column that
// never decreases over the first records (up to a hundred) is the time;
// when the third does, or neither, the time is last.
std::optional<EdgeListLayout> edgeListLayoutOf(std::string_view text);
bool looksLikeEdgeList(std::string_view text);  // a time-last layout
bool looksLikeContactList(std::string_view text);  // a time-first one

// Reads an edge list in pieces (PieceReading) with the given layout.
class EdgeListReading : public PieceReading {
 public:
  EdgeListReading(RecordSink& sink, EdgeListLayout layout, DataFormat format);
  size_t read(std::string_view text, bool atEnd) override;
  FormatReport finish() override;
  // Every line feed ends a record: any piece that begins after one reads
  // apart.
  std::unique_ptr<PieceReading> pieceReader(RecordSink& sink) const override;
  PieceReport& report() override { return report_; }

 private:
  RecordSink& sink_;
  EdgeListLayout layout_;
  PieceReport report_;
};

// The whole text at once, with the layout of the format: the time last
// (DataFormat::EdgeList) or first (DataFormat::Contacts).
FormatReport readEdgeList(std::string_view text, RecordSink& sink,
                          const EdgeListLayout& layout = EdgeListLayout::timeLast());
