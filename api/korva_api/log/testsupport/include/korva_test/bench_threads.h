// The process a benchmark measures in, as a host's process is: the device
// library starts a thread in VeMaDriverInit, and from the first thread on
// the C and C++ run-times take their multi-threaded paths (a mutex, a
// shared pointer's count and a static's guard cost more than in a process
// that never had a second thread). A benchmark whose baseline is a lock or
// a call keeps a SecondThread alive for its whole run, and labels its rows
// with processLabel(), which says which kind of process measured them.
#pragma once
#include <sys/single_threaded.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace korva_test {

// A thread parked on a condition until the object goes.
class SecondThread {
 public:
  SecondThread()
      : thread_([this] {
          std::unique_lock lock(mutex_);
          wake_.wait(lock, [this] { return stopping_; });
        }) {}
  ~SecondThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  SecondThread(const SecondThread&) = delete;
  SecondThread& operator=(const SecondThread&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

// "second thread alive" once the process has had a second thread (the C
// library then never takes its single-threaded paths again), else
// "single-threaded process".
inline const char* processLabel() { return __libc_single_threaded ? "single-threaded process" : "second thread alive"; }

}  // namespace korva_test
