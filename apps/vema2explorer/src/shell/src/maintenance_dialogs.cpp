/*
 * Runs the maintenance dialogs, one modal dialog per call. A call typically builds its dialog on
 * the stack, hands it the model and the tree item, blocks in exec() until it is closed and then
 * reads the outcome from the dialog while it still exists. The restart entries ask a question and
 * send a command instead, and the demo property editors write straight into the text of the tree
 * item. No state is kept here between calls; changes live in the model, the item or the returned
 * value.
 */
#include "shell/maintenance_dialogs.h"

#include <QFileDialog>
#include <memory>

#include "dialogs/channel_modules_dialog.h"
#include "dialogs/date_time_config_dialog.h"
#include "dialogs/dialog_logging.h"
#include "dialogs/dialog_set_con_eeprom.h"
#include "dialogs/dialog_set_device_eeprom.h"
#include "dialogs/dialog_set_eeprom.h"
#include "dialogs/dialog_versions.h"
#include "dialogs/enclosure_dialog.h"
#include "dialogs/fw_update_dialog.h"
#include "dialogs/fw_update_pro_dialog.h"
#include "dialogs/net_actions_dialog.h"
#include "dialogs/node_name_dialog.h"
#include "dialogs/remote_settings_dialog.h"
#include "dialogs/self_test_dialog.h"
#include "dialogs/sys_view_dialog.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "support/status_texts.h"

namespace {

// The three EEPROM entries differ only in their dialog and title.
template <class Dialog>
std::int32_t runEepromEntry(QWidget* parent, exq::IfSystemModel& model, const exq::SystemTreeItemPtr& item,
                            const char* title) {
  // The cast gives null both for a missing item and for one that is not a device, so the single
  // test below covers the two cases before the board's id is read.
  const std::shared_ptr<exq::DeviceItem> board = std::dynamic_pointer_cast<exq::DeviceItem>(item);
  if (!board) {
    vema2explorer::showNotifyMessage(title, "Invalid item selected!", parent);
    return MaintenanceDialogs::kInvalidItem;
  }
  Dialog dialog(parent);
  dialog.loadEepromData(&model, board, board->getBoardId());
  dialog.exec();
  // The outcome comes from the dialog's own result code, not from the return value of exec().
  return dialog.resultCode();
}

using NodeRestart = std::int32_t (exq::KorvaNodeUtilWrapper::*)();

// Returns true only when the user agreed and the command returned 0. False stands for a refusal as
// well as for a failure; only the failure shows a message, so callers need not report it again.
bool confirmAndRestart(QWidget* parent, exq::IfSystemModel& model, const char* question, NodeRestart restart,
                       const char* failure) {
  if (vema2explorer::askYesNo("Net Node", question, parent) != 3) return false;
  const std::shared_ptr<exq::KorvaNodeUtilWrapper> util = model.getCommandLayer();
  // Without a command layer no node is attached, as the layer itself says.
  const std::int32_t result = util ? ((*util).*restart)() : exq::command_result::kNotAttached;
  if (result == 0) return true;
  // The failure text ends in an open bracket, which is closed here after the error name: "Remote
  // System Restart Failed.  [" + name + "]". A new caller has to pass a text of the same form.
  vema2explorer::showErrorMessage("Error Information", failure + vema2explorer::uniOsalErrorName(result) + "]    ",
                                  parent);
  return false;
}

}  // namespace

std::int32_t MaintenanceDialogs::editBaseEeprom(QWidget* parent, exq::IfSystemModel& model,
                                                const exq::SystemTreeItemPtr& item) const {
  return runEepromEntry<CDialogSetEEPROM>(parent, model, item, "EEPROM Config");
}

std::int32_t MaintenanceDialogs::editConEeprom(QWidget* parent, exq::IfSystemModel& model,
                                               const exq::SystemTreeItemPtr& item) const {
  return runEepromEntry<CDialogSetCONEEPROM>(parent, model, item, "CON EEPROM Config");
}

std::int32_t MaintenanceDialogs::editPeripheralEeprom(QWidget* parent, exq::IfSystemModel& model,
                                                      const exq::SystemTreeItemPtr& item) const {
  return runEepromEntry<CDialogSetDeviceEEPROM>(parent, model, item, "Device EEPROM Config");
}

