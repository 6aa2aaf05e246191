#pragma once

// Seeds the C library's `random` from the system's source of randomness, so
// that every call starts a different sequence.
void seedRandomFromSystem();

// Tests replace the system's source with a fixed seed to make the draws that
// follow a seeding predictable; nullptr restores the system's source.
using RandomSeedSource = unsigned (*)();
void setRandomSeedSource(RandomSeedSource source);
