// The demo tab's editing: a click in the demo tree chooses what the picker
// offers, Add puts the picked enclosure or board in place (or replaces the
// one there), Remove takes it out again, and a channel module change is
// shown. Each structural change runs behind the busy dialog
// (vx_main_window_demo_edits.cpp); the tree model's rows are patched here,
// after the worker was joined, instead of rebuilding the tree.
#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <pugixml.hpp>
#include <system_error>

#include "exq/system_model.h"
#include "shell/demo_picker_rules.h"
#include "shell/tree_item_index.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "support/shell_loggers.h"
#include "support/status_texts.h"
#include "views/list_view_model.h"
#include "views/tree_view_model.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace {

// The kind a board leaves to the slots it covers beside it.
constexpr std::int32_t kCoveredSlot = 12;

// The item itself when it is an enclosure, else its nearest enclosure
// above it; null for none.
exq::SystemTreeItem* enclosureOfItem(exq::SystemTreeItem* item) {
  for (exq::SystemTreeItem* at = item; at; at = at->getParent())
    if (at->getType() == exq::item_type::kEnclosure) return at;
  return nullptr;
}

// The shared pointer the enclosure's parent holds of it.
std::shared_ptr<exq::SystemTreeItem> sharedOf(exq::SystemTreeItem* item) {
  if (!item || !item->getParent()) return nullptr;
  for (const exq::SystemTreeItemPtr& child : item->getParent()->getChildren())
    if (child.get() == item) return child;
  return nullptr;
}

// The "EncFamily" its description names; empty when it names none.
std::string enclosureFamilyOf(const std::shared_ptr<exq::SystemTreeItem>& item) {
  const auto enclosure = std::dynamic_pointer_cast<exq::EnclosureItem>(item);
  if (!enclosure) return std::string();
  for (const exq::EnclosureOption& option : enclosure->getOptions())
    if (option.tag == "EncFamily") return option.value;
  const exq::XmlDocumentPtr description = enclosure->getDescription();
  if (!description) return std::string();
  const pugi::xpath_node family = xpugi::selectNode(*description, ".//EncFamily");
  return family ? xpugi::getChildText(family) : std::string();
}

std::string categoryOf(const exq::ModelPickerItem& entry) {
  if (const auto* board = dynamic_cast<const exq::BoardListItem*>(&entry)) return board->type;
  if (const auto* enclosure = dynamic_cast<const exq::EnclosureListItem*>(&entry)) return enclosure->slotCountText;
  return std::string();
}

}  // namespace

exq::ModelPickerItem* VxMainWindow::pickedEntry() const {
  const QModelIndex at = ui_.m_List_SystemItems->currentIndex();
  if (!at.isValid()) return nullptr;
  const auto* entry = static_cast<const ListModelEntry*>(at.internalPointer());
  return entry ? entry->picker : nullptr;
}

QModelIndex VxMainWindow::currentDemoIndex() {
  QModelIndex at = ui_.m_Tree_DemoView->currentIndex();
  if (at.isValid()) return at;
  at = demoTreeModel_->index(0, 0, QModelIndex());
  if (at.isValid()) ui_.m_Tree_DemoView->setCurrentIndex(at);
  return at;
}

int VxMainWindow::hdl_DemoTreeClicked() {
  const exq::SystemTreeItemPtr item = currentDemoItem();
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!item || !model) return 0;
  const std::int32_t branch = item->getBranch();
  const std::int32_t kind = item->getType();
  bool refresh = !(branch == demoSelection_.branch && kind == demoSelection_.kind && kind != 2);
  exq::SystemTreeItem* enclosure = enclosureOfItem(item.get());
  if (enclosure && enclosure != demoSelection_.enclosure.lock().get()) {
    demoSelection_.enclosure = kind == exq::item_type::kEnclosure ? item : sharedOf(enclosure);
    refresh = true;
  }
  demoSelection_.branch = branch;
  demoSelection_.kind = kind;
  if (refresh) {
    model->getModelListing(kind);
    fillPickerFilter();
    fillPickerList();
    if (branch == exq::BRANCH_SIMULATION) updatePickerState();
  }
  showEnclosurePicture(QString::fromStdString(enclosure ? enclosure->getFirstText() : std::string()));
  return 0;
}

