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
  return static_cast<double>(zone.toSeconds(CivilTime{1997, 1, 1, 0, 0, 0}).value_or(0));
}

RecordBuilder::RecordBuilder(double cutoff) : cutoff_(cutoff) {}

void RecordBuilder::add(double time, std::string_view source, std::string_view target) {
  const int32_t sourceId = result_.names.intern(source);
  const int32_t targetId = result_.names.intern(target);
  result_.edges.push_back(RecordEdge{time, sourceId, targetId});
}

ParsedRecords RecordBuilder::finish() {
  ParsedRecords done = std::move(result_);
  result_ = ParsedRecords();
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
    static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd";
    if (stamp.size() != 19) return std::nullopt;
    for (size_t i = 0; i < 19; ++i) {
      const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
      if (kShape[i] == 'd' ? !digit : stamp[i] != kShape[i]) return std::nullopt;
    }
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
  if (!field.empty() && field.back() == '\r' && (end >= text.size() || text[end] == '\n')) {
    field.remove_suffix(1);
  }
  return field;
}

std::string timeStampWhy(std::string_view stamp) {
  return "its first field " + quoted(stamp, 40) + " is no time stamp yyyy-MM-dd HH:mm:ss";
}

}  // namespace

struct NativeRecordReading::Stamps {
  explicit Stamps(const TimeZone& zone) : reader(zone) {}
  NativeStampReader reader;
};

NativeRecordReading::NativeRecordReading(const TimeZone& zone)
    : builder_(recordCutoffDate(zone)), stamps_(std::make_unique<Stamps>(zone)) {}

NativeRecordReading::~NativeRecordReading() = default;

void NativeRecordReading::read(std::string_view text) {
  NativeStampReader& dates = stamps_->reader;
  RecordBuilder& builder = builder_;
  TextScanner scanner(text);
  std::optional<size_t> firstFailure;  // where the first record not taken began
  std::string firstWhy;
  auto passOver = [&](size_t start, auto why) {
    builder.passOver();
    if (!failed_ && !firstFailure) {
      firstFailure = start;
      firstWhy = why();
    }
  };
  auto scanField = [&]() -> std::optional<std::string_view> {
    std::optional<std::string_view> field = scanner.scanField();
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
    ++taken_;
  }

  // What the report needs of this piece: where its first record not taken
  // stands among the lines of the whole text, and whether it holds a line
  // that begins with a native stamp (a piece begins at the start of a line).
  if (firstFailure) {
    failed_ = true;
    firstFailureLine_ = linesBefore_ + lineNumberAt(text, *firstFailure);
    firstFailureReason_ = lineFailure(text, *firstFailure, firstWhy, linesBefore_);
    firstFailureQuote_ = quotedLine(text, lineStartAt(text, *firstFailure));
  }
  if (!sawNativeLine_ && taken_ == 0) sawNativeLine_ = hasNativeLine(text);
  if (!failed_) linesBefore_ += static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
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
    if (failed_ && sawNativeLine_) {
      report.reason = "no native record taken: " + report.reason;
    } else if (looksLikeCsv(head) || looksLikeEdgeList(head)) {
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

namespace {

struct BuilderSink : RecordSink {
  explicit BuilderSink(RecordBuilder& builder) : builder(builder) {}
  void record(double time, std::string_view source, std::string_view target) override {
    builder.add(time, source, target);
  }
  RecordBuilder& builder;
};

}  // namespace

ParsedRecords parseRecords(std::string_view text, const ReadOptions& options) {
  const DataFormat format = options.format ? *options.format : detectFormat(text);
  const TimeZone zone = options.zoneOrLocal();
  if (format == DataFormat::Native) return parseNativeRecords(text, zone);

  // The other formats have no cut-off: every record whose time reads counts.
  RecordBuilder builder(-std::numeric_limits<double>::infinity());
  BuilderSink sink(builder);
  FormatReport report = format == DataFormat::Csv ? readCsv(text, zone, sink)
                                                  : readEdgeList(text, sink);
  ParsedRecords records = builder.finish();
  records.linesNotTaken = report.linesNotTaken;
  records.report = std::move(report);
  return records;
}
