// The socket base: addresses, time-outs, the optional serialising lock and
// the handle's life.
#include "uni/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "address_entries.h"
#include "socket_detail.h"
#include "uni/network_interfaces.h"
#include "uni/uni_codes.h"

namespace uni {

// Holds what the socket classes have in common: the local and remote address, the two time-outs,
// the descriptor and the optional mutex. Setters only store values; createHandle and applyTimeouts
// carry them to the kernel when a derived class opens its socket, so a time-out changed later has
// no effect on an open handle. readLocalAddress brings back what the kernel bound. A handle of -1
// means closed throughout, and closeSocket is the one place here that gives a descriptor back.
std::string sockaddrToString(const sockaddr* address) {
  if (address == nullptr) return {};
  if (address->sa_family == AF_INET) return ipToString(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
  if (address->sa_family == AF_INET6)
    return ipv6ToString(
        reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr));
  return {};
}

const sockaddr* Socket::Address::get() const { return reinterpret_cast<const sockaddr*>(storage); }
sockaddr* Socket::Address::get() { return reinterpret_cast<sockaddr*>(storage); }

// The kernel calls want the size of the concrete family, not of the storage. Any family other than
// AF_INET6 counts as IPv4.
unsigned Socket::Address::length() const {
  return get()->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

bool Socket::Address::isMulticast() const {
  if (get()->sa_family == AF_INET) {
    const std::uint32_t value = ntohl(reinterpret_cast<const sockaddr_in*>(storage)->sin_addr.s_addr);
    return (value >> 28) == 0xE;
  }
  if (get()->sa_family == AF_INET6) return reinterpret_cast<const sockaddr_in6*>(storage)->sin6_addr.s6_addr[0] == 0xFF;
  return false;
}

static_assert(sizeof(sockaddr_storage) <= 128);

Socket::Socket(std::int32_t flags, std::int32_t family) : flags_(flags), family_(family) {
  // Without the flag mutex_ stays null, and lockIo then locks nothing.
  if ((flags & socket_flags::kSerialised) != 0) mutex_ = std::make_unique<std::mutex>();
}

// The derived part is already gone here, so the base version is named outright. After a derived
// destructor has closed the handle this finds -1 and does nothing.
Socket::~Socket() { Socket::closeSocket(); }

void Socket::closeSocket() {
  if (handle_ >= 0) ::close(handle_);
  // Reset so that a second close cannot hit a descriptor number the system has since given to
  // something else.
  handle_ = -1;
}

// The base claims to be writable without looking; TCPSocket brings a version that polls.
bool Socket::waitWritable(const timeval*) { return true; }

// Reports nothing to the caller: a bad text or port shows only in `valid`, which TCPSocket::open
// tests.
void Socket::setAddress(Address& target, const std::string& text, int port) {
  target = Address();
  // Family 1 means IPv6 here and in createHandle; every other value means IPv4.
  if (family_ == 1) {
    auto* address = reinterpret_cast<sockaddr_in6*>(target.storage);
    address->sin6_family = AF_INET6;
    address->sin6_port = htons(static_cast<std::uint16_t>(port));
    target.valid = ::inet_pton(AF_INET6, text.c_str(), &address->sin6_addr) == 1;
  } else {
    auto* address = reinterpret_cast<sockaddr_in*>(target.storage);
    address->sin_family = AF_INET;
    address->sin_port = htons(static_cast<std::uint16_t>(port));
    std::uint32_t value = 0;
    target.valid = detail::parseIpv4(text, value);
    address->sin_addr.s_addr = value;
  }
  // The cast for htons keeps 16 bits, so 65536 would turn into port 0; the range test on the
  // original int marks it invalid.
  target.valid = target.valid && port >= 0 && port <= 0xFFFF;
}

void Socket::setLocalAddress(const std::string& address, int port) { setAddress(local_, address, port); }
void Socket::setRemoteAddress(const std::string& address, int port) { setAddress(remote_, address, port); }
void Socket::setReceiveTimeout(int milliseconds) { receiveTimeout_ = milliseconds; }
void Socket::setSendTimeout(int milliseconds) { sendTimeout_ = milliseconds; }

std::string Socket::getAddressString() const { return sockaddrToString(local_.get()); }
std::string Socket::getRemoteAddressString() const { return sockaddrToString(remote_.get()); }

namespace detail {

int portOf(const sockaddr* address) {
  if (address->sa_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
  if (address->sa_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
  return 0;
}

int pollMilliseconds(const timeval* timeout) {
  // {0, 1500} gives 2 ms. Rounding down would turn a wait below one millisecond into 0, a poll
  // that returns at once.
  return timeout == nullptr ? -1 : static_cast<int>(timeout->tv_sec * 1000 + (timeout->tv_usec + 999) / 1000);
}

}  // namespace detail

namespace {
timeval toTimeval(int milliseconds) { return timeval{milliseconds / 1000, (milliseconds % 1000) * 1000}; }
}  // namespace

int Socket::getLocalPort() const { return detail::portOf(local_.get()); }
int Socket::getRemotePort() const { return detail::portOf(remote_.get()); }

// The caller holds the result for the length of its I/O. std::mutex is not recursive, so code
// under this lock must not call lockIo again.
std::unique_lock<std::mutex> Socket::lockIo() {
  return mutex_ ? std::unique_lock<std::mutex>(*mutex_) : std::unique_lock<std::mutex>();
}

int Socket::createHandle(int type, int protocol) {
  // Opening again replaces the old descriptor instead of leaking it.
  closeSocket();
  handle_ = ::socket(family_ == 1 ? AF_INET6 : AF_INET, type | SOCK_CLOEXEC, protocol);
  return handle_ >= 0 ? kUniOk : failure(Failure::Socket);
}

void Socket::applyTimeouts(bool sendToo) {
  // Zero or less leaves the kernel's default, which is to block without limit.
  if (receiveTimeout_ > 0) {
    const timeval value = toTimeval(receiveTimeout_);
    ::setsockopt(handle_, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
  }
  if (sendToo && sendTimeout_ > 0) {
    const timeval value = toTimeval(sendTimeout_);
    ::setsockopt(handle_, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
  }
}

void Socket::readLocalAddress() {
  // Read into a separate Address, so a failed getsockname leaves local_ as it was.
  Address bound;
  socklen_t length = sizeof bound.storage;
  if (::getsockname(handle_, bound.get(), &length) == 0) local_ = bound;
}

}  // namespace uni
