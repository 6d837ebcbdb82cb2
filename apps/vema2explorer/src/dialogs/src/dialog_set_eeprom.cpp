/*
 * Writes or erases the base EEPROM of one board. loadEepromData() reads the content and lists the
 * base models that the board's register word admits; hdl_Btn_Store() writes a changed choice, sets
 * the firmware write protection and then brings the board and its tree item up to date.
 * EepromEntryDialog supplies the widgets and shared steps.
 */
#include "dialogs/dialog_set_eeprom.h"

#include <QComboBox>
#include <QPushButton>
#include <QTextEdit>

#include "dialogs/eeprom_entry_texts.h"
#include "exq/system_model.h"

namespace {

constexpr EepromEntryDialog::FormTexts kBaseEepromForm{"DialogSetEEPROM", "    Configure Base EEPROM", 20, true};

}  // namespace

CDialogSetEEPROM::CDialogSetEEPROM(QWidget* parent) : EepromEntryDialog(kBaseEepromForm, "Select Base EEPROM", parent) {
  connect(store_, &QPushButton::clicked, this, &CDialogSetEEPROM::hdl_Btn_Store);
  connect(cancel_, &QPushButton::clicked, this, &CDialogSetEEPROM::hdl_Btn_Cancel);
  connect(erase_, &QPushButton::clicked, this, &CDialogSetEEPROM::hdl_Btn_Erase);
  connect(serial_, &QTextEdit::textChanged, this, &CDialogSetEEPROM::hdl_EDIT_Event);
}

CDialogSetEEPROM::~CDialogSetEEPROM() = default;

void CDialogSetEEPROM::loadEepromData(exq::IfSystemModel* model, std::shared_ptr<exq::DeviceItem> item,
                                      std::int32_t board) {
  item_ = std::move(item);
  if (!readContent(model, board, &exq::IfSystemModel::readBaseEeprom)) return;
  showReadSerial(readSerial_, readSerial_);
  // Base entries hold (base model, name, base version).
  const auto& entries = systemModel_->getBaseEepromEntries();
  std::int32_t word = 0;
  // Without the word the list cannot be filtered, so a board that fails to answer gets no entries
  // and no actions.
  if (systemModel_->readRegBar1(boardId_, word) != 0) {
    disableActions();
    return;
  }
  int current = -1;
  for (const exq::EepromListingEntry& entry : entries) {
    if (!eeprom_entry::modelFilterAdmits(word, entry.second)) continue;
    // The listing has the base model first, the display the name first, hence second, first,
    // third.
    models_->addItem(QString::fromStdString(eeprom_entry::formatModelEntry(entry.second, entry.first, entry.third)));
    // Name, model and version must all agree; an entry that differs only in its version is not
    // preselected.
    if (entry.second == readName_ && entry.first == readModel_ && entry.third == readVersion_)
      current = models_->count() - 1;
  }
  if (current >= 0) models_->setCurrentIndex(current);
  enableStoreForList();
  showDataSource(fromEeprom_);
}

void CDialogSetEEPROM::hdl_Btn_Cancel() { finish(kCancelled); }

void CDialogSetEEPROM::hdl_Btn_Store() {
  showBusy();
  const eeprom_entry::ModelEntryTexts chosen = chosenEntry();
  const std::string serial = serialText();
  const bool changed = differsFromRead(chosen, serial);
  // Stays the result if nothing was changed: that counts as written, with no access to the board.
  std::int32_t result = kWritten;
  if (changed) {
    result = systemModel_->writeBaseEeprom(boardId_, serial, chosen.name, chosen.model, chosen.revision);
    // Protection is set only after a successful write. If setting it fails, that code becomes the
    // result and the board is not initialised again below.
    if (result == 0) result = systemModel_->setFirmwareWriteProtect(boardId_, true);
  }
  resultCode_ = result;
  done_ = true;
  if (changed && result == 0) {
    // Follows a real, successful write only. The item's own board number is preferred; without an
    // item the number given on loading is used and there is nothing to refresh.
    systemModel_->reinitBoard(item_ ? item_->getBoardId() : boardId_);
    if (item_) systemModel_->refreshBoardItem(item_);
  }
  close();
}

void CDialogSetEEPROM::hdl_Btn_Erase() {
  showBusy();
  finish(systemModel_->eraseBaseEeprom(boardId_));
}

void CDialogSetEEPROM::hdl_EDIT_Event() { checkSerialField(); }
