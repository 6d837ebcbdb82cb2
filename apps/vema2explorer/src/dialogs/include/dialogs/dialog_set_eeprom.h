// The base EEPROM entry: the board model from the listing's entries that
// fit the board's identification word, and the serial number; or an erase.
// A successful write switches the firmware write protection on again and
// re-initialises the board. The caller runs it modally after
// loadEepromData and reads resultCode: 0 written, unchanged or erased,
// 1 cancelled or closed, else the code of the failed operation.
#pragma once
#include <memory>

#include "dialogs/eeprom_entry_dialog.h"

namespace exq {
class DeviceItem;
}

class CDialogSetEEPROM : public EepromEntryDialog {
  Q_OBJECT

 public:
  explicit CDialogSetEEPROM(QWidget* parent);
  ~CDialogSetEEPROM() override;

  // The model is borrowed for the dialog's lifetime; the item is kept.
  void loadEepromData(exq::IfSystemModel* model, std::shared_ptr<exq::DeviceItem> item, std::int32_t board);

 public slots:
  void hdl_Btn_Cancel();
  void hdl_Btn_Store();
  void hdl_Btn_Erase();
  void hdl_EDIT_Event();

 private:
  std::shared_ptr<exq::DeviceItem> item_;
};
