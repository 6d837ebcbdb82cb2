// The queue that carries events between the explorer's threads: a 32-bit id
// with an optional copy of data bytes, posted (fire and forget) or sent (the
// sender waits for the receiver's reply) by any thread, and taken by one
// receiving thread: waitEvent, any readEventData, then releaseEvent.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "uni/chunked_byte_queue.h"
#include "uni/semaphore.h"

namespace uni {

class EventQueue {
 public:
  EventQueue() = default;
  // Waits until no event is held, wakes every sender still waiting (its
  // sendEvent answers -8) and only then frees the queue.
  ~EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Queues the event (length bytes of data are copied; length 0 ignores the
  // pointer). Returns 0.
  std::int32_t postEvent(std::int32_t id, const void* data, std::uint32_t length);
  // Queues the event and blocks until the receiver releases it: the value
  // the receiver passed to releaseEvent, or -8 when the queue is destroyed
  // first.
  std::int32_t sendEvent(std::int32_t id, const void* data, std::uint32_t length);
  // Takes the oldest event: 0 for a posted one, 1 for a sent one, -8 when
  // none came in time (the out-values are then not written). Time-out -1
  // waits without limit, 0 does not block, other values are milliseconds
  // (other negative values check once). After 0 or 1 the caller holds the
  // event, and the queue's lock, until releaseEvent.
  std::int32_t waitEvent(std::int32_t& id, std::uint32_t& length, std::int32_t timeoutMs);
  // Copies up to `length` unread bytes of the held event: their number, or
  // -14 when nothing is left.
  std::int32_t readEventData(void* buffer, std::uint32_t length);
  // Finishes the held event: the reply goes to its sender (ignored for a
  // posted event), its unread bytes are dropped, the lock is released.
  void releaseEvent(std::int32_t reply);

  // Events queued and not yet taken.
  std::size_t queuedEvents() const;

 private:
  // What a sender waits on: its own reply and wake-up, so that concurrent
  // senders never get each other's replies. Shared with the queue, which
  // may still post it after the sender returned.
  struct Reply {
    Semaphore done{0};
    std::atomic<std::int32_t> value{0};
  };
  struct EventHeader {
    std::int32_t id = 0;
    bool sync = false;
    std::uint32_t length = 0;
    std::shared_ptr<Reply> reply;  // null for a posted event
  };

  void queue(std::int32_t id, const void* data, std::uint32_t length, std::shared_ptr<Reply> reply);

  // One count per queued event; posted under lock_.
  Semaphore events_{0};
  // Guards headers_, data_ and current_; held by the receiver from a
  // successful waitEvent until releaseEvent.
  mutable std::mutex lock_;
  std::deque<EventHeader> headers_;
  ChunkedByteQueue data_;
  struct Current {
    std::int32_t id = 0;
    bool sync = false;
    std::uint32_t remaining = 0;
  } current_;
};

}  // namespace uni
