#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

// One edge: at `time` (seconds since 1970), from one id to another. 16 bytes.
struct RecordEdge {
  double time;
  int32_t source;
  int32_t target;
};

inline bool operator==(const RecordEdge& a, const RecordEdge& b) {
  return a.time == b.time && a.source == b.source && a.target == b.target;
}

// Every edge of the data set, ordered by time; entries with equal times keep
// the order in which they were added (an edge added by hand goes after every
// edge of an equal time).
//
// The edges lie in one flat array, 16 bytes each, and that is what the
// store's readers see: edges(), a span sorted by time, and lowerBound and
// upperBound, the indices into it where the edges of a time begin and end.
class EdgeStore {
 public:
  EdgeStore() = default;
  // Takes edges in the order they were read; they are sorted by time
  // (stably, so equal times keep that order) unless they already are.
  explicit EdgeStore(std::vector<RecordEdge> edges);

  // The edges in time order.
  std::span<const RecordEdge> edges() const { return edges_; }
  size_t size() const { return edges_.size(); }
  bool empty() const { return edges_.empty(); }

  // The index into edges() of the first edge not earlier than t; of the
  // first edge later than t (size() when there is none).
  size_t lowerBound(double t) const;
  size_t upperBound(double t) const;

  // Adds an edge after every edge of an equal time. At the end (the usual
  // case: later than or as late as the last) it is an append; otherwise the
  // edges after it move up one. Gives its index.
  size_t add(double time, int32_t source, int32_t target);
  void clear() { edges_.clear(); }
  void swap(EdgeStore& other) noexcept { edges_.swap(other.edges_); }

  // Bytes held for the edges.
  size_t capacityBytes() const { return edges_.capacity() * sizeof(RecordEdge); }

  // The same edges in the same order.
  friend bool operator==(const EdgeStore& a, const EdgeStore& b) { return a.edges_ == b.edges_; }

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
    explicit const_iterator(const RecordEdge* at) : at_(at) {}

    value_type operator*() const { return {at_->time, {at_->source, at_->target}}; }
    pointer operator->() const { return pointer{**this}; }
    value_type operator[](difference_type n) const { return *(*this + n); }
    // The edge itself, for loops that want its fields without the pair.
    const RecordEdge& edge() const { return *at_; }

    const_iterator& operator++() { ++at_; return *this; }
    const_iterator operator++(int) { const_iterator was = *this; ++at_; return was; }
    const_iterator& operator--() { --at_; return *this; }
    const_iterator operator--(int) { const_iterator was = *this; --at_; return was; }
    const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
    friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
    friend auto operator<=>(const_iterator a, const_iterator b) { return a.at_ <=> b.at_; }

   private:
    const RecordEdge* at_ = nullptr;
  };
  using iterator = const_iterator;

  const_iterator begin() const { return const_iterator(edges_.data()); }
  const_iterator end() const { return const_iterator(edges_.data() + edges_.size()); }
  // The entry at an index of edges().
  const_iterator at(size_t index) const { return begin() + static_cast<std::ptrdiff_t>(index); }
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
  std::vector<RecordEdge> edges_;
};

// What a model derives from its store after a load.
struct EdgeSummary {
  double minTime = 1e50;  // 1e50 and 0 for an empty store
  double maxTime = 0.0;
  size_t distinctIds = 0;  // sources and targets together
};
EdgeSummary summarizeEdges(const EdgeStore& data);
