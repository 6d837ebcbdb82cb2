// The LM73 temperature sensor: a pointer register selects one of five
// registers, a write after the pointer byte sets the register to that one
// byte, and a read gives a 16-bit register high byte first. It reports
// 25 degrees C until its temperature register is written over the bus;
// there is no conversion and no alert output.
#pragma once
#include <array>
#include <cstdint>

#include "sim_chips/TransferStateChip.h"

namespace korva_api_sim::lm73 {

class Device : public TransferStateChip {
 public:
  static constexpr int kRegisterCount = 5;

  explicit Device(std::uint8_t address) : TransferStateChip(address) {}
  // <Device PartNumber="LM73" Address="0x.."> with <MemoryDump> of one
  // <Register Name=".."> per register, sixteen binary digits each.
  pugi::xml_node describe(pugi::xml_node parent) override;
  // Any address; the registers take their power-on values, the pointer
  // keeps its value.
  bool setAddress(std::uint8_t address) override;
  bool drivesNextRead() const override;

  std::uint16_t registerValue(int pointer) const;

 protected:
  std::uint32_t writeStep(std::uint8_t data, bool start, bool stop) override;
  std::uint32_t readStep(std::uint8_t* out, bool start, bool stop) override;

 private:
  enum State : std::int32_t { kFirstRead = 1, kSecondRead = 2, kPointer = 3, kData = 5 };

  std::array<std::uint16_t, kRegisterCount> registers_{};
  std::uint8_t pointer_ = 0;
};

}  // namespace korva_api_sim::lm73
