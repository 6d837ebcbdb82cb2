// Worker pool over a Boost.Asio task context (io_context with a work guard): named workers run posted tasks
// in queue order, a pending count tracks posted-but-unfinished tasks, and
// waitIdle blocks until that count is 0. Resizing and destruction drain the
// queue first, so no posted task is lost.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace uni {

class ThreadPool {
 public:
  // Receives the text of an exception that escaped a task.
  using ErrorReporter = std::function<void(const std::string&)>;

  // A pool without workers. An empty name gives the default name
  // "uniThreadPool<address>".
  ThreadPool();
  explicit ThreadPool(std::string name);
  // A pool that starts `workers` workers at once (see start()).
  ThreadPool(std::string name, int workers);
  // Drains the queue with the running workers, then ends them.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Starts or resizes to n workers, named "<name>-0" onwards. A different
  // count on a running pool first lets the current workers finish every
  // queued task. n = 0 stops a running pool; a negative n is not a worker
  // count and is treated as 0. A pool without workers keeps posted tasks
  // queued until it is started again. Always returns true; a failure to
  // create a thread throws std::system_error. Not to be called from a
  // worker of this pool.
  bool start(int n);

  bool isRunning() const { return running_.load(); }
  std::size_t workerCount() const { return workers_.size(); }
  const std::string& name() const { return name_; }

  // Counts the task as pending, then queues it. A task that throws is
  // reported to the error reporter and still counted as done.
  void post(std::function<void()> task);

  // Returns once every posted task has finished.
  void waitIdle();
  std::uint64_t pendingCount() const;

  // Replaces the reporter (the default writes to stderr); an empty one
  // restores the default.
  void setErrorReporter(ErrorReporter reporter);

 private:
  void startWorkers(int n);
  void stopWorkers();
  void runTask(const std::function<void()>& task);
  void report(const std::string& text);

  // The io_context and its work guard, kept out of this header so users of
  // the pool do not compile Boost.Asio.
  struct TaskContext;

  std::string name_;
  std::unique_ptr<TaskContext> tasks_;
  std::vector<std::thread> workers_;
  std::atomic<bool> running_ = false;  // changed only by start and destruction

  mutable std::mutex pendingMutex_;  // guards pending_
  std::condition_variable idle_;
  std::uint64_t pending_ = 0;

  mutable std::mutex reporterMutex_;  // guards reporter_
  ErrorReporter reporter_;
};

}  // namespace uni
