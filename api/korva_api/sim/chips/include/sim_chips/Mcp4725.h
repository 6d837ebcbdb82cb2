// The 12-bit DAC MCP4725: fast-mode writes (two bytes), DAC register writes
// (three bytes) and the general call reset. It keeps the DAC code and the
// power-down mode; reads give no data.
#pragma once
#include <cstdint>

#include "sim_chips/TransferStateChip.h"

namespace korva_api_sim::mcp4725 {

struct RegisterBank {
  // The power-down bits PD1, PD0: 0 normal operation, 1..3 power-down.
  enum OperatingMode : std::int32_t {};
  OperatingMode operatingMode{0};
  std::uint16_t D = 0;
};

class Device : public TransferStateChip {
 public:
  // The address bits A2 and A1 the part is made with.
  Device(bool a2, bool a1) : TransferStateChip(0), a2_(a2), a1_(a1) {}
  // <Device PartNumber="MCP4725" Address="0b......."> with <Registers>
  // holding <D> and <OperatingMode>.
  pugi::xml_node describe(pugi::xml_node parent) override;
  // Always returns to D 0x800 and mode 0; accepts 0b1100 A2 A1 x.
  bool setAddress(std::uint8_t address) override;
  bool drivesNextRead() const override { return false; }

  RegisterBank registers() const;

 protected:
  std::uint32_t writeStep(std::uint8_t data, bool start, bool stop) override;
  // 512 without data.
  std::uint32_t readStep(std::uint8_t* out, bool start, bool stop) override;

 private:
  enum State : std::int32_t { kFirst = 1, kSecond = 2, kThird = 3, kAfterRead = 4, kGeneralCall = 5 };
  void powerOnReset();

  const bool a2_;
  const bool a1_;
  std::uint8_t first_ = 0;
  std::uint8_t second_ = 0;
  std::uint8_t third_ = 0;
  RegisterBank bank_;
};

}  // namespace korva_api_sim::mcp4725
