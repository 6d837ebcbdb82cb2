// The configuration flash of an Avalon board as the board driver model
// serves it: 16 MiB in 256 sectors of 64 KiB (the firmware from sector 0,
// the EEPROM image from 0xF00000 in sectors 240..255), the flash
// controller's status (0x1000000) and control (0x100000C) registers in
// register space 3, and the driver's firmware-flash read and write requests.
// Its controller keeps the rules of the simulated PCI function's
// (`pcisim::FlashController`); programming only clears bits.
// Tests read its content and the order of its operations.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "pcisim/FlashController.h"

namespace korva_test {

class AvalonFlashModel {
 public:
  using Controller = pcisim::FlashController;
  static constexpr std::uint32_t kSize = Controller::kSize;
  static constexpr std::uint32_t kSectorSize = Controller::kSectorSize;
  static constexpr std::uint32_t kRegisterSpace = 3;
  static constexpr std::uint32_t kStatusRegister = Controller::kStatusRegister;
  static constexpr std::uint32_t kControlRegister = Controller::kControlRegister;
  static constexpr std::uint32_t kBusy = Controller::kBusy;
  static constexpr std::uint32_t kWriteEnableLatch = Controller::kWriteEnableLatch;
  static constexpr std::uint32_t kProtectBits = Controller::kProtectBits;

  // What reached the flash, in order.
  struct Operation {
    enum Kind { Control, Erase, Write, Read } kind;
    std::uint32_t value;   // Control: the word written; Erase: the sector; Write/Read: the address
    std::uint32_t length;  // Write/Read
  };

  AvalonFlashModel();

  // Register space 3: whether the offset is one of the controller's.
  static bool isRegister(std::uint32_t space, std::uint32_t offset) {
    return space == kRegisterSpace && (offset == kStatusRegister || offset == kControlRegister);
  }
  std::uint32_t readStatus();
  void writeControl(std::uint32_t word);
  // The requests; false for a range beyond the flash.
  bool program(std::uint32_t address, const std::uint8_t* data, std::uint32_t length);
  bool read(std::uint32_t address, std::uint8_t* data, std::uint32_t length);

  // Set-up and inspection.
  void setStatusBits(std::uint32_t bits) { controller_.setStatusBits(bits); }
  std::uint32_t statusBits() const { return controller_.statusBits(); }
  // Every erase keeps the busy bit set for this many status reads.
  void setEraseBusyReads(int reads) { eraseBusyReads_ = reads; }
  // A read that covers this address returns its byte with bit 0 flipped.
  void corruptReadsAt(std::uint32_t address) { corruptAt_ = address; }
  std::vector<std::uint8_t>& content() { return content_; }
  const std::vector<Operation>& operations() const { return operations_; }
  void clearOperations() { operations_.clear(); }
  std::vector<std::uint32_t> controlWrites() const;
  std::vector<std::uint32_t> erasedSectors() const;

 private:
  bool protectedFlash() const { return controller_.protectedFlash(); }

  std::vector<std::uint8_t> content_;
  Controller controller_;
  int busyReadsLeft_ = 0;
  int eraseBusyReads_ = 0;
  std::optional<std::uint32_t> corruptAt_;
  std::vector<Operation> operations_;
};

}  // namespace korva_test