int MaintenanceDialogs::editEnclosureData(QWidget* parent, exq::IfSystemModel& model,
                                          const exq::SystemTreeItemPtr& item) const {
  // Null for a missing item and for one of another type. The conditions below are tested from left
  // to right, so front() is reached only for an enclosure that has at least one text; changing
  // their order would read from an empty list.
  const auto enclosure = std::dynamic_pointer_cast<exq::EnclosureItem>(item);
  // The standard enclosure keeps no data of its own; a longer name that
  // only begins like it is another type.
  if (!enclosure || enclosure->getTexts().empty() || enclosure->getTexts().front() == "Standard-Enclosure") {
    vema2explorer::showStatusMessage("System", 1100, parent);
    return 2;
  }
  CEnclosureDialog dialog(parent);
  dialog.setEnclosure(&model, item);
  dialog.exec();
  return dialog.getRefreshMode();
}

int MaintenanceDialogs::editDateTime(QWidget* parent, exq::IfSystemModel& model) const {
  DateTimeConfigDialog dialog(parent);
  dialog.setSystemModel(&model);
  // Here the caller gets the dialog's own exec() code, whereas the neighbouring editors return a
  // value asked from the dialog afterwards.
  return dialog.exec();
}

void MaintenanceDialogs::runFirmwareUpdate(QWidget* parent, exq::IfSystemModel& model,
                                           const exq::SystemTreeItemPtr& item) const {
  CFWUpdateDialog dialog(parent);
  dialog.setTarget(&model, item);
  dialog.exec();
}

void MaintenanceDialogs::runFirmwareUpdatePro(QWidget* parent, exq::IfSystemModel& model,
                                              const exq::SystemTreeItemPtr& item) const {
  CFWUpdateProDialog dialog(parent);
  dialog.setTarget(&model, item);
  dialog.exec();
}

void MaintenanceDialogs::runSelfTest(QWidget* parent, exq::IfSystemModel& model, const exq::SystemTreeItemPtr& item,
                                     bool factoryTest) const {
  CSelfTestDialog dialog(parent);
  dialog.setup(&model, item, factoryTest);
  dialog.exec();
}

bool MaintenanceDialogs::editIpSettings(QWidget* parent, exq::IfSystemModel& model,
                                        const exq::SystemTreeItemPtr& item) const {
  CRemoteSettingsDialog dialog(parent);
  dialog.setNodeInfo(&model, item);
  dialog.exec();
  // Tells whether the dialog reports a change, independently of the way it was closed.
  return dialog.changed();
}

std::string MaintenanceDialogs::askNodeName(QWidget* parent, const std::string& current) const {
  NodeNameDialog dialog(parent);
  dialog.setNodeName(current);
  dialog.exec();
  return dialog.newName();
}

bool MaintenanceDialogs::restartSystem(QWidget* parent, exq::IfSystemModel& model) const {
  return confirmAndRestart(parent, model, "Restart Remote System?", &exq::KorvaNodeUtilWrapper::restartSystem,
                           "Remote System Restart Failed.  [");
}

bool MaintenanceDialogs::restartServer(QWidget* parent, exq::IfSystemModel& model) const {
  return confirmAndRestart(parent, model, "Restart Remote Server?", &exq::KorvaNodeUtilWrapper::restartServer,
                           "Remote Server Restart Failed.  [");
}

int MaintenanceDialogs::chooseNodeAction(QWidget* parent, exq::IfSystemModel& model) const {
  CNetActionsDialog dialog(parent, model);
  dialog.exec();
  return dialog.action();
}

void MaintenanceDialogs::editChannelModules(QWidget* parent, const exq::SystemTreeItemPtr& item,
                                            const std::function<void()>& changed) const {
  CChannelModulesDialog dialog(parent);
  // Connected before setItem, so a change signalled while the dialog is being filled is passed on
  // too. The lambda holds the callback by reference, which is sound because the connection ends
  // before this method returns.
  const QMetaObject::Connection connection =
      QObject::connect(&dialog, &CChannelModulesDialog::channelModuleChanged, [&changed] {
        // The callback is optional; calling an empty std::function would throw.
        if (changed) changed();
      });
  dialog.setItem(item);
  dialog.exec();
  QObject::disconnect(connection);
}

