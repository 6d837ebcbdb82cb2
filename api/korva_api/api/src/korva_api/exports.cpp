// The exported entry points and the frame around each: the "Call" record,
// timing, the locks, the hand-over to the internal implementation, the
// command result line, the copy rules of the string exports and the
// exception barrier. No exception leaves an export.
#include <cstring>
#include <mutex>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommandsCheck.h"
#include "CommandCodes.h"
#include "FailedDeviceWatch.h"
#include "NotOwnerWatch.h"
#include "RingCommands.h"
#include "frame_log.h"
#include "korva_core/ApiLocks.h"
#include "korva_core/BoardGates.h"
#include "korva_core/Seams.h"
#include "korva_core/Wiring.h"
#include "plat/call_clock.h"
#include "plat/system.h"
#include "signatures/ApiEntrySignatures.h"
#include "vmpxi_api.h"

namespace korva_api {
namespace {

using namespace korva_trace;

// The exports trace at level 3 with the argument lists of the signature
// catalogue.
#define KORVA_TRACE(Type, name, ...) Type trace(getDevLogger(), 3, __FILE__, __LINE__, name, __VA_ARGS__)

// The "Call" record at the export's own source location: the entry text
// (when the scope has not written it yet) followed by "Call".
template <class Scope>
void callRecord(Scope& trace) {
  if (callRecordWanted())
    writeCallRecord(trace.formatArguments("Call"), trace.functionName(), trace.sourceFile(), trace.sourceLine());
}

// Takes the given locks in the order listed and releases them in reverse.
template <class... Mutexes>
class OrderedLocks {
 public:
  explicit OrderedLocks(Mutexes&... mutexes) : mutexes_(mutexes...) {
    std::apply([](auto&... m) { (m.lock(), ...); }, mutexes_);
  }
  ~OrderedLocks() {
    std::apply([](auto&... m) { unlockReverse(m...); }, mutexes_);
  }
  OrderedLocks(const OrderedLocks&) = delete;
  OrderedLocks& operator=(const OrderedLocks&) = delete;

