#include "model/RecordParser.h"

#include <optional>

#include "platform/DateReader.h"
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

void readNativeRecords(std::string_view text, RecordBuilder& builder) {
  DateReader dates;
  TextScanner scanner(text);

  while (!scanner.isAtEnd()) {
    std::optional<std::string_view> stamp = scanner.scanField();
    scanner.skipSeparators();
    std::optional<double> when = stamp ? dates.read(*stamp) : std::nullopt;
    if (!when || !builder.takes(*when)) {
      builder.passOver();
      scanner.skipRestOfLine();
      continue;
    }
    std::optional<std::string_view> source = scanner.scanField();
    scanner.skipSeparators();
    std::optional<std::string_view> target = scanner.scanField();
    scanner.skipSeparators();
    if (!source || !target) {  // cut short by the end of the text
      builder.passOver();
      break;
    }
    builder.add(*when, *source, *target);
  }
}

ParsedRecords parseRecords(std::string_view text) {
  RecordBuilder builder;
  readNativeRecords(text, builder);
  return builder.finish();
}
