// The EEPROM entry dialogs' shared form and rules.
#include "dialogs/eeprom_entry_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTextEdit>

#include "dialogs/eeprom_entry_texts.h"
#include "exq/system_model.h"
#include "widgets/progress_animation.h"
#include "widgets/window_icon.h"

// Outside any namespace, as the resource's initialiser is declared there.
static void registerEepromResources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(dialogs);
    return true;
  }();
  (void)registered;
}

namespace {

// The busy dialog's animated circle.
constexpr int kAnimationFace = 1;

QFont pointFont(const QWidget* widget, int points) {
  QFont font = widget->font();
  font.setPointSize(points);
  return font;
}

QLabel* label(QWidget* parent, const char* name, int points) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFont(pointFont(l, points));
  l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return l;
}

QPushButton* button(QWidget* parent, const char* name, int minimumHeight) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setMinimumSize(100, minimumHeight);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Return must not press the button that has the focus.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

EepromEntryDialog::EepromEntryDialog(const FormTexts& texts, const char* title, QWidget* parent) : QDialog(parent) {
  registerEepromResources();
  setObjectName(texts.context);
  const auto tr = [this](const char* text) { return formText(text); };
  resize(574, 300);
  setMinimumSize(550, 300);

  auto* outer = new QGridLayout(this);
  outer->setObjectName("gridLayout_2");
  auto* grid = new QGridLayout;
  grid->setObjectName("gridLayout");
  outer->addLayout(grid, 0, 0);

  picture_ = label(this, "label", font().pointSize());
  picture_->setMaximumSize(64, 64);
  picture_->setScaledContents(true);
  picture_->setMargin(5);
  picture_->setPixmap(QPixmap(":/icons/res/eeprom.png"));
  grid->addWidget(picture_, 0, 0);

  heading_ = label(this, "label_2", texts.headingPoints);
  heading_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  heading_->setText(tr(texts.heading));
  grid->addWidget(heading_, 0, 1);

  auto* fields = new QGridLayout;
  fields->setObjectName("gridLayout_3");
  grid->addLayout(fields, 1, 1);
  models_ = new QComboBox(this);
  models_->setObjectName("cmb_Models");
  models_->setMinimumSize(150, 30);
  models_->setFont(pointFont(models_, 10));
  models_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  fields->addWidget(models_, 0, 0);
  info_ = label(this, "label_Info", 9);
  info_->setMinimumHeight(25);
  fields->addWidget(info_, 1, 0);

  auto* actions = new QGridLayout;
  actions->setObjectName("gridLayout_4");
  fields->addLayout(actions, 3, 0);
  serial_ = new QTextEdit(this);
  serial_->setObjectName("edSerial");
  serial_->setFixedSize(120, 30);
  serial_->setFont(pointFont(serial_, 10));
  serial_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  actions->addWidget(serial_, 0, 0);
  auto* caution = new QLabel(this);
  caution->setObjectName("label_3");
  caution->setFont(pointFont(caution, 18));
  caution->setStyleSheet("color: rgb(255, 0, 0);");
  caution->setAlignment(Qt::AlignCenter);
  caution->setText(tr("Caution:"));
  actions->addWidget(caution, 0, 1);
  if (texts.withErase) {
    erase_ = button(this, "m_Btn_Erase", 40);
    erase_->setText(tr("Erase EEPROM"));
    actions->addWidget(erase_, 0, 2);
  }
  auto* warning = label(this, "label_warning", 14);
  warning->setStyleSheet("color: rgb(255, 0, 0);");
  warning->setAlignment(Qt::AlignCenter);
  warning->setText(tr("Changing EEPROM,\nvoids warranty!"));
  actions->addWidget(warning, 2, 1);
  store_ = button(this, "m_Btn_Store", 40);
  store_->setText(tr("Write EEPROM"));
  store_->setToolTip(tr("Restart VELMARIS Explorer to finish EEPROM Config"));
  actions->addWidget(store_, 2, 2);
  actions->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 4, 1);
  cancel_ = button(this, "m_Btn_Cancel", 30);
  cancel_->setMaximumHeight(30);
  cancel_->setText(tr("Cancel"));
  actions->addWidget(cancel_, 4, 2);

  if (erase_) erase_->setEnabled(true);
  store_->setEnabled(true);
  setWindowIcon(createWindowIcon());
  setWindowTitle(tr(title));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // After the flags: changing them re-creates the window and drops the focus.
  cancel_->setFocus();
}

EepromEntryDialog::~EepromEntryDialog() = default;

bool EepromEntryDialog::readContent(exq::IfSystemModel* model, std::int32_t board, EepromRead read) {
  resultCode_ = kWritten;
  systemModel_ = model;
  boardId_ = board;
  if ((model->*read)(board, readName_, readModel_, readVersion_, readSerial_, fromEeprom_) == 0) return true;
  disableActions();
  return false;
}

void EepromEntryDialog::checkSerialField() {
  const std::string text = serialText();
  if (!eeprom_entry::serialCharactersAccepted(text)) {
    // Raises the change signal again; the text put back passes.
    putSerialBack(lastSerial_);
    return;
  }
  if (text.size() > eeprom_entry::kSerialLength) {
    lastSerial_ = text.substr(0, eeprom_entry::kSerialLength);
    putSerialBack(lastSerial_);
    return;
  }
  lastSerial_ = text;
}

void EepromEntryDialog::putSerialBack(const std::string& text) {
  serial_->setPlainText(QString::fromStdString(text));
  // The next key the user types goes where the refused one went: at the end.
  serial_->moveCursor(QTextCursor::End);
}

void EepromEntryDialog::showReadSerial(const std::string& serial, const std::string& shown) {
  if (eeprom_entry::serialCharactersAccepted(shown)) {
    serial_->setPlainText(QString::fromStdString(shown));
  } else {
    const QSignalBlocker unchecked(serial_);
    serial_->setPlainText(QString::fromStdString(shown));
  }
  lastSerial_ = eeprom_entry::serialCharactersAccepted(serial) ? serial : std::string();
}

std::string EepromEntryDialog::serialText() const { return serial_->toPlainText().toStdString(); }

eeprom_entry::ModelEntryTexts EepromEntryDialog::chosenEntry() const {
  return eeprom_entry::parseModelEntry(models_->currentText().toStdString());
}

bool EepromEntryDialog::differsFromRead(const eeprom_entry::ModelEntryTexts& chosen, const std::string& serial) const {
  return chosen.name != readName_ || chosen.model != readModel_ || chosen.revision != readVersion_ ||
         serial != readSerial_;
}

QString EepromEntryDialog::formText(const char* text) const {
  return QCoreApplication::translate(objectName().toUtf8().constData(), text);
}

void EepromEntryDialog::showDataSource(bool fromEeprom) {
  info_->setText(formText(fromEeprom ? "Info: Data source is EEPROM" : "Info: Data source is NOT EEPROM"));
  info_->setStyleSheet(fromEeprom ? "QLabel { color : green; }" : "QLabel { color : red; }");
}

void EepromEntryDialog::disableActions() {
  if (erase_) erase_->setEnabled(false);
  store_->setEnabled(false);
}

void EepromEntryDialog::enableStoreForList() { store_->setEnabled(models_->count() > 0); }

void EepromEntryDialog::showBusy() { showProgressAnimation("Executing", "Executing ..", kAnimationFace, this); }

void EepromEntryDialog::finish(std::int32_t code) {
  resultCode_ = code;
  done_ = true;
  close();
}

void EepromEntryDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void EepromEntryDialog::closeEvent(QCloseEvent* event) {
  if (!done_) resultCode_ = kCancelled;
  event->accept();
}
