#include "dispatch_test_support.h"

#include <fmt/core.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <mutex>
#include <optional>
#include <type_traits>

#include "NumericDispatch.h"
#include "NumericHandlers.h"
#include "korva_api/api_locks.h"
#include "korva_api/internal_api.h"
#include "korva_main/KorvaMain.h"

namespace dispatch_test {
namespace {

CallLog* g_log = nullptr;

template <class T>
std::string argText(T value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_pointer_v<T>) {
    return "p";
  } else if constexpr (std::is_unsigned_v<T>) {
    return fmt::format("0x{:X}", value);
  } else {
    return std::to_string(value);
  }
}

template <class... A>
std::string callText(const char* name, A... args) {
  std::string text;
  ((text += (text.empty() ? "" : ",") + argText(args)), ...);
  return std::string(name) + "(" + text + ")";
}

template <class T>
void fillMarker(T) {}
inline void fillMarker(int32_t* p) { *p = kMarker32; }
inline void fillMarker(int64_t* p) { *p = kMarker64; }
inline void fillMarker(uint8_t* p) { *p = kMarkerByte; }

template <class R, class... A>
void record(std::function<R(A...)>& slot, const char* name, CallLog& log) {
  slot = [name, &log](A... args) -> R {
    log.calls.push_back(callText(name, args...));
    (fillMarker(args), ...);
    if constexpr (!std::is_void_v<R>) return R{log.answer};
  };
}

// The front door's CAN and DMA-UART entries, recording.
void recordChannelEntries(korva_api::InternalApi& api) {
  api.openCAN = [](int b) { return g_log->calls.push_back(callText("openCAN", b)), g_log->answer; };
  api.closeCAN = [](int b) { return g_log->calls.push_back(callText("closeCAN", b)), g_log->answer; };
  api.startCAN = [](int b, int c) { return g_log->calls.push_back(callText("startCAN", b, c)), g_log->answer; };
  api.stopCAN = [](int b, int c) { return g_log->calls.push_back(callText("stopCAN", b, c)), g_log->answer; };
  api.openDmaUart = [](int b) { return g_log->calls.push_back(callText("openDmaUart", b)), g_log->answer; };
  api.closeDmaUart = [](int b) { return g_log->calls.push_back(callText("closeDmaUart", b)), g_log->answer; };
  api.startDmaUart = [](int b, int c) { return g_log->calls.push_back(callText("startDmaUart", b, c)), g_log->answer; };
  api.stopDmaUart = [](int b, int c) { return g_log->calls.push_back(callText("stopDmaUart", b, c)), g_log->answer; };
}

}  // namespace

std::string CallLog::joined() const {
  std::string text;
  for (const auto& call : calls) text += (text.empty() ? "" : " ") + call;
  return text;
}

void registerRecordingHandlers(CallLog& log) {
  korva_dispatch::NumericHandlers& h = korva_dispatch::numericHandlers();
#define KORVA_NUMERIC_HANDLER(name, signature, owner) record(h.name, #name, log);
#include "NumericHandlers.def"
#undef KORVA_NUMERIC_HANDLER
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
void RebuildDouble::typeInfoBoardFromXML(int board) { act(callText("typeInfoBoardFromXML", board), ""); }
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
int RebuildDouble::loadDefaultsIntoBoard(int board, bool simulated, bool replace) {
  const int result = act(callText("loadDefaultsIntoBoard", board, simulated, replace), "loadDefaultsIntoBoard");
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

// ---- captured developer log --------------------------------------------------

struct CapturedDevLog::Sink : spdlog::sinks::base_sink<std::mutex> {
  std::vector<Record> taken;
  void sink_it_(const spdlog::details::log_msg& msg) override {
    taken.push_back(Record{static_cast<SpdLevel>(msg.level), std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}
  std::vector<Record> copy() {
    std::lock_guard lock(mutex_);
    return taken;
  }
};

CapturedDevLog::CapturedDevLog(int apiLogLevel)
    : sink_(std::make_shared<Sink>()),
      savedLevel_(korva_log_detail::g_apiLogLevel.load()),
      savedActive_(korva_log_detail::g_loggingActive.load()) {
  auto logger = std::make_shared<spdlog::logger>("D", sink_);
  logger->set_level(spdlog::level::trace);
  getDevLogger().detach();
  getDevLogger().bind(logger);
  korva_log_detail::g_apiLogLevel.store(apiLogLevel);
  korva_log_detail::g_loggingActive.store(true);
}

CapturedDevLog::~CapturedDevLog() {
  getDevLogger().detach();
  korva_log_detail::g_apiLogLevel.store(savedLevel_);
  korva_log_detail::g_loggingActive.store(savedActive_);
}

std::vector<CapturedDevLog::Record> CapturedDevLog::records() const {
  return sink_->copy();
}

std::vector<CapturedDevLog::Record> CapturedDevLog::recordsAt(SpdLevel level) const {
  std::vector<Record> matching;
  for (const auto& r : records()) {
    if (r.level == level) matching.push_back(r);
  }
  return matching;
}

// ---- fixture -----------------------------------------------------------------

void DispatchFixture::SetUp() {
  // The library installs its real services once, on the table's first use;
  // do that before the doubles take their place.
  korva_api::InternalApi& api = korva_api::internalApi();
  g_log = &log;
  g_boardCount = 3;
  g_simulatedMode = false;
  board = std::make_shared<BoardDouble>(log);
  rebuild = std::make_shared<RebuildDouble>(log);
  korva_dispatch::installBoardAccess(board);
  korva_dispatch::installBoardRebuild(rebuild);
  registerRecordingHandlers(log);
  korva_dispatch::installNumericCommands(api);
  recordChannelEntries(api);
  korva_api::setBackgroundMeasurementProbe([](int32_t) { return false; });
}

void DispatchFixture::TearDown() {
  korva_api::setBackgroundMeasurementProbe(nullptr);
  korva_api::internalApi() = korva_api::notImplementedApi();
  korva_dispatch::clearNumericHandlers();
  korva_dispatch::installBoardRebuild(nullptr);
  korva_dispatch::installBoardAccess(nullptr);
  g_boardCount = 0;
  g_log = nullptr;
}

}  // namespace dispatch_test
