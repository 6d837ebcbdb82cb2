// The firmware update of an enclosure's boards or of one board to the
// firmware the device library lists for them: one row per listed
// component, "Update" for all of them and "Retry Failed" for those that
// failed last time, each run on a worker under the busy dialog.
#pragma once
#include <QDialog>
#include <cstdint>
#include <vector>

#include "dialogs/firmware_update_run.h"

class ProgressAnimation;
class QLabel;
class QPushButton;
class QTableWidget;

class CFWUpdateDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CFWUpdateDialog(QWidget* parent);
  ~CFWUpdateDialog() override;

  // Lists the components of every board below the item (the item first);
  // an empty item closes the dialog.
  void setTarget(exq::IfSystemModel* model, const exq::SystemTreeItemPtr& item);

 public slots:
  void hdl_Btn_Update();
  void hdl_Btn_Retry();
  void hdl_Btn_Close();

 private:
  void addItemRows(const exq::SystemTreeItemPtr& item);
  void runUpdate(bool retry);
  void setButtonsEnabled(bool on);

  QLabel* m_icon = nullptr;
  QTableWidget* m_Tbl_Boards = nullptr;
  QPushButton* m_Btn_Update = nullptr;
  QPushButton* m_Btn_Retry = nullptr;
  QPushButton* m_Btn_Close = nullptr;
  bool retryEnabled_ = false;
  exq::IfSystemModel* model_ = nullptr;
  exq::SystemTreeItemPtr item_;
  // Written by a run's worker; read once it has been joined.
  std::vector<firmware_update::FirmwareRow> rows_;
  // Only during a run.
  ProgressAnimation* busy_ = nullptr;
};
