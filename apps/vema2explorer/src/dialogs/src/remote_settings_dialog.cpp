// The node network settings dialog: its form, the settings it reads from
// the node's "Node Info" item and the configuration it sends.
#include "dialogs/remote_settings_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/ip_settings_check.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "node_dialog_form.h"
#include "support/remote_defaults.h"
#include "support/status_texts.h"

namespace {

using node_dialogs::makeButton;
using node_dialogs::makeLabel;

// Shows a node's network settings, lets the user change them and sends the new configuration to
// the node. setNodeInfo fills pairs of current and old values from the node's info item or from
// the model, and the widgets' slots keep the current mode and version in step with the combo
// boxes. OK reads the two text fields, compares the current values with the old ones, checks them,
// asks the user and then sends them. The old values are the yardstick for whether anything
// changed, so editing must not touch them.
constexpr const char* kRemoteSettingsForm = "DialogRemoteSettings";
// These texts are both the combo items and what ipModeWord searches for: a version without "IPv4"
// in it counts as IPv6.
constexpr const char* kIpv4 = "IPv4";
constexpr const char* kIpv6 = "IPv6";
// Serves as the item text and as the mark by which updateAddressFields locks the address fields.
constexpr const char* kDhcp = "DHCP";
constexpr const char* kNodeInfo = "Node Info";

QString remoteSettingsText(const char* text) { return node_dialogs::translated(kRemoteSettingsForm, text); }

// The tags make the label show the message as rich text in red.
QString settingsMessage(const char* text) {
  return "<font color='red', style='bold'>" + remoteSettingsText(text) + "</font>";
}

QComboBox* makeSettingsCombo(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setMinimumSize(260, 30);
  return combo;
}

QLineEdit* makeSettingsEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMinimumSize(260, 30);
  return edit;
}

// Makes every item whose text holds `part` the current one, so the last
// such item stays; an empty part matches every item.
void selectContaining(QComboBox* combo, const std::string& part) {
  // showSettings passes m_ipMode and m_ipVersion themselves, and a changed index makes the
  // connected slot write the item's text into that same string while the loop runs.
  for (int i = 0; i < combo->count(); ++i)
    if (combo->itemText(i).toStdString().find(part) != std::string::npos) combo->setCurrentIndex(i);
}

}  // namespace

CRemoteSettingsDialog::CRemoteSettingsDialog(QWidget* parent) : QDialog(parent) {
  node_dialogs::registerNodeDialogResources();
  // Creates the widgets that the lines below fill and connect, so it has to come first.
  buildForm();
  cmb_Version_->addItem(kIpv4);
  cmb_Version_->addItem(kIpv6);
  cmb_Mode_->addItem(vema2explorer::DEFAULT_REMOTE_MODE);
  cmb_Mode_->addItem(kDhcp);
  node_dialogs::setNodeDialogWindow(this, remoteSettingsText("Net Node"));
  connect(m_Btn_Cancel_, &QPushButton::clicked, this, &CRemoteSettingsDialog::hdl_Btn_Cancel);
  connect(m_Btn_OK_, &QPushButton::clicked, this, &CRemoteSettingsDialog::hdl_Btn_OK);
  // Connected after the items were added: the first item of an empty combo moves its index from -1
  // to 0, and that signal would already write m_ipMode.
  connect(cmb_Mode_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &CRemoteSettingsDialog::hdl_cmbMode_Changed);
  connect(cmb_Version_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &CRemoteSettingsDialog::hdl_cmbVersion_Changed);
  connect(m_btn_dhcp_default_, &QPushButton::clicked, this, &CRemoteSettingsDialog::hdl_btn_dhcp_default_Changed);
  connect(m_btn_static_default_, &QPushButton::clicked, this, &CRemoteSettingsDialog::hdl_btn_static_default_Changed);
}

CRemoteSettingsDialog::~CRemoteSettingsDialog() = default;

