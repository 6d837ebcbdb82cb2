// The network settings of the measurement node picked in the node list: IP
// mode, address and subnet mask (the IP version is shown, not changed),
// checked before they are sent, sent after a confirmation through the system
// model's command layer. GUI thread only; the request waits for the node's
// answer or the node library's time-out.
#pragma once
#include <QDialog>
#include <memory>
#include <string>

#include "exq/system_tree_item.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace exq {
class IfSystemModel;
}

class CRemoteSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CRemoteSettingsDialog(QWidget* parent);
  ~CRemoteSettingsDialog() override;

  // The model is borrowed for the dialog's lifetime. The settings come from
  // the "Node Info" item of the item's tree, or from the model without an
  // item.
  void setNodeInfo(exq::IfSystemModel* model, const exq::SystemTreeItemPtr& item);
  // Whether the node took a new configuration.
  bool changed() const { return m_changed; }

 public slots:
  void hdl_Btn_Cancel();
  void hdl_Btn_OK();
  void hdl_cmbMode_Changed();
  void hdl_cmbVersion_Changed();
  void hdl_btn_dhcp_default_Changed();
  void hdl_btn_static_default_Changed();

 protected:
  // Escape, Return and Enter would end or confirm the dialog by accident.
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildForm();
  void readNodeInfo(const exq::SystemTreeItem& info);
  void showSettings();
  void updateAddressFields();
  // The red message under the fields; false when the texts may be sent.
  bool rejectTexts();

  QLabel* label_ = nullptr;
  QLabel* label_2_ = nullptr;
  QComboBox* cmb_Eth_ = nullptr;
  QComboBox* cmb_Version_ = nullptr;
  QComboBox* cmb_Mode_ = nullptr;
  QLineEdit* opNodeAddress_ = nullptr;
  QLineEdit* opNodeNetmask_ = nullptr;
  QPushButton* m_btn_static_default_ = nullptr;
  QPushButton* m_btn_dhcp_default_ = nullptr;
  QLabel* msg_label_ = nullptr;
  QPushButton* m_Btn_OK_ = nullptr;
  QPushButton* m_Btn_Cancel_ = nullptr;

  std::string m_address = "0.0.0.0";
  std::string m_netmask = "0.0.0.0";
  std::string m_oldAddress = "0.0.0.0";
  std::string m_oldNetmask = "0.0.0.0";
  std::string m_ipVersion = "IPv4";
  std::string m_ipMode = "Static";
  std::string m_oldIpVersion = "IPv4";
  std::string m_oldIpMode = "Static";
  bool m_changed = false;
  exq::IfSystemModel* m_model = nullptr;
};
