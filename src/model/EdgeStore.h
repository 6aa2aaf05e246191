#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "model/PlainArray.h"

// One edge: at `time` (seconds since 1970), from one id to another. 16 bytes.
struct RecordEdge {
  double time;
  int32_t source;
  int32_t target;
};

inline bool operator==(const RecordEdge& a, const RecordEdge& b) {
  return a.time == b.time && a.source == b.source && a.target == b.target;
}

// The two ends of an edge, as the store keeps them.
struct EdgeEnds {
  int32_t source;
  int32_t target;
};

class EdgeStore;

// A run of the store's edges, read as RecordEdge values made on the fly
// (random access; the store must not change while it is read).
class EdgeSpan {
 public:
  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = RecordEdge;
    using difference_type = std::ptrdiff_t;
    using reference = RecordEdge;
    using pointer = void;
    iterator() = default;
    iterator(const EdgeStore* store, size_t at) : store_(store), at_(at) {}
    inline RecordEdge operator*() const;
    iterator& operator++() { ++at_; return *this; }
    iterator operator++(int) { iterator was = *this; ++at_; return was; }
    iterator& operator--() { --at_; return *this; }
    iterator& operator+=(difference_type n) { at_ += static_cast<size_t>(n); return *this; }
    friend iterator operator+(iterator it, difference_type n) { return it += n; }
    friend difference_type operator-(iterator a, iterator b) {
      return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(iterator a, iterator b) { return a.at_ == b.at_; }

   private:
    const EdgeStore* store_ = nullptr;
    size_t at_ = 0;
  };

  EdgeSpan() = default;
  EdgeSpan(const EdgeStore* store, size_t first, size_t count) : store_(store), first_(first), size_(count) {}

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  inline RecordEdge operator[](size_t i) const;
  RecordEdge front() const { return (*this)[0]; }
  RecordEdge back() const { return (*this)[size_ - 1]; }
  inline double time(size_t i) const;
  inline std::span<const EdgeEnds> ends() const;
  EdgeSpan subspan(size_t offset, size_t count) const { return EdgeSpan(store_, first_ + offset, count); }
  iterator begin() const { return iterator(store_, first_); }
  iterator end() const { return iterator(store_, first_ + size_); }

 private:
  const EdgeStore* store_ = nullptr;
  size_t first_ = 0;
  size_t size_ = 0;
};

// Every edge of the data set, ordered by time; entries with equal times keep
// the order in which they were added (an edge added by hand goes after every
// edge of an equal time).
//
// The ends of the edges lie in one flat array, 8 bytes each. The times are
// kept in blocks of kBlockEdges edges: a block holds the time of its first
// edge and, for each edge, the whole number of seconds it comes after
// that, in as few bytes as the block's latest edge needs (none, 1, 2 or 4),
// when `first + double(offset)` gives every time of the block exactly, bit
// for bit (checked as the block is packed); a block where it does not holds
// its times whole (8 bytes). Nothing read from the store differs from what
// was put in. Time stamps of whole seconds a few seconds apart take about
// 9.3 bytes an edge in all (the block's 16 bytes over 64 edges, an offset
// of one or two bytes, the ends), against 16 as records. Readers see time(i), ends() and edge(i), edges() (a span of
// values), and lowerBound and upperBound, the indices where the edges of a
// time begin and end.
class EdgeStore {
 public:
  static constexpr size_t kBlockEdges = 64;

  EdgeStore() = default;
  // Takes edges in the order they were read; they are sorted by time
  // (stably, so equal times keep that order) unless they already are. The
  // vector's memory goes back as it is packed, so that the two are not
  // held whole at once.
  explicit EdgeStore(std::vector<RecordEdge> edges);

  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // The time of the edge at an index (below size()).
  double time(size_t i) const {
    const Block& block = blocks_[i / kBlockEdges];
    const size_t k = i % kBlockEdges;
    const unsigned char* at = pool_.data() + (block.packed >> 4);
    switch (block.packed & 15) {
      case 0:
        return block.first;
      case 1:
        return block.first + static_cast<double>(at[k]);
      case 2: {
        uint16_t offset;
        std::memcpy(&offset, at + 2 * k, 2);
        return block.first + static_cast<double>(offset);
      }
      case 4: {
        uint32_t offset;
        std::memcpy(&offset, at + 4 * k, 4);
        return block.first + static_cast<double>(offset);
      }
      default: {
        double whole;
        std::memcpy(&whole, at + 8 * k, 8);
        return whole;
      }
    }
  }
  std::span<const EdgeEnds> ends() const { return {ends_.data(), ends_.size()}; }
  RecordEdge edge(size_t i) const { return RecordEdge{time(i), ends_[i].source, ends_[i].target}; }
  // The edges in time order.
  EdgeSpan edges() const { return EdgeSpan(this, 0, size()); }

  // The index of the first edge not earlier than t; of the first edge
  // later than t (size() when there is none).
  size_t lowerBound(double t) const;
  size_t upperBound(double t) const;

  // Adds an edge after every edge of an equal time. At the end (the usual
  // case: later than or as late as the last) it is an append; otherwise the
  // edges after it move up one. Gives its index.
  size_t add(double time, int32_t source, int32_t target);
  // Lowers `least` to every time below it and raises `most` to every time
  // above it, as a pass over the times in order with < and > does.
  void foldTimes(double& least, double& most) const;

