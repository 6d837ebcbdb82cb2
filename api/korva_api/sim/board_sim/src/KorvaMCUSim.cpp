#include "board_sim/KorvaMCUSim.h"

#include <algorithm>
#include <cctype>

namespace sim {

namespace {
bool equalsIgnoringCase(const std::string& a, const char* b) {
  const std::string_view other(b);
  return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}
constexpr std::uint32_t bit(std::uint32_t value, unsigned n) { return (value >> n) & 1u; }
}  // namespace

KorvaMCUSim* KorvaMCUSim::of(const KorvaBoardSim& board) { return dynamic_cast<KorvaMCUSim*>(board.block(kName)); }

void KorvaMCUSim::setUp() {
  if (!board_ || !services_.mcuType) return;
  const std::optional<std::string> type = services_.mcuType();
  if (!type) return;
  const bool v3 = equalsIgnoringCase(*type, "MCU_STM32_PTP_TIMING_V3");
  const bool cc2 = equalsIgnoringCase(*type, "MCU_STM32_PTP_CC2");
  if (!v3 && !cc2) return;

  mcu_ = services_.makeMcu ? services_.makeMcu(v3 ? 0 : 1) : nullptr;
  KorvaBarSim& bar = board_->bar;
  auto data = [this](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) { return dataRead(); };
  if (v3) {
    for (std::uint32_t offset : {kDataV3, kMaskV3, kControlV3}) bar.removeWriteCallbacks(1, offset, this);
    bar.addWriteCallback(1, kDataV3, this, &KorvaMCUSim::onDataWrite);
    bar.addWriteCallback(1, kMaskV3, this, &KorvaMCUSim::onPlainStore);
    bar.addWriteCallback(1, kControlV3, this, &KorvaMCUSim::onControlV3);
    bar.setReadCallback(1, kDataV3, data);
  } else {
    bar.removeWriteCallbacks(2, kDataCC2, this);
    bar.removeWriteCallbacks(1, kControlCC2, this);
    bar.addWriteCallback(2, kDataCC2, this, &KorvaMCUSim::onDataWrite);
    bar.addWriteCallback(1, kControlCC2, this, &KorvaMCUSim::onControlCC2);
    bar.setReadCallback(2, kDataCC2, data);
  }
}

void KorvaMCUSim::onDataWrite(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
  if (mcu_) mcu_->writeByte(static_cast<std::uint8_t>(value & 0xFF));
}

std::uint32_t KorvaMCUSim::dataRead() {
  if (!mcu_ || mcu_->isEmpty()) return kNoData;
  return mcu_->readByte();
}

void KorvaMCUSim::onControlV3(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t) {
  std::uint32_t v = 0, mask = 0;
  bar.readRegister(1, offset, v, true);
  bar.readRegister(1, kMaskV3, mask, true);
  const std::uint32_t e = v & mask;
  if (mcu_) {
    // Before the first write the line's level is unknown: the first write
    // always sets the boot level.
    if (!controlV3Written_ || bit(e, 6) != bit(previousControlV3_, 6))
      mcu_->setBootPin(static_cast<std::int32_t>(bit(e, 6)));
    if (bit(e, 7) && !bit(previousControlV3_, 7)) mcu_->reset();
  }
  previousControlV3_ = v;
  controlV3Written_ = true;
  bar.writeRegister(1, offset, v, false);
}

void KorvaMCUSim::onControlCC2(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t) {
  std::uint32_t v = 0;
  bar.readRegister(1, offset, v, true);
  if (mcu_) {
    if (bit(v, 1) != bit(previousControlCC2_, 1)) mcu_->setBootPin(static_cast<std::int32_t>(bit(v, 1)));
    if (!bit(v, 0) && bit(previousControlCC2_, 0)) mcu_->reset();
  }
  previousControlCC2_ = v;
  bar.writeRegister(1, offset, v, false);
}

}  // namespace sim
