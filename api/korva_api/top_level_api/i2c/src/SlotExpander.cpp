// The slot read of the board reset walk, from the board's slot expander.
#include <cstdio>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "FunctionTraceScope.h"
#include "OnBoardChips.h"
#include "TraceArguments.h"
#include "signatures/DeviceAccessSignatures.h"

// Sets up the expander, reads one byte from it and stores the low five bits as the slot. Results
// below zero are logged as warnings and still count as success; only a positive result returns
// false, and then *pSlotNo is not written. A null pSlotNo is accepted, and the return value alone
// tells the outcome.
bool DevGetSlotNumber(int nBoardNo, int* pSlotNo) {
  korva_trace::DevGetSlotNumberTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "DevGetSlotNumber", nBoardNo,
                                           pSlotNo);
  constexpr int kHwAddress = 2;
  constexpr std::uint32_t kClock = 0x4000000u;
  int result = i2c_generic::PCA9554::InitPCA9554(nBoardNo, kHwAddress, kClock, 0x1F, 0);
  std::uint8_t input = 0;
  if (result == 0) result = i2c_generic::PCA9554::GetPCA9554(nBoardNo, kHwAddress, kClock, 0, &input);
  if (result < 0)
    KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(result));
  else if (result > 0)
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(result));
  // Only bits 0..4 carry the slot: an input of 0xE7 gives slot 7.
  if (result <= 0 && pSlotNo) *pSlotNo = input & 0x1F;
  // The check spares the formatting when function calls are not being logged.
  if (isLogWritten(LogFuncCalls)) {
    char line[96];
    if (pSlotNo)
      std::snprintf(line, sizeof line, " uint32* reinterpret_cast<uint32*>(pSlotNo) = 0x%08X (0x%p),",
                    static_cast<unsigned>(*pSlotNo), static_cast<const void*>(pSlotNo));
    else
      std::snprintf(line, sizeof line, " uint32* reinterpret_cast<uint32*>(pSlotNo) = *NA* (0x%p),",
                    static_cast<const void*>(pSlotNo));
    KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, line);
  }
  return result <= 0;
}
