// The settings dialog's form, its interface list and its choices.
#include "dialogs/dialog_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QVBoxLayout>

#include "support/network_interface_source.h"
#include "support/status_texts.h"
#include "support/translation_manager.h"
#include "uni/network_interfaces.h"
#include "widgets/vx_icon_theme.h"

// Outside any namespace, as the resource's initialiser is declared there.
static void registerResources() {
  // The static's initialiser runs once per process, so further dialogs do not register the
  // resources and the type again.
  static const bool registered = [] {
    Q_INIT_RESOURCE(dialogs);
    qRegisterMetaType<NetInterfaces>("NetInterfaces");
    return true;
  }();
  (void)registered;
}

namespace {

// "Automatic" and "No Network" are stored as item data, not shown: networkInterface() recognises
// the two special items by them, whatever their visible text.
constexpr const char* kSettingsForm = "DialogSettings";
constexpr const char* kAutomatic = "Automatic";
constexpr const char* kNoNetwork = "No Network";
constexpr const char* kManual = kManualConfigurationName;

QLabel* label(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}

// Auto-default is off, so that Enter in an address field does not press a button.
QPushButton* button(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setMinimumSize(100, 30);
  b->setAutoDefault(false);
  return b;
}

// Gives an empty record for items that carry a string, such as AUTO and Off, so callers need not
// tell the kinds of item apart.
NetInterfaces interfaceOf(const QVariant& data) {
  return data.canConvert<NetInterfaces>() && data.userType() == qMetaTypeId<NetInterfaces>()
             ? data.value<NetInterfaces>()
             : NetInterfaces{};
}

}  // namespace

// Blanks, commas and semicolons separate in any mixture: "a, b;;c" is three words. Each word goes
// into one of the two lists in the order typed; empty text leaves both empty.
ManualAddressWords splitManualAddresses(const QString& text) {
  ManualAddressWords words;
  for (const QString& word : text.split(QRegularExpression("[\\s,;]+"), Qt::SkipEmptyParts)) {
    const std::string entry = word.toStdString();
    // The parser's "no address" is also the all-ones broadcast.
    (uni::inetAddr(entry) != 0xFFFFFFFFu ? words.addresses : words.refused).push_back(entry);
  }
  return words;
}

// The order matters: the form must exist before its signals are connected and before the first
// fill of the interface list. The data source is borrowed and may be null, which leaves the list
// without adapters.
DialogSettings::DialogSettings(const net::NetworkInterfaceModelDataSource* source, QWidget* parent)
    : QDialog(parent), dataSource_(source) {
  registerResources();
  buildForm();
  updateIcon();
  connect(okButton_, &QPushButton::clicked, this, &DialogSettings::onOk);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::close);
  connect(logButton_, &QPushButton::clicked, this, &DialogSettings::onLogSettings);
  // Connects the slots named on_<object name>_<signal>, for instance on_m_language_activated. It
  // finds the widgets by object name, so it must follow buildForm(), and renaming an object there
  // cuts its slot off without a compile error.
  QMetaObject::connectSlotsByName(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setWindowTitle(tr("Settings"));
  // The first fill offers the manual choice only with Shift: the manual
  // item's address until the window names the setting in force.
  setNetworkInterface({0, 0, "127.0.1.1", "255.255.255.0", QString()});
}

DialogSettings::~DialogSettings() = default;

