// The list of the software components the explorer knows of: the explorer
// itself, the device library and the drivers, as the main window's help
// action collects them. A system driver that reported no version is shown
// as not loaded. GUI thread only.
#pragma once
#include <QDialog>
#include <vector>

#include "exq/listing_readers.h"

class QTableWidget;

// One component: its name, a detail (the file it is), its version and a
// comment, as the system model lists the device library's components.
using ComponentVersion = exq::SystemVersionEntry;

class DialogVersions : public QDialog {
  Q_OBJECT

 public:
  explicit DialogVersions(QWidget* parent);
  ~DialogVersions() override;

  // Replaces the table's rows with the list, in its order.
  void setVersions(const std::vector<ComponentVersion>& versions);

 private:
  QTableWidget* table_ = nullptr;
};
