// The 1-Wire link over a DS2482 bridge on a board I2C bus. It remembers
// whether the bridge's read pointer rests on the status register, so that a
// line check after a 1-Wire command only polls.
#pragma once
#include <cstdint>

#include "TedsHWConnection.h"

namespace teds {

class DS2482Connection : public IfTEDSHWConnection {
 public:
  DS2482Connection(std::int32_t board, std::int32_t address, std::int32_t busMask)
      : board_(board), address_(address), busMask_(busMask) {}

  // Reset, then the fast check; 200001 when either fails.
  int resetBus() override;
  // 200008 when the bridge stays busy after the read command.
  int readByte(std::uint8_t& value) override;
  // 200008 (nothing sent) when the line check fails.
  int writeByte(std::uint8_t value) override;
  int readBit(std::uint8_t& bit) override;
  int writeBit(std::uint8_t bit) override;
  bool supportsTriplet() override { return true; }
  // 200008 when the line check or a transfer fails, or the bridge is still
  // busy when the status is taken.
  int triplet(std::uint8_t direction, std::uint8_t& status) override;
  int writeConfig(std::uint8_t config) override;
  int detect1WNodeDevice() override;
  int checkLine() override;

  bool statusPointerKnown() const { return onStatus_; }

 private:
  std::int32_t board_;
  std::int32_t address_;
  std::int32_t busMask_;
  bool onStatus_ = false;
};

}  // namespace teds
