// The demo system's structural changes in the background: each launcher
// hands one system-model call to a worker thread and keeps the GUI in the
// busy dialog's modal loop until the worker queued "close"; the worker
// touches only the model and its launch record. Also the clearing of the
// demo tree after a failed import and the sample-generator mode of the
// whole demo system.
#include <QTreeView>
#include <system_error>

#include "exq/system_model.h"
#include "shell/tree_item_index.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "support/shell_loggers.h"
#include "views/tree_view_model.h"
#include "widgets/progress_animation.h"
#include "xpugi/serialize.h"

// Runs one change of the simulated system off the GUI thread and gives its callers a plain
// blocking call. The launchers for enclosures and boards take the model from the application data,
// move it with the affected items into a closure and pass that here. Their result comes back
// through a captured local, so this method must not return while the worker can still write to it.
// Clearing the tree and setting the sample generator run directly on the calling thread instead.
void VxMainWindow::runDemoChange(const char* message, std::function<void()> work) {
  ProgressAnimation* dialog = createProgressAnimation("System", message, 1, this);
  // The record the worker owns: the hook, copied, and the change with what
  // it holds; both are released on the worker when it is done.
  std::function<void()> hook = demoEditHook_;
  // Shared with the worker by reference, so it has to live until the dialog's loop has ended.
  std::int32_t code = 0;
  std::thread* worker = startProgressWorker(
      dialog,
      [hook = std::move(hook), work = std::move(work)]() mutable {
        if (hook) hook();
        work();
        // Destroys the closure on this thread before the worker reports its end, so references it
        // still holds are not left for the GUI thread to drop.
        work = nullptr;
        return std::int32_t{0};
      },
      code);
  if (!worker) {
    execProgressAnimation(nullptr, dialog);
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "no worker thread for the demo change");
  }
  execProgressAnimation(worker, dialog);
  // The worker's body returns 0, so another value comes from outside it. It is logged and not
  // thrown: callers return whatever their result holds by then, possibly null.
  if (code != 0) UNI_LOG(olv, error) << "The demo change '" << message << "' failed (" << code << ")";
}

// Returns the item the model made, or null without a model, in which case no dialog opens.
exq::SystemTreeItemPtr VxMainWindow::addEnclosureInBackground(exq::SystemTreeItemPtr root,
                                                              const exq::EnclosureListItem& picked) {
  exq::SystemTreeItemPtr made;
  std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!model) return made;
  runDemoChange("Adding enclosure to simulation.",
                [&made, model = std::move(model), root = std::move(root), entry = picked]() mutable {
                  exq::SystemTreeItemPtr result;
                  model->addSimulatedEnclosure(result, root, entry);
                  // Written once the model call has returned; if that call throws, the caller's
                  // pointer stays null.
                  made = std::move(result);
                  // The item goes before the model. If the window has switched models meanwhile,
                  // this may be the last reference, and the old model then ends here on the
                  // worker.
                  root.reset();
                  model.reset();
                });
  return made;
}

exq::SystemTreeItemPtr VxMainWindow::changeEnclosureTypeInBackground(exq::SystemTreeItemPtr enclosure,
                                                                     const exq::EnclosureListItem& picked) {
  exq::SystemTreeItemPtr made;
  std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!model) return made;
  runDemoChange("Changing enclosure type.",
                [&made, model = std::move(model), enclosure = std::move(enclosure), entry = picked]() mutable {
                  made = model->replaceSimulatedEnclosure(enclosure, entry);
                  enclosure.reset();
                  model.reset();
                });
  return made;
}

exq::SystemTreeItemPtr VxMainWindow::addBoardInBackground(exq::SystemTreeItemPtr slot,
                                                          const exq::BoardListItem& picked) {
  exq::SystemTreeItemPtr made;
  std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  // Checked before the picked entry's description is turned into text.
  if (!model) return made;
  // The listing node as the model reads a board description.
  const std::string description = xpugi::documentToString(picked.description(), false);
  runDemoChange("Adding board to simulation.",
                [&made, model = std::move(model), slot = std::move(slot), name = picked.name(), description]() mutable {
                  exq::SystemTreeItemPtr result;
                  model->addSimulatedBoard(result, slot, name, description);
                  made = std::move(result);
                  slot.reset();
                  model.reset();
                });
  return made;
}

// Hands back what the model returns for the removal, or null when there is no model.
exq::SystemTreeItemPtr VxMainWindow::removeBoardInBackground(exq::SystemTreeItemPtr board) {
  exq::SystemTreeItemPtr left;
  std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!model) return left;
  runDemoChange("Removing board from simulation.",
                [&left, model = std::move(model), board = std::move(board)]() mutable {
                  left = model->removeSimulatedBoard(board);
                  board.reset();
                  model.reset();
                });
  return left;
}

void VxMainWindow::removeEnclosureInBackground(exq::SystemTreeItemPtr root, exq::SystemTreeItemPtr enclosure) {
  std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!model) return;
  runDemoChange("Removing enclosure from simulation.",
                [model = std::move(model), root = std::move(root), enclosure = std::move(enclosure)]() mutable {
                  model->removeSimulatedEnclosure(root, enclosure);
                  enclosure.reset();
                  root.reset();
                  model.reset();
                });
}

// Empties the view's rows below the simulation root but keeps the root row itself, so the row
// numbers of this loop stay valid. A root with 3 children gets removeRows(0, 3).
void VxMainWindow::clearDemoTree() {
  const QModelIndex top;
  for (int row = 0; row < demoTreeModel_->rowCount(top); ++row) {
    const QModelIndex at = demoTreeModel_->index(row, 0, top);
    const exq::SystemTreeItemPtr item = itemAtIndex(at);
    if (item && item->getType() == exq::item_type::kRoot && item->getBranch() == exq::BRANCH_SIMULATION)
      demoTreeModel_->removeRows(0, demoTreeModel_->rowCount(at), at);
  }
  // The board count lives in the model, not in the rows, and is reset separately.
  if (const std::shared_ptr<exq::SystemModel> model = appData_.systemModel()) model->resetDemoBoardCount();
}

// Boards and controllers whose SimType already equals the mode are left alone, so repeating a mode
// does not mark the demo system modified. A missing root is ignored by the walk.
void VxMainWindow::setDemoSampleGenerator(const std::string& mode) {
  if (const std::shared_ptr<exq::SystemModel> model = appData_.systemModel())
    applySimTypeToSubtree(model->getDemoRootItem(), mode);
}
