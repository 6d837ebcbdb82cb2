// The worker's account of how its run ended, read on another thread as the
// application reads it once stopped() arrived: a failed line, or an end
// that was no failure.
#include <gtest/gtest.h>

#include <QtCore/QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "korva_cal/calibration_worker.h"
#include "korva_cal/log_buffer.h"

namespace korva_cal_test {
namespace {

using namespace korva_cal;

// A line that fails at once, or the end of a script.
class EndingTask : public IfCalTask {
 public:
  explicit EndingTask(bool lineFails) : lineFails_(lineFails) {}
  CalReadResult readCommand() override {
    if (lineFails_) throw CalTaskError("communication exception");
    return {CalCommand{commands::SimpleCommand{commands::ScriptEnd}, ""}, true};
  }
  void writeResponse(const std::string&) override {}
  void close() override {}

 private:
  bool lineFails_;
};

class EndOfScript : public IfKorvaCalCommandExecutor {
 public:
  std::int32_t executeSimpleCommand(commands::CMD cmd, std::string&) override {
    return cmd == commands::ScriptEnd ? -2 : 0;
  }
  std::int32_t executeCommandArg1(commands::CMD, std::int32_t, std::string&) override { return 0; }
  std::int32_t executeSetIntCommand32(commands::CMD, std::int32_t, std::int32_t, std::int32_t) override { return 0; }
  std::int32_t executeSetIntCommand64(commands::CMD, std::int32_t, std::int32_t, std::int64_t) override { return 0; }
  std::int32_t executeGetIntCommand32(commands::CMD, std::int32_t, std::int32_t, std::string&) override { return 0; }
  std::int32_t executeGetIntCommand64(commands::CMD, std::int32_t, std::int32_t, std::string&) override { return 0; }
  std::int32_t executeSetStrCommand(commands::CMD, const std::string&, const std::string&,
                                    const std::string&) override {
    return 0;
  }
  std::int32_t executeGetStrCommand(commands::CMD, const std::string&, const std::string&, const std::string&,
                                    std::string&) override {
    return 0;
  }
};

// Hands out "MS_WAIT 300" lines for ever and keeps the answers.
class WaitingTask : public IfCalTask {
 public:
  CalReadResult readCommand() override {
    ++reads;
    return {CalCommand{commands::CommandArg1<int>{commands::MS_WAIT, 300}, "MS_WAIT 300"}, true};
  }
  void writeResponse(const std::string& answer) override {
    std::lock_guard lock(mutex);
    answers.push_back(answer);
  }
  void close() override {}

  std::atomic<int> reads{0};
  std::mutex mutex;
  std::vector<std::string> answers;
};

// Its waits last until the test opens the gate, and tell when one has
// begun.
class HeldWaits : public EndOfScript {
 public:
  std::int32_t executeCommandArg1(commands::CMD, std::int32_t, std::string&) override {
    std::unique_lock lock(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    held_ = false;
    return 0;
  }
  // Whether a wait began within the (generous) time.
  bool awaitHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return held_; });
  }
  void open(bool open) {
    std::lock_guard lock(mutex_);
    open_ = open;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool open_ = false;
};

// A stop asked from another thread while a command runs returns while the
// command is still held; once it ends it is answered, and the run ends
// before the next read.
TEST(WorkerEnd, AStopAskedDuringACommandLetsItEndAndBeAnswered) {
  auto buffer = std::make_shared<logging::LogBuffer>();
  CalibrationWorker worker(buffer);
  HeldWaits executor;
  // Twice: the request of the first run does not stop the second.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    auto task = std::make_shared<WaitingTask>();
    std::promise<void> ended;
    const QMetaObject::Connection seen =
        QObject::connect(&worker, &CalibrationWorker::stopped, [&] { ended.set_value(); });
    executor.open(false);
    worker.setExecutor(&executor);
    worker.setTask(task);
    worker.start();
    ASSERT_TRUE(executor.awaitHeld());
    std::promise<void> asked;
    std::thread stopper([&] {
      worker.requestStop();
      asked.set_value();
    });
    // A stop that waited for the command would not return before the gate
    // opens (and the test would end there).
    const bool returned = asked.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the stop waited for the running command";
    {
      std::lock_guard lock(task->mutex);
      EXPECT_TRUE(task->answers.empty()) << "the command is still held";
    }
    executor.open(true);
    stopper.join();
    ended.get_future().wait();
    worker.stop();
    worker.clearTask();
    QObject::disconnect(seen);
    EXPECT_EQ(task->reads.load(), 1);
    std::lock_guard lock(task->mutex);
    EXPECT_EQ(task->answers, std::vector<std::string>{"0"});
  }
}

TEST(WorkerEnd, TellsWhetherItsLineFailed) {
  auto buffer = std::make_shared<logging::LogBuffer>();
  CalibrationWorker worker(buffer);
  EndOfScript executor;
  for (const bool fails : {true, false, true}) {
    SCOPED_TRACE(fails ? "a failed line" : "the end of a script");
    std::promise<void> ended;
    // Direct: the signal comes on the worker's thread.
    const QMetaObject::Connection seen =
        QObject::connect(&worker, &CalibrationWorker::stopped, [&] { ended.set_value(); });
    worker.setExecutor(&executor);
    worker.setTask(std::make_shared<EndingTask>(fails));
    worker.start();
    ended.get_future().wait();
    EXPECT_EQ(worker.endedOnLineError(), fails);
    worker.stop();
    worker.clearTask();
    QObject::disconnect(seen);
  }
  bool failure = false;
  while (!buffer->isEmpty())
    if (buffer->takeFront()->text() == "communication exception") failure = true;
  EXPECT_TRUE(failure) << "the failed line's reason reaches the log";
}

}  // namespace
}  // namespace korva_cal_test
