// The named worker thread's start, entry, stop and cleanup.
#include "uni/thread.h"

#include <boost/chrono/duration.hpp>
#include <boost/thread/thread_time.hpp>
#include <exception>
#include <sstream>
#include <stdexcept>

#include "uni/log.h"
#include "uni/thread_name.h"

UNI_DECLARE_CHANNEL_LOGGER(UNI_THREAD);
UNI_DEFINE_CHANNEL_LOGGER(UNI_THREAD);

namespace uni {
namespace {

// The object whose body runs on this OS thread, so that a stop from the body
// is told apart without taking the owner's locks.
thread_local const Thread* ownBody = nullptr;

constexpr auto kFirstJoinWait = boost::chrono::milliseconds(1);
constexpr auto kLaterJoinWait = boost::chrono::milliseconds(10);
constexpr auto kStopConditionWait = boost::chrono::milliseconds(500);

}  // namespace

void setNativeThreadName(const std::string& name) { nameCurrentThread(name); }

Thread::Thread(std::string name, bool catchExceptions) : name_(std::move(name)), catchExceptions_(catchExceptions) {}

Thread::~Thread() {
  boost::lock_guard control(controlLock_);
  boost::unique_lock lock(stateLock_);
  cleanup(lock);
}

std::string Thread::handleId() const {
  // Printed apart: the thread library's output leaves the stream in hex.
  std::ostringstream text;
  text << (handle_ ? handle_->get_id() : boost::thread::id());
  return text.str();
}

void Thread::start() {
  boost::lock_guard control(controlLock_);
  boost::unique_lock lock(stateLock_);
  if (state_.load() != Stopped) {
    UNI_LOG(UNI_THREAD, warning) << "Thread '" << name_ << "' already running";
    return;
  }
  cleanup(lock);
  state_.store(Starting);
  UNI_LOG(UNI_THREAD, trace) << "Starting thread '" << name_ << "'...";
  try {
    handle_ = std::make_unique<boost::thread>([this] { entry(); });
  } catch (...) {
    // Left at Starting, every later start would only warn.
    state_.store(Stopped);
    throw;
  }
}

void Thread::entry() {
  ownBody = this;
  std::int32_t expected = Starting;
  if (state_.compare_exchange_strong(expected, Running)) {
    {
      boost::lock_guard lock(stateLock_);
      setNativeThreadName(name_);
    }
    try {
      UNI_LOG(UNI_THREAD, trace) << "Thread '" << name_ << "': starting execution...";
      run();
      UNI_LOG(UNI_THREAD, trace) << "Thread '" << name_ << "': execution ended";
    } catch (const boost::thread_interrupted&) {
      UNI_LOG(UNI_THREAD, trace) << "Thread '" << name_ << "': interrupted";
    } catch (const std::exception& e) {
      if (!catchExceptions_) throw;
      UNI_LOG(UNI_THREAD, error) << "Thread '" << name_ << "': exception " << e.what();
    } catch (...) {
      if (!catchExceptions_) throw;
      UNI_LOG(UNI_THREAD, error) << "Thread '" << name_ << "': unknown exception ";
    }
  }
  {
    boost::lock_guard lock(stateLock_);
    state_.store(Stopped);
  }
  stopCondition_.notify_all();
  ownBody = nullptr;
}

void Thread::stop() {
  if (ownBody == this) {
    // Joining here would wait for this very call; the owner's stop joins.
    boost::unique_lock lock(stateLock_);
    const std::int32_t state = state_.load();
    if (state == Starting || state == Running) {
      state_.store(Stopping);
      onStopRequested();
    }
    UNI_LOG(UNI_THREAD, warning) << "Thread '" << name_ << "': stop from its own body, not joined";
    return;
  }
  boost::lock_guard control(controlLock_);
  boost::unique_lock lock(stateLock_);
  if (!handle_) {
    UNI_LOG(UNI_THREAD, trace) << "Thread '" << name_ << "' already stopped";
    return;
  }
  const std::string id = handleId();
  switch (state_.load()) {
    case Stopped:
      UNI_LOG(UNI_THREAD, trace) << "Joining thread '" << name_ << "' (" << id << ")...";
      joinHandle(lock);
      handle_.reset();
      break;
    case Starting:
    case Running: {
      UNI_LOG(UNI_THREAD, trace) << "Stopping and joining thread '" << name_ << "' (" << id << ")...";
      state_.store(Stopping);
      onStopRequested();
      try {
        auto wait = kFirstJoinWait;
        for (;;) {
          // The entry needs the state lock to finish: the first attempt
          // rarely succeeds, the wait on the stop condition lets it through.
          if (handle_->try_join_until(boost::chrono::steady_clock::now() + wait)) {
            handle_.reset();
            state_.store(Stopped);
            break;
          }
          wait = kLaterJoinWait;
          UNI_LOG(UNI_THREAD, trace) << "Waiting for terminating thread '" << name_ << "' (" << id << ")...";
          stopCondition_.wait_for(lock, kStopConditionWait);
        }
      } catch (const boost::thread_interrupted&) {
        UNI_LOG(UNI_THREAD, trace) << "Waiting for terminating thread '" << name_ << "' (" << id << ") interrupted.";
      }
      break;
    }
    case Stopping:
      // An earlier stop was interrupted, or the body stopped itself.
      UNI_LOG(UNI_THREAD, trace) << "Waiting for terminating thread '" << name_ << "' (" << id << ")...";
      stopCondition_.wait(lock, [this] { return state_.load() == Stopped; });
      joinHandle(lock);
      handle_.reset();
      break;
  }
  UNI_LOG(UNI_THREAD, trace) << "Stopped thread '" << name_ << "' (" << id << ")";
}

void Thread::joinHandle(boost::unique_lock<boost::mutex>& stateLock) {
  if (!handle_->joinable()) return;
  if (handle_->get_id() == boost::this_thread::get_id()) {
    // The body disposes of its own object: nothing to wait for.
    handle_->detach();
    return;
  }
  // The entry takes the state lock to set Stopped.
  stateLock.unlock();
  handle_->join();
  stateLock.lock();
}

void Thread::cleanup(boost::unique_lock<boost::mutex>& stateLock) {
  if (!handle_) return;
  // A destructor or start on an interrupted thread must not throw here.
  boost::this_thread::disable_interruption uninterruptible;
  const std::string id = handleId();
  UNI_LOG(UNI_THREAD, trace) << "Cleanup of thread '" << name_ << "' (" << id << ")";
  if (state_.load() != Stopped) {
    state_.store(Stopping);
    onStopRequested();
    const auto stopped = [this] { return state_.load() == Stopped; };
    UNI_LOG(UNI_THREAD, trace) << "Cleanup of thread '" << name_ << "': waiting";
    if (!stopCondition_.wait_for(stateLock, kStopConditionWait, stopped)) {
      UNI_LOG(UNI_THREAD, trace) << "Cleanup of thread '" << name_ << "': interrupting";
      handle_->interrupt();
      UNI_LOG(UNI_THREAD, trace) << "Cleanup of thread '" << name_ << "': waiting";
      stopCondition_.wait_for(stateLock, kStopConditionWait, stopped);
    }
    // Whether or not the body answered: freeing the object under a body
    // that still runs would pull its members away from it.
    UNI_LOG(UNI_THREAD, trace) << "Cleanup of thread '" << name_ << "': joining";
  }
  // Also after a body that ended by itself: its entry may still be notifying
  // the stop condition that goes with this object.
  joinHandle(stateLock);
  handle_.reset();
}

}  // namespace uni