void VxMainWindow::fillPickerFilter() {
  QComboBox* filter = ui_.m_Combo_SystemFilter;
  // The list is filled once, after the filter, not on every step here.
  const bool blocked = filter->blockSignals(true);
  filter->clear();
  if (const std::shared_ptr<exq::SystemModel> model = appData_.systemModel())
    for (const std::string& name : model->getFilterNames())
      filter->addItem(QString::fromStdString(name), QString::fromStdString(name));
  if (filter->count() > 0) filter->setCurrentIndex(0);
  filter->blockSignals(blocked);
}

void VxMainWindow::fillPickerList() {
  // Without a model there are no entries to choose from.
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!model) return;
  std::vector<exq::ModelPickerItem*> shown;
  const exq::ModelPickerList& entries = model->getPickerEntries();
  for (std::int64_t at = 0; at < entries.size(); ++at)
    if (exq::ModelPickerItem* entry = entries.at(at); entry && pickerEntryVisible(*entry)) shown.push_back(entry);
  pickerListModel_->setItems(shown);
  const QModelIndex first = pickerListModel_->index(0);
  if (first.isValid()) ui_.m_List_SystemItems->setCurrentIndex(first);
}

bool VxMainWindow::pickerEntryVisible(const exq::ModelPickerItem& entry) const {
  const demo_picker::FamilyScope scope = demo_picker::familyScopeOf(enclosureFamilyOf(demoSelection_.enclosure.lock()));
  demo_picker::Entry seen;
  seen.enclosure = entry.kind() == exq::ModelPickerItem::kEnclosure;
  seen.board = entry.kind() == exq::ModelPickerItem::kBoard;
  seen.name = entry.name();
  seen.category = categoryOf(entry);
  const QComboBox* filter = ui_.m_Combo_SystemFilter;
  return demo_picker::offers(scope, seen, filter->count() > 0, filter->currentText().toStdString());
}

int VxMainWindow::hdl_FilterSelectionChanged() {
  fillPickerList();
  return 0;
}

int VxMainWindow::hdl_ListSelectionChanged() {
  const std::int32_t kind = demoSelection_.kind;
  if (kind != exq::item_type::kRoot && kind != exq::item_type::kEnclosure) return 0;
  const QModelIndex at = ui_.m_List_SystemItems->currentIndex();
  if (at.isValid()) showEnclosurePicture(at.data(Qt::UserRole).toString());
  return 0;
}

int VxMainWindow::hdl_ListDoubleClicked() { return hdl_ButtonClicked_Add(); }

int VxMainWindow::hdl_ButtonClicked_Add() {
  UNI_LOG(olv, info) << "hdl_ButtonClicked_Add : " << 1;
  exq::ModelPickerItem* picked = pickedEntry();
  if (!picked) {
    UNI_LOG(olv, info) << "hdl_ButtonClicked_Add - invalid idx : " << 2;
    return 0;
  }
  const QModelIndex at = currentDemoIndex();
  const exq::SystemTreeItemPtr item = itemAtIndex(at);
  if (!item) {
    UNI_LOG(olv, info) << "hdl_ButtonClicked_Add - invalid idx : " << 3;
    return 0;
  }
  if (item->getBranch() != exq::BRANCH_SIMULATION) {
    UNI_LOG(olv, info) << "hdl_ButtonClicked_Add - invalid branch : " << 4;
    return 0;
  }
  if (!appData_.systemModel()) return 0;
  try {
    addOrReplaceAt(at, item, *picked);
  } catch (const std::system_error& error) {
    UNI_LOG(olv, error) << "hdl_ButtonClicked_Add - no worker : " << 5 << " " << error.what();
  }
  ui_.m_Tree_DemoView->viewport()->update();
  updatePickerState();
  return 0;
}

