#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The names of a data set by id, ids dense from 0 in order of first
// appearance. The bytes of every name lie back to back in one arena, with
// an index of where each begins and an open-addressing hash index over
// them for the lookup, so a load makes no string of its own per name.
//
// Iterating yields (id, name) pairs in id order, the name as a string of
// its own (for the few callers that want copies; the lookups hand out
// views into the arena, valid until the table next changes).
class NameTable {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<int32_t, std::string>;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    using pointer = void;

    const_iterator() = default;
    const_iterator(const NameTable* table, int32_t id) : table_(table), id_(id) {}
    value_type operator*() const { return {id_, std::string(table_->name(id_))}; }
    const_iterator& operator++() { ++id_; return *this; }
    const_iterator operator++(int) { const_iterator was = *this; ++id_; return was; }
    friend bool operator==(const_iterator a, const_iterator b) { return a.id_ == b.id_; }

   private:
    const NameTable* table_ = nullptr;
    int32_t id_ = 0;
  };

  size_t size() const { return starts_.size() - 1; }
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, static_cast<int32_t>(size())}; }

  // The name of id, which must be below size().
  std::string_view name(int32_t id) const {
    const size_t i = static_cast<size_t>(id);
    return {bytes_.data() + starts_[i], static_cast<size_t>(starts_[i + 1] - starts_[i])};
  }
  // The id of `name`, given the next one when it is new.
  int32_t intern(std::string_view name);
  void clear() { *this = NameTable(); }

  // Bytes held by the arena and the indexes.
  size_t capacityBytes() const;

  // The hash the lookup uses, of any name and of the name of an id.
  static uint32_t hashOf(std::string_view name);
  uint32_t hashOfId(int32_t id) const { return hashes_[static_cast<size_t>(id)]; }
  // Gives `name`, known to be in the table under no id yet, the next id,
  // `hash` being hashOf(name). For a merge that has looked the names up
  // elsewhere: the lookup's index is made again at the next intern() or
  // reindex().
  void appendNew(std::string_view name, uint32_t hash);
  // Makes the lookup's index, sized for the names held.
  void reindex();
  // Frees the lookup's index (the next intern() makes it again): for a
  // table only read from now on.
  void dropIndex() { slots_ = std::vector<uint64_t>(); }

 private:
  void growIndex();

  std::vector<char> bytes_;
  std::vector<uint64_t> starts_{0};  // starts_[id], then the arena's end
  std::vector<uint32_t> hashes_;     // by id, for comparing and regrowing
  std::vector<uint64_t> slots_;      // hash << 32 | id + 1, or 0 for a free slot
};
