#include "model/NameTable.h"

#include <cstring>

namespace {

uint64_t load64(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

uint32_t load32(const char* at) {
  uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

}  // namespace

uint32_t NameTable::hashOf(std::string_view name) {
  // Eight bytes a step, each step a multiply and a fold: names are short,
  // and this is much of what interning costs. The last bytes are read as
  // whole words that may overlap bytes already read (never a byte-wise
  // copy, which would stall the word read after it).
  constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
  const char* at = name.data();
  const size_t size = name.size();
  uint64_t h = size * kMix;
  auto fold = [&h](uint64_t word) {
    h = (h ^ word) * kMix;
    h ^= h >> 29;
  };
  if (size >= 8) {
    size_t left = size;
    while (left > 8) {
      fold(load64(at));
      at += 8;
      left -= 8;
    }
    fold(load64(at + left - 8));
  } else if (size >= 4) {
    fold((static_cast<uint64_t>(load32(at)) << 32) | load32(at + size - 4));
  } else if (size > 0) {
    const auto byte = [&](size_t i) { return static_cast<uint64_t>(static_cast<uint8_t>(at[i])); };
    fold(byte(0) << 16 | byte(size / 2) << 8 | byte(size - 1));
  }
  h *= kMix;
  return static_cast<uint32_t>(h >> 32);
}

void NameTable::growIndex() {
  // At least twice the slots there were, and room for the names held at
  // most half full (an index dropped by appendNew is made whole again).
  size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
  while (size < (hashes_.size() + 1) * 2) size *= 2;
  slots_.assign(size, 0);
  const size_t mask = size - 1;
  for (size_t id = 0; id < hashes_.size(); ++id) {
    size_t at = hashes_[id] & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = (static_cast<uint64_t>(hashes_[id]) << 32) | (id + 1);
  }
}

int32_t NameTable::intern(std::string_view name) {
  if ((hashes_.size() + 1) * 2 > slots_.size()) growIndex();
  const uint32_t hash = hashOf(name);
  const size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  // A slot holds the name's hash beside its id, so that a probe compares
  // bytes only when the hashes agree.
  for (;;) {
    const uint64_t slot = slots_[at];
    if (slot == 0) break;
    if (static_cast<uint32_t>(slot >> 32) == hash) {
      const int32_t id = static_cast<int32_t>(static_cast<uint32_t>(slot) - 1);
      if (this->name(id) == name) return id;
    }
    at = (at + 1) & mask;
  }
  const int32_t id = static_cast<int32_t>(hashes_.size());
  bytes_.insert(bytes_.end(), name.begin(), name.end());
  starts_.push_back(bytes_.size());
  hashes_.push_back(hash);
  slots_[at] = (static_cast<uint64_t>(hash) << 32) | static_cast<uint32_t>(id + 1);
  return id;
}

void NameTable::appendNew(std::string_view name, uint32_t hash) {
  if (!slots_.empty()) slots_ = std::vector<uint64_t>();
  bytes_.insert(bytes_.end(), name.begin(), name.end());
  starts_.push_back(bytes_.size());
  hashes_.push_back(hash);
}

void NameTable::reindex() {
  slots_.clear();
  growIndex();
}

size_t NameTable::capacityBytes() const {
  return bytes_.capacity() + starts_.capacity() * sizeof(uint64_t) +
         hashes_.capacity() * sizeof(uint32_t) + slots_.capacity() * sizeof(uint64_t);
}
