// The connector EEPROM entry: a connector model of the listing, chosen by
// name, and the serial number. It offers no erase, and Store always
// writes, then re-initialises the board. Run and read as the base EEPROM
// entry.
#pragma once
#include <memory>
#include <vector>

#include "dialogs/eeprom_entry_dialog.h"
#include "exq/listing_readers.h"

namespace exq {
class DeviceItem;
}

class CDialogSetCONEEPROM : public EepromEntryDialog {
  Q_OBJECT

 public:
  explicit CDialogSetCONEEPROM(QWidget* parent);
  ~CDialogSetCONEEPROM() override;

  // The model is borrowed for the dialog's lifetime; the item, which may
  // be empty, is kept and refreshed after a write.
  void loadEepromData(exq::IfSystemModel* model, std::shared_ptr<exq::DeviceItem> item, std::int32_t board);

 public slots:
  void hdl_Btn_Cancel();
  void hdl_Btn_Store();
  // There is nothing to erase; nothing connects it.
  void hdl_Btn_Erase();
  void hdl_EDIT_Event();

 private:
  std::shared_ptr<exq::DeviceItem> item_;
  // (name, connector model, connector version), as the model listed them.
  std::vector<exq::EepromListingEntry> entries_;
};
