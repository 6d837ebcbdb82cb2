// The hardware tools dialog's run under ThreadSanitizer: a Self Test on an
// enclosure of four simulated boards while the GUI thread keeps repainting
// the result tree and reading its rows. The worker must leave the rows,
// the result model and the tree to the GUI thread.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "dialog_host_support.h"
#include "self_test_fixture.h"

// Debian's Qt is not instrumented: the sanitizer would see the memory its
// threads (the D-Bus connection's among them) pass through Qt's own locks
// as races. Interceptors called from uninstrumented code are left out; the
// accesses of the dialog, the result model and the worker, all compiled
// here, are still watched.
#if defined(__SANITIZE_THREAD__)
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
  return "ignore_noninstrumented_modules=1";
}
#endif

namespace {

using self_test::rowTexts;

// Far above any run here: a run still held then was never let go.
constexpr auto kPatience = std::chrono::seconds(30);

// The real model whose first board's check, once sent, is held on the
// worker until the test lets it go (or the patience ran out): the rows
// stand "IN PROGRESS" for as long as the test needs to see them painted.
class HeldCheckModel : public exq::SystemModel {
 public:
  HeldCheckModel() : SystemModel(false) {}
  std::int32_t hardwareCheck(std::int32_t board, std::string request) override {
    const std::int32_t code = SystemModel::hardwareCheck(board, std::move(request));
    std::unique_lock lock(mutex_);
    if (!held_) {
      held_ = true;
      released_.wait_for(lock, kPatience, [this] { return free_; });
    }
    return code;
  }
  void release() {
    std::lock_guard lock(mutex_);
    free_ = true;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  bool free_ = false;
};

class SelfTestThreadsTest : public dialog_host::SystemModelTest {
 protected:
  void SetUp() override {
    SystemModelTest::SetUp();
    dialog_host::configureEnclosures({4});
    auto held = std::make_unique<HeldCheckModel>();
    held_ = held.get();
    model_ = std::move(held);
    // The run's times are not what this test checks.
    model_->setEmulatedTimes(false);
    ASSERT_EQ(model_->initLocalSystem(true), 0);
    ASSERT_EQ(model_->buildSystemTree(exq::BRANCH_SYSTEM), 0);
  }

  HeldCheckModel* held_ = nullptr;
};

TEST_F(SelfTestThreadsTest, SelfTestOnFourBoardsWhileTheTreeRepaints) {
  const auto root = std::dynamic_pointer_cast<exq::RootItem>(model_->getRootItem(exq::BRANCH_SYSTEM));
  ASSERT_NE(root, nullptr);
  CSelfTestDialog dialog;
  dialog.setup(model_.get(), root->getEnclosure(0), false);
  ASSERT_EQ(rowTexts(dialog).size(), 4);
  dialog.show();
  QTreeView* tree = self_test::resultTree(dialog);
  tree->expandAll();
  // Repaints while the rows told the run in progress; the run is held
  // until two of them were made, so a GUI thread that waits for the run
  // (or rows that never tell it) holds it to the patience instead.
  int repaints = 0;
  QTimer repaint;
  QObject::connect(&repaint, &QTimer::timeout, [&] {
    tree->expandAll();
    tree->viewport()->repaint();
    if (rowTexts(dialog).filter("IN PROGRESS").size() == 4 && ++repaints == 2) held_->release();
  });
  repaint.start(2);
  QTest::mouseClick(self_test::button(dialog, "m_Btn_Perform"), Qt::LeftButton);
  repaint.stop();
  held_->release();
  EXPECT_GE(repaints, 2) << "the tree was repainted while the run went on";
  const QStringList rows = rowTexts(dialog);
  ASSERT_EQ(rows.size(), 4);
  for (int row = 0; row < 4; ++row) {
    EXPECT_TRUE(rows[row].startsWith(QString("Self Test@  Slot    %1(%2):  KORVA-4130-LV").arg(row + 2).arg(row)))
        << rows[row].toStdString();
    EXPECT_FALSE(rows[row].contains("IN PROGRESS")) << rows[row].toStdString();
    EXPECT_FALSE(self_test::childTexts(dialog, row).isEmpty()) << row;
  }
}

}  // namespace
