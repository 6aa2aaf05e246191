#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/RecordFormats.h"
#include "platform/TimeText.h"

// Reading a data set from its text: the records become edges between ids,
// and every distinct name gets an id. Nothing here touches a file or a
// stream; the text is in memory.

// One record taken: at `time` (seconds since 1970), from one id to another.
struct RecordEdge {
  double time;
  int32_t source;
  int32_t target;
};

inline bool operator==(const RecordEdge& a, const RecordEdge& b) {
  return a.time == b.time && a.source == b.source && a.target == b.target;
}

// What a text gave.
struct ParsedRecords {
  std::vector<RecordEdge> edges;          // in the order of the text
  std::map<int32_t, std::string> names;   // by id; ids are dense from 0
  size_t linesNotTaken = 0;               // records passed over
  // Why the text gave no data set at all; empty when it gave one (which
  // may have no edge). Every format gives one: a text from which nothing
  // could be taken gives an empty data set, and `report` says why.
  std::string error;
  // The format the text was read in, the records taken, the lines not
  // taken and, where some were not, why (see FormatReport).
  FormatReport report;
};

// How a text is read: its format (found from the content when none is
// chosen) and the zone in which time stamps without a zone of their own
// are read.
struct ReadOptions {
  std::optional<DataFormat> format;
  TimeZoneRule zone = TimeZoneRule::Local;
  bool operator==(const ReadOptions&) const = default;
};

// The start of 1 January 1997 in the given zone (local time by default):
// records of the native format before it are not taken.
double recordCutoffDate(TimeZoneRule zone = TimeZoneRule::Local);

// Collects one data set as a form's scanner finds its records: interns the
// names (dense ids in order of first appearance, the source of a record
// before its target) and keeps the edges in order. A name keeps its bytes.
//
// The names handed to add() need to live only during the call (a reader
// may hand out a name it unescaped into a buffer of its own): the
// interning table keys each name by the copy the name table keeps.
class RecordBuilder {
 public:
  // Records before `cutoff` are not taken (takes() is false for them).
  explicit RecordBuilder(double cutoff = recordCutoffDate());

  // False for a time stamp before the cut-off: that record is not taken.
  bool takes(double time) const { return time >= cutoff_; }
  void add(double time, std::string_view source, std::string_view target);
  void passOver() { ++result_.linesNotTaken; }
  void fail(std::string reason) { result_.error = std::move(reason); }

  // The data set; the builder is empty afterwards.
  ParsedRecords finish();

 private:
  int32_t intern(std::string_view name);

  ParsedRecords result_;
  std::unordered_map<std::string_view, int32_t> ids_;
  int32_t count_ = 0;
  double cutoff_;
};

// The records of a text, in the format that `options` chooses or, when it
// chooses none, in the one detectFormat finds; time stamps without a zone
// are read in the options' zone. The native format is read as below (its
// cut-off taken in that zone); CSV and edge lists by their readers
// (model/CsvFormat.h, model/EdgeListFormat.h), which have no cut-off.
ParsedRecords parseRecords(std::string_view text, const ReadOptions& options = {});

// The native format: records of three fields (time stamp "yyyy-MM-dd
// HH:mm:ss" in the given zone, local time by default; source name, target
// name) separated by tabs and line feeds; white space
// and line ends before a field are passed over. A record whose first field
// is no time stamp, or one before the cut-off, is passed over to the end of
// its line (a stamp that stood last on its line takes the next line that
// is not blank with it). A last record cut short by the end of the text (a
// time stamp with one name or none after it) is not taken: it names no edge.
// A carriage return that ends a field right before a line feed, or at the
// end of the text, belongs to the line end, not to the field: a file with
// Windows line ends reads as the same file with line feeds alone. Any
// other carriage return (before a tab, inside a name) is part of the name.
ParsedRecords parseNativeRecords(std::string_view text, TimeZoneRule zone = TimeZoneRule::Local);
