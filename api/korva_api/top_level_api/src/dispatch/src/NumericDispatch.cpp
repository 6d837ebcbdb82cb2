// The board checks and the flow of the numeric commands around their
// tables.
#include "NumericDispatch.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardAccess.h"
#include "NumericTables.h"
#include "korva_core/Seams.h"
#include "signatures/ApiEntrySignatures.h"

namespace korva_dispatch {
namespace {

using korva_trace::GetParamI32Trace;
using korva_trace::Param64Trace;
using korva_trace::SetParamI32Trace;

constexpr uint32_t codeOf(uint32_t word) { return word & 0xFFFFu; }
constexpr uint32_t offsetOf(uint32_t word) { return word >> 16; }

constexpr bool isAllBoardsCode(uint32_t code) { return code >= 0x0450 && code <= 0x0452; }

// The checks of the 32-bit set: open and close work on a closed board.
int setChecks(int board, uint32_t code) {
  if (int result = checkBoardIndex(board)) return result;
  if (code == 0x0001 || code == 0x0002) return ERR_NONE;
  return korva_seams::boardAccess().isOpen(board) ? ERR_NONE : ERR_BOARD_NOT_OPEN;
}

template <class Scope>
void logResultText(Scope& trace, int result) {
  if (result < 0) {
    KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(result));
  } else if (result > 0) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(result));
  }
}

}  // namespace

}  // namespace korva_dispatch

using namespace korva_dispatch;

int InternalSetParam_i32(int nBoardNo, uint32_t commandWord, int32_t nVal, bool locked) {
  SetParamI32Trace trace(getDevLogger(), LogFuncCalls, __FILE__, __LINE__, "InternalSetParam_i32", nBoardNo,
                         commandWord, nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  const uint32_t code = codeOf(commandWord);

  int result = setChecks(nBoardNo, code);
  // The all-boards commands work with any index, and with no board at all.
  if (isAllBoardsCode(code)) result = ERR_NONE;

  if (result == ERR_NONE) {
    const SetRow* row = findSetRow(code);
    if (row == nullptr) {
      result = ERR_INVALID_PARAM_ID;
    } else {
      result = row->run(SetCall{nBoardNo, code, offsetOf(commandWord), nVal, locked});
      if (row->flags & kLogsText) logResultText(trace, result);
      if (row->flags & kReturnedAsIs) return result;
    }
  }
  if (result != ERR_NONE) KORVA_TRACE_LOG(trace, LogOnError, " int nErrorCode = {},", result);
  return result;
}

int InternalGetParam_i32(int nBoardNo, uint32_t commandWord, int32_t* pVal) {
  GetParamI32Trace trace(getDevLogger(), LogFuncCalls, __FILE__, __LINE__, "InternalGetParam_i32", nBoardNo,
                         commandWord, pVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  const uint32_t code = codeOf(commandWord);

  if (int result = checkBoardIndex(nBoardNo)) return result;
  if (code != 0x0001 && !korva_seams::boardAccess().isOpen(nBoardNo)) return ERR_BOARD_NOT_OPEN;

  const GetRow* row = findGetRow(code);
  if (row == nullptr) return ERR_INVALID_PARAM_ID;
  if (row->zeroFirst) *pVal = 0;
  return row->run(GetCall{nBoardNo, code, offsetOf(commandWord), pVal});
}

int InternalGetParam_i64(int nBoardNo, uint32_t commandWord, int64_t* pVal, bool /*locked*/) {
  Param64Trace trace(getDevLogger(), LogFuncCalls, __FILE__, __LINE__, "InternalGetParam_i64", nBoardNo, commandWord);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  const uint32_t code = codeOf(commandWord);

  if (int result = checkBoardOpen(nBoardNo)) return result;

  if (const Get64Row* row = findGet64Row(code)) {
    switch (row->out) {
      case Out64::ZeroFirst:
        *pVal = 0;
        [[fallthrough]];
      case Out64::Direct:
        return row->run(nBoardNo, pVal);
      case Out64::Temporary: {
        int64_t value = 0;
        const int result = row->run(nBoardNo, &value);
        *pVal = value;
        return result;
      }
    }
  }
  // The whole word goes on: the raw register and microcontroller reads
  // carry their offset or address in its high half.
  int32_t value = 0;
  const int result = InternalGetParam_i32(nBoardNo, commandWord, &value);
  *pVal = value;
  return result;
}

int InternalSetParam_i64(int nBoardNo, uint32_t commandWord, int64_t nVal, bool locked) {
  Param64Trace trace(getDevLogger(), LogFuncCalls, __FILE__, __LINE__, "InternalSetParam_i64", nBoardNo, commandWord);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  // The callback pointer and its context need the whole value; their
  // handlers check the board themselves.
  if (const Set64Row* row = findSet64Row(codeOf(commandWord))) return row->run(nBoardNo, nVal);
  return InternalSetParam_i32(nBoardNo, commandWord, static_cast<int32_t>(static_cast<uint64_t>(nVal)), locked);
}

int InternalGetParam_Ptr(int nBoardNo, uint32_t commandWord, void** pVal) {
  int64_t value = 0;
  const int result = InternalGetParam_i64(nBoardNo, commandWord, &value, true);
  *pVal = reinterpret_cast<void*>(static_cast<intptr_t>(value));
  return result;
}