// Only creates and places widgets; the version and mode items and the connections are the
// constructor's work.
void CRemoteSettingsDialog::buildForm() {
  setObjectName(kRemoteSettingsForm);
  resize(540, 427);
  setMinimumSize(500, 350);
  setMaximumSize(1000, 1000);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  node_dialogs::addHeading(top, this, ":/icons/res/network.png", remoteSettingsText("Remote Network Settings"), true);
  layout->addLayout(top);

  auto* outer = new QGroupBox(this);
  outer->setObjectName("groupBox");
  auto* rows = new QVBoxLayout(outer);
  auto* network = new QGroupBox(remoteSettingsText("Device Network"), outer);
  network->setObjectName("groupBox_2");
  auto* grid = new QGridLayout(network);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(10);
  cmb_Eth_ = makeSettingsCombo(network, "cmb_Eth");
  cmb_Eth_->addItem("eth0");
  cmb_Version_ = makeSettingsCombo(network, "cmb_Version");
  cmb_Mode_ = makeSettingsCombo(network, "cmb_Mode");
  opNodeAddress_ = makeSettingsEdit(network, "opNodeAddress");
  opNodeNetmask_ = makeSettingsEdit(network, "opNodeNetmask");
  // One entry for each row of the grid, pairing a label with its field; the order here is the
  // order on the form.
  const struct {
    const char* name;
    const char* text;
    QWidget* field;
  } fields[] = {{"label_7", "Interface", cmb_Eth_},
                {"label_3", "IP Version:", cmb_Version_},
                {"label_6", "IP Mode:", cmb_Mode_},
                {"label_4", "IP Address:", opNodeAddress_},
                {"label_5", "Subnet Mask:", opNodeNetmask_}};
  int row = 0;
  for (const auto& field : fields) {
    QLabel* label = makeLabel(network, field.name, remoteSettingsText(field.text));
    // One label of 130 is enough to widen the whole column, so the first row can do without.
    if (row > 0) label->setMinimumWidth(130);
    grid->addWidget(label, row, 0);
    grid->addWidget(field.field, row, 1);
    ++row;
  }
  rows->addWidget(network);

  auto* defaults = new QHBoxLayout;
  m_btn_static_default_ = makeButton(outer, "m_btn_static_default", remoteSettingsText("Static Default"));
  m_btn_dhcp_default_ = makeButton(outer, "m_btn_dhcp_default", remoteSettingsText("Dhcp Default"));
  defaults->addWidget(m_btn_static_default_);
  defaults->addWidget(m_btn_dhcp_default_);
  rows->addLayout(defaults);

  msg_label_ = makeLabel(outer, "msg_label");
  QFont font = msg_label_->font();
  font.setPointSize(14);
  msg_label_->setFont(font);
  msg_label_->setMinimumSize(455, 30);
  rows->addWidget(msg_label_);
  // Spare height goes between the message and the buttons.
  rows->addStretch(1);

  auto* buttons = new QHBoxLayout;
  m_Btn_OK_ = makeButton(outer, "m_Btn_OK", remoteSettingsText("OK"));
  m_Btn_Cancel_ = makeButton(outer, "m_Btn_Cancel", remoteSettingsText("Cancel"));
  for (QPushButton* button : {m_Btn_OK_, m_Btn_Cancel_}) button->setMinimumSize(85, 40);
  buttons->addStretch(1);
  buttons->addStretch(1);
  buttons->addWidget(m_Btn_OK_);
  buttons->addWidget(m_Btn_Cancel_);
  rows->addLayout(buttons);
  layout->addWidget(outer, 1);
}

// The item goes before the model: with an item, the values come from its tree and the model is
// just kept for sending. Without an item they come from the model, and with neither the form shows
// the members as they stand.
void CRemoteSettingsDialog::setNodeInfo(exq::IfSystemModel* model, const exq::SystemTreeItemPtr& item) {
  m_model = model;
  if (item) {
    exq::SystemTreeItemPtr info;
    if (item->name() == kNodeInfo) {
      info = item;
    } else {
      // The selected item may lie anywhere in the node's tree, so the search climbs to the root
      // and looks for the info item from there.
      exq::SystemTreeItem* root = item.get();
      while (root->getParent() != nullptr) root = root->getParent();
      info = root->findChild(kNodeInfo);
    }
    // A tree without the info item changes no value.
    if (info) readNodeInfo(*info);
  } else if (model) {
    m_address = m_oldAddress = model->getIpAddress();
    m_netmask = m_oldNetmask = model->getNetMask();
    m_ipMode = m_oldIpMode = model->getIpMode();
    m_ipVersion = m_oldIpVersion = model->getIpVersion();
  }
  showSettings();
}

// Each value is written to its current and its old member alike, so a freshly read dialog counts
// as unchanged.
void CRemoteSettingsDialog::readNodeInfo(const exq::SystemTreeItem& info) {
  const struct {
    const char* name;
    std::string* value;
    std::string* old;
  } settings[] = {{"IP Address", &m_address, &m_oldAddress},
                  {"Net Mask", &m_netmask, &m_oldNetmask},
                  {"IP Version", &m_ipVersion, &m_oldIpVersion},
                  {"IP Mode", &m_ipMode, &m_oldIpMode}};
  for (const exq::SystemTreeItemPtr& child : info.getChildren()) {
    // A child without a text has no value to offer.
    if (child->hasNoText()) continue;
    // The child's name need only contain the setting's name. If several children match one
    // setting, the last one with a text wins.
    for (const auto& setting : settings) {
      if (child->name().find(setting.name) == std::string::npos) continue;
      *setting.value = *setting.old = child->getText(0);
    }
  }
}

// The combos come after the fields are locked or freed: a changed mode index runs
// hdl_cmbMode_Changed, which decides on the lock again, while an unchanged index sends no signal
// and leaves the first decision standing.
void CRemoteSettingsDialog::showSettings() {
  updateAddressFields();
  opNodeAddress_->setText(QString::fromStdString(m_address));
  opNodeNetmask_->setText(QString::fromStdString(m_netmask));
  selectContaining(cmb_Mode_, m_ipMode);
  selectContaining(cmb_Version_, m_ipVersion);
  // The version is shown but cannot be picked by the user; it follows from the node's settings.
  cmb_Version_->setEnabled(false);
}

