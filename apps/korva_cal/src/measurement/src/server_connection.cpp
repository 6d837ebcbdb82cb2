// The measurement evaluation's ties to the server's log channel and its
// device-library binding.
#include "server_connection.h"

#include "korva_cal/cal_logger.h"
#include "korva_cal/korva_access.h"
#include "korvanet_api/device_api.h"

namespace korva_cal {
namespace {

// The table entry is named by a pointer to member and left to callDeviceApi, so no function
// address is read here. The wrapper gives the library call a plain signature whose address
// boundScanDescriptorCalls can hand on; arguments and return code pass unchanged.
int32_t boundGetParamStruct(const char* target, const char* item, char* out, uint32_t size) {
  return korvanet_api::callDeviceApi(&korvanet_api::DeviceApiTable::VeMaGetParamStruct_str, target, item, out, size);
}

int32_t boundGetParamStructLength(const char* target, const char* item, int32_t* length) {
  return korvanet_api::callDeviceApi(&korvanet_api::DeviceApiTable::VeMaGetParamStruct_strLEN, target, item, length);
}

}  // namespace

MeasLog calLog() {
  // The lambda captures nothing, so the log can be kept for as long as its holder lives. Lines go
  // out at level info, even one whose text starts with ERROR or WARNING.
  return [](const std::string& line) { CAL_LOG(info) << line; };
}

// The struct is filled by position: the text read first, the length query second.
ScanDescriptorCalls boundScanDescriptorCalls() { return {&boundGetParamStruct, &boundGetParamStructLength}; }

int KorvaAccessFrames::readCANNg(int board, BOARD_CAN_FD_FRAME_NG* frames, std::int32_t maxCount, std::int32_t& count) {
  std::size_t read = 0;
  // A negative maxCount becomes 0 before the cast; -1 turned into std::size_t directly would ask
  // for a huge number of frames and could overrun the caller's array.
  const int result = access_->readCANNg(static_cast<std::uint32_t>(board), frames,
                                        static_cast<std::size_t>(std::max(maxCount, 0)), read);
  // A number above the limit is reported as 0, not cut down to it: with maxCount 100, 40 read
  // gives 40 and 101 gives 0. The check also keeps the narrowing cast in range. The result code
  // goes back as it came.
  count = read <= static_cast<std::size_t>(std::max(maxCount, 0)) ? static_cast<std::int32_t>(read) : 0;
  return result;
}

// access is copied into both members, not moved, since frames_ needs the same object as access_.
// descriptors_ takes no part in that sharing: it reaches the device library through the two bound
// functions above.
KorvaAccessDevice::KorvaAccessDevice(std::shared_ptr<KorvaAccess> access)
    : access_(access), frames_(access), descriptors_(boundScanDescriptorCalls(), calLog()) {}

std::int32_t KorvaAccessDevice::boardCount() { return access_->getBoardCount(); }

std::int32_t KorvaAccessDevice::getParam_i32(int board, std::uint32_t command, std::int32_t& value) {
  return access_->getParam_i32(static_cast<std::uint32_t>(board), command, value);
}

bool KorvaAccessDevice::setUpBlocks(int board, std::int32_t& size, std::int32_t& count) {
  return access_->acquisitionBlocks(board, size, count);
}

std::int32_t KorvaAccessDevice::getParam_i64(int board, std::uint32_t command, std::int64_t& value) {
  return access_->getParam_i64(static_cast<std::uint32_t>(board), command, value);
}

std::int32_t KorvaAccessDevice::setParam_i32(int board, std::uint32_t command, std::int32_t value) {
  return access_->setParam_i32(static_cast<std::uint32_t>(board), command, value);
}

std::int32_t KorvaAccessDevice::boardName(int board, std::string& name) {
  BOARD_DATA data;
  const std::int32_t result = access_->getBoardData(&data, board);
  name = data.boardName;
  return result;
}

std::int32_t KorvaAccessDevice::setParamStruct_Str(const std::string& target, const std::string& item,
                                                   const std::string& value) {
  return access_->setParamStruct_Str(target, item, value);
}

std::int32_t KorvaAccessDevice::getParamStruct_Str(const std::string& target, const std::string& item,
                                                   std::string& value) {
  return access_->getParamStruct_Str(target, item, value);
}

std::int32_t KorvaAccessDevice::getParamXML_Str(const std::string& target, const std::string& item,
                                                std::string& value) {
  return access_->getParamXML_Str(target, item, value);
}

std::int32_t KorvaAccessDevice::getBoardString(int board, const char* target, const char* item, std::string& text) {
  return access_->getBoardString(static_cast<std::uint32_t>(board), target, item, text);
}

std::int32_t KorvaAccessDevice::getChannelString(int board, const char* kind, int channel, const char* item,
                                                 std::string& text) {
  return access_->getChannelString(static_cast<std::uint32_t>(board), kind, static_cast<std::uint32_t>(channel), item,
                                   text);
}

std::vector<ScanEntry> KorvaAccessDevice::readScanDescriptor(int board) {
  return descriptors_.readScanDescriptor(board);
}

// A negative code wraps in the cast, so -1 reaches toError as 4294967295.
std::string KorvaAccessDevice::errorText(std::int32_t code) {
  return access_->toError(static_cast<std::uint32_t>(code));
}

// Goes through frames_ so that the limits KorvaAccessFrames puts on maxCount and count hold here
// too.
int KorvaAccessDevice::readCANNg(int board, BOARD_CAN_FD_FRAME_NG* frames, std::int32_t maxCount, std::int32_t& count) {
  return frames_.readCANNg(board, frames, maxCount, count);
}

}  // namespace korva_cal
