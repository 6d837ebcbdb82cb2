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
