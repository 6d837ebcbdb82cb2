// The polling back ends of the 43xx MULTI boards and the second-generation
// chassis controller.
#include <mutex>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "DevAccess.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "PollingBackends.h"

namespace polling {
namespace {

constexpr int kHighestBoard = 128;

const BOARD_PROP* recordOf(int board) { return getBoardMgr().part<BoardIdentity>(board)->getRawBoard(); }

// The register `offset` of a block whose entries from `first` on are
// Used, UsedSub of each of `counters` counter channels, then of the board
// counter: the field it follows, or nullptr outside those entries.
const std::uint32_t* counterField(const BOARD_PROP& record, std::uint32_t offset, std::uint32_t first,
                                  std::uint32_t counters) {
  if (offset < first || (offset - first) % 4 != 0) return nullptr;
  const std::uint32_t entry = (offset - first) / 4;
  if (entry >= 2 * (counters + 1)) return nullptr;
  const BOARD_CNT_CHANNEL_PROP& channel = entry / 2 < counters ? record.CntChnProp[entry / 2] : record.BdCntChnProp;
  return entry % 2 == 0 ? &channel.Used : &channel.UsedSub;
}

}  // namespace

bool PollingBackendAvalon::validBoard() const { return board_ >= 0 && board_ <= kHighestBoard; }

int PollingBackendAvalon::stopPolling() { return setPollingEnabled(false); }

int PollingBackendAvalon::setPollingEnabled(bool enable) {
  if (!validBoard()) return ERR_INVALID_BOARD_NO;
  const auto rings = getBoardMgr().part<BoardRings>(board_);
  const BOARD_PROP* record = recordOf(board_);
  if (!record) return ERR_GET_VALUE;
  // One lock with the refresh and the rebuild of the current values: the
  // host may poll them from another thread while the board is reset.
  std::lock_guard lock(rings->pollingLock());
  std::uint32_t word = 0;
  if (DevRegisterRead(record->hDevice, 1, control_, &word) != ApiSuccess) return ERR_GET_VALUE;
  word = enable ? word | kEnableBit : word & ~kEnableBit;
  if (DevRegisterWrite(record->hDevice, 1, control_, word) != ApiSuccess) return ERR_SET_VALUE;
  return ERR_NONE;
}

bool PollingBackendAvalon::isPollingEnabled() const {
  if (!validBoard()) return false;
  const BOARD_PROP* record = recordOf(board_);
  std::uint32_t word = 0;
  return record && DevRegisterRead(record->hDevice, 1, control_, &word) == ApiSuccess && (word & kEnableBit) != 0;
}

bool PollingBackendCC::isRegisterPolled(std::uint32_t offset) const {
  if (!validBoard()) return false;
  const BOARD_PROP* record = recordOf(boardIndex());
  if (!record) return false;
  if (offset == 0xE28) return record->DiChnProp[0].Used != 0;
  const std::uint32_t* field = counterField(*record, offset, kFirst, 4);
  return field && *field != 0;
}

bool PollingBackendMulti::isRegisterPolled(std::uint32_t offset) const {
  if (!validBoard()) return false;
  const BOARD_PROP* record = recordOf(boardIndex());
  if (!record) return false;
  if (offset >= kFirst && offset < 0xE20 && offset % 4 == 0) return record->AiChnProp[(offset - kFirst) / 4].Used != 0;
  const std::uint32_t* field = counterField(*record, offset, 0xE20, 2);
  return field && *field != 0;
}

std::shared_ptr<IfPollingBackend> createPollingBackend(int board) {
  if (board < 0 || board > kHighestBoard) return nullptr;
  std::string type;
  if (!readBaseBoardKey(board, "Updater/PollingType", type)) return nullptr;
  if (equalsIgnoreCase(type, "Polling_43xx_MULTI")) return std::make_shared<PollingBackendMulti>(board);
  if (equalsIgnoreCase(type, "Polling_CC2")) return std::make_shared<PollingBackendCC>(board);
  return nullptr;
}

void registerPollingBackends() {
  auto& factory = backendFactories().pollingBackend;
  for (const char* name : {"Polling_43xx_MULTI", "Polling_CC2"}) factory.registerType(name, &createPollingBackend);
}

}  // namespace polling
