#include "model/EdgeStore.h"

#include <algorithm>
#include <bit>
#include <unordered_set>
#include <vector>

#include "model/PageTouch.h"

namespace {

bool earlier(const RecordEdge& a, const RecordEdge& b) { return a.time < b.time; }

// The bytes each time of a block takes: the fewest that hold every
// offset, when first + double(offset) gives each time bit for bit; 8 (the
// times whole) when some time is not so.
unsigned widthFor(const double* times, size_t count) {
  const double first = times[0];
  uint32_t most = 0;
  for (size_t k = 0; k < count; ++k) {
    const double offset = times[k] - first;
    if (!(offset >= 0.0 && offset < 4294967296.0)) return 8;
    const uint32_t whole = static_cast<uint32_t>(offset);
    if (std::bit_cast<uint64_t>(first + static_cast<double>(whole)) != std::bit_cast<uint64_t>(times[k])) {
      return 8;
    }
    most = std::max(most, whole);
  }
  return most == 0 ? 0 : most < 256 ? 1 : most < 65536 ? 2 : 4;
}

// The offsets (or the times whole) of `count` times into `at`, `width`
// bytes each.
void putAll(unsigned char* at, unsigned width, double first, const double* times, size_t count) {
  switch (width) {
    case 0:
      break;
    case 1:
      for (size_t k = 0; k < count; ++k) at[k] = static_cast<unsigned char>(times[k] - first);
      break;
    case 2:
      for (size_t k = 0; k < count; ++k) {
        const auto offset = static_cast<uint16_t>(times[k] - first);
        std::memcpy(at + 2 * k, &offset, 2);
      }
      break;
    case 4:
      for (size_t k = 0; k < count; ++k) {
        const auto offset = static_cast<uint32_t>(times[k] - first);
        std::memcpy(at + 4 * k, &offset, 4);
      }
      break;
    default:
      std::memcpy(at, times, 8 * count);
  }
}

void put(unsigned char* at, unsigned width, double first, double time) {
  switch (width) {
    case 0:
      break;
    case 1:
      *at = static_cast<unsigned char>(time - first);
      break;
    case 2: {
      const auto offset = static_cast<uint16_t>(time - first);
      std::memcpy(at, &offset, 2);
      break;
    }
    case 4: {
      const auto offset = static_cast<uint32_t>(time - first);
      std::memcpy(at, &offset, 4);
      break;
    }
    default:
      std::memcpy(at, &time, 8);
  }
}

// Whether `time` can join a block of `width` beginning at `first` as it is.
bool fits(unsigned width, double first, double time) {
  if (width == 8) return true;
  const double offset = time - first;
  if (!(offset >= 0.0 && offset < 4294967296.0)) return false;
  const uint32_t whole = static_cast<uint32_t>(offset);
  if (width < 4 && whole >= (uint32_t{1} << (8 * width))) return false;
  return std::bit_cast<uint64_t>(first + static_cast<double>(whole)) == std::bit_cast<uint64_t>(time);
}

}  // namespace

EdgeStore::EdgeStore(std::vector<RecordEdge> edges) {
  // File order is nearly always time order: one pass shows it, and only a
  // file out of order pays for the sort.
  if (!std::is_sorted(edges.begin(), edges.end(), earlier)) {
    std::stable_sort(edges.begin(), edges.end(), earlier);
  }
  ends_.reserve(edges.size());
  blocks_.reserve((edges.size() + kBlockEdges - 1) / kBlockEdges);
  // A few MiB at a time, giving back the vector's pages behind (each page
  // once: `done` is where the pages given back end).
  constexpr size_t kRun = 1024 * kBlockEdges;
  constexpr uintptr_t kPage = 4096;
  const auto start = reinterpret_cast<uintptr_t>(edges.data());
  uintptr_t done = (start + kPage - 1) & ~(kPage - 1);
  for (size_t at = 0; at < edges.size(); at += kRun) {
    const size_t past = std::min(at + kRun, edges.size());
    appendInOrder(std::span<const RecordEdge>(edges).subspan(at, past - at));
    const uintptr_t end = (start + past * sizeof(RecordEdge)) & ~(kPage - 1);
    if (end > done) {
      releasePages(reinterpret_cast<void*>(done), end - done);
      done = end;
    }
  }
}

size_t EdgeStore::lowerBound(double t) const {
  // The probes of std::partition_point, on indices.
  size_t first = 0, length = size();
  while (length > 0) {
    const size_t half = length / 2;
    if (time(first + half) < t) {
      first += half + 1;
      length -= half + 1;
    } else {
      length = half;
    }
  }
  return first;
}

size_t EdgeStore::upperBound(double t) const {
  size_t first = 0, length = size();
  while (length > 0) {
    const size_t half = length / 2;
    if (!(t < time(first + half))) {
      first += half + 1;
      length -= half + 1;
    } else {
      length = half;
    }
  }
  return first;
}

void EdgeStore::appendInOrder(std::span<const RecordEdge> edges) {
  size_t i = 0;
  while (i < edges.size()) {
    const size_t held = size() % kBlockEdges;
    const size_t take = std::min(kBlockEdges - held, edges.size() - i);
    packLastBlock(edges.subspan(i, take));
    i += take;
  }
}

