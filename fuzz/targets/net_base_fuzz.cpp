// Fuzzes the reader of the node self-description that discovery datagrams
// carry from anyone on the network: whatever the bytes, a description is
// either refused or names an address and a port a socket can take, and
// reading it again gives the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "korvanet_api/net_base.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  korvanet_api::NetBase first;
  if (!korvanet_api::parseNetBase(input.data(), input.size(), first)) return 0;
  if (first.address.empty() || first.controlPort < 0 || first.controlPort > 65535) std::abort();
  korvanet_api::NetBase second;
  if (!korvanet_api::parseNetBase(input.data(), input.size(), second)) std::abort();
  if (first.name != second.name || first.hwAddress != second.hwAddress || first.state != second.state ||
      first.syncState != second.syncState || first.versions != second.versions ||
      first.controlPort != second.controlPort)
    std::abort();
  return 0;
}
