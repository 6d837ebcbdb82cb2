// The driver's refusals of a request because another program owns what it
// would change (ApiNotOwner) or holds the I2C bus with a transfer of its own
// (ApiI2CBusNotOwned), as seen by the calling thread.
#pragma once
#include <cstdint>

// Watches the driver's answers on the calling thread from its construction
// on, so that a call that failed on such a refusal can answer that the
// board is in use by another program.
class NotOwnerWatch {
 public:
  NotOwnerWatch();
  bool refusedAsNotOwner() const;

 private:
  std::uint64_t start_;
};