// A mode containing "DHCP" greys out both fields, though their texts stay and are still read by
// OK.
void CRemoteSettingsDialog::updateAddressFields() {
  const bool editable = m_ipMode.find(kDhcp) == std::string::npos;
  opNodeAddress_->setEnabled(editable);
  opNodeNetmask_->setEnabled(editable);
}

void CRemoteSettingsDialog::hdl_Btn_Cancel() { close(); }

// Takes the mode over from the combo and then updates the lock, which reads m_ipMode and not the
// combo.
void CRemoteSettingsDialog::hdl_cmbMode_Changed() {
  m_ipMode = cmb_Mode_->currentText().toStdString();
  updateAddressFields();
}

void CRemoteSettingsDialog::hdl_cmbVersion_Changed() { m_ipVersion = cmb_Version_->currentText().toStdString(); }

void CRemoteSettingsDialog::hdl_btn_dhcp_default_Changed() {
  // The combo signals only a changed index. If DHCP is already selected the slot does not run, so
  // the mode and the lock are set here as well.
  cmb_Mode_->setCurrentText(kDhcp);
  m_ipMode = kDhcp;
  updateAddressFields();
}

// Unlike the DHCP default, this also replaces the texts of both fields. Nothing is sent until OK.
void CRemoteSettingsDialog::hdl_btn_static_default_Changed() {
  cmb_Mode_->setCurrentText(vema2explorer::DEFAULT_REMOTE_MODE);
  m_ipMode = vema2explorer::DEFAULT_REMOTE_MODE;
  updateAddressFields();
  opNodeAddress_->setText(vema2explorer::DEFAULT_REMOTE_ADDRESS);
  opNodeNetmask_->setText(vema2explorer::DEFAULT_REMOTE_NETMASK);
}

// Returns true when a text was refused, with the reason in the message label. It reads the members
// and not the widgets, so hdl_Btn_OK copies the field texts first.
bool CRemoteSettingsDialog::rejectTexts() {
  switch (node_dialogs::checkIpSettings(node_dialogs::ipModeWord(m_ipMode, m_ipVersion), m_address, m_netmask)) {
    case node_dialogs::IpSettingsFault::kNetmask:
      msg_label_->setText(settingsMessage("-> Please check the Subnet Mask!!"));
      return true;
    case node_dialogs::IpSettingsFault::kAddress:
      msg_label_->setText(settingsMessage("-> Please check the IP Address!!"));
      return true;
    case node_dialogs::IpSettingsFault::kNone:
      break;
  }
  return false;
}

// Of the ways out, only refused texts keep the dialog open; unchanged settings, a declined
// question, a failure and a success all close it.
void CRemoteSettingsDialog::hdl_Btn_OK() {
  m_netmask = opNodeNetmask_->text().toStdString();
  m_address = opNodeAddress_->text().toStdString();
  using node_dialogs::equalsIgnoringCase;
  // What is not sent cannot cut the node off, so the node's own settings
  // close the dialog even when the checks would refuse them (a node that
  // reported none shows "0.0.0.0").
  if (equalsIgnoringCase(m_netmask, m_oldNetmask) && equalsIgnoringCase(m_address, m_oldAddress) &&
      equalsIgnoringCase(m_ipMode, m_oldIpMode) && equalsIgnoringCase(m_ipVersion, m_oldIpVersion)) {
    close();
    return;
  }
  // The check comes before the question, so the user is not asked to confirm settings that would
  // be refused.
  if (rejectTexts()) return;
  if (vema2explorer::askYesNo(remoteSettingsText("Close Information").toStdString(),
                              remoteSettingsText("Change Net Node IP?").toStdString(), this) != 3) {
    close();
    return;
  }
  // The mode word sent is built in the same way as the one checked. Without a model nothing is
  // sent, and kNotAttached takes the place of the node's answer.
  const std::int32_t result = m_model ? m_model->getCommandLayer()->setIPConfig(
                                            node_dialogs::ipModeWord(m_ipMode, m_ipVersion), m_address, m_netmask)
                                      : exq::command_result::kNotAttached;
  if (result != 0) {
    vema2explorer::showErrorMessage(remoteSettingsText("Error Information").toStdString(),
                                    remoteSettingsText("Net Node IP Settings Failed.  [").toStdString() +
                                        vema2explorer::uniOsalErrorName(result) + "]    ",
                                    this);
  } else {
    // Set only when the command returned 0, so a caller can tell a sent change from a closed
    // dialog.
    m_changed = true;
  }
  close();
}

// QDialog would close on Escape and press the default button on Return or Enter. Ignoring these
// keys here keeps a stray key from discarding or sending the settings.
void CRemoteSettingsDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->ignore();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void CRemoteSettingsDialog::closeEvent(QCloseEvent* event) {
  event->accept();
  QDialog::closeEvent(event);
}
