// The Qt item model behind a system tree view: one branch of the system
// model (the local, demo or remote system) as rows whose texts and icons
// are composed once, when the row is built, from the tree items. The model
// reads the items, it never changes them; GUI thread only. The rows a new
// or cleared branch replaces, and the items only they still hold (a large
// system's thousands), are let go of on a thread of the model's own, which
// its end waits for.
#pragma once
#include <QString>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "exq/system_tree_item.h"
#include "views/entry_model.h"

class QIcon;

namespace exq {
class SystemModel;
}

class TreeModelEntry {
 public:
  exq::SystemTreeItemPtr getItem() const { return item; }
  int childCount() const { return static_cast<int>(children.size()); }

  QString text;
  exq::SystemTreeItemPtr item;
  // One of the tree icons, which live for the whole run; null for none.
  const QIcon* icon = nullptr;
  TreeModelEntry* parent = nullptr;
  std::vector<std::unique_ptr<TreeModelEntry>> children;
  // The text as shown, translated under the translations of `shownFor`
  // (devicesLanguageGeneration; 0: not yet): the view asks for it again and
  // again, a keyboard search for every row at once.
  mutable QString shown;
  mutable std::uint64_t shownFor = 0;
};

class CTreeViewModel : public EntryModel<TreeModelEntry> {
  Q_OBJECT

 public:
  explicit CTreeViewModel(QObject* parent = nullptr);
  ~CTreeViewModel() override;

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // The whole model anew: one row, the branch's root item with its shown
  // subtree. False, the model unchanged, for a branch other than 1, 2, 3.
  bool resetBranch(const std::shared_ptr<exq::SystemModel>& model, int branch);
  // resetBranch in two halves, so that a large branch's rows are made off
  // the GUI thread: `prepareBranch` makes the row of the branch's root item
  // with its shown subtree, on any thread while nothing changes the items
  // (null for a branch other than 1, 2, 3; the rows below the root's
  // children are made on several threads); `installBranch` makes it the
  // model's one row (GUI thread; false, the model unchanged, for null), the
  // rows it replaces let go of off the GUI thread.
  static std::unique_ptr<TreeModelEntry> prepareBranch(const std::shared_ptr<exq::SystemModel>& model, int branch);
  bool installBranch(std::unique_ptr<TreeModelEntry> branchEntry);
  // The row of an entry the model holds.
  QModelIndex indexOfEntry(TreeModelEntry* entry) const { return parentIndexOf(entry); }
  // No rows (let go of off the GUI thread); when the branch's root item has children, the system model's
  // remote branch is emptied too. False as resetBranch.
  bool clearBranch(const std::shared_ptr<exq::SystemModel>& model, int branch);
  // A row for the item, last below the parent, even when the item is one
  // the rules hide. False, nothing changed, for an invalid parent or a
  // null item.
  bool appendItem(const QModelIndex& parent, const exq::SystemTreeItemPtr& item);
  // The row rebuilt from the item, its child rows removed and made anew
  // (announced as such, so that a view lets go of the old ones). False,
  // nothing changed, for an invalid index or a null item.
  bool updateItem(const QModelIndex& index, const exq::SystemTreeItemPtr& item);

 private:
  // The rows, which no index of the model reaches any more, destroyed on a
  // thread of their own.
  void letGo(std::vector<std::unique_ptr<TreeModelEntry>> rows);
  std::vector<std::future<void>> teardowns_;
};
