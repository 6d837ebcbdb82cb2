// The frames a simulated CAN back end holds for its ring: raw records of a
// fixed size, queued by the simulator's senders and taken by the ring's
// writer, which run on different threads.
#pragma once
#include <cstring>
#include <deque>
#include <mutex>

namespace can {

template <class Record>
class SimFrameQueue {
 public:
  // Queues a copy of the record at `raw` (sizeof(Record) bytes); nothing
  // for a null record.
  void push(const void* raw) {
    if (!raw) return;
    Record record;
    std::memcpy(record.data(), raw, record.size());
    std::lock_guard lock(mutex_);
    records_.push_back(record);
  }
  void clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }
  bool empty() const {
    std::lock_guard lock(mutex_);
    return records_.empty();
  }
  // Takes the first record into `out` when there is one and `due(first)`
  // holds.
  template <class Due>
  bool popIf(Due&& due, Record& out) {
    std::lock_guard lock(mutex_);
    if (records_.empty() || !due(records_.front())) return false;
    out = records_.front();
    records_.pop_front();
    return true;
  }
  bool pop(Record& out) {
    return popIf([](const Record&) { return true; }, out);
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Record> records_;
};

}  // namespace can
