// The demo system and the API configuration in files: a demo file loaded
// or the local hardware imported into the demo system (each behind the busy
// dialog; an import names the boards it could not bring in), the demo or the hardware saved as a simulation file under
// a name the user picks (never over the configuration the device library reads), and the API configuration saved in
// place with the window's logger settings.
#include <QFileDialog>
#include <QStatusBar>
#include <QStringList>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exq/korva_cfg_handler.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "shell/config_file_paths.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "support/shell_loggers.h"
#include "support/status_texts.h"
#include "views/list_view_model.h"
#include "views/tree_view_model.h"
#include "widgets/progress_animation.h"

namespace {

// What getNrBoards answers without an attached node.
constexpr std::int32_t kNoNodeAttached = 5000;
constexpr std::int32_t kLoadFailedStatus = 501;
constexpr std::int32_t kImportFailedStatus = 500;
// askYesNo's answer for a confirmation.
constexpr int kYes = 3;
const char* const kFilter = "Config Files (*.xml)";

// One model call on a worker behind the busy dialog; its code after the join.
std::int32_t runModelCall(QWidget* parent, const char* message, std::function<std::int32_t()> call) {
  ProgressAnimation* dialog = createProgressAnimation("System", message, 1, parent);
  std::int32_t code = 0;
  std::thread* worker = startProgressWorker(dialog, std::move(call), code);
  execProgressAnimation(worker, dialog);
  return code;
}

// A model call that replaces the demo system, on a worker behind the busy
// dialog. Once it succeeded the worker makes the new demo branch's rows and
// the pickers of its root too, which the GUI thread then only puts in place:
// for a large system they took it 70 ms and more.
std::int32_t runDemoReplacement(QWidget* parent, const char* message, const std::shared_ptr<exq::SystemModel>& model,
                                std::function<std::int32_t()> call, std::unique_ptr<TreeModelEntry>& rows) {
  return runModelCall(parent, message, [model, call = std::move(call), &rows] {
    const std::int32_t code = call();
    if (code != 0) return code;
    rows = CTreeViewModel::prepareBranch(model, exq::BRANCH_SIMULATION);
    model->getModelListing(exq::item_type::kRoot);
    return code;
  });
}

// What a save kept as the configuration had it because the installed
// listing does not know it, for the status line after `saved`; `saved`
// alone when there is nothing of the kind.
QString savedStatus(const QString& saved, const std::shared_ptr<exq::KorvaCfgHandler>& handler) {
  if (!handler || handler->keptUnlisted().empty()) return saved;
  QStringList kept;
  for (const std::string& what : handler->keptUnlisted()) kept << QString::fromStdString(what);
  return saved + " " +
         QObject::tr("Unknown to the installed listing, kept as the file gave them: %1.").arg(kept.join(", "));
}

}  // namespace

void VxMainWindow::finishDemoReload(std::int32_t result, std::unique_ptr<TreeModelEntry> rows) {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (result == 0 && model) {
    if (rows)
      demoTreeModel_->installBranch(std::move(rows));
    else
      demoTreeModel_->resetBranch(model, exq::BRANCH_SIMULATION);
    // The pickers made are the root's, the row selected below.
    demoSelection_.branch = exq::BRANCH_SIMULATION;
    demoSelection_.kind = exq::item_type::kRoot;
    demoSelection_.enclosure.reset();
    fillPickerFilter();
    updatePickerState();
  }
  // Emptied while the worker ran (it may make the pickers anew).
  fillPickerList();
  QTreeView* tree = ui_.m_Tree_DemoView;
  tree->expandToDepth(1);
  tree->viewport()->update();
  const QModelIndex first = demoTreeModel_->index(0, 0, QModelIndex());
  if (first.isValid()) tree->setCurrentIndex(first);
  hdl_DemoTreeClicked();
  configurationChanged_ = true;
}

int VxMainWindow::hdl_LoadDemo() {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!model) return 0;
  const QString chosen =
      QFileDialog::getOpenFileName(this, tr("Select File to Load"), QString::fromStdString(model->getConfigFolder()),
                                   tr(kFilter), nullptr, QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return 0;
  const std::string fileName = chosen.toStdString();
  // The picker's rows point into the model's pickers, which the worker makes
  // anew.
  pickerListModel_->setItems({});
  std::unique_ptr<TreeModelEntry> rows;
  const std::int32_t result = runDemoReplacement(
      this, "Loading simulation config.", model,
      [model, fileName, hook = demoEditHook_] {
        if (hook) hook();
        return model->loadDemoConfiguration(fileName);
      },
      rows);
  finishDemoReload(result, std::move(rows));
  if (result != 0) {
    const std::string& problem = model->getConfigurationHandler()->problem();
    if (problem.empty())
      vema2explorer::showStatusMessage("System", kLoadFailedStatus, this);
    else
      vema2explorer::showErrorMessage("System",
                                      vema2explorer::statusMessageText(kLoadFailedStatus) + "\n" + problem + ".", this);
    ui_.m_MainStatus->showMessage(tr("Error loading demo configuration."));
  }
  return 0;
}