void VxMainWindow::addOrReplaceAt(const QModelIndex& at, const exq::SystemTreeItemPtr& item,
                                  exq::ModelPickerItem& picked) {
  const std::int32_t kind = item->getType();
  const auto* enclosureEntry = dynamic_cast<const exq::EnclosureListItem*>(&picked);
  const auto* boardEntry = dynamic_cast<const exq::BoardListItem*>(&picked);
  if (kind == exq::item_type::kRoot && enclosureEntry) {
    if (const exq::SystemTreeItemPtr made = addEnclosureInBackground(item, *enclosureEntry))
      demoTreeModel_->appendItem(at, made);
    configurationChanged_ = true;
    return;
  }
  if (kind == exq::item_type::kEnclosure && enclosureEntry) {
    const exq::SystemTreeItemPtr made = changeEnclosureTypeInBackground(item, *enclosureEntry);
    UNI_LOG(olv, info) << "hdl_ButtonClicked_Add - replace enclosure : " << 6;
    if (made) demoTreeModel_->updateItem(at, made);
    demoSelection_.enclosure.reset();
    configurationChanged_ = true;
    ui_.m_Tree_DemoView->collapse(at);
    return;
  }
  if ((kind == exq::item_type::kSlot || kind == exq::item_type::kBoard) && boardEntry) {
    const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
    if (kind == exq::item_type::kSlot && !model->canAddSimulatedBoard()) {
      vema2explorer::showNotifyMessage("Can not add simulated board.", "Maximum possible number of Boards reached.",
                                       this);
      return;
    }
    UNI_LOG(olv, info) << "hdl_ButtonClicked_Add - replace/insert board : " << 7;
    addBoardAt(at, item, *boardEntry);
    ui_.m_Tree_DemoView->collapse(at);
  }
}

void VxMainWindow::addBoardAt(const QModelIndex& at, const exq::SystemTreeItemPtr& slot,
                              const exq::BoardListItem& picked) {
  const std::int32_t clickedKind = slot->getType();
  // The slot's enclosure, held: the board's neighbours are looked up in it.
  const std::shared_ptr<exq::SystemTreeItem> enclosure = sharedOf(enclosureOfItem(slot.get()));
  const exq::SystemTreeItemPtr made = addBoardInBackground(slot, picked);
  demoSelection_.enclosure.reset();
  configurationChanged_ = true;
  if (!made) return;
  demoTreeModel_->updateItem(at, made);
  QModelIndex next = at.sibling(at.row() + 1, 0);
  const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(made);
  const auto* holder = dynamic_cast<const exq::EnclosureItem*>(enclosure.get());
  if (board && holder && board->getIntAttribute() > 1) {
    if (const std::shared_ptr<exq::SlotItem> beside = holder->findSlot(board->getSlot() + 1)) {
      refreshDemoTreeItem(beside);
      if (beside->getType() == kCoveredSlot) next = at.sibling(at.row() + 2, 0);
    }
  }
  demoTreeModel_->updateItem(at, made);
  if (next.isValid()) {
    ui_.m_Tree_DemoView->setCurrentIndex(next);
    const exq::SystemTreeItemPtr nextItem = itemAtIndex(next);
    demoSelection_.kind = nextItem ? nextItem->getType() : clickedKind;
  } else {
    demoSelection_.kind = clickedKind;
  }
}