  // Appends edges that come in time order after every edge held (each not
  // earlier than the one before it).
  void appendInOrder(std::span<const RecordEdge> edges);
  void clear() { *this = EdgeStore(); }
  void swap(EdgeStore& other) noexcept {
    ends_.swap(other.ends_);
    blocks_.swap(other.blocks_);
    pool_.swap(other.pool_);
  }

  // Bytes held for the edges.
  size_t capacityBytes() const {
    return ends_.capacity() * sizeof(EdgeEnds) + blocks_.capacity() * sizeof(Block) + pool_.capacity();
  }

  // The same edges in the same order.
  friend bool operator==(const EdgeStore& a, const EdgeStore& b);

  // The store read as the ordered multimap from the time to the pair
  // (source, target) that it once was, for programs written against that:
  // iteration yields entries with `first` (the time) and `second` (the
  // pair), made on the fly (`->` goes through a small holder, and they
  // cannot be changed in place); lower_bound, upper_bound, equal_range,
  // count, emplace, emplace_hint and insert are those of a multimap.
  using key_type = double;
  using mapped_type = std::pair<int32_t, int32_t>;
  using value_type = std::pair<double, std::pair<int32_t, int32_t>>;
  using size_type = size_t;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = EdgeStore::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    struct pointer {
      value_type entry;
      const value_type* operator->() const { return &entry; }
    };

    const_iterator() = default;
    const_iterator(const EdgeStore* store, size_t at) : store_(store), at_(at) {}

    value_type operator*() const {
      const RecordEdge e = edge();
      return {e.time, {e.source, e.target}};
    }
    pointer operator->() const { return pointer{**this}; }
    value_type operator[](difference_type n) const { return *(*this + n); }
    // The edge itself, for loops that want its fields without the pair.
    RecordEdge edge() const { return store_->edge(at_); }
    // Its index in the store.
    size_t index() const { return at_; }

    const_iterator& operator++() { ++at_; return *this; }
    const_iterator operator++(int) { const_iterator was = *this; ++at_; return was; }
    const_iterator& operator--() { --at_; return *this; }
    const_iterator operator--(int) { const_iterator was = *this; --at_; return was; }
    const_iterator& operator+=(difference_type n) { at_ += static_cast<size_t>(n); return *this; }
    const_iterator& operator-=(difference_type n) { at_ -= static_cast<size_t>(n); return *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) {
      return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
    friend auto operator<=>(const_iterator a, const_iterator b) { return a.at_ <=> b.at_; }

   private:
    const EdgeStore* store_ = nullptr;
    size_t at_ = 0;
  };
  using iterator = const_iterator;

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }
  // The entry at an index of edges().
  const_iterator at(size_t index) const { return const_iterator(this, index); }
  const_iterator lower_bound(double t) const { return at(lowerBound(t)); }
  const_iterator upper_bound(double t) const { return at(upperBound(t)); }
  std::pair<const_iterator, const_iterator> equal_range(double t) const {
    return {lower_bound(t), upper_bound(t)};
  }
  size_t count(double t) const { return upperBound(t) - lowerBound(t); }
  // The hint is only a hint, as a multimap's.
  const_iterator emplace(double time, std::pair<int32_t, int32_t> edge) {
    return at(add(time, edge.first, edge.second));
  }
  const_iterator emplace_hint(const_iterator, double time, std::pair<int32_t, int32_t> edge) {
    return emplace(time, edge);
  }
  const_iterator insert(const value_type& entry) { return emplace(entry.first, entry.second); }

 private:
  // A block's first time, and where its times begin in the pool (above
  // four bits) beside the bytes each one takes (0, 1, 2, 4, or 8 for times
  // held whole).
  struct Block {
    double first;
    uint64_t packed;
  };
  // Packs the last block again with `more` edges after those it holds.
  void packLastBlock(std::span<const RecordEdge> more);
  void truncate(size_t count);

  PlainArray<EdgeEnds> ends_;
  PlainArray<Block> blocks_;
  PlainArray<unsigned char> pool_;
};

inline RecordEdge EdgeSpan::iterator::operator*() const { return store_->edge(at_); }
inline RecordEdge EdgeSpan::operator[](size_t i) const { return store_->edge(first_ + i); }
inline double EdgeSpan::time(size_t i) const { return store_->time(first_ + i); }
inline std::span<const EdgeEnds> EdgeSpan::ends() const { return store_->ends().subspan(first_, size_); }

// Builds a store from edges in the order they were read, a run at a time:
// packed as they come while they are in time order; once one comes out of
// order, kept whole until finish() sorts them (stably, as EdgeStore's
// constructor does).
class EdgeStoreBuilder {
 public:
  void append(std::span<const RecordEdge> edges);
  size_t size() const { return inOrder_ ? store_.size() : unsorted_.size(); }
  EdgeStore finish();

 private:
  bool inOrder_ = true;
  EdgeStore store_;
  std::vector<RecordEdge> unsorted_;
};

// What a model derives from its store after a load.
struct EdgeSummary {
  double minTime = 1e50;  // 1e50 and 0 for an empty store
  double maxTime = 0.0;
  size_t distinctIds = 0;  // sources and targets together
};
EdgeSummary summarizeEdges(const EdgeStore& data);
