// The window's reports: the report package for service and support (built
// on a worker behind the busy dialog, then saved where the user wants it),
// the system overview and its report file, and the refresh of a board's
// temperature rows in the hardware tree.
#include <QFileDialog>
#include <QGuiApplication>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "shell/maintenance_dialogs.h"
#include "shell/report_package.h"
#include "shell/report_package_run.h"
#include "shell/tree_item_index.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "support/app_paths.h"
#include "support/shell_loggers.h"
#include "support/status_texts.h"
#include "uni/replace_file.h"
#include "views/tree_view_model.h"

namespace {

// Gives the modifier state as of the last event Qt handled, so callers read it before they open a
// dialog.
bool shiftHeld() { return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier); }

// Used on every way out of the package's saving: the error_code overload reports a missing or
// locked file without throwing, and that report is dropped. An empty path, from a run that made no
// file, is left alone.
void removeQuietly(const std::string& path) {
  if (path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Any branch but these three answers null, which reportRowsOf turns into an empty list instead of
// asking the model for a root.
exq::SystemTreeItemPtr reportRoot(exq::SystemModel& model, std::int32_t branch) {
  return branch == exq::BRANCH_SYSTEM || branch == exq::BRANCH_SIMULATION || branch == exq::BRANCH_REMOTE
             ? model.getRootItem(branch)
             : nullptr;
}

// The cast answers null both for a null root and for a root item of another type, so either gives
// no rows rather than a failure.
std::vector<SystemReportRow> reportRowsOf(const exq::SystemTreeItemPtr& root) {
  auto* item = dynamic_cast<exq::RootItem*>(root.get());
  return item ? item->getReportRows() : std::vector<SystemReportRow>{};
}

// What support needs, wherever the configuration lies: the configuration
// document, the device library's log files, system documents and saved
// self-test results, and the explorer's own log. The configuration's
// folder itself is not packed: beside the library it holds the library.
std::vector<report_package::PackageSource> reportSources(exq::SystemModel& model, const std::string& configFolder) {
  // Only this first source names a file in its third field; the folders below leave it empty.
  std::vector<report_package::PackageSource> sources{{configFolder, "", "vmpxi_api_config.xml"}};
  const std::shared_ptr<exq::KorvaNodeUtilWrapper> layer = model.getCommandLayer();
  const std::pair<const char*, const char*> libraryFolders[] = {
      {"Log", "LogFiles"}, {"SystemXML", "SystemXML"}, {"TestResults", "HWTest_Results"}};
  // A folder the library does not name is logged and left out, and the others are still packed.
  // Without a command layer all three are missing, which leaves two sources: the configuration
  // document and the explorer's own log.
  for (const auto& [kind, archiveFolder] : libraryFolders) {
    std::string folder;
    if (layer && layer->getApiFolder(kind, folder) == 0)
      sources.push_back({folder, archiveFolder, ""});
    else
      UNI_LOG(olv, warning) << "Report package: the device library names no " << kind << " folder";
  }
  sources.push_back({vema2explorer::resolveAppPath(vema2explorer::AppPathKind::Log).string(), "vema2explorer/log", ""});
  return sources;
}

}  // namespace

// Collects into a temporary file, asks for the target and saves there. The answer is 0 on every
// path, since failures are shown to the user here and not handed to the caller. Once collecting
// has returned, each way out must remove run.tempPath.
int VxMainWindow::hdl_ButtonClicked_Collect() {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!model) return 0;
  ReportPackageRun run;
  run.folder = model->getConfigFolder();
  run.sources = reportSources(*model, run.folder);
  const std::int32_t result = collectReportPackage(this, run);

  // Shown apart from the result's own message: the result alone decides below whether the user is
  // asked for a target.
  if (run.walkFailed)
    vema2explorer::showNotifyMessage("System", "Error!\nCannot collect the files for the report package!", this);
  if (result != report_package::kPacked) {
    removeQuietly(run.tempPath);
    vema2explorer::showStatusMessage("System", result, this);
    return 0;
  }
  const QString target = QFileDialog::getSaveFileName(this, tr("Select File to Save"),
                                                      QString::fromStdString(run.folder), tr("Package Files (*.zip)"));
  // A cancelled dialog answers an empty name; the finished package is then dropped without a
  // message.
  if (target.isEmpty()) {
    removeQuietly(run.tempPath);
    return 0;
  }
  // Saved beside an older package and renamed over it: a save that fails
  // leaves the older one whole and says why.
  const std::string targetPath = target.toStdString();
  // The temporary file has to last until this call returns. The error is kept first, so the file
  // is removed after a failed save as well, before the message is shown.
  const std::error_code error = saveReportPackage(this, run, targetPath);
  removeQuietly(run.tempPath);
  if (error)
    vema2explorer::showNotifyMessage(
        "System",
        "Error!\nCannot create package file in requested directory!\n" + uni::saveFailureText(targetPath, error) + ".",
        this);
  return 0;
}

// The hardware tree's current item wins over the demo tree's. With neither, the null item is
// passed on and showSystemReport chooses the branch itself.
int VxMainWindow::execShowSysReport() {
  exq::SystemTreeItemPtr item = currentHardwareItem();
  if (!item) item = currentDemoItem();
  showSystemReport(item);
  return 0;
}

