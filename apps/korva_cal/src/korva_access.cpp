// The binding's wrappers over the loader's process-wide entry table.
#include "korva_cal/korva_access.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <vector>

#include "korva_cal/cal_logger.h"
#include "korvanet_api/device_api.h"
#include "vmpxi_api_codes.h"

namespace {

using korvanet_api::DeviceApiCall;
using korvanet_api::DeviceApiTable;

constexpr const char* kLocalLibrary = "vmpxi_api_x64.dll";
constexpr const char* kNetworkLibrary = "vmpxi_netapi_x64.dll";
constexpr std::int32_t kApiNotLoaded = ERR_INTERNAL_ERROR;
constexpr std::int32_t kBufferTooSmall = ERROR_BUFFER_TOO_SMALL;
// A value that keeps growing, or a length query that disagrees with the
// read, must not hold the string lock for ever.
constexpr int kStringRetries = 4;
constexpr std::size_t kXmlBufferSize = 0x19000;
// The command word of the 32-bit register at byte offset 4 of register
// space 1 (CMD_REG_BAR1, 0x502): the offset travels in the upper 16 bits.
constexpr std::uint32_t kRegisterSpace1 = 0x502;
constexpr std::uint32_t kFirmwareVersionRegister = (4u << 16) | kRegisterSpace1;
constexpr const char* kDoubleRule = "======================================";
constexpr const char* kSingleRule = "-------------------------------------";

// One instance per process, whatever the number of access objects.
struct Binding {
  // Shared by every wrapper for its call; exclusive while the back end is
  // chosen, loaded, released or the system opened.
  std::shared_mutex lifeCycle;
  // Guards backend against the error-text readers, which run under either
  // hold of lifeCycle.
  std::unique_ptr<KorvaApiBackend> backend;
  // Serialises the two reading string wrappers; guards stringBuffer.
  std::mutex stringMutex;
  std::vector<char> stringBuffer;
};

Binding& binding() {
  static Binding* instance = new Binding;  // never destroyed: threads may log late
  return *instance;
}

std::int32_t apiNotLoaded() {
  CAL_LOG(error) << "Api not loaded";
  return kApiNotLoaded;
}

// The entry point's result through the call's table, or 100010 when it is
// not bound.
template <class Entry, class... Args>
std::int32_t callEntry(const DeviceApiCall& call, Entry DeviceApiTable::*entry, Args... args) {
  const DeviceApiTable* table = call.table();
  if (!table || !(table->*entry)) return apiNotLoaded();
  return (table->*entry)(args...);
}

template <class Entry, class... Args>
std::int32_t callEntry(Entry DeviceApiTable::*entry, Args... args) {
  DeviceApiCall call;
  return callEntry(call, entry, args...);
}

// The library's set calls take writable texts and do not keep them.
char* writable(std::string& text) { return text.data(); }

std::int32_t readStructString(const std::string& tgt, const std::string& cmd, std::string& str) {
  Binding& b = binding();
  std::lock_guard lock(b.stringMutex);
  DeviceApiCall call;
  if (!call.table() || !call.table()->VeMaGetParamStruct_str || !call.table()->VeMaGetParamStruct_strLEN)
    return apiNotLoaded();
  std::vector<char>& buffer = b.stringBuffer;
  if (buffer.size() < str.size() + 1) buffer.resize(str.size() + 1, '\0');
  std::copy(str.begin(), str.end(), buffer.begin());
  buffer[str.size()] = '\0';
  auto read = [&] {
    return call.table()->VeMaGetParamStruct_str(tgt.c_str(), cmd.c_str(), buffer.data(),
                                                static_cast<std::uint32_t>(buffer.size()));
  };
  std::int32_t r = read();
  for (int retry = 0; r == kBufferTooSmall; ++retry) {
    if (retry == kStringRetries) return r;
    std::int32_t len = 0;
    if (const std::int32_t e = call.table()->VeMaGetParamStruct_strLEN(tgt.c_str(), cmd.c_str(), &len); e != 0)
      return e;
    if (len > 0 && static_cast<std::size_t>(len) + 1 > buffer.size())
      buffer.resize(static_cast<std::size_t>(len) + 1, '\0');
    r = read();
  }
  if (r <= 0) {
    buffer.back() = '\0';
    str = buffer.data();
  }
  return r;
}

std::int32_t readXmlString(const std::string& tgt, const std::string& cmd, std::string& str) {
  std::lock_guard lock(binding().stringMutex);
  char buffer[kXmlBufferSize];
  buffer[0] = '\0';
  std::string target = tgt, item = cmd;
  const std::int32_t r = callEntry(&DeviceApiTable::VeMaGetParamXML_str, writable(target), writable(item), buffer,
                                   static_cast<std::uint32_t>(sizeof buffer));
  if (r <= 0 && r != kApiNotLoaded) {
    buffer[sizeof buffer - 1] = '\0';
    str = buffer;
  }
  return r;
}

std::int32_t writeStructString(std::string tgt, std::string cmd, std::string str) {
  return callEntry(&DeviceApiTable::VeMaSetParamStruct_str, writable(tgt), writable(cmd), writable(str));
}

std::int32_t writeXmlString(std::string tgt, std::string cmd, std::string str) {
  return callEntry(&DeviceApiTable::VeMaSetParamXML_str, writable(tgt), writable(cmd), writable(str));
}

std::int32_t setInt32(std::uint32_t board, std::uint32_t id, std::int32_t value) {
  return callEntry(&DeviceApiTable::VeMaSetParam_i32, static_cast<std::int32_t>(board), static_cast<std::int32_t>(id),
                   value);
}

std::int32_t getInt32(std::uint32_t board, std::uint32_t id, std::int32_t& value) {
  return callEntry(&DeviceApiTable::VeMaGetParam_i32, static_cast<std::int32_t>(board), static_cast<std::int32_t>(id),
                   &value);
}

std::string backendText(std::int32_t code) {
  KorvaApiBackend* backend = binding().backend.get();
  const char* text = backend ? backend->errorConstantToString(static_cast<std::uint32_t>(code)) : nullptr;
  return text ? text : "";
}

// Closes all boards and unbinds; the caller holds the life cycle.
void releaseLocked() {
  Binding& b = binding();
  if (!b.backend || korvanet_api::deviceApiLevel() == 0) return;
  setInt32(0, CMD_CLOSE_BOARD_ALL, 0);
  b.backend->unload();
}

// Major and minor of a "major.minor[...]" text; false when either is not
// a number.
bool versionOf(const std::string& text, unsigned& major, unsigned& minor) {
  std::istringstream in(text);
  char dot = 0;
  return static_cast<bool>(in >> major >> dot >> minor) && dot == '.';
}

std::int32_t readBoardData(BOARD_DATA& data, int board) {
  const std::string t = "BoardId" + std::to_string(board);
  auto take = [](std::string& field, auto read) {
    std::string value;
    if (read(value) == 0) field = value;
  };
  take(data.boardName, [&](std::string& v) { return readStructString(t, "boardname", v); });
  take(data.serialNumber, [&](std::string& v) { return readStructString(t, "serialnumber", v); });
  take(data.chassisName, [&](std::string& v) { return readStructString(t, "chassisname", v); });
  take(data.chassisNumber, [&](std::string& v) { return readStructString(t, "chassisno", v); });
  take(data.slotNumber, [&](std::string& v) { return readXmlString(t + "/boardproperties", "SystemInfo/SlotNo", v); });
  take(data.conSerialNumber,
       [&](std::string& v) { return readXmlString(t + "/ConEEPROM/BoardInfo", "SerialNumber", v); });
  return 0;
}

// The results of the library start that mean it did not start.
bool notStarted(std::int32_t r) { return r == ERR_HARDWARE_ALREADY_IN_USE || r == ERR_INTERNAL_ERROR || r == 100019; }

}  // namespace