// Creates the widgets without their texts. These come from retranslateForm() at the end, which can
// run again when the language changes.
void DialogSettings::buildForm() {
  setObjectName(kSettingsForm);
  resize(640, 590);
  setMinimumSize(500, 350);
  setMaximumSize(1000, 1000);
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  icon_ = label(this, "m_icon");
  icon_->setMaximumSize(64, 64);
  // Scales any picture to the label, so the 512-pixel one from updateIcon() still fits the limit
  // of 64.
  icon_->setScaledContents(true);
  icon_->setMargin(5);
  icon_->setPixmap(QPixmap(":/icons/res/light/settings.png"));
  heading_ = label(this, "label_2");
  QFont font = heading_->font();
  font.setPointSize(20);
  heading_->setFont(font);
  heading_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  heading_->setMaximumHeight(64);
  top->addWidget(icon_);
  top->addWidget(heading_, 1);
  layout->addLayout(top);

  auto* outer = new QGroupBox(this);
  outer->setObjectName("groupBox");
  auto* groups = new QVBoxLayout(outer);

  general_ = new QGroupBox(outer);
  general_->setObjectName("groupBox_3");
  auto* generalGrid = new QGridLayout(general_);
  themeLabel_ = label(general_, "label_3");
  colorMode_ = new QComboBox(general_);
  colorMode_->setObjectName("m_color_mode");
  colorMode_->setMinimumSize(260, 30);
  languageLabel_ = label(general_, "label");
  languages_ = new QComboBox(general_);
  languages_->setObjectName("m_language");
  generalGrid->addWidget(themeLabel_, 0, 0);
  generalGrid->addWidget(colorMode_, 0, 1);
  generalGrid->addWidget(languageLabel_, 1, 0);
  generalGrid->addWidget(languages_, 1, 1);
  groups->addWidget(general_);

  network_ = new QGroupBox(outer);
  network_->setObjectName("groupBox_2");
  auto* networkGrid = new QGridLayout(network_);
  interfaceLabel_ = label(network_, "label_11");
  nodeInterface_ = new QComboBox(network_);
  nodeInterface_->setObjectName("m_NodeInterface");
  addressLabel_ = label(network_, "label_4");
  address_ = new QLineEdit(network_);
  address_->setObjectName("opNodeAddress");
  netmaskLabel_ = label(network_, "label_5");
  netmask_ = new QLineEdit(network_);
  netmask_->setObjectName("opNodeNetmask");
  networkGrid->addWidget(interfaceLabel_, 0, 0);
  networkGrid->addWidget(nodeInterface_, 0, 1);
  networkGrid->addWidget(addressLabel_, 1, 0);
  networkGrid->addWidget(address_, 1, 1);
  networkGrid->addWidget(netmaskLabel_, 2, 0);
  networkGrid->addWidget(netmask_, 2, 1);
  groups->addWidget(network_);

  developer_ = new QGroupBox(outer);
  developer_->setObjectName("groupBox_4");
  auto* developerLayout = new QVBoxLayout(developer_);
  simAsHwBox_ = new QCheckBox(developer_);
  simAsHwBox_->setObjectName("m_sim_as_hw");
  factoryMenuBox_ = new QCheckBox(developer_);
  factoryMenuBox_->setObjectName("m_show_factory_menu");
  developerLayout->addWidget(simAsHwBox_);
  developerLayout->addWidget(factoryMenuBox_);
  groups->addWidget(developer_);
  layout->addWidget(outer, 1);

  auto* buttons = new QHBoxLayout;
  logButton_ = button(this, "m_btn_log");
  okButton_ = button(this, "m_btn_ok");
  cancelButton_ = button(this, "m_btn_cancel");
  buttons->addWidget(logButton_);
  buttons->addStretch(1);
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  layout->addLayout(buttons);
  retranslateForm();
}

void DialogSettings::retranslateForm() {
  heading_->setText(tr("Settings"));
  general_->setTitle(tr("General"));
  themeLabel_->setText(tr("Color Theme"));
  languageLabel_->setText(tr("Localization"));
  network_->setTitle(tr("KORVANet Network"));
  interfaceLabel_->setText(tr("Network Interface:"));
  addressLabel_->setText(tr("IP Address:"));
  netmaskLabel_->setText(tr("Subnet Mask:"));
  developer_->setTitle(tr("Developer Options"));
  simAsHwBox_->setText(tr("Simulation overrides hardware"));
  factoryMenuBox_->setText(tr("Show factory settings"));
  logButton_->setText(tr("Log Settings"));
  okButton_->setText(tr("Ok"));
  cancelButton_->setText(tr("Cancel"));
}

// Until the window that opens the dialog themes its icons, the form's own
// picture stays.
void DialogSettings::updateIcon() {
  // The cast also gives null for a dialog without a parent.
  const auto* theme = dynamic_cast<const VxIconTheme*>(parentWidget());
  if (!theme) return;
  icon_->setPixmap(theme->themeIcon("settings.png").pixmap(512, 512));
}

// The store is borrowed. Its values reach the controls in exec(), so it has to be set before the
// dialog is shown.
void DialogSettings::setSettingsStore(QSettings* settings) {
  settingsStore_ = settings;
  if (settingsStore_) loadSettings();
}

void DialogSettings::loadSettings() {
  if (!settingsStore_) return;
  settingsStore_->beginGroup("Settings");
  // A missing theme reads as empty text, which fillColorThemes() shows as "default".
  colorTheme_ = settingsStore_->value("ColorTheme").toString();
  factoryMenu_ = settingsStore_->value("FactoryMenu").toBool();
  language_ = settingsStore_->value("Language", "en").toString();
  // The default above applies only to a missing key; one stored with an empty value needs this
  // second check.
  if (language_.isEmpty()) language_ = "en";
  // Has to match beginGroup(), or later users of the same store would read and write inside this
  // group.
  settingsStore_->endGroup();
}

