// The sync-output back end of the chassis controller 2 and its kin: every
// connector's frequency comes from frequency output 1, a fractional divider
// of the clock named by the frequency setting's "Numerator".
#include <boost/rational.hpp>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "SyncOutBackends.h"
#include "SyncOutShared.h"
#include "SyncSettings.h"
#include "TraceResultLog.h"

namespace sync_out {
namespace {

// The divider for the frequency: 311311 below 1 (no whole divisor), 311310
// above the clock, 100010 without clock; nothing is set then.
int setUpDivider(int board, const RationalScalar& frequency, const Prop::Property* frequencyProperty) {
  const auto clockValue = detail::numeratorClock(frequencyProperty, frequency);
  if (!clockValue || !frequency.isValid()) return korva_trace::logResult(ERR_INTERNAL_ERROR);
  const std::uint32_t clock =
      static_cast<std::uint32_t>(clockValue->numerator()) / static_cast<std::uint32_t>(clockValue->denominator());
  const float wanted = static_cast<float>(frequency.numerator()) / static_cast<float>(frequency.denominator());
  if (!(wanted >= 1.0f)) return korva_trace::logResult(ERROR_SYNC_OUT_FREQUENCY_TOO_LOW);
  if (!(wanted < 4294967296.0f) || static_cast<std::uint32_t>(wanted) > clock)
    return korva_trace::logResult(ERROR_SYNC_OUT_FREQUENCY_TOO_HIGH);
  return updateFreqOutdividers(board, calculateDividerParameters(wanted, clock));
}

}  // namespace

RationalScalar SyncOutBackendCC2Compatible::adjustFrequency(const Prop::Property*, const RationalScalar& requested) {
  if (!requested.isValid()) return requested;
  return RationalScalar(requested.numerator() / requested.denominator(), 1, requested.unit());
}

int SyncOutBackendCC2Compatible::setupFrequency(BOARD_ACQUISITION_SYNC_OUT_PROP&, int, std::string,
                                                const RationalScalar& frequency,
                                                const Prop::Property* frequencyProperty) {
  return setUpDivider(m_boardno, frequency, frequencyProperty);
}

int SyncOutBackendCC2Compatible::updateImplicitSettings(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode,
                                                        std::string connector) {
  if (!record.Frequency) return ERR_NONE;
  const Prop::Property* property =
      findSyncOutFrequencyProperty(m_boardno, static_cast<std::uint32_t>(syncInMode), connector, record.Mode);
  return setUpDivider(m_boardno, *record.Frequency, property);
}

int SyncOutBackendCC2Compatible::setupContinuousOut(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int, std::string) {
  return detail::setRouteItem("BoardID" + std::to_string(m_boardno) + "/FreqOut1", "ContinuousOutput",
                              record.ContinuousOutput != 0 ? "True" : "False");
}

}  // namespace sync_out
