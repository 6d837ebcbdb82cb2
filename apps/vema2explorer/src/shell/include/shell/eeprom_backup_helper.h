// Saving a board's base or connector panel EEPROM into a file and putting
// it back, from a file or from the board's own backup: the folder or file
// asked for, the EEPROM work on one worker thread behind the modal busy
// dialog, the outcome told. The helper keeps no state; the item and the
// system model are borrowed for the call. GUI thread only; the worker
// touches no widget.
#pragma once
#include "exq/system_tree_item.h"

class QWidget;

namespace exq {
class IfSystemModel;
}

class EepromBackupHelper {
 public:
  // What runEepromBackup saves.
  enum BackupMode { kBackupBase = 1, kBackupConnector = 2 };
  // What runEepromRestore puts back, and from where.
  enum RestoreMode {
    kRestoreBaseFromFile = 1,
    kRestoreConnectorFromFile = 2,
    kAutoRestoreBase = 3,
    kAutoRestoreConnector = 4
  };

  // Asks for a folder; the backup file is named by the system model. An
  // item that is no board shows status 7, a cancelled choice nothing.
  void runEepromBackup(QWidget* parent, const exq::SystemTreeItemPtr& item, int mode, exq::IfSystemModel& model) const;
  // Modes 1 and 2 ask for the backup file, 3 and 4 ask nothing.
  void runEepromRestore(QWidget* parent, const exq::SystemTreeItemPtr& item, int mode, exq::IfSystemModel& model) const;
};
