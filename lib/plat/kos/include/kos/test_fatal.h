// For tests: a fatal internal error thrown as an exception, so a test can
// see which error a broken invariant raised and go on.
#pragma once
#include <cstdint>

#include "kos/trace.h"

namespace kos {

struct FatalError {
  std::uint32_t code;
};

// Installs the throwing handler for its lifetime and clears the record.
class FatalTrap {
 public:
  FatalTrap() {
    resetFatalRecord();
    setFatalHandler([](const FatalRecord& r) { throw FatalError{r.code}; });
  }
  ~FatalTrap() { setFatalHandler(nullptr); }
  FatalTrap(const FatalTrap&) = delete;
  FatalTrap& operator=(const FatalTrap&) = delete;
};

}  // namespace kos