// Collects the adapters on offer, keyed by adapter index: those that are up and have a MAC address
// other than all zeros.
void DialogSettings::buildInterfaceMap() {
  interfaceMap_.clear();
  if (!dataSource_) return;
  constexpr std::uint32_t kInterfaceUp = 2;
  for (const uni::NetworkInterface& adapter : dataSource_->networkInterfaces()) {
    if (!(adapter.flags & kInterfaceUp) || adapter.addresses.empty()) continue;
    const bool zeroMac = uni::macToString(adapter) == "00:00:00:00:00:00";
    for (const uni::NetworkInterfaceAddress& entry : adapter.addresses) {
      // A dot marks an IPv4 address; IPv6 texts without one are passed over.
      if (zeroMac || entry.address.find('.') == std::string::npos) continue;
      // One entry per adapter: with two IPv4 addresses, the later one replaces the earlier.
      interfaceMap_[adapter.index] = {0, -1, QString::fromStdString(entry.address),
                                      QString::fromStdString(entry.netmask), QString::fromStdString(adapter.name)};
    }
  }
}

// Rebuilds the list and selects the item for the setting in force. The order is AUTO, the
// adapters, Off and, when offered, the manual item: with two adapters AUTO is 0, Off is 3 and
// manual is 4.
void DialogSettings::setNetworkInterface(const NetInterfaces& current) {
  // Keeps the change slot from running on a half-filled list; it is called by hand once the
  // selection is made.
  const QSignalBlocker quiet(nodeInterface_);
  nodeInterface_->clear();
  buildInterfaceMap();
  nodeInterface_->addItem("AUTO", QString(kAutomatic));
  int matching = -1;
  for (const auto& [index, entry] : interfaceMap_) {
    // Address and netmask must both agree. count() is taken before the item is added and is
    // therefore its index.
    if (entry.address == current.address && entry.netmask == current.netmask) matching = nodeInterface_->count();
    nodeInterface_->addItem(QString("%1 (%2)").arg(entry.address, entry.name), QVariant::fromValue(entry));
  }
  const int off = nodeInterface_->count();
  nodeInterface_->addItem("Off", QString(kNoNetwork));
  int manual = -1;
  // The manual setting asks the nodes at the typed addresses and nothing
  // else, so it is not the automatic choice; once in force it stays on
  // offer, so that the dialog shows what is in force.
  const bool manualInForce = current.mode != 1 && current.name == kManual;
  if (openedWithShift_ || manualInForce) {
    manual = nodeInterface_->count();
    // Starts from the current address and netmask, so the user edits what is in force instead of
    // typing it anew.
    NetInterfaces entry{0, current.index, current.address, current.netmask, kManual};
    nodeInterface_->addItem(kManual, QVariant::fromValue(entry));
  }
  // The first rule that fits decides. The manual setting comes before the adapters, because a
  // typed address may equal an adapter's own. An address that no adapter has selects the manual
  // item if it is offered and AUTO otherwise.
  int selected = 0;
  if (current.mode == 1)
    selected = 0;
  else if (current.name == "Off")
    selected = off;
  else if (manualInForce)
    selected = manual;
  else if (matching >= 0)
    selected = matching;
  else if (manual >= 0)
    selected = manual;
  nodeInterface_->setCurrentIndex(selected);
  // Needed because the signal is blocked here; it fills the address fields and enables or locks
  // them.
  on_m_NodeInterface_currentIndexChanged(selected);
  nodeInterface_->setFocus();
}

// Turns the selected item back into a setting that setNetworkInterface() recognises: mode 1 for
// AUTO, the name "Off" for no network, and otherwise the item's own record.
void DialogSettings::networkInterface(NetInterfaces& out) const {
  const QVariant data = nodeInterface_->currentData();
  const QString text = data.userType() == QMetaType::QString ? data.toString() : QString();
  if (text == kAutomatic) {
    out = {1, -1, address_->text(), netmask_->text(), QString()};
  } else if (text == kNoNetwork) {
    out = {0, -1, QString(), QString(), "Off"};
  } else {
    NetInterfaces entry = interfaceOf(data);
    // Address and netmask come from the fields, not from the item's record, because the manual
    // item's text may have been edited since.
    out = {entry.mode, entry.index, address_->text(), netmask_->text(), entry.name};
  }
}

