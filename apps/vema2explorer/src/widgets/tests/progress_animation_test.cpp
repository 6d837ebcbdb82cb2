// The busy dialog and the worker pattern under the X server: its window,
// the user's attempts to end it, the worker's close, the progress face's
// ticks and the bounded wait for the first paint.
#include "widgets/progress_animation.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "gui_test_support.h"

namespace {

// Runs the pattern; `act` runs on the GUI thread once the modal loop runs.
// A loop still running after 20 s is ended and the test fails.
void runPattern(ProgressAnimation* dialog, std::thread* worker, const std::function<void()>& act = {}) {
  auto* guard = new QTimer(dialog);
  guard->setSingleShot(true);
  QObject::connect(guard, &QTimer::timeout, dialog, [dialog] {
    ADD_FAILURE() << "the modal loop did not end";
    dialog->done(-1);
  });
  guard->start(20000);
  if (act) QTimer::singleShot(0, dialog, act);
  execProgressAnimation(worker, dialog);
}

// Translucent only where a compositing manager blends it (busy_dialog_screen_test.cpp).
TEST(ProgressAnimation, AFramelessWindowCentredOverItsParent) {
  QWidget parent;
  parent.setGeometry(100, 100, 800, 600);
  ProgressAnimation* dialog = createProgressAnimation("Busy", "Storing enclosure data", 1, &parent);
  EXPECT_EQ(dialog->objectName(), "DialogInProgress");
  EXPECT_EQ(dialog->size(), QSize(300, 100));
  EXPECT_EQ(dialog->pos(), QPoint(345, 365));
  EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(dialog->windowIcon().isNull());
  EXPECT_EQ(dialog->findChild<QLabel*>("m_Text")->text(), "Storing enclosure data");
  ASSERT_NE(dialog->findChild<QLabel*>("m_Pic")->movie(), nullptr);
  EXPECT_TRUE(dialog->findChild<QLabel*>("m_Pic")->movie()->isValid());
  EXPECT_TRUE(dialog->findChild<QProgressBar*>("m_ProgBar")->isHidden());
  delete dialog;

  ProgressAnimation* alone = createProgressAnimation("Busy", "x", 1, nullptr);
  EXPECT_EQ(alone->pos(), QPoint(0, 0)) << "without a parent the window system places it";
  delete alone;
}

TEST(ProgressAnimation, TheUserCannotEndItWhileTheWorkRuns) {
  std::atomic<bool> release{false};
  std::int32_t result = -1;
  ProgressAnimation* dialog = createProgressAnimation("Busy", "x", 1, nullptr);
  QSignalSpy accepted(dialog, &QDialog::accepted);
  std::thread* worker = startProgressWorker(
      dialog,
      [&] {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
      },
      result);
  ASSERT_NE(worker, nullptr);
  bool openAfterEscape = false, openAfterClose = false;
  runPattern(dialog, worker, [&] {
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::qWait(50);
    openAfterEscape = dialog->isVisible();
    dialog->windowHandle()->close();
    QTest::qWait(50);
    openAfterClose = dialog->isVisible();
    release = true;
  });
  EXPECT_TRUE(openAfterEscape);
  EXPECT_TRUE(openAfterClose);
  EXPECT_EQ(accepted.count(), 1) << "Escape emits accepted";
  EXPECT_EQ(result, 0);
}

TEST(ProgressAnimation, AWorkerDoneBeforeTheLoopStartsStillEndsIt) {
  std::atomic<bool> done{false};
  std::int32_t result = -1;
  ProgressAnimation* dialog = createProgressAnimation("Busy", "x", 1, nullptr);
  std::thread* worker = startProgressWorker(
      dialog,
      [&] {
        done = true;
        return 7;
      },
      result);
  ASSERT_NE(worker, nullptr);
  while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  runPattern(dialog, worker);
  EXPECT_EQ(result, 7);

  // The same when the GUI thread handles the close before the loop.
  done = false;
  dialog = createProgressAnimation("Busy", "x", 1, nullptr);
  worker = startProgressWorker(
      dialog,
      [&] {
        done = true;
        return 8;
      },
      result);
  while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  QTest::qWait(50);
  runPattern(dialog, worker);
  EXPECT_EQ(result, 8);
}

TEST(ProgressAnimation, AWorkThatThrowsEndsTheLoopWithAFailureCode) {
  std::int32_t result = 0;
  ProgressAnimation* dialog = createProgressAnimation("Busy", "x", 1, nullptr);
  std::thread* worker = startProgressWorker(
      dialog, []() -> std::int32_t { throw std::runtime_error("board gone"); }, result);
  ASSERT_NE(worker, nullptr);
  runPattern(dialog, worker);
  EXPECT_EQ(result, kProgressWorkFailed);
}

TEST(ProgressAnimation, WithoutAWorkerThereIsNoModalLoop) {
  ProgressAnimation* dialog = createProgressAnimation("Busy", "x", 1, nullptr);
  QPointer<ProgressAnimation> watched(dialog);
  // A loop would run this turn, which ends it; the dialog's end drops it.
  bool turned = false;
  QTimer::singleShot(0, dialog, [&turned, dialog] {
    turned = true;
    dialog->close();
  });
  execProgressAnimation(nullptr, dialog);
  EXPECT_FALSE(turned) << "a modal loop ran";
  EXPECT_TRUE(watched.isNull()) << "the dialog is deleted";
}

TEST(ProgressAnimation, TheProgressFaceAdvancesOnceASecondUpToItsMaximum) {
  ProgressAnimation* dialog = createProgressAnimation("Update", "x", 0, nullptr);
  auto* bar = dialog->findChild<QProgressBar*>("m_ProgBar");
  EXPECT_TRUE(dialog->findChild<QLabel*>("m_Text")->isHidden());
  std::vector<std::pair<int, qint64>> shown;
  QElapsedTimer clock;
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) { shown.emplace_back(value, clock.elapsed()); });
  dialog->show();
  clock.start();
  dialog->showProgBar();
  dialog->initProg(0, 0, 5, "t");
  dialog->startT();
  // At its maximum it stays: a tick more would show within the wait after.
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 5; }, 30000));
  QTest::qWait(1500);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(dialog->findChild<QLabel*>("m_ProgText")->text(), "t");
  std::vector<int> values;
  for (const auto& [value, at] : shown) values.push_back(value);
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5}));
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i].second - shown[i - 1].second, 900) << i;
  EXPECT_EQ(bar->value(), 5);

  // A start position: the next tick shows the one after it.
  dialog->stopT();
  dialog->initProg(3, 0, 10, "again");
  dialog->startT();
  QTest::qWait(50);
  EXPECT_EQ(bar->value(), 3);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 4; }, 30000));
  delete dialog;
}

TEST(ProgressAnimation, ShowWaitsForTheFirstPaintButNotForEver) {
  ProgressAnimation* painted = showProgressAnimation("Busy", "x", 1, nullptr);
  EXPECT_TRUE(painted->isVisible());
  delete painted;

  ProgressAnimation* never = createProgressAnimation("Busy", "x", 1, nullptr);
  // A window that gets no paint events, as one that is never mapped.
  never->setUpdatesEnabled(false);
  QElapsedTimer clock;
  clock.start();
  never->show();
  // The dialog's wait of 2 s for its first paint, and a generous patience
  // for a wait that never ends.
  EXPECT_GE(clock.elapsed(), 1900);
  EXPECT_LT(clock.elapsed(), 5 * 2000);
  delete never;
}

}  // namespace
