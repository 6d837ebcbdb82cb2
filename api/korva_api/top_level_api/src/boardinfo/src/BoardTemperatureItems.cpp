// The temperature items of the board-information table: the base board,
// connector board, FPGA and CPU temperatures from the board's temperature
// source, whose slots the board description fills. The items keep no
// state and reach the sensors only through the source.
#include <fmt/format.h>

#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardDescriptionHelpers.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "TemperatureAccess.h"
#include "TraceResultLog.h"
#include "boardInfoSystemInfo.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

// The source's slots.
constexpr int kBaseBoardSlot = 0;
constexpr int kConBoardSlot = 1;
constexpr int kFpgaSlot = 2;
constexpr int kCpuSlot = 3;

std::shared_ptr<sensors::IfTemperatureAccess> temperatureSourceOf(int nBoardNo) {
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(nBoardNo)->getBackends();
  return backends ? backends->getTemperatureAccess() : nullptr;
}

// Reads `slot` of the board's source into the text. Without a source the
// answer is `withoutSource` with the text as it came, or 0 with "0.00".
// A failed read leaves the text as it came: "0.00" would read as a real
// temperature to a host that only looks at the text.
int readTemperatureItem(const char* name, int nBoardNo, int nChannelNo, std::string& sval, int slot, bool connector) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, nBoardNo, nChannelNo, sval);
  // The connector temperature of a board type without connector board
  // has no meaning, whatever the source says.
  if (connector && !lookupKey2NameByBaseModel(nBoardNo))
    return korva_trace::logResult(trace, ERR_FUNCTION_NOT_VALID_FOR_BOARD);
  const std::shared_ptr<sensors::IfTemperatureAccess> source = temperatureSourceOf(nBoardNo);
  if (!source) return korva_trace::logResult(trace, ERR_FUNCTION_NOT_VALID_FOR_BOARD);
  double value = 0.0;
  const int read = korva_trace::logResult(trace, source->readTemperature(slot, &value));
  if (read > 0) return read;
  sval = fmt::format("{:02.2f}", value);
  return read;
}

}  // namespace

int GetBaseBoardTemperature_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return readTemperatureItem("GetBaseBoardTemperature_Str", nBoardNo, nChannelNo, sval, kBaseBoardSlot, false);
}
int GetConBoardTemperature_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return readTemperatureItem("GetConBoardTemperature_Str", nBoardNo, nChannelNo, sval, kConBoardSlot, true);
}
int GetFpgaTemperature_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return readTemperatureItem("GetFpgaTemperature_Str", nBoardNo, nChannelNo, sval, kFpgaSlot, false);
}
int GetCPUTemperature_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return readTemperatureItem("GetCPUTemperature_Str", nBoardNo, nChannelNo, sval, kCpuSlot, false);
}
