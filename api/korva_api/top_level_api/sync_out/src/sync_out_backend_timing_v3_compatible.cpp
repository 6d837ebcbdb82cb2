// The sync-output back end of the timing v3 boards: each connector and mode
// drives one internal signal, which the board description's default
// settings name ("UsedIntSig"); its divider comes from the clock of the
// frequency setting's "Numerator", and the acquisition's start condition
// names the signal of the first continuously running output.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <pugixml.hpp>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "SyncOutBackends.h"
#include "SyncOutShared.h"
#include "SyncSettings.h"
#include "TraceResultLog.h"
#include "xpugi/text.h"

namespace sync_out {
namespace {

// The source value that both AcqSync and AcqStart must hold before a sync output may start the
// acquisition.
constexpr std::uint32_t kSourceLow = 0xF0;

std::string intSigTarget(int board, int signal) {
  return "BoardID" + std::to_string(board) + "/IntSig" + std::to_string(signal);
}

// The whole divisor nearest to clock / frequency (ties to even); nothing
// without clock or when it cannot be formed.
std::optional<std::int64_t> divisorOf(const Prop::Property* frequencyProperty, const RationalScalar& frequency,
                                      Scalar* clockOut = nullptr) {
  const auto clock = detail::numeratorClock(frequencyProperty, frequency);
  // A zero frequency is turned away here, before it can become the divisor of the division below.
  if (!clock || !frequency.isValid() || frequency.numerator() == 0) return std::nullopt;
  const ScalarSteps steps = Scalar::divide(*clock, frequency);
  if (!steps.valid) return std::nullopt;
  // The clock is handed out only together with a divisor; on failure the caller's value stays
  // untouched.
  if (clockOut != nullptr) *clockOut = *clock;
  return steps.count;
}

// Half-way cases to the even neighbour.
std::int64_t halfRoundedToEven(std::int64_t value) {
  // The division truncates toward zero, so an odd value lies between half and the next number away
  // from zero. 7 gives 3, which is odd, and so becomes 4; 5 gives 2, which is even and stays.
  const std::int64_t half = value / 2;
  if (value % 2 == 0) return half;
  return (half % 2 == 0) ? half : half + (value > 0 ? 1 : -1);
}

// The connector's internal signal, or 100010 (logged) when the description
// names none: no route is set for a signal that does not exist.
int usedSignalOrError(int board, int syncInMode, std::uint32_t syncOutMode, const std::string& connector, int& signal) {
  // The output parameter is written in either case, so after an error it holds a negative number
  // and must not be used in a route.
  signal = getUsedIntSig(board, static_cast<std::uint32_t>(syncInMode), syncOutMode, connector);
  if (signal >= 0) return ERR_NONE;
  KORVA_LOG(LogOnError, "no UsedIntSig for {} in sync-out mode {}: {}", connector, syncOutModeName(syncOutMode),
            getErrorConstantText(ERR_INTERNAL_ERROR));
  return ERR_INTERNAL_ERROR;
}

}  // namespace

// The path depends on the modes and the connector only, not on the board. The mode names and the
// canonical connector name must match the spelling in the description, as XPath compares them
// exactly.
std::string makeDefaultSettingsPath(int, std::uint32_t syncInMode, std::uint32_t syncOutMode,
                                    const std::string& connector) {
  return std::string("//AcquisitionProperties/AcqProp/SyncSettings/SyncIn/Mode[@Mode='") + syncInModeName(syncInMode) +
         "']/SyncOut/" + canonicalSyncConnectorName(connector) + "/Mode[@Mode='" + syncOutModeName(syncOutMode) +
         "']/DefaultSettings";
}

// Every failure is answered with -1: bad index, no document, no such node or a text that is no
// int. A negative number in the description passes through as it is, and callers take anything
// below zero as no signal.
int getUsedIntSig(int board, std::uint32_t syncInMode, std::uint32_t syncOutMode, const std::string& connector) {
  if (board < 0 || board >= kBoardPropCount) return -1;
  const pugi::xml_document* document = getBoardMgr().part<BoardDocuments>(board)->getPropertiesXML();
  if (document == nullptr) return -1;
  const std::string path = makeDefaultSettingsPath(board, syncInMode, syncOutMode, connector) + "/UsedIntSig";
  pugi::xpath_node found;
  // The connector becomes part of the query text, and pugixml throws for a query it cannot parse;
  // that counts as no signal.
  try {
    found = document->select_node(path.c_str());
  } catch (const pugi::xpath_exception&) {
    return -1;
  }
  if (!found) return -1;
  const std::string text = xpugi::getText(found);
  // An optional sign and decimal digits, nothing else.
  std::size_t digits = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  // Catches an empty text as well as a lone sign, which the digit loop would let through.
  if (digits == text.size()) return -1;
  for (std::size_t i = digits; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return -1;
  // strtol reports overflow through errno and never clears it, so an older error would otherwise
  // be taken for its own. The int limits matter where long is wider than int.
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (errno != 0 || value < INT_MIN || value > INT_MAX) return -1;
  return static_cast<int>(value);
}

// Has three kinds of answer: a signal such as "IntSig1", "False" when no output starts the
// acquisition, and an empty text when the chosen output has no known signal. The board must be a
// valid index, as it is used directly.
std::string getStartSyncSignal(int board) {
  const BOARD_PROP& record = g_boardProps[board];
  if (record.SigRouting.AcqSync.Source != kSourceLow || record.SigRouting.AcqStart.Source != kSourceLow) return "False";
  // The order is the precedence: with AUX and BNC both running continuously, AUX supplies the
  // signal.
  for (const char* connector : {"AUX", "RJ45", "BNC"}) {
    const BOARD_ACQUISITION_SYNC_OUT_PROP* output = findSyncConnectorProp(board, connector);
    // Only the exact value 1 counts as continuous, so a marker value does not select the output.
    if (output == nullptr || output->ContinuousOutput != 1) continue;
    // The sync-in mode comes from the board's timing state, not from the syncInMode a caller of
    // the back end passed.
    const int signal = getUsedIntSig(board, getBoardTimingState(board).Mode, output->Mode, connector);
    // An output whose signal the description does not name cannot start
    // the acquisition.
    if (signal < 0) return "";
    return "IntSig" + std::to_string(signal);
  }
  return "False";
}

int updateStartCondition(int board) {
  const std::string condition = getStartSyncSignal(board);
  // Only the empty text is an error, and it leaves the route item as it was; "False" is an
  // ordinary value and is set.
  if (condition.empty()) return korva_trace::logResult(ERR_INTERNAL_ERROR);
  return detail::setRouteItem("BoardID" + std::to_string(board) + "/AcqProp", "StartCondition", condition);
}

int setIntSigStartSync(int board, int signal, bool startSync) {
  return detail::setRouteItem(intSigTarget(board, signal), "StartSync", startSync ? "True" : "False");
}

int setIntSigDivider(int board, int signal, const RationalScalar& frequency, const Prop::Property* frequencyProperty) {
  const auto divisor = divisorOf(frequencyProperty, frequency);
  if (!divisor) return korva_trace::logResult(ERR_INTERNAL_ERROR);
  // A frequency above twice the clock has no divisor.
  if (*divisor < 1) return korva_trace::logResult(ERROR_SYNC_OUT_FREQUENCY_TOO_HIGH);
  // The item takes the divisor less one: 1000 Hz from a 10000000 clock has D 10000 and sets
  // Divider 9999 and DivHigh 5000.
  const std::int64_t periods = *divisor - 1;
  const std::string target = intSigTarget(board, signal);
  const int divider = detail::setRouteItem(target, "Divider", std::to_string(periods));
  // DivHigh is written even when Divider failed; both results are merged.
  const int high = detail::setRouteItem(target, "DivHigh", std::to_string(halfRoundedToEven(periods)));
  return mergeErrorCode(mergeErrorCode(ERR_NONE, divider), high);
}

RationalScalar SyncOutBackendTimingV3Compatible::adjustFrequency(const Prop::Property* frequencyProperty,
                                                                 const RationalScalar& requested) {
  Scalar clock;
  const auto divisor = divisorOf(frequencyProperty, requested, &clock);
  // Without a usable divisor the request is reported unchanged, while setupFrequency answers the
  // same case with an error.
  if (!divisor || *divisor < 1) return requested;
  return RationalScalar(clock.numerator() / clock.denominator(), *divisor, requested.unit());
}

int SyncOutBackendTimingV3Compatible::setupFrequency(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode,
                                                     std::string connector, const RationalScalar& frequency,
                                                     const Prop::Property* frequencyProperty) {
  int signal = -1;
  if (const int rc = usedSignalOrError(m_boardno, syncInMode, record.Mode, connector, signal); rc != ERR_NONE)
    return rc;
  const int result = setIntSigDivider(m_boardno, signal, frequency, frequencyProperty);
  // Other positive errors are folded into ERR_INTERNAL_ERROR; only the too-high code reaches the
  // caller as it is, and negative results pass through.
  if (result > 0 && result != ERROR_SYNC_OUT_FREQUENCY_TOO_HIGH) return korva_trace::logResult(ERR_INTERNAL_ERROR);
  return result;
}

int SyncOutBackendTimingV3Compatible::setupContinuousOut(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode,
                                                         std::string connector) {
  int signal = -1;
  if (const int rc = usedSignalOrError(m_boardno, syncInMode, record.Mode, connector, signal); rc != ERR_NONE)
    return rc;
  // StartSync is set in a statement of its own so that it precedes the start condition; the order
  // of function arguments is not fixed. The start condition is worked out from the board's own
  // records, so a change in ContinuousOutput counts there only if this record is the board's
  // entry.
  const int startSync = setIntSigStartSync(m_boardno, signal, record.ContinuousOutput == 0);
  return mergeErrorCode(mergeErrorCode(ERR_NONE, startSync), updateStartCondition(m_boardno));
}

int SyncOutBackendTimingV3Compatible::updateImplicitSettings(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode,
                                                             std::string connector) {
  // Without a frequency nothing is touched, neither StartSync nor the start condition.
  if (!record.Frequency) return ERR_NONE;
  int signal = -1;
  if (const int rc = usedSignalOrError(m_boardno, syncInMode, record.Mode, connector, signal); rc != ERR_NONE)
    return rc;
  const Prop::Property* property =
      findSyncOutFrequencyProperty(m_boardno, static_cast<std::uint32_t>(syncInMode), connector, record.Mode);
  // A missing frequency setting arrives as null and makes the divider fail, but StartSync and the
  // start condition are still set and the results merged.
  int result = setIntSigDivider(m_boardno, signal, *record.Frequency, property);
  result = mergeErrorCode(result, setIntSigStartSync(m_boardno, signal, record.ContinuousOutput == 0));
  return mergeErrorCode(result, updateStartCondition(m_boardno));
}

}  // namespace sync_out
