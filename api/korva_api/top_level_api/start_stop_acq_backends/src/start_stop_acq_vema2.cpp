// The PXI family's start/stop back end, and the choice of a board's back
// end by the name its description gives.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "BoardProp.h"
#include "KorvaBackends.h"
#include "StartStopAcq.h"
#include "StartStopRouteCodes.h"

namespace korva {
namespace {

constexpr StartStopVariant kVema2{"korva::StartStopAcqVema2::startAcquisition",
                                  "korva::StartStopAcqVema2::stopAcquisition",
                                  "korva::StartStopAcqVema2::getAcqState",
                                  /*prepareStopLate=*/false,
                                  /*forcedStartOnlyWhenEnabled=*/false,
                                  /*clearOnlyWhenEnabled=*/false,
                                  /*idleReadings=*/20};

constexpr std::uint32_t kBaseWaitMs = 10;
constexpr float kWaitPerRate = 10000.0f;

using Maker = std::shared_ptr<IfStartStopAcq> (*)();
struct NamedBackend {
  const char* name;
  Maker make;
};
// Compared in this order, without regard to case.
constexpr std::array<NamedBackend, 2> kBackends{{
    {"bresk", [] { return std::shared_ptr<IfStartStopAcq>(std::make_shared<StartStopAcqBresk>()); }},
    {"vema2", [] { return std::shared_ptr<IfStartStopAcq>(std::make_shared<StartStopAcqVema2>()); }},
}};

}  // namespace

std::uint32_t startRouteWaitMs(float sampleRate) {
  // Not above 0 (NaN included): no division, the base wait alone.
  if (!(sampleRate > 0.0f)) return kBaseWaitMs;
  // The quotient in single precision; a rate so small that the wait leaves
  // 32 bits waits as long as they hold.
  const double wait = kBaseWaitMs + static_cast<double>(std::trunc(kWaitPerRate / sampleRate));
  constexpr double kLongest = std::numeric_limits<std::uint32_t>::max();
  return wait >= kLongest ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(wait);
}

StartStopAcqVema2::StartStopAcqVema2() : StartStopAcqSequence(kVema2) {}

StartStopAcqSequence::StartPlan StartStopAcqVema2::planStart(int, const BOARD_PROP& record) {
  StartPlan plan;
  plan.writeSyncRoute = isConstantLevel(record.SigRouting.AcqSync.Source);
  plan.writeStartRoute = isConstantLevel(record.SigRouting.AcqStart.Source);
  if (plan.writeStartRoute) plan.waitMs = startRouteWaitMs(record.SampleRateInfo[0].SampleRate);
  return plan;
}

std::shared_ptr<IfStartStopAcq> createStartStopAcq(int board) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  std::string name;
  if (!readBaseBoardKey(board, "AcqCtrl/StartStop", name)) return nullptr;
  for (const NamedBackend& backend : kBackends)
    if (equalsIgnoreCase(name, backend.name)) return backend.make();
  return nullptr;
}

void registerStartStopAcqBackends() {
  for (const NamedBackend& backend : kBackends)
    backendFactories().startStopAcq.registerType(backend.name, [make = backend.make](int) { return make(); });
}

}  // namespace korva
