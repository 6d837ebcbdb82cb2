// The internal calibration source: the handler table by internal name and
// the dACC family's expander byte.
#include "IntCal.h"

#include <memory>
#include <string_view>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardAdapters.h"
#include "BoardIdentity.h"
#include "I2CBus.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "Property.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace {

constexpr int kIntCalExpander = 1;  // address index: 7-bit address 0x39
constexpr int kIntCalOutputRegister = 1;

bool intCalBoardNumber(int board) { return board >= 0 && board < kBoardPropCount; }

using IntCalHandler = int (*)(int board);
struct IntCalHandlerRow {
  const char* prefix;
  IntCalHandler handler;  // none: the family has no internal calibration source
};
constexpr IntCalHandlerRow IntCalHandlerTable[] = {
    {"SELVA ACC-", &_ParamUpdateIntCal_Korva_dACC},      {"SELVA STG-", nullptr},
    {"KORVA-5212-dACC", &_ParamUpdateIntCal_Korva_dACC}, {"KORVA-5212-dSTG", &_ParamUpdateIntCal_Korva_dACC},
    {"KORVA-5210-dSTG", &_ParamUpdateIntCal_Korva_dACC}, {"KORVA-5210-dSTG-OEM", &_ParamUpdateIntCal_Korva_dACC},
};

// Bits 2..0 of value codes 1..8; the bits of mode codes 1..9.
constexpr std::uint8_t kValueBits[] = {6, 7, 0, 1, 2, 3, 4, 5};
constexpr std::uint8_t kModeBits[] = {0xC0, 0xE0, 0xD0, 0xC8, 0xE8, 0xD8, 0xB8, 0xF8, 0x00};

}  // namespace

bool intCalExpanderByte(std::int32_t valueCode, std::int32_t modeCode, std::uint8_t& byte) {
  if (valueCode < 1 || valueCode > 8 || modeCode < 1 || modeCode > 9) return false;
  byte = static_cast<std::uint8_t>(kValueBits[valueCode - 1] | kModeBits[modeCode - 1]);
  return true;
}

int ParamUpdateIntCal(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ParamUpdateIntCal", board);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (!intCalBoardNumber(board)) return ERR_BOARD_NOT_FOUND;
  const std::string name = getBoardMgr().part<BoardIdentity>(board)->getInternalName();
  IntCalHandler handler = nullptr;
  for (const IntCalHandlerRow& row : IntCalHandlerTable) {
    if (Prop::startsWithIgnoringCase(name, row.prefix)) {
      handler = row.handler;
      break;
    }
  }
  if (!handler) return korva_trace::logResult(trace, ERR_BOARD_TYPE_NOT_VALID);
  return korva_trace::logResult(trace, handler(board));
}

int _ParamUpdateIntCal_Korva_dACC(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "_ParamUpdateIntCal_Korva_dACC", board);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (!intCalBoardNumber(board)) return ERR_BOARD_NOT_FOUND;
  // The codes are checked before the expander is touched: a refused update
  // leaves its pins and outputs as they were.
  const std::int32_t valueCode = korva_dispatch::recordReferenceValue(board);
  const std::int32_t modeCode = korva_dispatch::recordReferenceMode(board);
  std::uint8_t byte = 0;
  if (!intCalExpanderByte(valueCode, modeCode, byte)) {
    return korva_trace::logResult(
        trace, valueCode < 1 || valueCode > 8 ? ERROR_INTCAL_REF_VAL_NOT_VALID : ERROR_INTCAL_REF_MODE_NOT_VALID);
  }
  // All eight pins outputs, no inversion; a failure is logged by the
  // driver and shows in the output write that follows.
  i2c_generic::PCA9554::InitPCA9554(board, kIntCalExpander, kI2CBaseBoardBusMask, 0, 0);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 dwI2CVal = 0x{:08X},", byte);
  int result = korva_trace::logResult(trace, I2C_SetChnClkSource(board, static_cast<int>(kI2CBaseBoardBusMask)));
  const int written = korva_trace::logResult(
      trace,
      i2c_generic::PCA9554::SetPCA9554(board, kIntCalExpander, kI2CBaseBoardBusMask, kIntCalOutputRegister, byte));
  if (written != 0) result = written;
  return result;
}
