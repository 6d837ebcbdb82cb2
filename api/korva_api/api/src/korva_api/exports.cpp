// The exported entry points and the frame around each: the "Call" record,
// timing, the locks, the hand-over to the internal implementation, the
// command result line, the copy rules of the string exports and the
// exception barrier. No exception leaves an export.
#include <cstring>
#include <mutex>
#include <string>

#include "ApiErrorCodes.h"
#include "CommandCodes.h"
#include "api_locks.h"
#include "frame_log.h"
#include "internal_api.h"
#include "korva_main/KorvaMain.h"
#include "plat/system.h"
#include "vmpxi_api.h"

namespace korva_api {
namespace {

#define KORVA_CALL_RECORD(name)                                   \
  do {                                                            \
    if (callRecordWanted()) writeCallRecord(name, __FILE__, __LINE__); \
  } while (0)

// Writes the barrier's result line; a failure to log must not escape either.
template <class WriteLine>
int barrier(WriteLine&& writeLine) noexcept {
  try {
    writeLine();
  } catch (...) {
  }
  return ERR_INTERNAL_EXCEPTION;
}

// Frame of the four numeric exports. `call(locked)` runs the
// implementation; `lineValue()` gives the value shown in the result line.
template <class Call, class LineValue>
int numericFrame(const char* exportName, const char* operation, int32_t boardNo, int32_t commandId, Call&& call,
                 LineValue&& lineValue) noexcept {
  try {
    KORVA_CALL_RECORD(exportName);
    uint32_t start = plat::timeGetTime();
    std::unique_lock lock(apiMutex(), std::defer_lock);
    if (needsApiLock(boardNo, commandId)) lock.lock();
    int result = call(lock.owns_lock());
    writeResultLine(result, start, operation, boardNo, commandId, lineValue());
    return result;
  } catch (...) {
    return barrier([&] { writeResultLine(ERR_INTERNAL_EXCEPTION, plat::timeGetTime(), operation, boardNo, commandId, lineValue()); });
  }
}

// Frame of the CAN and DMA-UART exports: the given locks, taken in order and
// released in reverse. `lineOnBarrier` says whether the barrier writes a line.
template <class Call, class... Mutexes>
int channelFrame(const char* exportName, int32_t boardNo, bool lineOnBarrier, Call&& call, Mutexes&... mutexes) noexcept {
  try {
    KORVA_CALL_RECORD(exportName);
    uint32_t start = plat::timeGetTime();
    std::scoped_lock lock(mutexes...);
    int result = call();
    writeResultLine(result, start, exportName, boardNo, 0, 0);
    return result;
  } catch (...) {
    if (!lineOnBarrier) return ERR_INTERNAL_EXCEPTION;
    return barrier([&] { writeResultLine(ERR_INTERNAL_EXCEPTION, plat::timeGetTime(), exportName, boardNo, 0, 0); });
  }
}

// Frame of the string and XML exports. `call(start)` runs the
// implementation and returns the result; it fills `valueText` for the line.
template <class Call>
int stringFrame(const char* exportName, const char* operation, const char* target, const char* item,
                bool lineOnBarrier, Call&& call) noexcept {
  std::string valueText;
  try {
    std::lock_guard lock(apiMutex());
    try {
      KORVA_CALL_RECORD(exportName);
      uint32_t start = plat::timeGetTime();
      int result = call(valueText);
      writeResultLine(result, start, operation, 0, 0, 0, target ? target : "", item ? item : "", valueText);
      return result;
    } catch (...) {
      if (!lineOnBarrier) return ERR_INTERNAL_EXCEPTION;
      return barrier([&] {
        writeResultLine(ERR_INTERNAL_EXCEPTION, plat::timeGetTime(), operation, 0, 0, 0, target ? target : "",
                        item ? item : "", valueText);
      });
    }
  } catch (...) {
    return ERR_INTERNAL_EXCEPTION;
  }
}

// Copy-in of a get call's value buffer: the text up to its terminator, at
// most size - 1 characters.
std::string copyInText(const char* buffer, uint32_t size) {
  if (!buffer || size == 0) return {};
  return std::string(buffer, strnlen(buffer, size - 1));
}

// Copy-out: the value and its terminator when it fits, else 230001 and the
// buffer keeps its content.
int copyOut(const std::string& value, char* buffer, uint32_t size, int result) {
  if (value.size() >= size || !buffer) return ERROR_BUFFER_TOO_SMALL;
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return result;
}

}  // namespace
}  // namespace korva_api

using namespace korva_api;