std::int32_t KorvaBackend::load() { return loadDeviceApi(kLocalLibrary); }
void KorvaBackend::unload() { unloadDeviceApi(); }
const char* KorvaBackend::errorConstantToString(std::uint32_t code) {
  thread_local std::string text;
  text = korvanet_api::deviceApiErrorText(static_cast<std::int32_t>(code));
  return text.c_str();
}

std::int32_t KorvanetBackend::load() { return loadDeviceApi(kNetworkLibrary); }
void KorvanetBackend::unload() { unloadDeviceApi(); }
const char* KorvanetBackend::errorConstantToString(std::uint32_t code) {
  thread_local std::string text;
  text = korvanet_api::deviceApiErrorText(static_cast<std::int32_t>(code));
  return text.c_str();
}

std::int32_t KorvaAccess::getBoardData(BOARD_DATA* BrdData, int BoardId) {
  std::shared_lock hold(binding().lifeCycle);
  return BrdData ? readBoardData(*BrdData, BoardId) : 0;
}

std::int32_t KorvaAccess::getAPIVersion(std::string& Version) {
  return getParamStruct_Str("driver/api", "version", Version);
}

std::int32_t KorvaAccess::getDriverVersion(std::string& Version) {
  return getParamStruct_Str("driver/sys", "version", Version);
}

