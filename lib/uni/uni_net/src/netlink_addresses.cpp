// Reading address messages from the kernel's routing socket.
#include "netlink_addresses.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace uni::detail {
namespace {

// Turns the byte stream of a routing netlink socket into AddressMessage values.
// parseAddressMessages walks the messages of one received buffer, fills the fixed fields from the
// ifaddrmsg header and lets readAttributes add the address and the wide flags from the attributes
// behind it. dumpAddresses opens a socket of its own, asks for the whole address table and feeds
// each received part through the same parser until it answers false. Both walks check every length
// against the bytes left before they read or advance.
void readAttributes(const std::uint8_t* data, std::size_t size, AddressMessage& message) {
  bool haveLocal = false;
  while (size >= sizeof(rtattr)) {
    rtattr attribute;
    std::memcpy(&attribute, data, sizeof attribute);
    if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > size) return;
    const std::uint8_t* payload = data + RTA_LENGTH(0);
    const std::size_t payloadSize = attribute.rta_len - RTA_LENGTH(0);
    const bool address = attribute.rta_type == IFA_ADDRESS || attribute.rta_type == IFA_LOCAL;
    if (address && payloadSize <= message.address.size() && (attribute.rta_type == IFA_LOCAL || !haveLocal)) {
      // A point-to-point link names the peer in IFA_ADDRESS; our own address
      // is IFA_LOCAL.
      std::memcpy(message.address.data(), payload, payloadSize);
      message.addressSize = payloadSize;
      haveLocal = haveLocal || attribute.rta_type == IFA_LOCAL;
    } else if (attribute.rta_type == IFA_FLAGS && payloadSize >= sizeof(std::uint32_t)) {
      std::memcpy(&message.flags, payload, sizeof message.flags);
    }
    const std::size_t step = RTA_ALIGN(attribute.rta_len);
    if (step >= size) return;
    data += step;
    size -= step;
  }
}

}  // namespace

// The three results of a walk matter to dumpAddresses: true asks for another recv, false ends its
// loop. A sink call happens in buffer order and inside this function, so the sink must not release
// the buffer.
bool parseAddressMessages(const std::uint8_t* data, std::size_t size,
                          const std::function<void(const AddressMessage&)>& sink) {
  while (size >= sizeof(nlmsghdr)) {
    nlmsghdr header;
    // Copied out rather than cast, so the header may lie at an address of any alignment.
    std::memcpy(&header, data, sizeof header);
    if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > size) return false;
    if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) return false;
    if ((header.nlmsg_type == RTM_NEWADDR || header.nlmsg_type == RTM_DELADDR) &&
        header.nlmsg_len >= NLMSG_LENGTH(sizeof(ifaddrmsg))) {
      ifaddrmsg info;
      std::memcpy(&info, data + NLMSG_LENGTH(0), sizeof info);
      AddressMessage message;
      message.type = header.nlmsg_type;
      message.family = info.ifa_family;
      message.prefixLength = info.ifa_prefixlen;
      message.interfaceIndex = info.ifa_index;
      // The header holds only eight flag bits; an IFA_FLAGS attribute read below replaces them
      // with the full 32.
      message.flags = info.ifa_flags;
      const std::size_t attributesAt = NLMSG_ALIGN(NLMSG_LENGTH(sizeof(ifaddrmsg)));
      if (attributesAt < header.nlmsg_len)
        readAttributes(data + attributesAt, header.nlmsg_len - attributesAt, message);
      if (message.addressSize != 0) sink(message);
    }
    const std::size_t step = NLMSG_ALIGN(header.nlmsg_len);
    // The last message may come without its padding, so the aligned step can exceed what is left;
    // subtracting it would wrap the unsigned size.
    if (step >= size) return true;
    data += step;
    size -= step;
  }
  return true;
}

bool dumpAddresses(std::vector<AddressMessage>& out) {
  const int handle = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (handle < 0) return false;
  struct {
    nlmsghdr header;
    ifaddrmsg info;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
  request.header.nlmsg_type = RTM_GETADDR;
  // A dump answers in several messages, possibly over several receives, closed by NLMSG_DONE;
  // hence the loop below.
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.info.ifa_family = AF_UNSPEC;
  bool ok = ::send(handle, &request, request.header.nlmsg_len, 0) >= 0;
  std::vector<std::uint8_t> buffer(32768);
  while (ok) {
    const ssize_t got = ::recv(handle, buffer.data(), buffer.size(), 0);
    // Addresses from earlier parts stay in `out` even when the answer is false.
    if (got <= 0) {
      ok = false;
      break;
    }
    if (!parseAddressMessages(buffer.data(), static_cast<std::size_t>(got),
                              [&out](const AddressMessage& message) { out.push_back(message); }))
      break;
  }
  ::close(handle);
  return ok;
}

}  // namespace uni::detail
