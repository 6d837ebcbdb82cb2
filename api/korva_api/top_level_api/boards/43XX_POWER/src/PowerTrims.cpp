// The common-mode and capacitance trims of the 43xx POWER channels 4..7:
// two values each from the channel's base calibration, loaded into the
// channel's TCA6424 behind the PCA9546 (4-bit nibbles on the first
// generation, 6-bit tune codes on V2).
#include <cstdint>
#include <optional>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ChannelBaseCalNode.h"
#include "ChannelUpdateAI_43xx_Power.h"
#include "ChannelUpdateAI_43xx_Power_V2.h"
#include "OnBoardChips.h"
#include "PCA9546ChannelGuard.h"
#include "PowerFamilyHelpers.h"
#include "PowerMarkers.h"
#include "TrimNodeParsers.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {

using power_markers::logMerge;

namespace {

using TrimTrace = korva_trace::BoardTrimTrace;
using V2TrimTrace = korva_trace::ChannelNoLowerTrace;
using ApplyTrace = korva_trace::TrimNibblesTrace;

int KorvaPower_apply(int board_no, int channel_no, std::uint32_t lo, std::uint32_t hi, PowerTrimForm form) {
  ApplyTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "paramupdateai::KorvaPower_apply", board_no, channel_no, lo,
                   hi);
  const PowerChannelMuxPort mux = getPowerChannelMuxPort(channel_no);
  const bool v2 = form == PowerTrimForm::HfTuneCode;
  const int selected = i2c_generic::PCA9546::selectChannel(board_no, mux.address, mux.busMask, mux.port);
  // V2 leaves no port connected; its selection is not examined, the
  // expander access answers for itself.
  std::optional<i2c_generic::PCA9546ChannelGuard> guard;
  int result = 0;
  if (v2) {
    guard.emplace(selected, board_no, mux.address, mux.busMask);
  } else {
    result = logMerge(trace, 0, selected);
    if (result > 0) return result;
  }
  int value = 0;
  result = logMerge(trace, result, i2c_generic::Get_TCA6424_Data(board_no, kPowerExpanderAddress, mux.busMask, &value));
  if (result > 0) return result;
  const std::uint32_t image = applyTrimNibbles(static_cast<std::uint32_t>(value), form, lo, hi);
  return logMerge(trace, result, i2c_generic::Set_TCA6424_Data(board_no, kPowerExpanderAddress, mux.busMask, image));
}

using TrimReader = std::uint8_t (*)(const pugi::xml_node&, int&);

std::uint8_t readCapacitanceNibble(const pugi::xml_node& node, int& status) {
  return trim_nodes::tryParseNodeInt(node, &status);
}

// Reads the two trims of each expander channel of the selector and, with
// a form, loads them.
template <class Trace>
int updateTrims(Trace& trace, int board, int selector, const char* loPath, const char* hiPath, TrimReader read,
                std::optional<PowerTrimForm> form) {
  int result = 0;
  for (const int channel : getExpanderChannels(board, selector)) {
    const pugi::xml_node node = findChannelAINodeBase(board, channel);
    int status = 0;
    const std::uint8_t lo = read(node.first_element_by_path(loPath), status);
    result = logMerge(trace, result, status);
    const std::uint8_t hi = read(node.first_element_by_path(hiPath), status);
    result = logMerge(trace, result, status);
    if (form) result = logMerge(trace, result, KorvaPower_apply(board, channel, lo, hi, *form));
  }
  return result;
}

}  // namespace

std::uint32_t applyTrimNibbles(std::uint32_t image, PowerTrimForm form, std::uint32_t lo, std::uint32_t hi) {
  if (form == PowerTrimForm::HfTuneCode) return (image & 0xFFFFC0C0u) | (hi & 0x3Fu) << 8 | (lo & 0x3Fu);
  const unsigned shift = form == PowerTrimForm::Cmr ? 4 : 0;
  image &= ~((0xFu << shift) | (0xFu << (shift + 8)));
  return image | ((lo & 0xFu) << shift) | ((hi & 0xFu) << (shift + 8));
}

std::uint8_t readCmrTrimNibble(const pugi::xml_node& node, int& status) {
  // The HF-tune rule (7 without text, 0..15, a broken text 7 and 100010)
  // with the CMR warning.
  const std::uint8_t value = trim_nodes::tryParseNodeInt(node, &status);
  if (status == WARNING_AI_CAL_HF_TUNE_ADJUSTED) status = WARNING_AI_CAL_CMR_ADJUSTED;
  return value;
}

int ChannelUpdateAI_43xx_Power::updateCMR(int channel_no) {
  TrimTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "paramupdateai::ChannelUpdateAI_43xx_Power::updateCMR",
                  m_boardno, channel_no);
  return updateTrims(trace, m_boardno, channel_no, "CMR_Lo/ID0", "CMR_Hi/ID0", &readCmrTrimNibble, PowerTrimForm::Cmr);
}

int ChannelUpdateAI_43xx_Power::updateCTrimm(int channel_no) {
  TrimTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "paramupdateai::ChannelUpdateAI_43xx_Power::updateCTrimm",
                  m_boardno, channel_no);
  return updateTrims(trace, m_boardno, channel_no, "HfTune_Lo/ID0", "HfTune_Hi/ID0", &readCapacitanceNibble,
                     PowerTrimForm::Capacitance);
}

std::uint8_t readCmrTrimBit(const pugi::xml_node& node, int& status) {
  return trim_nodes::tryParseNodeIntCmrBit(node, &status);
}

std::uint8_t readHfTuneCode(const pugi::xml_node& node, int& status) {
  return trim_nodes::tryParseNodeIntHfTuneCode(node, &status);
}

int ChannelUpdateAI_43xx_Power_V2::updateCMR(int channel_no) {
  V2TrimTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "paramupdateai::ChannelUpdateAI_43xx_Power_V2::updateCMR",
                    channel_no);
  return updateTrims(trace, m_boardno, channel_no, "CMR_Lo/ID0", "CMR_Hi/ID0", &readCmrTrimBit, std::nullopt);
}

int ChannelUpdateAI_43xx_Power_V2::updateCTrimm(int channel_no) {
  V2TrimTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "paramupdateai::ChannelUpdateAI_43xx_Power_V2::updateCTrimm",
                    channel_no);
  return updateTrims(trace, m_boardno, channel_no, "HfTune_Lo/ID0", "HfTune_Hi/ID0", &readHfTuneCode,
                     PowerTrimForm::HfTuneCode);
}

}  // namespace paramupdateai
