// The firmware updaters, one per kind of firmware flash: the Avalon flash
// controller behind the board driver's register and firmware-flash
// requests, the register flash loader of the older Cyclone III boards, the
// Lattice boards, whose flash the library does not write, and the STM32
// system boot loader of the board microcontroller. Private to the firmware
// unit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "AvalonFlashController.h"
#include "FirmwareUpdate.h"
#include "plat/file.h"

namespace mcu_access {
class IfMCUAccess;
}

class IfFirmwareUpdater {
 public:
  // Whether the updater also acts while the boards are simulated.
  virtual bool IsSimulationSupported() const = 0;
  virtual ~IfFirmwareUpdater() = default;
  // Writes the image; checksum is the sum of its bytes.
  virtual int WriteFirmware(const std::uint8_t data[], std::size_t size, std::uint32_t checksum) = 0;
  // Whether the target flash has a write protection.
  virtual bool HasWriteProtect() const = 0;
  // 1 lifts the write protection, 0 sets it.
  virtual int SetWriteEnable(int enable) = 0;
  // writable: 1 when no protection bit is set.
  virtual int GetWriteEnable(int* writable) = 0;
};

// Sets the write protection when it ends, whichever way the update is left.
class Scoped_Firmware_WriteProtect {
 public:
  explicit Scoped_Firmware_WriteProtect(IfFirmwareUpdater* updater) : updater_(updater) {}
  ~Scoped_Firmware_WriteProtect() { updater_->SetWriteEnable(0); }
  Scoped_Firmware_WriteProtect(const Scoped_Firmware_WriteProtect&) = delete;
  Scoped_Firmware_WriteProtect& operator=(const Scoped_Firmware_WriteProtect&) = delete;

 private:
  IfFirmwareUpdater* updater_;
};

// The pauses of the flash procedures; tests count them instead of sleeping.
using FirmwarePause = avalon_flash::Pause;

// The Avalon configuration flash: the firmware from sector 0, below the
// board's EEPROM image, which lies from 0xF00000 on.
class FirmwareUpdater_BaseFirmware_Avalon final : public IfFirmwareUpdater {
 public:
  // The largest image: everything below the EEPROM image.
  static constexpr std::size_t kMaxImageSize = 0xF00000;

  explicit FirmwareUpdater_BaseFirmware_Avalon(plat::HANDLE device, FirmwarePause pause = &avalon_flash::sleepMs)
      : device_(device), pause_(pause) {}
  bool IsSimulationSupported() const override { return false; }
  int WriteFirmware(const std::uint8_t data[], std::size_t size, std::uint32_t checksum) override;
  bool HasWriteProtect() const override { return true; }
  int SetWriteEnable(int enable) override;
  int GetWriteEnable(int* writable) override;

 private:
  int writeSectors(const std::uint8_t* image, std::size_t size);

  std::uint32_t registerSpace_ = avalon_flash::kRegisterSpace;
  plat::HANDLE device_;
  FirmwarePause pause_;
};

// The flashes without write protection answer 100011 in its slots; callers
// ask HasWriteProtect first.
class UnprotectedFlashUpdater : public IfFirmwareUpdater {
 public:
  bool HasWriteProtect() const override { return false; }
  int SetWriteEnable(int) override;
  int GetWriteEnable(int*) override;
};

// The Cyclone III flash loader in register space 1 of the board.
class FirmwareUpdater_BaseFirmware_Cyclone3 final : public UnprotectedFlashUpdater {
 public:
  // The loader's busy bit is polled this often, this far apart.
  static constexpr int kBusyPolls = 10000;
  static constexpr int kBusyPollMs = 10;

  explicit FirmwareUpdater_BaseFirmware_Cyclone3(int board, FirmwarePause pause = &avalon_flash::sleepMs)
      : board_(board), pause_(pause) {}
  bool IsSimulationSupported() const override { return false; }
  int WriteFirmware(const std::uint8_t data[], std::size_t size, std::uint32_t checksum) override;

 private:
  void setBit(int offset, std::uint32_t bit);
  bool waitWhileBusy();

  int board_;
  FirmwarePause pause_;
};

class FirmwareUpdater_BaseFirmware_Lattice_1 final : public UnprotectedFlashUpdater {
 public:
  bool IsSimulationSupported() const override { return false; }
  int WriteFirmware(const std::uint8_t[], std::size_t, std::uint32_t) override { return 0; }
};

// The microcontroller's flash through its system boot loader.
class FirmwareUpdater_MCUFirmware_STM32 final : public UnprotectedFlashUpdater {
 public:
  // The input drained after the write, at most this long.
  static constexpr std::uint32_t kDrainMs = 1000;

  explicit FirmwareUpdater_MCUFirmware_STM32(std::shared_ptr<mcu_access::IfMCUAccess> access)
      : access_(std::move(access)) {}
  bool IsSimulationSupported() const override { return true; }
  int WriteFirmware(const std::uint8_t data[], std::size_t size, std::uint32_t checksum) override;

 private:
  std::shared_ptr<mcu_access::IfMCUAccess> access_;
};

// The updater of a board's target: the base firmware's by the board's FPGA
// type, the microcontroller's when the board's microcontroller can be
// updated; none for other targets or a board index without board object.
std::unique_ptr<IfFirmwareUpdater> createFirmwareUpdater(int board, FirmwareTarget target);
