// The busy dialog's any-thread methods driven from a worker while the GUI
// thread runs the modal loop and paints: every call arrives, in order.
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <functional>

#include "gui_test_support.h"
#include "widgets/progress_animation.h"

namespace {

TEST(ProgressAnimationThreads, AWorkerDrivesTheDialogWhileItPaints) {
  ProgressAnimation* dialog = createProgressAnimation("Update", "x", 0, nullptr);
  auto* bar = dialog->findChild<QProgressBar*>("m_ProgBar");
  // Repaints all the time the worker runs.
  auto* painter = new QTimer(dialog);
  QObject::connect(painter, &QTimer::timeout, bar, [bar] { bar->repaint(); });
  painter->start(1);
  std::int32_t result = -1;
  std::thread* worker = startProgressWorker(
      dialog,
      [dialog] {
        for (int i = 0; i < 1000; ++i) {
          dialog->showProgBar();
          dialog->initProg(i % 7, 0, 10, QString("step %1").arg(i));
          dialog->startT();
          emit dialog->doSetMsgSig(QString("message %1").arg(i));
          dialog->stopT();
        }
        dialog->initProg(9, 0, 10, "last");
        emit dialog->doSetMsgSig("done");
        return 0;
      },
      result);
  ASSERT_NE(worker, nullptr);
  QString lastText, lastMessage;
  int lastValue = -1;
  // Read when the worker's close arrives: every call it made is queued
  // before it.
  struct OnClose : QObject {
    std::function<void()> read;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Close) read();
      return false;
    }
  } onClose;
  onClose.read = [&] {
    lastText = dialog->findChild<QLabel*>("m_ProgText")->text();
    lastMessage = dialog->findChild<QLabel*>("m_Text")->text();
    lastValue = bar->value();
  };
  dialog->installEventFilter(&onClose);
  execProgressAnimation(worker, dialog);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(lastText, "last");
  EXPECT_EQ(lastMessage, "done");
  EXPECT_EQ(lastValue, 9);
}

}  // namespace
