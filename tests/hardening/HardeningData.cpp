/*
 * Writes text data sets of a chosen size to a path, either as records of a time stamp and two
 * names parted by tabs or as one run of letters. Each writer hands its pieces to an Output, which
 * owns the file, counts the bytes and ends the process on a failure. The file is complete only
 * when that Output is destroyed. Writers that need random choices start a new Draws per call, so
 * adding or reordering a draw changes everything written after it.
 */
#include "HardeningData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace hardening_data {

namespace {

// A small fixed-seed generator (xorshift), the same on every machine.
struct Draws {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  // A state of 0 would stay 0 for good, while these steps never turn another value into 0, so the
  // start value must not be 0.
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
};

// Room for a time stamp, with space to spare for fields out of range.
constexpr size_t kStampSize = 64;

// "yyyy-MM-dd HH:mm:ss" of a moment given as seconds since 2004-01-01
// 00:00:00, written as a calendar date without any time zone (the loader
// reads it as local time).
void writeStamp(char* out, int64_t seconds) {
  const int64_t base = 1072915200;  // 2004-01-01 00:00:00 UTC
  const time_t when = static_cast<time_t>(base + seconds);
  tm fields{};
  gmtime_r(&when, &fields);
  std::snprintf(out, kStampSize, "%04d-%02d-%02d %02d:%02d:%02d", fields.tm_year + 1900,
                fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
}

class Output {
 public:
  explicit Output(const char* path) : file_(std::fopen(path, "wb")) {
    if (!file_) {
      std::perror(path);
      std::exit(1);
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  }
  ~Output() {
    // Buffered bytes may reach the file only here, so a full disk can first show at the close.
    if (std::fclose(file_) != 0) {
      std::perror("close");
      std::exit(1);
    }
  }
  void write(const char* data, size_t size) {
    if (std::fwrite(data, 1, size, file_) != size) {
      std::perror("write");
      std::exit(1);
    }
    written_ += size;
  }
  uint64_t written() const { return written_; }

 private:
  FILE* file_;
  uint64_t written_ = 0;
};

}  // namespace

void writeMessages(const char* path, uint64_t bytes, char separator, uint32_t people) {
  Output out(path);
  Draws draws;
  int64_t seconds = 0;
  char record[128];
  char stamp[kStampSize];
  while (out.written() < bytes) {
    if (draws.below(4) == 0) seconds += 1 + draws.below(120);
    writeStamp(stamp, seconds);
    const uint32_t from = draws.below(people);
    // One record in eight goes to anyone, the others to the sender's block of 50: from 137 gives
    // 100 to 149. With people a multiple of 50, the result stays below people.
    const uint32_t to = draws.below(8) == 0 ? draws.below(people)
                                            : (from / 50) * 50 + draws.below(50);
    int length = std::snprintf(record, sizeof record, "%s\tperson%u@example.org\tperson%u@example.org%c",
                               stamp, from, to, separator);
    const uint64_t left = bytes - out.written();
    // Here left is smaller than length, so the fill fits in record and the file ends at exactly
    // the size asked.
    if (static_cast<uint64_t>(length) > left) {
      // The last bytes: letters up to the size asked, a field of its own.
      std::memset(record, 'x', static_cast<size_t>(left));
      length = static_cast<int>(left);
    }
    out.write(record, static_cast<size_t>(length));
  }
}

void writeOneField(const char* path, uint64_t bytes) {
  Output out(path);
  std::string chunk(1 << 20, 'x');
  while (out.written() < bytes) {
    const uint64_t left = bytes - out.written();
    out.write(chunk.data(), left < chunk.size() ? static_cast<size_t>(left) : chunk.size());
  }
}

void writeDistinctNames(const char* path, uint64_t count) {
  Output out(path);
  char record[128];
  char stamp[kStampSize];
  // Each record uses up two numbers, so count 4 gives names 0 to 3 at seconds 0 and 1.
  for (uint64_t i = 0; i < count; i += 2) {
    writeStamp(stamp, static_cast<int64_t>(i / 2));
    const int length = std::snprintf(record, sizeof record, "%s\tsender %llu\trecipient %llu\n",
                                     stamp, static_cast<unsigned long long>(i),
                                     static_cast<unsigned long long>(i + 1));
    out.write(record, static_cast<size_t>(length));
  }
}

void writePlay(const char* path, uint64_t edges) {
  Output out(path);
  Draws draws;
  constexpr uint32_t kPeople = 5000, kStamps = 2000;
  char record[128];
  char stamp[kStampSize];
  for (uint64_t i = 0; i < edges; ++i) {
    // Multiplying before dividing keeps the whole-number quotient from being 0 throughout. With
    // 100,000 edges, 50 records in a row share a stamp and the last one gets 1999 * 60 seconds.
    writeStamp(stamp, static_cast<int64_t>(i * kStamps / edges) * 60);
    const uint32_t from = draws.below(kPeople);
    const uint32_t to = (from / 50) * 50 + draws.below(50);
    const int length = std::snprintf(record, sizeof record, "%s\tp%u\tp%u\n", stamp, from, to);
    out.write(record, static_cast<size_t>(length));
  }
}

}  // namespace hardening_data
