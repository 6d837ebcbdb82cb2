// The amplitude generator of the analog-output boards (archetype 16): the
// function generator's look-up table, the geometry register the library
// sizes its table writes by, and the per-channel triangle/square parameter
// slots. It stores what the library writes; it produces no samples.
#pragma once
#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <vector>

#include "board_sim/SimBlock.h"

namespace sim {

class IfKorvaAOAmpGenParameterSim {
 public:
  virtual ~IfKorvaAOAmpGenParameterSim() = default;
  virtual pugi::xml_node describe(pugi::xml_node parent, std::uint32_t channel, bool withLut) const = 0;
};

class KorvaAOAmpGenParameterSim : public IfKorvaAOAmpGenParameterSim, public IfKorvaSim {
 public:
  static constexpr std::uint32_t kLutData = 0x900;
  static constexpr std::uint32_t kParameterData = 0x904;
  static constexpr std::uint32_t kGeometry = 0xAF0;

  void init(SimBoardContext& board);
  void resetRegisters();
  pugi::xml_node describe(pugi::xml_node parent, std::uint32_t channel, bool withLut) const override;

  // (phase width << 24) | LUT length from the settings, 0x30010000 unless
  // both are set.
  static std::uint32_t geometry();
  const std::vector<std::uint32_t>& lut() const { return lut_; }
  const std::vector<std::map<std::uint32_t, std::uint32_t>>& channelParameters() const { return channelParameters_; }

 private:
  void onLutData(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value);
  void onParameterData(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value);
  void onLutAddress(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value);
  void onChannelSelect(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value);

  SimBoardContext* board_ = nullptr;
  std::int64_t selectedChannel_ = -1;
  std::int64_t lutAddress_ = -1;
  std::uint32_t parameterSlot_ = 0;
  std::vector<std::map<std::uint32_t, std::uint32_t>> channelParameters_;
  std::vector<std::uint32_t> lut_;
};

}  // namespace sim
