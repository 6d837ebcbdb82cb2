// The result codes of the explorer's utility library. Inside the library a
// failure of kind n is answered as -n (0 is success, a positive value a count
// or an identifier); the network node client library hands the same failure
// to its callers as 700000 + n, and the explorer prints that form by name.
#pragma once
#include <cstdint>

namespace uni {

// The kinds of failure, numbered as the interface form counts them.
enum class Failure : std::int32_t {
  Handle = 1,
  Connection = 2,
  Init = 3,
  Object = 4,
  Arg = 5,
  Alloc = 6,
  Busy = 7,
  Timeout = 8,
  Error = 9,
  Again = 10,
  Exist = 11,
  NotImpl = 12,
  NoPermission = 13,
  NoData = 14,
  Format = 15,
  Socket = 16,
  Access = 17,
  Interrupted = 18,
  Checksum = 19,
  Command = 20,
};

inline constexpr std::int32_t kUniOk = 0;
// The interface form of kind n is kUniInterfaceBase + n.
inline constexpr std::int32_t kUniInterfaceBase = 700000;

// The library's own form of a failure: -n.
constexpr std::int32_t failure(Failure kind) { return -static_cast<std::int32_t>(kind); }

// The conversion the node library applies to the result of a TCP connect:
// -21 to -1 become 700000 - result, every other value (success, counts,
// codes already converted) passes unchanged.
std::int32_t toInterfaceCode(std::int32_t result);

// The name of a code of the interface form: "ERR_UNI_OSAL_OK" for 0, the
// table's names for 700000 to 700020, "ERR_UNKNOWN" for anything else.
const char* interfaceCodeName(std::int32_t code);

}  // namespace uni
