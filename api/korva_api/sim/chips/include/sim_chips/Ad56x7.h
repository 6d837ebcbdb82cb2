// The two-channel DACs AD5627R (12 bits, internal reference) and AD5667
// (16 bits, no reference). A write frame is the address, a command byte
// (command in bits 5..3, channel selector in bits 2..0), and the MS and LS
// data bytes; frames may follow each other without a new address. Reads
// and command bytes with bit 7 or bit 6 set are refused. Like every chip
// on the bus the model sees the other chips' frames: it keeps the addresses
// of those since its DAC registers last changed, so that a description
// shows which chips were written after its codes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sim_chips/TransferStateChip.h"

namespace korva_api_sim {

namespace ad56x7r {
// The internal reference of the R models.
struct Reference {
  bool on = false;
};
}  // namespace ad56x7r

namespace ad56x7y {

// One DAC channel.
struct RegisterBank {
  // The PD1:PD0 field of the power-down command, stored and reported.
  enum OperatingMode : std::int32_t {};
  // 0: the DAC register follows the LDAC pin; 1: it follows every write of
  // the input register.
  enum LdacMode : std::int32_t {};

  std::int32_t resolution = 12;
  OperatingMode operatingMode{3};
  LdacMode ldacMode{0};
  std::uint16_t input = 0;
  std::uint16_t dac = 0;
};

class Device : public TransferStateChip {
 public:
  pugi::xml_node describe(pugi::xml_node parent) override;
  // Always resets (reference off, both channels in operating mode 0 and
  // LDAC mode 0, zero registers); accepts 0x0C, 0x0E and 0x0F.
  bool setAddress(std::uint8_t address) override;
  // 512 without data; the transfer state stays as it is.
  std::uint32_t readByte(std::uint8_t* out, bool start, bool stop) override;
  bool drivesNextRead() const override { return false; }

  // Channel 0 (A) or 1 (B), as the chip holds it.
  RegisterBank channel(int index) const;
  // The 7-bit addresses of the other chips' frames (in bus order, at most
  // kSeenLimit, the latest kept) since a command last wrote the registers.
  std::vector<std::uint8_t> framesSinceUpdate() const;
  static constexpr std::size_t kSeenLimit = 16;

 protected:
  Device(bool ldacPinHigh, std::int32_t resolution, bool internalReference);
  std::uint32_t writeStep(std::uint8_t data, bool start, bool stop) override;
  std::uint32_t readStep(std::uint8_t*, bool, bool) override;

 private:
  enum State : std::int32_t { kCommand = 1, kMsData = 2, kLsData = 3 };
  std::uint32_t handle(std::uint8_t data, bool start, bool stop);
  void execute();
  void writeInput(RegisterBank& bank, std::uint16_t value) const;
  void resetRegisters();

  const bool ldacPinHigh_;
  std::uint8_t command_ = 0;
  std::uint8_t msData_ = 0;
  std::uint8_t lsData_ = 0;
  std::shared_ptr<ad56x7r::Reference> reference_;
  RegisterBank channelA_;
  RegisterBank channelB_;
  std::vector<std::uint8_t> seenSinceUpdate_;
};

}  // namespace ad56x7y

namespace ad5627r {
class Device : public ad56x7y::Device {
 public:
  explicit Device(bool ldacPinHigh) : ad56x7y::Device(ldacPinHigh, 12, true) {}
};
}  // namespace ad5627r

namespace ad5667 {
class Device : public ad56x7y::Device {
 public:
  explicit Device(bool ldacPinHigh) : ad56x7y::Device(ldacPinHigh, 16, false) {}
};
}  // namespace ad5667

}  // namespace korva_api_sim
