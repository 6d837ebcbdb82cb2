// Between a tree model's rows and the system tree items they show: the
// item behind a row, and the row of an item (the look-up the window's demo
// editing uses to patch one row instead of rebuilding the tree).
#pragma once
#include <QModelIndex>

#include "exq/system_tree_item.h"

class CTreeViewModel;

// The item behind a row of a tree model; null for an invalid index.
exq::SystemTreeItemPtr itemAtIndex(const QModelIndex& index);
// The first row below `root`, depth first in row order, whose entry holds
// `item`; rows flagged as never having children are not descended into.
// Invalid when no row holds it, or for a null item.
QModelIndex findModelIndexOfItem(const CTreeViewModel& model, const QModelIndex& root,
                                 const exq::SystemTreeItemPtr& item);
