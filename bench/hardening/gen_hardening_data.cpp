// gen_hardening_data KIND SIZE PATH
//
// Writes one of the generated data sets of the hardening runs to PATH:
//
//   big BYTES        message records among 50,000 people, one per line,
//                    until the file holds BYTES bytes
//   one-line BYTES   the same records separated by tabs only: a single
//                    line of BYTES bytes (no line feed at all)
//   one-field BYTES  a single field of BYTES letters, no separator at all
//   names COUNT      COUNT distinct names, two new ones in every record
//   play EDGES       EDGES records among 5,000 people over 2,000 time
//                    stamps a minute apart (the long run's data set)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HardeningData.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s big|one-line|one-field|names|play SIZE PATH\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  const uint64_t size = std::strtoull(argv[2], nullptr, 10);
  const char* path = argv[3];
  if (kind == "big") {
    hardening_data::writeMessages(path, size, '\n', 50000);
  } else if (kind == "one-line") {
    hardening_data::writeMessages(path, size, '\t', 50000);
  } else if (kind == "one-field") {
    hardening_data::writeOneField(path, size);
  } else if (kind == "names") {
    hardening_data::writeDistinctNames(path, size);
  } else if (kind == "play") {
    hardening_data::writePlay(path, size);
  } else {
    std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
    return 2;
  }
  return 0;
}
