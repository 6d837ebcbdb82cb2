// The factory of the sync-output back ends and what they share: the
// fractional divider of frequency output 1, the route item sets, the clock
// a frequency is divided from and the frequency setting of a connector's
// mode in the property model.
#include "SyncOutShared.h"

#include <cmath>
#include <memory>
#include <numeric>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardDocuments.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "SyncOutBackends.h"
#include "SyncSettings.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"

namespace sync_out {

namespace detail {

int setRouteItem(const std::string& target, const std::string& item, const std::string& value) {
  const int result = InternalSetParamStruct_str(target, item, value);
  // A positive result is logged as an error and a negative one as a warning; both go back
  // unchanged, so the caller can merge them.
  if (result != ERR_NONE)
    KORVA_LOG(result > 0 ? LogOnError : LogOnWarning, "{}/{} = {}: {}", target, item, value,
              getErrorConstantText(result));
  return result;
}

std::optional<Scalar> numeratorClock(const Prop::Property* frequencyProperty, const Scalar& frequency) {
  if (frequencyProperty == nullptr) return std::nullopt;
  const Prop::ValueVariant* numerator = frequencyProperty->findAttribute("Numerator");
  if (numerator == nullptr) return std::nullopt;
  Scalar clock;
  // The text is read in the unit of the frequency, so clock and frequency can be divided without
  // converting either.
  if (!parseRationalScalarChecked(numerator->toString(), unitName(frequency.unit()), clock) || !clock.isValid())
    return std::nullopt;
  return clock;
}

}  // namespace detail

std::shared_ptr<IfSyncOutBackend> createSyncOutBackend(int board) {
  // The index is checked before the description is read, so a board outside the table gives null
  // without a lookup.
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  std::string name;
  const bool present = readBaseBoardKey(board, "AcqCtrl/SyncOut", name);
  return backendFactories().syncOutBackend.create(board, present, name);
}

void registerSyncOutBackends() {
  auto& factory = backendFactories().syncOutBackend;
  // The names are registered in lower case; a description may still write "TimingV3Compatible".
  factory.registerType("timingv3compatible", [](int board) -> std::shared_ptr<IfSyncOutBackend> {
    return std::make_shared<SyncOutBackendTimingV3Compatible>(board);
  });
  factory.registerType("cc2compatible", [](int board) -> std::shared_ptr<IfSyncOutBackend> {
    return std::make_shared<SyncOutBackendCC2Compatible>(board);
  });
  factory.registerType("bresk", [](int board) -> std::shared_ptr<IfSyncOutBackend> {
    return std::make_shared<SyncOutBackendBRESKCompatible>(board);
  });
}

// Splits clock / frequency into a whole divider and a reduced remainder fraction. For 12800000 and
// 44100 the divider is 290 with 11000 left; 44100 / 11000 gives interval 4, and with the common
// factor 100 removed the denominator is 110 and the numerator 441 % 110 = 1.
DividerParameters calculateDividerParameters(float frequency, std::uint32_t clock) {
  KORVA_LOG(LogDeveloperDebug, "calculateDividerParameters:  float wanted_frequency = {:f},", frequency);
  DividerParameters p;
  p.clock = clock;
  // Written as negated comparisons so that NaN is refused too. The range keeps the cast below
  // defined and b at 1 or more; outside it only the clock is filled in.
  if (!(frequency >= 1.0f) || !(frequency < 4294967296.0f)) return p;
  // The fraction of the frequency is dropped here: 7.9 is divided as 7.
  const auto b = static_cast<std::uint32_t>(frequency);
  p.divider = clock / b;
  const std::uint32_t c = clock % b;
  // An even division has no fraction to set, and c divides below, so it must not be zero there.
  if (c == 0) return p;
  const std::uint32_t g = std::gcd(b, c);
  p.interval = b / c;
  p.denominator = c / g;
  p.numerator = (b / g) % p.denominator;
  return p;
}

int updateFreqOutdividers(int board, const DividerParameters& parameters) {
  const std::string target = "BoardID" + std::to_string(board) + "/FreqOut1";
  int result = ERR_NONE;
  // All four items are written even when one fails; the results are merged.
  for (const auto& [item, value] : {std::pair{"Divider", parameters.divider},
                                    {"ClkInterval", parameters.interval},
                                    {"ClkDenom", parameters.denominator},
                                    {"ClkNum", parameters.numerator}})
    result = mergeErrorCode(result, detail::setRouteItem(target, item, std::to_string(value)));
  return result;
}

const Prop::Property* findSyncOutFrequencyProperty(int board, std::uint32_t syncInMode, const std::string& connector,
                                                   std::uint32_t syncOutMode) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  const auto model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  if (!model) return nullptr;
  const Prop::Property* level = model->findAcqProperty("SyncSettings");
  // Walks down one level per name, for example SyncIn, Disable, SyncOut, BNC, Frequency,
  // Frequency: the first "Frequency" is the sync-out mode, the second the setting itself. A
  // missing level ends the walk with null. The result points into the board's model and does not
  // keep it alive.
  for (const std::string& name : {std::string("SyncIn"), std::string(syncInModeName(syncInMode)),
                                  std::string("SyncOut"), std::string(canonicalSyncConnectorName(connector)),
                                  std::string(syncOutModeName(syncOutMode)), std::string("Frequency")}) {
    if (level == nullptr) return nullptr;
    level = Prop::findOrNull(&level->subProperties, name);
  }
  return level;
}

}  // namespace sync_out
