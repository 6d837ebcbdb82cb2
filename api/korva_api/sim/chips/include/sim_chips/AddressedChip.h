// The transfer frame of the simulated chips whose models need no more than
// "a write transfer hands its data bytes over, a read transfer asks for
// bytes": a START with the chip's address opens a write or a read transfer,
// bytes of other chips' transfers are ignored (512), a STOP ends the
// transfer. A derived model supplies the data handling under the chip's
// lock.
#pragma once
#include <cstdint>
#include <string>

#include "sim_chips/TransferStateChip.h"

namespace korva_api_sim {

class AddressedChip : public TransferStateChip {
 public:
  // Appends <Device PartNumber=".." Address="0x..">, then the model's
  // children (describeContent).
  pugi::xml_node describe(pugi::xml_node parent) override;
  // Any address; the model's power-on state (onReset).
  bool setAddress(std::uint8_t address) override;
  bool drivesNextRead() const override;

 protected:
  AddressedChip(std::string partNumber, std::uint8_t address)
      : TransferStateChip(address), partNumber_(std::move(partNumber)) {}

  // A data byte outside a write transfer addressed to the chip is ignored;
  // one inside a read transfer is refused.
  std::uint32_t writeStep(std::uint8_t data, bool start, bool stop) override;
  // Refused inside a write transfer; a read address is refused by a model
  // that gives no data.
  std::uint32_t readStep(std::uint8_t* out, bool start, bool stop) override;

  // Called with `mutex_` held.
  virtual void onReset() {}
  // A write transfer addressed to the chip begins.
  virtual void onStart() {}
  virtual void onWrite(std::uint8_t data) = 0;
  // Whether the model answers reads; onRead gives the byte.
  virtual bool readable() const { return false; }
  virtual std::uint8_t onRead() { return 0; }
  virtual void describeContent(pugi::xml_node /*device*/) const {}

 private:
  enum State : std::int32_t { kWriting = 1, kReading = 2 };

  const std::string partNumber_;
};

}  // namespace korva_api_sim
