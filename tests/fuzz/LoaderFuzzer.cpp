// Feeds arbitrary bytes to the record parser as the text of a data set,
// installs what it gives in the model as a load does, then moves the model
// through time the way the animation clock does, under layout settings that
// the input's last byte picks (the defaults, or numerically wild ones).
//
// The install writes its dump into a memory file standing in for standard
// error: the model leaves the dump out when standard error is the null
// device, which it is while libFuzzer runs with -close_fd_mask=2. The
// parse is checked on its own (and read in pieces, as a file is, against
// the whole text), the dump against the edge store, and the
// model's invariants after every tick. A broken invariant aborts, which
// libFuzzer reports as a finding.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "model/DataSetLoad.h"
#include "model/DynamicNetwork.h"
#include "model/RecordParser.h"
#include "model/TimeWrap.h"

namespace {

[[noreturn]] void broken(const char* what) {
  // Straight to the descriptor that libFuzzer keeps for its reports would
  // need its number; the message goes wherever standard error is, the abort
  // is what counts.
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void expect(bool condition, const char* what) {
  if (!condition) broken(what);
}

// Ids dense from 0 in order of first appearance, a name per id, edges in
// the order of the text, the report's count, and in the native format
// none before the cut-off; the others take any finite time.
void checkParse(const ParsedRecords& records, const TimeZone& zone) {
  const FormatReport& report = records.report;
  expect(report.recordsTaken == records.edges.size(), "the report counts the records taken");
  expect(report.linesNotTaken == records.linesNotTaken, "the report counts the lines not taken");
  expect(report.reason.empty() == (report.linesNotTaken == 0 && report.recordsTaken > 0),
         "a reason exactly when something was not taken");
  const bool native = report.format == DataFormat::Native;
  int32_t expectedId = 0;
  for (const auto& [id, name] : records.names) {
    expect(id == expectedId++, "ids are dense");
    expect(!name.empty(), "a name has bytes");
  }
  const double cutoff = recordCutoffDate(zone);
  int32_t seen = -1;  // the largest id so far: a new id is the next one
  for (const RecordEdge& edge : records.edges) {
    expect(native ? edge.time >= cutoff : std::isfinite(edge.time),
           "no native record before the cut-off, no other time that is not finite");
    for (const int32_t id : {edge.source, edge.target}) {
      expect(id >= 0 && id <= seen + 1, "ids in order of first appearance");
      if (id > seen) seen = id;
    }
  }
  expect(static_cast<size_t>(seen + 1) == records.names.size(), "every name is on an edge");
}

// Runs `load` with standard error sent into a memory file; gives what was
// written there.
template <typename Load>
std::string standardErrorOf(Load load) {
  static const int memory = memfd_create("dynnet-fuzz-stderr", 0);
  if (memory < 0) {
    load();
    return std::string();
  }
  if (ftruncate(memory, 0) != 0 || lseek(memory, 0, SEEK_SET) != 0) broken("memory file");
  const int saved = dup(STDERR_FILENO);
  dup2(memory, STDERR_FILENO);
  load();
  dup2(saved, STDERR_FILENO);
  close(saved);

  std::string text;
  const off_t size = lseek(memory, 0, SEEK_END);
  text.resize(static_cast<size_t>(size));
  if (pread(memory, text.data(), text.size(), 0) != size) broken("memory file read");
  return text;
}

// "Data:", then one line per edge of the store, in its order: the time with
// six significant digits, the source id and the target id.
void checkDump(const std::string& dump, const DynamicNetwork& network) {
  size_t at = 0;
  auto nextLine = [&]() -> std::string {
    const size_t end = dump.find('\n', at);
    if (end == std::string::npos) broken("dump line without a line feed");
    std::string line = dump.substr(at, end - at);
    at = end + 1;
    return line;
  };
  expect(nextLine() == "Data:", "dump starts with Data:");
  char expected[128];
  for (const auto& [time, edge] : network.data()) {
    std::snprintf(expected, sizeof expected, "%.6g\t%d\t%d", time, edge.first, edge.second);
    expect(nextLine() == expected, "dump line matches the edge");
  }
  expect(at == dump.size(), "dump has one line per edge");
}

// The text read as a load reads a file, in pieces and steps (of a size the
// first byte picks), gives exactly what the whole text gives.
void checkPieces(std::string_view text, const ParsedRecords& whole, const ReadOptions& options = {}) {
  const size_t piece = text.empty() ? 1 : 1 + static_cast<uint8_t>(text[0]) % 61;
  size_t at = 0;
  auto read = [&](char* into, size_t size, std::string&) {
    const size_t n = std::min({piece, size, text.size() - at});
    text.copy(into, n, at);
    at += n;
    return static_cast<long>(n);
  };
  LoadControl control;
  const LoadedDataSet loaded =
      loadDataSetFrom(read, text.size(), SIZE_MAX, control, LoadPieces{piece, piece}, options);
  expect(loaded.readError.empty() && !loaded.cancelled, "read in pieces, the text loads");
  // A native load packs its edges into the store as it reads (in time
  // order); any other leaves them in the records.
  std::vector<RecordEdge> expected = whole.edges;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const RecordEdge& a, const RecordEdge& b) { return a.time < b.time; });
  const bool stored = loaded.prepared.stored;
  expect(stored ? std::equal(expected.begin(), expected.end(), loaded.prepared.store.edges().begin(),
                             loaded.prepared.store.edges().end())
                : loaded.records.edges == whole.edges,
         "the same edges in pieces");
  expect(loaded.records.linesNotTaken == whole.linesNotTaken, "the same lines not taken");
  expect(loaded.records.names.size() == whole.names.size(), "the same names in pieces");
  for (size_t id = 0; id < whole.names.size(); ++id) {
    const int32_t key = static_cast<int32_t>(id);
    expect(loaded.records.names.name(key) == whole.names.name(key), "the same name in pieces");
  }
  const FormatReport& a = loaded.records.report;
  const FormatReport& b = whole.report;
  expect(a.format == b.format && a.recordsTaken == b.recordsTaken &&
             a.linesNotTaken == b.linesNotTaken && a.firstLineNotTaken == b.firstLineNotTaken &&
             a.reason == b.reason && a.notes == b.notes && a.columnError == b.columnError,
         "the same report in pieces");
  const NodeTable& groups = loaded.records.nodeTable;
  expect(groups.groupNames() == whole.nodeTable.groupNames(), "the same groups in pieces");
  for (size_t id = 0; id < whole.names.size(); ++id) {
    const int32_t key = static_cast<int32_t>(id);
    expect(groups.groupOf(key) == whole.nodeTable.groupOf(key), "the same group of a node in pieces");
  }
}

