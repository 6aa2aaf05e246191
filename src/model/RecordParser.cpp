/*
 * Turns the text of a data set into edges between numbered names, with a report of what was read.
 * chooseFormat() picks the way: NativeRecordReading scans stamp, source and target itself, while
 * FormatRecordReading drives a CSV or edge-list reader whose records come back through a Sink.
 * Both fill a RecordBuilder, which interns the names and tracks the least and greatest time. A
 * native text goes through read() in order, or through scan() in separate pieces whose counts
 * take() then adds in text order. finish() ends a reading and closes its report.
 */
#include "model/RecordParser.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "model/CsvFormat.h"
#include "model/EdgeListFormat.h"
#include "platform/DateReader.h"
#include "platform/TextScanner.h"

double recordCutoffDate(const TimeZone& zone) {
  if (zone.isUtc()) return static_cast<double>(daysFromCivil(1997, 1, 1) * 86400);
  // A zone that gives no value for that midnight leaves the cut-off at 0.
  return static_cast<double>(zone.toSeconds(CivilTime{1997, 1, 1, 0, 0, 0}).value_or(0));
}

RecordBuilder::RecordBuilder(double cutoff) : cutoff_(cutoff) {}

void RecordBuilder::add(double time, std::string_view source, std::string_view target) {
  const int32_t sourceId = result_.names.intern(source);
  const int32_t targetId = result_.names.intern(target);
  result_.edges.push_back(RecordEdge{time, sourceId, targetId});
  // Two separate tests, not an else, because the first record has to set both bounds: finish()
  // puts them back to infinity and minus infinity.
  if (time < leastTime_) leastTime_ = time;
  if (time > mostTime_) mostTime_ = time;
}

void RecordBuilder::groupOne(int32_t id, std::string_view group) {
  // An empty group makes no entry in the node table and never counts as a second group.
  if (group.empty()) return;
  groupNode(id, result_.nodeTable.groupIndex(group));
}

void RecordBuilder::groupNode(int32_t id, int32_t group) {
  // A false result counts the node as seen in two groups, but once only, however many records
  // repeat it: regroupedIds_ remembers which ids were counted.
  if (result_.nodeTable.setGroup(id, group)) return;
  const size_t i = static_cast<size_t>(id);
  // Id 5 needs 6 entries before entry 5 can be read.
  if (i >= regroupedIds_.size()) regroupedIds_.resize(i + 1);
  if (!regroupedIds_[i]) {
    regroupedIds_[i] = true;
    ++regrouped_;
  }
}

void RecordBuilder::addGrouped(double time, std::string_view source, std::string_view target,
                               std::string_view sourceGroup, std::string_view targetGroup) {
  add(time, source, target);
  // Read back for the ids that add() has just given; grouping adds no edge, so the reference stays
  // valid.
  const RecordEdge& edge = result_.edges.back();
  groupOne(edge.source, sourceGroup);
  groupOne(edge.target, targetGroup);
}

// Hands over the result and resets the builder, all but its cut-off. The time bounds and the
// regrouped count go too, so a caller that needs them reads them first.
ParsedRecords RecordBuilder::finish() {
  ParsedRecords done = std::move(result_);
  result_ = ParsedRecords();
  leastTime_ = std::numeric_limits<double>::infinity();
  mostTime_ = -std::numeric_limits<double>::infinity();
  regrouped_ = 0;
  regroupedIds_.clear();
  return done;
}

namespace {

// The native time stamp "yyyy-MM-dd HH:mm:ss" in a zone's local time (the
// date reader) or in UTC (the same strict form, converted without a zone).
class NativeStampReader {
 public:
  explicit NativeStampReader(const TimeZone& zone)
      : utcZone_(zone.isUtc()), local_(zone), utc_(TimeZone::utc()) {}

  std::optional<double> read(std::string_view stamp) {
    if (!utcZone_) return local_.read(stamp);
    // The reader of other forms, given the native form alone.
    if (!nativeStampFields(stamp)) return std::nullopt;
    return utc_.read(stamp);  // checks the ranges of the fields
  }

 private:
  bool utcZone_;
  DateReader local_;
  TimeTextReader utc_;
};

// A field as the scanner found it, less a carriage return that stands
// right before the line feed ending it, or at the end of the text.
std::string_view withoutLineEnd(std::string_view field, std::string_view text, size_t end) {
  // Only a carriage return that belongs to the line's end is dropped: "a\r" before a line feed
  // gives "a", but before a tab it keeps both bytes as part of the name.
  if (!field.empty() && field.back() == '\r' && (end >= text.size() || text[end] == '\n')) {
    field.remove_suffix(1);
  }
  return field;
}

std::string timeStampWhy(std::string_view stamp) {
  return "its first field " + quoted(stamp, 40) + " is no time stamp yyyy-MM-dd HH:mm:ss";
}

}  // namespace

