/*
 * Builds a failed load's one-line message from its kind, path and reason.
 */
#include "model/LoadOutcome.h"

std::string LoadOutcome::problem() const {
  switch (kind) {
    case Kind::Read:
      break;
    case Kind::CannotOpen:
      return "Cannot open " + path + ": " + reason;
    case Kind::CannotRead:
      return "Cannot read " + path + ": " + reason;
    case Kind::NothingRead:
      // An empty reason would leave nothing after the colon.
      return "Nothing read from " + path + ": " + (reason.empty() ? std::string("it holds no record") : reason);
  }
  return std::string();
}
