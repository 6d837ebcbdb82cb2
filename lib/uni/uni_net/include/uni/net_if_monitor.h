// Tells one receiver when a unicast address of any interface is added (1),
// deleted (2) or changed (3), so that the node library reads the
// interfaces again. The receiver is held weakly and called on the
// monitor's own thread.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

namespace uni {

class IfNetIfNotifications {
 public:
  virtual void notifyNetIfChange(std::uint32_t interfaceIndex, int changeKind) = 0;
  virtual ~IfNetIfNotifications() = default;
};

class NetIfMonitor {
 public:
  class NetIfMonitorImpl;

  NetIfMonitor();
  // Stops; a change that arrives later reaches nobody.
  ~NetIfMonitor();
  // The impl's thread calls back into this object: it stays where it is.
  NetIfMonitor(const NetIfMonitor&) = delete;
  NetIfMonitor& operator=(const NetIfMonitor&) = delete;

  void setReceiver(std::weak_ptr<IfNetIfNotifications> receiver);
  // Registers once; a refusal throws std::runtime_error "Register for
  // network address change failed." and leaves the monitor unregistered.
  void start();
  void stop();
  bool isRegistered() const { return registered_; }

  // The impl's entry: hands one change to the receiver if it still exists.
  void deliver(std::uint32_t interfaceIndex, int changeKind);

 private:
  // Guards receiver_ against setReceiver while a change is delivered.
  std::mutex receiverLock_;
  std::weak_ptr<IfNetIfNotifications> receiver_;
  bool registered_ = false;
  std::shared_ptr<NetIfMonitorImpl> impl_;
};

}  // namespace uni
