// The internal reference level and switching mode in the base board's
// reference expander.
#include "ARefUpdater_DAcc.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <pugixml.hpp>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardFacetAccess.h"
#include "ErrorMerge.h"
#include "I2CBus.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_a_ref {
namespace {

// Builds one expander byte from the reference's value and mode and writes it to the base board.
// updateHardware asks intRefLevelCode for the low three bits, ORs in the switching bits from
// intRefModeBits, and returns early if either refuses, so the write happens only with a complete
// byte. The value and mode come from the board's global record, the levels from the base EEPROM
// document, and the bus must be selected before the expander is written.
constexpr std::uint32_t kVolt = 0x10000;
constexpr std::uint32_t kModeDisable = 10;
constexpr int kReferenceExpander = 1;  // 7-bit 0x39
constexpr int kOutputRegister = 1;

// Bits 3..7 of modes 1..10.
constexpr std::uint8_t kModeBits[] = {0xC0, 0xE0, 0xD0, 0xC8, 0xE8, 0xD8, 0xB8, 0xF8, 0x00, 0x00};

// The whole text as one float ("%f" with nothing after it).
bool readLevel(const char* text, float& level) {
  // %n stores the number of characters read and does not count in sscanf's return value, so 1
  // means the number was read. "2.5" leaves used at the terminator, while "2.5V" stops at the V
  // and is refused.
  int used = 0;
  return std::sscanf(text, "%f%n", &level, &used) == 1 && text[used] == '\0';
}

bool readIndex(const char* name, int& index) {
  int used = 0;
  return std::sscanf(name, "ID%d%n", &index, &used) == 1 && name[used] == '\0';
}

}  // namespace

std::optional<std::uint8_t> intRefModeBits(std::uint32_t mode) {
  // Zero must be refused before the subtraction, which would wrap for an unsigned mode. Mode 4
  // reads entry 3, 0xC8.
  if (mode < 1 || mode > std::size(kModeBits)) return std::nullopt;
  return kModeBits[mode - 1];
}

int intRefLevelCode(int board, const BOARD_AREF_CHANNEL_PROP& reference, std::uint8_t& code) {
  const VALUEUNIT volts = convertValueUnit(VALUEUNIT{reference.Value.value, reference.Value.unit}, kVolt);
  if (!isValidValueUnit(volts)) return ERR_INTERNAL_ERROR;
  const auto document = getBoardMgr().part<BoardFacetAccess>(board)->getBaseE2PromXML();
  const pugi::xml_node levels =
      document ? document->document_element().first_element_by_path("BaseCal/IntRef") : pugi::xml_node();
  if (!levels || !levels.first_child()) return ERR_INTERNAL_ERROR;
  // Starts below any finite level, so the first level that is not above the value is taken.
  float best = std::numeric_limits<float>::lowest();
  int index = -1;
  for (const pugi::xml_node entry : levels.children()) {
    // The name is parsed last, so an entry with an unreadable name never raises best. With ID0 =
    // 10, ID1 = 5, ID2 = 2.5 and a value of 6, ID0 is too high, ID1 is taken and ID2 is below
    // best: index 1.
    float level = 0.0f;
    int n = -1;
    if (entry.type() != pugi::node_element || !readLevel(entry.child_value(), level) || level > volts.Val ||
        level < best || !readIndex(entry.name(), n))
      continue;
    best = level;
    index = n;
  }
  if (index == -1) return ERR_INTERNAL_ERROR;
  if (index < 0 || index > 7) return ERROR_INTCAL_REF_VAL_NOT_VALID;
  // Index 0 gives 6, 1 gives 7, 2 wraps to 0 and 7 gives 5.
  code = static_cast<std::uint8_t>((index + 6) % 8);
  return 0;
}

int KorvaDAcc::updateHardware(int board, int channel) {
  korva_trace::BoardChannelLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__, traceName(), board, channel);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Call");
  if (channel != 0) return ERR_AREF_CHANNEL_NOT_VALID;
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const BOARD_AREF_CHANNEL_PROP& reference = g_boardProps[board].ARefChnProp;

  int result = 0;
  const int selected = I2C_SetChnClkSource(board, static_cast<int>(kI2CBaseBoardBusMask));
  if (selected > 0) result = korva_trace::logResult(trace, selected);

  std::uint8_t level = 0;
  // In the disable mode no level is looked up, so the level bits stay 0 and a missing EEPROM list
  // does not matter.
  if (reference.Mode != kModeDisable) {
    // Only the index outside the code table is logged here; the update pass
    // logs what it is answered.
    const int rc = intRefLevelCode(board, reference, level);
    if (rc == ERROR_INTCAL_REF_VAL_NOT_VALID) return korva_trace::logResult(trace, rc);
    if (rc != 0) return rc;
  }
  std::uint8_t byte = level;
  if (!levelCodeAlone(board)) {
    const std::optional<std::uint8_t> bits = intRefModeBits(reference.Mode);
    if (!bits) return korva_trace::logResult(trace, ERROR_INTCAL_REF_MODE_NOT_VALID);
    // The two parts cannot overlap: the level is 0..7 and the mode bits start at bit 3. Mode 1
    // with level index 1 gives 0xC0 | 7 = 0xC7.
    byte |= *bits;
  }
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 dwI2CVal = 0x{:08X},", byte);

  if (const int rc = I2C_SetChnClkSource(board, static_cast<int>(kI2CBaseBoardBusMask)))
    result = korva_trace::logResult(trace, rc);
  // Assigned, not merged: a failed write replaces an earlier bus selection error.
  if (const int rc =
          i2c_generic::PCA9554::SetPCA9554(board, kReferenceExpander, kI2CBaseBoardBusMask, kOutputRegister, byte))
    result = korva_trace::logResult(trace, rc);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Done : int ReturnError = {},", result);
  return result;
}

int KorvaDAcc::setCalPwm(int, int) { return ERR_COMMAND_INVALID; }

const char* KorvaDAcc::traceName() const { return "param_update_a_ref::KorvaDAcc::updateHardware"; }

}  // namespace param_update_a_ref
