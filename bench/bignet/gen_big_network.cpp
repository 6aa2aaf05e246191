// gen_big_network [options] PATH
//
// Writes a message log of the shape of the largest public interaction
// networks (the Stack Overflow network: 2,601,977 people, 63,497,050
// interactions over eight years) to PATH ("-": standard output) in the
// native format, "yyyy-MM-dd HH:mm:ss<TAB>source<TAB>target", in UTC (read
// it with --utc), sorted by time. Streaming: the file is written as it is
// made, in a few seconds a gigabyte, with memory for the hourly rates only.
//
// The shape:
//  - people join over the years, more and more of them as the site grows
//    (a logistic growth of activity, most of it in the later years); a
//    person's first record is the one that brings them in, as a source;
//  - activity is heavy-tailed: every other record's source and target are
//    drawn among those who have joined by a power law in order of joining
//    (early members are the busiest; targets, the answerers, more so than
//    sources), so that a few thousand people take part in a large share of
//    all records and most take part in one or two;
//  - a daily rhythm (busiest in the afternoon, UTC), a weekly one (quieter
//    at weekends) and bursts (an hour now and then with several times the
//    usual traffic, dying away over the following hours), with noise from
//    hour to hour.
//
// Options (defaults in brackets):
//   --names N     people [2601977]
//   --events N    records [63497050]
//   --years Y     span in years from 2008-08-01 [8]
//   --seed S      the random sequence [1]
//
// The same options give the same bytes.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// xoshiro256** seeded by splitmix64.
class Random {
 public:
  explicit Random(uint64_t seed) {
    for (uint64_t& word : s_) {
      seed += 0x9e3779b97f4a7c15ull;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
      word = z ^ (z >> 31);
    }
  }
  uint64_t next() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }
  // In [0, 1).
  double fraction() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>((next() >> 32) * n >> 32); }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
};

struct Options {
  uint64_t names = 2601977;
  uint64_t events = 63497050;
  double years = 8.0;
  uint64_t seed = 1;
  std::string path;
};

bool readOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](double& into) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      into = std::strtod(argv[++i], &end);
      return end && *end == '\0';
    };
    double number = 0.0;
    if (arg == "--names" || arg == "--events" || arg == "--seed" || arg == "--years") {
      if (!value(number) || !(number >= 0.0)) return false;
      if (arg == "--names") options.names = static_cast<uint64_t>(number);
      if (arg == "--events") options.events = static_cast<uint64_t>(number);
      if (arg == "--seed") options.seed = static_cast<uint64_t>(number);
      if (arg == "--years") options.years = number;
    } else if (options.path.empty()) {
      options.path = arg;
    } else {
      return false;
    }
  }
  return !options.path.empty() && options.names >= 2 && options.years > 0.0;
}

// The relative traffic of each hour of the span.
std::vector<double> hourlyWeights(size_t hours, time_t start, Random& random) {
  std::vector<double> weights(hours);
  double burst = 0.0;
  for (size_t h = 0; h < hours; ++h) {
    const double along = static_cast<double>(h) / static_cast<double>(hours);
    const double growth = 0.03 + 1.0 / (1.0 + std::exp(-(along - 0.35) * 9.0));
    const time_t at = start + static_cast<time_t>(h) * 3600;
    struct tm utc;
    gmtime_r(&at, &utc);
    const double daily = 1.0 + 0.55 * std::cos(2.0 * kPi * (utc.tm_hour - 15) / 24.0);
    const double weekly = utc.tm_wday == 0 ? 0.55 : utc.tm_wday == 6 ? 0.6 : 1.0;
    // A burst starts about once in 500 hours and halves every two hours.
    burst *= 0.7071;
    if (random.fraction() < 0.002) burst += 2.0 + 18.0 * random.fraction() * random.fraction();
    const double noise = 0.8 + 0.4 * random.fraction();
    weights[h] = growth * daily * weekly * (1.0 + burst) * noise;
  }
  return weights;
}

