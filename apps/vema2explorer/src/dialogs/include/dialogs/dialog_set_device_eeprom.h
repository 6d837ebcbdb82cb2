// The device EEPROM entry: the identity of the peripheral device on a
// board (a peripheral model of the listing and the serial number), or an
// erase. The board is not re-initialised. Run and read as the base EEPROM
// entry.
#pragma once
#include <memory>

#include "dialogs/eeprom_entry_dialog.h"

namespace exq {
class DeviceItem;
}

class CDialogSetDeviceEEPROM : public EepromEntryDialog {
  Q_OBJECT

 public:
  explicit CDialogSetDeviceEEPROM(QWidget* parent);
  ~CDialogSetDeviceEEPROM() override;

  // The model is borrowed for the dialog's lifetime; the item is not kept.
  void loadEepromData(exq::IfSystemModel* model, std::shared_ptr<exq::DeviceItem> item, std::int32_t board);

 public slots:
  void cancel();
  void store();
  void erase();
  void onEventEdit();
};
