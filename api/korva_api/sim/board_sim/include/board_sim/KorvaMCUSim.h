// The microcontroller access registers of a simulated board: the byte-wide
// UART data register and the control register with the STM32's boot-select
// and reset lines, connected to a simulated boot loader. The variant comes
// from the board description's "McuType":
//
//   "MCU_STM32_PTP_TIMING_V3"  data BAR1 0x340, control BAR1 0x40B0 masked
//                              by BAR1 0x40A8; reset on a rising bit 7,
//                              boot level bit 6
//   "MCU_STM32_PTP_CC2"        data BAR2 0xD4, control BAR1 0xC44; reset on
//                              a falling bit 0, boot level bit 1
//
// (compared without regard to case). Any other text leaves the registers
// plain.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "board_sim/KorvaBoardSim.h"
#include "sim_chips/IfSimMcu.h"

namespace sim {

// What the block needs from outside: the board description's "McuType"
// (none without that element) and the boot-loader model of a variant
// (0 timing generation 3, 1 chassis controller generation 2).
struct McuSimServices {
  std::function<std::optional<std::string>()> mcuType;
  std::function<std::shared_ptr<IfSimMcu>(std::int32_t variant)> makeMcu;
};

class KorvaMCUSim final : public IfBoardSimBlock {
 public:
  static constexpr const char* kName = "mcu";
  static constexpr std::uint32_t kDataV3 = 0x340;       // BAR1
  static constexpr std::uint32_t kMaskV3 = 0x40A8;      // BAR1
  static constexpr std::uint32_t kControlV3 = 0x40B0;   // BAR1
  static constexpr std::uint32_t kDataCC2 = 0xD4;       // BAR2
  static constexpr std::uint32_t kControlCC2 = 0xC44;   // BAR1
  static constexpr std::uint32_t kNoData = 0x20000000;  // data read: nothing waiting
  static KorvaMCUSim* of(const KorvaBoardSim& board);

  explicit KorvaMCUSim(McuSimServices services) : services_(std::move(services)) {}
  const char* name() const override { return kName; }
  void bind(SimBoardContext& board) override { board_ = &board; }
  // Every peripheral reset runs the set-up: a fresh microcontroller for a
  // known variant, one set of callbacks per register.
  void resetPeripherals() override { setUp(); }
  void setUp();

  // The current microcontroller, empty until a set-up made one.
  std::shared_ptr<IfSimMcu> mcu() const { return mcu_; }

 private:
  void onDataWrite(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value);
  void onPlainStore(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) {}
  void onControlV3(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t);
  void onControlCC2(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t);
  std::uint32_t dataRead();

  McuSimServices services_;
  std::uint32_t previousControlV3_ = 0xFFFFFFFF;
  bool controlV3Written_ = false;
  std::uint32_t previousControlCC2_ = 0;
  SimBoardContext* board_ = nullptr;
  std::shared_ptr<IfSimMcu> mcu_;
};

}  // namespace sim
