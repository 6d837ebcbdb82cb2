// The settings dialog's form, loading and signals.
#include "korva_cal_window/dlg_settings.h"

#include <QtCore/QSettings>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include "uni/network_interfaces.h"
#include "window_widgets.h"

// Lists the machine's IPv4 addresses and runs the dialog that offers them beside the theme and the
// relay option. The constructor builds the empty form and wires the slots by object name; each
// exec then loads the stores into the controls before it shows them. An address entry travels as
// the item data of the interface box, from which the slot takes it back, fills the two address
// fields and emits it. Loading the theme and the relay box emits nothing, but filling the
// interface box does, so receivers must be connected before exec.
std::vector<std::pair<std::uint32_t, NetInterface>> usableNetInterfaces() {
  std::vector<std::pair<std::uint32_t, NetInterface>> found;
  for (const uni::NetworkInterface& adapter : uni::getNetworkInterfaces()) {
    if (!(adapter.flags & uni::NetworkInterface::kUp)) continue;
    if (uni::macToString(adapter) == "00:00:00:00:00:00") continue;
    for (const uni::NetworkInterfaceAddress& address : adapter.addresses) {
      if (address.address.find('.') == std::string::npos) continue;
      NetInterface entry;
      // Tells a detected address from a default NetInterface, whose kind is 1 and which stands for
      // "Off" in the interface slot.
      entry.kind = 0;
      entry.address = QString::fromStdString(address.address);
      entry.netmask = QString::fromStdString(address.netmask);
      entry.name = QString::fromStdString(adapter.name);
      found.emplace_back(adapter.index, entry);
    }
  }
  return found;
}

namespace {

using korva_cal_window::named;

// The label has no parent yet; the layout it is added to hands it to the group box, which then
// deletes it.
QLabel* fieldLabel(const QString& text, const char* name) {
  auto* label = named(new QLabel(text), name);
  label->setMinimumSize(135, 25);
  return label;
}

}  // namespace

// Both stores are kept as plain pointers and not owned, so they must outlive every later exec. The
// parameters hide the members of the same names inside this body.
DlgSettings::DlgSettings(QSettings* uiSettings, QSettings* appSettings, QWidget* parent)
    : QDialog(parent), uiSettings(uiSettings), appSettings(appSettings) {
  setObjectName("DlgSettings");
  resize(573, 438);
  setMinimumSize(500, 350);
  setMaximumSize(1000, 1000);
  setModal(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = named(new QLabel, "label");
  icon->setPixmap(QPixmap(":/icons/res/settings.png"));
  icon->setMaximumSize(64, 64);
  icon->setScaledContents(true);
  icon->setMargin(5);
  auto* title = named(new QLabel(tr("Settings")), "label_2");
  QFont big;
  big.setPointSize(20);
  title->setFont(big);
  title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  top->addWidget(icon);
  top->addWidget(title, 1);
  layout->addLayout(top);

  auto* outer = named(new QGroupBox, "groupBox");
  auto* groups = new QVBoxLayout(outer);
  auto* general = named(new QGroupBox(tr("General")), "groupBox_3");
  auto* generalRow = new QHBoxLayout(general);
  generalRow->addWidget(fieldLabel(tr("Color Theme"), "label_3"));
  colorMode_ = named(new QComboBox, "m_color_mode");
  generalRow->addWidget(colorMode_, 1);
  groups->addWidget(general);

  auto* network = named(new QGroupBox(tr("KORVANet Network")), "groupBox_2");
  auto* networkGrid = new QGridLayout(network);
  nodeInterface_ = named(new QComboBox, "m_NodeInterface");
  nodeAddress_ = named(new QLineEdit, "opNodeAddress");
  nodeNetmask_ = named(new QLineEdit, "opNodeNetmask");
  networkGrid->addWidget(fieldLabel(tr("Network Interface:"), "label_11"), 0, 0);
  networkGrid->addWidget(nodeInterface_, 0, 1);
  networkGrid->addWidget(fieldLabel(tr("IP Address:"), "label_4"), 1, 0);
  networkGrid->addWidget(nodeAddress_, 1, 1);
  networkGrid->addWidget(fieldLabel(tr("Subnet Mask:"), "label_5"), 2, 0);
  networkGrid->addWidget(nodeNetmask_, 2, 1);
  for (QWidget* field : std::initializer_list<QWidget*>{nodeInterface_, nodeAddress_, nodeNetmask_})
    field->setMinimumSize(260, 30);
  groups->addWidget(network);

  auto* relay = named(new QGroupBox(tr("Pickering PXI Relay Module")), "groupBox_pickering");
  auto* relayColumn = new QVBoxLayout(relay);
  enablePickering_ = named(new QCheckBox(tr("Enable Pickering PXI relay module support")), "m_ckb_enable_pickering");
  auto* hint = named(new QLabel(tr("Off by default: loading the Pickering driver can noticeably slow down startup. "
                                   "Only enable this on PCs that actually have a Pickering PXI relay module "
                                   "installed.")),
                     "label_pickering_hint");
  hint->setWordWrap(true);
  relayColumn->addWidget(enablePickering_);
  relayColumn->addWidget(hint);
  groups->addWidget(relay);
  layout->addWidget(outer, 1);

  auto* buttons = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel), "buttonBox");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Connects slots such as on_m_color_mode_activated to the child named "m_color_mode". It must
  // come after the groups are in the dialog's layout, since it searches the dialog's children; a
  // renamed control or slot still compiles but loses its connection.
  QMetaObject::connectSlotsByName(this);
  setWindowTitle(tr("Settings"));
  // Never smaller than what shows every control whole: below its layout's
  // minimum the layout squeezes the boxes, the "Color Theme" box first.
  setMinimumSize(minimumSize().expandedTo(layout->totalMinimumSize()));
  // Grows only the side that is too short: with a minimum of 600 x 400, the 573 x 438 set above
  // becomes 600 x 438.
  resize(size().expandedTo(minimumSize()));
}

