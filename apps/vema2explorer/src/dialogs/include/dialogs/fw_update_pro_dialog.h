// The update of one board with one chosen firmware file (".rpd" the base
// firmware, ".bin" the microcontroller's), named from the board's listing,
// from the device library's list of firmware files or from the disk; and
// the dialog that picks a name from that list.
#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "exq/system_tree_item.h"

namespace exq {
class IfSystemModel;
}

class ProgressAnimation;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

class CFWUpdateProDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CFWUpdateProDialog(QWidget* parent);
  ~CFWUpdateProDialog() override;

  // Shows the last board of the item's subtree (the item first); an empty
  // item closes the dialog.
  void setTarget(exq::IfSystemModel* model, const exq::SystemTreeItemPtr& item);

 public slots:
  void hdl_Filename_Chnaged();
  void hdl_Btn_Auto();
  void hdl_Btn_List();
  void hdl_Btn_Browse();
  void hdl_Btn_Update();
  void hdl_Btn_Close();

 private:
  void fillTable(const exq::SystemTreeItemPtr& board);
  void setControlsEnabled(bool on);
  // The row that shows the outcome of a file of that kind: the first row
  // of that component, else the first row; -1 without rows.
  int outcomeRow(std::int32_t kind) const;

  QTableWidget* m_Tbl_Status = nullptr;
  QLineEdit* m_Line_Filename = nullptr;
  QPushButton* m_Btn_Auto = nullptr;
  QPushButton* m_Btn_List = nullptr;
  QPushButton* m_Btn_Browse = nullptr;
  QPushButton* m_Btn_Update = nullptr;
  QPushButton* m_Btn_Close = nullptr;
  exq::IfSystemModel* model_ = nullptr;
  exq::SystemTreeItemPtr item_;
  // The kind of each row of the board the table shows.
  std::vector<std::int32_t> rowKinds_;
  std::string firmwareFile_;
  // Only during a run.
  ProgressAnimation* busy_ = nullptr;
};

class CFWSelectDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CFWSelectDialog(QWidget* parent);
  ~CFWSelectDialog() override;

  void setEntries(const std::vector<std::string>& entries);
  // Empty until an entry was confirmed.
  const QString& getSelection() const { return selection_; }

 public slots:
  void hdl_ButtonClicked_OK();
  void hdl_ButtonClicked_Cancel();
  void hdl_Evt_Close();

 private:
  QListWidget* m_Lst_Files = nullptr;
  std::vector<std::string> entries_;
  QString selection_;
};
