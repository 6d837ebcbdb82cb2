// The address messages of the kernel's routing socket: the parser of a
// received buffer (outside input, bounds-checked) and a dump of the present
// addresses, shared by the enumeration and the monitor.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace uni::detail {

struct AddressMessage {
  // RTM_NEWADDR or RTM_DELADDR.
  std::uint16_t type = 0;
  // AF_INET or AF_INET6.
  std::uint8_t family = 0;
  std::uint8_t prefixLength = 0;
  std::uint32_t interfaceIndex = 0;
  // The IFA_F_* flags, the 32-bit attribute when present.
  std::uint32_t flags = 0;
  // 4 or 16 bytes used; IFA_LOCAL before IFA_ADDRESS as the kernel means.
  std::array<std::uint8_t, 16> address{};
  std::size_t addressSize = 0;
};

// Calls `sink` for every complete address message of the buffer; anything
// truncated or malformed ends the parse. Answers false at NLMSG_DONE or an
// error message, true when more parts may follow.
bool parseAddressMessages(const std::uint8_t* data, std::size_t size,
                          const std::function<void(const AddressMessage&)>& sink);

// The addresses present now; false when the kernel refuses the dump.
bool dumpAddresses(std::vector<AddressMessage>& out);

}  // namespace uni::detail