// Unlike the overview, this needs a current hardware item; without one nothing is asked or
// written.
int VxMainWindow::execSaveSysReport() {
  if (const exq::SystemTreeItemPtr item = currentHardwareItem()) saveSystemReport(item);
  return 0;
}

// Expects the current item to be a row directly below a board, because the board is found as its
// parent.
int VxMainWindow::execUpdateTemperatures() {
  if (const exq::SystemTreeItemPtr item = currentHardwareItem()) updateTemperatures(item);
  return 0;
}

// Shows the overview of a whole branch: an item only serves to name the branch, and the rows come
// from that branch's root.
void VxMainWindow::showSystemReport(const exq::SystemTreeItemPtr& item) {
  const bool extended = shiftHeld();
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!model) return;
  // These defaults stand when there is no item and remoteNodeShown_ is neither 0 nor 1: the system
  // branch with no rows.
  std::int32_t branch = exq::BRANCH_SYSTEM;
  std::vector<SystemReportRow> rows;
  if (item) {
    branch = item->getBranch();
    rows = reportRowsOf(reportRoot(*model, branch));
  } else if (remoteNodeShown_ == 0) {
    rows = reportRowsOf(model->getRootItem(exq::BRANCH_SYSTEM));
  } else if (remoteNodeShown_ == 1) {
    branch = exq::BRANCH_REMOTE;
    rows = reportRowsOf(model->getRootItem(exq::BRANCH_REMOTE));
  }
  maintenance_->showSystemOverview(this, *model, branch, rows, extended);
}

void VxMainWindow::saveSystemReport(const exq::SystemTreeItemPtr& item) {
  // Read before the file dialog opens, since the key may well be released by the time the dialog
  // closes.
  const bool extended = shiftHeld();
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!model || !item) return;
  const QString file = QFileDialog::getSaveFileName(
      this, tr("Select File to Save"), QString::fromStdString(model->getConfigFolder()), tr("Config Files (*.txt)"));
  if (file.isEmpty()) return;
  // Only the item's branch is passed on, so the choice of row within a branch makes no difference
  // to this call.
  const std::int32_t result = model->saveSystemReport(file.toStdString(), item->getBranch(), extended);
  if (result == 0) return;
  UNI_LOG(olv, warning) << "The system report was not written to " << file.toStdString();
  // The log line above is written for every failure, but the user sees a message only when the
  // model can say what went wrong.
  const std::string& problem = model->reportProblem();
  if (!problem.empty())
    vema2explorer::showErrorMessage(
        "System", tr("The system report was not saved.\n%1.").arg(QString::fromStdString(problem)).toStdString(), this);
}

// Reads the sensor and value pairs of the item's parent board and writes the values over
// consecutive sibling rows. The first sensor's name finds the starting row; after that readings
// and rows are matched by position alone, so the rows must stand in the order of the readings.
// With readings T0, T1, T2 and the current row at T2, two moves up reach T0, and then three rows
// are written downwards.
void VxMainWindow::updateTemperatures(const exq::SystemTreeItemPtr& item) {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  // A null item, or one whose parent is not a device, gives a null board and ends the refresh
  // before the library is asked for anything.
  auto* board = item ? dynamic_cast<exq::DeviceItem*>(item->getParent()) : nullptr;
  if (!model || !board || !model->getCommandLayer()) return;
  const exq::KorvaNodeUtilWrapper::Temperatures pairs = model->getCommandLayer()->getTemperatures(board->getBoardId());
  const std::int32_t branch = board->getBranch();
  // Every branch other than the system branch is looked up in the remote model; the check below
  // then refuses it if the view shows a different model.
  CTreeViewModel* tree = branch == exq::BRANCH_SYSTEM ? localTreeModel_.get() : remoteTreeModel_.get();
  QModelIndex current = ui_.m_Tree_HardwareView->currentIndex();
  // Indexes of another model than the branch's are not written through.
  if (!current.isValid() || !tree || current.model() != tree) return;
  // Without readings the anchor is empty and neither loop changes a row.
  const std::string anchor = pairs.empty() ? std::string() : pairs.front().first;
  if (!anchor.empty()) {
    // Up to the first temperature row, at most as many rows as there are
    // readings.
    for (std::size_t moves = 0; moves < pairs.size(); ++moves) {
      const exq::SystemTreeItemPtr row = itemAtIndex(current);
      if (!row || row->name() == anchor) break;
      // Above the first row this asks for row -1, which gives an invalid index and ends the climb
      // at the top.
      const QModelIndex above = current.sibling(current.row() - 1, current.column());
      if (!above.isValid()) break;
      current = above;
      ui_.m_Tree_HardwareView->setCurrentIndex(current);
    }
  }
  for (const auto& [sensor, value] : pairs) {
    const exq::SystemTreeItemPtr row = itemAtIndex(current);
    if (!row) break;
    row->clearTexts();
    row->addText(value);
    // The item was changed in place, so the model has to be told which index now shows other text.
    tree->updateItem(current, row);
    const QModelIndex next = current.sibling(current.row() + 1, current.column());
    // With fewer rows than readings the remaining readings are dropped.
    if (!next.isValid()) break;
    current = next;
    ui_.m_Tree_HardwareView->setCurrentIndex(current);
  }
  if (branch == exq::BRANCH_SYSTEM || branch == exq::BRANCH_REMOTE) ui_.m_Tree_HardwareView->repaint();
}
