// Shared between the handle code and the logger builder: the gate that lets
// a rebuild wait until no record is being written any more.
#pragma once
#include <atomic>

namespace korva_log_detail {

// Writers pass the gate while they write one record; a rebuild closes it and
// waits until the writers inside have left. A writer that finds the gate
// closed drops its record instead of waiting, so writers never block on a
// rebuild and a rebuild never waits for more than the records in flight.
class WriteGate {
 public:
  // True when the caller may write; it must then call leave().
  bool enter() noexcept {
    inFlight_.fetch_add(1);
    if (!closed_.load()) return true;
    leave();
    return false;
  }
  void leave() noexcept {
    if (inFlight_.fetch_sub(1) == 1 && closed_.load()) inFlight_.notify_all();
  }
  // Closes the gate and returns once no writer is inside.
  void close() noexcept {
    closed_.store(true);
    for (int n = inFlight_.load(); n != 0; n = inFlight_.load()) inFlight_.wait(n);
  }
  void open() noexcept { closed_.store(false); }

 private:
  std::atomic<int> inFlight_{0};
  std::atomic<bool> closed_{false};
};

WriteGate& writeGate();

}  // namespace korva_log_detail
