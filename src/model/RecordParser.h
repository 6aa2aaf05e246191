#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/EdgeStore.h"
#include "model/ColumnChoice.h"
#include "model/NameTable.h"
#include "model/NodeTable.h"
#include "model/RecordFormats.h"
#include "model/TimeUnit.h"
#include "platform/TimeText.h"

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
  // The format the text was read in, the records taken, the lines not
  // taken and, where some were not, why (see FormatReport). Every text
  // gives a data set: one from which nothing could be taken gives an empty
  // one, and the report says why.
  FormatReport report;
  // The nodes' groups, when the records named them (a contact list's
  // classes, a CSV's group columns).
  NodeTable nodeTable;
  // The times were plain numbers (of a CSV or an edge list), not dates.
  bool numericTimes = false;
};

// How a text is read: its format (found from the content when none is
// chosen) and the zone in which time stamps without a zone of their own
// are read; with no zone, the process's local zone as it stands when the
// reading starts (TimeZone::local()).
struct ReadOptions {
  ReadOptions(std::optional<DataFormat> format = std::nullopt,
              std::optional<TimeZone> zone = std::nullopt)
      : format(format), zone(std::move(zone)) {}
  std::optional<DataFormat> format;
  std::optional<TimeZone> zone = std::nullopt;
  // Which columns hold what (--columns); found from the header or the
  // layout when none are chosen.
  std::optional<ColumnChoice> columns;
  // The unit of numeric times (--time-unit); guessed when none is chosen.
  std::optional<TimeUnit> timeUnit;
  bool operator==(const ReadOptions&) const = default;
  // The zone, the local zone resolved now when none is chosen.
  TimeZone zoneOrLocal() const { return zone ? *zone : TimeZone::local(); }
};

// The start of 1 January 1997 in the given zone (the local zone as it
// stands now by default): records of the native format before it are not
// taken.
double recordCutoffDate(const TimeZone& zone = TimeZone::local());

// Collects one data set as a form's scanner finds its records: interns the
// names (dense ids in order of first appearance, the source of a record
// before its target) and keeps the edges in order. A name keeps its bytes.
//
// The names handed to add() need to live only during the call (a reader
// may hand out a name it unescaped into a buffer of its own): they are
// copied into the name table, whose arena the lookup reads.
class RecordBuilder {
 public:
  // Records before `cutoff` are not taken (takes() is false for them).
  explicit RecordBuilder(double cutoff = recordCutoffDate());

  // False for a time stamp before the cut-off: that record is not taken.
  bool takes(double time) const { return time >= cutoff_; }
  void add(double time, std::string_view source, std::string_view target);
  // A record that names its ends' groups too: a node keeps the first group
  // it is given; the nodes seen in another one later are counted.
  void addGrouped(double time, std::string_view source, std::string_view target,
                  std::string_view sourceGroup, std::string_view targetGroup);
  size_t regroupedNodes() const { return regrouped_; }
  // Gives node `id` the group numbered `group` in nodeTable(), as
  // addGrouped does, for a load that merges pieces read apart.
  void groupNode(int32_t id, int32_t group);
  NodeTable& nodeTable() { return result_.nodeTable; }
  // The least and the most time added.
  double leastTime() const { return leastTime_; }
  double mostTime() const { return mostTime_; }
  // Counts times added elsewhere (in pieces merged into this) among them.
  void noteTimes(double least, double most) {
    if (least < leastTime_) leastTime_ = least;
    if (most > mostTime_) mostTime_ = most;
  }
  void passOver() { ++result_.linesNotTaken; }
  size_t passedOver() const { return result_.linesNotTaken; }
  // For a load that reads pieces on builders of their own and merges them
  // into this one: the names so far and the edges so far, in order.
  NameTable& names() { return result_.names; }
  std::vector<RecordEdge>& edges() { return result_.edges; }
  void addPassedOver(size_t count) { result_.linesNotTaken += count; }
  // Room for `count` edges in all, so that a reader that knows about how
  // many to expect spares the store its regrowth.
  void reserveEdges(size_t count) { result_.edges.reserve(count); }
  size_t edgeCount() const { return result_.edges.size(); }
  size_t edgeCapacity() const { return result_.edges.capacity(); }

  // The data set; the builder is empty afterwards.
  ParsedRecords finish();

 private:
  void groupOne(int32_t id, std::string_view group);

  ParsedRecords result_;
  double cutoff_;
  double leastTime_ = std::numeric_limits<double>::infinity();
  double mostTime_ = -std::numeric_limits<double>::infinity();
  size_t regrouped_ = 0;
  std::vector<bool> regroupedIds_;
};

// The records of a CSV, an edge list or a contact list, read in pieces
// (PieceReading, model/RecordFormats.h), collected as a data set: the
// reader of the format (its layout found in `head`, the first bytes of the
// text, unless the options choose columns), then the time unit (chosen,
// or guessed from the times: see model/TimeUnit.h) and the groups. There
// is no cut-off.
//
// Once what read() has taken settles how the rest reads (a CSV's header is
// known; an edge list's layout at once), the rest can instead be read in
// pieces side by side (readPieces): cut where a record surely begins
// (pieceEnds), each piece read by a reader of its own into names of its
// own, then taken in order, its names merged as one table interning them
// in turn would number them (model/PieceNames.h), its groups given in
// record order, its report counted and its lines numbered after those
// before it. The result is what read() of the same text gives.
class PieceNames;
class WorkerPool;
class FormatRecordReading {
 public:
  FormatRecordReading(DataFormat format, std::string_view head, const ReadOptions& options);
  ~FormatRecordReading();
  size_t read(std::string_view text, bool atEnd);
  ParsedRecords finish();
  RecordBuilder& builder() { return builder_; }

