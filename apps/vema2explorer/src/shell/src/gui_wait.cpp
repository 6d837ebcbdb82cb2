// The GUI thread's waits over a nested event loop.
#include "shell/gui_wait.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <exception>
#include <thread>

namespace vema2explorer {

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
