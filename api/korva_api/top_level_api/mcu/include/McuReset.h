// The reset and boot-select sequences of the two board kinds with an STM32,
// and the UART objects over their FPGA registers.
//
//   chassis controller (CC2): UART data BAR2 0xD4, rate BAR2 0xD0 (7 mode 1,
//     0x803F mode 0); BAR1 0xC44 bit 0 holds the reset, bit 1 boot select.
//   timing board (TimingV3): UART data BAR1 0x340, rate BAR1 0x344 (0 mode 1,
//     0x8007 mode 0); BAR1 0x40A8 bits 6 and 7 give the host the lines;
//     BAR1 0x40B0 bit 6 boot select, bit 7 reset (held while clear).
// UART data register reads: bit 29 nothing received, bit 8 see kUartBit8,
// bit 28 the byte's error flag, bits 7..0 the byte.
#pragma once
#include <cstdint>
#include <memory>

#include "McuAccess.h"

namespace mcu_access {

class MCUResetStm32BaseV1 : public IfMCUReset {
 public:
  explicit MCUResetStm32BaseV1(int board) : board_(board) {}

  // Stores the objects the sequences use and selects the application
  // framing; throws "Unable to configure communication" when that fails.
  // The access object owns this one, so it is held without ownership.
  void setCommunication(std::shared_ptr<IfMCUSetBaudrate> baudrate, const std::shared_ptr<IfMCUAccess>& access,
                        std::shared_ptr<IfMCUUartAccess> uart);

 protected:
  // BAR1 of the board: 0, or 775 for reads and 776 for writes.
  int readRegister(std::uint32_t offset, std::uint32_t& value) const;
  int writeRegister(std::uint32_t offset, std::uint32_t value) const;
  // Waits for the boot loader to answer the synchronisation byte (10 s).
  int syncBootLoader();
  // setBaudrate(boot_mode); 100010 without a rate setter.
  int selectFraming(std::uint32_t boot_mode);

  int board_;
  std::shared_ptr<IfMCUSetBaudrate> baudrate_;
  std::weak_ptr<IfMCUAccess> access_;
  std::shared_ptr<IfMCUUartAccess> uart_;
};

class MCUResetStm32CC2 final : public MCUResetStm32BaseV1 {
 public:
  using MCUResetStm32BaseV1::MCUResetStm32BaseV1;
  int resetDevice(std::uint32_t boot_mode) override;
};

class MCUResetStm32TimingV3 final : public MCUResetStm32BaseV1 {
 public:
  using MCUResetStm32BaseV1::MCUResetStm32BaseV1;
  int resetDevice(std::uint32_t boot_mode) override;
};

// A UART and its rate register, by register place and rate values.
class MCUUartAccessBase : public IfMCUUartAccess, public IfMCUSetBaudrate {
 public:
  int writeByte(std::uint8_t byte) override;
  int readByte(std::uint8_t& byte, std::uint32_t waitMs, int& status) override;
  int setBaudrate(std::uint32_t mode) override;

 protected:
  struct Registers {
    int dataBar;
    std::uint32_t data;
    int rateBar;
    std::uint32_t rate;
    std::uint32_t applicationRate;  // mode 1
    std::uint32_t bootLoaderRate;   // mode 0
  };
  MCUUartAccessBase(int board, const Registers& registers) : board_(board), registers_(registers) {}

 private:
  int board_;
  Registers registers_;
};

class MCUUartAccessCC2 final : public MCUUartAccessBase {
 public:
  explicit MCUUartAccessCC2(int board) : MCUUartAccessBase(board, {2, 0xD4, 2, 0xD0, 0x7, 0x803F}) {}
};

class MCUUartAccessTimingV3 final : public MCUUartAccessBase {
 public:
  explicit MCUUartAccessTimingV3(int board) : MCUUartAccessBase(board, {1, 0x340, 1, 0x344, 0x0, 0x8007}) {}
};

}  // namespace mcu_access
