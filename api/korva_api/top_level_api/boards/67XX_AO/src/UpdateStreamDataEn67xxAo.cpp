/*
 * Builds a board's stream enable word from its record and writes it to one register, with a
 * two-bit code per used stream-output channel. The word starts from zero on each call, so a
 * channel that no longer streams loses its bits.
 */
#include "UpdateStreamDataEn67xxAo.h"

#include <algorithm>
#include <cstdint>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardRegisters.h"
#include "ChannelUpdateAI_67xx_AO.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace paramupdateai {

int UpdateStreamDataEn_67xx_AO_Reg::updateStreamDataEn() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::UpdateStreamDataEn_67xx_AO_Reg::updateStreamDataEn");
  constexpr std::uint32_t kStreamDataEn = 0x90;
  constexpr std::uint32_t kRegisterChannels = 16;
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board_)->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  // Stays 0 for a resolution other than 16, 24 or 32; the zero word is still written, and the call
  // returns 0.
  std::uint32_t code = 0;
  switch (record->SampleRateInfo[1].Resolution) {
    case 16:
      code = 2;
      break;
    case 24:
      code = 1;
      break;
    case 32:
      code = 3;
      break;
    default:
      break;
  }
  // Sixteen channels of two bits fill the 32-bit word; more would shift beyond it.
  const std::uint32_t channels = std::min(record->FeatureInfo.Declared.AI, kRegisterChannels);
  std::uint32_t word = 0;
  for (std::uint32_t i = 0; i < channels; ++i) {
    const BOARD_AI_CHANNEL_PROP& channel = record->AiChnProp[i];
    // At 24 bits, channel 1 adds 1 << 2 = 0x04.
    if (channel.Used == 1 && channel.Mode == ao_codes::kStreamOutput) word |= code << (2 * i);
  }
  if (!RtWriteRegister(board_, ao_registers::kBar, static_cast<int>(kStreamDataEn), word))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

}  // namespace paramupdateai
