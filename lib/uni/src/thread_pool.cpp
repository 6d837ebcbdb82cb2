// Worker pool on a Boost.Asio io_context with a work guard.
#if defined(__SANITIZE_THREAD__)
// Asio's handler fences are not modelled by ThreadSanitizer; the pool's own
// ordering goes through mutexes, which it does model.
#pragma GCC diagnostic ignored "-Wtsan"
#endif

#include "uni/thread_pool.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>

#include "uni/formatted_text.h"
#include "uni/thread_name.h"

namespace uni {
namespace {

std::string defaultPoolName(const void* pool) {
  return "uniThreadPool<" + std::to_string(reinterpret_cast<std::uintptr_t>(pool)) + ">";
}

void reportToStderr(const std::string& text) { std::cerr << text << '\n'; }

}  // namespace

struct ThreadPool::TaskContext {
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

  void holdKeepAlive() { keepAlive.emplace(context.get_executor()); }

  boost::asio::io_context context;
  std::optional<WorkGuard> keepAlive;  // held: idle workers wait for work
};

ThreadPool::ThreadPool() : ThreadPool(std::string()) {}

ThreadPool::ThreadPool(std::string name) : name_(std::move(name)), tasks_(std::make_unique<TaskContext>()) {
  if (name_.empty()) name_ = defaultPoolName(this);
  tasks_->holdKeepAlive();
}

ThreadPool::ThreadPool(std::string name, int workers) : ThreadPool(std::move(name)) {
  if (workers != 0) start(workers);
}

ThreadPool::~ThreadPool() {
  tasks_->keepAlive.reset();
  // Joining first lets the workers finish what is still queued.
  for (auto& worker : workers_) worker.join();
  tasks_->context.stop();
  workers_.clear();
  running_ = false;
}

bool ThreadPool::start(int n) {
  if (n < 0) n = 0;
  auto count = static_cast<std::size_t>(n);
  if (running_ && count != workers_.size()) stopWorkers();
  if (count == 0) return true;
  if (!running_) startWorkers(n);
  return true;
}

void ThreadPool::stopWorkers() {
  // Without the guard each worker returns once the queue is empty.
  tasks_->keepAlive.reset();
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  running_ = false;
  tasks_->context.restart();
  tasks_->holdKeepAlive();
}

void ThreadPool::startWorkers(int n) {
  running_ = true;
  workers_.reserve(static_cast<std::size_t>(n));
  try {
    for (int i = 0; i < n; ++i) {
      std::string workerName;
      appendFormatted(workerName, "%s-%u", name_.c_str(), static_cast<unsigned>(i));
      workers_.emplace_back([this, workerName] {
        nameCurrentThread(workerName);
        try {
          tasks_->context.run();
        } catch (const std::exception& e) {
          // Tasks catch their own exceptions; this is the context itself failing.
          report(workerName + ": task context failed: " + e.what());
        }
      });
    }
  } catch (...) {
    // The workers already started are ended again, so a failed start
    // leaves a stopped pool (and a throwing constructor no joinable thread).
    stopWorkers();
    throw;
  }
}

void ThreadPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(pendingMutex_);
    ++pending_;
  }
  boost::asio::post(tasks_->context, [this, task = std::move(task)] { runTask(task); });
}

void ThreadPool::runTask(const std::function<void()>& task) {
  // An escaping exception would end the worker and leave the task counted
  // as pending forever, so waitIdle would never return.
  try {
    if (task) task();
  } catch (const std::exception& e) {
    report(name_ + ": task failed: " + e.what());
  } catch (...) {
    report(name_ + ": task failed with an unknown exception");
  }
  {
    std::lock_guard lock(pendingMutex_);
    --pending_;
  }
  idle_.notify_all();
}

void ThreadPool::waitIdle() {
  std::unique_lock lock(pendingMutex_);
  idle_.wait(lock, [this] { return pending_ == 0; });
}

std::uint64_t ThreadPool::pendingCount() const {
  std::lock_guard lock(pendingMutex_);
  return pending_;
}

void ThreadPool::setErrorReporter(ErrorReporter reporter) {
  std::lock_guard lock(reporterMutex_);
  reporter_ = std::move(reporter);
}

void ThreadPool::report(const std::string& text) {
  ErrorReporter reporter;
  {
    std::lock_guard lock(reporterMutex_);
    reporter = reporter_;
  }
  // Called outside the lock: the reporter may log, or even replace itself.
  try {
    if (reporter)
      reporter(text);
    else
      reportToStderr(text);
  } catch (...) {
    reportToStderr(text);  // a failing reporter must not take the worker down
  }
}

}  // namespace uni