  // Whether the text that follows what read() took can be read in pieces.
  bool readsPieces() const;
  // Where `text`, which begins where a record begins, may be cut into
  // pieces of about `pieceBytes` or more: the end of each piece, in order.
  // Every cut follows a line feed that ends a record (for a CSV, one
  // outside quotes: model/CsvCuts.h); with `atEnd` the last piece ends at
  // the text's end, otherwise the text after the last cut is left. The
  // quotes are followed on `pool`.
  std::vector<size_t> pieceEnds(std::string_view text, bool atEnd, size_t pieceBytes,
                                WorkerPool& pool) const;
  // Reads the pieces of `text` that end at `ends` (from pieceEnds) side by
  // side on `pool` and takes them in order, the names merged by `merger`
  // (the same one for every call); the last piece is read to the end of
  // the text when `atEnd`. False, with nothing taken, when `cancelled`
  // said so before every piece was read.
  bool readPieces(std::string_view text, const std::vector<size_t>& ends, bool atEnd,
                  WorkerPool& pool, PieceNames& merger, const std::function<bool()>& cancelled);

 private:
  void sawDateTimes();
  struct PieceSink;
  struct Sink;
  RecordBuilder builder_;
  std::unique_ptr<Sink> sink_;
  std::unique_ptr<PieceReading> reading_;
  std::optional<TimeUnit> unit_;
  std::string columnError_;  // the choice fits no reader of the format
  DataFormat format_;
};

// The format a text is read in: the one the options choose; else CSV for
// columns chosen by name, and for columns chosen by position when the first
// line holds a comma, a semicolon or a tab (an edge list when it holds
// none); else the one detectFormat finds in `head`.
DataFormat chooseFormat(std::string_view head, const ReadOptions& options);

// The records of a text, in the format that `options` chooses or, when it
// chooses none, in the one detectFormat finds; time stamps without a zone
// are read in the options' zone. The native format is read as below (its
// cut-off taken in that zone); CSV and edge lists by their readers
// (model/CsvFormat.h, model/EdgeListFormat.h), which have no cut-off.
ParsedRecords parseRecords(std::string_view text, const ReadOptions& options = {});

// The native format: records of three fields (time stamp "yyyy-MM-dd
// HH:mm:ss" in the given zone, the local zone by default; source name, target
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
ParsedRecords parseNativeRecords(std::string_view text, const TimeZone& zone = TimeZone::local());

// parseNativeRecords over a text that comes in pieces, each cut where a
// record surely begins (recordBoundaryAfter in model/DataSetLoad.h): read()
// each piece in turn, then finish(). The records, ids, names, counts and the
// report come out as parseNativeRecords gives them for the whole text, but
// for one thing: when nothing at all was taken, the reason looks at `head`
// (the first bytes of the text, as many as the load read in its first read)
// where parseNativeRecords looks at the whole text.
//
// The pieces can also be read apart, on any threads (scan()), and then
// taken in their order (take()): the caller merges each piece's names and
// edges into builder() (their ids renumbered as one table interning them
// in turn would number them); take() counts the rest as read() would.
class NativeRecordReading {
 public:
  explicit NativeRecordReading(const TimeZone& zone = TimeZone::local());
  ~NativeRecordReading();
  void read(std::string_view piece);
  ParsedRecords finish(std::string_view head);
  RecordBuilder& builder() { return builder_; }

  // A piece read on its own: its edges between ids of its own names.
  struct Piece {
    explicit Piece(double cutoff) : builder(cutoff) {}
    RecordBuilder builder;
    size_t taken = 0;
    std::optional<size_t> firstFailure;  // where its first record not taken began
    std::string firstWhy;
    size_t lineFeeds = 0;
  };
  // Safe to call on several threads at once.
  Piece scan(std::string_view piece) const;
  // Counts a scanned piece, `text` being what it was scanned from; its
  // edges and names are the caller's to merge.
  void take(const Piece& piece, std::string_view text);

 private:
  struct Stamps;
  // Where read() and take() meet: the counts and the report of a piece.
  void note(std::string_view text, size_t taken, const std::optional<size_t>& firstFailure,
            const std::string& firstWhy, std::optional<size_t> lineFeeds);
  RecordBuilder builder_;
  std::unique_ptr<Stamps> stamps_;
  TimeZone zone_;
  size_t taken_ = 0;
  size_t linesBefore_ = 0;     // line feeds in the pieces before this one
  bool failed_ = false;        // a record not taken was seen
  size_t firstFailureLine_ = 0;
  std::string firstFailureReason_;  // "line N: why; line N is: ..."
  std::string firstFailureQuote_;   // the quoted line of the first failure
  bool sawNativeLine_ = false;      // hasNativeLine of some piece
};
