// Access to a board's STM32 microcontroller through its system boot loader
// (the published USART boot-loader protocol, AN3155) over the byte-wide UART
// that the FPGA gives the host, with the reset and boot-select lines the
// FPGA controls. The board's back ends make the access object from the
// description key "McuType" (createMCUAccess); the board's MCU data read and
// the STM32 firmware update drive it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mcu_access {

// boot_mode of resetDevice.
inline constexpr std::uint32_t kBootLoader = 0;
inline constexpr std::uint32_t kApplication = 1;

// Boot-loader bytes.
inline constexpr std::uint8_t kAck = 0x79;
inline constexpr std::uint8_t kNack = 0x1F;
inline constexpr std::uint8_t kSync = 0x7F;
inline constexpr std::uint32_t kFlashBaseAddress = 0x08000000;

// readByte status.
inline constexpr int kUartEmpty = 1;      // nothing received
inline constexpr int kUartByte = 2;       // a byte received
inline constexpr int kUartByteError = 3;  // a byte received with the error flag
inline constexpr int kUartBit8 = 4;       // the data register's bit 8 was set

class IfMCUAccess {
 public:
  virtual ~IfMCUAccess() = default;
  // 0 restarts into the boot loader (and synchronises with it), 1 into the
  // application; 100010 for any other mode.
  virtual int resetDevice(std::uint32_t boot_mode) = 0;
  // Drops what the UART received until it is empty: 0, or 100010 on a read
  // failure or when it is not empty within the time-out.
  virtual int clearReceiveBuffer(std::uint32_t timeoutMs) = 0;
  // Writes the bytes into memory from start_address on, in blocks of 256;
  // the last block is padded with 0xFF to a multiple of 4 bytes, as flash
  // writes require.
  virtual int writeData(std::uint32_t start_address, std::vector<std::uint8_t> data) = 0;
  // data_len (1..256, else 100010 without traffic) bytes from start_address.
  virtual int readData(std::uint32_t start_address, std::size_t data_len, std::vector<std::uint8_t>& data) = 0;
  // Global mass erase; waits up to 60 s for its end.
  virtual int eraseFlash() = 0;
  virtual std::uint32_t flashBaseAddress() const = 0;
  // 0 on an acknowledge; 100010 on a not-acknowledge, a read failure or
  // silence for timeoutMs.
  virtual int waitForAck(std::uint32_t timeoutMs) = 0;
};

// The reset and boot-select lines of a board kind.
class IfMCUReset {
 public:
  virtual ~IfMCUReset() = default;
  virtual int resetDevice(std::uint32_t boot_mode) = 0;
};

// The byte-wide UART to the microcontroller.
class IfMCUUartAccess {
 public:
  virtual ~IfMCUUartAccess() = default;
  // 0 or 776.
  virtual int writeByte(std::uint8_t byte) = 0;
  // Polls for a byte for up to waitMs (0: one poll). 0 with status
  // kUartByte / kUartByteError and the byte, or with kUartEmpty / kUartBit8
  // after one poll of a 0 wait; 100010 when the wait ran out (status
  // kUartEmpty / kUartBit8) or the register read failed (no status).
  virtual int readByte(std::uint8_t& byte, std::uint32_t waitMs, int& status) = 0;
};

// The UART's rate and framing: mode 1 the application's, 0 the boot
// loader's.
class IfMCUSetBaudrate {
 public:
  virtual ~IfMCUSetBaudrate() = default;
  // 0 or 776.
  virtual int setBaudrate(std::uint32_t mode) = 0;
};

// The boot-loader protocol over a board's UART.
class MCUAccessStm32 final : public IfMCUAccess {
 public:
  // Selects the application framing; throws std::runtime_error "Unable to
  // configure communication" when that fails.
  MCUAccessStm32(int board, std::shared_ptr<IfMCUReset> reset, std::shared_ptr<IfMCUUartAccess> uart,
                 std::shared_ptr<IfMCUSetBaudrate> baudrate);

  int resetDevice(std::uint32_t boot_mode) override;
  int clearReceiveBuffer(std::uint32_t timeoutMs) override;
  int writeData(std::uint32_t start_address, std::vector<std::uint8_t> data) override;
  int readData(std::uint32_t start_address, std::size_t data_len, std::vector<std::uint8_t>& data) override;
  int eraseFlash() override;
  std::uint32_t flashBaseAddress() const override { return kFlashBaseAddress; }
  int waitForAck(std::uint32_t timeoutMs) override;

  // The protocol steps: command 0 Read Memory, 1 Write Memory, 2 Extended
  // Erase, each with its complement and the acknowledge wait.
  int sendCommand(std::uint32_t command);
  int sendAddress(std::uint32_t address);
  // One Write Memory of 1..256 bytes (else 100010 without traffic), up to 5
  // attempts.
  int writeDataBlock(std::uint32_t start_address, const std::vector<std::uint8_t>& data);
  // count bytes within count x 50 ms: 0, else 775.
  int receiveData(std::size_t count, std::vector<std::uint8_t>& data);

 private:
  std::shared_ptr<IfMCUReset> reset_;
  std::shared_ptr<IfMCUUartAccess> uart_;
  std::shared_ptr<IfMCUSetBaudrate> baudrate_;
};

// The access object of the board's "McuType" ("MCU_STM32_PTP_TIMING_V3" or
// "MCU_STM32_PTP_CC2", without regard to case) with its reset and UART
// objects; empty for "MCU_NONE", any other text or no key. Throws "Singleton
// not instantiated" without a board manager, "Unable to configure
// communication" when the UART cannot be set up.
std::shared_ptr<IfMCUAccess> createMCUAccess(int board);

// Registers the board kinds in the back-end factory of the MCU slot.
void registerMcuBackends();

}  // namespace mcu_access
