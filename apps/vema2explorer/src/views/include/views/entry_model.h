// What the system tree model and the test result model share: a tree of
// entries below a hidden root, each model index pointing at its entry, one
// column, and rows removed only below a shown row.
#pragma once
#include <QAbstractItemModel>
#include <algorithm>
#include <memory>
#include <vector>

// Entry: a record with `text` (QString), `parent` (Entry*, null only for
// the hidden root) and `children` (std::vector<std::unique_ptr<Entry>>).
template <class Entry>
class EntryModel : public QAbstractItemModel {
 public:
  explicit EntryModel(QObject* parent) : QAbstractItemModel(parent), root_(std::make_unique<Entry>()) {}

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override {
    // A row beyond the first column has no children (rowCount): nor does
    // it hand out any.
    if (parent.isValid() && parent.column() > 0) return QModelIndex();
    const Entry* entry = entryOf(parent);
    if (!entry || row < 0 || row >= static_cast<int>(entry->children.size())) return QModelIndex();
    return createIndex(row, column, entry->children[static_cast<std::size_t>(row)].get());
  }

  QModelIndex parent(const QModelIndex& child) const override {
    const Entry* entry = entryOf(child);
    if (!child.isValid() || !entry) return QModelIndex();
    Entry* up = entry->parent;
    if (!up || up == root_.get()) return QModelIndex();
    return createIndex(rowOf(up), 0, up);
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    if (parent.column() > 0) return 0;
    const Entry* entry = entryOf(parent);
    return entry ? static_cast<int>(entry->children.size()) : 0;
  }

  int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }

  QVariant headerData(int, Qt::Orientation orientation, int role = Qt::DisplayRole) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return root_->text;
    return QVariant();
  }

  // Only below a shown row, and only rows that are there.
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override {
    Entry* entry = parent.isValid() ? entryOf(parent) : nullptr;
    if (!entry || !entry->parent || row < 0 || count < 0) return false;
    auto& children = entry->children;
    if (row + count > static_cast<int>(children.size())) return false;
    if (count == 0) return true;
    const QModelIndex at = parentIndexOf(entry);
    beginRemoveRows(at, row, row + count - 1);
    children.erase(children.begin() + row, children.begin() + row + count);
    endRemoveRows();
    return true;
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  }

 protected:
  // The hidden root for an invalid index; null for an index of another
  // model.
  Entry* entryOf(const QModelIndex& index) const {
    if (!index.isValid()) return root_.get();
    if (index.model() != this) return nullptr;
    return static_cast<Entry*>(index.internalPointer());
  }

  // The position among its parent's children; -1 when it is not listed
  // there, 0 without a parent.
  static int rowOf(const Entry* entry) {
    if (!entry->parent) return 0;
    const auto& siblings = entry->parent->children;
    const auto found =
        std::find_if(siblings.begin(), siblings.end(), [entry](const auto& sibling) { return sibling.get() == entry; });
    return found == siblings.end() ? -1 : static_cast<int>(found - siblings.begin());
  }

  // The column-0 index of a shown entry, invalid for the hidden root.
  QModelIndex parentIndexOf(Entry* entry) const {
    return entry == root_.get() ? QModelIndex() : createIndex(rowOf(entry), 0, entry);
  }

  Entry& root() const { return *root_; }

 private:
  std::unique_ptr<Entry> root_;
};
