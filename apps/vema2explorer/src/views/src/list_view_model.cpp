// The model picker list model.
#include "views/list_view_model.h"

#include "views/tr_devices.h"

// Starts without rows; setItems fills entries_, and index, rowCount and data all work from it, so
// a row number is a position in that vector.
CListViewModel::CListViewModel(QObject* parent) : QAbstractListModel(parent) {}

CListViewModel::~CListViewModel() = default;

// A row has no children: a view that asked below a row would otherwise
// find the whole list again there, and again below that.
QModelIndex CListViewModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || row >= static_cast<int>(entries_.size())) return QModelIndex();
  return createIndex(row, column, entries_[static_cast<std::size_t>(row)].get());
}

int CListViewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int CListViewModel::columnCount(const QModelIndex&) const { return 1; }

QVariant CListViewModel::data(const QModelIndex& index, int role) const {
  // The model check keeps an index of another model from reading an entry here by its row alone;
  // the row check turns away an index kept from before setItems made the list shorter.
  if (!index.isValid() || index.model() != this || index.row() >= static_cast<int>(entries_.size())) return QVariant();
  const ListModelEntry& entry = *entries_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) return trDevices(entry.name);
  // The name as the picker gave it, the same under every translation, unlike the displayed text.
  if (role == Qt::UserRole) return entry.name;
  return QVariant();
}

QVariant CListViewModel::headerData(int, Qt::Orientation, int) const { return QVariant(); }

Qt::ItemFlags CListViewModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool CListViewModel::setItems(const std::vector<exq::ModelPickerItem*>& pickers) {
  beginResetModel();
  entries_.clear();
  // Null pickers get no row, so rows can lag behind positions in `pickers`: of {a, null, b}, b is
  // row 1.
  for (exq::ModelPickerItem* picker : pickers)
    if (picker)
      entries_.push_back(
          std::make_unique<ListModelEntry>(ListModelEntry{QString::fromStdString(picker->name()), picker}));
  endResetModel();
  return true;
}
