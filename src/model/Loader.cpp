#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "model/DynamicNetwork.h"
#include "platform/DateReader.h"
#include "platform/FileText.h"
#include "platform/RandomSeed.h"
#include "platform/SystemLog.h"
#include "platform/TextScanner.h"

namespace {

// Gives every distinct name a dense id in order of first appearance. The
// names are views into the file's text, which outlives the table.
class NameInterner {
 public:
  explicit NameInterner(std::map<int32_t, std::string>& names) : names_(names) {}

  int32_t intern(std::string_view name) {
    auto [it, inserted] = ids_.try_emplace(name, count_);
    if (inserted) {
      // The name table gets the name once; later records would write the
      // very same text again. Bytes are kept as they are.
      names_.emplace_hint(names_.end(), count_, std::string(name));
      ++count_;
    }
    return it->second;
  }

 private:
  std::map<int32_t, std::string>& names_;
  std::unordered_map<std::string_view, int32_t> ids_;
  int32_t count_ = 0;
};

}  // namespace

// The data set is plain text: records of three fields (time stamp, source
// name, target name) separated by tabs and line feeds; white space and line
// ends before a field are passed over. A record whose first field is no
// time stamp, or one before 1 January 1997, is passed over to the end of its
// line. A last record cut short by the end of the text (a time stamp with
// one name or none after it) is not taken: it names no edge.
void DynamicNetwork::setPath(const std::string& path) {
  path_ = path;
  seedRandomFromSystem();  // every load places the nodes differently
  uniqueNames_.clear();

  std::optional<std::string> text = readWholeFile(path);
  if (!text) return;

  data_.clear();
  DateReader dates;
  const double cutoff = loaderCutoffDate();
  NameInterner interner(uniqueNames_);
  TextScanner scanner(*text);

  while (!scanner.isAtEnd()) {
    std::optional<std::string_view> stamp = scanner.scanField();
    scanner.skipSeparators();
    std::optional<double> when = stamp ? dates.read(*stamp) : std::nullopt;
    if (!when || *when < cutoff) {
      scanner.skipRestOfLine();
      continue;
    }
    std::optional<std::string_view> source = scanner.scanField();
    scanner.skipSeparators();
    std::optional<std::string_view> target = scanner.scanField();
    scanner.skipSeparators();
    if (!source || !target) break;  // cut short by the end of the text

    const int32_t sourceId = interner.intern(*source);
    const int32_t targetId = interner.intern(*target);
    addEdgeFrom(sourceId, targetId, *when);
  }

  update();
  setTime(minTime_);
}

void DynamicNetwork::update() {
  minTime_ = 1e50;
  maxTime_ = 0.0;
  writeStandardErrorLine("Data:");

  // Distinct ids: a bitmap for the dense ids a load gives, a set for any
  // others that edges added by hand may carry.
  std::vector<bool> seenDense;
  std::unordered_set<int32_t> seenOther;
  size_t distinct = 0;
  auto note = [&](int32_t id) {
    constexpr int32_t kDenseLimit = 1 << 26;
    if (id >= 0 && id < kDenseLimit) {
      const size_t index = static_cast<size_t>(id);
      if (index >= seenDense.size()) seenDense.resize(std::max(index + 1, seenDense.size() * 2));
      if (!seenDense[index]) {
        seenDense[index] = true;
        ++distinct;
      }
    } else if (seenOther.insert(id).second) {
      ++distinct;
    }
  };

  // One write per line: "time<TAB>source<TAB>target", the time with six
  // significant digits in general notation. Each write is a system call;
  // when standard error is the null device they would all be thrown away,
  // and for a big data set they would take longer than the rest of the load.
  const bool dump = !standardErrorIsDiscarded();
  char line[96];
  for (const auto& [time, edge] : data_) {
    note(edge.first);
    note(edge.second);
    if (time < minTime_) minTime_ = time;
    if (time > maxTime_) maxTime_ = time;
    if (!dump) continue;
    char* end = line + sizeof line;
    char* at = std::to_chars(line, end, time, std::chars_format::general, 6).ptr;
    *at++ = '\t';
    at = std::to_chars(at, end, edge.first).ptr;
    *at++ = '\t';
    at = std::to_chars(at, end, edge.second).ptr;
    writeStandardErrorLine(std::string_view(line, static_cast<size_t>(at - line)));
  }

  placeNewNodes(distinct);
  prevNodes_.clear();
  for (const Node& node : nodes_) prevNodes_.push_back(Point{node.x, node.y});
  prevPrevNodes_ = prevNodes_;
  time_ = minTime_;
}

void DynamicNetwork::placeNewNodes(size_t count) {
  nodes_.clear();
  nodes_.reserve(count);
  const Rect region = initRegion_;
  for (size_t i = 0; i < count; ++i) {
    // y draws first, then x.
    const float y = region.origin.y + region.size.height * randomFraction();
    const float x = region.origin.x + region.size.width * randomFraction();
    nodes_.emplace_back(x, y);
  }
}
