#pragma once

// Seeds the C library's `random` from the system's source of randomness, so
// that every seeding starts a different sequence. A test may replace the
// system's source with a fixed seed to make the draws that follow a seeding
// predictable.
//
// The program uses the one shared seeder; a test that wants a seed of its
// own gives its model a seeder of its own, so that no other test sees it.
class RandomSeeder {
 public:
  using Source = unsigned (*)();

  // srandom with a seed from the source, or from the system without one.
  void seed() const;
  // nullptr restores the system's source.
  void setSource(Source source) { source_ = source; }

  static RandomSeeder& shared();

 private:
  Source source_ = nullptr;
};

// The shared seeder's seed().
void seedRandomFromSystem();

// The shared seeder's setSource().
using RandomSeedSource = RandomSeeder::Source;
void setRandomSeedSource(RandomSeedSource source);

// Makes the shared seeder seed with `seed` every time instead of the
// system's randomness: every load then places the nodes the same way
// (the program's --seed).
void setFixedRandomSeed(unsigned seed);
