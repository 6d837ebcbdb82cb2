// The logging settings dialog's form and its load and store.
#include "dialogs/dialog_logging.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStringListModel>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <utility>

#include "help_dialog_form.h"

namespace {

// The configuration's defaults: what a pending value the list does not
// offer falls back to when the model's own is not offered either. The
// first level entry is the most verbose one, which a dialog that only
// looked should never switch the library to.
constexpr const char* kDefaultLevel = "LogOnError";
// Like the level above, these are the last texts fillCombo() tries before it falls back to the
// first entry.
constexpr const char* kDefaultType = "Normal";
constexpr const char* kDefaultMode = "Append";
// The settings hold the rotation size in bytes, the spin box in megabytes of 1 << 20 bytes.
constexpr int kMegabyteShift = 20;

// Works for any widget built from a parent alone. The common fixed size keeps the rows aligned,
// and the object name is what a lookup or style sheet finds.
template <typename Control>
Control* fixedControl(QWidget* parent, const char* name) {
  auto* control = new Control(parent);
  control->setObjectName(name);
  control->setFixedSize(400, 25);
  return control;
}

}  // namespace

// Builds the form with empty lists; loadSettings() fills it and storeSettings() reads it back, so
// a load has to come before a store.
DialogLogging::DialogLogging(QWidget* parent) : QDialog(parent) {
  help_dialogs::registerHelpDialogResources();
  setObjectName("DialogLogging");
  resize(424, 420);
  setMaximumSize(424, 420);
  setWindowTitle(tr("Dialog"));
  auto* layout = new QVBoxLayout(this);
  auto* outer = new QGridLayout;
  QLabel* icon = help_dialogs::addHeading(outer, this, ":/icons/res/light/log.png", tr("Local System Logging"));

  auto* fields = new QGridLayout;
  fields->setSpacing(0);
  fileName_ = fixedControl<QLineEdit>(this, "m_Line_LoggingFileName");
  level_ = fixedControl<QComboBox>(this, "m_Combo_LoggingLevel");
  type_ = fixedControl<QComboBox>(this, "m_Combo_LoggingType");
  mode_ = fixedControl<QComboBox>(this, "m_Combo_LoggingMode");
  rotationSize_ = new QSpinBox(this);
  rotationSize_->setObjectName("m_spin_logfilerotation_size");
  // loadSettings() takes its upper limit from this maximum, so changing the range here is enough.
  rotationSize_->setRange(0, 2000);
  rotationSize_->setSingleStep(10);
  rotationSize_->setValue(100);
  rotationSize_->setSuffix(" MB");
  const std::pair<QString, QWidget*> rows[] = {
      {tr("File Name"), fileName_},
      {tr("Logging Level"), level_},
      {tr("Log type"), type_},
      {tr("Write Mode"), mode_},
      {tr("Maximum Log File Size (0 equals unrestricted)"), rotationSize_},
  };
  int row = 0;
  for (const auto& [text, control] : rows) {
    auto* field = new QVBoxLayout;
    field->setSpacing(0);
    auto* label = new QLabel(text, this);
    label->setBuddy(control);
    field->addWidget(label);
    field->addWidget(control);
    fields->addLayout(field, row++, 0);
  }
  // `row` has been counted up by the loop, so the spacer lands below the last field.
  fields->addItem(new QSpacerItem(399, 13), row, 0);
  outer->addLayout(fields, 1, 0);

  auto* collect = new QPushButton(tr("Collect data"), this);
  collect->setObjectName("m_Butt_Collect");
  collect->setFixedWidth(90);
  collect->setMinimumHeight(25);
  collect->setAutoDefault(false);
  outer->addWidget(collect, 2, 0);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
  buttons->setObjectName("buttonBox");
  outer->addWidget(buttons, 2, 1);
  layout->addLayout(outer);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // Close has the reject role, so the button ends the dialog through reject().
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  help_dialogs::showThemedPicture(icon, parent, "log.png");
  levels_ = new QStringListModel(this);
  types_ = new QStringListModel(this);
  modes_ = new QStringListModel(this);
  // The models are set before any entry exists; fillCombo() then adds its texts through the combo
  // boxes into these models.
  level_->setModel(levels_);
  type_->setModel(types_);
  mode_->setModel(modes_);
  connect(collect, &QPushButton::clicked, this, &DialogLogging::collectData);
}

DialogLogging::~DialogLogging() = default;

// Refills a list and selects the first of the `wanted` values, in their order of preference, that
// the list offers. A value that is not offered is skipped, never added.
void DialogLogging::fillCombo(QComboBox* combo, const std::vector<std::string>& texts,
                              const std::vector<std::string>& wanted) {
  combo->clear();
  for (const std::string& text : texts) combo->addItem(QIcon(), QString::fromStdString(text));
  for (const std::string& value : wanted) {
    // Searches from the end, so the last of equal texts is taken. The distance to rend() is the
    // position counted from one: for the second of three texts it is 2, which gives index 1.
    const auto found = std::find(texts.rbegin(), texts.rend(), value);
    if (found == texts.rend()) continue;
    combo->setCurrentIndex(static_cast<int>(std::distance(found, texts.rend())) - 1);
    return;
  }
  // None of the wanted values is offered: the first entry, or no selection for an empty list.
  combo->setCurrentIndex(texts.empty() ? -1 : 0);
}

void DialogLogging::loadSettings(const exq::LoggerSettings& model, const exq::LoggerSettings& pending) {
  // From the pending record, so that a name changed but not yet saved
  // survives the dialog being opened again.
  fileName_->setText(QString::fromStdString(pending.cmdLogFile));
  // Preference runs from the value not yet saved, through the one the model has in force, to the
  // default.
  fillCombo(level_, model.logLevelChoices, {pending.logLevel, model.logLevel, kDefaultLevel});
  fillCombo(type_, model.logTypeChoices, {pending.logType, model.logType, kDefaultType});
  fillCombo(mode_, model.logAppendChoices, {pending.logAppend, model.logAppend, kDefaultMode});
  // The limit is applied in 64 bits before the cast, so a huge size cannot overflow the int.
  // 104857600 bytes show as 100, and 3 GB, which is 3072, shows as 2000.
  rotationSize_->setValue(static_cast<int>(std::min<std::uint64_t>(
      pending.cmdLogFileRotationSize >> kMegabyteShift, static_cast<std::uint64_t>(rotationSize_->maximum()))));
}

// Changes the pending record only; putting it into force is left to the caller.
void DialogLogging::storeSettings(exq::LoggerSettings& pending) const {
  std::string name = fileName_->text().toStdString();
  // A name with no dot gets the extension: "trace" becomes "trace.log", while "trace.txt" stays as
  // typed.
  if (name.find('.') == std::string::npos) name += ".log";
  pending.cmdLogFile = name;
  pending.logLevel = level_->currentText().toStdString();
  pending.logType = type_->currentText().toStdString();
  pending.logAppend = mode_->currentText().toStdString();
  // The reverse of the shift in loadSettings(): 100 becomes 104857600. It is widened to 64 bits
  // first, so the shift does not depend on the range of int.
  pending.cmdLogFileRotationSize = static_cast<std::uint64_t>(rotationSize_->value()) << kMegabyteShift;
}

// Both Enter keys are swallowed, since QDialog would otherwise press its default button while the
// user is typing a file name. Other keys, Escape among them, keep their usual effect.
void DialogLogging::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) return;
  QDialog::keyPressEvent(event);
}
