// The worker's account of how its run ended, read on another thread as the
// application reads it once stopped() arrived: a failed line, or an end
// that was no failure.
#include <gtest/gtest.h>

#include <QtCore/QObject>
#include <atomic>
#include <chrono>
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

// Its waits take their time, and tell when one has begun.
class SlowWaits : public EndOfScript {
 public:
  std::int32_t executeCommandArg1(commands::CMD, std::int32_t arg, std::string&) override {
    waiting.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(arg));
    return 0;
  }
  std::atomic<bool> waiting{false};
};

// A stop asked from another thread while a command runs returns at once;
// the command ends and is answered, and the run ends before the next read.
TEST(WorkerEnd, AStopAskedDuringACommandLetsItEndAndBeAnswered) {
  auto buffer = std::make_shared<logging::LogBuffer>();
  CalibrationWorker worker(buffer);
  SlowWaits executor;
  // Twice: the request of the first run does not stop the second.
  for (int run = 0; run < 2; ++run) {
    auto task = std::make_shared<WaitingTask>();
    std::promise<void> ended;
    const QMetaObject::Connection seen =
        QObject::connect(&worker, &CalibrationWorker::stopped, [&] { ended.set_value(); });
    executor.waiting.store(false);
    worker.setExecutor(&executor);
    worker.setTask(task);
    worker.start();
    while (!executor.waiting.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto asked = std::chrono::steady_clock::now();
    std::thread([&] { worker.requestStop(); }).join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(100));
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
