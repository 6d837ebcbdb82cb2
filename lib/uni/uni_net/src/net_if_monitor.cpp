// The address-change monitor over the kernel's routing socket, read on the
// monitor's own thread. The kernel names additions and deletions only; an
// addition of an address already known is a change of its parameters (its
// lifetimes, its state), told apart by the set of addresses seen.
#include "uni/net_if_monitor.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "netlink_addresses.h"
#include "uni/log.h"
#include "uni/thread.h"

UNI_DECLARE_CHANNEL_LOGGER(UNI_NETIF);
UNI_DEFINE_CHANNEL_LOGGER(UNI_NETIF);

namespace uni {
namespace {

constexpr int kAdded = 1;
constexpr int kDeleted = 2;
constexpr int kChanged = 3;

using AddressKey = std::tuple<std::uint8_t, std::uint32_t, std::array<std::uint8_t, 16>>;

AddressKey keyOf(const detail::AddressMessage& message) {
  return {message.family, message.interfaceIndex, message.address};
}

}  // namespace

class NetIfMonitor::NetIfMonitorImpl : public Thread {
 public:
  explicit NetIfMonitorImpl(NetIfMonitor* owner) : Thread("NetIfMonitor", true), owner_(owner) {}
  ~NetIfMonitorImpl() override { close(); }

  // Opens and binds the routing socket and learns the present addresses;
  // false when the kernel refuses.
  bool registerChanges() {
    handle_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (handle_ < 0 || wake_ < 0 || ::bind(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close();
      return false;
    }
    // Bound before the dump, so no change between the two is missed.
    std::vector<detail::AddressMessage> present;
    detail::dumpAddresses(present);
    known_.clear();
    for (const detail::AddressMessage& message : present) known_.insert(keyOf(message));
    return true;
  }

  void close() {
    if (handle_ >= 0) ::close(handle_);
    if (wake_ >= 0) ::close(wake_);
    handle_ = wake_ = -1;
  }

 protected:
  void run() override {
    std::vector<std::uint8_t> buffer(32768);
    for (;;) {
      pollfd entries[2] = {{handle_, POLLIN, 0}, {wake_, POLLIN, 0}};
      if (::poll(entries, 2, -1) < 0) continue;
      if (entries[1].revents != 0) return;
      const ssize_t got = ::recv(handle_, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (got <= 0) {
        // ENOBUFS: the kernel dropped changes; the receiver reads anew on
        // the next one anyway.
        if (got < 0 && errno == ENOBUFS) UNI_LOG(UNI_NETIF, warning) << "Address changes lost: receive buffer full";
        continue;
      }
      detail::parseAddressMessages(buffer.data(), static_cast<std::size_t>(got),
                                   [this](const detail::AddressMessage& message) { dispatch(message); });
    }
  }

  void onStopRequested() override {
    const std::uint64_t one = 1;
    if (wake_ >= 0 && ::write(wake_, &one, sizeof one) < 0)
      UNI_LOG(UNI_NETIF, error) << "Cannot wake the address monitor";
  }

 private:
  void dispatch(const detail::AddressMessage& message) {
    int kind = 0;
    if (message.type == RTM_NEWADDR) kind = known_.insert(keyOf(message)).second ? kAdded : kChanged;
    if (message.type == RTM_DELADDR) {
      known_.erase(keyOf(message));
      kind = kDeleted;
    }
    owner_->deliver(message.interfaceIndex, kind);
  }

  NetIfMonitor* const owner_;
  int handle_ = -1;
  int wake_ = -1;
  // Touched by registerChanges before the thread starts and by the thread
  // afterwards.
  std::set<AddressKey> known_;
};

NetIfMonitor::NetIfMonitor() : impl_(std::make_shared<NetIfMonitorImpl>(this)) {}

NetIfMonitor::~NetIfMonitor() {
  stop();
  impl_.reset();
}

void NetIfMonitor::setReceiver(std::weak_ptr<IfNetIfNotifications> receiver) {
  std::lock_guard<std::mutex> lock(receiverLock_);
  receiver_ = std::move(receiver);
}

void NetIfMonitor::start() {
  if (registered_) return;
  if (!impl_->registerChanges()) throw std::runtime_error("Register for network address change failed.");
  try {
    impl_->start();
  } catch (...) {
    impl_->close();
    throw;
  }
  registered_ = true;
}

void NetIfMonitor::stop() {
  if (!registered_) return;
  impl_->stop();
  impl_->close();
  registered_ = false;
}

void NetIfMonitor::deliver(std::uint32_t interfaceIndex, int changeKind) {
  std::shared_ptr<IfNetIfNotifications> receiver;
  {
    std::lock_guard<std::mutex> lock(receiverLock_);
    receiver = receiver_.lock();
  }
  // Held for the call: a receiver replaced meanwhile lives until it returns.
  if (receiver) receiver->notifyNetIfChange(interfaceIndex, changeKind);
}

}  // namespace uni