std::int32_t KorvaAccess::setParam_i32(std::uint32_t board, std::uint32_t cmd_id, std::int32_t val) {
  std::shared_lock hold(binding().lifeCycle);
  return setInt32(board, cmd_id, val);
}

std::int32_t KorvaAccess::getParam_i32(std::uint32_t board, std::uint32_t cmd_id, std::int32_t& val) {
  std::shared_lock hold(binding().lifeCycle);
  return getInt32(board, cmd_id, val);
}

std::int32_t KorvaAccess::setParam_i64(std::uint32_t board, std::uint32_t cmd_id, std::int64_t val) {
  std::shared_lock hold(binding().lifeCycle);
  return callEntry(&DeviceApiTable::VeMaSetParam_i64, static_cast<std::int32_t>(board),
                   static_cast<std::int32_t>(cmd_id), val);
}

std::int32_t KorvaAccess::getParam_i64(std::uint32_t board, std::uint32_t cmd_id, std::int64_t& val) {
  std::shared_lock hold(binding().lifeCycle);
  return callEntry(&DeviceApiTable::VeMaGetParam_i64, static_cast<std::int32_t>(board),
                   static_cast<std::int32_t>(cmd_id), &val);
}

std::int32_t KorvaAccess::setParamStruct_Str(std::string tgt, std::string cmd, std::string str) {
  std::shared_lock hold(binding().lifeCycle);
  return writeStructString(std::move(tgt), std::move(cmd), std::move(str));
}

std::int32_t KorvaAccess::getParamStruct_Str(std::string tgt, std::string cmd, std::string& str) {
  std::shared_lock hold(binding().lifeCycle);
  return readStructString(tgt, cmd, str);
}

std::int32_t KorvaAccess::getParamStruct_StrLen(std::string tgt, std::string cmd, std::uint32_t& len) {
  std::shared_lock hold(binding().lifeCycle);
  std::int32_t length = 0;
  const std::int32_t r = callEntry(&DeviceApiTable::VeMaGetParamStruct_strLEN, tgt.c_str(), cmd.c_str(), &length);
  if (r == 0) len = static_cast<std::uint32_t>(length);
  return r;
}

std::int32_t KorvaAccess::setParamXML_Str(std::string tgt, std::string cmd, std::string str) {
  std::shared_lock hold(binding().lifeCycle);
  return writeXmlString(std::move(tgt), std::move(cmd), std::move(str));
}

