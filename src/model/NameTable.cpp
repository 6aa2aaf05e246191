#include "model/NameTable.h"

#include <cstring>

uint32_t NameTable::hashOf(std::string_view name) {
  // Eight bytes a step, each step a multiply and a fold: names are short,
  // and this is most of what interning costs.
  constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
  uint64_t h = name.size() * kMix;
  const char* at = name.data();
  size_t left = name.size();
  while (left >= 8) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    h = (h ^ word) * kMix;
    h ^= h >> 29;
    at += 8;
    left -= 8;
  }
  if (left > 0) {
    uint64_t word = 0;
    std::memcpy(&word, at, left);
    h = (h ^ word) * kMix;
    h ^= h >> 29;
  }
  h *= kMix;
  return static_cast<uint32_t>(h >> 32);
}

void NameTable::growIndex() {
  const size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
  slots_.assign(size, 0);
  const size_t mask = size - 1;
  for (size_t id = 0; id < hashes_.size(); ++id) {
    size_t at = hashes_[id] & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = static_cast<int32_t>(id + 1);
  }
}

int32_t NameTable::intern(std::string_view name) {
  if ((hashes_.size() + 1) * 2 > slots_.size()) growIndex();
  const uint32_t hash = hashOf(name);
  const size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  for (;;) {
    const int32_t slot = slots_[at];
    if (slot == 0) break;
    const int32_t id = slot - 1;
    if (hashes_[static_cast<size_t>(id)] == hash && this->name(id) == name) return id;
    at = (at + 1) & mask;
  }
  const int32_t id = static_cast<int32_t>(hashes_.size());
  bytes_.insert(bytes_.end(), name.begin(), name.end());
  starts_.push_back(bytes_.size());
  hashes_.push_back(hash);
  slots_[at] = id + 1;
  return id;
}

size_t NameTable::capacityBytes() const {
  return bytes_.capacity() + starts_.capacity() * sizeof(uint64_t) +
         hashes_.capacity() * sizeof(uint32_t) + slots_.capacity() * sizeof(int32_t);
}