 private:
  static void unlockReverse() {}
  template <class First, class... Rest>
  static void unlockReverse(First& first, Rest&... rest) {
    unlockReverse(rest...);
    first.unlock();
  }
  std::tuple<Mutexes&...> mutexes_;
};

// Runs an implementation; a seam that nobody filled on its way answers
// ERR_FUNCTION_NOT_IMPLEMENTED like a seam with a result code does.
template <class Call>
int callSeams(Call&& call) {
  korva_core::ensureWired();
  try {
    return call();
  } catch (const korva_seams::SeamNotFilled& e) {
    return e.code();
  }
}

// Writes the barrier's result line; a failure to log must not escape either.
template <class WriteLine>
int barrier(WriteLine&& writeLine) noexcept {
  try {
    writeLine();
  } catch (...) {
  }
  return ERR_INTERNAL_EXCEPTION;
}

// A board whose device the driver failed is not available, whatever the
// call's steps made of the refusals: no call answers success for it, and
// the host hears one code for it from every call, until the board is found
// and opened again.
int unlessFailed(const FailedDeviceWatch& failures, int32_t boardNo, int result) {
  return failures.boardFailed(boardNo) ? ERR_BOARD_NOT_AVAILABLE : result;
}

// Frame of the four numeric exports. `call(locked)` runs the
// implementation; `lineValue()` gives the value shown in the result line.
template <class Scope, class Call, class LineValue>
int numericFrame(Scope& trace, const char* operation, int32_t boardNo, int32_t commandId, Call&& call,
                 LineValue&& lineValue) noexcept {
  try {
    callRecord(trace);
    // The start is marked rather than read: the mark becomes a tick only for
    // a line that is written, whose duration then includes any wait for the
    // lock.
    const plat::CallMark start = plat::markCallStart();
    // A poll between two blocks tests the simulated board's clock with the
    // same reading.
    const plat::CallReadingScope reading(start);
    std::unique_lock lock(apiMutex(), std::defer_lock);
    const NotOwnerWatch refusals;
    const FailedDeviceWatch failures;
    // Asked where the call read its board: inside the gate or under the lock.
    const auto answered = [&](bool locked) { return unlessFailed(failures, boardNo, call(locked)); };
    int result = callSeams([&] {
      // A command that runs without the lock passes its board's gate for
      // the call (the lock decision reads the board too). A retired gate
      // means a stop, a start, a reset or a rebuild of the board's objects
      // under way, or no driver: the call takes the lock, which waits for
      // the change or answers as the board is without it. A wait that slept
      // outside the gate and came back to it retired is answered the same
      // way.
      bool retired = false;
      {
        BoardVisit visit(boardNo);
        retired = !visit.inside();
        if (!retired && !needsApiLock(boardNo, commandId)) {
          const VisitOfThisThread known(visit);
          const int result = answered(false);
          if (visit.inside()) return result;
          retired = true;
        }
      }
      lock.lock();
      // The decision's own refusal (a free before the start) stays the
      // answer of a board without a driver.
      if (retired) (void)needsApiLock(boardNo, commandId);
      return answered(true);
    });
    // The driver kept another program's acquisition from this call: that,
    // not the step that failed on it, is why the call could not be done.
    if (result > 0 && refusals.refusedAsNotOwner()) result = ERR_HARDWARE_ALREADY_IN_USE;
    writeResultLine(result, start, operation, boardNo, commandId, lineValue());
    return result;
  } catch (...) {
    return barrier([&] {
      writeResultLine(ERR_INTERNAL_EXCEPTION, plat::timeGetTime(), operation, boardNo, commandId, lineValue());
    });
  }
}

// quietPoll at a level that writes the line of a 0, apart from the path of
// a level that writes none.
template <class Quiet, class LineValue>
[[gnu::noinline]] bool quietPollWithLine(const char* operation, int32_t boardNo, int32_t commandId, Quiet quiet,
                                         LineValue lineValue) noexcept {
  const plat::CallMark start = plat::markCallStart();
  const plat::CallReadingScope reading(start);
  if (!quiet()) return false;
  writeResultLine(ERR_NONE, start, operation, boardNo, commandId, lineValue());
  return true;
}

// The read loop's calls of ring 0 (scans waiting, read position, free) at a
// level that writes no record of a successful call: no "Call" record, and
// no trace scope of the export or below it prints. `quiet()` gives the ring
// commands' answer of such a call without the dispatch's way through the
// seams and tables; it answers result 0 only, so the start is marked only
// when the level writes the line of a 0 (its reading then serves the
// simulator's clock test as in the full frame). False when the call takes
// the full frame (the quiet answer declined before anything was written or
// reported). The callables are small and taken by value, so that the path
// of a level that writes no line builds neither on the stack.
template <class Quiet, class LineValue>
bool quietPoll(const char* operation, int32_t boardNo, int32_t commandId, Quiet quiet, LineValue lineValue) noexcept {
  if (callRecordWanted()) return false;
  if (!isResultLineWritten(ERR_NONE)) return quiet();
  return quietPollWithLine(operation, boardNo, commandId, quiet, lineValue);
}

// A CAN or DMA-UART call under its own locks, taken in order and released
// in reverse. These calls read the board's record, its back ends and its
// simulated device without the API lock, so they pass the board's gate for
// the call. A retired gate (a stop, a start, an open, a close or a reset
// under way, or no driver) sends the call through the API lock first,
// which waits for the change to end and then answers as the board is:
// gone, closed or there again. The lock order allows it, and a thread
// that retires a gate holds none of the channel locks.
template <class Call, class... Mutexes>
int channelCall(int32_t boardNo, Call&& call, Mutexes&... mutexes) {
  const FailedDeviceWatch failures;
  {
    const BoardVisit visit(boardNo);
    if (visit.inside()) {
      OrderedLocks lock(mutexes...);
      return unlessFailed(failures, boardNo, callSeams(call));
    }
  }
  std::lock_guard api(apiMutex());
  OrderedLocks lock(mutexes...);
  return unlessFailed(failures, boardNo, callSeams(call));
}

// Frame of the CAN and DMA-UART exports. `lineOnBarrier` says whether the
// barrier writes a line.
template <class Scope, class Call, class... Mutexes>
int channelFrame(Scope& trace, int32_t boardNo, bool lineOnBarrier, Call&& call, Mutexes&... mutexes) noexcept {
  const char* exportName = trace.functionName();
  try {
    callRecord(trace);
    const plat::CallMark start = plat::markCallStart();
    int result = channelCall(boardNo, call, mutexes...);
    writeResultLine(result, start, exportName, boardNo, 0, 0);
    return result;
  } catch (...) {
    if (!lineOnBarrier) return ERR_INTERNAL_EXCEPTION;
    return barrier([&] { writeResultLine(ERR_INTERNAL_EXCEPTION, plat::timeGetTime(), exportName, boardNo, 0, 0); });
  }
}

// True when `target` names a board whose device the driver is known to
// have failed. Such a call answers, as a numeric call of the board does,
// that the board is not available; it is not run, so it changes nothing.
bool targetsFailedBoard(const FailedDeviceWatch& failures, const char* target) {
  return anyDeviceKnownFailed() && failures.boardFailed(boardOfTarget(target));
}

// Frame of the string and XML exports. A call of a board whose device
// failed, or one that met a failed device on its way (a transfer, a sensor,
// an EEPROM of the board), answers ERR_BOARD_NOT_AVAILABLE. `call(start)`
// runs the implementation and returns the result; it fills `valueText` for
// the line.
// The scope is opened under apiMutex (`openScope`), so its exit record is
// written before the lock is released.
template <class OpenScope, class Call>
int stringFrame(OpenScope&& openScope, const char* operation, const char* target, const char* item, bool lineOnBarrier,
                Call&& call) noexcept {
  std::string valueText;
  try {
    std::lock_guard lock(apiMutex());
    auto trace = openScope();
    try {
      callRecord(trace);
      const plat::CallMark start = plat::markCallStart();
      const FailedDeviceWatch failures;
      int result =
          targetsFailedBoard(failures, target) ? ERR_BOARD_NOT_AVAILABLE : callSeams([&] { return call(valueText); });
      if (failures.requestMetFailedDevice()) result = ERR_BOARD_NOT_AVAILABLE;
      writeResultLine(result, start, operation, 0, 0, 0, target, item, valueText.c_str());
      return result;
    } catch (...) {
      if (!lineOnBarrier) return ERR_INTERNAL_EXCEPTION;
      return barrier([&] {
        writeResultLine(ERR_INTERNAL_EXCEPTION, plat::timeGetTime(), operation, 0, 0, 0, target, item,
                        valueText.c_str());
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

// The full frames of the read loop's three exports, apart from the quiet
// answers those try first: the quiet path then sets up none of the trace
// scope's stack.
[[gnu::noinline]] int32_t framedGetParamI32(int32_t nBoardNo, int32_t nCommandId, int32_t* pVal) {
  KORVA_TRACE(GetParamI32Trace, "VeMaGetParam_i32", nBoardNo, nCommandId, pVal);
  return numericFrame(
      trace, "Get_i32", nBoardNo, nCommandId,
      [&](bool) { return pVal ? korva_seams::getParam_i32(nBoardNo, nCommandId, pVal) : ERR_PARAM_INVALID; },
      [&] { return pVal ? *pVal : 0; });
}

[[gnu::noinline]] int32_t framedSetParamI32(int32_t nBoardNo, int32_t nCommandId, int32_t nVal) {
  KORVA_TRACE(SetParamI32Trace, "VeMaSetParam_i32", nBoardNo, nCommandId, nVal);
  return numericFrame(
      trace, "Set_i32", nBoardNo, nCommandId,
      [&](bool locked) { return korva_seams::setParam_i32(nBoardNo, nCommandId, nVal, locked); }, [&] { return nVal; });
}

[[gnu::noinline]] int32_t framedGetParamI64(int32_t nBoardNo, int32_t nCommandId, int64_t* pVal) {
  KORVA_TRACE(Param64Trace, "VeMaGetParam_i64", nBoardNo, nCommandId);
  return numericFrame(
      trace, "Get_i64", nBoardNo, nCommandId,
      [&](bool locked) {
        return pVal ? korva_seams::getParam_i64(nBoardNo, nCommandId, pVal, locked) : ERR_PARAM_INVALID;
      },
      [&] { return pVal ? static_cast<int32_t>(static_cast<uint32_t>(*pVal)) : 0; });
}

}  // namespace
}  // namespace korva_api

using namespace korva_api;

extern "C" {

int32_t VeMaDriverInit(int32_t* pBoardCount) {
  if (!pBoardCount) return ERR_PARAM_INVALID;
  korva_core::ensureWired();
  return korva_seams::driverInit(pBoardCount);
}

int32_t VeMaDriverDeInit(void) {
  korva_core::ensureWired();
  return korva_seams::driverDeInit();
}

const char* VeMaErrorConstantToString(int32_t code) {
  try {
    std::lock_guard lock(apiMutex());
    return getErrorConstantText(code);
  } catch (...) {
    return getErrorConstantText(ERR_INTERNAL_EXCEPTION);
  }
}

int32_t VeMaGetParam_i32(int32_t nBoardNo, int32_t nCommandId, int32_t* pVal) {
  if (nCommandId == CMD_BUFFER_AVAIL_NO_SAMPLE && pVal &&
      quietPoll(
          "Get_i32", nBoardNo, nCommandId, [=] { return quietScansWaiting(nBoardNo, *pVal); }, [=] { return *pVal; }))
    return ERR_NONE;
  return framedGetParamI32(nBoardNo, nCommandId, pVal);
}

int32_t VeMaSetParam_i32(int32_t nBoardNo, int32_t nCommandId, int32_t nVal) {
  if (nCommandId == CMD_BUFFER_FREE_NO_SAMPLE &&
      quietPoll(
          "Set_i32", nBoardNo, nCommandId, [=] { return quietFreeSamples(nBoardNo, nVal); }, [=] { return nVal; }))
    return ERR_NONE;
  return framedSetParamI32(nBoardNo, nCommandId, nVal);
}

int32_t VeMaGetParam_i64(int32_t nBoardNo, int32_t nCommandId, int64_t* pVal) {
  uint64_t position = 0;
  if (nCommandId == CMD_BUFFER_ACT_SAMPLE_POS && pVal &&
      quietPoll(
          "Get_i64", nBoardNo, nCommandId, [nBoardNo, &position] { return quietReadPosition(nBoardNo, position); },
          [&] { return static_cast<int32_t>(static_cast<uint32_t>(position)); })) {
    *pVal = static_cast<int64_t>(position);
    return ERR_NONE;
  }
  return framedGetParamI64(nBoardNo, nCommandId, pVal);
}

int32_t VeMaSetParam_i64(int32_t nBoardNo, int32_t nCommandId, int64_t nVal) {
  KORVA_TRACE(Param64Trace, "VeMaSetParam_i64", nBoardNo, nCommandId);
  return numericFrame(
      trace, "Set_i64", nBoardNo, nCommandId,
      [&](bool locked) { return korva_seams::setParam_i64(nBoardNo, nCommandId, nVal, locked); },
      [&] { return static_cast<int32_t>(static_cast<uint32_t>(nVal)); });
}

int32_t VeMaGetParamStruct_str(const char* Target, const char* Item, char* Var, uint32_t num) {
  return stringFrame(
      [&] {
        return ExportGetStrTrace(getDevLogger(), 3, __FILE__, __LINE__, "VeMaGetParamStruct_str", Target, Item, Var);
      },
      "Get_str", Target, Item, true,
      [&](std::string& line) {
        if (!Target || !Item || (!Var && num)) return static_cast<int>(ERR_PARAM_INVALID);
        std::string value = copyInText(Var, num);
        int result = korva_seams::getParamStruct_str(Target, Item, value);
        result = copyOut(value, Var, num, result);
        line = copyInText(Var, num);
        return result;
      });
}

int32_t VeMaGetParamStructEx_str(const char* target, const char* command, const char* arg, char* val,
                                 uint32_t val_size) {
  return stringFrame(
      [&] {
        return ExportGetStrExTrace(getDevLogger(), 3, __FILE__, __LINE__, "VeMaGetParamStructEx_str", target, command,
                                   arg, val);
      },
      "Get_str", target, command, true,
      [&](std::string& line) {
        if (!target || !command || !arg || (!val && val_size)) return static_cast<int>(ERR_PARAM_INVALID);
        line = arg;
        std::string value = copyInText(val, val_size);
        int result = korva_seams::getParamStructEx_str(target, command, arg, value);
        if (!val || val_size == 0) return result;
        return copyOut(value, val, val_size, result);
      });
}

int32_t VeMaGetParamStruct_strLEN(const char* Target, const char* Item, int32_t* Len) {
  return stringFrame(
      [&] {
        return ExportStrLenTrace(getDevLogger(), 3, __FILE__, __LINE__, "VeMaGetParamStruct_strLEN", Target, Item, Len);
      },
      "Get_strLen", Target, Item, false,
      [&](std::string& line) {
        if (!Target || !Item || !Len) return static_cast<int>(ERR_PARAM_INVALID);
        int result = korva_seams::getParamStruct_strLEN(Target, Item, Len);
        line = std::to_string(*Len);
        return result;
      });
}

int32_t VeMaSetParamStruct_str(char* Target, char* Item, char* Var) {
  return stringFrame(
      [&] {
        return ExportSetStrTrace(getDevLogger(), 3, __FILE__, __LINE__, "VeMaSetParamStruct_str", Target, Item, Var);
      },
      "Set_str", Target, Item, true,
      [&](std::string& line) {
        if (!Target || !Item || !Var) return static_cast<int>(ERR_PARAM_INVALID);
        line = Var;
        return korva_seams::setParamStruct_str(Target, Item, Var);
      });
}

int32_t VeMaGetParamXML_str(char* Target, char* Item, char* Var, uint32_t num) {
  return stringFrame(
      [&] {
        return ExportGetXmlTrace(getDevLogger(), 3, __FILE__, __LINE__, "VeMaGetParamXML_str", Target, Item, Var);
      },
      "Get_XMLstr", Target, Item, true,
      [&](std::string& line) {
        if (!Target || !Item || (!Var && num)) return static_cast<int>(ERR_PARAM_INVALID);
        // The value is output only: the caller's buffer is not read, so a
        // capacity larger than the buffer cannot make the copy run past it.
        std::string value;
        int result = korva_seams::getParamXML_str(Target, Item, value);
        result = copyOut(value, Var, num, result);
        line = copyInText(Var, num);
        return result;
      });
}

int32_t VeMaGetParamXML_strLEN(const char* Target, const char* Item, int32_t* Len) {
  return stringFrame(
      [&] {
        return ExportXmlLenTrace(getDevLogger(), 3, __FILE__, __LINE__, "VeMaGetParamXML_strLEN", Target, Item, Len);
      },
      "Get_XMLstr", Target, Item, true,
      [&](std::string& line) {
        if (!Target || !Item || !Len) return static_cast<int>(ERR_PARAM_INVALID);
        int result = korva_seams::getParamXML_strLEN(Target, Item, Len);
        line = std::to_string(*Len);
        return result;
      });
}

int32_t VeMaSetParamXML_str(char* Target, char* Item, char* Var) {
  return stringFrame(
      [&] {
        return ExportSetStrTrace(getDevLogger(), 3, __FILE__, __LINE__, "VeMaSetParamXML_str", Target, Item, Var);
      },
      "Set_XMLstr", Target, Item, true,
      [&](std::string& line) {
        if (!Target || !Item || !Var) return static_cast<int>(ERR_PARAM_INVALID);
        line = Var;
        return korva_seams::setParamXML_str(Target, Item, Var);
      });
}

// CAN: open, close, start and stop exclude every other CAN export.
int32_t VeMaOpenCAN(int32_t nBoardNo) {
  KORVA_TRACE(BoardNoTrace, "VeMaOpenCAN", nBoardNo);
  return channelFrame(
      trace, nBoardNo, true, [&] { return korva_seams::openCAN(nBoardNo); }, canMiscMutex(), canReadMutex(),
      canWriteMutex());
}

int32_t VeMaCloseCAN(int32_t nBoardNo) {
  KORVA_TRACE(BoardNoTrace, "VeMaCloseCAN", nBoardNo);
  return channelFrame(
      trace, nBoardNo, true, [&] { return korva_seams::closeCAN(nBoardNo); }, canMiscMutex(), canReadMutex(),
      canWriteMutex());
}

int32_t VeMaStartCAN(int32_t nBoardNo, int32_t nChannelNo) {
  KORVA_TRACE(BoardChannelTrace, "VeMaStartCAN", nBoardNo, nChannelNo);
  return channelFrame(
      trace, nBoardNo, true, [&] { return korva_seams::startCAN(nBoardNo, nChannelNo); }, canMiscMutex(),
      canReadMutex(), canWriteMutex());
}

int32_t VeMaStopCAN(int32_t nBoardNo, int32_t nChannelNo) {
  KORVA_TRACE(BoardChannelTrace, "VeMaStopCAN", nBoardNo, nChannelNo);
  return channelFrame(
      trace, nBoardNo, true, [&] { return korva_seams::stopCAN(nBoardNo, nChannelNo); }, canMiscMutex(), canReadMutex(),
      canWriteMutex());
}

int32_t VeMaErrorCntCAN(int32_t nBoardNo, int32_t nChannelNo, int32_t* pErrorCount) {
  KORVA_TRACE(BoardNoTrace, "VeMaErrorCntCAN", nBoardNo);
  return channelFrame(
      trace, nBoardNo, true, [&] { return korva_seams::errorCntCAN(nBoardNo, nChannelNo, pErrorCount); },
      canMiscMutex());
}

int32_t VeMaFreeFramesCAN(int32_t nBoardNo, int32_t nFrameCount) {
  KORVA_TRACE(BoardFrameCountTrace, "VeMaFreeFramesCAN", nBoardNo, nFrameCount);
  return channelFrame(
      trace, nBoardNo, true, [&] { return korva_seams::freeFramesCAN(nBoardNo, nFrameCount); }, canMiscMutex());
}

// The classic reads still work but say that they are deprecated; the result
// line shows the implementation's own result.
int32_t VeMaReadCAN(int32_t nBoardNo, BOARD_CAN_FRAME* pCanFrames, int32_t nMaxFrameCount, int32_t* nRealFrameCount) {
  KORVA_TRACE(BoardMaxFrameCountTrace, "VeMaReadCAN", nBoardNo, nMaxFrameCount);
  int result = channelFrame(
      trace, nBoardNo, true,
      [&] { return korva_seams::readCAN(nBoardNo, pCanFrames, nMaxFrameCount, nRealFrameCount); }, canReadMutex());
  return result == 0 ? WARNING_FUNCTION_DEPRECATED : result;
}

int32_t VeMaReadCANEx(int32_t nBoardNo, BOARD_CAN_FD_FRAME* pCanFrames, int32_t nMaxFrameCount,
                      int32_t* nRealFrameCount) {
  KORVA_TRACE(BoardMaxFrameCountTrace, "VeMaReadCANEx", nBoardNo, nMaxFrameCount);
  int result = channelFrame(
      trace, nBoardNo, true,
      [&] { return korva_seams::readCANEx(nBoardNo, pCanFrames, nMaxFrameCount, nRealFrameCount); }, canReadMutex());
  return result == 0 ? WARNING_FUNCTION_DEPRECATED : result;
}

int32_t VeMaReadCANNg(int32_t nBoardNo, BOARD_CAN_FD_FRAME_NG* pCanFrames, int32_t nMaxFrameCount,
                      int32_t* nRealFrameCount) {
  KORVA_TRACE(BoardMaxFrameCountTrace, "VeMaReadCANNg", nBoardNo, nMaxFrameCount);
  return channelFrame(
      trace, nBoardNo, true,
      [&] { return korva_seams::readCANNg(nBoardNo, pCanFrames, nMaxFrameCount, nRealFrameCount); }, canReadMutex());
}

int32_t VeMaReadCANRawFrame(int32_t nBoardNo, void*, void*) {
  KORVA_TRACE(BoardNoTrace, "VeMaReadCANRawFrame", nBoardNo);
  return channelFrame(
      trace, nBoardNo, true, [] { return ERR_FUNCTION_DEPRECATED; }, canReadMutex());
}

int32_t VeMaReadCANRawFrameEx(int32_t nBoardNo, void*, int32_t nMaxFrameCount, void*) {
  KORVA_TRACE(BoardMaxFrameCountTrace, "VeMaReadCANRawFrameEx", nBoardNo, nMaxFrameCount);
  return channelFrame(
      trace, nBoardNo, true, [] { return ERR_FUNCTION_DEPRECATED; }, canReadMutex());
}

int32_t VeMaWriteCAN(int32_t nBoardNo, BOARD_CAN_FRAME* pCanFrames, int32_t nFrameCount, int32_t* nRealFrameCount) {
  KORVA_TRACE(BoardNoTrace, "VeMaWriteCAN", nBoardNo);
  return channelFrame(
      trace, nBoardNo, true, [&] { return korva_seams::writeCAN(nBoardNo, pCanFrames, nFrameCount, nRealFrameCount); },
      canWriteMutex());
}

int32_t VeMaWriteCANEx(int32_t nBoardNo, BOARD_CAN_FD_FRAME* pCanFrames, int32_t nFrameCount,
                       int32_t* nRealFrameCount) {
  KORVA_TRACE(BoardFrameCountTrace, "VeMaWriteCANEx", nBoardNo, nFrameCount);
  return channelFrame(
      trace, nBoardNo, true,
      [&] { return korva_seams::writeCANEx(nBoardNo, pCanFrames, nFrameCount, nRealFrameCount); }, canWriteMutex());
}

int32_t VeMaOpenDmaUart(int32_t nBoardNo) {
  KORVA_TRACE(BoardNoTrace, "VeMaOpenDmaUart", nBoardNo);
  return channelFrame(
      trace, nBoardNo, false, [&] { return korva_seams::openDmaUart(nBoardNo); }, dmaUartMutex());
}

int32_t VeMaCloseDmaUart(int32_t nBoardNo) {
  KORVA_TRACE(BoardNoTrace, "VeMaCloseDmaUart", nBoardNo);
  return channelFrame(
      trace, nBoardNo, false, [&] { return korva_seams::closeDmaUart(nBoardNo); }, dmaUartMutex());
}

int32_t VeMaStartDmaUart(int32_t nBoardNo, int32_t nChannelNo) {
  KORVA_TRACE(BoardNoTrace, "VeMaStartDmaUart", nBoardNo);
  return channelFrame(
      trace, nBoardNo, false, [&] { return korva_seams::startDmaUart(nBoardNo, nChannelNo); }, dmaUartMutex());
}

int32_t VeMaStopDmaUart(int32_t nBoardNo, int32_t nChannelNo) {
  KORVA_TRACE(BoardNoTrace, "VeMaStopDmaUart", nBoardNo);
  return channelFrame(
      trace, nBoardNo, false, [&] { return korva_seams::stopDmaUart(nBoardNo, nChannelNo); }, dmaUartMutex());
}

// The read names its counts instead of the board in its result line.
int32_t VeMaReadDmaUart(int32_t nBoardNo, void* pData, int32_t nMaxDataCount, int32_t* nRealDataCount) {
  KORVA_TRACE(BoardNoTrace, "VeMaReadDmaUart", nBoardNo);
  try {
    callRecord(trace);
    const plat::CallMark start = plat::markCallStart();
    int result = channelCall(
        nBoardNo, [&] { return korva_seams::readDmaUart(nBoardNo, pData, nMaxDataCount, nRealDataCount); },
        dmaUartMutex());
    if (isResultLineWritten(result)) {
      const std::string counts =
          nRealDataCount ? std::to_string(*nRealDataCount) + " / " + std::to_string(nMaxDataCount) : "";
      writeResultLine(result, start, "VeMaReadDmaUart", nBoardNo, 0, 0, counts.c_str());
    }
    return result;
  } catch (...) {
    return ERR_INTERNAL_EXCEPTION;
  }
}

int32_t VeMaReadDmaUartRawFrame(int32_t nBoardNo, uint64_t* pFrameAddress, int32_t* nRealFrameCount) {
  KORVA_TRACE(BoardNoTrace, "VeMaReadDmaUartRawFrame", nBoardNo);
  return channelFrame(
      trace, nBoardNo, false,
      [&] { return korva_seams::readDmaUartRawFrame(nBoardNo, pFrameAddress, nRealFrameCount); }, dmaUartMutex());
}

int32_t VeMaFreeDmaUartRawFrame(int32_t nBoardNo, int32_t nFrameCount) {
  KORVA_TRACE(BoardNoTrace, "VeMaFreeDmaUartRawFrame", nBoardNo);
  return channelFrame(
      trace, nBoardNo, false, [&] { return korva_seams::freeDmaUartRawFrame(nBoardNo, nFrameCount); }, dmaUartMutex());
}

// pData holds nDataCount frame records (the header's byte pointer is kept
// for the hosts built against it); the byte of each is sent on channel 0.
int32_t VeMaWriteDmaUart(int32_t nBoardNo, uint8_t* pData, uint32_t nDataCount, int32_t* nDataWritten) {
  KORVA_TRACE(BoardNoTrace, "VeMaWriteDmaUart", nBoardNo);
  return channelFrame(
      trace, nBoardNo, true,
      [&] {
        if (nDataWritten) *nDataWritten = 0;
        if (!pData && nDataCount) return static_cast<int>(ERR_PARAM_INVALID);
        return korva_seams::writeDmaUart(nBoardNo, 0, reinterpret_cast<const BOARD_UART_FRAME*>(pData), nDataCount,
                                         nDataWritten);
      },
      dmaUartMutex());
}

// Four names of one deprecated body: no argument read, no lock, no line.
int32_t VeMaGetChannelPropCAN(void) { return ERR_FUNCTION_DEPRECATED; }
int32_t VeMaSetChannelPropCAN(void) { return ERR_FUNCTION_DEPRECATED; }
int32_t VeMaGetChannelPropDmaUart(void) { return ERR_FUNCTION_DEPRECATED; }
int32_t VeMaSetChannelPropDmaUart(void) { return ERR_FUNCTION_DEPRECATED; }

}  // extern "C"
