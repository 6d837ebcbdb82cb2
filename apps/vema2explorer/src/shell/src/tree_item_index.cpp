// The item behind a row, and the depth-first search for the row of an item.
#include "shell/tree_item_index.h"

#include "views/tree_view_model.h"

exq::SystemTreeItemPtr itemAtIndex(const QModelIndex& index) {
  if (!index.isValid()) return nullptr;
  const auto* entry = static_cast<const TreeModelEntry*>(index.internalPointer());
  return entry ? entry->getItem() : nullptr;
}

QModelIndex findModelIndexOfItem(const CTreeViewModel& model, const QModelIndex& root,
                                 const exq::SystemTreeItemPtr& item) {
  if (!item) return QModelIndex();
  for (int row = 0; row < model.rowCount(root); ++row) {
    const QModelIndex index = model.index(row, 0, root);
    // Every index of the tree model points at its entry.
    if (static_cast<const TreeModelEntry*>(index.internalPointer())->getItem() == item) return index;
    if (model.flags(index) & Qt::ItemNeverHasChildren) continue;
    const QModelIndex below = findModelIndexOfItem(model, index, item);
    if (below.isValid()) return below;
  }
  return QModelIndex();
}

bool opensInHardwareTree(const exq::SystemTreeItem& item) {
  const std::string& name = item.name();
  const bool enclosure = name.find("Enclosure") != std::string::npos;
  return name.find("Remote System") != std::string::npos ||
         (enclosure && name.find("EnclosureInfo") == std::string::npos) ||
         (!enclosure && name.find("KORVA3 Controller") != std::string::npos);
}

std::vector<TreeModelEntry*> entriesOpenedInHardwareTree(TreeModelEntry& branch) {
  std::vector<TreeModelEntry*> opened;
  std::vector<TreeModelEntry*> pending{&branch};
  while (!pending.empty()) {
    TreeModelEntry* entry = pending.back();
    pending.pop_back();
    for (auto child = entry->children.rbegin(); child != entry->children.rend(); ++child)
      pending.push_back(child->get());
    if (entry->item && opensInHardwareTree(*entry->item)) opened.push_back(entry);
  }
  return opened;
}
