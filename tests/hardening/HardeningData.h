#pragma once

// The generated data sets of the hardening runs, made from a fixed seed so
// that every run writes the same file. Nothing here reads the project's
// real data. Each writer exits the program with a message when the file
// cannot be written.

#include <cstdint>

namespace hardening_data {

// Message records among `people` people, mostly within groups of 50 and in
// bursts at one time stamp, the time moving on by up to two minutes every
// few records, until the file holds `bytes` bytes. `separator` ends each record: a line feed, or a tab for a file of a
// single line.
void writeMessages(const char* path, uint64_t bytes, char separator, uint32_t people);

// A single field of `bytes` letters: no separator at all.
void writeOneField(const char* path, uint64_t bytes);

// `count` distinct names, two new ones in every record.
void writeDistinctNames(const char* path, uint64_t count);

// `edges` records among 5,000 people in groups of 50, over 2,000 time stamps
// a minute apart: the data set that the long run plays.
void writePlay(const char* path, uint64_t edges);

}  // namespace hardening_data