int VxMainWindow::hdl_ImportSystem() {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!model) return 0;
  const std::shared_ptr<exq::KorvaNodeUtilWrapper> layer = model->getCommandLayer();
  const std::int32_t boards = layer ? layer->getNrBoards() : kNoNodeAttached;
  // Without an attached node the count is no count: there is nothing to
  // import either.
  if (boards == 0 || boards == kNoNodeAttached) {
    vema2explorer::showNotifyMessage("System", "No hardware to import!", this);
    return 0;
  }
  pickerListModel_->setItems({});
  std::unique_ptr<TreeModelEntry> rows;
  const std::int32_t result = runDemoReplacement(
      this, "Importing hardware setup into simulation.", model,
      [model, hook = demoEditHook_] {
        if (hook) hook();
        return model->importLocalSystem();
      },
      rows);
  if (result == exq::model_result::kNothingToImport) {
    // Nothing of it could be made: the demo system stays as it was, and so
    // do the pickers the worker did not make anew.
    fillPickerList();
    vema2explorer::showNotifyMessage("System", "No hardware to import!", this);
    return 0;
  }
  if (result != 0) clearDemoTree();
  finishDemoReload(result, std::move(rows));
  if (result != 0) {
    vema2explorer::showStatusMessage("System", kImportFailedStatus, this);
    ui_.m_MainStatus->showMessage(tr("Hardware import failed."));
  } else if (const std::vector<std::string>& left = model->getNotImported(); !left.empty()) {
    QStringList boards;
    for (const std::string& board : left) boards << QString::fromStdString(board);
    vema2explorer::showNotifyMessage(
        "System",
        tr("Not every board could be imported into the demo system; these are not in it:\n%1")
            .arg(boards.join("\n"))
            .toStdString(),
        this);
  }
  return 0;
}

int VxMainWindow::saveSimulationFile(bool hardware) {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!model) return 0;
  const std::string folder = model->getConfigFolder();
  const std::string proposed = joinConfigPath(folder, "system_configuration.xml");
  const std::string protectedFile = joinConfigPath(folder, "vmpxi_api_config.xml");
  for (;;) {
    const QString chosen =
        QFileDialog::getSaveFileName(this, tr("Select File to Save"), QString::fromStdString(proposed), tr(kFilter),
                                     nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return 0;
    const std::string fileName = chosen.toStdString();
    if (isSameFile(fileName, protectedFile)) {
      vema2explorer::showNotifyMessage("Error",
                                       "Please select a different filename to save simulation-information.\r\n"
                                       "The selected file is needed for correct behaviour of the KORVA-System.\r\n",
                                       this);
      continue;
    }
    const std::int32_t result =
        hardware ? model->saveSystemConfiguration(fileName) : model->saveDemoConfiguration(fileName);
    if (result != 0) {
      UNI_LOG(olv, error) << "The simulation file '" << fileName << "' was not written (" << result << ")";
      const std::string& problem = model->getConfigurationHandler()->problem();
      vema2explorer::showErrorMessage(
          "System", tr("The simulation file was not saved.\n%1.").arg(QString::fromStdString(problem)).toStdString(),
          this);
      ui_.m_MainStatus->showMessage(tr("Simulation file not saved."));
    } else if (!model->getConfigurationHandler()->keptUnlisted().empty()) {
      ui_.m_MainStatus->showMessage(savedStatus(tr("Simulation file saved."), model->getConfigurationHandler()));
    }
    return 0;
  }
}

int VxMainWindow::hdl_SaveDemo() { return saveSimulationFile(false); }

int VxMainWindow::hdl_SaveSystem() { return saveSimulationFile(true); }

int VxMainWindow::hdl_SaveConfiguration() {
  saveApiConfigurationInPlace();
  return 0;
}

bool VxMainWindow::saveApiConfigurationInPlace() {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  exq::LoggerSettings* logger = model ? model->getLoggerSettings() : nullptr;
  if (!logger) return false;
  // A document that could not be used is rebuilt from the built-in
  // defaults: the user decides before it is written over.
  const std::shared_ptr<exq::KorvaCfgHandler>& handler = model->getConfigurationHandler();
  if (handler && handler->savingReplacesAFile()) {
    const QString question =
        tr("The configuration '%1' could not be used (%2).\nSaving writes the built-in defaults with your logger "
           "settings and demo system there and keeps the old file as '%1.bak'.\nSave the configuration?")
            .arg(QString::fromStdString(handler->path()), QString::fromStdString(handler->fallbackReason()));
    if (vema2explorer::askYesNo("System", question.toStdString(), this) != kYes) return false;
  }
  const LoggerSettingsSnapshot& kept = loggerSettingsSnapshot_;
  logger->cmdLogFile = kept.cmdLogFile;
  logger->logLevel = kept.logLevel;
  logger->logType = kept.logType;
  logger->logAppend = kept.logAppend;
  // Each size from its own: the snapshot keeps both.
  logger->logFileRotationSize = kept.logFileRotationSize;
  logger->cmdLogFileRotationSize = kept.cmdLogFileRotationSize;
  const std::int32_t result = model->saveApiConfiguration(std::string());
  if (result != 0) {
    // The changes stay marked, the logger settings' too now that the
    // model holds them: the close still offers to save them.
    configurationChanged_ = true;
    const std::string problem = handler ? handler->problem() : std::string();
    if (problem.empty())
      vema2explorer::showStatusMessage("System", result, this);
    else
      vema2explorer::showErrorMessage(
          "System", tr("The API configuration was not saved.\n%1.").arg(QString::fromStdString(problem)).toStdString(),
          this);
    ui_.m_MainStatus->showMessage(tr("API configuration not saved."));
    return false;
  }
  configurationChanged_ = false;
  ui_.m_MainStatus->showMessage(savedStatus(tr("API configuration saved."), handler));
  return true;
}

void VxMainWindow::writeSettings() {
  const std::string problem = appData_.writeSettings();
  if (problem.empty()) return;
  UNI_LOG(olv, error) << "The settings were not saved: " << problem;
  vema2explorer::showErrorMessage(
      "System", tr("The settings were not saved.\n%1.").arg(QString::fromStdString(problem)).toStdString(), this);
}