// Wraps the stamp reader, whose class is local to this file, so that the reading can hold it by
// pointer and use it again for each text.
struct NativeRecordReading::Stamps {
  explicit Stamps(const TimeZone& zone) : reader(zone) {}
  NativeStampReader reader;
};

namespace {

// What one piece gave. The offset counts from the piece's own start; note() turns it into a line
// number of the whole text.
struct NativeScan {
  size_t taken = 0;
  std::optional<size_t> firstFailure;  // where the first record not taken began
  std::string firstWhy;
};

// The records of one piece into `builder`; the first record not taken is
// described unless `describe` is false.
NativeScan scanNative(std::string_view text, NativeStampReader& dates, RecordBuilder& builder,
                      bool describe) {
  NativeScan scan;
  TextScanner scanner(text);
  auto passOver = [&](size_t start, auto why) {
    // Counted for every record passed over, while the reason, which costs a quoted copy, is made
    // for the first one alone.
    builder.passOver();
    if (describe && !scan.firstFailure) {
      scan.firstFailure = start;
      scan.firstWhy = why();
    }
  };
  auto scanField = [&]() -> std::optional<std::string_view> {
    std::optional<std::string_view> field = scanner.scanField();
    // The position is asked for after the scan, when it marks the end of the field.
    if (field) field = withoutLineEnd(*field, text, scanner.position());
    return field;
  };

  while (!scanner.isAtEnd()) {
    const size_t start = scanner.position();
    std::optional<std::string_view> stamp = scanField();
    scanner.skipSeparators();
    std::optional<double> when = stamp ? dates.read(*stamp) : std::nullopt;
    if (!when || !builder.takes(*when)) {
      passOver(start, [&] {
        // A time is present here only if the stamp was read and takes() refused it, so its
        // presence tells the two causes apart.
        return when ? "the time stamp " + quoted(*stamp, 40) +
                          " lies before the cut-off, the start of 1 January 1997"
                    : timeStampWhy(stamp.value_or(std::string_view()));
      });
      scanner.skipRestOfLine();
      continue;
    }
    std::optional<std::string_view> source = scanField();
    scanner.skipSeparators();
    std::optional<std::string_view> target = scanField();
    scanner.skipSeparators();
    if (!source || !target) {  // cut short by the end of the text
      passOver(start, [] { return std::string("the record is cut short by the end of the text"); });
      break;
    }
    builder.add(*when, *source, *target);
    ++scan.taken;
  }
  return scan;
}

}  // namespace

// The zone is kept as well, because scan() makes its own stamp reader and cut-off from it.
NativeRecordReading::NativeRecordReading(const TimeZone& zone)
    : builder_(recordCutoffDate(zone)), stamps_(std::make_unique<Stamps>(zone)), zone_(zone) {}

// Defined here, where Stamps is complete, since the unique_ptr has to delete one.
NativeRecordReading::~NativeRecordReading() = default;

void NativeRecordReading::read(std::string_view text) {
  // Once an earlier text has failed, later failures are still counted but no longer described.
  const NativeScan scan = scanNative(text, stamps_->reader, builder_, !failed_);
  note(text, scan.taken, scan.firstFailure, scan.firstWhy, std::nullopt);
}

// Reads a piece with a stamp reader and a builder of its own and leaves this reading unchanged, so
// pieces may be scanned in any order. Their counts enter the report through take().
NativeRecordReading::Piece NativeRecordReading::scan(std::string_view text) const {
  NativeStampReader dates(zone_);
  Piece piece(recordCutoffDate(zone_));
  // Room for as many records as the piece can hold (none is shorter than
  // a stamp, two one-byte names and three separators), so that its edges
  // are never copied as they grow; room not written costs no memory.
  piece.builder.reserveEdges(text.size() / 23 + 1);
  // A failure is always described here, because the scan cannot tell whether an earlier piece will
  // have one; take() drops it if so.
  NativeScan scan = scanNative(text, dates, piece.builder, true);
  piece.taken = scan.taken;
  piece.firstFailure = scan.firstFailure;
  piece.firstWhy = std::move(scan.firstWhy);
  piece.lineFeeds = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  return piece;
}

// Adds the counts of one scanned piece; its edges stay in the piece's builder. Pieces have to come
// in text order, since the line numbers build on the line feeds of those before.
void NativeRecordReading::take(const Piece& piece, std::string_view text) {
  builder_.addPassedOver(piece.builder.passedOver());
  note(text, piece.taken, failed_ ? std::nullopt : piece.firstFailure, piece.firstWhy,
       piece.lineFeeds);
}

