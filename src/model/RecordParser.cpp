#include "model/RecordParser.h"

#include <optional>

#include "platform/TextScanner.h"

double recordCutoffDate() { return localTimeToSeconds(1997, 1, 1, 0, 0, 0).value_or(0.0); }

RecordBuilder::RecordBuilder() : cutoff_(recordCutoffDate()) {}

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

size_t NativeRecordReader::take(std::string_view text, bool last) {
  TextScanner scanner(text);
  // A record whose scans stopped short of the end is whole; one that ran
  // into the end is read again, from its start, with the next piece.
  auto whole = [&] { return last || scanner.position() < text.size(); };
  size_t used = 0;

  while (!scanner.isAtEnd()) {
    std::optional<std::string_view> stamp = scanner.scanField();
    scanner.skipSeparators();
    std::optional<double> when = stamp ? dates_.read(*stamp) : std::nullopt;
    if (!when || !builder_.takes(*when)) {
      scanner.skipRestOfLine();
      if (!whole()) return used;
      builder_.passOver();
      used = scanner.position();
      continue;
    }
    std::optional<std::string_view> source = scanner.scanField();
    scanner.skipSeparators();
    std::optional<std::string_view> target = scanner.scanField();
    scanner.skipSeparators();
    if (!source || !target) {  // cut short by the end of the text
      if (!last) return used;
      builder_.passOver();
      break;
    }
    if (!whole()) return used;
    builder_.add(*when, *source, *target);
    used = scanner.position();
  }
  // Only white space and line ends are left: they begin no record.
  return text.size();
}

ParsedRecords parseRecords(std::string_view text) {
  RecordBuilder builder;
  NativeRecordReader(builder).take(text, true);
  return builder.finish();
}
