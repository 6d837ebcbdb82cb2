/*
 * Writes or erases the EEPROM of a board's peripheral device. loadEepromData() reads the content
 * and lists the known peripherals; store() compares the choice and the serial number with what was
 * read and writes only a difference. Every button handler ends in finish() with its result code,
 * and EepromEntryDialog supplies the widgets and shared steps.
 */
#include "dialogs/dialog_set_device_eeprom.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "dialogs/eeprom_entry_texts.h"
#include "exq/system_model.h"

namespace {

constexpr EepromEntryDialog::FormTexts kDeviceEepromForm{"DialogSetDeviceEEPROM", "    Configure device EEPROM", 16,
                                                         true};
// Shown for an EEPROM that holds no serial number yet.
constexpr const char* kSerialPlaceholder = "12345678";

}  // namespace

CDialogSetDeviceEEPROM::CDialogSetDeviceEEPROM(QWidget* parent)
    : EepromEntryDialog(kDeviceEepromForm, "Select Device EEPROM", parent) {
  connect(store_, &QPushButton::clicked, this, &CDialogSetDeviceEEPROM::store);
  connect(cancel_, &QPushButton::clicked, this, &CDialogSetDeviceEEPROM::cancel);
  connect(erase_, &QPushButton::clicked, this, &CDialogSetDeviceEEPROM::erase);
  connect(serial_, &QTextEdit::textChanged, this, &CDialogSetDeviceEEPROM::onEventEdit);
}

CDialogSetDeviceEEPROM::~CDialogSetDeviceEEPROM() = default;

void CDialogSetDeviceEEPROM::loadEepromData(exq::IfSystemModel* model, std::shared_ptr<exq::DeviceItem>,
                                            std::int32_t board) {
  if (!readContent(model, board, &exq::IfSystemModel::readDeviceEeprom)) return;
  heading_->setText(formText("Configure ") + QString::fromStdString(readName_) + formText(" EEPROM"));
  // For an empty EEPROM only the second argument becomes the placeholder; the first still carries
  // the empty serial number that was read.
  showReadSerial(readSerial_, readSerial_.empty() ? kSerialPlaceholder : readSerial_);
  for (const exq::PeripheralEntry& entry : model->getPeripheralEntries())
    models_->addItem(QString::fromStdString(eeprom_entry::formatDeviceModelEntry(entry.displayName, entry.model)));
  enableStoreForList();
  showDataSource(fromEeprom_);
  // Starts on the first peripheral, whatever was read, and on no selection when the list is empty.
  models_->setCurrentIndex(models_->count() > 0 ? 0 : -1);
}

void CDialogSetDeviceEEPROM::cancel() { finish(kCancelled); }

void CDialogSetDeviceEEPROM::store() {
  showBusy();
  const eeprom_entry::ModelEntryTexts chosen = chosenEntry();
  const std::string serial = serialText();
  const bool changed = differsFromRead(chosen, serial);
  // An unchanged entry reports kWritten without a write, so storing it again succeeds and leaves
  // the EEPROM untouched. `chosen` and `serial` are read once, so what is compared is also what is
  // written.
  finish(changed ? systemModel_->writePeripheralEeprom(boardId_, serial, chosen.name, chosen.model, chosen.revision)
                 : kWritten);
}

void CDialogSetDeviceEEPROM::erase() {
  showBusy();
  finish(systemModel_->eraseDeviceEeprom(boardId_));
}

void CDialogSetDeviceEEPROM::onEventEdit() { checkSerialField(); }
