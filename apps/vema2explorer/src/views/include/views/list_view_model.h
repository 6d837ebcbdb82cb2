// The flat Qt list model of the model pickers offered for the demo system,
// by name. The pickers belong to the system model's picker list; the model
// only points at them. GUI thread only.
#pragma once
#include <QAbstractListModel>
#include <QString>
#include <memory>
#include <vector>

#include "exq/model_pickers.h"

struct ListModelEntry {
  // Taken when the row was made.
  QString name;
  exq::ModelPickerItem* picker = nullptr;
};

class CListViewModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit CListViewModel(QObject* parent = nullptr);
  ~CListViewModel() override;

  QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // The display role translated, Qt::UserRole the name as the picker has it.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // One row per picker that is not null, in the given order.
  bool setItems(const std::vector<exq::ModelPickerItem*>& pickers);

 private:
  std::vector<std::unique_ptr<ListModelEntry>> entries_;
};