std::int32_t KorvaAccess::getParamXML_Str(std::string tgt, std::string cmd, std::string& str) {
  std::shared_lock hold(binding().lifeCycle);
  return readXmlString(tgt, cmd, str);
}

std::int32_t KorvaAccess::getParamXML_StrLen(std::string tgt, std::string cmd, std::uint32_t& len) {
  std::shared_lock hold(binding().lifeCycle);
  std::int32_t length = 0;
  const std::int32_t r = callEntry(&DeviceApiTable::VeMaGetParamXML_strLEN, tgt.c_str(), cmd.c_str(), &length);
  if (r == 0) len = static_cast<std::uint32_t>(length);
  return r;
}

std::int32_t KorvaAccess::getBoardString(std::uint32_t board, const char* target, const char* item,
                                         std::string& result) {
  result.clear();
  return getParamStruct_Str(boardTarget(board, target), item ? item : "", result);
}

std::int32_t KorvaAccess::getBoardString(std::uint32_t board, const char* target, const char* item, const char* input,
                                         std::string& result) {
  result = input ? input : "";
  return getParamStruct_Str(boardTarget(board, target), item ? item : "", result);
}

std::int32_t KorvaAccess::setBoardString(std::uint32_t board, const char* target, const char* item, const char* value) {
  return setParamStruct_Str(boardTarget(board, target), item ? item : "", value ? value : "");
}

std::int32_t KorvaAccess::getBoardStringXML(std::uint32_t board, const char* target, const char* item,
                                            std::string& result) {
  result.clear();
  return getParamXML_Str(boardTarget(board, target), item ? item : "", result);
}

std::int32_t KorvaAccess::setBoardStringXML(std::uint32_t board, const char* target, const char* item,
                                            const char* value) {
  return setParamXML_Str(boardTarget(board, target), item ? item : "", value ? value : "");
}

std::int32_t KorvaAccess::setChannelString(std::uint32_t board, const char* target, std::uint32_t channel,
                                           const char* item, std::string value) {
  return setParamStruct_Str(channelTarget(board, target, channel), item ? item : "", std::move(value));
}

std::int32_t KorvaAccess::getChannelString(std::uint32_t board, const char* target, std::uint32_t channel,
                                           const char* item, std::string& result) {
  result.clear();
  return getParamStruct_Str(channelTarget(board, target, channel), item ? item : "", result);
}

namespace {

template <class Entry, class Frame>
std::int32_t readFrames(Entry DeviceApiTable::*entry, std::uint32_t board, Frame* frames, std::size_t max,
                        std::size_t& count) {
  std::shared_lock hold(binding().lifeCycle);
  std::int32_t read = 0;
  const std::int32_t r = callEntry(entry, static_cast<std::int32_t>(board), frames,
                                   static_cast<std::int32_t>(static_cast<std::uint32_t>(max)), &read);
  count = static_cast<std::size_t>(static_cast<std::uint32_t>(read));
  return r;
}

}  // namespace

std::int32_t KorvaAccess::readCANRawFrameEx(std::uint32_t board, void* frames, std::size_t max_frame_cnt,
                                            std::size_t& frame_cnt) {
  std::shared_lock hold(binding().lifeCycle);
  std::int32_t read = 0;
  const std::int32_t r =
      callEntry(&DeviceApiTable::VeMaReadCANRawFrameEx, static_cast<std::int32_t>(board), frames,
                static_cast<std::int32_t>(static_cast<std::uint32_t>(max_frame_cnt)), static_cast<void*>(&read));
  frame_cnt = static_cast<std::size_t>(static_cast<std::uint32_t>(read));
  return r;
}

std::int32_t KorvaAccess::readCANEx(std::uint32_t board, BOARD_CAN_FD_FRAME* frames, std::size_t max_frame_cnt,
                                    std::size_t& frame_cnt) {
  return readFrames(&DeviceApiTable::VeMaReadCANEx, board, frames, max_frame_cnt, frame_cnt);
}

