#pragma once

#include <cstddef>
#include <string>

#include "model/RecordFormats.h"

// What one load that reached the model came to, worked out once, when it is
// installed (DynamicNetwork::installLoaded): every program that loads (the
// window, the recorder, setPath's callers) reads it from there.
struct LoadOutcome {
  enum class Kind {
    Read,         // the file was read and gave records; they are in the model
    CannotOpen,   // the file could not be read (reason says why)
    CannotRead,   // it was read, but its data set could not be held (reason)
    NothingRead,  // it was read and gave no record (reason says why not)
  };
  Kind kind = Kind::Read;
  std::string path;
  // Why the file could not be read or gave nothing; empty for Read.
  std::string reason;
  // What the reader made of a file that was read: its format, the records
  // taken, the lines not taken and why the first of them was refused.
  FormatReport report;
  size_t names = 0;  // distinct names of the data set installed

  // Whether the load gave the model a data set to play.
  bool read() const { return kind == Kind::Read; }
  // One line for a load that gave no data set: "Cannot open PATH: why",
  // "Cannot read PATH: why" or "Nothing read from PATH: why"; empty for
  // Read.
  std::string problem() const;
};
