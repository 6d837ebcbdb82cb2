// A close asked the moment a step of the window takes it (disables it), for
// the tests of a close that comes while the step runs: posted then, the
// close is handled by the first turn of the events the step runs beside,
// before the step's own end, which is posted later, however quick the step.
#pragma once
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

namespace shell_test {

// While it lives, posts `close` once, when `window` is disabled and `ready`
// holds (a disable before that, by another step, is passed over).
class CloseWhenTaken : public QObject {
 public:
  CloseWhenTaken(
      QWidget& window, std::function<void()> close, std::function<bool()> ready = [] { return true; })
      : window_(window), close_(std::move(close)), ready_(std::move(ready)) {
    window_.installEventFilter(this);
  }
  ~CloseWhenTaken() override { window_.removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!posted_ && watched == &window_ && event->type() == QEvent::EnabledChange && !window_.isEnabled() && ready_()) {
      posted_ = true;
      QMetaObject::invokeMethod(
          this, [this] { close_(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QWidget& window_;
  std::function<void()> close_;
  std::function<bool()> ready_;
  bool posted_ = false;
};

}  // namespace shell_test
