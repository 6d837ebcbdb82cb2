// The EEPROM restore's worker against the GUI thread: the worker makes the
// model call and posts the busy dialog's close while the GUI thread runs the
// dialog's loop and a timer repaints the parent; the result and what the
// model kept are read only after the join. The ThreadSanitizer build sees
// any access the hand-over leaves open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <string>
#include <thread>

#include "exq/system_model.h"
#include "exq/system_tree_item.h"
#include "shell/eeprom_backup_helper.h"

namespace {

using namespace std::chrono_literals;

// The board takes its time and refuses; what it was asked is kept for the
// test, written on the worker.
class SlowBoardModel : public exq::SystemModel {
 public:
  SlowBoardModel() : SystemModel(false) {}
  std::int32_t restoreBaseEepromBackup(std::int32_t board) override {
    std::this_thread::sleep_for(30ms);
    askedBoard = board;
    return 4007;
  }
  std::int32_t restoreConEepromBackup(std::int32_t board) override {
    askedBoard = board + 100;
    return 0;
  }
  std::int32_t askedBoard = -1;
};

TEST(EepromWorker, TheResultComesBackAfterTheJoin) {
  QWidget parent;
  parent.show();
  SlowBoardModel model;
  auto board = std::make_shared<exq::DeviceItem>();
  board->setBoardId(3);
  const struct {
    int mode;
    std::int32_t askedBoard;
    const char* outcome;
  } cases[] = {
      {EepromBackupHelper::kAutoRestoreBase, 3, "Failed to write data to the base EEPROM!"},
      {EepromBackupHelper::kAutoRestoreConnector, 103, "Restore finished."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    model.askedBoard = -1;
    std::string outcome;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      parent.update();
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || std::string(modal->metaObject()->className()) == "ProgressAnimation") return;
      for (QLabel* label : modal->findChildren<QLabel*>()) outcome += label->text().toStdString();
      modal->close();
    });
    user.start(2);
    EepromBackupHelper().runEepromRestore(&parent, board, c.mode, model);
    user.stop();
    EXPECT_EQ(model.askedBoard, c.askedBoard);
    EXPECT_NE(outcome.find(c.outcome), std::string::npos) << outcome;
  }
}

}  // namespace
