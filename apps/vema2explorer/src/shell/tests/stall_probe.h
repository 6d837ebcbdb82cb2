// The longest the GUI thread stood still while it was watched, for the
// window tests that check the window answers through a long step.
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

#include "gui_test_support.h"

namespace shell_test {

// The longest the GUI thread may stand still; the sanitizers make its own
// work some three times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr qint64 kLongestStallMs = 200;
#else
constexpr qint64 kLongestStallMs = 50;
#endif

// The longest time between two turns of the GUI thread's event loop while
// it is watched: a timer due every 2 ms notes each gap. The part of a gap
// the thread stood ready but without a core is the machine's load (other
// tests beside this one), not a wait of the window, and is left out.
class StallProbe {
 public:
  StallProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { noteGap(); });
  }
  void watch() {
    longest_ = 0;
    since_.start();
    ready_ = gui_test::readyWithoutACoreMs();
    timer_.start(2);
  }
  qint64 stop() {
    timer_.stop();
    if (since_.isValid()) noteGap();
    since_.invalidate();
    return longest_;
  }

 private:
  void noteGap() {
    if (!since_.isValid()) return;
    const double ready = gui_test::readyWithoutACoreMs();
    const double gap = static_cast<double>(since_.restart()) - (ready - ready_);
    ready_ = ready;
    longest_ = std::max(longest_, static_cast<qint64>(gap));
  }
  QTimer timer_;
  QElapsedTimer since_;
  double ready_ = 0;
  qint64 longest_ = 0;
};

}  // namespace shell_test
