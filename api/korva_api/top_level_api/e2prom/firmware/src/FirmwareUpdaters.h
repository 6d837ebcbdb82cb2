// The firmware updaters, one per kind of firmware flash: the Avalon flash
// controller behind the board driver's register requests, the register
// flash loader of the older Cyclone III boards, and the Lattice boards,
// whose flash the library does not write. Private to the firmware unit.
#pragma once
#include <memory>

#include "FirmwareUpdate.h"

class IfFirmwareUpdater {
 public:
  virtual ~IfFirmwareUpdater() = default;
  // Whether the updater also acts while the boards are simulated.
  virtual bool IsSimulationSupported() const = 0;
  // Whether the target flash has a write protection.
  virtual bool HasWriteProtect() const = 0;
  // 1 lifts the write protection, 0 sets it.
  virtual int SetWriteEnable(int enable) = 0;
  // writable: 1 when no protection bit is set.
  virtual int GetWriteEnable(int* writable) = 0;
};

// The updater of the base board's firmware flash, chosen by the board's FPGA
// type; none for a board index without board object.
std::unique_ptr<IfFirmwareUpdater> createBaseFirmwareUpdater(int board);
