/*
 * Writes a chosen connector entry and a serial number to the CON EEPROM of one board.
 * loadEepromData() comes first: it reads the present content, fills the list and keeps the
 * entries, in which hdl_Btn_Store() later finds the chosen name again. After a successful write
 * the board is initialised anew and its tree item refreshed. EepromEntryDialog supplies the
 * widgets and the steps shared with the other EEPROM dialogs.
 */
#include "dialogs/dialog_set_con_eeprom.h"

#include <QComboBox>
#include <QPushButton>
#include <QTextEdit>

#include "exq/system_model.h"

namespace {

constexpr EepromEntryDialog::FormTexts kConEepromForm{"DialogConEEPROM", "    Configure CON EEPROM", 20, false};

}  // namespace

CDialogSetCONEEPROM::CDialogSetCONEEPROM(QWidget* parent)
    : EepromEntryDialog(kConEepromForm, "Select CON EEPROM", parent) {
  connect(store_, &QPushButton::clicked, this, &CDialogSetCONEEPROM::hdl_Btn_Store);
  connect(cancel_, &QPushButton::clicked, this, &CDialogSetCONEEPROM::hdl_Btn_Cancel);
  connect(serial_, &QTextEdit::textChanged, this, &CDialogSetCONEEPROM::hdl_EDIT_Event);
}

CDialogSetCONEEPROM::~CDialogSetCONEEPROM() = default;

void CDialogSetCONEEPROM::loadEepromData(exq::IfSystemModel* model, std::shared_ptr<exq::DeviceItem> item,
                                         std::int32_t board) {
  item_ = std::move(item);
  if (!readContent(model, board, &exq::IfSystemModel::readConEeprom)) return;
  showReadSerial(readSerial_, readSerial_);
  entries_ = systemModel_->getConEepromEntries();
  // The word does not choose connector entries; a board that cannot
  // answer it is not offered a write.
  std::int32_t word = 0;
  if (systemModel_->readRegBar1(boardId_, word) != 0) {
    disableActions();
    return;
  }
  int current = -1;
  for (const exq::EepromListingEntry& entry : entries_) {
    models_->addItem(QString::fromStdString(entry.first));
    // The entry that matches the name read from the EEPROM is preselected; without a match the
    // combo box keeps its own selection.
    if (entry.first == readName_) current = models_->count() - 1;
  }
  if (current >= 0) models_->setCurrentIndex(current);
  enableStoreForList();
  showDataSource(fromEeprom_);
}

void CDialogSetCONEEPROM::hdl_Btn_Cancel() { finish(kCancelled); }

void CDialogSetCONEEPROM::hdl_Btn_Store() {
  showBusy();
  const std::string chosen = models_->currentText().toStdString();
  exq::EepromListingEntry entry;
  // The list shows the name only, so the other two values are looked up by it. Of entries with
  // equal names the last one counts, as in the preselection.
  for (const exq::EepromListingEntry& listed : entries_)
    if (listed.first == chosen) entry = listed;
  resultCode_ = systemModel_->writeConEeprom(boardId_, serialText(), entry.first, entry.second, entry.third);
  done_ = true;
  if (resultCode_ != 0) {
    setResult(QDialog::Rejected);
  } else {
    // The board is initialised before its item is refreshed, so that the tree is updated from the
    // new state. Neither happens after a failed write.
    systemModel_->reinitBoard(boardId_);
    if (item_) systemModel_->refreshBoardItem(item_);
    setResult(QDialog::Accepted);
  }
  close();
}

void CDialogSetCONEEPROM::hdl_Btn_Erase() {}

void CDialogSetCONEEPROM::hdl_EDIT_Event() { checkSerialField(); }
