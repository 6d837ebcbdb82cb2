// The sub-board configuration window of the 43xx POWER (archetype 4) and
// 43xx SUB (17) boards: BAR1 0x350 selects the channel whose SUB module the
// fifteen configuration registers then address. The block remembers, per
// channel of the board (at least the four sub-boards of the first window),
// the last value written to each configuration register for the
// "subconfigregisters" state query; reads of those registers are those of
// the register file.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <utility>

#include "board_sim/KorvaBoardSim.h"

namespace sim {

class IfKorvaSubConfigRegSim {
 public:
  virtual ~IfKorvaSubConfigRegSim() = default;
  // Appends one "KorvaSubConfigRegisters" element per channel (all for
  // -1); returns the parent.
  virtual pugi::xml_node describe(pugi::xml_node parent, std::int32_t subBoard) = 0;
};

class KorvaSubConfigRegSim final : public IfKorvaSubConfigRegSim, public IfBoardSimBlock {
 public:
  static constexpr const char* kName = "subconfigregisters";
  static constexpr std::uint32_t kSelect = 0x350;
  static constexpr std::array<std::uint32_t, 15> kRegisters = {0x358, 0x360, 0x364, 0x370, 0x374, 0x378, 0x37C, 0x380,
                                                               0x384, 0x388, 0x38C, 0x390, 0x394, 0x398, 0x39C};
  static KorvaSubConfigRegSim* of(const KorvaBoardSim& board);

  const char* name() const override { return kName; }
  void bind(SimBoardContext& board) override { board_ = &board; }
  // Every register reset reinstalls the callbacks and sets every
  // remembered value back to 0, one set per channel the board has then;
  // the selection stays.
  void resetRegisters() override { installCallbacks(); }
  void installCallbacks();
  pugi::xml_node describe(pugi::xml_node parent, std::int32_t subBoard) override;

  std::uint32_t selectedSubBoard() const { return selected_; }

 private:
  // The whole word: a selection beyond the board's channels addresses no
  // set, and its writes are kept by the register file only.
  void onSelect(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) { selected_ = value; }
  void onConfigWrite(KorvaBarSim&, std::uint32_t, std::uint32_t offset, std::uint32_t value);

  SimBoardContext* board_ = nullptr;
  std::uint32_t selected_ = 0;
  std::uint32_t channels_ = 0;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> values_;  // (channel, offset)
};

}  // namespace sim
