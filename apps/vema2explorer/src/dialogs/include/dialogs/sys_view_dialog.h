// The system overview: the report rows of one system (local, demo or
// remote) as a read-only table, one row per board, in a short or (opened
// with Shift) an extended column set; the report saved as a text file by
// the system model. GUI thread only.
#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

#include "report/system_report_row.h"

class QTableWidget;

namespace exq {
class IfSystemModel;
}

// The base models whose boards carry no base calibration: their rows show
// no base calibration date.
bool isUncalibratedBaseModel(std::string_view baseModel);
// The same codes, in table order (for the check against the listing).
std::vector<std::string_view> uncalibratedBaseModels();

class CSysViewDialog : public QDialog {
  Q_OBJECT

 public:
  // The model is borrowed for the dialog's lifetime.
  CSysViewDialog(QWidget* parent, exq::IfSystemModel* model);
  ~CSysViewDialog() override;

  // Row 0 of `rows` is the header row. `systemKind` (1 local, 2 demo, 3
  // remote) and `extended` are what a save writes. No rows: the table
  // stays as it is.
  void setReport(std::int32_t systemKind, const std::vector<SystemReportRow>& rows, bool extended);

 public slots:
  void hdl_ButtonClose();
  // Asks for a file in the model's report folder and has the model write
  // the report there; a failure is shown.
  void save();
  // Centred over the parent's geometry less the corrections, twice as wide
  // in the extended view.
  void set_pos(int correction_h, int correction_w);

 private:
  exq::IfSystemModel* model_;
  QTableWidget* table_ = nullptr;
  std::int32_t systemKind_ = 0;
  std::vector<SystemReportRow> rows_;
  bool extended_ = false;
};