void checkModel(DynamicNetwork& network) {
  const std::vector<Node>& nodes = network.nodes();
  expect(network.prevNodes().size() == nodes.size(), "prevNodes as long as the nodes");
  expect(network.prevPrevNodes().size() == nodes.size(), "prevPrevNodes as long as the nodes");
  for (const Node& node : nodes) {
    for (const uint32_t target : node.neighbors) {
      expect(target < nodes.size(), "neighbour is a node");
    }
  }
  const double min = network.minTime(), max = network.maxTime(), time = network.time();
  if (max > min) {
    expect(time >= min && time <= max, "time within the data's range");
  } else {
    expect(time == min, "degenerate range keeps the time at minTime");
  }
}

struct Settings {
  float springConstant;
  float repelForce;
  int32_t repelFrameSkip;
  Rect initRegion;
};

Settings settingsFor(uint8_t choice) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  static const float springs[] = {2.0f, 1e30f, -5.0f, 0.0f};
  static const float repels[] = {0.00004f, 1e30f};
  static const int32_t skips[] = {20, -1, 0, std::numeric_limits<int32_t>::max()};
  const Rect regions[] = {{{0, 0}, {1, 1}}, {{nan, 0}, {1, nan}}, {{0, 0}, {inf, -inf}},
                          {{0, 0}, {0, 0}}};
  // Most inputs keep the defaults, so that the layout is mostly exercised
  // as it normally runs.
  if (choice < 128) return Settings{2.0f, 0.00004f, 20, regions[0]};
  return Settings{springs[choice & 3], repels[(choice >> 2) & 1], skips[(choice >> 3) & 3],
                  regions[(choice >> 5) & 3]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DynamicNetwork* network = new DynamicNetwork();  // one model, as in the program

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Every format forced, in both zones, parses to a data set that holds
  // together; the one found from the content is installed.
  for (const DataFormat format :
       {DataFormat::Native, DataFormat::Csv, DataFormat::EdgeList, DataFormat::Contacts}) {
    for (const TimeZone& zone : {TimeZone::local(), TimeZone::utc()}) {
      const ParsedRecords forced = parseRecords(text, ReadOptions{format, zone});
      expect(forced.report.format == format, "a forced format is the one read");
      checkParse(forced, zone);
      if (zone == TimeZone::utc()) checkPieces(text, forced, ReadOptions{format, zone});
    }
  }
  // Columns chosen by position, read whole and in pieces alike.
  ReadOptions positions;
  std::string why;
  positions.columns = ColumnChoice::parse(size > 0 && data[0] % 2 ? "3,1,2,4,5" : "1,2,3", why);
  const ParsedRecords chosen = parseRecords(text, positions);
  checkParse(chosen, TimeZone::local());
  checkPieces(text, chosen, positions);
  ParsedRecords records = parseRecords(text);
  expect(records.report.format == detectFormat(text), "the format found is the one read");
  checkParse(records, TimeZone::local());
  const size_t edges = records.edges.size();
  checkPieces(std::string_view(reinterpret_cast<const char*>(data), size), records);

  const Settings settings = settingsFor(size > 0 ? data[size - 1] : 0);
  network->setSpringConstant(settings.springConstant);
  network->setRepelForce(settings.repelForce);
  network->setRepelFrameSkip(settings.repelFrameSkip);
  network->setInitRegion(settings.initRegion);

  const std::string dump = standardErrorOf([&] { network->install(std::move(records)); });
  checkDump(dump, *network);
  expect(network->data().size() == edges, "every edge parsed is in the store");
  expect(network->uniqueNames().size() == network->nodes().size(), "one name per node");
  expect(network->edgeCount() == static_cast<int32_t>(network->data().size()), "edge count");
  checkModel(*network);

  // The clock with frame skip 2: three steps of 0.1 s, then a jump to the
  // next time stamp, each wrapped into the data's range.
  for (int tick = 0; tick < 8; ++tick) {
    const double next = tick % 4 == 3 ? network->nextTimeInterval() : network->time() + 0.1;
    network->setTime(wrapTime(next, network->minTime(), network->maxTime()));
    checkModel(*network);
  }
  network->resetPositions();
  network->advanceNodePositions(0.1);
  checkModel(*network);
  return 0;
}
