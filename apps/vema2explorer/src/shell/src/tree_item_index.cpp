// Depth-first search of a tree model's rows for the row of one item.
#include "shell/tree_item_index.h"

#include "views/tree_view_model.h"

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