void EdgeStore::packLastBlock(std::span<const RecordEdge> more) {
  if (more.empty()) return;
  const size_t held = size() % kBlockEdges;
  const size_t endsAt = ends_.size();
  ends_.resize(endsAt + more.size());
  for (size_t k = 0; k < more.size(); ++k) ends_[endsAt + k] = EdgeEnds{more[k].source, more[k].target};
  if (held > 0) {
    Block& block = blocks_[blocks_.size() - 1];
    const unsigned width = static_cast<unsigned>(block.packed & 15);
    bool allFit = true;
    for (const RecordEdge& edge : more) allFit = allFit && fits(width, block.first, edge.time);
    if (allFit) {
      // The block as it is takes them.
      const size_t at = pool_.size();
      pool_.resize(at + width * more.size());
      for (size_t k = 0; k < more.size(); ++k) put(pool_.data() + at + width * k, width, block.first, more[k].time);
      return;
    }
  }
  double times[kBlockEdges];
  const size_t start = size() - held - more.size();
  for (size_t k = 0; k < held; ++k) times[k] = time(start + k);
  for (size_t k = 0; k < more.size(); ++k) times[held + k] = more[k].time;
  const size_t count = held + more.size();
  if (held > 0) {
    pool_.resize(blocks_[blocks_.size() - 1].packed >> 4);
    blocks_.resize(blocks_.size() - 1);
  }
  const unsigned width = widthFor(times, count);
  const size_t at = pool_.size();
  pool_.resize(at + width * count);
  putAll(pool_.data() + at, width, times[0], times, count);
  blocks_.push_back(Block{times[0], (static_cast<uint64_t>(at) << 4) | width});
}

void EdgeStore::truncate(size_t count) {
  // To the start of a block.
  const size_t block = count / kBlockEdges;
  if (block < blocks_.size()) pool_.resize(blocks_[block].packed >> 4);
  blocks_.resize(block);
  ends_.resize(block * kBlockEdges);
}

size_t EdgeStore::add(double time, int32_t source, int32_t target) {
  const RecordEdge entry{time, source, target};
  if (empty() || !(time < this->time(size() - 1))) {
    packLastBlock(std::span<const RecordEdge>(&entry, 1));
    return size() - 1;
  }
  // The edges from the block where it goes on are packed again behind it.
  const size_t at = upperBound(time);
  const size_t from = at / kBlockEdges * kBlockEdges;
  std::vector<RecordEdge> tail;
  tail.reserve(size() - from + 1);
  for (size_t i = from; i < size(); ++i) tail.push_back(edge(i));
  tail.insert(tail.begin() + static_cast<std::ptrdiff_t>(at - from), entry);
  truncate(from);
  appendInOrder(tail);
  return at;
}

void EdgeStore::foldTimes(double& least, double& most) const {
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const size_t first = b * kBlockEdges;
    const size_t past = std::min(size(), first + kBlockEdges);
    const unsigned width = static_cast<unsigned>(blocks_[b].packed & 15);
    if (width != 8) {
      // Offsets: every time finite and none a negative zero, the first
      // time the least (offset 0) and the largest offset the most, which
      // is what a pass over them finds.
      // Width 0: every time is the first, and the pool may hold nothing.
      const unsigned char* at = pool_.data() + (blocks_[b].packed >> 4);
      uint32_t largest = 0;
      for (size_t k = 0; width != 0 && k < past - first; ++k) {
        uint32_t offset = 0;
        std::memcpy(&offset, at + width * k, width);
        largest = std::max(largest, offset);
      }
      const double low = blocks_[b].first, high = blocks_[b].first + static_cast<double>(largest);
      if (low < least) least = low;
      if (high > most) most = high;
      continue;
    }
    for (size_t i = first; i < past; ++i) {
      const double t = time(i);
      if (t < least) least = t;
      if (t > most) most = t;
    }
  }
}

bool operator==(const EdgeStore& a, const EdgeStore& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a.edge(i) == b.edge(i))) return false;
  }
  return true;
}

void EdgeStoreBuilder::append(std::span<const RecordEdge> edges) {
  if (edges.empty()) return;
  if (inOrder_) {
    bool inOrder = store_.empty() || !(edges[0].time < store_.time(store_.size() - 1));
    for (size_t i = 1; i < edges.size() && inOrder; ++i) inOrder = !earlier(edges[i], edges[i - 1]);
    if (inOrder) {
      store_.appendInOrder(edges);
      return;
    }
    // Out of order: the rest waits for the sort whole.
    inOrder_ = false;
    unsorted_.reserve(store_.size() + edges.size());
    for (size_t i = 0; i < store_.size(); ++i) unsorted_.push_back(store_.edge(i));
    store_.clear();
  }
  unsorted_.insert(unsorted_.end(), edges.begin(), edges.end());
}

EdgeStore EdgeStoreBuilder::finish() {
  EdgeStore done = inOrder_ ? std::move(store_) : EdgeStore(std::move(unsorted_));
  *this = EdgeStoreBuilder();
  return done;
}

EdgeSummary summarizeEdges(const EdgeStore& data) {
  EdgeSummary summary;
  // Distinct ids: a bitmap for the dense ids a load gives, a set for any
  // others that edges added by hand may carry.
  std::vector<bool> seenDense;
  std::unordered_set<int32_t> seenOther;
  auto note = [&](int32_t id) {
    constexpr int32_t kDenseLimit = 1 << 26;
    if (id >= 0 && id < kDenseLimit) {
      const size_t index = static_cast<size_t>(id);
      if (index >= seenDense.size()) seenDense.resize(std::max(index + 1, seenDense.size() * 2));
      if (!seenDense[index]) {
        seenDense[index] = true;
        ++summary.distinctIds;
      }
    } else if (seenOther.insert(id).second) {
      ++summary.distinctIds;
    }
  };
  for (const EdgeEnds& ends : data.ends()) {
    note(ends.source);
    note(ends.target);
  }
  data.foldTimes(summary.minTime, summary.maxTime);
  return summary;
}