class Output {
 public:
  explicit Output(FILE* file) : file_(file) { buffer_.reserve(kSize + 256); }
  ~Output() { flush(); }
  void append(const char* text, size_t size) {
    buffer_.append(text, size);
    if (buffer_.size() >= kSize) flush();
  }
  void flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      failed_ = true;
    }
    buffer_.clear();
  }
  bool failed() const { return failed_; }

 private:
  static constexpr size_t kSize = 1 << 22;
  FILE* file_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!readOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--names N] [--events N] [--years Y] [--seed S] PATH|-\n", argv[0]);
    return 2;
  }
  FILE* file = options.path == "-" ? stdout : std::fopen(options.path.c_str(), "wb");
  if (!file) {
    std::perror(options.path.c_str());
    return 1;
  }
  Random random(options.seed);
  struct tm first {};
  first.tm_year = 2008 - 1900;
  first.tm_mon = 7;
  first.tm_mday = 1;
  const time_t start = timegm(&first);
  const size_t hours = std::max<size_t>(1, static_cast<size_t>(options.years * 365.25 * 24.0));
  const std::vector<double> weights = hourlyWeights(hours, start, random);
  double total = 0.0;
  for (const double w : weights) total += w;

  Output out(file);
  const double names = static_cast<double>(options.names);
  const double events = static_cast<double>(options.events);
  uint64_t joined = 0;   // people who have taken part so far: ids 0 to joined - 1
  uint64_t written = 0;  // records so far
  double before = 0.0;   // the weight of the hours before this one
  std::vector<uint32_t> seconds;
  char line[128];
  for (size_t h = 0; h < hours; ++h) {
    // The records of this hour: its share of all of them, rounded so that
    // the shares add up to the whole.
    before += weights[h];
    const uint64_t upTo = h + 1 == hours ? options.events
                                         : static_cast<uint64_t>(events * (before / total));
    const uint64_t count = upTo > written ? upTo - written : 0;
    seconds.resize(count);
    for (uint32_t& s : seconds) s = random.below(3600);
    std::sort(seconds.begin(), seconds.end());

    const time_t hourStart = start + static_cast<time_t>(h) * 3600;
    struct tm utc;
    gmtime_r(&hourStart, &utc);
    char hourText[32];
    std::snprintf(hourText, sizeof hourText, "%04d-%02d-%02d %02d:", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour);
    for (const uint32_t s : seconds) {
      // People join as the records go by: by record k, names × (k / events)^0.8
      // of them (the earlier years bring people in faster than traffic).
      const double along = static_cast<double>(written + 1) / events;
      const uint64_t due = std::min<uint64_t>(
          options.names, static_cast<uint64_t>(std::ceil(names * std::pow(along, 0.8))));
      uint64_t source = 0;
      const bool newcomer = joined < due || joined < 2;
      if (newcomer) {
        source = joined++;
      } else {
        source = static_cast<uint64_t>(static_cast<double>(joined) * std::pow(random.fraction(), 2.5));
      }
      const uint64_t pool = newcomer ? (joined > 1 ? joined - 1 : 1) : joined;
      uint64_t target = static_cast<uint64_t>(static_cast<double>(pool) * std::pow(random.fraction(), 4.0));
      if (target == source) target = (target + 1) % std::max<uint64_t>(joined, 2);
      ++written;

      char* p = line;
      std::memcpy(p, hourText, 14);
      p += 14;
      const uint32_t minute = s / 60, second = s % 60;
      *p++ = static_cast<char>('0' + minute / 10);
      *p++ = static_cast<char>('0' + minute % 10);
      *p++ = ':';
      *p++ = static_cast<char>('0' + second / 10);
      *p++ = static_cast<char>('0' + second % 10);
      *p++ = '\t';
      *p++ = 'u';
      p = std::to_chars(p, p + 20, source).ptr;  // 20 digits hold any 64-bit count
      *p++ = '\t';
      *p++ = 'u';
      p = std::to_chars(p, p + 20, target).ptr;
      *p++ = '\n';
      out.append(line, static_cast<size_t>(p - line));
    }
  }
  out.flush();
  const bool closed = file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
  if (out.failed() || !closed) {
    std::fprintf(stderr, "%s: write failed\n", options.path.c_str());
    return 1;
  }
  std::fprintf(stderr, "%llu records, %llu names\n", static_cast<unsigned long long>(written),
               static_cast<unsigned long long>(joined));
  return 0;
}
