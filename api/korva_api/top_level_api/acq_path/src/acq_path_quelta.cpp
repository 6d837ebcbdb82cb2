// The data path of the modular network nodes: per-channel rate dividers.
#include <algorithm>
#include <pugixml.hpp>
#include <string_view>

#include "AcqPaths.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"

namespace acq_path {
namespace {

constexpr std::uint32_t kAiDividers = 0x94;
constexpr std::uint32_t kDiscreteDivider = 0x40B4;
constexpr std::uint32_t kAiChannelsInWord = 8;

}  // namespace

// Returning a reference lets callers set the divider through the same accessor that setupAcqPath()
// reads.
std::uint32_t& counterSampleRateDivider(BOARD_CNT_CHANNEL_PROP& record) { return record.SampleRateDivider; }
std::uint32_t& discreteSampleRateDivider(BOARD_DI_CHANNEL_PROP& record) { return record.SampleRateDivider; }

std::uint32_t dividerCode(std::uint32_t divider) {
  switch (divider) {
    case 5:
      return 1;
    case 10:
      return 2;
    case 20:
      return 3;
    case 25:
      return 4;
    case 50:
      return 5;
    case 100:
      return 6;
    default:
      // Unlisted dividers are not reported as errors, so 1000 ends up with the same code as 1.
      return 0;
  }
}

// Checks the record and the AI channel count before touching hardware, so these refusals leave the
// registers as they were. From the first write on, errors are collected and the remaining
// registers still get their turn.
int AcqPathQuelta::setupAcqPath() {
  const auto board = getBoardMgr().part<BoardIdentity>(board_);
  BOARD_PROP* record = board->getRawBoard();
  if (!record) return ERR_INTERNAL_ERROR;
  const std::uint32_t aiCount = record->FeatureInfo.Board.MaxChannelCountAI;
  // Four bits per channel: a ninth channel would run past the word.
  if (aiCount > kAiChannelsInWord) {
    KORVA_LOG(LogOnError, "board {}: {} AI channels exceed the divider word of BAR1 0x94", board_, aiCount);
    return ERR_INTERNAL_ERROR;
  }
  int result = 0;
  // Returns nothing to its caller; a failure is kept in result, which no later success resets.
  auto write = [&](std::uint32_t offset, std::uint32_t value) {
    if (board->writeRegister(1, offset, value) != 0) {
      KORVA_LOG(LogOnError, "board {}: BAR1 0x{:X}: {}", board_, offset, getErrorConstantText(ERR_INTERNAL_ERROR));
      result = ERR_INTERNAL_ERROR;
    }
  };
  std::uint32_t word = 0;
  // Dividers 1, 10 and 100 on channels 0 to 2 have codes 0, 2 and 6 and give 0x620. The limit of
  // eight channels also keeps the shift at 28 or less, within the 32-bit word.
  for (std::uint32_t i = 0; i < aiCount; ++i) word |= dividerCode(record->AiChnProp[i].SampleRateDivider) << (4 * i);
  write(kAiDividers, word);
  write(kDiscreteDivider, dividerCode(discreteSampleRateDivider(record->DiChnProp[0])));
  // Counters beyond the sixteenth are left out without an error, unlike surplus AI channels.
  const std::uint32_t counters = std::min<std::uint32_t>(record->FeatureInfo.Board.MaxChannelCountCNT, 16);
  for (std::uint32_t i = 0; i < counters; ++i) {
    // Counters 0 to 3 sit at 0x4000 to 0x400C; counter 4 continues at 0x4020, so 0x4010 to 0x401C
    // are skipped.
    const std::uint32_t offset = i < 4 ? 0x4000 + 4 * i : 0x4010 + 4 * i;
    std::uint32_t current = 0;
    if (board->readRegister(1, offset, current) != 0) {
      KORVA_LOG(LogOnError, "board {}: BAR1 0x{:X}: {}", board_, offset, getErrorConstantText(ERR_INTERNAL_ERROR));
      result = ERR_INTERNAL_ERROR;
      // Writing after a failed read would replace the register's other bits with zeros.
      continue;
    }
    // The mask clears bits 30 to 28 only. Codes end at 6 and fit these three bits, so bit 31
    // survives: 0xFFFFFFFF with divider 25 becomes 0xCFFFFFFF.
    write(offset, (current & 0x8FFFFFFFu) | dividerCode(counterSampleRateDivider(record->CntChnProp[i])) << 28);
  }
  return result;
}

std::shared_ptr<IfAcqPath> createAcqPath(int board) {
  std::string type;
  if (!readBaseBoardKey(board, "Updater/AcqDataPathType", type)) return nullptr;
  if (equalsIgnoreCase(type, "AcqDataPath_Legacy")) return std::make_shared<AcqPathLegacy>(board);
  if (equalsIgnoreCase(type, "AcqDataPath_QUELTA")) return std::make_shared<AcqPathQuelta>(board);
  return nullptr;
}

void registerAcqPathBackends() {
  auto& factory = backendFactories().acqPath;
  // Both names share one creator, which reads the key from the board again and picks the class
  // itself.
  for (const char* name : {"AcqDataPath_Legacy", "AcqDataPath_QUELTA"}) factory.registerType(name, &createAcqPath);
}

}  // namespace acq_path
