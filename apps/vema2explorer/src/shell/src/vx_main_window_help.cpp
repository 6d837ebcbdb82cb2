// The window's settings and help handlers: the settings dialog with its
// live theme and language, the logging dialog (the report package reached
// from it), the about boxes and the list of software versions, and the
// program's version and build texts the build gives.
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <string>
#include <vector>

#include "dialogs/dialog_settings.h"
#include "explorer_build_info.h"
#include "exq/korva_cfg_handler.h"
#include "exq/system_model.h"
#include "shell/maintenance_dialogs.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "support/status_texts.h"

namespace {

// The logging dialog edits sizes in whole megabytes.
constexpr std::uint64_t kBytesPerMegabyte = 1048576;

// The year of the maker's notice.
constexpr int kNoticeYear = 2026;

const char* const kProgramName = "VELMARIS Explorer";

}  // namespace

QString VxMainWindow::programVersion() { return QStringLiteral(KORVA_EXPLORER_VERSION); }

QString VxMainWindow::programBuildText() {
  return QStringLiteral("Revision: ") + QStringLiteral(KORVA_EXPLORER_REVISION) + QStringLiteral("\nHash: ") +
         QStringLiteral(KORVA_EXPLORER_HASH) + QStringLiteral("\n");
}

int VxMainWindow::hdl_HardwareSettings() {
  const bool shift = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
  // The application's interface source: the machine's adapters unless the
  // application data was given another.
  DialogSettings dialog(appData_.interfaceSource().get(), this);
  dialog.setOpenedWithShift(shift);
  dialog.setSimAsHardware(appData_.simAsHardware());
  dialog.setShowFactoryMenu(appData_.showFactoryMenu());
  dialog.setSettingsStore(&appData_.settings());
  dialog.setTranslationManager(appData_.translationManager());
  dialog.setLanguage(appData_.language());
  const NetworkSettings& current = appData_.networkSettings();
  dialog.setNetworkInterface(
      {current.enabled, current.interfaceIndex, current.address, current.netmask, current.interfaceName});

  const QMetaObject::Connection connections[] = {
      connect(&dialog, &DialogSettings::selectColorTheme, this, &VxMainWindow::selectColorTheme),
      connect(&dialog, &DialogSettings::showLogSettings, this, &VxMainWindow::hdl_HardwareLogging),
      connect(&dialog, &DialogSettings::selectLanguage, this, &VxMainWindow::selectLanguage),
  };
  const int result = dialog.exec();
  for (const QMetaObject::Connection& connection : connections) disconnect(connection);
  if (result != 1) return 0;
  const bool optionsChanged =
      dialog.simAsHardware() != appData_.simAsHardware() || dialog.showFactoryMenu() != appData_.showFactoryMenu();
  // The new start reads the configuration from its file again: what is not
  // saved is asked about first, as the close does, and a Cancel (or a save
  // that failed) leaves everything as it was.
  if (optionsChanged && !settleUnsavedChanges()) return 0;

  NetInterfaces chosen;
  dialog.networkInterface(chosen);
  appData_.setNetworkSettings({chosen.mode, chosen.index, chosen.address, chosen.netmask, chosen.name});
  selectLocalSystemLocked();
  appData_.setSimAsHardware(dialog.simAsHardware());
  appData_.setShowFactoryMenu(dialog.showFactoryMenu());
  if (optionsChanged) {
    appData_.saveNetworkSettings();
    // A new system model with the new simulation choice.
    accessLocalDevices();
    // The window shows the saved configuration again.
    configurationChanged_ = false;
  } else {
    resetKorvaNetNodes();
  }
  appData_.saveGeneralSettings();
  writeSettings();
  return 0;
}

int VxMainWindow::hdl_HardwareLogging() {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  const exq::LoggerSettings* offered = model ? model->getLoggerSettings() : nullptr;
  if (!offered) return 0;
  LoggerSettingsSnapshot& kept = loggerSettingsSnapshot_;
  exq::LoggerSettings pending = *offered;
  pending.cmdLogFile = kept.cmdLogFile;
  pending.logLevel = kept.logLevel;
  pending.logType = kept.logType;
  pending.logAppend = kept.logAppend;
  pending.logFileRotationSize = kept.logFileRotationSize;
  pending.cmdLogFileRotationSize = kept.cmdLogFileRotationSize;
  const MaintenanceDialogs::LoggingChoice choice =
      maintenance_->editLogging(this, *offered, pending, [this] { hdl_ButtonClicked_Collect(); });
  const exq::LoggerSettings& entered = choice.values;
  kept.cmdLogFile = entered.cmdLogFile;
  if (kept.cmdLogFile.find('.') == std::string::npos) kept.cmdLogFile += ".log";
  kept.logLevel = entered.logLevel;
  kept.logType = entered.logType;
  kept.logAppend = entered.logAppend;
  // One size for both logs, as the dialog offers one; a size left alone
  // keeps both as they were (the dialog shows whole megabytes only).
  if (choice.sizeChanged) {
    const std::uint64_t bytes = entered.cmdLogFileRotationSize / kBytesPerMegabyte * kBytesPerMegabyte;
    kept.cmdLogFileRotationSize = bytes;
    kept.logFileRotationSize = bytes;
  }
  return 0;
}

int VxMainWindow::hdl_HelpAbout() {
  std::vector<exq::SystemVersionEntry> versions;
  if (const std::shared_ptr<exq::SystemModel> model = appData_.systemModel()) model->getVersionList(versions);
  const QString api = versions.empty() ? " " + tr("N/A") : "V" + QString::fromStdString(versions.front().version);
  const QString title = tr("VELMARIS Explorer V%1").arg(programVersion());
  const QString body = tr("<p>Using KORVA API %1</p>"
                          "<p>Copyright &copy; %2 VELMARIS. All rights reserved.</p>"
                          "<p>The program is provided as is, without warranty of any kind.</p>")
                           .arg(api)
                           .arg(kNoticeYear);
  QMessageBox::about(this, tr("About VELMARIS Explorer ..."), "<h2>" + title + "</h2>" + body);
  return 0;
}

int VxMainWindow::hdl_HelpAboutQt() {
  QApplication::aboutQt();
  return 0;
}

int VxMainWindow::hdl_HelpVersions() {
  std::vector<exq::SystemVersionEntry> versions{{kProgramName, kProgramName, programVersion().toStdString(),
                                                 vema2explorer::flattenLineBreaks(programBuildText().toStdString())}};
  if (const std::shared_ptr<exq::SystemModel> model = appData_.systemModel()) model->getVersionList(versions);
  maintenance_->showVersions(this, versions);
  return 0;
}
