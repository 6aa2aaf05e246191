#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// A growable array of plain values (trivially copyable) that grows with
// realloc: a large one lives in pages of its own, which the kernel moves to
// a larger place without copying them, so growing never holds the array
// twice. Throws std::bad_alloc when memory runs out.
template <typename T>
class PlainArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PlainArray() = default;
  PlainArray(const PlainArray& other) { assign(other.data_, other.size_); }
  PlainArray(PlainArray&& other) noexcept { swap(other); }
  PlainArray& operator=(const PlainArray& other) {
    if (this != &other) {
      size_ = 0;
      assign(other.data_, other.size_);
    }
    return *this;
  }
  PlainArray& operator=(PlainArray&& other) noexcept {
    PlainArray gone(std::move(other));
    swap(gone);
    return *this;
  }
  ~PlainArray() { std::free(data_); }

  void swap(PlainArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

  void reserve(size_t count) {
    if (count <= capacity_) return;
    void* grown = std::realloc(static_cast<void*>(data_), count * sizeof(T));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = count;
  }
  // New entries are left as they come (not set).
  void resize(size_t count) {
    if (count > capacity_) reserve(std::max(count, capacity_ + capacity_ / 2));
    size_ = count;
  }
  void push_back(const T& value) {
    if (size_ == capacity_) reserve(std::max<size_t>(16, capacity_ + capacity_ / 2));
    data_[size_++] = value;
  }
  void append(const T* values, size_t count) {
    const size_t at = size_;
    resize(size_ + count);
    if (count > 0) std::memcpy(static_cast<void*>(data_ + at), values, count * sizeof(T));
  }
  void clear() { size_ = 0; }
  // Gives back all that is held.
  void release() { PlainArray().swap(*this); }

 private:
  void assign(const T* values, size_t count) {
    reserve(count);
    if (count > 0) std::memcpy(static_cast<void*>(data_), values, count * sizeof(T));
    size_ = count;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
