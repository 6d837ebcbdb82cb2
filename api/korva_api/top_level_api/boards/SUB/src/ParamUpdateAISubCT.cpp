// The I/O ports of a SUB current transducer.
#include <memory>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardFacetAccess.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdateAISub.h"
#include "TEDSHWAccess.h"
#include "TEDSHWCache.h"
#include "TedsFacet.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

constexpr std::uint32_t kInputDiff = 4;
constexpr std::uint32_t kUnitAmpere = 0x20000;
constexpr std::uint32_t kUnitMilliAmpere = 0x21003;
// The cache keeps a chip under the read flags it was read with: the
// family's own and the page checks of every read.
constexpr std::int32_t kCachedReadFlags = teds::kTedsPageChecksums | teds::kTedsChecksumByte;

}  // namespace

int ParamUpdateAISubCT::updateIOPorts(const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ParamUpdateAISubCT::updateIOPorts", board_, channel_);
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board_)->getBackends();
  const std::shared_ptr<teds::IfTEDSHWAccess> access = backends ? backends->getTEDSHWAccess() : nullptr;
  if (!access) {
    KORVA_TRACE_LOG(trace, LogOnError, "No TEDS access for the current transducer's ports of AI{}", channel_);
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  const std::shared_ptr<teds::TEDSHWCache> cache =
      getBoardMgr().part<BoardFacetAccess>(board_)->facet<TedsFacet>().tedsHWCache(channel_);
  const std::shared_ptr<TEDSData> device =
      cache ? cache->lookup(access->getReadFlags() | kCachedReadFlags, romcode_) : nullptr;
  // Without the module's DS2406 in the cache there are no ports to set.
  if (!device) return 0;

  const VALUEUNIT range = convertValueUnit(VALUEUNIT{record.HWRangeMax, kUnitAmpere}, kUnitMilliAmpere);
  IOPortsData ports;
  ports.channelA = record.InputType != kInputDiff;
  ports.channelB = range.Val < 1000.0f;
  ports.valid = true;
  const IOPortsData cached = device->getIOPorts();
  if (cached.valid && cached.channelA == ports.channelA && cached.channelB == ports.channelB) return 0;

  const int result = korva_trace::logResult(trace, access->writeIOPorts(device, static_cast<std::uint32_t>(board_),
                                                                        static_cast<std::uint32_t>(channel_), ports));
  if (result == 0) device->setIOPorts(ports);
  return result;
}

}  // namespace paramupdateai
