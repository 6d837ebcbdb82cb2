// The explorer's busy dialog and its one pattern for long actions: the GUI
// thread runs the dialog's modal loop while a worker thread does the work,
// and the worker ends the loop with a queued "close". Two faces: an
// animated circle above a message (mode 1), or a bar that advances one
// step a second with a line of text (mode 0).
#pragma once
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "vmpxi_api_codes.h"

class QLabel;
class QMovie;
class QProgressBar;
class QTimer;

class ProgressAnimation : public QDialog {
  Q_OBJECT
 public:
  ProgressAnimation(const QString& title, const QString& message, int mode, QWidget* parent);
  ~ProgressAnimation() override;

  // Whether the program closed the dialog, perhaps before its modal loop
  // ran (a fast worker).
  bool closeRequested() const { return closeRequested_; }

 signals:
  void doSetMsgSig(const QString& Msg);

 private slots:
  void initProgBar(int pos, int min, int max);
  void initProgText(QString text);

 public slots:
  // These five may be called from any thread: they reach the widgets
  // through queued calls.
  void initProg(int pos, int min, int max, QString text);
  void showProgBar();
  void hideProgBar();
  void stopT();
  void startT();
  // One tick of the timer.
  void progessT();
  // Shows the dialog and processes events until it has painted once, at
  // most 2 s (a window that is never mapped never paints).
  void show();
  void doSetMsgSlot(const QString& Msg);

 protected:
  // Escape emits accepted without closing; other keys are swallowed.
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // A close from the window system is refused: the work is still running.
  void closeEvent(QCloseEvent* event) override;

 private:
  QMovie* movie_ = nullptr;
  QLabel* pic_ = nullptr;
  QLabel* text_ = nullptr;
  QProgressBar* progBar_ = nullptr;
  QLabel* progText_ = nullptr;
  bool painted_ = false;
  bool closeRequested_ = false;
  // Set by initProg on any thread, advanced by the timer on the GUI thread.
  std::atomic<int> ticks_{0};
  int mode_;
  QTimer* timer_ = nullptr;
};

// Not yet shown; the caller hands it to execProgressAnimation.
ProgressAnimation* createProgressAnimation(const char* title, const char* message, int mode, QWidget* parent);
// Runs the dialog's modal loop, deletes the dialog, then joins and deletes
// the worker; both are owned from the call on. A null worker (one that
// could not start) deletes the dialog without a modal loop.
void execProgressAnimation(std::thread* worker, ProgressAnimation* dialog);
// Shown without a modal loop and painted once; a child of `parent`, which
// destroys it.
ProgressAnimation* showProgressAnimation(const char* title, const char* message, int mode, QWidget* parent);

// What the result slot holds when the work threw, or when no worker thread
// could be started (the device library's internal-exception code, which the
// status messages name).
inline constexpr std::int32_t kProgressWorkFailed = ERR_INTERNAL_EXCEPTION;

// The worker of the pattern: runs `work` on a new thread and stores its code
// in `result`, or kProgressWorkFailed when it throws; the thread's frame
// posts "close" to the dialog whatever happens. Null, with `result` set to
// kProgressWorkFailed, when the thread cannot start. The caller reads
// `result` only after execProgressAnimation returned.
std::thread* startProgressWorker(ProgressAnimation* dialog, std::function<std::int32_t()> work, std::int32_t& result);
