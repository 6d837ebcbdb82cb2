// The system tree model: the display rules of the tree items and the
// changes of single rows between resets.
#include "views/tree_view_model.h"

#include <QColor>
#include <QIcon>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "exq/system_model.h"
#include "plat/system.h"
#include "views/tr_devices.h"
#include "views/tree_icons.h"

namespace {

using exq::SystemTreeItem;

// The most threads that make a branch's rows; no more than the processors
// the program may run on (two under taskset -c 0,1, whatever the machine).
constexpr std::size_t kMostBranchThreads = 8;

QString translated(const std::string& text) { return trDevices(QString::fromStdString(text)); }

// A row's text and whether the rules hide the item.
struct Display {
  QString text;
  bool hidden = false;
};

// The templates take all their values at once: a value that itself holds
// "%1" (a board name, a measured text) is shown as it is.
QString slotLine(const char* pattern, const QString& name, std::int32_t number, const QString& text) {
  return QString::fromLatin1(pattern).arg(name, QString::number(number), text);
}

// Each text translated and followed by `separator`, the last separator
// dropped; empty without texts.
QString joinedTexts(const SystemTreeItem& item, const QString& suffix, const char* separator) {
  QStringList parts;
  for (const std::string& text : item.getTexts()) parts << translated(text) + suffix;
  return parts.join(QString::fromLatin1(separator));
}

QString infoLine(const exq::InfoItem& info, bool withUnit, const char* separator) {
  QString text = translated(info.name());
  const QString unit = QString::fromStdString(info.getUnit());
  if (withUnit && !unit.isEmpty()) text += QStringLiteral(" [%1]").arg(unit);
  if (!info.hasNoText())
    text += QStringLiteral(":   ") + joinedTexts(info, withUnit ? QString() : QStringLiteral(" ") + unit, separator);
  return text;
}

QString deviceLine(const exq::DeviceItem& device, const QString& first) {
  QString text = slotLine(device.getFlag() ? "!! %1 %2:   %3" : "%1 %2:   %3", first, device.getSlot(),
                          translated(device.getFirstText()));
  if (device.getTextCount() >= 2) text += QStringLiteral(" + ") + translated(device.getText(1));
  return text;
}

// The icon of a type, with the type's class or not.
const QIcon* iconOf(const SystemTreeItem& item) {
  switch (item.getType()) {
    case 1:
      switch (item.getBranch()) {
        case exq::BRANCH_SYSTEM:
        case exq::BRANCH_REMOTE:
          return getTreeIcon(TREE_ICON_SYSTEM);
        case exq::BRANCH_SIMULATION:
          return getTreeIcon(TREE_ICON_SIMULATION);
        default:
          return nullptr;
      }
    case 3:
    case 6:
    case 12:
      return getTreeIcon(TREE_ICON_SLOT_FULL);
    case 4:
      return getTreeIcon(TREE_ICON_SLOT_EMPTY);
    case 5:
    case 15:
      return getTreeIcon(TREE_ICON_PROPERTY);
    case 7:
    case 9:
    case 10:
    case 11:
      return getTreeIcon(TREE_ICON_DOT);
    case 8:
      return getTreeIcon(TREE_ICON_TEMPERATURE);
    default:
      return nullptr;
  }
}

// The text and whether the item is hidden; an item whose class does not
// match its type shows an empty text and its children.
Display textOf(const SystemTreeItem& item) {
  const std::int32_t type = item.getType();
  const QString name = translated(item.name());
  const bool flagged = item.getFlag();
  switch (type) {
    case 1:
      if (dynamic_cast<const exq::RootItem*>(&item)) return {name};
      break;
    case 2:
      if (const auto* enclosure = dynamic_cast<const exq::EnclosureItem*>(&item))
        return {slotLine("%1 %2:   %3", name, enclosure->getEncId(), translated(enclosure->getFirstText()))};
      break;
    case 3:
    case 6:
      if (const auto* device = dynamic_cast<const exq::DeviceItem*>(&item))
        return {deviceLine(*device, type == 6 ? trDevices(QStringLiteral("Orphan")) : name)};
      break;
    case 4:
      if (const auto* slot = dynamic_cast<const exq::SlotItem*>(&item))
        return {slotLine("%1 %2:   %3", name, slot->getSlot(), trDevices(QStringLiteral("Empty"))), flagged};
      break;
    case 12:
      if (const auto* slot = dynamic_cast<const exq::SlotItem*>(&item))
        return {slotLine("%1 %2:   %3", name, slot->getSlot(), trDevices(QStringLiteral("Not Accessible")))};
      break;
    case 14:
      if (const auto* controller = dynamic_cast<const exq::ControllerItem*>(&item))
        return {slotLine("%1 %2:   %3", name, controller->getSegmentId(), translated(controller->getFirstText()))};
      break;
    case 5:
    case 7:
    case 9:
    case 10:
    case 11:
    case 8:
      if (const auto* info = dynamic_cast<const exq::InfoItem*>(&item))
        return {infoLine(*info, type != 8, type == 5 ? ", " : "; "), flagged};
      break;
    case 15:
      if (dynamic_cast<const exq::ErrorItem*>(&item)) {
        QString text = name;
        if (!item.hasNoText()) text += QStringLiteral(":   ") + joinedTexts(item, QString(), "; ");
        return {text, flagged};
      }
      break;
    default:
      return {};
  }
  return {};
}

// Drops the entry's children and gives it the item's row: false when the
// rules hide the item. A hidden item that is shown all the same (the branch
// root, an appended or updated row) reads as an empty row.
bool fillEntry(TreeModelEntry& entry, const exq::SystemTreeItemPtr& item) {
  entry.children.clear();
  const Display display = textOf(*item);
  entry.text = display.hidden ? QString() : display.text;
  // Translated here, where the rows are made (off the GUI thread for a
  // branch), not when the view first asks: a keyboard search asks every
  // row at once.
  entry.shownFor = devicesLanguageGeneration();
  entry.shown = trDevices(entry.text);
  entry.item = item;
  entry.icon = iconOf(*item);
  return !display.hidden;
}

// Drops the entry's children and builds it from the item: false when the
// rules hide the item, whose children are then not built.
bool buildEntry(TreeModelEntry& entry, const exq::SystemTreeItemPtr& item) {
  if (!fillEntry(entry, item)) return false;
  for (const exq::SystemTreeItemPtr& child : item->getChildren()) {
    if (!child) continue;
    auto made = std::make_unique<TreeModelEntry>();
    made->parent = &entry;
    if (buildEntry(*made, child)) entry.children.push_back(std::move(made));
  }
  return true;
}

// As buildEntry for a branch's root, whose children's subtrees (the
// enclosures and orphans of a large system) are made on several threads,
// each child's rows by one of them, and kept in the children's order.
void buildBranchEntry(TreeModelEntry& entry, const exq::SystemTreeItemPtr& root) {
  if (!fillEntry(entry, root)) return;
  const std::vector<exq::SystemTreeItemPtr>& children = root->getChildren();
  std::vector<std::unique_ptr<TreeModelEntry>> made(children.size());
  std::vector<char> shown(children.size(), 0);
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;  // guarded by failureLock
  const auto work = [&] {
    try {
      for (std::size_t at = next++; at < children.size(); at = next++) {
        if (!children[at]) continue;
        made[at] = std::make_unique<TreeModelEntry>();
        made[at]->parent = &entry;
        shown[at] = buildEntry(*made[at], children[at]) ? 1 : 0;
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
      next = children.size();
    }
  };
  const std::size_t helpers = std::min<std::size_t>({children.size(), kMostBranchThreads, plat::getProcessorCount()});
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 1; i < helpers; ++i) threads.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
  for (std::size_t at = 0; at < children.size(); ++at)
    if (made[at] && shown[at]) entry.children.push_back(std::move(made[at]));
}

}  // namespace

