// Fuzzes the reader of the kernel's address messages, which the address
// monitor and the interface enumeration parse: whatever the buffer, the
// parse stays inside it and hands on only messages with an address of at
// most 16 bytes from the message it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "netlink_addresses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so that a read past its end is
  // caught by the address sanitizer.
  const std::vector<std::uint8_t> buffer(data, data + size);
  uni::detail::parseAddressMessages(buffer.data(), buffer.size(), [](const uni::detail::AddressMessage& message) {
    if (message.addressSize == 0 || message.addressSize > message.address.size()) std::abort();
    if (message.type != 20 && message.type != 21) std::abort();  // RTM_NEWADDR, RTM_DELADDR
  });
  return 0;
}
