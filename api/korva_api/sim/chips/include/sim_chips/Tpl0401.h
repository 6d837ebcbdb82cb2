// The 128-step digital potentiometer TPL0401 in its address variants A
// (0x2E) and B (0x3E): a command byte, then wiper bytes for command 0.
// Reads give no data.
#pragma once
#include <cstdint>

#include "sim_chips/TransferStateChip.h"

namespace korva_api_sim::tpl0401x {

class Device : public TransferStateChip {
 public:
  enum Variant : std::int32_t { A = 0, B = 1 };

  explicit Device(std::int32_t variant) : TransferStateChip(0), variant_(variant) {}
  // <Device PartNumber="TPL0401A|B" Address="0x.."> with
  // <Registers><WiperResistance>.
  pugi::xml_node describe(pugi::xml_node parent) override;
  // Accepts the variant's address only, then wiper 0x40; a refused address
  // changes nothing.
  bool setAddress(std::uint8_t address) override;
  bool drivesNextRead() const override { return false; }

  std::uint8_t wiper() const;

 protected:
  std::uint32_t writeStep(std::uint8_t data, bool start, bool stop) override;
  // 512 without data.
  std::uint32_t readStep(std::uint8_t* out, bool start, bool stop) override;

 private:
  enum State : std::int32_t { kCommand = 1, kData = 2 };

  const std::int32_t variant_;
  std::uint8_t command_ = 0;
  std::uint8_t wiper_ = 0;
};

}  // namespace korva_api_sim::tpl0401x
