// The GUI thread's waits over a nested event loop.
#include "shell/gui_wait.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <thread>

namespace vema2explorer {
namespace {

// How far the work beside the GUI thread stands back (nice steps): a
// tenth of the GUI thread's weight.
constexpr int kStandBack = 10;
constexpr int kLowestPriority = 19;

// The calling thread, and every thread it makes from now on (the device
// library's workers among them), yields the cores to the GUI thread. On two
// cores the start's workers (the library's, one per processor of the
// machine) kept the GUI thread waiting for a core 50 to 80 ms at a time,
// though it has little to do meanwhile; at a lower priority the GUI thread
// is run as soon as it wakes and the work takes every core it leaves.
void standBackForTheGuiThread() {
  const auto self = static_cast<id_t>(::gettid());
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, self);
  if (errno != 0) return;
  ::setpriority(PRIO_PROCESS, self, std::min(now + kStandBack, kLowestPriority));
}

}  // namespace

void waitWithEvents(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

void runBesideEvents(const std::function<void()>& work) {
  QEventLoop loop;
  std::exception_ptr failure;
  // The loop is told from the worker through its event queue: a quit
  // posted before the loop runs ends it at its first round.
  std::thread worker([&work, &loop, &failure] {
    standBackForTheGuiThread();
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  // The work's exception reaches the caller as if it had run here.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vema2explorer
