// The measurement evaluation's ties to the server's log channel and its
// device-library binding.
#include "server_connection.h"

#include "korva_cal/cal_logger.h"
#include "korva_cal/korva_access.h"
#include "korvanet_api/device_api.h"

namespace korva_cal {
namespace {

int32_t boundGetParamStruct(const char* target, const char* item, char* out, uint32_t size) {
  return korvanet_api::callDeviceApi(&korvanet_api::DeviceApiTable::VeMaGetParamStruct_str, target, item, out, size);
}

int32_t boundGetParamStructLength(const char* target, const char* item, int32_t* length) {
  return korvanet_api::callDeviceApi(&korvanet_api::DeviceApiTable::VeMaGetParamStruct_strLEN, target, item, length);
}

}  // namespace

MeasLog calLog() {
  return [](const std::string& line) { CAL_LOG(info) << line; };
}

ScanDescriptorCalls boundScanDescriptorCalls() { return {&boundGetParamStruct, &boundGetParamStructLength}; }

int KorvaAccessFrames::readCANNg(int board, BOARD_CAN_FD_FRAME_NG* frames, std::int32_t maxCount, std::int32_t& count) {
  std::size_t read = 0;
  const int result = access_->readCANNg(static_cast<std::uint32_t>(board), frames,
                                        static_cast<std::size_t>(std::max(maxCount, 0)), read);
  count = read <= static_cast<std::size_t>(std::max(maxCount, 0)) ? static_cast<std::int32_t>(read) : 0;
  return result;
}

}  // namespace korva_cal
