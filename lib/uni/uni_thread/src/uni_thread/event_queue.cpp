// The event queue between the explorer's threads.
#include "uni/event_queue.h"

#include <algorithm>
#include <cstdint>

#include "uni/uni_codes.h"

namespace uni {

EventQueue::~EventQueue() {
  // Blocks while the receiver holds an event: nothing is freed under it.
  std::lock_guard lock(lock_);
  for (auto& header : headers_)
    if (header.reply) {
      header.reply->value.store(failure(Failure::Timeout));
      header.reply->done.post();
    }
  headers_.clear();
  data_.clear();
  events_.drain();
  current_ = {};
}

void EventQueue::queue(std::int32_t id, const void* data, std::uint32_t length, std::shared_ptr<Reply> reply) {
  std::lock_guard lock(lock_);
  const bool sync = reply != nullptr;
  headers_.push_back({id, sync, length, std::move(reply)});
  try {
    if (length != 0) data_.write(length, data);
  } catch (...) {
    // A header without its data would hand the next event's bytes out.
    headers_.pop_back();
    throw;
  }
  events_.post();
}

std::int32_t EventQueue::postEvent(std::int32_t id, const void* data, std::uint32_t length) {
  queue(id, data, length, nullptr);
  return kUniOk;
}

std::int32_t EventQueue::sendEvent(std::int32_t id, const void* data, std::uint32_t length) {
  auto reply = std::make_shared<Reply>();
  queue(id, data, length, reply);
  reply->done.wait();
  return reply->value.load();
}

std::int32_t EventQueue::waitEvent(std::int32_t& id, std::uint32_t& length, std::int32_t timeoutMs) {
  std::int32_t taken;
  if (timeoutMs == -1)
    taken = events_.wait();
  else if (timeoutMs == 0)
    taken = events_.tryWait();
  else
    taken = events_.waitFor(timeoutMs);
  lock_.lock();
  if (taken != kUniOk) {
    current_ = {};
    lock_.unlock();
    return failure(Failure::Timeout);
  }
  const EventHeader& oldest = headers_.front();
  current_ = {oldest.id, oldest.sync, oldest.length};
  id = oldest.id;
  length = oldest.length;
  // The lock stays with the receiver until releaseEvent.
  return oldest.sync ? 1 : 0;
}

std::int32_t EventQueue::readEventData(void* buffer, std::uint32_t length) {
  // The caller holds lock_ since waitEvent.
  if (current_.remaining == 0) return failure(Failure::NoData);
  // The count is answered as a signed number.
  const std::uint32_t n = std::min({length, current_.remaining, std::uint32_t{INT32_MAX}});
  data_.read(n, buffer);
  current_.remaining -= n;
  return static_cast<std::int32_t>(n);
}

void EventQueue::releaseEvent(std::int32_t reply) {
  EventHeader& oldest = headers_.front();
  if (oldest.reply) {
    oldest.reply->value.store(reply);
    oldest.reply->done.post();
  }
  headers_.pop_front();
  data_.read(current_.remaining, nullptr);
  current_ = {};
  lock_.unlock();
}

std::size_t EventQueue::queuedEvents() const {
  std::lock_guard lock(lock_);
  return headers_.size();
}

}  // namespace uni