void NativeRecordReading::note(std::string_view text, size_t taken,
                               const std::optional<size_t>& firstFailure,
                               const std::string& firstWhy, std::optional<size_t> lineFeeds) {
  taken_ += taken;
  // What the report needs of this piece: where its first record not taken
  // stands among the lines of the whole text, and whether it holds a line
  // that begins with a native stamp (a piece begins at the start of a line).
  if (firstFailure) {
    failed_ = true;
    // With 200 line feeds before this piece and the failure on its fourth line, this gives 204.
    firstFailureLine_ = linesBefore_ + lineNumberAt(text, *firstFailure);
    firstFailureReason_ = lineFailure(text, *firstFailure, firstWhy, linesBefore_);
    // Quoted now, while the piece's text is at hand: finish() is given only the head.
    firstFailureQuote_ = quotedLine(text, lineStartAt(text, *firstFailure));
  }
  // finish() asks for this only when no record was taken. As taken_ already includes this piece,
  // the search of the text is skipped from the first record on.
  if (!sawNativeLine_ && taken_ == 0) sawNativeLine_ = hasNativeLine(text);
  // Comes after the failure has been numbered, which needs the count without this piece; after a
  // failure the count is of no more use.
  if (!failed_) {
    linesBefore_ += lineFeeds ? *lineFeeds
                              : static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }
}

ParsedRecords NativeRecordReading::finish(std::string_view head) {
  ParsedRecords records = builder_.finish();
  FormatReport& report = records.report;
  report.format = DataFormat::Native;
  report.recordsTaken = taken_;
  report.linesNotTaken = records.linesNotTaken;
  if (failed_) {
    report.firstLineNotTaken = firstFailureLine_;
    report.reason = firstFailureReason_;
  }
  if (taken_ == 0) {
    // An empty result has one of three reasons: a native text explains itself by its first
    // failure, a text of another format is named as read by the wrong rules, and a text that fits
    // none gets the general words.
    if (failed_ && sawNativeLine_) {
      report.reason = "no native record taken: " + report.reason;
    } else if (looksLikeCsv(head) || edgeListLayoutOf(head)) {
      // Only a forced choice reads such a text by the native rules.
      const size_t line = failed_ ? firstFailureLine_ : 1;
      const std::string quote = failed_ ? firstFailureQuote_ : quotedLine(head, 0);
      report.reason = "read as native: no line begins with a time stamp yyyy-MM-dd HH:mm:ss "
                      "followed by a tab; line " +
                      std::to_string(line) + " is: " + quote;
    } else {
      report.reason = nothingTakenReason(head);
    }
  }
  return records;
}

ParsedRecords parseNativeRecords(std::string_view text, const TimeZone& zone) {
  NativeRecordReading reading(zone);
  reading.read(text);
  return reading.finish(text);
}

// Passes a reader's records on to the builder and remembers whether a time was a date-time, on
// which the use of units depends. It holds a reference, so the builder has to outlive it.
struct FormatRecordReading::Sink : RecordSink {
  explicit Sink(RecordBuilder& builder) : builder(builder) {}
  void record(double time, std::string_view source, std::string_view target) override {
    builder.add(time, source, target);
  }
  void recordGrouped(double time, std::string_view source, std::string_view target,
                     std::string_view sourceGroup, std::string_view targetGroup) override {
    builder.addGrouped(time, source, target, sourceGroup, targetGroup);
  }
  void sawDateTime() override { dateTimes = true; }
  RecordBuilder& builder;
  bool dateTimes = false;
};

// The builder's cut-off is minus infinity, as the 1997 limit is for native records. For a
// whitespace list, chosen columns settle the layout first, then what the head shows, then the
// format's default.
FormatRecordReading::FormatRecordReading(DataFormat format, std::string_view head,
                                         const ReadOptions& options)
    : builder_(-std::numeric_limits<double>::infinity()),
      sink_(std::make_unique<Sink>(builder_)),
      unit_(options.timeUnit),
      format_(format) {
  const std::optional<ColumnChoice>& columns = options.columns;
  if (format == DataFormat::Csv) {
    reading_ = std::make_unique<CsvReading>(options.zoneOrLocal(), *sink_, columns);
    return;
  }
  EdgeListLayout layout = format == DataFormat::Contacts ? EdgeListLayout::timeFirst()
                                                         : EdgeListLayout::timeLast();
  if (columns) {
    if (!columns->byPosition()) {
      // reading_ is still made below, but with this set both read() and finish() pass it by.
      columnError_ = "a whitespace list has no header to name its columns: give them by position (--columns 3,1,2)";
    }
    layout.shape = EdgeListLayout::Shape::Chosen;
    if (columns->byPosition()) {
      const std::vector<size_t>& at = columns->positions;
      layout.time = at[0];
      layout.source = at[1];
      layout.target = at[2];
      layout.sourceGroup = columns->hasGroups() ? std::optional<size_t>(at[3]) : std::nullopt;
      layout.targetGroup = columns->hasGroups() ? std::optional<size_t>(at[4]) : std::nullopt;
      // Positions count from 0, so the largest plus one is the number of fields a line needs: 2, 0
      // and 1 give 3.
      layout.fewest = *std::max_element(at.begin(), at.end()) + 1;
    }
  } else if (const std::optional<EdgeListLayout> found = edgeListLayoutOf(head)) {
    // The format's layout, unless the text shows the other one of the two
    // that both read it.
    if ((found->shape == EdgeListLayout::Shape::TimeFirst) == (format == DataFormat::Contacts)) {
      layout = *found;
    }
  }
  reading_ = std::make_unique<EdgeListReading>(*sink_, layout, format);
}

