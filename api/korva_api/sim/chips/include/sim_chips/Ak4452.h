// The audio DAC AK4452: seventeen control registers 0x00..0x10 behind a
// register pointer that runs 0x00..0x14 and wraps. A register read follows
// the register address with a repeated START; a STOP after a written byte
// returns the pointer to 0.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "sim_chips/TransferStateChip.h"

namespace korva_api_sim::ak4452 {

class Device : public TransferStateChip {
 public:
  static constexpr std::size_t kRegisterCount = 17;
  // The highest pointer value; 0x11..0x14 are outside the register file:
  // writes there are taken and dropped, reads give 0x00.
  static constexpr std::uint32_t kLastPointer = 0x14;

  explicit Device(std::uint8_t address) : TransferStateChip(address) {}
  // <Device PartNumber="AK4452" Address="0x.."> with <MemoryDump> of 17
  // <Register Name="..">, eight binary digits each.
  pugi::xml_node describe(pugi::xml_node parent) override;
  // Any address; the registers take their power-on values, pointer 0.
  bool setAddress(std::uint8_t address) override;
  bool drivesNextRead() const override;

  std::uint8_t registerValue(std::size_t index) const;
  std::uint32_t pointer() const;

 protected:
  // A byte that carries STOP also returns the pointer to 0.
  std::uint32_t writeStep(std::uint8_t data, bool start, bool stop) override;
  std::uint32_t readStep(std::uint8_t* out, bool start, bool stop) override;

 private:
  enum State : std::int32_t { kReading = 1, kRegisterAddress = 2, kWriting = 4 };
  std::uint32_t handleWrite(std::uint8_t data, bool start, bool stop);
  void advance() { pointer_ = pointer_ >= kLastPointer ? 0 : pointer_ + 1; }

  std::array<std::uint8_t, kRegisterCount> registers_{};
  std::uint32_t pointer_ = 0;
};

}  // namespace korva_api_sim::ak4452
