// The identification data of one enclosure: its type, the options of that
// type, its serial number and whether its user data is erased. "Update"
// writes it all and "Clear" erases the enclosure data, each on a worker
// under the busy dialog; an enclosure of the demo system changes only in
// memory.
#pragma once
#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "exq/listing_readers.h"
#include "exq/system_tree_item.h"

namespace exq {
class IfSystemModel;
class VxEnclosureOptionMgr;
}  // namespace exq

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CEnclosureDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CEnclosureDialog(QWidget* parent);
  ~CEnclosureDialog() override;

  // An item that is no enclosure closes the dialog.
  void setEnclosure(exq::IfSystemModel* model, const exq::SystemTreeItemPtr& item);
  // 0: the local tree is to be rebuilt; 1: the remote node's server is to
  // be restarted; 2: nothing was written.
  int getRefreshMode() const { return outcome_; }

  // "%1 (%2)" or "%1 (%2; %3)" with the name, the hint and the id in
  // lower-case hexadecimal digits.
  static QString formatEnclosureType(const exq::EnclosureKeyEntry& type);
  // Exactly eight hexadecimal digits, either case.
  static bool isValidSerialNumber(const QString& serial);

 public slots:
  void hdl_Btn_Update();
  void hdl_Btn_Close();
  void hdl_Btn_Clear();
  void hdl_Chk_Changed(int State);

 private:
  void fillTable();
  void addTableColumn(const QString& header, const QStringList& texts);
  void selectCurrentValues();
  void collectOptions();
  bool checkSerialNumber();
  void runWrite(bool clear);

  QTableWidget* m_Tbl_Enclosure = nullptr;
  QLineEdit* m_Txt_Serial = nullptr;
  QCheckBox* m_Chk_DoClear = nullptr;
  QPushButton* m_Btn_Update = nullptr;
  QPushButton* m_Btn_Clear = nullptr;
  QPushButton* m_Btn_Close = nullptr;
  exq::IfSystemModel* model_ = nullptr;
  std::shared_ptr<exq::EnclosureItem> enclosure_;
  std::vector<exq::EnclosureKeyEntry> types_;
  std::shared_ptr<exq::VxEnclosureOptionMgr> optionMgr_;
  std::vector<exq::XmlDocumentPtr> options_;
  std::int32_t optionType_ = -1;
  std::int32_t optionVersion_ = -1;
  int columnPadding_ = 45;
  // Written by a worker, read once it has been joined.
  std::int32_t result_ = 0;
  int outcome_ = 2;
};