// Defined here because Sink has to be complete where sink_ deletes it.
FormatRecordReading::~FormatRecordReading() = default;

void FormatRecordReading::sawDateTimes() { sink_->dateTimes = true; }

size_t FormatRecordReading::read(std::string_view text, bool atEnd) {
  // Gives the whole text as consumed, so that none of it comes back with the next call.
  if (!columnError_.empty()) return text.size();
  return reading_->read(text, atEnd);
}

ParsedRecords FormatRecordReading::finish() {
  // Bounds and regrouped count are read before builder_.finish(), which resets them.
  const double least = builder_.leastTime(), most = builder_.mostTime();
  const size_t regrouped = builder_.regroupedNodes();
  ParsedRecords records = builder_.finish();
  FormatReport report = columnError_.empty() ? reading_->finish() : FormatReport();
  if (!columnError_.empty()) {
    report.format = format_;
    report.columnError = columnError_;
    report.reason = columnError_;
  }
  // Set above or by the reader itself; either way names and groups go along with the edges.
  if (!report.columnError.empty()) {
    records.edges.clear();
    records.names.clear();
    records.nodeTable.clear();
  }
  records.numericTimes = !sink_->dateTimes;

  // Numeric times in the unit chosen, or guessed; date-times have none.
  if (!records.edges.empty() && records.numericTimes) {
    // The guess rests on the least and greatest time of all records, so units are applied here at
    // the end and not as records arrive.
    const TimeUnit unit = unit_.value_or(guessedTimeUnit(least, most));
    if (unit != TimeUnit::Seconds) {
      const double per = unitsPerSecond(unit);
      // For milliseconds per is 1000, so a time of 1500 becomes 1.5.
      for (RecordEdge& edge : records.edges) edge.time = edge.time / per;
      report.notes.push_back("times read as " + std::string(timeUnitWords(unit)));
    }
  } else if (!records.edges.empty() && unit_ && *unit_ != TimeUnit::Seconds) {
    report.notes.push_back("the time unit " + std::string(timeUnitName(*unit_)) +
                           " is not applied: the times are date-times");
  }
  if (regrouped > 0) {
    report.notes.push_back(std::to_string(regrouped) +
                           (regrouped == 1 ? " node seen in two groups keeps" : " nodes seen in two groups keep") +
                           " the first");
  }
  // Copied before the next line moves the report away.
  records.linesNotTaken = report.linesNotTaken;
  records.report = std::move(report);
  return records;
}

// A format given in the options wins, then the chosen columns, then the text itself. Columns
// chosen by name need a header, which means CSV; with positions the separators in the first filled
// line decide.
DataFormat chooseFormat(std::string_view head, const ReadOptions& options) {
  if (options.format) return *options.format;
  if (options.columns) {
    if (!options.columns->byPosition()) return DataFormat::Csv;
    size_t start = head.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return DataFormat::Csv;
    // Goes back from the first filled byte to the start of its line, so that a leading tab is
    // seen: in "\n\ta b" start goes from 2 to 1 and the tab makes it CSV.
    start = head.rfind('\n', start);
    start = start == std::string_view::npos ? 0 : start + 1;
    // When no line feed follows, npos - start is still at least the length left, so substr() takes
    // the rest.
    const std::string_view line = head.substr(start, head.find('\n', start) - start);
    return line.find_first_of(",;\t") != std::string_view::npos ? DataFormat::Csv : DataFormat::EdgeList;
  }
  return detectFormat(head);
}

ParsedRecords parseRecords(std::string_view text, const ReadOptions& options) {
  const DataFormat format = chooseFormat(text, options);
  if (format == DataFormat::Native) return parseNativeRecords(text, options.zoneOrLocal());
  // The first 1048576 bytes serve to find the layout; the text itself is read whole below.
  FormatRecordReading reading(format, text.substr(0, size_t{1} << 20), options);
  reading.read(text, true);
  return reading.finish();
}
