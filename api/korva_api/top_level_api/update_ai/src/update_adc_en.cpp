// The ADC-enable updaters: which converters of a board run, from the used
// AI channels and the acquisition resolution.
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "AvalonScan.h"
#include "BoardIdentity.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "paramupdateai.h"
#include "signatures/SharedSignatures.h"

namespace paramupdateai {
namespace {

// Switches converters on through BAR1 registers, according to the AI channels marked used and the
// resolution in the first sample rate entry. Each updater first fetches the board record and
// returns ERR_BOARD_NOT_FOUND without one. The two Avalon variants share computeAdcEnableMask and
// differ in how many words of it they write; the Cyclone 3 variant builds its own bits and merges
// them into the register, and the last variant touches no register.
constexpr std::uint32_t kBar1 = 1;
constexpr std::uint32_t kRegAdcEnLow = 0x8C;
constexpr std::uint32_t kRegAdcEnHigh = 0x90;
constexpr std::uint32_t kCyclone3EnableBits = 0xFFu;

// The cap of 32 bounds the loops over AiChnProp whatever count the record declares.
std::uint32_t usableChannels(const BOARD_PROP& record) {
  return std::min<std::uint32_t>(record.FeatureInfo.Declared.AI, 32);
}

// Writes the mask words to the registers in order; the first failed write
// ends it.
int writeMaskWords(int board, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> writes,
                   korva_trace::NoArgumentsTrace& trace) {
  const auto identity = getBoardMgr().part<BoardIdentity>(board);
  // Nothing is rolled back: if the second write fails, the first register keeps its new value.
  for (const auto& [offset, value] : writes)
    if (identity->writeRegister(kBar1, offset, value) != 0) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return ERR_NONE;
}

}  // namespace

std::uint64_t computeAdcEnableMask(const BOARD_PROP& record) {
  std::uint64_t used = 0;
  for (std::uint32_t i = 0; i < usableChannels(record); ++i)
    if (record.AiChnProp[i].Used == 1) used |= std::uint64_t{1} << i;
  return avalon_scan::adcEnableMask(used, record.SampleRateInfo[0].Resolution, usableChannels(record));
}

int UpdateAdcEnAvalonOneReg::updateAdcEn() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::UpdateAdcEnAvalonOneReg::updateAdcEn");
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board_)->getRawBoard();
  if (!record) return ERR_BOARD_NOT_FOUND;
  const std::uint64_t mask = computeAdcEnableMask(*record);
  return writeMaskWords(board_, {{kRegAdcEnLow, static_cast<std::uint32_t>(mask)}}, trace);
}

int UpdateAdcEnAvalonTwoReg::updateAdcEn() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::UpdateAdcEnAvalonTwoReg::updateAdcEn");
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board_)->getRawBoard();
  if (!record) return ERR_BOARD_NOT_FOUND;
  const std::uint64_t mask = computeAdcEnableMask(*record);
  // A mask of 0x0000000300000005 puts 0x5 in the low register, then 0x3 in the high one.
  return writeMaskWords(
      board_,
      {{kRegAdcEnLow, static_cast<std::uint32_t>(mask)}, {kRegAdcEnHigh, static_cast<std::uint32_t>(mask >> 32)}},
      trace);
}

int UpdateAdcEnCyclone3WithAi::updateAdcEn() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::UpdateAdcEnCyclone3WithAi::updateAdcEn");
  const auto identity = getBoardMgr().part<BoardIdentity>(board_);
  const BOARD_PROP* record = identity->getRawBoard();
  if (!record) return ERR_BOARD_NOT_FOUND;
  // One enable bit per converter: per channel pair at 16 bits, else per
  // channel. The register has eight of them.
  const bool pairs = record->SampleRateInfo[0].Resolution == 16;
  std::uint32_t enable = 0;
  for (std::uint32_t i = 0; i < usableChannels(*record); ++i) {
    if (record->AiChnProp[i].Used != 1) continue;
    // With channels 0, 1 and 5 used, 16 bits gives bits 0, 0 and 2, so enable is 0x05; other
    // resolutions give bits 0, 1 and 5, so 0x23.
    const std::uint32_t bit = pairs ? i / 2 : i;
    // Reached by channel 16 in pairs or channel 8 otherwise; returning before the register is
    // accessed leaves the hardware as it was.
    if (bit > 7) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    enable |= 1u << bit;
  }
  std::uint32_t current = 0;
  if (identity->readRegister(kBar1, kRegAdcEnLow, current) != 0)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // Clearing the old enable bits turns off converters no longer used, while the upper 24 bits
  // survive: 0xABCD12F0 with enable 0x05 becomes 0xABCD1205.
  return writeMaskWords(board_, {{kRegAdcEnLow, (current & ~kCyclone3EnableBits) | enable}}, trace);
}

int UpdateAdcEnNoneUpdater::updateAdcEn() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::UpdateAdcEnNoneUpdater::updateAdcEn");
  return getBoardMgr().part<BoardIdentity>(board_)->getRawBoard() ? ERR_NONE : ERR_BOARD_NOT_FOUND;
}

}  // namespace paramupdateai
