// The enclosure data dialog: its form, the type and option table, the
// serial number check and the two writes.
#include "dialogs/enclosure_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "exq/enclosure_option_mgr.h"
#include "exq/system_model.h"
#include "support/status_texts.h"
#include "widgets/progress_animation.h"
#include "widgets/window_icon.h"

namespace {

constexpr const char* kEnclosureForm = "DialogEnclosure";
// The message helpers' status codes this dialog shows of its own.
constexpr std::int32_t kInvalidSerial = 1101;
constexpr std::int32_t kInternalError = 7;
// askYesNo's answer for Yes.
constexpr int kYes = 3;

QString enclosureText(const char* text) { return QCoreApplication::translate(kEnclosureForm, text); }

QPushButton* makeEnclosureButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

QComboBox* comboAt(QTableWidget* table, int column) { return qobject_cast<QComboBox*>(table->cellWidget(0, column)); }

}  // namespace

CEnclosureDialog::CEnclosureDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(kEnclosureForm);
  resize(672, 320);
  setMinimumSize(620, 300);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* grid = new QGridLayout(this);

  m_Tbl_Enclosure = new QTableWidget(this);
  m_Tbl_Enclosure->setObjectName("m_Tbl_Enclosure");
  m_Tbl_Enclosure->setRowCount(1);
  m_Tbl_Enclosure->verticalHeader()->hide();
  m_Tbl_Enclosure->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_Tbl_Enclosure->horizontalHeader()->setMinimumSectionSize(30);
  m_Tbl_Enclosure->horizontalHeader()->setDefaultSectionSize(100);
  m_Tbl_Enclosure->setMinimumSize(400, 100);
  m_Tbl_Enclosure->setMaximumSize(2000, 100);
  grid->addWidget(m_Tbl_Enclosure, 0, 0, 1, 3);
  grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);

  auto* serialGrid = new QGridLayout;
  auto* serialLabel = new QLabel(enclosureText("Serial Number:"), this);
  serialLabel->setObjectName("label");
  serialLabel->setFixedSize(150, 20);
  m_Txt_Serial = new QLineEdit(this);
  m_Txt_Serial->setObjectName("m_Txt_Serial");
  QFont bold = m_Txt_Serial->font();
  bold.setBold(true);
  m_Txt_Serial->setFont(bold);
  m_Txt_Serial->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_Txt_Serial->setMinimumSize(150, 30);
  m_Txt_Serial->setMaximumSize(200, 100);
  auto* adminLabel = new QLabel(enclosureText("You may have to start VELMARIS Explorer as Administrator"), this);
  adminLabel->setObjectName("label_2");
  serialGrid->addWidget(serialLabel, 0, 0);
  serialGrid->addWidget(m_Txt_Serial, 2, 0);
  serialGrid->addWidget(adminLabel, 3, 0);
  grid->addLayout(serialGrid, 2, 0);
  grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 2);

  m_Chk_DoClear = new QCheckBox(enclosureText("Clear user data"), this);
  m_Chk_DoClear->setObjectName("m_Chk_DoClear");
  m_Chk_DoClear->setMinimumSize(100, 20);
  m_Chk_DoClear->setMaximumSize(200, 200);
  grid->addWidget(m_Chk_DoClear, 3, 2);

  grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 0);
  m_Btn_Update = makeEnclosureButton(this, "m_Btn_Update", enclosureText("Update"));
  m_Btn_Update->setToolTip(enclosureText("Write the new data to the enclosure"));
  m_Btn_Update->setMinimumSize(100, 40);
  m_Btn_Update->setMaximumSize(200, 200);
  grid->addWidget(m_Btn_Update, 5, 2);

  m_Btn_Clear = makeEnclosureButton(this, "m_Btn_Clear", enclosureText("Clear"));
  m_Btn_Clear->setMinimumSize(100, 40);
  auto* clearRow = new QHBoxLayout;
  clearRow->addWidget(m_Btn_Clear);
  clearRow->addStretch(1);
  grid->addLayout(clearRow, 6, 0);
  grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 6, 1);
  m_Btn_Close = makeEnclosureButton(this, "m_Btn_Close", enclosureText("Cancel"));
  m_Btn_Close->setToolTip(enclosureText("Exit"));
  m_Btn_Close->setMinimumSize(100, 40);
  m_Btn_Close->setMaximumSize(200, 200);
  grid->addWidget(m_Btn_Close, 6, 2);

  setWindowTitle(enclosureText("Enclosure Data"));
  setWindowIcon(createWindowIcon());
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  connect(m_Btn_Update, &QPushButton::clicked, this, &CEnclosureDialog::hdl_Btn_Update);
  connect(m_Btn_Close, &QPushButton::clicked, this, &CEnclosureDialog::hdl_Btn_Close);
  connect(m_Chk_DoClear, &QCheckBox::stateChanged, this, &CEnclosureDialog::hdl_Chk_Changed);
  connect(m_Btn_Clear, &QPushButton::clicked, this, &CEnclosureDialog::hdl_Btn_Clear);
}