int DlgSettings::exec() {
  if (uiSettings) {
    uiSettings->beginGroup("Settings");
    colorTheme = uiSettings->value("ColorTheme").toString();
    selectedNetwork = uiSettings->value("SelectedNetwork").toString();
    uiSettings->endGroup();
  }
  // Emptied first, or a second exec would list the themes twice.
  colorMode_->clear();
  // The first argument is the text shown and later emitted; the second is only item data.
  colorMode_->addItem("default", "Windows default");
  colorMode_->addItem("dark", "Dark theme");
  // Any stored value other than "dark", including none, selects "default". The slot listens to
  // activated, which fires on a user's choice and not on this call.
  colorMode_->setCurrentIndex(colorTheme == "dark" ? 1 : 0);
  fillInterfaces();
  const bool relay = appSettings && appSettings->value("EnablePickering", false).toBool();
  // toggled also fires when code changes the box, so without the block loading a stored true would
  // be reported as a change. The earlier block state is put back afterwards.
  const bool blocked = enablePickering_->blockSignals(true);
  enablePickering_->setChecked(relay);
  enablePickering_->blockSignals(blocked);
  return QDialog::exec();
}

void DlgSettings::fillInterfaces() {
  interfaces.clear();
  // Keyed by interface index, which also sets the order in the box. Of several addresses with one
  // index the last stays: (2, A) then (2, B) leaves B.
  for (const auto& [index, entry] : usableNetInterfaces()) interfaces[index] = entry;
  nodeInterface_->clear();
  int selected = -1;
  for (const auto& [index, entry] : interfaces) {
    // Before the item is added, count() is the position it will get. The first entry with the
    // stored name wins.
    if (selected < 0 && entry.name == selectedNetwork) selected = nodeInterface_->count();
    nodeInterface_->addItem(QString("%1 (%2)").arg(entry.address, entry.name), QVariant::fromValue(entry));
  }
  // Its data is a string and no NetInterface, which is how the slot recognises it. It must stay
  // last, because the fallback below picks the last item.
  nodeInterface_->addItem("Off", QString("No Network"));
  // The first item added became current by itself and was already reported. With two interfaces
  // and the second one stored, the slot emits entry 0 and then entry 1, so the last signal holds
  // the real selection; with no match, index 2, "Off", is chosen.
  nodeInterface_->setCurrentIndex(selected >= 0 ? selected : nodeInterface_->count() - 1);
}

void DlgSettings::on_m_NodeInterface_currentIndexChanged(int index) {
  // Clearing a filled box reports index -1, which is no choice.
  if (index < 0) return;
  const QVariant data = nodeInterface_->itemData(index);
  // The exact type is checked as well, so the string behind "Off" gives a default entry, which
  // empties both address fields.
  const NetInterface entry = data.canConvert<NetInterface>() && data.userType() == qMetaTypeId<NetInterface>()
                                 ? data.value<NetInterface>()
                                 : NetInterface{};
  nodeAddress_->setText(entry.address);
  nodeNetmask_->setText(entry.netmask);
  const QString text = nodeInterface_->itemText(index);
  const bool manual = text.size() >= 20 && text.contains("Manual Configuration");
  nodeAddress_->setEnabled(manual);
  nodeNetmask_->setEnabled(manual);
  Q_EMIT selectNetworkInterface(entry);
}

void DlgSettings::on_m_color_mode_activated(int index) {
  // Sends the item's text, "default" or "dark", the same form exec compares with the stored value.
  if (index >= 0) Q_EMIT selectColorTheme(colorMode_->itemText(index));
}

void DlgSettings::on_m_ckb_enable_pickering_toggled(bool checked) { Q_EMIT selectPickeringEnabled(checked); }
