// The frame most chip models share: the chip's own lock, its 7-bit address
// and a transfer state that returns to idle (0) after every byte that
// carries STOP and after every refused byte.
#pragma once
#include <cstdint>
#include <mutex>

#include "sim_chips/IfI2CDevice.h"

namespace korva_api_sim {

class TransferStateChip : public IfI2CDevice {
 public:
  static constexpr std::int32_t kIdle = 0;

  std::uint8_t address() const override;
  // Run the model's step under the lock, then apply the idle rule.
  std::uint32_t writeByte(std::uint8_t data, bool start, bool stop) override;
  std::uint32_t readByte(std::uint8_t* out, bool start, bool stop) override;

 protected:
  explicit TransferStateChip(std::uint8_t address) : address_(address) {}
  // The model's steps, called with `mutex_` held.
  virtual std::uint32_t writeStep(std::uint8_t data, bool start, bool stop) = 0;
  virtual std::uint32_t readStep(std::uint8_t* out, bool start, bool stop) = 0;

  mutable std::mutex mutex_;  // guards the members below and the model's own
  std::uint8_t address_;
  std::int32_t state_ = kIdle;
};

}  // namespace korva_api_sim