std::int32_t KorvaAccess::readCANNg(std::uint32_t board, BOARD_CAN_FD_FRAME_NG* frames, std::size_t max_frame_cnt,
                                    std::size_t& frame_cnt) {
  return readFrames(&DeviceApiTable::VeMaReadCANNg, board, frames, max_frame_cnt, frame_cnt);
}

std::string KorvaAccess::toError(std::uint32_t err) {
  std::shared_lock hold(binding().lifeCycle);
  if (!binding().backend) return "Api not loaded";
  return backendText(static_cast<std::int32_t>(err));
}

void KorvaAccess::setBackend(int kind) {
  Binding& b = binding();
  std::unique_lock hold(b.lifeCycle);
  releaseLocked();
  if (kind == backendKind_) return;
  backendKind_ = kind;
  if (kind == Local)
    b.backend = std::make_unique<KorvaBackend>();
  else if (kind == Network)
    b.backend = std::make_unique<KorvanetBackend>();
}

std::int32_t KorvaAccess::loadBackend() {
  Binding& b = binding();
  std::unique_lock hold(b.lifeCycle);
  return b.backend ? b.backend->load() : -1;
}

std::int32_t KorvaAccess::releaseBackend() {
  std::unique_lock hold(binding().lifeCycle);
  releaseLocked();
  // The boards are closed: what the defaults set them up with is gone.
  std::lock_guard blocks(blocksMutex_);
  blocks_.clear();
  return -1;
}

std::int32_t KorvaAccess::openSystem() {
  Binding& b = binding();
  std::unique_lock hold(b.lifeCycle);
  if (!b.backend) return 0;
  if (korvanet_api::deviceApiLevel() == 0) return apiNotLoaded();
  CAL_LOG(info) << kDoubleRule;
  std::string version;
  readStructString("driver/api", "VersionEx", version);
  CAL_LOG(info) << "API DLL Loaded -> " << version;
  version.clear();
  if (readStructString("driver/api", "Version", version) == 0) {
    unsigned major = 0, minor = 0;
    if (!versionOf(version, major, minor))
      CAL_LOG(warning) << "Library version '" << version << "' unreadable: thread setting left as it is";
    else if (major > 2 || (major == 2 && minor > 3))
      writeStructString("driver/api/config/thread", "Enabled", "true");
  }
  writeStructString("driver/api/config/xml", "AllowCachedMergeResult", "false");
  std::int32_t count = 0;
  const std::int32_t init = callEntry(&DeviceApiTable::VeMaDriverInit, &count);
  if (init != 0) CAL_LOG(info) << "DriverInit Return: " << backendText(init);
  if (notStarted(init)) {
    boardCount_ = 0;
    return init;
  }
  boardCount_ = count < 0 ? -count : count;
  if (boardCount_ < 1) {
    CAL_LOG(info) << "No Boards found";
    return 0;
  }
  CAL_LOG(info) << "BOARDCOUNT: " << boardCount_;
  if (const std::int32_t r = setInt32(0, CMD_OPEN_BOARD_ALL, 0); r != 0)
    CAL_LOG(info) << "BoardOpen Return: " << backendText(r);
  const std::int32_t r = setInt32(0, CMD_RESET_BOARD_ALL, 0);
  if (r != 0) CAL_LOG(info) << "BoardReset Return: " << backendText(r);
  return r;
}

