#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
  // may have no edge). The tab-separated form always gives one.
  std::string error;
};

// The start of 1 January 1997, local time: records before it are not taken,
// whatever the form of the text.
double recordCutoffDate();

// Collects one data set as a form's scanner finds its records: interns the
// names (dense ids in order of first appearance, the source of a record
// before its target) and keeps the edges in order. A name keeps its bytes.
//
// The interning table holds the views handed to add(), not copies: the
// text they point into must outlive the builder.
class RecordBuilder {
 public:
  RecordBuilder();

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

// Records of three fields (time stamp "yyyy-MM-dd HH:mm:ss" in local time,
// source name, target name) separated by tabs and line feeds; white space
// and line ends before a field are passed over. A record whose first field
// is no time stamp, or one before the cut-off, is passed over to the end of
// its line (a stamp that stood last on its line takes the next line that
// is not blank with it). A last record cut short by the end of the text (a
// time stamp with one name or none after it) is not taken: it names no edge.
ParsedRecords parseRecords(std::string_view text);
