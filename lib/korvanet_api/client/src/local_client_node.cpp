// The local node: requests straight to the bound device library.
#include "korvanet_api/local_client_node.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "korvanet_api/device_api.h"
#include "korvanet_api/korvanet_logger.h"

namespace korvanet_api {
namespace {

constexpr const char* kLibraryFileName = "vmpxi_api_x64.dll";
constexpr const char* kSimulationTarget = "driver/api/config/simulation";
constexpr const char* kSimulationItem = "mode";
constexpr int kInitAttempts = 3;
constexpr std::chrono::milliseconds kInitRetryDelay{1000};

// The first read's answer buffer; most answers fit.
constexpr std::size_t kFirstReadSize = 64;
// An answer the library reports longer than this is not read: the buffer
// would be most of the address space a sanitised process has.
constexpr std::int32_t kLongestAnswer = 256 << 20;
// Reads after the first: one with the reported length, and one more for an
// answer that grew between the length query and the read.
constexpr int kRereads = 2;
// The answer buffer a node keeps between reads at most; a longer answer's
// buffer goes with its read.
constexpr std::size_t kLongestKeptBuffer = 4 << 20;

// One read of a string or XML property into the node's answer buffer,
// which holds the input text first. The library makes the whole answer for
// every read, also one that does not fit: the buffer keeps the size of the
// longest answer so far, so that the next long answer (the following
// board's properties) is read in one call instead of a read that does not
// fit, a length query and a second read. A too-small buffer is enlarged to
// the reported length and the terminator; on a result of 0 or below the
// text becomes the answer.
template <class Read, class Length>
std::int32_t readText(std::vector<char>& buffer, Read DeviceApiTable::*read, Length DeviceApiTable::*length,
                      const std::string& target, const std::string& item, std::string& text) {
  // The XML exports take writable texts.
  std::string t = target, i = item;
  auto readInto = [&](std::size_t size) {
    if (buffer.size() < std::max(size, text.size() + 1)) buffer.resize(std::max(size, text.size() + 1));
    std::memcpy(buffer.data(), text.data(), text.size());
    buffer[text.size()] = '\0';
    return callDeviceApi(read, t.data(), i.data(), buffer.data(), static_cast<std::uint32_t>(buffer.size()));
  };
  std::int32_t result = readInto(kFirstReadSize);
  for (int reread = 0; result == ERROR_BUFFER_TOO_SMALL && reread < kRereads; ++reread) {
    std::int32_t reported = 0;
    const std::int32_t lengthResult = callDeviceApi(length, t.c_str(), i.c_str(), &reported);
    // A warning (a firmware check's "installed older") still reports the
    // length of the answer it comes with.
    if (lengthResult > 0) return lengthResult;
    if (reported < 0 || reported > kLongestAnswer) break;
    result = readInto(static_cast<std::size_t>(reported) + 1);
  }
  if (result <= 0) text.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
  if (buffer.size() > kLongestKeptBuffer) std::vector<char>().swap(buffer);
  return result;
}

}  // namespace

bool isDeviceCommandCode(std::int32_t command) {
  static constexpr std::uint32_t kCodes[] = {
#include "device_command_codes.inc"
  };
  // Codes the library serves without a name in the shared header: the
  // second discrete group, the default EEPROM documents and erasures, the
  // channel trims, the FPGA scaling and calibration PWM, the raw register
  // access of the three register spaces and the microcontroller reads.
  static constexpr std::uint32_t kServedWithoutName[] = {0x0061, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414,
                                                         0x0415, 0x0430, 0x0431, 0x0432, 0x0433, 0x0501,
                                                         0x0502, 0x0503, 0x0510, 0x0511};
  // The library selects on the low 16 bits; only the register and
  // microcontroller codes carry an argument (a register offset or an
  // address) in the high ones, which passes unchanged.
  const std::uint32_t code = static_cast<std::uint32_t>(command);
  const std::uint32_t low = code & 0xFFFF;
  const bool takesArgument = (low >= 0x0501 && low <= 0x0503) || low == 0x0510 || low == 0x0511;
  if (low != code && !takesArgument) return false;
  return std::find(std::begin(kCodes), std::end(kCodes), low) != std::end(kCodes) ||
         std::find(std::begin(kServedWithoutName), std::end(kServedWithoutName), low) != std::end(kServedWithoutName);
}

KORVANetLocalClientNode::KORVANetLocalClientNode(std::int32_t nodeId, std::int32_t /*reserved*/) : nodeId_(nodeId) {}

std::int32_t KORVANetLocalClientNode::loadLibrary() { return loadDeviceApi(kLibraryFileName); }

std::int32_t KORVANetLocalClientNode::initDriver(std::int32_t& boardCount) {
  boardCount = 0;
  boardCount_ = 0;
  // The start may change the mode (a failed hardware start falls back to
  // simulation); each retry starts from the mode the caller had set.
  std::string savedMode;
  const bool modeRead = getParamStruct_Str(kSimulationTarget, kSimulationItem, savedMode) <= 0;
  std::int32_t found = 0;
  std::int32_t result = callDeviceApi(&DeviceApiTable::VeMaDriverInit, &found);
  for (int attempt = 1; result == ERR_HARDWARE_ALREADY_IN_USE && attempt < kInitAttempts; ++attempt) {
    UNI_LOG(KORVANET, warning) << "Hardware already in use. Will try again in 1 second.";
    if (modeRead) setParamStruct_Str(kSimulationTarget, kSimulationItem, savedMode);
    std::this_thread::sleep_for(kInitRetryDelay);
    result = callDeviceApi(&DeviceApiTable::VeMaDriverInit, &found);
  }
  if (result == ERR_HARDWARE_ALREADY_IN_USE) {
    UNI_LOG(KORVANET, error) << "Hardware still in use after " << kInitAttempts << " attempts.";
    return result;
  }
  // A warning still started the driver; an error leaves no boards.
  if (result <= 0) {
    boardCount = found;
    boardCount_ = std::abs(found);
  }
  return result;
}

std::int32_t KORVANetLocalClientNode::deInitDriver() {
  callDeviceApi(&DeviceApiTable::VeMaDriverDeInit);
  boardCount_ = 0;
  return 0;
}

std::string KORVANetLocalClientNode::getName() const { return "LocalNode"; }

std::int32_t KORVANetLocalClientNode::getParamStruct_Str(const std::string& target, const std::string& item,
                                                         std::string& text) {
  std::lock_guard<std::mutex> lock(answerLock_);
  return readText(answerBuffer_, &DeviceApiTable::VeMaGetParamStruct_str, &DeviceApiTable::VeMaGetParamStruct_strLEN,
                  target, item, text);
}

std::int32_t KORVANetLocalClientNode::setParamStruct_Str(const std::string& target, const std::string& item,
                                                         const std::string& value) {
  std::string t = target, i = item, v = value;
  return callDeviceApi(&DeviceApiTable::VeMaSetParamStruct_str, t.data(), i.data(), v.data());
}

std::int32_t KORVANetLocalClientNode::getParamXML_Str(const std::string& target, const std::string& item,
                                                      std::string& text) {
  std::lock_guard<std::mutex> lock(answerLock_);
  return readText(answerBuffer_, &DeviceApiTable::VeMaGetParamXML_str, &DeviceApiTable::VeMaGetParamXML_strLEN, target,
                  item, text);
}

std::int32_t KORVANetLocalClientNode::setParamXML_Str(const std::string& target, const std::string& item,
                                                      const std::string& value) {
  std::string t = target, i = item, v = value;
  return callDeviceApi(&DeviceApiTable::VeMaSetParamXML_str, t.data(), i.data(), v.data());
}

std::int32_t KORVANetLocalClientNode::getParam_i32(std::int32_t board, std::int32_t command, std::int32_t& value) {
  DeviceApiCall call;
  if (!call.table() || !call.table()->VeMaGetParam_i32) return kNotBound;
  if (!isDeviceCommandCode(command)) return kUnknownCommand;
  return call.table()->VeMaGetParam_i32(board, command, &value);
}

std::int32_t KORVANetLocalClientNode::setParam_i32(std::int32_t board, std::int32_t command, std::int32_t value) {
  DeviceApiCall call;
  if (!call.table() || !call.table()->VeMaSetParam_i32) return kNotBound;
  if (!isDeviceCommandCode(command)) return kUnknownCommand;
  return call.table()->VeMaSetParam_i32(board, command, value);
}

std::int32_t KORVANetLocalClientNode::getNrBoards() { return boardCount_; }

std::string KORVANetLocalClientNode::getErrorText(std::int32_t code) { return deviceApiErrorText(code); }

bool KORVANetLocalClientNode::isConnectionUsable() { return true; }

void KORVANetLocalClientNode::connectionLost() {}

std::int32_t KORVANetLocalClientNode::restartServerSL() { return 0; }

std::int32_t KORVANetLocalClientNode::restartSystemSL() { return 0; }

std::int32_t KORVANetLocalClientNode::getDateTimeSL(std::string& dateTime) {
  dateTime.clear();
  return 0;
}

std::int32_t KORVANetLocalClientNode::setDateTimeSL(const std::string&) { return 0; }

std::int32_t KORVANetLocalClientNode::setIPConfigSL(std::int32_t, const std::string&, const std::string&) { return 0; }

}  // namespace korvanet_api
