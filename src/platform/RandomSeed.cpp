#include "platform/RandomSeed.h"

#include <cstdlib>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>

namespace {

unsigned systemSeed() {
  unsigned seed = 0;
  if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) {
    return seed;
  }
  // No entropy to be had (very early boot): time and pid still differ per run.
  return static_cast<unsigned>(time(nullptr)) ^ (static_cast<unsigned>(getpid()) << 16);
}

}  // namespace

void RandomSeeder::seed() const { srandom(source_ ? source_() : systemSeed()); }

RandomSeeder& RandomSeeder::shared() {
  static RandomSeeder seeder;
  return seeder;
}

void setRandomSeedSource(RandomSeedSource source) { RandomSeeder::shared().setSource(source); }

namespace {
unsigned fixedSeed = 0;  // set once, at start-up, before any load
unsigned theFixedSeed() { return fixedSeed; }
}  // namespace

void setFixedRandomSeed(unsigned seed) {
  fixedSeed = seed;
  setRandomSeedSource(&theFixedSeed);
}

void seedRandomFromSystem() { RandomSeeder::shared().seed(); }