CEnclosureDialog::~CEnclosureDialog() = default;

QString CEnclosureDialog::formatEnclosureType(const exq::EnclosureKeyEntry& type) {
  const QString id = QString::number(static_cast<std::uint32_t>(type.modelCode), 16);
  const QString name = QString::fromStdString(type.name);
  if (type.hint.empty()) return QStringLiteral("%1 (%2)").arg(name, id);
  return QStringLiteral("%1 (%2; %3)").arg(name, QString::fromStdString(type.hint), id);
}

bool CEnclosureDialog::isValidSerialNumber(const QString& serial) {
  static const QString kDigits = QStringLiteral("0123456789aAbBcCdDeEfF");
  return serial.size() == 8 && std::all_of(serial.begin(), serial.end(), [](QChar c) { return kDigits.contains(c); });
}

void CEnclosureDialog::setEnclosure(exq::IfSystemModel* model, const exq::SystemTreeItemPtr& item) {
  model_ = model;
  enclosure_ = std::dynamic_pointer_cast<exq::EnclosureItem>(item);
  if (!enclosure_ || !model_) {
    close();
    return;
  }
  types_ = model_->getEnclosureKeyNames();
  optionMgr_ = model_->getEnclosureOptionMgr();
  options_.clear();
  if (optionMgr_) {
    const exq::EnclosureOptionSet set = optionMgr_->getOptions(enclosure_->getEncType(), enclosure_->getEncVersion());
    options_ = set.options;
    optionType_ = static_cast<std::int32_t>(set.type);
    optionVersion_ = static_cast<std::int32_t>(set.version);
  }
  fillTable();
  m_Txt_Serial->setText(QString::fromStdString(enclosure_->getSerialNumber()));
  selectCurrentValues();
  // Without a type column there is nothing Update could write.
  m_Btn_Update->setEnabled(comboAt(m_Tbl_Enclosure, 0) != nullptr);
  m_Btn_Update->setText(enclosure_->getBranch() == exq::BRANCH_SYSTEM ? enclosureText("Write")
                                                                      : enclosureText("Update"));
}

void CEnclosureDialog::fillTable() {
  if (options_.empty()) {
    vema2explorer::showNotifyMessage(enclosureText("Enclosure Update").toStdString(),
                                     enclosureText("Enclosure has invalid options").toStdString(), this);
    m_Tbl_Enclosure->clear();
    m_Tbl_Enclosure->setColumnCount(0);
    return;
  }
  m_Tbl_Enclosure->clear();
  m_Tbl_Enclosure->setRowCount(1);
  m_Tbl_Enclosure->setColumnCount(0);
  QStringList names;
  for (const exq::EnclosureKeyEntry& type : types_) names << formatEnclosureType(type);
  names.sort(Qt::CaseSensitive);
  const QString id = QString::number(static_cast<std::uint32_t>(enclosure_->getModelCode()), 16);
  int preselected = 0;
  for (int i = 0; i < names.size(); ++i)
    if (names[i].contains(id)) preselected = i;
  addTableColumn(enclosureText("Name"), names);
  if (QComboBox* types = comboAt(m_Tbl_Enclosure, 0)) types->setCurrentIndex(preselected);
  for (const exq::XmlDocumentPtr& option : options_) {
    QStringList keys;
    for (const std::string& key : exq::VxEnclosureOptionMgr::getKeyTexts(option)) keys << QString::fromStdString(key);
    addTableColumn(QString::fromStdString(exq::VxEnclosureOptionMgr::getOptionText(option)), keys);
  }
}

void CEnclosureDialog::addTableColumn(const QString& header, const QStringList& texts) {
  if (texts.isEmpty()) return;
  const int column = m_Tbl_Enclosure->columnCount();
  m_Tbl_Enclosure->setColumnCount(column + 1);
  m_Tbl_Enclosure->setHorizontalHeaderItem(column, new QTableWidgetItem(header));
  const QFontMetrics metrics(m_Tbl_Enclosure->font());
  int width = metrics.horizontalAdvance(header);
  for (const QString& text : texts) width = std::max(width, metrics.horizontalAdvance(text));
  m_Tbl_Enclosure->setColumnWidth(column, width + columnPadding_);
  auto* combo = new QComboBox(m_Tbl_Enclosure);
  combo->addItems(texts);
  combo->setCurrentIndex(0);
  m_Tbl_Enclosure->setCellWidget(0, column, combo);
}

