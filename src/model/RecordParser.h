#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/EdgeStore.h"
#include "model/NameTable.h"

// Reading a data set from its text: the records become edges between ids,
// and every distinct name gets an id. Nothing here touches a file or a
// stream; the text is in memory.

// One record taken is a RecordEdge (model/EdgeStore.h): at `time` (seconds
// since 1970), from one id to another.

// What a text gave.
struct ParsedRecords {
  std::vector<RecordEdge> edges;          // in the order of the text
  NameTable names;                        // by id; ids are dense from 0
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
// before its target) and keeps the edges in order. A name keeps its bytes;
// they are copied into the name table, so the text handed to add() may go
// as soon as the call returns.
class RecordBuilder {
 public:
  RecordBuilder();

  // False for a time stamp before the cut-off: that record is not taken.
  bool takes(double time) const { return time >= cutoff_; }
  void add(double time, std::string_view source, std::string_view target);
  void passOver() { ++result_.linesNotTaken; }
  void fail(std::string reason) { result_.error = std::move(reason); }
  // Room for `count` edges in all, so that a reader that knows about how
  // many to expect spares the store its regrowth.
  void reserveEdges(size_t count) { result_.edges.reserve(count); }
  size_t edgeCount() const { return result_.edges.size(); }
  size_t edgeCapacity() const { return result_.edges.capacity(); }

  // The data set; the builder is empty afterwards.
  ParsedRecords finish();

 private:
  ParsedRecords result_;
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

// parseRecords' reading into a builder of the caller's, which may hold the
// records of earlier text already (ids go on from its names). Reading a text
// cut into pieces where a record is sure to begin (recordBoundaryAfter in
// model/DataSetLoad.h) piece by piece into one builder gives what
// parseRecords gives for it whole.
void readNativeRecords(std::string_view text, RecordBuilder& builder);
