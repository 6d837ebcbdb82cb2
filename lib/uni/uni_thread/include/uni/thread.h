// The explorer's named worker thread: an overridable body on its own OS
// thread, an idempotent start, a stop that wakes, waits for and joins the
// body, and a destructor that disposes of a thread still running. Every step
// is logged on the channel "UNI_THREAD".
#pragma once
#include <atomic>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "uni/non_copyable.h"

namespace uni {

// Names the calling thread for debuggers (the kernel keeps 15 bytes).
void setNativeThreadName(const std::string& name);

class Thread : private NonCopyable {
 public:
  enum State : std::int32_t { Stopped = 0, Starting = 1, Running = 2, Stopping = 3 };

  // catchExceptions: every exception leaving the body is logged and
  // swallowed; else only an interruption is.
  Thread(std::string name, bool catchExceptions);
  // Disposes of a thread still running: wakes it through the base hook,
  // interrupts it if it does not end, and joins it in every case, so that no
  // body outlives its object. A subclass stops its thread in its own
  // destructor first; the base can no longer reach the subclass's hook.
  virtual ~Thread();

  // Starts the body on a new OS thread unless it is started, running or
  // stopping (then a warning). Propagates the thread library's resource
  // error when no OS thread can be made, with the state back at Stopped.
  void start();
  // Requests the end (state Stopping, the hook), waits for the body and
  // joins it. From the thread's own body it only requests the end and
  // returns: the owner's later stop joins.
  void stop();

  State state() const { return static_cast<State>(state_.load()); }
  const std::string& name() const { return name_; }

 protected:
  virtual void run() = 0;
  // Called right after the state became Stopping, with the thread's locks
  // held: a body that blocks on something of its own is woken here.
  virtual void onStopRequested() {}

 private:
  void entry();
  void cleanup(boost::unique_lock<boost::mutex>& stateLock);
  void joinHandle(boost::unique_lock<boost::mutex>& stateLock);
  std::string handleId() const;

  // Written under stateLock_, but for the switch from Starting to Running,
  // which the entry makes by compare-and-swap so that an earlier stop wins.
  std::atomic<std::int32_t> state_{Stopped};
  // The OS thread of the current or last run; guarded by both locks.
  std::unique_ptr<boost::thread> handle_;
  boost::mutex stateLock_;
  // Serialises start, stop and destruction; taken before stateLock_.
  boost::mutex controlLock_;
  // Notified when the entry has set the state back to Stopped.
  boost::condition_variable stopCondition_;
  const std::string name_;
  const bool catchExceptions_;
};

}  // namespace uni
