#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/RandomSeed.h"

namespace {

long firstDrawAfter(void (*seed)()) {
  seed();
  return random();
}

}  // namespace

TEST(RandomSeed, ASeederOfItsOwnSeedsFromItsSourceAndLeavesTheSharedOneAlone) {
  RandomSeeder seeder;
  seeder.setSource([] { return 31u; });
  seeder.seed();
  const long fixed = random();
  srandom(31);
  EXPECT_EQ(fixed, random());

  // The shared seeder still takes the system's source: two seedings start
  // different sequences (the same first draw comes once in 2^31).
  EXPECT_NE(firstDrawAfter(seedRandomFromSystem), firstDrawAfter(seedRandomFromSystem));

  // A fixed source on the shared seeder, then the system's again.
  setRandomSeedSource([] { return 31u; });
  EXPECT_EQ(firstDrawAfter(seedRandomFromSystem), fixed);
  setRandomSeedSource(nullptr);
  EXPECT_NE(firstDrawAfter(seedRandomFromSystem), firstDrawAfter(seedRandomFromSystem));
}
