// The discrete inputs of the 43xx ACC boards.
#include "UpdateDI43xxAcc.h"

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
#include "signatures/UpdaterSignatures.h"

namespace paramupdatedi {
namespace {

constexpr int kDiBar = 1;
constexpr int kDioBusEnable = 0x40A0;
constexpr std::uint32_t kBusEnabled = 7;
constexpr std::uint32_t kRecordChannels = 64;
constexpr std::uint32_t kChannelsPerGroup = 8;
constexpr std::uint32_t kGroups = 3;

// Limits the loops over DiChnProp to 64 entries, whatever count the board reports: 24 stays 24, 80
// becomes 64.
std::uint32_t discreteChannels(const BOARD_PROP& record) {
  return std::min(record.FeatureInfo.Board.MaxChannelCountDiscret, kRecordChannels);
}

}  // namespace

// Rebuilds the two type flags from the channels' Used fields, then writes the bus register to
// match. Type 1 is cleared and stays so; without a board record nothing is written.
int UpdateDI_43xx_ACC::updateReg_DIO_BUS_EN(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_43xx_ACC::updateReg_DIO_BUS_EN", board);
  BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  record->DiTypeProp[0].Used = 0;
  record->DiTypeProp[1].Used = 0;
  bool used = false;
  // Any nonzero Used turns the bus on, while countActiveDIChannels counts only the value 1. A
  // channel with Used 2 therefore enables the bus but adds nothing to the count.
  for (std::uint32_t i = 0; i < discreteChannels(*record); ++i) used = used || record->DiChnProp[i].Used != 0;
  if (used) record->DiTypeProp[0].Used = 1;
  // A bus left off is a channel that shows nothing: the caller learns it.
  if (!RtWriteRegister(board, kDiBar, kDioBusEnable, used ? kBusEnabled : 0u))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

int UpdateDI_43xx_ACC::updateHardware(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_43xx_ACC::updateHardware", board);
  return mergeErrorCode(0, korva_trace::logResult(trace, updateReg_DIO_BUS_EN(board)));
}

// Returns the number of channel groups in use, not of channels, and a flag that is 1 when there is
// at least one. A missing board record gives {0, 0}.
std::pair<std::uint32_t, std::uint32_t> UpdateDI_43xx_ACC::countActiveDIChannels(int board) {
  korva_trace::BoardnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_43xx_ACC::countActiveDIChannels", board);
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  if (!record) return {0, 0};
  bool inUse[kGroups] = {};
  // Channels 3 and 10 fall into groups 0 and 1, which gives {2, 1}; channels 2 and 3 share group 0
  // and give {1, 1}. The min puts channels from 24 up into the last group, so channel 30 (30 / 8 =
  // 3) marks group 2 and stays inside the array.
  for (std::uint32_t i = 0; i < discreteChannels(*record); ++i)
    if (record->DiChnProp[i].Used == 1) inUse[std::min(i / kChannelsPerGroup, kGroups - 1)] = true;
  const std::uint32_t count = static_cast<std::uint32_t>(std::count(std::begin(inUse), std::end(inUse), true));
  return {count, count > 0 ? 1u : 0u};
}

}  // namespace paramupdatedi
