// The FPGA's linearization memory of the boards whose channels can be
// linearized (43xx MULTI, archetype 3; 43xx ACC, archetype 19): 128
// signed 32-bit points per hardware channel 0..7, written a page of eight
// at a time. BAR1 0x250 selects a page (marker 0xFF in bits 31..24, the
// page's first point in 23..16, the channels written in 15..8) or, without
// the marker, leaves writing; its low byte enables each channel's
// linearization. The eight data registers 0x254..0x270 write the selected
// page's points into every channel selected. The block keeps what the
// board holds for the board state query ("boardstate"); reads of the
// registers are those of the register file.
#pragma once
#include <array>
#include <cstdint>
#include <pugixml.hpp>

#include "board_sim/KorvaBoardSim.h"

namespace sim {

class InterpolationMemorySim final : public IfBoardSimBlock {
 public:
  static constexpr const char* kName = "interpolationmemory";
  static constexpr std::uint32_t kControl = 0x250;
  static constexpr std::uint32_t kData = 0x254;
  static constexpr std::uint32_t kChannels = 8;
  static constexpr std::uint32_t kPoints = 128;
  static InterpolationMemorySim* of(const KorvaBoardSim& board);

  const char* name() const override { return kName; }
  void bind(SimBoardContext& board) override { board_ = &board; }
  // A register reset clears the memory and the enable bits, as the FPGA's
  // configuration does.
  void resetRegisters() override;
  // The board's FPGA has the memory.
  bool onBoard() const { return board_ && (board_->archetype() == 3 || board_->archetype() == 19); }

  // Appends an "InterpolationMemory" element per hardware channel (all for
  // -1): its enable bit and its 128 points in memory order; returns the
  // parent.
  pugi::xml_node describe(pugi::xml_node parent, std::int32_t channel) const;

 private:
  void onControl(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) { control_ = value; }
  void onData(KorvaBarSim&, std::uint32_t, std::uint32_t offset, std::uint32_t value);

  SimBoardContext* board_ = nullptr;
  std::uint32_t control_ = 0;
  std::array<std::array<std::int32_t, kPoints>, kChannels> points_{};
};

}  // namespace sim