CTreeViewModel::CTreeViewModel(QObject* parent) : EntryModel<TreeModelEntry>(parent) {}

// The rows still being let go of are waited for here.
CTreeViewModel::~CTreeViewModel() = default;

void CTreeViewModel::letGo(std::vector<std::unique_ptr<TreeModelEntry>> rows) {
  if (rows.empty()) return;
  std::erase_if(teardowns_, [](const std::future<void>& done) {
    return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  try {
    teardowns_.push_back(std::async(std::launch::async, [gone = std::move(rows)]() mutable { gone.clear(); }));
  } catch (const std::system_error&) {
    // No thread to be had: they go here, as they always went.
  }
}

QVariant CTreeViewModel::data(const QModelIndex& index, int role) const {
  const TreeModelEntry* entry = index.isValid() ? entryOf(index) : nullptr;
  if (!entry) return QVariant();
  switch (role) {
    case Qt::DisplayRole: {
      const std::uint64_t inForce = devicesLanguageGeneration();
      if (entry->shownFor != inForce) {
        entry->shown = trDevices(entry->text);
        entry->shownFor = inForce;
      }
      return entry->shown;
    }
    case Qt::DecorationRole:
      return entry->icon ? QVariant(*entry->icon) : QVariant();
    case Qt::ForegroundRole:
      // The state now, not at the build: a check's verdict recolours the row.
      if (!entry->item) return QVariant();
      switch (entry->item->getState()) {
        case 1:
          return QColor(Qt::blue);
        case 2:
        case 3:
          return QColor(Qt::red);
        default:
          return QVariant();
      }
    default:
      return QVariant();
  }
}

bool CTreeViewModel::resetBranch(const std::shared_ptr<exq::SystemModel>& model, int branch) {
  return installBranch(prepareBranch(model, branch));
}

std::unique_ptr<TreeModelEntry> CTreeViewModel::prepareBranch(const std::shared_ptr<exq::SystemModel>& model,
                                                              int branch) {
  const exq::SystemTreeItemPtr branchRoot = model ? model->getRootItem(branch) : nullptr;
  if (!branchRoot) return nullptr;
  auto entry = std::make_unique<TreeModelEntry>();
  // Shown whatever the rules say of it: the branch is the model's one row.
  buildBranchEntry(*entry, branchRoot);
  return entry;
}

bool CTreeViewModel::installBranch(std::unique_ptr<TreeModelEntry> branchEntry) {
  if (!branchEntry) return false;
  std::vector<std::unique_ptr<TreeModelEntry>> replaced;
  beginResetModel();
  replaced.swap(root().children);
  branchEntry->parent = &root();
  root().children.push_back(std::move(branchEntry));
  endResetModel();
  letGo(std::move(replaced));
  return true;
}

bool CTreeViewModel::clearBranch(const std::shared_ptr<exq::SystemModel>& model, int branch) {
  const exq::SystemTreeItemPtr branchRoot = model ? model->getRootItem(branch) : nullptr;
  if (!branchRoot) return false;
  std::vector<std::unique_ptr<TreeModelEntry>> cleared;
  beginResetModel();
  cleared.swap(root().children);
  if (!branchRoot->getChildren().empty()) model->clearRemoteSystem();
  endResetModel();
  letGo(std::move(cleared));
  return true;
}

bool CTreeViewModel::appendItem(const QModelIndex& parent, const exq::SystemTreeItemPtr& item) {
  TreeModelEntry* entry = parent.isValid() ? entryOf(parent) : nullptr;
  if (!entry || !item) return false;
  const int row = entry->childCount();
  beginInsertRows(parentIndexOf(entry), row, row);
  auto made = std::make_unique<TreeModelEntry>();
  made->parent = entry;
  buildEntry(*made, item);
  entry->children.push_back(std::move(made));
  endInsertRows();
  return true;
}

bool CTreeViewModel::updateItem(const QModelIndex& index, const exq::SystemTreeItemPtr& item) {
  TreeModelEntry* entry = index.isValid() ? entryOf(index) : nullptr;
  if (!entry || !item) return false;
  // The new rows are built aside first, so that the old ones are gone, as
  // announced, before the new ones are announced.
  TreeModelEntry rebuilt;
  rebuilt.parent = entry->parent;
  buildEntry(rebuilt, item);
  const QModelIndex at = parentIndexOf(entry);
  if (!entry->children.empty()) {
    beginRemoveRows(at, 0, entry->childCount() - 1);
    entry->children.clear();
    endRemoveRows();
  }
  entry->text = rebuilt.text;
  entry->shown = rebuilt.shown;
  entry->shownFor = rebuilt.shownFor;
  entry->item = rebuilt.item;
  entry->icon = rebuilt.icon;
  if (!rebuilt.children.empty()) {
    beginInsertRows(at, 0, rebuilt.childCount() - 1);
    for (auto& child : rebuilt.children) child->parent = entry;
    entry->children = std::move(rebuilt.children);
    endInsertRows();
  }
  emit dataChanged(index, index);
  return true;
}
