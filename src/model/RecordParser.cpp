#include "model/RecordParser.h"

#include <optional>

#include "platform/DateReader.h"
#include "platform/TextScanner.h"

double recordCutoffDate() { return localTimeToSeconds(1997, 1, 1, 0, 0, 0).value_or(0.0); }

RecordBuilder::RecordBuilder() : cutoff_(recordCutoffDate()) {}

int32_t RecordBuilder::intern(std::string_view name) {
  auto [it, inserted] = ids_.try_emplace(name, count_);
  if (inserted) {
    // The name table gets the name once; later records would write the
    // very same text again.
    result_.names.emplace_hint(result_.names.end(), count_, std::string(name));
    ++count_;
  }
  return it->second;
}

void RecordBuilder::add(double time, std::string_view source, std::string_view target) {
  const int32_t sourceId = intern(source);
  const int32_t targetId = intern(target);
  result_.edges.push_back(RecordEdge{time, sourceId, targetId});
}

ParsedRecords RecordBuilder::finish() {
  ParsedRecords done = std::move(result_);
  result_ = ParsedRecords();
  ids_.clear();
  count_ = 0;
  return done;
}

ParsedRecords parseRecords(std::string_view text) {
  RecordBuilder builder;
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
  return builder.finish();
}