extern "C" {


int32_t VeMaDriverInit(int32_t* pBoardCount) { return korvaDriverInit(pBoardCount); }

int32_t VeMaDriverDeInit(void) { return korvaDriverDeInit(); }

const char* VeMaErrorConstantToString(int32_t code) {
  try {
    std::lock_guard lock(apiMutex());
    return getErrorConstantText(code);
  } catch (...) {
    return getErrorConstantText(ERR_INTERNAL_EXCEPTION);
  }
}

int32_t VeMaGetParam_i32(int32_t nBoardNo, int32_t nCommandId, int32_t* pVal) {
  return numericFrame(
      "VeMaGetParam_i32", "Get_i32", nBoardNo, nCommandId,
      [&](bool) { return pVal ? internalApi().getParam_i32(nBoardNo, nCommandId, pVal) : ERR_PARAM_INVALID; },
      [&] { return pVal ? *pVal : 0; });
}

int32_t VeMaSetParam_i32(int32_t nBoardNo, int32_t nCommandId, int32_t nVal) {
  return numericFrame(
      "VeMaSetParam_i32", "Set_i32", nBoardNo, nCommandId,
      [&](bool locked) { return internalApi().setParam_i32(nBoardNo, nCommandId, nVal, locked); },
      [&] { return nVal; });
}

int32_t VeMaGetParam_i64(int32_t nBoardNo, int32_t nCommandId, int64_t* pVal) {
  return numericFrame(
      "VeMaGetParam_i64", "Get_i64", nBoardNo, nCommandId,
      [&](bool locked) {
        return pVal ? internalApi().getParam_i64(nBoardNo, nCommandId, pVal, locked) : ERR_PARAM_INVALID;
      },
      [&] { return pVal ? static_cast<int32_t>(static_cast<uint32_t>(*pVal)) : 0; });
}

int32_t VeMaSetParam_i64(int32_t nBoardNo, int32_t nCommandId, int64_t nVal) {
  return numericFrame(
      "VeMaSetParam_i64", "Set_i64", nBoardNo, nCommandId,
      [&](bool locked) { return internalApi().setParam_i64(nBoardNo, nCommandId, nVal, locked); },
      [&] { return static_cast<int32_t>(static_cast<uint32_t>(nVal)); });
}

int32_t VeMaGetParamStruct_str(const char* Target, const char* Item, char* Var, uint32_t num) {
  return stringFrame("VeMaGetParamStruct_str", "Get_str", Target, Item, true, [&](std::string& line) {
    if (!Target || !Item || (!Var && num)) return static_cast<int>(ERR_PARAM_INVALID);
    std::string value = copyInText(Var, num);
    int result = internalApi().getParamStruct_str(Target, Item, value);
    result = copyOut(value, Var, num, result);
    line = copyInText(Var, num);
    return result;
  });
}

int32_t VeMaGetParamStructEx_str(const char* target, const char* command, const char* arg, char* val,
                                 uint32_t val_size) {
  return stringFrame("VeMaGetParamStructEx_str", "Get_str", target, command, true, [&](std::string& line) {
    if (!target || !command || !arg || (!val && val_size)) return static_cast<int>(ERR_PARAM_INVALID);
    line = arg;
    std::string value = copyInText(val, val_size);
    int result = internalApi().getParamStructEx_str(target, command, arg, value);
    if (!val || val_size == 0) return result;
    return copyOut(value, val, val_size, result);
  });
}

int32_t VeMaGetParamStruct_strLEN(const char* Target, const char* Item, int32_t* Len) {
  return stringFrame("VeMaGetParamStruct_strLEN", "Get_strLen", Target, Item, false, [&](std::string& line) {
    if (!Target || !Item || !Len) return static_cast<int>(ERR_PARAM_INVALID);
    int result = internalApi().getParamStruct_strLEN(Target, Item, Len);
    line = std::to_string(*Len);
    return result;
  });
}

int32_t VeMaSetParamStruct_str(char* Target, char* Item, char* Var) {
  return stringFrame("VeMaSetParamStruct_str", "Set_str", Target, Item, true, [&](std::string& line) {
    if (!Target || !Item || !Var) return static_cast<int>(ERR_PARAM_INVALID);
    line = Var;
    return internalApi().setParamStruct_str(Target, Item, Var);
  });
}

int32_t VeMaGetParamXML_str(char* Target, char* Item, char* Var, uint32_t num) {
  return stringFrame("VeMaGetParamXML_str", "Get_XMLstr", Target, Item, true, [&](std::string& line) {
    if (!Target || !Item || (!Var && num)) return static_cast<int>(ERR_PARAM_INVALID);
    // The XML form hands over the whole buffer, zero bytes included.
    std::string value = (Var && num) ? std::string(Var, num - 1) : std::string();
    int result = internalApi().getParamXML_str(Target, Item, value);
    result = copyOut(value, Var, num, result);
    line = copyInText(Var, num);
    return result;
  });
}

int32_t VeMaGetParamXML_strLEN(const char* Target, const char* Item, int32_t* Len) {
  return stringFrame("VeMaGetParamXML_strLEN", "Get_XMLstr", Target, Item, true, [&](std::string& line) {
    if (!Target || !Item || !Len) return static_cast<int>(ERR_PARAM_INVALID);
    int result = internalApi().getParamXML_strLEN(Target, Item, Len);
    line = std::to_string(*Len);
    return result;
  });
}

int32_t VeMaSetParamXML_str(char* Target, char* Item, char* Var) {
  return stringFrame("VeMaSetParamXML_str", "Set_XMLstr", Target, Item, true, [&](std::string& line) {
    if (!Target || !Item || !Var) return static_cast<int>(ERR_PARAM_INVALID);
    line = Var;
    return internalApi().setParamXML_str(Target, Item, Var);
  });
}

// CAN: open, close, start and stop exclude every other CAN export.
int32_t VeMaOpenCAN(int32_t nBoardNo) {
  return channelFrame("VeMaOpenCAN", nBoardNo, true, [&] { return internalApi().openCAN(nBoardNo); },
                      canMiscMutex(), canReadMutex(), canWriteMutex());
}

int32_t VeMaCloseCAN(int32_t nBoardNo) {
  return channelFrame("VeMaCloseCAN", nBoardNo, true, [&] { return internalApi().closeCAN(nBoardNo); },
                      canMiscMutex(), canReadMutex(), canWriteMutex());
}

int32_t VeMaStartCAN(int32_t nBoardNo, int32_t nChannelNo) {
  return channelFrame("VeMaStartCAN", nBoardNo, true, [&] { return internalApi().startCAN(nBoardNo, nChannelNo); },
                      canMiscMutex(), canReadMutex(), canWriteMutex());
}

int32_t VeMaStopCAN(int32_t nBoardNo, int32_t nChannelNo) {
  return channelFrame("VeMaStopCAN", nBoardNo, true, [&] { return internalApi().stopCAN(nBoardNo, nChannelNo); },
                      canMiscMutex(), canReadMutex(), canWriteMutex());
}

int32_t VeMaErrorCntCAN(int32_t nBoardNo, int32_t nChannelNo, int32_t* pErrorCount) {
  return channelFrame(
      "VeMaErrorCntCAN", nBoardNo, true,
      [&] { return internalApi().errorCntCAN(nBoardNo, nChannelNo, pErrorCount); }, canMiscMutex());
}

int32_t VeMaFreeFramesCAN(int32_t nBoardNo, int32_t nFrameCount) {
  return channelFrame(
      "VeMaFreeFramesCAN", nBoardNo, true, [&] { return internalApi().freeFramesCAN(nBoardNo, nFrameCount); },
      canMiscMutex());
}

// The classic reads still work but say that they are deprecated; the result
// line shows the implementation's own result.
int32_t VeMaReadCAN(int32_t nBoardNo, BOARD_CAN_FRAME* pCanFrames, int32_t nMaxFrameCount, int32_t* nRealFrameCount) {
  int result = channelFrame(
      "VeMaReadCAN", nBoardNo, true,
      [&] { return internalApi().readCAN(nBoardNo, pCanFrames, nMaxFrameCount, nRealFrameCount); }, canReadMutex());
  return result == 0 ? WARNING_FUNCTION_DEPRECATED : result;
}

int32_t VeMaReadCANEx(int32_t nBoardNo, BOARD_CAN_FD_FRAME* pCanFrames, int32_t nMaxFrameCount,
                      int32_t* nRealFrameCount) {
  int result = channelFrame(
      "VeMaReadCANEx", nBoardNo, true,
      [&] { return internalApi().readCANEx(nBoardNo, pCanFrames, nMaxFrameCount, nRealFrameCount); },
      canReadMutex());
  return result == 0 ? WARNING_FUNCTION_DEPRECATED : result;
}

int32_t VeMaReadCANNg(int32_t nBoardNo, BOARD_CAN_FD_FRAME_NG* pCanFrames, int32_t nMaxFrameCount,
                      int32_t* nRealFrameCount) {
  return channelFrame(
      "VeMaReadCANNg", nBoardNo, true,
      [&] { return internalApi().readCANNg(nBoardNo, pCanFrames, nMaxFrameCount, nRealFrameCount); },
      canReadMutex());
}

int32_t VeMaReadCANRawFrame(int32_t nBoardNo, void*, void*) {
  return channelFrame("VeMaReadCANRawFrame", nBoardNo, true, [] { return ERR_FUNCTION_DEPRECATED; },
                      canReadMutex());
}

int32_t VeMaReadCANRawFrameEx(int32_t nBoardNo, void*, int32_t, void*) {
  return channelFrame("VeMaReadCANRawFrameEx", nBoardNo, true, [] { return ERR_FUNCTION_DEPRECATED; },
                      canReadMutex());
}

int32_t VeMaWriteCAN(int32_t nBoardNo, BOARD_CAN_FRAME* pCanFrames, int32_t nFrameCount, int32_t* nRealFrameCount) {
  return channelFrame(
      "VeMaWriteCAN", nBoardNo, true,
      [&] { return internalApi().writeCAN(nBoardNo, pCanFrames, nFrameCount, nRealFrameCount); }, canWriteMutex());
}

int32_t VeMaWriteCANEx(int32_t nBoardNo, BOARD_CAN_FD_FRAME* pCanFrames, int32_t nFrameCount,
                       int32_t* nRealFrameCount) {
  return channelFrame(
      "VeMaWriteCANEx", nBoardNo, true,
      [&] { return internalApi().writeCANEx(nBoardNo, pCanFrames, nFrameCount, nRealFrameCount); },
      canWriteMutex());
}

int32_t VeMaOpenDmaUart(int32_t nBoardNo) {
  return channelFrame("VeMaOpenDmaUart", nBoardNo, false, [&] { return internalApi().openDmaUart(nBoardNo); },
                      dmaUartMutex());
}

int32_t VeMaCloseDmaUart(int32_t nBoardNo) {
  return channelFrame("VeMaCloseDmaUart", nBoardNo, false, [&] { return internalApi().closeDmaUart(nBoardNo); },
                      dmaUartMutex());
}

int32_t VeMaStartDmaUart(int32_t nBoardNo, int32_t nChannelNo) {
  return channelFrame(
      "VeMaStartDmaUart", nBoardNo, false, [&] { return internalApi().startDmaUart(nBoardNo, nChannelNo); },
      dmaUartMutex());
}

int32_t VeMaStopDmaUart(int32_t nBoardNo, int32_t nChannelNo) {
  return channelFrame(
      "VeMaStopDmaUart", nBoardNo, false, [&] { return internalApi().stopDmaUart(nBoardNo, nChannelNo); },
      dmaUartMutex());
}

// The read names its counts instead of the board in its result line.
int32_t VeMaReadDmaUart(int32_t nBoardNo, void* pData, int32_t nMaxDataCount, int32_t* nRealDataCount) {
  try {
    KORVA_CALL_RECORD("VeMaReadDmaUart");
    uint32_t start = plat::timeGetTime();
    std::lock_guard lock(dmaUartMutex());
    int result = internalApi().readDmaUart(nBoardNo, pData, nMaxDataCount, nRealDataCount);
    std::string counts = nRealDataCount ? std::to_string(*nRealDataCount) + " / " + std::to_string(nMaxDataCount) : "";
    writeResultLine(result, start, "VeMaReadDmaUart", nBoardNo, 0, 0, counts);
    return result;
  } catch (...) {
    return ERR_INTERNAL_EXCEPTION;
  }
}

int32_t VeMaReadDmaUartRawFrame(int32_t nBoardNo, uint64_t* pFrameAddress, int32_t* nRealFrameCount) {
  return channelFrame(
      "VeMaReadDmaUartRawFrame", nBoardNo, false,
      [&] { return internalApi().readDmaUartRawFrame(nBoardNo, pFrameAddress, nRealFrameCount); }, dmaUartMutex());
}

int32_t VeMaFreeDmaUartRawFrame(int32_t nBoardNo, int32_t nFrameCount) {
  return channelFrame(
      "VeMaFreeDmaUartRawFrame", nBoardNo, false,
      [&] { return internalApi().freeDmaUartRawFrame(nBoardNo, nFrameCount); }, dmaUartMutex());
}

// Sends exactly nDataCount bytes of pData on channel 0.
int32_t VeMaWriteDmaUart(int32_t nBoardNo, uint8_t* pData, uint32_t nDataCount, int32_t* nDataWritten) {
  return channelFrame(
      "VeMaWriteDmaUart", nBoardNo, true,
      [&] {
        if (!pData && nDataCount) return static_cast<int>(ERR_PARAM_INVALID);
        return internalApi().writeDmaUart(nBoardNo, 0, pData, nDataCount, nDataWritten);
      },
      dmaUartMutex());
}

// Four names of one deprecated body: no argument read, no lock, no line.
int32_t VeMaGetChannelPropCAN(void) { return ERR_FUNCTION_DEPRECATED; }
int32_t VeMaSetChannelPropCAN(void) { return ERR_FUNCTION_DEPRECATED; }
int32_t VeMaGetChannelPropDmaUart(void) { return ERR_FUNCTION_DEPRECATED; }
int32_t VeMaSetChannelPropDmaUart(void) { return ERR_FUNCTION_DEPRECATED; }

}  // extern "C"