void KorvaAccess::logBoardOverview() {
  std::shared_lock hold(binding().lifeCycle);
  if (korvanet_api::deviceApiLevel() == 0) {
    apiNotLoaded();
    return;
  }
  for (std::int32_t board = 0; board < boardCount_; ++board) {
    BOARD_DATA data;
    readBoardData(data, board);
    std::int32_t firmware = 0;
    if (getInt32(static_cast<std::uint32_t>(board), kFirmwareVersionRegister, firmware) != 0) firmware = 0;
    std::string mode;
    readStructString(boardTarget(static_cast<std::uint32_t>(board), "AcqProp"), "OperationMode", mode);
    CAL_LOG(info) << "BOARD[" << board << "] " << data.boardName;
    CAL_LOG(info) << "FW Version: " << firmware;
    CAL_LOG(info) << "Mode:       " << mode;
    CAL_LOG(info) << "SerialNr:   " << data.serialNumber;
    CAL_LOG(info) << "SlotNr:     " << data.slotNumber;
    CAL_LOG(info) << (board + 1 == boardCount_ ? kDoubleRule : kSingleRule);
  }
}

std::int32_t KorvaAccess::applyAcquisitionDefaults() {
  std::shared_lock hold(binding().lifeCycle);
  if (korvanet_api::deviceApiLevel() == 0) return apiNotLoaded();
  std::int32_t r = 0;
  std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> blocks;
  for (std::int32_t b = 0; b < boardCount_; ++b) {
    const auto board = static_cast<std::uint32_t>(b);
    const std::string target = boardTarget(board, "AcqProp");
    writeStructString(target, "SampleRate", "50000000");
    std::string rate;
    readStructString(target, "SampleRate", rate);
    writeStructString(target, "SampleRateDivider", "1");
    writeStructString(target, "OperationMode", "Slave");
    writeStructString(target, "ExtTrigger", "False");
    writeStructString(target, "ExtClk", "False");
    std::istringstream in(rate);
    double samples = 0;
    if (!(in >> samples) || !(in >> std::ws).eof() || samples < 0) {
      // No block size follows from a rate that is not a number; the other
      // settings still take effect with the update.
      CAL_LOG(error) << "BOARD[" << b << "] sample rate '" << rate << "' is not a number: block size unchanged";
    } else {
      const auto size = static_cast<std::int32_t>(static_cast<std::uint32_t>(samples) / 100);
      if (setInt32(board, CMD_BUFFER_BLOCK_SIZE, size) <= 0) blocks[b].first = size;
    }
    constexpr std::int32_t kBlockCount = 200;
    if (setInt32(board, CMD_BUFFER_BLOCK_COUNT, kBlockCount) <= 0 && blocks.count(b)) blocks[b].second = kBlockCount;
    r = setInt32(board, CMD_UPDATE_PARAM_ALL, 0);
  }
  std::erase_if(blocks, [](const auto& entry) { return entry.second.first <= 0 || entry.second.second <= 0; });
  std::lock_guard lock(blocksMutex_);
  blocks_ = std::move(blocks);
  return r;
}

bool KorvaAccess::acquisitionBlocks(std::int32_t board, std::int32_t& size, std::int32_t& count) const {
  std::lock_guard lock(blocksMutex_);
  const auto found = blocks_.find(board);
  if (found == blocks_.end()) return false;
  size = found->second.first;
  count = found->second.second;
  return true;
}

std::int32_t KorvaAccess::openSystemForMeasurement() {
  const std::int32_t opened = openSystem();
  if (opened == 0) applyAcquisitionDefaults();
  return opened;
}

std::string boardTarget(std::uint32_t board, const char* target) {
  std::string text = "BoardID" + std::to_string(board);
  if (target && *target) text += std::string("/") + target;
  return text;
}

std::string channelTarget(std::uint32_t board, const char* target, std::uint32_t channel) {
  return boardTarget(board, target) + std::to_string(channel);
}

const char* errorCodeText(int code) {
  if (code == 0) return "0";
  thread_local std::string text;
  text = korvanet_api::deviceApiErrorText(code);
  return text.empty() ? "0" : text.c_str();
}

double stringToDouble(const std::string& text) {
  std::istringstream in(text);
  double value = 0;
  in >> value;
  return value;
}

std::uint32_t hexStringToUInt(const std::string& text) {
  std::istringstream in(text);
  std::uint32_t value = 0;
  in >> std::hex >> value;
  return value;
}
