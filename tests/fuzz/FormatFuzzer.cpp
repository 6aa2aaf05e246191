// Feeds arbitrary bytes to the format detection and to the CSV and
// edge-list readers, and checks what they report: every record has a
// finite time within range and names as the format allows, the counts add
// up, and every reason is printable ASCII that says why. A broken
// expectation aborts, which libFuzzer reports as a finding.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "model/CsvFormat.h"
#include "model/EdgeListFormat.h"
#include "model/RecordFormats.h"
#include "platform/TimeText.h"

namespace {

void expect(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "expectation broken: %s\n", what);
    std::abort();
  }
}

// Bytes from 0x80 up fail whether char is signed or not: as signed values they are negative and so
// below 0x20, as unsigned ones above 0x7e. Tabs and line feeds fail too, and empty text passes.
bool isShowable(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

// 2 to the power 53, up to which a double holds every whole number of seconds exactly.
constexpr double kLargestSeconds = 9007199254740992.0;

struct CheckingSink : RecordSink {
  explicit CheckingSink(bool edgeList) : edgeList(edgeList) {}
  void record(double time, std::string_view source, std::string_view target) override {
    expect(std::isfinite(time) && std::fabs(time) <= kLargestSeconds, "time finite, in range");
    expect(!source.empty() && !target.empty(), "names not empty");
    if (edgeList) {
      for (std::string_view name : {source, target}) {
        // A blank inside a name would mean that the line was split in the wrong place. CSV names
        // are not held to this, hence the flag.
        expect(name.find_first_of(" \t\r\n") == std::string_view::npos, "edge-list name is one word");
      }
    }
    ++count;
  }
  bool edgeList;
  size_t count = 0;
};

void checkReport(const FormatReport& report, size_t records, size_t lines) {
  expect(report.recordsTaken == records, "records taken counts the sink's records");
  expect(report.linesNotTaken <= lines, "no more lines not taken than lines");
  expect(report.firstLineNotTaken <= lines, "first line not taken is a line");
  // Line numbers count from 1 and 0 stands for no line, so both fields are zero or neither is.
  expect((report.linesNotTaken > 0) == (report.firstLineNotTaken > 0),
         "a first line not taken exactly when some line was not taken");
  // Empty input takes 0 records and leaves 0 lines, yet must give a reason; 3 records taken with
  // no line left must give none.
  expect(report.reason.empty() == (report.linesNotTaken == 0 && report.recordsTaken > 0),
         "a reason exactly when something was not taken");
  expect(isShowable(report.reason), "reason is printable ASCII");
  expect(isShowable(describeReport(report)), "description is printable ASCII");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool zoneSet = [] {
    // A fixed zone with daylight saving lets a finding replay alike on machines set to other
    // zones. It has to be in force before the first TimeZone::local() below.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    return true;
  }();
  (void)zoneSet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  // A last line without a line feed counts too: "a\nb" and "a\nb\n" both give 2, empty text gives
  // 0.
  if (!text.empty() && text.back() != '\n') ++lines;

  const DataFormat format = detectFormat(text);
  const bool native = hasNativeLine(text);
  // This holds one way only: a text may be reported as native without having a native line.
  expect(!native || format == DataFormat::Native, "a native line makes the text native");
  if (format == DataFormat::Csv) expect(readCsvHeader(text).has_value(), "a CSV text has a header");
  expect(looksLikeCsv(text) == readCsvHeader(text).has_value(), "recognition reads the header");
  expect(isShowable(nothingTakenReason(text)), "nothing-taken reason is printable ASCII");

  for (const TimeZone& zone : {TimeZone::local(), TimeZone::utc()}) {
    CheckingSink csv(false);
    checkReport(readCsv(text, zone, csv), csv.count, lines);
  }
  CheckingSink edges(true);
  // The reader runs in a statement of its own, so edges.count is final when it is passed on.
  const FormatReport edgeReport = readEdgeList(text, edges);
  checkReport(edgeReport, edges.count, lines);
  if (looksLikeEdgeList(text)) expect(edges.count > 0, "a recognised edge list gives a record");

  // The whole input as one time text, in both zones.
  if (size <= 64) {
    for (const TimeZone& zone : {TimeZone::local(), TimeZone::utc()}) {
      TimeTextReader reader(zone);
      if (std::optional<double> seconds = reader.read(text)) {
        expect(std::isfinite(*seconds), "a time that reads is finite");
      }
    }
  }
  return 0;
}
