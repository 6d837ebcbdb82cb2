// The EEPROM backup and restore runs. The worker reads the backup file and
// makes the one system-model call; the GUI thread reads its result only
// after the join.
#include "shell/eeprom_backup_helper.h"

#include <QFileDialog>
#include <QString>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "support/shell_loggers.h"
#include "support/status_texts.h"
#include "widgets/progress_animation.h"

namespace {

// An internal system error: the item is no board.
constexpr std::int32_t kNoBoard = 7;
// The busy dialog shows the moving picture.
constexpr int kBusyFace = 1;

// Every mode but kBackupBase gets the connector panel text. eepromBackupWorker splits the modes
// the same way, so the dialog names the EEPROM that is really read.
const char* backupText(int mode) {
  return mode == EepromBackupHelper::kBackupBase ? "Backing up the content of the \nbase board EEPROM."
                                                 : "Backing up the content of the \nconnector panel EEPROM.";
}

// The default stands for kAutoRestoreConnector. A new restore mode needs its own case here and its
// own branch in eepromRestoreWorker.
const char* restoreText(int mode) {
  switch (mode) {
    case EepromBackupHelper::kRestoreBaseFromFile:
      return "Restoring the content of the\nbase board EEPROM from file.";
    case EepromBackupHelper::kRestoreConnectorFromFile:
      return "Restoring the content of the\nconnector panel EEPROM from file.";
    case EepromBackupHelper::kAutoRestoreBase:
      return "Auto Restore BaseBoard EEPROM started";
    default:
      return "Auto Restore Con-Panel EEPROM started";
  }
}

// The whole file, false when it cannot be read.
bool readBackupFile(const std::string& fileName, std::string& text) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  // The caller's text is replaced only on success. An empty file counts as read and gives an empty
  // text, because inserting nothing marks the string stream as failed and not the file stream.
  if (in.bad()) return false;
  text = content.str();
  return true;
}

// Runs on the worker thread.
std::int32_t eepromBackupWorker(exq::IfSystemModel& model, std::int32_t board, int mode, const std::string& folder) {
  return mode == EepromBackupHelper::kBackupBase ? model.backupBaseEeprom(board, folder)
                                                 : model.backupConEeprom(board, folder);
}

// Runs on the worker thread.
std::int32_t eepromRestoreWorker(exq::IfSystemModel& model, std::int32_t board, int mode, const std::string& fileName) {
  // The two automatic modes go first because they need no file: their fileName is empty, and
  // reading it would end the run with kEepromWriteFailed.
  if (mode == EepromBackupHelper::kAutoRestoreBase) return model.restoreBaseEepromBackup(board);
  if (mode == EepromBackupHelper::kAutoRestoreConnector) return model.restoreConEepromBackup(board);
  std::string text;
  // An unreadable file becomes a result code and a log line, not a message box, since this is not
  // the GUI thread. runEepromRestore shows the code after the join.
  if (!readBackupFile(fileName, text)) {
    UNI_LOG(olv, error) << "EEPROM restore: '" << fileName << "' cannot be read";
    return exq::command_result::kEepromWriteFailed;
  }
  return mode == EepromBackupHelper::kRestoreBaseFromFile ? model.restoreBaseEeprom(board, text)
                                                          : model.restoreConEeprom(board, text);
}

// The busy dialog over `parent` while `work` runs on its own thread; the
// work's code, or the progress pattern's when it threw or could not start.
std::int32_t runBehindBusyDialog(QWidget* parent, const char* text, std::function<std::int32_t()> work) {
  // The worker writes its code into this local by reference, so the function must not return
  // before execProgressAnimation has joined the thread. The dialog is created first because
  // starting the worker takes it as an argument.
  std::int32_t result = 0;
  ProgressAnimation* busy = createProgressAnimation("System", text, kBusyFace, parent);
  std::thread* worker = startProgressWorker(busy, std::move(work), result);
  execProgressAnimation(worker, busy);
  return result;
}

}  // namespace

void EepromBackupHelper::runEepromBackup(QWidget* parent, const exq::SystemTreeItemPtr& item, int mode,
                                         exq::IfSystemModel& model) const {
  // The cast gives null both for an empty item and for a tree item of another class, so one test
  // covers both before the board is used.
  const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(item);
  if (!board) {
    vema2explorer::showStatusMessage("System", kNoBoard, parent);
    return;
  }
  // The folder is asked for here, on the GUI thread, before the worker starts; file dialogs may
  // not run on the worker.
  const QString folder =
      QFileDialog::getExistingDirectory(parent, QObject::tr("Select Folder for Backup files"),
                                        QString::fromStdString(model.getConfigFolder()), QFileDialog::ShowDirsOnly);
  // A cancelled dialog returns an empty string; the run then ends without a message and without
  // touching the board.
  if (folder.isEmpty()) return;
  // Only the board's number goes to the worker, so the thread never touches the tree item.
  const std::int32_t boardId = board->getBoardId();
  // The model is captured by reference, which holds because this call returns only after the work
  // has ended. The folder is copied into the lambda as a std::string.
  const std::int32_t result = runBehindBusyDialog(
      parent, backupText(mode),
      [&model, boardId, mode, path = folder.toStdString()] { return eepromBackupWorker(model, boardId, mode, path); });
  if (result != 0)
    vema2explorer::showStatusMessage("System", result, parent);
  else
    vema2explorer::showNotifyMessage("Backup", "EEPROM Backup succesful", parent);
}

void EepromBackupHelper::runEepromRestore(QWidget* parent, const exq::SystemTreeItemPtr& item, int mode,
                                          exq::IfSystemModel& model) const {
  const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(item);
  if (!board) {
    vema2explorer::showStatusMessage("System", kNoBoard, parent);
    return;
  }
  // Stays empty for the automatic modes, which ask for no file and ignore the name in the worker.
  QString fileName;
  if (mode == kRestoreBaseFromFile || mode == kRestoreConnectorFromFile) {
    fileName = QFileDialog::getOpenFileName(parent, QObject::tr("Select File to Restore from"),
                                            QString::fromStdString(model.getConfigFolder()),
                                            QObject::tr("Backup Files (*.xml)"));
    // Cancelling the file dialog ends the run before any EEPROM is written.
    if (fileName.isEmpty()) return;
  }
  const std::int32_t boardId = board->getBoardId();
  const std::int32_t result =
      runBehindBusyDialog(parent, restoreText(mode), [&model, boardId, mode, path = fileName.toStdString()] {
        return eepromRestoreWorker(model, boardId, mode, path);
      });
  // Zero means success. Any other code, from the model, the file read or the progress pattern,
  // goes to the status message.
  if (result != 0)
    vema2explorer::showStatusMessage("EEPROM Restore", result, parent);
  else
    vema2explorer::showNotifyMessage("EEPROM Restore", "Restore finished.\nRestart Application to enable changes!",
                                     parent);
}