int VxMainWindow::hdl_ButtonClicked_Remove() {
  const QModelIndex at = ui_.m_Tree_DemoView->currentIndex();
  const exq::SystemTreeItemPtr item = itemAtIndex(at);
  if (!item || item->getBranch() != exq::BRANCH_SIMULATION || !appData_.systemModel()) return 0;
  try {
    switch (item->getType()) {
      case exq::item_type::kRoot:
      case exq::item_type::kEnclosure: {
        const bool whole = item->getType() == exq::item_type::kRoot;
        const QModelIndex root = whole ? at : at.parent();
        const exq::SystemTreeItemPtr rootItem = itemAtIndex(root);
        removeEnclosureInBackground(rootItem, whole ? nullptr : item);
        ui_.m_Tree_DemoView->setCurrentIndex(root);
        if (whole)
          demoTreeModel_->removeRows(0, demoTreeModel_->rowCount(root), root);
        else
          demoTreeModel_->removeRows(at.row(), 1, root);
        demoSelection_.kind = exq::item_type::kRoot;
        demoSelection_.branch = exq::BRANCH_SIMULATION;
        demoSelection_.enclosure.reset();
        configurationChanged_ = true;
        break;
      }
      case exq::item_type::kBoard:
        removeBoardAt(at, item);
        break;
      default:
        break;
    }
  } catch (const std::system_error& error) {
    UNI_LOG(olv, error) << "hdl_ButtonClicked_Remove - no worker : " << 8 << " " << error.what();
  }
  ui_.m_Tree_DemoView->viewport()->update();
  updatePickerState();
  return 0;
}

void VxMainWindow::removeBoardAt(const QModelIndex& at, const exq::SystemTreeItemPtr& board) {
  const auto device = std::dynamic_pointer_cast<exq::DeviceItem>(board);
  const std::int32_t width = device ? device->getIntAttribute() : 1;
  const std::int32_t number = device ? device->getSlot() : -1;
  const std::shared_ptr<exq::SystemTreeItem> enclosure = sharedOf(enclosureOfItem(board.get()));
  const exq::SystemTreeItemPtr slot = removeBoardInBackground(board);
  if (slot) demoTreeModel_->updateItem(at, slot);
  QTreeView* tree = ui_.m_Tree_DemoView;
  const QModelIndex next = at.sibling(at.row() + 1, 0);
  const QModelIndex previous = at.row() > 0 ? at.sibling(at.row() - 1, 0) : QModelIndex();
  const auto kindAt = [](const QModelIndex& index) {
    const exq::SystemTreeItemPtr item = itemAtIndex(index);
    return item ? item->getType() : -1;
  };
  if (next.isValid()) {
    const auto* holder = dynamic_cast<const exq::EnclosureItem*>(enclosure.get());
    if (width > 1 && holder) {
      // The model frees the covered slot itself; its row still shows the
      // board until it is built again.
      if (const std::shared_ptr<exq::SlotItem> beside = holder->findSlot(number + 1)) {
        if (beside->getType() == kCoveredSlot) beside->setType(exq::item_type::kSlot);
        refreshDemoTreeItem(beside);
      }
    }
    if (kindAt(next) == exq::item_type::kSlot) {
      const std::int32_t before = kindAt(previous);
      if (previous.isValid() && before != exq::item_type::kInfo && before != exq::item_type::kSlot &&
          before != exq::item_type::kEnclosure)
        tree->setCurrentIndex(previous);
      else
        tree->setCurrentIndex(at);
    } else {
      tree->setCurrentIndex(next);
    }
  } else if (previous.isValid() && kindAt(previous) != exq::item_type::kSlot) {
    tree->setCurrentIndex(previous);
  }
  demoSelection_.kind = exq::item_type::kSlot;
  configurationChanged_ = true;
  tree->collapse(at);
}

int VxMainWindow::channelModuleChanged() {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (model) model->markDemoModified();
  updateHwTreeModel();
  const QModelIndex at = currentDemoIndex();
  if (!at.isValid()) return 0;
  const exq::SystemTreeItemPtr item = itemAtIndex(at);
  if (item && item->getBranch() == exq::BRANCH_SIMULATION) {
    if (item->getType() == exq::item_type::kBoard) {
      demoTreeModel_->updateItem(at, item);
      ui_.m_Tree_DemoView->collapse(at);
    } else if (item->getType() == exq::item_type::kInfo && item->name() == "ChannelModule") {
      demoTreeModel_->updateItem(at, item);
    }
  }
  ui_.m_Tree_DemoView->viewport()->update();
  updatePickerState();
  return 0;
}
