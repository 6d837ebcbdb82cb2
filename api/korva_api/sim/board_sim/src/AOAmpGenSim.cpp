/*
 * Models the amplitude generator registers of an analog output board: BAR 1 writes fill a lookup
 * table and four parameter words per channel, and describe writes both out as XML. init must run
 * before resetRegisters, which hooks the write callbacks and sizes the table on boards of
 * archetype 16. Address and select writes set a position, and the data writes that follow store
 * there and advance it.
 */
#include "board_sim/AOAmpGenSim.h"

#include <fmt/format.h>

#include "KorvaConfig.h"

namespace sim {

namespace {
// Indexed by parameter slot, so the order must match the order in which the words arrive after a
// channel select.
constexpr const char* kSlotNames[] = {"TRI_EN_FALL_SHIFT_RISE_SHIFT", "DC_VAL", "VAL_RISE", "VAL_FALL"};
constexpr const char* kLutLengthKey = "korva_67xx_ao/fgen_lut_length";
constexpr const char* kPhaseWidthKey = "korva_67xx_ao/fgen_phase_width";
}  // namespace

// Packs the phase width above bit 23 and the table length below it: width 48 and length 4096 give
// 0x30001000. A missing key or an invalid value yields 0x30010000, which is width 48 and 65536
// words.
std::uint32_t KorvaAOAmpGenParameterSim::geometry() {
  const KorvaConfig& config = KorvaConfig::getInstance();
  if (!config.hasKey(kLutLengthKey) || !config.hasKey(kPhaseWidthKey)) return 0x30010000;
  try {
    const auto length = static_cast<std::uint32_t>(config.getInt(kLutLengthKey));
    const auto width = static_cast<std::uint32_t>(config.getInt(kPhaseWidthKey));
    return (width << 24) | length;
  } catch (const std::invalid_argument&) {
    return 0x30010000;
  }
}

void KorvaAOAmpGenParameterSim::init(SimBoardContext& board) {
  board_ = &board;
  board.bar.setReadCallback(1, kGeometry, [](auto&, auto, auto, auto) { return geometry(); });
}

void KorvaAOAmpGenParameterSim::resetRegisters() {
  if (!board_) return;
  if (board_->archetype() != 16) {
    // init sets this callback whatever the archetype, so it is taken off here for the others.
    board_->bar.clearReadCallback(1, kGeometry);
    return;
  }
  // Earlier callbacks are replaced, so repeated resets do not store a word twice. Both address
  // registers move the same table position.
  installHooks(board_->bar, this,
               {{kLutData, &KorvaAOAmpGenParameterSim::onLutData},
                {kParameterData, &KorvaAOAmpGenParameterSim::onParameterData},
                {0x940, &KorvaAOAmpGenParameterSim::onLutAddress},
                {0x950, &KorvaAOAmpGenParameterSim::onLutAddress},
                {0x944, &KorvaAOAmpGenParameterSim::onChannelSelect},
                {0x954, &KorvaAOAmpGenParameterSim::onChannelSelect}});
  // Words already in the table survive a reset; only added ones start at zero.
  lut_.resize(geometry() & 0xFFFFFF, 0);
}

void KorvaAOAmpGenParameterSim::onLutData(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
  // An address outside the table (none written yet, or past its end) is
  // ignored but still advances, as the address counter of the board does.
  if (lutAddress_ >= 0 && static_cast<std::uint64_t>(lutAddress_) < lut_.size()) {
    lut_[static_cast<std::size_t>(lutAddress_)] = value;
  }
  ++lutAddress_;
}

void KorvaAOAmpGenParameterSim::onParameterData(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
  if (selectedChannel_ < 0) return;
  channelParameters_[static_cast<std::size_t>(selectedChannel_)][parameterSlot_] = value;
  // A fifth write without a new select overwrites slot 0.
  parameterSlot_ = (parameterSlot_ + 1) % 4;
}

void KorvaAOAmpGenParameterSim::onLutAddress(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
  lutAddress_ = value;
}

void KorvaAOAmpGenParameterSim::onChannelSelect(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
  // The select value counts in steps of four per channel: 12 selects channel 3.
  const std::uint32_t channel = value >> 2;
  if (channel >= channelParameters_.size()) channelParameters_.resize(channel + 1);
  selectedChannel_ = channel;
  parameterSlot_ = 0;
}

pugi::xml_node KorvaAOAmpGenParameterSim::describe(pugi::xml_node parent, std::uint32_t channel, bool withLut) const {
  pugi::xml_node element = parent.append_child("ampl_gen_tri_sqr_data");
  element.append_attribute("channel") = channel;
  if (channel < channelParameters_.size()) {
    for (const auto& [slot, value] : channelParameters_[channel]) {
      pugi::xml_node reg = element.append_child("register");
      reg.append_attribute("name") = kSlotNames[slot];
      reg.text() = fmt::format("{:08X}", value).c_str();
    }
  } else {
    element.append_attribute("never_written") = "true";
  }
  if (withLut) {
    pugi::xml_node table = parent.append_child("ampl_gen_lut_data");
    for (std::size_t i = 0; i < lut_.size(); ++i) {
      pugi::xml_node word = table.append_child("data_word");
      word.append_attribute("offset") = fmt::format("{:08X}", i).c_str();
      word.text() = fmt::format("{:08X}", lut_[i]).c_str();
    }
  }
  return parent;
}

}  // namespace sim
