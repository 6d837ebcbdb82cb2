// The FPGA's SPI master of the classic CAN boards in BAR 1 and the four
// MCP2515 controllers behind it, at register level: 0x6000 takes the
// operation word (bit 0 reads 1 while the operation runs, bits 15 + n
// select controller n, bit 31 drives the controllers' shared reset pin),
// 0x6004 the data byte, 0x6008 the CAN control word and 0x600C + 4n the
// channel words. A controller keeps the registers the driver uses: the
// requested mode of CANCTRL takes effect in CANSTAT, and a transmit
// request of TXB0CTRL (bit 3) is served at once in normal and loop-back
// mode; a frame sent in loop-back mode goes to the frame sink.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace pcisim {

struct CanSentFrame {
  std::uint32_t controller = 0;
  std::uint32_t identifier = 0;  // 11 or 29 bits
  bool extended = false;
  bool remote = false;
  std::uint8_t length = 0;  // DLC, 0..8
  std::array<std::uint8_t, 8> data{};
};

class CanSpiMaster {
 public:
  static constexpr std::uint32_t kFirst = 0x6000;
  static constexpr std::uint32_t kOperation = 0x6000;
  static constexpr std::uint32_t kData = 0x6004;
  static constexpr std::uint32_t kControl = 0x6008;
  static constexpr std::uint32_t kChannelWords = 0x600C;
  static constexpr std::uint32_t kEnd = 0x601C;  // one past the last channel word
  static constexpr std::uint32_t kControllers = 4;
  // MCP2515 registers and modes the model gives meaning.
  static constexpr std::uint8_t kCanstat = 0x0E, kCanctrl = 0x0F, kTxb0ctrl = 0x30, kTxb0sidh = 0x31, kRxb0ctrl = 0x60,
                                kRxb1ctrl = 0x70;
  static constexpr std::uint8_t kModeNormal = 0, kModeLoopback = 2, kModeConfiguration = 4;

  struct Knobs {
    // The operation word's busy bit never clears.
    bool spiBusyForever = false;
    // Bit n: controller n ignores every mode request (and stays in its
    // mode after a reset).
    std::uint32_t stuckModeMask = 0;
  };

  CanSpiMaster();

  static bool covers(std::uint32_t offset) { return offset >= kFirst && offset < kEnd; }
  // Offsets that `covers`, multiples of 4. Thread-safe.
  std::uint32_t read32(std::uint32_t offset);
  void write32(std::uint32_t offset, std::uint32_t value);

  // Called, without the model's lock, for every frame sent in loop-back
  // mode.
  void setFrameSink(std::function<void(const CanSentFrame&)> sink);
  void setKnobs(const Knobs& knobs);
  // A controller's register, as the bus would read it.
  std::uint8_t reg(std::uint32_t controller, std::uint8_t address) const;
  void setReg(std::uint32_t controller, std::uint8_t address, std::uint8_t value);
  // The operation word as last written (the busy bit as the writer set it).
  std::uint32_t lastOperationWord() const;
  // How many operations (reads, writes, resets) reached each controller.
  std::uint32_t operations(std::uint32_t controller) const;
  // Every register write that reached a controller, in order.
  struct Write {
    std::uint32_t controller;
    std::uint8_t address, value;
  };
  std::size_t writeCount() const;
  Write writeAt(std::size_t index) const;

 private:
  struct Controller {
    std::array<std::uint8_t, 128> regs{};
    std::uint32_t operations = 0;
  };
  void resetController(std::uint32_t n);
  // Runs the operation; answers a frame to hand to the sink.
  bool operate(std::uint32_t word, CanSentFrame* sent);
  bool writeRegister(std::uint32_t n, std::uint8_t address, std::uint8_t value, CanSentFrame* sent);

  mutable std::mutex mutex_;  // guards everything below
  std::array<Controller, kControllers> controllers_;
  std::uint32_t operation_ = 0;
  std::uint32_t data_ = 0;
  std::uint32_t control_ = 0;
  std::array<std::uint32_t, kControllers> channelWords_{};
  Knobs knobs_;
  std::vector<Write> writes_;
  std::function<void(const CanSentFrame&)> sink_;
};

}  // namespace pcisim
