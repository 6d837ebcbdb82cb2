// Between a tree model's rows and the system tree items they show: the
// item behind a row, and the row of an item (the look-up the window's demo
// editing uses to patch one row instead of rebuilding the tree).
#pragma once
#include <QModelIndex>
#include <vector>

#include "exq/system_tree_item.h"

class CTreeViewModel;
class TreeModelEntry;

// The item behind a row of a tree model; null for an invalid index.
exq::SystemTreeItemPtr itemAtIndex(const QModelIndex& index);
// The first row below `root`, depth first in row order, whose entry holds
// `item`; rows flagged as never having children are not descended into.
// Invalid when no row holds it, or for a null item.
QModelIndex findModelIndexOfItem(const CTreeViewModel& model, const QModelIndex& root,
                                 const exq::SystemTreeItemPtr& item);
// Whether the hardware tree shows the item's row opened: a remote system,
// an enclosure (not an enclosure's information) or a KORVA3 controller.
bool opensInHardwareTree(const exq::SystemTreeItem& item);
// The entries of the subtree, `branch` included, in depth-first row order,
// whose items open in the hardware tree; on any thread, the entries not
// yet shown or not changed meanwhile.
std::vector<TreeModelEntry*> entriesOpenedInHardwareTree(TreeModelEntry& branch);
