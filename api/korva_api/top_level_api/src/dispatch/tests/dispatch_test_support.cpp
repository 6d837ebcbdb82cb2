#include "dispatch_test_support.h"

#include <fmt/core.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <pugixml.hpp>
#include <type_traits>

#include "NumericDispatch.h"
#include "NumericTableBuilder.h"
#include "korva_core/ApiLocks.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

namespace dispatch_test {
namespace {

CallLog* g_log = nullptr;

// Arguments are taken by reference: some seams carry types this test
// never sees whole.
template <class T>
std::string argText(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "'" + value + "'";
  } else if constexpr (std::is_pointer_v<T>) {
    return "p";
  } else if constexpr (std::is_arithmetic_v<T> && std::is_unsigned_v<T>) {
    return fmt::format("0x{:X}", value);
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else {
    return "?";
  }
}

template <class... A>
std::string callText(const char* name, const A&... args) {
  std::string text;
  ((text += (text.empty() ? "" : ",") + argText(args)), ...);
  return std::string(name) + "(" + text + ")";
}

template <class T>
void fillMarker(const T&) {}
inline void fillMarker(int32_t* p) { *p = kMarker32; }
inline void fillMarker(int64_t* p) { *p = kMarker64; }
inline void fillMarker(uint8_t* p) { *p = kMarkerByte; }

// Only seams of plain arguments and results are recorded (the numeric
// handlers and their kin); the others, which hand objects of other parts
// around, stay empty.
template <class T>
constexpr bool kPlainArgument =
    std::is_arithmetic_v<std::remove_cvref_t<T>> || std::is_pointer_v<std::remove_cvref_t<T>> ||
    std::is_same_v<std::remove_cvref_t<T>, std::string> || std::is_same_v<std::remove_cvref_t<T>, pugi::xml_node>;
template <class R>
constexpr bool kPlainResult =
    std::is_void_v<R> || std::is_same_v<R, int> || std::is_same_v<R, bool> || std::is_same_v<R, std::optional<int>>;

template <class R, class... A>
void record(korva_seams::Seam<R(A...)>& seam, const char* name, CallLog& log) {
  if constexpr (kPlainResult<R> && (kPlainArgument<A> && ...)) {
    seam.refill([name, &log](A... args) -> R {
      log.calls.push_back(callText(name, args...));
      (fillMarker(args), ...);
      if constexpr (!std::is_void_v<R>) return static_cast<R>(log.answer);
    });
  }
}

// The exports that the CAN and DMA-UART commands go through, recording.
void recordChannelExports(CallLog& log) {
  namespace s = korva_seams;
  record(s::exportOpenCAN, "openCAN", log);
  record(s::exportCloseCAN, "closeCAN", log);
  record(s::exportStartCAN, "startCAN", log);
  record(s::exportStopCAN, "stopCAN", log);
  record(s::exportOpenDmaUart, "openDmaUart", log);
  record(s::exportCloseDmaUart, "closeDmaUart", log);
  record(s::exportStartDmaUart, "startDmaUart", log);
  record(s::exportStopDmaUart, "stopDmaUart", log);
}

// A handler name as a template argument, for the recording rows.
template <size_t N>
struct Name {
  char text[N];
  constexpr Name(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// A row handler that records its call as the recording seams do.
template <Name N, class... A>
int recorded(A... args) {
  g_log->calls.push_back(callText(N.text, args...));
  (fillMarker(args), ...);
  return g_log->answer;
}

template <Name N>
constexpr auto ringOut = &recorded<N, int, int, int32_t*>;
template <Name N>
constexpr auto ringOut64 = &recorded<N, int, int, int64_t*>;
template <Name N>
constexpr auto recordedCodeValue = &korva_dispatch::codeValue<&recorded<N, int, uint32_t, int32_t>>;
template <Name N>
constexpr auto recordedCodeValueLocked = &korva_dispatch::codeValueLocked<&recorded<N, int, uint32_t, int32_t, bool>>;
template <Name N>
constexpr auto recordedGetCode = &korva_dispatch::getCode<&recorded<N, int, uint32_t, int32_t*>>;

template <Name N>
constexpr auto recordedValue = &korva_dispatch::value<&recorded<N, int, int32_t>>;
template <Name N>
constexpr auto recordedGetBoard = &korva_dispatch::getBoard<&recorded<N, int, int32_t*>>;

// The rows the service commands, the trims and the acquisition items
// register, recording.
int recordedDiscretStateClear(const korva_dispatch::SetCall& a) {
  return recorded<"CmdDiscretStateClear", int, uint32_t, int32_t, int32_t>(a.board, a.code, a.value, 0);
}
void recordingServiceRows(korva_dispatch::NumericTableBuilder& b) {
  b.set(0x001C, recordedValue<"CmdSetAsyncPollingTime">, korva_dispatch::kReturnedAsIs);
  b.set(0x001F, recordedCodeValue<"CmdSetTimingState">);
  b.get(0x001F, recordedGetCode<"CmdGetTimingState">);
  b.get(0x0034, recordedGetCode<"CmdGetTimingTime">);
  b.get(0x0038, recordedGetBoard<"CmdGetBusFaultAll">);
  b.set(0x0050, recordedCodeValue<"CmdDiscretStateSet">);
  b.set(0x0051, &recordedDiscretStateClear);
  b.set(0x0060, recordedCodeValue<"CmdDiscretGroup32Set">);
  b.set(0x0061, recordedCodeValue<"CmdDiscretGroup32Set">);
  b.set(0x0070, recordedCodeValue<"CmdIDLEDBoard_On">);
  b.set(0x0071, recordedCodeValue<"CmdIDLEDBoard_Off">);
  b.set(0x0350, recordedCodeValue<"CmdWritePeripheralEEPROM">);
  b.set(0x0409, recordedValue<"CmdSetFwWriteProtect">);
  b.get(0x0409, recordedGetBoard<"CmdGetFwWriteProtect">);
  b.set(0x0430, recordedCodeValue<"CmdUpdateResCMR">, korva_dispatch::kLogsText);
  b.set(0x0431, recordedCodeValue<"CmdUpdateCTRIMM">, korva_dispatch::kLogsText);
  b.get(0x0302, recordedGetBoard<"GetADCDelay">);
}

// The rows the open, close, reset and reinit commands register, and the
// wiring's all-boards rows, recording.
int recordedCloseBoard(const korva_dispatch::SetCall& a) {
  return recorded<"CmdCloseBoard", int, uint32_t, int32_t, int32_t>(a.board, a.code, a.value, 0);
}
template <Name N>
int recordedAllBoards(const korva_dispatch::SetCall&) {
  return recorded<N>();
}
void recordingLifeCycleRows(korva_dispatch::NumericTableBuilder& b) {
  b.set(0x0001, recordedCodeValue<"CmdOpenBoard">);
  b.get(0x0001, recordedGetCode<"CmdGetOpenBoardState">);
  b.set(0x0002, &recordedCloseBoard);
  b.set(0x0003, recordedCodeValue<"CmdResetBoard">);
  b.set(0x0035, recordedCodeValue<"CmdSetResetGPS">);
  b.set(0x0420, recordedCodeValue<"CmdReinitBoard">);
  b.set(0x0450, &recordedAllBoards<"CmdOpenBoardAll">);
  b.set(0x0451, &recordedAllBoards<"CmdCloseBoardAll">);
  b.set(0x0452, &recordedAllBoards<"CmdResetBoardAll">);
}

// The rows the board commands register, recording.
void recordingBoardCommandRows(korva_dispatch::NumericTableBuilder& b) {
  b.set(0x0004, recordedCodeValue<"CmdStartAcq">);
  b.set(0x0005, recordedCodeValue<"CmdStopAcq">);
  b.get(0x0032, recordedGetCode<"CmdGetAcqState">);
  b.set(0x0010, recordedCodeValueLocked<"CmdUpdateParamAll">);
  b.set(0x0011, recordedCodeValueLocked<"CmdUpdateParamAcqAll">);
  b.set(0x0012, recordedCodeValueLocked<"CmdUpdateParamChnAll">);
  b.set(0x0013, recordedCodeValueLocked<"CmdUpdateParamAcq">);
  b.set(0x0041, recordedCodeValueLocked<"CmdUpdateParamAcqSampleRate">);
  b.set(0x0042, recordedCodeValueLocked<"CmdUpdateParamAcqBuffer">);
  b.set(0x0014, recordedCodeValue<"CmdUpdateParamMux">);
  b.set(0x0015, recordedCodeValue<"CmdUpdateParamIntsig">);
  b.set(0x0016, recordedCodeValue<"CmdUpdateParamIntsig">);
  b.set(0x001E, recordedCodeValue<"CmdUpdateParamTiming">);
  b.set(0x0036, recordedCodeValue<"CmdUpdateParamFreqOutExtTrig">);
  b.set(0x0037, recordedCodeValue<"CmdUpdateParamFreqOutExtTrig">);
  b.set(0x0103, recordedCodeValue<"CmdUpdateParamAcqSigRoute">);
  b.set(0x001B, recordedCodeValue<"CmdUpdateParamCAN">, korva_dispatch::kLogsText);
  b.set(0x0023, recordedCodeValue<"CmdUpdateParamCANFD">, korva_dispatch::kLogsText);
}

// The rows the ring commands register, with recording handlers under the
// ring commands' names.
template <int Ring>
void recordingRingRows(korva_dispatch::NumericTableBuilder& b) {
  using namespace korva_dispatch;
  using korva_dispatch::Out64;
  constexpr uint16_t base = Ring == 0 ? 0x0600 : 0x0620;
  b.set(base + 0x00, &ringValue<&recorded<"CmdSetBufferBlockSize", int, int, int32_t>, Ring>);
  b.set(base + 0x01, &ringValue<&recorded<"CmdSetBufferBlockCount", int, int, int32_t>, Ring>);
  b.set(base + 0x08, &ringValueLocked<&recorded<"CmdSetFreeSamples", int, int, int32_t, bool>, Ring>);
  b.set(base + 0x0D, &ringValue<&recorded<"CmdSetBufferCommitSamples", int, int, int32_t>, Ring>);
  b.get(base + 0x00, &getRing<ringOut<"CmdGetBufferBlockSize">, Ring>);
  b.get(base + 0x01, &getRing<ringOut<"CmdGetBufferBlockCount">, Ring>);
  b.get(base + 0x04, &getRing<ringOut<"CmdGetBufferTotalMemSize">, Ring>);
  b.get(base + 0x06, &getRing<ringOut<"CmdGetNumAvailableSamples">, Ring>, true);
  b.get(base + 0x09, &getRing<ringOut<"CmdGetBufferOneScanSize">, Ring>);
  b.get(base + 0x0B, &getRing<ringOut<"CmdGetBufferAvailFreeMem">, Ring>, true);
  b.get(base + 0x0C, &getRing<ringOut<"CmdGetBufferWaitAvailFreeMem">, Ring>, true);
  b.get(base + 0x0E, &getRing<ringOut<"CmdGetBufferCurSampleCount">, Ring>, true);
  b.get(base + 0x0F, &getRing<ringOut<"CmdWaitNumAvailableSamples">, Ring>, true);
  b.get(base + 0x10, &getRing<ringOut<"CmdGetBufferBoardMemSize">, Ring>, true);
  b.get(base + 0x11, &getRing<ringOut<"CmdGetBufferFreeBoardMemSize">, Ring>, true);
  b.get(base + 0x12, &getRing<ringOut<"CmdGetBufferNumSamplesInBoardMem">, Ring>, true);
  b.get64(base + 0x02, &ring64<ringOut64<"CmdGetBufferStartPointer">, Ring>, Out64::Temporary);
  b.get64(base + 0x03, &ring64<ringOut64<"CmdGetBufferEndPointer">, Ring>, Out64::Temporary);
  b.get64(base + 0x07, &ring64<ringOut64<"CmdGetBufferActSamplePos">, Ring>, Out64::Temporary);
  b.get64(base + 0x0A, &ring64<ringOut64<"CmdGetBufferActSamplePos">, Ring>, Out64::Temporary);
  b.get64(base + 0x0E, &ring64<ringOut64<"CmdGetBufferCurSampleCount64">, Ring>, Out64::ZeroFirst);
}

}  // namespace

void registerRecordingRows(korva_dispatch::NumericTableBuilder& b) {
  using namespace korva_dispatch;
  recordingLifeCycleRows(b);
  recordingBoardCommandRows(b);
  recordingServiceRows(b);
  recordingRingRows<0>(b);
  recordingRingRows<1>(b);
  b.set(0x0027, &ringValueLocked<&recorded<"CmdSetFreeSamples", int, int, int32_t, bool>, 0>);
  b.set(0x0102, &ringValue<&recorded<"CmdSetBufferBlockSize", int, int, int32_t>, 0>);
  b.set(0x0107, &ringValue<&recorded<"CmdSetBufferBlockCount", int, int, int32_t>, 0>);
  b.get(0x000A, &getRing<ringOut<"CmdGetBufferCurSampleCount">, 0>);
  b.get(0x0025, &getRing<ringOut<"CmdGetNumAvailableSamples">, 0>, true);
  b.get(0x0028, &getRing<ringOut<"CmdGetBufferTotalMemSize">, 0>);
  b.get(0x0029, &getCode<&recorded<"CmdGetBufferOneBlockSize", int, uint32_t, int32_t*>>);
  b.get(0x002A, &getRing<ringOut<"CmdGetBufferOneScanSize">, 0>);
  b.get(0x0031, &getRing<ringOut<"CmdWaitNumAvailableSamples">, 0>, true);
  b.get(0x0102, &getRing<ringOut<"CmdGetBufferBlockSize">, 0>);
  b.get(0x0107, &getRing<ringOut<"CmdGetBufferBlockCount">, 0>);
  b.get64(0x000A, &ring64<ringOut64<"CmdGetBufferCurSampleCount64">, 0>, Out64::Direct);
  b.get64(0x0020, &ring64<ringOut64<"CmdGetBufferStartPointer">, 0>, Out64::Temporary);
  b.get64(0x0021, &ring64<ringOut64<"CmdGetBufferEndPointer">, 0>, Out64::Temporary);
  b.get64(0x0026, &ring64<ringOut64<"CmdGetBufferActSamplePos">, 0>, Out64::Temporary);
  b.get64(0x0301, &ring64<ringOut64<"CmdGetBufferCurSampleCount64">, 0>, Out64::Direct);
  b.get(0x0360, &getBoard<&recorded<"CmdGetActSampleValueCount", int, int32_t*>>);
  b.get64(0x0361, &recorded<"CmdGetActSampleValuePointer", int, int64_t*>, Out64::Temporary);
  b.get64(0x0362, &recorded<"CmdGetNewSampleCallbackPointer", int, int64_t*>, Out64::Temporary);
  b.get64(0x0363, &recorded<"CmdGetNewSampleCallbackContext", int, int64_t*>, Out64::Temporary);
  b.set64(0x0362, &recorded<"CmdSetNewSampleCallbackPointer", int, int64_t>);
  b.set64(0x0363, &recorded<"CmdSetNewSampleCallbackContext", int, int64_t>);
}

std::string CallLog::joined() const {
  std::string text;
  for (const auto& call : calls) text += (text.empty() ? "" : " ") + call;
  return text;
}

void registerRecordingHandlers(CallLog& log) {
#define KORVA_SEAM(name, shape, subsystem) record(korva_seams::name, #name, log);
#include "korva_core/SeamList.def"
#undef KORVA_SEAM
  recordChannelExports(log);
  // No background measurement runs unless a test says so.
  korva_seams::backgroundMeasurementRegistered.refill([](int) { return false; });
}

namespace {
// As the export frame: an empty seam on the way answers its code.
template <class Call>
int answered(Call&& call) {
  try {
    return call();
  } catch (const korva_seams::SeamNotFilled& e) {
    return e.code();
  }
}
bool locks(int board, uint32_t code) { return korva_api::needsApiLock(board, static_cast<int32_t>(code)); }
}  // namespace

int setI32(int board, uint32_t code, int32_t value) {
  return answered([&] { return InternalSetParam_i32(board, code, value, locks(board, code)); });
}
int getI32(int board, uint32_t code, int32_t* value) {
  return answered([&] { return InternalGetParam_i32(board, code, value); });
}
int setI64(int board, uint32_t code, int64_t value) {
  return answered([&] { return InternalSetParam_i64(board, code, value, locks(board, code)); });
}
int getI64(int board, uint32_t code, int64_t* value) {
  return answered([&] { return InternalGetParam_i64(board, code, value, locks(board, code)); });
}

// ---- board access double ---------------------------------------------------

int32_t BoardDouble::readRegister(int board, uint32_t bar, uint32_t offset, uint32_t* value) {
  log_->calls.push_back(callText("readRegister", board, bar, offset));
  if (failRegisters) return 770;
  *value = registers[bar << 24 | offset];
  return korva_dispatch::kDriverSuccess;
}

int32_t BoardDouble::writeRegister(int board, uint32_t bar, uint32_t offset, uint32_t value) {
  log_->calls.push_back(callText("writeRegister", board, bar, offset, value));
  if (failRegisters) return 770;
  registers[bar << 24 | offset] = value;
  return korva_dispatch::kDriverSuccess;
}

int32_t BoardDouble::clearBufferError(int board, int ring) {
  log_->calls.push_back(callText("clearBufferError", board, ring));
  return clearAnswer;
}

int32_t BoardDouble::readByteI2C(int board, uint8_t* byte, bool start, bool stop) {
  log_->calls.push_back(callText("i2cRead", board, start, stop));
  if (i2cAnswer == korva_dispatch::kDriverSuccess) *byte = i2cReadByte;
  return i2cAnswer;
}

int32_t BoardDouble::writeByteI2C(int board, uint8_t byte, bool start, bool stop) {
  log_->calls.push_back(callText("i2cWrite", board, static_cast<uint32_t>(byte), start, stop));
  return i2cAnswer;
}

// ---- rebuild double ----------------------------------------------------------

int RebuildDouble::act(const std::string& call, const std::string& name) {
  log_->calls.push_back(call);
  auto it = answers.find(name);
  return it == answers.end() ? 0 : it->second;
}

int RebuildDouble::rtOpen(int board) {
  open = true;
  return act(callText("rtOpen", board), "rtOpen");
}
int RebuildDouble::rtClose(int board) {
  open = false;
  return act(callText("rtClose", board), "rtClose");
}
void RebuildDouble::bindBoardProp(int board) { act(callText("bindBoardProp", board), ""); }
void RebuildDouble::setupE2PromAccess(int board) { act(callText("setupE2PromAccess", board), ""); }
void RebuildDouble::setFeatureSet(int board, uint32_t value) {
  features = value;
  act(callText("setFeatureSet", board, static_cast<int>(value)), "");
}
void RebuildDouble::setConModel(int board, uint32_t value) {
  connector = value;
  act(callText("setConModel", board, static_cast<int>(value)), "");
}
void RebuildDouble::dropBaseAndSelfCalE2PromXML(int board) {
  baseDoc = false;
  act(callText("dropBaseAndSelfCalE2PromXML", board), "");
}
void RebuildDouble::dropConE2PromXML(int board) {
  conDoc = false;
  act(callText("dropConE2PromXML", board), "");
}
void RebuildDouble::applyEncIdentData(int board) { act(callText("applyEncIdentData", board), ""); }
void RebuildDouble::writeBaseSerialNumber(int board) { act(callText("writeBaseSerialNumber", board), ""); }
void RebuildDouble::writeConSerialNumber(int board) { act(callText("writeConSerialNumber", board), ""); }
int RebuildDouble::typeInfoFromFPGA(int board) { return act(callText("typeInfoFromFPGA", board), "typeInfoFromFPGA"); }
int RebuildDouble::loadBaseEEPromXML(int board) {
  return act(callText("loadBaseEEPromXML", board), "loadBaseEEPromXML");
}
int RebuildDouble::reloadBoardEEPromXML(int board) {
  return act(callText("reloadBoardEEPromXML", board), "reloadBoardEEPromXML");
}
int RebuildDouble::loadDefaultConEEPromXML(int board) {
  const int result = act(callText("loadDefaultConEEPromXML", board), "loadDefaultConEEPromXML");
  if (result == 0) conDoc = true;
  return result;
}
int RebuildDouble::typeInfoBoardFromXML(int board) {
  return act(callText("typeInfoBoardFromXML", board), "typeInfoBoardFromXML");
}
int RebuildDouble::typeInfoConnectorFromXML(int board) {
  return act(callText("typeInfoConnectorFromXML", board), "typeInfoConnectorFromXML");
}
bool RebuildDouble::key2Name(int board) {
  act(callText("key2Name", board), "");
  return named;
}
int RebuildDouble::loadSafeDefaults(int board) {
  const int result = act(callText("loadSafeDefaults", board), "loadSafeDefaults");
  if (result == 0 && defaultsBringBase) baseDoc = true;
  return result;
}
int RebuildDouble::loadDefaultsIntoBoard(int board, bool simulated, bool bMatchVersion) {
  const int result = act(callText("loadDefaultsIntoBoard", board, simulated, bMatchVersion), "loadDefaultsIntoBoard");
  if (result == 0 && defaultsBringBase) baseDoc = true;
  return result;
}
int RebuildDouble::storeEEPromBackupFiles(int board) {
  return act(callText("storeEEPromBackupFiles", board), "storeEEPromBackupFiles");
}
int RebuildDouble::writeBaseEEPromFiles(int board) {
  return act(callText("writeBaseEEPromFiles", board), "writeBaseEEPromFiles");
}
int RebuildDouble::writeConEEPromFile(int board) {
  return act(callText("writeConEEPromFile", board), "writeConEEPromFile");
}

// ---- fixture -----------------------------------------------------------------

void DispatchFixture::SetUp() {
  g_log = &log;
  korva_core::setDriverStarted(true);
  g_boardCount = 3;
  g_simulatedMode = false;
  board = std::make_shared<BoardDouble>(log);
  rebuild = std::make_shared<RebuildDouble>(log);
  registerRecordingHandlers(log);
  korva_dispatch::installNumericRows({&registerRecordingRows});
  korva_seams::boardAccess.refill([this]() -> korva_dispatch::IfBoardAccess& { return *board; });
  korva_seams::boardRebuild.refill([this] { return std::shared_ptr<korva_dispatch::IfBoardRebuild>(rebuild); });
}

void DispatchFixture::TearDown() {
  korva_dispatch::installNumericRows({});
  korva_seams::clearAllSeams();
  korva_core::setDriverStarted(false);
  g_boardCount = 0;
  g_log = nullptr;
}

}  // namespace dispatch_test
