// The discrete inputs of the 4312 dLV boards.
#include "UpdateDI4312dV.h"

#include <algorithm>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace paramupdatedi {
namespace {

constexpr int kDiBar = 1;
constexpr int kDioBusEnable = 0x40A0;
constexpr std::uint32_t kRecordChannels = 64;
constexpr std::uint32_t kFirstChannelOfBus1 = 8;

}  // namespace

// Derives the bus flags from the channels in use and writes both enables at once. The flags are
// stored before the write and stay as they are when it fails.
int UpdateDI_4312_dV::updateReg_DIO_BUS_EN(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_4312_dV::updateReg_DIO_BUS_EN", board);
  BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  // Cleared first, since the loop below only sets flags; otherwise a bus would stay enabled after
  // its last channel was released.
  record->DiTypeProp[0].Used = 0;
  record->DiTypeProp[1].Used = 0;
  // Keeps the loop within the 64 channels assumed for the record, even if the board reports more.
  const std::uint32_t count = std::min(record->FeatureInfo.Board.MaxChannelCountDiscret, kRecordChannels);
  for (std::uint32_t i = 0; i < count; ++i)
    if (record->DiChnProp[i].Used == 1) record->DiTypeProp[i < kFirstChannelOfBus1 ? 0 : 1].Used = 1;
  // With channels 3 and 9 in use both flags are set and 3 is written; with channel 9 alone it is
  // 2, and with none 0, which turns both buses off.
  const std::uint32_t enables = (record->DiTypeProp[0].Used ? 1u : 0u) | (record->DiTypeProp[1].Used ? 2u : 0u);
  // A bus left off is a channel that shows nothing: the caller learns it.
  if (!RtWriteRegister(board, kDiBar, kDioBusEnable, enables))
    return korva_trace::logResult(trace, ERROR_REGISTER_WRITE_FAILED);
  return 0;
}

int UpdateDI_4312_dV::updateHardware(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_4312_dV::updateHardware", board);
  return mergeErrorCode(0, korva_trace::logResult(trace, updateReg_DIO_BUS_EN(board)));
}

// Reads the flags left by the last updateReg_DIO_BUS_EN, so a change of the channels shows only
// after that has run. It counts buses, not channels: channels 1, 2 and 3 in use give (1, 1), and
// adding channel 8 gives (2, 1).
std::pair<std::uint32_t, std::uint32_t> UpdateDI_4312_dV::countActiveDIChannels(int board) {
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  if (!record) return {0, 0};
  const std::uint32_t count = (record->DiTypeProp[0].Used ? 1u : 0u) + (record->DiTypeProp[1].Used ? 1u : 0u);
  return {count, count > 0 ? 1u : 0u};
}

}  // namespace paramupdatedi