// ---- Reports and help dialogs ----

void MaintenanceDialogs::showSystemOverview(QWidget* parent, exq::IfSystemModel& model, std::int32_t branch,
                                            const std::vector<SystemReportRow>& rows, bool extended) const {
  CSysViewDialog dialog(parent, &model);
  dialog.setReport(branch, rows, extended);
  dialog.set_pos(0, 0);
  dialog.exec();
}

// Loads the dialog, reads it back once before the user sees it and once after it closes, and
// compares the two readings. The caller gets the values and learns whether the file size was
// really altered.
MaintenanceDialogs::LoggingChoice MaintenanceDialogs::editLogging(QWidget* parent, const exq::LoggerSettings& model,
                                                                  const exq::LoggerSettings& pending,
                                                                  const std::function<void()>& collect) const {
  DialogLogging dialog(parent);
  dialog.loadSettings(model, pending);
  // What the dialog shows before the user touches it: the size as it
  // reads in whole megabytes.
  LoggingChoice shown{pending, false};
  // This first reading is the basis for sizeChanged. A pending size of one and a half megabytes
  // comes back as a whole number of megabytes, so a comparison with pending itself would report a
  // change the user never made.
  dialog.storeSettings(shown.values);
  const QMetaObject::Connection connection = QObject::connect(&dialog, &DialogLogging::collectData, [&collect] {
    if (collect) collect();
  });
  dialog.exec();
  QObject::disconnect(connection);
  // Starts again from pending, so a setting that storeSettings does not write keeps its pending
  // value.
  LoggingChoice choice{pending, false};
  dialog.storeSettings(choice.values);
  choice.sizeChanged = choice.values.cmdLogFileRotationSize != shown.values.cmdLogFileRotationSize;
  return choice;
}

void MaintenanceDialogs::showVersions(QWidget* parent, const std::vector<exq::SystemVersionEntry>& versions) const {
  DialogVersions dialog(parent);
  dialog.setVersions(versions);
  dialog.exec();
}

// ---- Demo property editors ----
namespace {

// The item's first text is the path of its data file: it is where the file dialog starts and what
// the choice replaces.
void selectDataFile(QWidget* parent, const exq::SystemTreeItemPtr& item, const char* title, const char* filter) {
  if (!item) return;
  const std::string current = item->getFirstText();
  const QString chosen = QFileDialog::getOpenFileName(parent, QObject::tr(title), QString::fromStdString(current),
                                                      QObject::tr(filter), nullptr, QFileDialog::DontUseNativeDialog);
  // A cancelled dialog returns an empty name. That and choosing the same file again both leave the
  // item untouched, so setText runs only for a real change.
  if (chosen.isEmpty() || chosen.toStdString() == current) return;
  item->setText(chosen.toStdString());
}

}  // namespace

void MaintenanceDialogs::selectCanDataFile(QWidget* parent, const exq::SystemTreeItemPtr& item) const {
  selectDataFile(parent, item, "Open CAN", "Data Files (*.csv *.CSV *.txt *.TXT);;All Files (*.*)");
}

void MaintenanceDialogs::selectNmeaDataFile(QWidget* parent, const exq::SystemTreeItemPtr& item) const {
  selectDataFile(parent, item, "Open NMEA File", "Data Files (*.csv *.CSV *.txt *.TXT *.nmea);;All Files (*.*)");
}

void MaintenanceDialogs::setConnectorBlock(const exq::SystemTreeItemPtr& item, const std::string& model) const {
  // Writes only when the name differs, so choosing the block already set does not touch the item;
  // a null item is ignored.
  if (item && item->getFirstText() != model) item->setText(model);
}

void MaintenanceDialogs::clearItemTexts(const exq::SystemTreeItemPtr& item) const {
  // An item that has no text is left alone, as is a null one, so clearing twice changes the item
  // once.
  if (item && !item->hasNoText()) item->clearTexts();
}
