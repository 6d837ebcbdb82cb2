// The TMP112 temperature sensor: a pointer byte selects one of its four
// 16-bit registers, two data bytes after the pointer (high byte first) set
// it, and a read gives it high byte first. The temperature register is
// read only and reports 25 degrees C; there is no conversion and no alert
// output.
#pragma once
#include <array>
#include <cstdint>

#include "sim_chips/TransferStateChip.h"

namespace korva_api_sim::tmp112 {

class Device : public TransferStateChip {
 public:
  static constexpr int kRegisterCount = 4;
  static constexpr int kConfiguration = 1;

  explicit Device(std::uint8_t address) : TransferStateChip(address) {}
  // <Device PartNumber="TMP112" Address="0x.."> with <MemoryDump> of one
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
  enum State : std::int32_t { kFirstRead = 1, kSecondRead = 2, kPointer = 3, kHighData = 5, kLowData = 6 };

  std::array<std::uint16_t, kRegisterCount> registers_{};
  std::uint8_t pointer_ = 0;
  std::uint8_t highByte_ = 0;
};

}  // namespace korva_api_sim::tmp112