void CEnclosureDialog::selectCurrentValues() {
  QComboBox* types = comboAt(m_Tbl_Enclosure, 0);
  if (!types) return;
  const int exact = types->findText(QString::fromStdString(enclosure_->getFirstText()), Qt::MatchExactly);
  if (exact >= 0) types->setCurrentIndex(exact);
  for (int column = 1; column < m_Tbl_Enclosure->columnCount(); ++column) {
    QComboBox* keys = comboAt(m_Tbl_Enclosure, column);
    const QTableWidgetItem* header = m_Tbl_Enclosure->horizontalHeaderItem(column);
    if (!keys || !header) continue;
    for (const exq::EnclosureOption& value : enclosure_->getOptions())
      if (QString::fromStdString(value.tag) == header->text()) {
        keys->setCurrentText(QString::fromStdString(value.value));
        break;
      }
  }
}

void CEnclosureDialog::collectOptions() {
  std::vector<exq::EnclosureOption> values;
  for (int column = 1; column < m_Tbl_Enclosure->columnCount(); ++column) {
    const QComboBox* keys = comboAt(m_Tbl_Enclosure, column);
    const QTableWidgetItem* header = m_Tbl_Enclosure->horizontalHeaderItem(column);
    if (!keys || !header) continue;
    const std::string tag = header->text().toStdString();
    std::string key = keys->currentText().toStdString();
    if (key == "None") key.clear();
    std::int32_t value = 0;
    if (!key.empty())
      for (const exq::XmlDocumentPtr& option : options_)
        if (exq::VxEnclosureOptionMgr::getOptionText(option) == tag) {
          value = exq::VxEnclosureOptionMgr::getKeyValue(option, key);
          break;
        }
    values.push_back({tag, key, value});
  }
  enclosure_->setOptions(values);
  enclosure_->setEncType(optionType_);
  enclosure_->setEncVersion(optionVersion_);
}

// The item's serial number changes only once the new one passed: a
// mistyped one must not wipe the one the enclosure has.
bool CEnclosureDialog::checkSerialNumber() {
  const QString serial = m_Txt_Serial->text();
  if (!isValidSerialNumber(serial)) return false;
  enclosure_->setSerialNumber(serial.toStdString());
  return true;
}

void CEnclosureDialog::hdl_Btn_Update() {
  if (!enclosure_) return;
  m_Btn_Close->setText(enclosureText("Close"));
  if (!checkSerialNumber()) {
    vema2explorer::showStatusMessage(enclosureText("Enclosure Update").toStdString(), kInvalidSerial, this);
    return;
  }
  if (m_Chk_DoClear->isChecked()) enclosure_->setUserData("");
  if (const QComboBox* types = comboAt(m_Tbl_Enclosure, 0)) {
    const QString chosen = types->currentText();
    for (const exq::EnclosureKeyEntry& type : types_)
      if (formatEnclosureType(type) == chosen) {
        enclosure_->setModelCode(type.modelCode);
        enclosure_->setDisplayName(type.name);
        break;
      }
  }
  collectOptions();
  if (enclosure_->getBranch() == exq::BRANCH_SIMULATION) return;
  runWrite(false);
}

void CEnclosureDialog::hdl_Btn_Clear() {
  if (!enclosure_ || enclosure_->getBranch() == exq::BRANCH_SIMULATION) return;
  runWrite(true);
}

void CEnclosureDialog::runWrite(bool clear) {
  result_ = 0;
  ProgressAnimation* busy =
      createProgressAnimation(clear ? "Enclosure Clear" : "Enclosure Update", "Writing data to enclosure.", 1, this);
  exq::IfSystemModel* model = model_;
  const exq::SystemTreeItemPtr item = enclosure_;
  std::thread* worker = startProgressWorker(
      busy, [model, item, clear] { return clear ? model->clearEnclosureData(item) : model->storeEnclosureData(item); },
      result_);
  execProgressAnimation(worker, busy);
  // A worker that never started or whose call threw wrote nothing the
  // user could rely on.
  if (result_ == kProgressWorkFailed) result_ = kInternalError;
  vema2explorer::showStatusMessage(
      clear ? enclosureText("Cleared Enclosure").toStdString() : enclosureText("Enclosure Update").toStdString(),
      result_, this);
  outcome_ = enclosure_->getBranch() == exq::BRANCH_REMOTE ? 1 : 0;
}

void CEnclosureDialog::hdl_Btn_Close() { close(); }

void CEnclosureDialog::hdl_Chk_Changed(int State) {
  if (State != Qt::Checked) return;
  if (vema2explorer::askYesNo(enclosureText("User Data").toStdString(),
                              enclosureText("This will delete ALL stored user data.\n\n\r Are you sure?").toStdString(),
                              this) != kYes)
    m_Chk_DoClear->setChecked(false);
}
