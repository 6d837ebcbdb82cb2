// The FPGA's I2C core behind its bridge registers of BAR 1: 0x54 takes
// bridge commands (bits 0..7 data, 8..10 core register, 16..18 cycle: 7
// write, 6 read, 0 idle), 0x58 shows the core register of the last read
// cycle. A write cycle takes effect when the cycle bits leave 7. The core
// has the classic register set (prescale low and high, control, transmit
// and receive, command and status) and moves its bytes over the register
// model's I2C bus that 0x50 selected (0x8000 << source: the library's bus
// key), one command at a time, each finished before the next read of the
// status. The knobs make the bus misbehave as a broken board does.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace sim {
class KorvaBarSim;
class KorvaBoardSim;
}  // namespace sim

namespace pcisim {

class I2cCore {
 public:
  static constexpr std::uint32_t kControlRegister = 0x50;
  static constexpr std::uint32_t kBridgeCommand = 0x54;
  static constexpr std::uint32_t kBridgeData = 0x58;

  enum CoreRegister : std::uint8_t { kPrescaleLow = 0, kPrescaleHigh = 1, kControl = 2, kData = 3, kCommand = 4 };
  // Control bits.
  static constexpr std::uint8_t kEnable = 0x80;
  static constexpr std::uint8_t kInterruptEnable = 0x40;
  // Command bits.
  static constexpr std::uint8_t kStart = 0x80, kStop = 0x40, kRead = 0x20, kWrite = 0x10, kNoAck = 0x08;
  // Status bits.
  static constexpr std::uint8_t kNoAckSeen = 0x80, kBusy = 0x40, kArbitrationLost = 0x20, kInProgress = 0x02,
                                kDone = 0x01;

  struct Knobs {
    // No slave acknowledges a written byte (status bit 7 stays set); the
    // byte does not reach the chips.
    bool noAcknowledge = false;
    // Every start, write and read loses the arbitration (status bit 5);
    // nothing reaches the chips. Stops still end the transfer.
    bool arbitrationLost = false;
    // The status register reads this value whatever is commanded, and no
    // command reaches the bus: a core that hangs.
    std::optional<std::uint8_t> stuckStatus;
  };

  // Takes over the bridge registers of the board's BAR 1 (the register
  // model's own warning on 0x54 is for the library's simulation, where
  // nothing may touch the bridge). `transferEnded` runs after every stop
  // condition that reached the bus.
  void attach(sim::KorvaBoardSim& board, std::function<void()> transferEnded);

  // Power-on state: core registers 0, no transfer, nothing latched. A
  // transfer running on the bus is ended.
  void reset();
  // The board reset of BAR 1 0x08: the FPGA's bridge keeps the core's
  // set-up (prescale, control), which the driver writes only at D0 entry;
  // a transfer running on the bus is ended and nothing stays latched.
  void boardReset();

  void setKnobs(const Knobs& knobs) { knobs_ = knobs; }
  const Knobs& knobs() const { return knobs_; }

  std::uint8_t coreRegister(CoreRegister r) const;
  std::uint8_t status() const;
  // The last command byte that reached the core's command register.
  std::uint8_t lastCommand() const { return lastCommand_; }

 private:
  void onBridgeCommand(sim::KorvaBarSim&, std::uint32_t bar, std::uint32_t offset, std::uint32_t value);
  std::uint32_t readBridgeData() const;
  void writeCore(std::uint8_t reg, std::uint8_t value);
  void runCommand(std::uint8_t command);

  sim::KorvaBoardSim* board_ = nullptr;
  std::function<void()> transferEnded_;
  Knobs knobs_;
  // prescale low, prescale high, control, transmit, command
  std::array<std::uint8_t, 5> written_{};
  std::uint8_t receive_ = 0;
  std::uint8_t status_ = 0;
  std::uint8_t lastCommand_ = 0;
  std::uint8_t readSelect_ = 0;  // core register of the last read cycle
  bool writeLatched_ = false;    // the last bridge command was a write cycle
  std::uint8_t latchedRegister_ = 0;
  std::uint8_t latchedData_ = 0;
};

}  // namespace pcisim
