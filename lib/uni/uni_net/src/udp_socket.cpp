// UDP receivers (discovery answers, multicast configuration) and senders.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "socket_detail.h"
#include "uni/socket.h"
#include "uni/uni_codes.h"

namespace uni {
namespace {

constexpr int kReceiveBufferBytes = 65536;

int udpReceiveFailure(int error) { return error == EINTR ? failure(Failure::Again) : failure(Failure::Error); }

}  // namespace

UDPSocket::~UDPSocket() { closeSocket(); }

int UDPSocket::open() {
  using namespace socket_flags;
  if (!local_.valid || !remote_.valid) {
    closeSocket();
    return failure(Failure::Arg);
  }
  if (const int result = createHandle(SOCK_DGRAM, IPPROTO_UDP); result != kUniOk) return result;
  const int on = 1;
  if ((flags_ & kReceiver) != 0) {
    if ((flags_ & kBroadcast) != 0 && ::setsockopt(handle_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
      closeSocket();
      return failure(Failure::Socket);
    }
    applyTimeouts(false);
    if ((flags_ & kReuseAddress) != 0) ::setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const bool multicast = remote_.isMulticast();
    Address bindTo = local_;
    if (multicast) {
      if (family_ == 1) {
        ipv6_mreq request{};
        request.ipv6mr_multiaddr = reinterpret_cast<const sockaddr_in6*>(remote_.storage)->sin6_addr;
        ::setsockopt(handle_, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request);
      } else {
        // Joined on the interface of the local address (the kernel's choice
        // for the any address), so a receiver meant for one network hears
        // the group there.
        ip_mreq request{};
        request.imr_multiaddr = reinterpret_cast<const sockaddr_in*>(remote_.storage)->sin_addr;
        request.imr_interface = reinterpret_cast<const sockaddr_in*>(local_.storage)->sin_addr;
        ::setsockopt(handle_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
      }
    }
    if (multicast || (flags_ & kBroadcast) != 0) {
      // Linux hands a socket bound to a unicast address neither broadcasts
      // nor group traffic: such a receiver listens on every address.
      if (family_ == 1)
        std::memset(&reinterpret_cast<sockaddr_in6*>(bindTo.storage)->sin6_addr, 0, sizeof(in6_addr));
      else
        reinterpret_cast<sockaddr_in*>(bindTo.storage)->sin_addr.s_addr = htonl(INADDR_ANY);
    }
    if (::bind(handle_, bindTo.get(), bindTo.length()) != 0) {
      closeSocket();
      return failure(Failure::Socket);
    }
    readLocalAddress();
    ::setsockopt(handle_, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
  }
  if ((flags_ & kSender) != 0) {
    const bool broadcastFailed =
        (flags_ & kBroadcast) != 0 && ::setsockopt(handle_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0;
    const bool bindFailed = (flags_ & kBindSender) != 0 && (flags_ & kReceiver) == 0 &&
                            ::bind(handle_, local_.get(), sizeof(sockaddr_in)) != 0;
    if (broadcastFailed || bindFailed) {
      closeSocket();
      return failure(Failure::Socket);
    }
    if ((flags_ & kBindSender) != 0) readLocalAddress();
  }
  if ((flags_ & (kReceiver | kSender)) == 0) {
    closeSocket();
    return failure(Failure::Socket);
  }
  return kUniOk;
}

int UDPSocket::receiveFrom(std::uint8_t* buffer, int size, std::string& address, int& port, bool) {
  if (buffer == nullptr) return failure(Failure::Object);
  const auto lock = lockIo();
  if (handle_ < 0) return failure(Failure::Handle);
  Address sender;
  socklen_t length = sizeof sender.storage;
  const ssize_t got =
      ::recvfrom(handle_, buffer, static_cast<std::size_t>(size < 0 ? 0 : size), 0, sender.get(), &length);
  if (got < 0) return udpReceiveFailure(errno);
  if (got > 0) {
    address = sockaddrToString(sender.get());
    port = detail::portOf(sender.get());
  }
  return static_cast<int>(got);
}

int UDPSocket::receive(std::uint8_t* buffer, int size, bool) {
  if (buffer == nullptr) return failure(Failure::Object);
  const auto lock = lockIo();
  if (handle_ < 0) return failure(Failure::Handle);
  const ssize_t got = ::recv(handle_, buffer, static_cast<std::size_t>(size < 0 ? 0 : size), 0);
  return got >= 0 ? static_cast<int>(got) : udpReceiveFailure(errno);
}

int UDPSocket::send(const std::uint8_t* data, int length) {
  if (data == nullptr) return failure(Failure::Object);
  const auto lock = lockIo();
  if (handle_ < 0) return failure(Failure::Handle);
  if ((flags_ & socket_flags::kSender) == 0) return failure(Failure::NoPermission);
  const ssize_t sent = ::sendto(handle_, data, static_cast<std::size_t>(length < 0 ? 0 : length), MSG_NOSIGNAL,
                                remote_.get(), remote_.length());
  return sent > 0 ? static_cast<int>(sent) : failure(Failure::Error);
}

}  // namespace uni
