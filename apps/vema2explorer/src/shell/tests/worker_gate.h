// A step of the window held on its worker by the test, for the window
// tests that check the window answers through a long step without a clock:
// the step calls `hold` where it would do its work, and the GUI thread lets
// it go once it has painted the watched widget again while the step stood
// held. A step done on the GUI thread in one go holds nothing (it is told),
// and a GUI thread that waits for the step never paints, so the hold ends
// at its patience, unopened.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace shell_test {

class WorkerGate : public QObject {
 public:
  // Generous: a loaded machine may take long to paint; a GUI thread that
  // waits for the held step never does.
  static constexpr std::chrono::seconds kPatience{30};
  // Paints of the watched widget while held before the step is let go.
  static constexpr int kPaintsWhileHeld = 3;

  explicit WorkerGate(QWidget* watched) : watched_(watched) {
    watched_->installEventFilter(this);
    QObject::connect(&turns_, &QTimer::timeout, this, [this] { turn(); });
    turns_.start(5);
  }
  ~WorkerGate() override {
    turns_.stop();
    if (watched_) watched_->removeEventFilter(this);
    open();
  }

  // On the step's thread: returns once the GUI thread let the step go, or
  // after the patience.
  void hold() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (QThread::currentThread() == qApp->thread()) {
      ++holds_.onTheGuiThread;
      ++holds_.ended;
      return;
    }
    ++holds_.held;
    held_ = true;
    if (!changed_.wait_for(lock, kPatience, [this] { return opened_; })) ++holds_.timedOut;
    held_ = false;
    opened_ = false;
    ++holds_.ended;
  }

  // What the holds saw, read once the step is done: every hold was on
  // another thread and let go by the GUI thread after it painted again.
  struct Holds {
    int held = 0;
    // Those that returned, on whichever thread.
    int ended = 0;
    int onTheGuiThread = 0;
    int timedOut = 0;
  };
  Holds holds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return holds_;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == watched_ && event->type() == QEvent::Paint && isHeld()) {
      ++paintsThisHold_;
      paintAsked_ = false;
    }
    return false;
  }

 private:
  bool isHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_ && !opened_;
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_) opened_ = true;
    changed_.notify_all();
  }
  // A turn of the GUI thread's event loop: while the step is held, asks
  // for a paint, and lets the step go once it came often enough.
  void turn() {
    if (!isHeld()) {
      paintsThisHold_ = 0;
      return;
    }
    if (paintsThisHold_ >= kPaintsWhileHeld) {
      paintsThisHold_ = 0;
      open();
      return;
    }
    if (!paintAsked_ && watched_) {
      paintAsked_ = true;
      watched_->update();
    }
  }

  QPointer<QWidget> watched_;
  QTimer turns_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool opened_ = false;
  Holds holds_;
  int paintsThisHold_ = 0;
  bool paintAsked_ = false;
};

// The step, `what`, was held once, off the GUI thread, and let go by it.
inline void expectHeldOnceOffTheGuiThread(const WorkerGate& gate, const char* what) {
  const WorkerGate::Holds holds = gate.holds();
  EXPECT_EQ(holds.onTheGuiThread, 0) << what << " ran on the GUI thread";
  EXPECT_EQ(holds.held, 1) << what;
  EXPECT_EQ(holds.timedOut, 0) << "the window did not paint while " << what << " was held";
}

}  // namespace shell_test