void DialogSettings::on_m_NodeInterface_currentIndexChanged(int index) {
  // An empty list reports -1.
  if (index < 0) return;
  NetInterfaces entry = interfaceOf(nodeInterface_->itemData(index));
  address_->setText(entry.address);
  netmask_->setText(entry.netmask);
  // Goes by the visible text, so changing the manual item's caption would also lock its fields.
  // For the other items the fields only show what the item carries.
  const bool editable = nodeInterface_->itemText(index).contains(kManual);
  address_->setEnabled(editable);
  netmask_->setEnabled(editable);
}

// The visible text doubles as the theme's key: on_m_color_mode_activated() sends it out and the
// stored value is compared with it, which is why it is not translated.
void DialogSettings::fillColorThemes() {
  colorMode_->clear();
  colorMode_->addItem("default", "Windows default");
  colorMode_->addItem("dark", "Dark theme");
  colorMode_->setCurrentIndex(colorTheme_ == "dark" ? 1 : 0);
}

// Each item shows the code and the description and carries the code alone as data. Without a
// translation manager the list stays empty.
void DialogSettings::fillLanguages() {
  languages_->clear();
  if (!translationManager_) return;
  int selected = -1;
  for (const auto& language : translationManager_->availableLanguages()) {
    if (language->languageCode() == language_) selected = languages_->count();
    languages_->addItem(language->languageCode() + " - (" + language->longDescription() + ")",
                        language->languageCode());
  }
  if (selected >= 0) languages_->setCurrentIndex(selected);
}

void DialogSettings::on_m_color_mode_activated(int index) {
  if (index < 0) return;
  // Directly connected receivers run before emit returns, so updateIcon() below can already pick
  // up the icon of the new theme.
  emit selectColorTheme(colorMode_->itemText(index));
  updateIcon();
}

void DialogSettings::on_m_language_activated(int index) {
  if (index < 0) return;
  const QString code = languages_->itemData(index).toString();
  // The signal goes first, so that a directly connected receiver has changed the translation
  // before the texts are fetched again.
  emit selectLanguage(code);
  retranslateForm();
  // Set before the list is refilled, since fillLanguages() selects the entry by this member.
  language_ = code;
  fillLanguages();
  fillColorThemes();
}

void DialogSettings::on_m_sim_as_hw_stateChanged(int state) {
  // Takes unchecked (0) and checked (2); the partly checked state 1 leaves the value as it was.
  if (state == 0 || state == 2) simAsHw_ = state != 0;
}

void DialogSettings::on_m_show_factory_menu_stateChanged(int state) {
  if (state == 0 || state == 2) factoryMenu_ = state != 0;
}

// Brings the controls in line with the members each time the dialog is opened, so values set after
// construction are shown. Setting the boxes calls their slots, which store the same value again.
int DialogSettings::exec() {
  fillColorThemes();
  fillLanguages();
  simAsHwBox_->setChecked(simAsHw_);
  factoryMenuBox_->setChecked(factoryMenu_);
  return QDialog::exec();
}

// Tells onOk() whether it may go on. Only the manual item is checked; the addresses of the other
// items are not typed by the user.
bool DialogSettings::manualAddressesAccepted() {
  if (nodeInterface_->currentText() != kManual) return true;
  const ManualAddressWords words = splitManualAddresses(address_->text());
  if (words.refused.empty()) return true;
  QStringList refused, kept;
  for (const std::string& word : words.refused) refused << "'" + QString::fromStdString(word) + "'";
  for (const std::string& address : words.addresses) kept << QString::fromStdString(address);
  // The arg() call with two texts replaces both places in one pass, so a typed word that itself
  // contains "%2" is not filled in.
  const QString question = tr("These words are no IPv4 addresses and are left out: %1.\nNodes asked: %2.\n"
                              "Keep only the addresses?")
                               .arg(refused.join(", "), kept.isEmpty() ? tr("none") : kept.join(", "));
  // Any answer but 3 goes back to the address field with the typed text unchanged.
  if (vema2explorer::askYesNo(tr("Settings").toStdString(), question.toStdString(), this) != 3) {
    address_->setFocus();
    return false;
  }
  // networkInterface() reads this field, so the refused words have to be gone from it. If no
  // address was left, the field becomes empty.
  address_->setText(kept.join(" "));
  return true;
}

void DialogSettings::onOk() {
  if (!manualAddressesAccepted()) return;
  close();
  // Must follow close(), which ends a visible dialog through reject() and sets Rejected. exec()
  // reads the result only after this slot has returned, and so gives Accepted.
  setResult(QDialog::Accepted);
}

void DialogSettings::onLogSettings() { emit showLogSettings(); }
