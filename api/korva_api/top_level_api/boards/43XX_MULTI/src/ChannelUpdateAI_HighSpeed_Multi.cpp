// The AI channel updater of the 43XX_MULTI boards: the channel programming,
// the excitation and PWM, and the expander fill functions. The IIR stages,
// the analog low-pass and the delay compensation are in
// AiFilters43xxMulti.cpp.
#include "ChannelUpdateAI_HighSpeed_Multi.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "AiPropertyNodes.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardRegisters.h"
#include "CalAccess.h"
#include "CalFacet.h"
#include "DualDacExcitationHandler.h"
#include "ErrorMerge.h"
#include "FrontEnd43xx.h"
#include "HardwareChecksCommon.h"
#include "HsMultiCodes.h"
#include "HwTestFacet.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "LinTable.h"
#include "Linearization.h"
#include "OnBoardChips.h"
#include "SharedHelpers.h"
#include "SpecialCorrections.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "WaitClock.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

using namespace hs_multi_codes;

constexpr std::uint32_t kFeatureIirConfiguration = 1u << 9;
constexpr int kPwmLowHalf = 0xEC;
constexpr int kPwmHighHalf = 0xF0;
// Codes above this value are reached in two writes by updateChannel; 37 itself and lower codes are
// written directly.
constexpr std::uint8_t kPwmStep = 37;
constexpr std::uint32_t kPwmStepSettleMs = 10;
constexpr std::uint32_t kImpedance1M = 2;
constexpr std::uint32_t kVolt = 0x00010000u;
constexpr std::uint32_t kMilliampere = 0x21003u;
constexpr std::uint32_t kMicroampere = 0x21006u;
constexpr std::uint32_t kCurrentKind = 0x00020000u;
// Budgets are volts times milliamperes, that is milliwatts. At 24 V, 1000 allows about 41.7 mA and
// 650 about 27.1 mA.
constexpr float kBudget24V = 1000.0f;
constexpr float kBudgetDefault = 650.0f;
constexpr float kMaxCurrentMa = 100.0f;

bool isAdapterMode(const BOARD_AI_CHANNEL_PROP& record) { return isSpecialAIMode(modeOf(record)); }

// Some described AI channel of the board matches.
template <class Predicate>
bool anyChannel(int board, Predicate predicate) {
  // An invalid board number counts as "no channel matches", so callers need no check of their own.
  if (board < 0 || board >= kBoardPropCount) return false;
  const BOARD_PROP& record = g_boardProps[board];
  // The declared count is capped at the size of the record's channel array, so a larger count
  // cannot run past its end.
  const std::uint32_t count = std::min<std::uint32_t>(record.FeatureInfo.Declared.AI, kRecordChannels);
  for (std::uint32_t i = 0; i < count; ++i)
    if (predicate(record.AiChnProp[i])) return true;
  return false;
}

// The range nodes of the channel; its AC coupling leaves the smallest
// range out.
HWRangeNodes determineHWRangeNodes(int board, int channel, const BOARD_AI_CHANNEL_PROP& record,
                                   cal::IfCalAccess* access) {
  // The coupling comes from the same function that decides bit 19 in fillACCoupling, so the range
  // choice and the coupling relay cannot disagree.
  return hwRangeNodes43xx(board, channel, access, determineCoupling(board, channel, record).code == 1);
}

// Bits 11..8: the input switches by mode and input type; nullopt leaves
// them.
std::optional<unsigned> inputSwitches(const BOARD_AI_CHANNEL_PROP& record) {
  // Bit 0 of the returned value goes to image bit 8 and bit 3 to bit 11, so 0x9 sets bits 11 and
  // 8. A returned 0 clears all four switches, whereas nullopt keeps what the image already holds;
  // the two are not interchangeable.
  const std::uint32_t type = inputType(record);
  if (isAdapterMode(record)) return 0u;
  switch (modeOf(record)) {
    case kCalibration:
    case kVoltage:
    case kCan:
      return 0u;
    case kResistance:
    case kRtd:
      return type == k3Wire ? 0x1u : 0u;
    case kIepe:
      return (type == kIepeBias || type == kIepeCurrent) ? 0xFu : 0u;
    case kBridge:
      switch (type) {
        case kShort:
          return 0x9u;
        case kBrFull:
        case kBrFull5W:
          return 0u;
        case kBrHalf:
        case kBrHalf4W:
        case kBrQuarter3W:
        case kBrQuarter4W:
          return 0x8u;
        case kCompletionVoltage:
          return 0x6u;
        case kLineVoltageDrop:
          return 0x4u;
        default:
          return std::nullopt;
      }
    case kCurrent:
      if (type == kShort || type == kInput) return 0xFu;
      if (type == kCurrLoop) return 0x6u;
      return std::nullopt;
    case kPotentiometer:
      return 0x8u;
    case kExcCurrentMonitor:
    case kExcVoltMonitor:
      return 0xFu;
    default:
      return std::nullopt;
  }
}

// Bit 15: the 1 MOhm input.
int fill1MOhmInputResistance(int board, int channel, const BOARD_AI_CHANNEL_PROP& record, std::bitset<24>& image) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                           "paramupdateai::fill1MOhmInputResistance", board, channel);
  const bool oneMeg = (record.InputImpedance & 0xFFFF) == kImpedance1M;
  if (isAdapterMode(record)) {
    image[15] = false;
    return 0;
  }
  switch (modeOf(record)) {
    case kCalibration:
    case kRtd:
    case kExcCurrentMonitor:
    case kExcVoltMonitor:
    case kCan:
      image[15] = false;
      return 0;
    case kVoltage:
      // The two ranges with index 0 and 1 use the 1 MOhm input whatever impedance is asked for.
      // The index must be current, which is why updateChannel stores the new range nodes in the
      // record before it fills this image.
      image[15] = record.RangeDefNode.Index == 0 || record.RangeDefNode.Index == 1 || oneMeg;
      return 0;
    case kResistance:
    case kBridge:
    case kCurrent:
    case kPotentiometer:
      image[15] = oneMeg;
      return 0;
    case kIepe:
      image[15] = inputType(record) != kIepeBias;
      return 0;
    default:
      // An unknown mode still gets a defined bit, and the error tells the caller that the setting
      // was not understood.
      image[15] = false;
      return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
}

// Bit 16.
void fillInputReturn(const BOARD_AI_CHANNEL_PROP& record, bool channelIsZero, std::bitset<24>& image) {
  const std::uint32_t type = inputType(record);
  if (isAdapterMode(record)) {
    image[16] = true;
    return;
  }
  switch (modeOf(record)) {
    case kCalibration:
    case kVoltage:
      // For a shorted input or the calibration source the bit is set on channel 0 alone. For the
      // other types it does not depend on the channel: clear for kInput and kExtRef, set for the
      // rest.
      if (type == kShort || type == kCalSource)
        image[16] = channelIsZero;
      else
        image[16] = !(type == kInput || type == kExtRef);
      return;
    case kResistance:
    case kRtd:
    case kBridge:
    case kPotentiometer:
    case kExcCurrentMonitor:
    case kExcVoltMonitor:
      image[16] = true;
      return;
    case kIepe:
    case kCan:
      image[16] = false;
      return;
    case kCurrent:
      image[16] = type == kCurrLoop;
      return;
    default:
      // An unlisted mode leaves bit 16 as the image had it and reports nothing;
      // fill1MOhmInputResistance already returns an error for modes it does not know.
      return;
  }
}

// Bit 19 by the coupling.
int fillACCoupling(int board, int channel, const BOARD_AI_CHANNEL_PROP& record, std::bitset<24>& image) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "paramupdateai::fillACCoupling",
                                           board, channel);
  const Coupling coupling = determineCoupling(board, channel, record);
  // When the filter value is invalid the coupling code is 0, so bit 19 is cleared and the error
  // still goes out through the result.
  if (coupling.code == 0 || coupling.code == 1) image[19] = coupling.code == 1;
  return korva_trace::logResult(trace, coupling.result);
}

// Bits 22..20: the completion resistor, code 7 - node ID; 111 without one.
int fillQuarterbridgeCompletion(int board, int channel, const BOARD_AI_CHANNEL_PROP& record, std::bitset<24>& image) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                           "paramupdateai::fillQuarterbridgeCompletion", board, channel);
  const std::uint32_t mode = modeOf(record);
  const std::uint32_t type = inputType(record);
  // Code 7 is the resting value, so all three bits are set unless a valid node is found. Node 2
  // gives 7 - 2 = 5, binary 101: bits 22 and 20 set, bit 21 clear. Node 0 gives 7, the same
  // pattern as no resistor.
  unsigned code = 7;
  int result = 0;
  XMLNodeMatch node;
  bool looked = false;
  if (mode == kBridge &&
      (type == kBrQuarter3W || type == kBrQuarter4W || type == kCompletionVoltage || type == kLineVoltageDrop)) {
    // The return code of the lookup is only logged; the range check on node.id below decides
    // between a code and an error.
    korva_trace::logResult(trace, GetBridgeResNode(board, channel, &node));
    looked = true;
  } else if (mode == kCurrent && type == kCurrLoop) {
    // For the current loop the resistor is chosen by the shunt value in the record, not by the
    // channel's bridge setting.
    korva_trace::logResult(trace, GetBridgeResNodeForValue(board, record.ShuntResistance, &node));
    looked = true;
  }
  if (looked) {
    // An ID outside 0..7 would not fit three bits. The code then stays 7, so the bits read "no
    // resistor" and the error is returned.
    if (node.id >= 0 && node.id <= 7)
      code = 7u - static_cast<unsigned>(node.id);
    else
      result = korva_trace::logResult(trace, ERROR_AI_BRIDGERESISTANCE_NOT_VALID);
  }
  image[22] = (code & 4u) != 0;
  image[21] = (code & 2u) != 0;
  image[20] = (code & 1u) != 0;
  return result;
}

// The PWM byte of a channel: one byte lane of 0xEC (half 0) or 0xF0 (half
// 1). The other lanes belong to other channels: without the register's
// value nothing is written (100102); a failed write gives 100010.
int setPwm(int board, const hs_multi::location_info& location, std::uint8_t pwm) {
  korva_trace::PwmTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "paramupdateai::setPwm", board,
                              location.hw_channel_a_h, location.location, pwm);
  // Each register holds four channels, one byte each. The half picks the register and the location
  // modulo 4 the byte, so location 6 uses lane 2.
  const int offset = location.hw_channel_a_h == 0 ? kPwmLowHalf : kPwmHighHalf;
  std::uint32_t word = 0;
  if (!RtReadRegisterChecked(board, 1, offset, word)) return korva_trace::logResult(trace, ERROR_REGISTER_READ_FAILED);
  word = insertByte(word, static_cast<unsigned>(location.location % 4), pwm);
  if (!RtWriteRegister(board, 1, offset, word)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

// The interpolation memory of a channel sits at its location.
class MappingInterpolatorUpdater final : public KorvaLinearization::TableBaseLinearization::Updater {
 public:
  explicit MappingInterpolatorUpdater(bool eightChannel) : eightChannel_(eightChannel) {}
  // Needs a channel that has a route, as it has no error path of its own. updateChannel has made
  // that check before it hands this object to the linearization.
  int mapHWChannel(int, int channel, int& hwChannel) override {
    hwChannel = hs_multi::getLocationInfo(eightChannel_, channel).location;
    return 0;
  }

 private:
  bool eightChannel_;
};

}  // namespace

namespace hs_multi_codes {

// Decides between DC (code 0) and AC (code 1) from up to three sources in turn: adapter modes and
// unsupported filters are DC, "auto" follows the IIR high-pass value, and anything else is looked
// up as a filter node. The range choice, bit 19 and isHighPassActive all rely on this one answer.
Coupling determineCoupling(int board, int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "paramupdateai::determineCoupling",
                                           board, channel);
  if (isAdapterMode(record) || isMarker(record.HPFilterVal, kMarkerNotSupported)) return {0, 0};
  if (isMarker(record.HPFilterVal, kMarkerAuto)) {
    const float hp = record.HPIIRFilterVal;
    // Markers are stored in the same field as real frequencies, so they are ruled out besides the
    // test for a positive value. A high-pass of 10.0 gives AC; 0.0 or a marker gives DC.
    return {!isMarker(hp, kMarkerF200) && !isMarker(hp, kMarkerNotSupported) && hp > 0.0f ? 1 : 0, 0};
  }
  XMLNodeMatch node;
  const int result = korva_trace::logResult(trace, GetHPFFilterNode(board, channel, &node));
  if (node.id == 1) return {0, result};
  if (node.id == 2) return {1, result};
  // A node other than 1 or 2 falls back to DC, and this error replaces the lookup's own result.
  return {0, ERROR_AI_HPFILTER_VAL_NOT_VALID};
}

}  // namespace hs_multi_codes

// Looks for a completion voltage that an earlier mode check measured and passed. A missing
// document, no matching entry and a value that is not a voltage all give nullopt, which
// updateShuntDac hands to calculateShunt as "not measured". A result is always in volts.
std::optional<VALUEUNIT> readCompletionVoltage(int board, int channel) {
  const auto document = std::dynamic_pointer_cast<CheckDocument>(
      getChannelResult(getBoardMgr().part<BoardFacetAccess>(board)->getCompletionVoltageResults(), channel));
  if (!document) return std::nullopt;
  const std::string query = fmt::format(
      "Check[@Target='AI{}'][@Type='Mode Check']/*[starts-with(name(), 'ID')][@Device='CompletionVoltage']"
      "[@Passed='True']/CompletionVoltage/@RawMeas",
      channel);
  const pugi::xpath_node found = document->document.select_node(query.c_str());
  if (!found) return std::nullopt;
  const VALUEUNIT measured = parseValueUnit(found.attribute().value());
  if (unitKind(measured) != kVolt) return std::nullopt;
  return convertValueUnit(measured, kVolt);
}

float excitationPowerBudget(const BOARD_AI_CHANNEL_PROP& record) {
  const VALUEUNIT excitation{record.Excitation, record.ExcitationUnit};
  // An excitation given as a current has no voltage to compare, so it gets the default budget.
  if (unitKind(excitation) != kVolt) return kBudgetDefault;
  // Compared in volts: "24000 mV" is the same supply as "24 V".
  return convertValueUnit(excitation, kVolt).Val == 24.0f ? kBudget24V : kBudgetDefault;
}

// The current limit is the budget divided by the voltage, capped at 100 mA. With 650, 10 V gives
// 65 mA, while 6 V would give 108 mA and is cut to 100. On a wrong unit current is left unchanged.
int maxCurrentForVoltage(const VALUEUNIT& voltage, VALUEUNIT& current, float budget) {
  if (unitKind(voltage) != kVolt) return ERR_INTERNAL_ERROR;
  const float volts = convertValueUnit(voltage, kVolt).Val;
  // The supply delivers at most 100 mA at any voltage.
  const float milliamperes = volts <= 5.0f ? kMaxCurrentMa : std::min(kMaxCurrentMa, budget / volts);
  current = VALUEUNIT{milliamperes, kMilliampere};
  return 0;
}

// Picks the highest of 24, 10 and 5 V at which the budget still covers the current. With 650 that
// is 24 V up to about 27.1 mA, 10 V up to 65 mA and 5 V above. It is the reverse of
// maxCurrentForVoltage, so both must be given the same budget.
int voltageForCurrent(const VALUEUNIT& current, VALUEUNIT& voltage, float budget, float limitVolts) {
  if (unitKind(current) != kCurrentKind) return ERR_INTERNAL_ERROR;
  const float milliamperes = convertValueUnit(current, kMilliampere).Val;
  float volts = 5.0f;
  if (milliamperes <= budget / 24.0f)
    volts = 24.0f;
  else if (milliamperes <= budget / 10.0f)
    volts = 10.0f;
  // The limit is applied after the choice: 20 mA with a limit of 15 V gives 15 V, not the next
  // lower step of 10 V.
  voltage = VALUEUNIT{std::min(volts, limitVolts), kVolt};
  return 0;
}

ChannelUpdateAI_HighSpeed_Multi::ChannelUpdateAI_HighSpeed_Multi(int board)
    : Ai43xxUpdaterBase(board),
      eightChannel_(hs_multi::isEightChannelBoard(board)),
      deviceUpdater_(board),
      shuntCalculator_(kMicroampere, "AI_BridgeShunt", "BridgeShunt"),
      iepeCalculator_(kMilliampere, "AI_IEPEExcCur", "IEPEExcCur"),
      m_was_low_current(8, false) {}

ChannelUpdateAI_HighSpeed_Multi::~ChannelUpdateAI_HighSpeed_Multi() = default;

// Fetched anew on each call and possibly null. Callers test the pointer or go through addressable
// first.
BOARD_PROP* ChannelUpdateAI_HighSpeed_Multi::boardRecord() const {
  return getBoardMgr().part<BoardIdentity>(board_)->getRawBoard();
}

// Once this returns true, updateChannel and finalizeUpdate use the record without a further null
// check, so both conditions belong here.
bool ChannelUpdateAI_HighSpeed_Multi::addressable(int channel) const {
  return boardRecord() && hs_multi::hasRoute(eightChannel_, channel);
}

int ChannelUpdateAI_HighSpeed_Multi::initFromBoard() {
  const BOARD_PROP* record = boardRecord();
  // A feature set of all ones is sorted out separately, because bit 9 is set in it too and would
  // pass the mask test. A board without the feature is no error and returns 0.
  if (!record || record->TypeInfo.FeatureSet == 0xFFFFFFFFu ||
      (record->TypeInfo.FeatureSet & kFeatureIirConfiguration) == 0)
    return 0;
  return readIirConfiguration();
}

// Writes the gain into the board record. It starts from 1.0 on each call, so a gain from an
// earlier mode does not remain after a mode change.
int ChannelUpdateAI_HighSpeed_Multi::updateSpecialGain(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateSpecialGain", channel);
  BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  BOARD_AI_CHANNEL_PROP& prop = record->AiChnProp[channel];
  float gain = 1.0f;
  switch (modeOf(prop)) {
    case kResistance:
    case kRtd:
      // The three-wire return measures the drop of both leads.
      if (inputType(prop) == k3Wire) gain = 2.0f;
      break;
    case kCurrent:
      gain = GetSpecialGainCurrentShunt(board_, channel);
      break;
    case kExcCurrentMonitor:
      gain = GetSpecialGainExcCurMon(board_, channel);
      break;
    case kExcVoltMonitor:
      gain = GetSpecialGainExcVoltMon(board_, channel);
      break;
    default:
      break;
  }
  prop.SpecialGain = gain;
  return 0;
}

int ChannelUpdateAI_HighSpeed_Multi::updateSpecialOffset(int channel) {
  BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  BOARD_AI_CHANNEL_PROP& prop = record->AiChnProp[channel];
  const std::uint32_t mode = modeOf(prop);
  // Modes other than the two monitors get 0, which clears an offset left from an earlier monitor
  // setting.
  prop.SpecialOffset = mode == kExcCurrentMonitor ? GetSpecialOffsetExcCurMon(board_, channel)
                       : mode == kExcVoltMonitor  ? GetSpecialOffsetExcVoltMon(board_, channel)
                                                  : 0.0f;
  return 0;
}

// Stores the shunt resistance that goes with the requested target. Records in other modes are left
// untouched.
int ChannelUpdateAI_HighSpeed_Multi::updateShuntResistance(BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                      "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateShuntResistance");
  if (modeOf(record) != kBridge) return 0;
  // A shorted input has no bridge to detune.
  if (inputType(record) == kShort) {
    record.ShuntResistance = VALUEUNIT{static_cast<float>(kMarkerNotSupported), UNIT_NONE_MARKER};
    return 0;
  }
  // No measured completion voltage is used here; updateShuntDac repeats the calculation with the
  // measured one when it sets the DAC.
  const ShuntCalculation shunt = calculateShunt(record, std::nullopt);
  record.ShuntResistance = shunt.resistance;
  // Results other than the adjustment warning return 0, though the resistance has been stored. The
  // target is overwritten only when it was limited, so that the record shows the value really
  // used.
  if (shunt.code != WARNING_AI_SHUNTRESISTANCE_ADJUSTED) return 0;
  record.ShuntTarget = shunt.usedTarget;
  KORVA_TRACE_LOG(trace, LogOnWarning, "The shunt target was limited to what the circuit reaches");
  return korva_trace::logResult(trace, WARNING_AI_SHUNTRESISTANCE_ADJUSTED);
}

bool ChannelUpdateAI_HighSpeed_Multi::isHighPassActive(int channel) {
  const BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kRecordChannels) return false;
  return determineCoupling(board_, channel, record->AiChnProp[channel]).code == 1;
}

// Works out the DAC codes for supply voltage and current but writes no hardware; updateChannel
// does that. currentTag tells it whether the current lies in the low range, which sets bit 23 and
// the order of the writes.
int ChannelUpdateAI_HighSpeed_Multi::updateExcitation(int channel, const BOARD_AI_CHANNEL_PROP& record,
                                                      ExcVals& voltage, ExcVals& current, int& currentTag) {
  const float budget = excitationPowerBudget(record);
  // The inner function outlives this call, so it takes both budget and volts by value; a reference
  // to volts would dangle.
  const auto limit = [budget](float volts) {
    return [budget, volts](const VALUEUNIT& in, VALUEUNIT& out) { return voltageForCurrent(in, out, budget, volts); };
  };
  const auto maxCurrent = [budget](const VALUEUNIT& in, VALUEUNIT& out) {
    return maxCurrentForVoltage(in, out, budget);
  };
  const DualDacExcitationHandler handler24(limit(24.0f), maxCurrent);
  const std::uint32_t mode = modeOf(record);
  const std::uint32_t type = inputType(record);
  int voltageTag = 0;
  if (mode == kCan) {
    // CAN uses a fixed supply of 24 V and 20 mA in place of the record's excitation. The current
    // is set even if the voltage step reports an error, and both results are merged.
    const int r = handler24.GetExcitationDACValues_Volt(board_, channel, VALUEUNIT{24.0f, kVolt}, true, voltage,
                                                        current, voltageTag, currentTag);
    return mergeErrorCode(mergeErrorCode(0, r),
                          handler24.GetExcitationDACValues_Current(board_, channel, VALUEUNIT{20.0f, kMilliampere},
                                                                   true, voltage, current, voltageTag, currentTag));
  }
  // An unused channel is driven to 0 V. CAN is tested earlier, so its supply does not depend on
  // Used.
  if (record.Used == 0)
    return handler24.GetExcitationDACValues_Volt(board_, channel, VALUEUNIT{0.0f, kVolt}, false, voltage, current,
                                                 voltageTag, currentTag);
  if (mode == kIepe) {
    if (type == kInput || type == kIepeBias || type == kIepeCurrent) {
      // IEPE feeds a current only, so the voltage and its DAC code are set to 0. The calculator's
      // own tag is dropped and currentTag stays 0, so these types never count as low current.
      voltage = ExcVals{VALUEUNIT{0.0f, kVolt}, 0};
      currentTag = 0;
      int tag = 0;
      return iepeCalculator_.calculateDac(board_, channel, VALUEUNIT{record.Excitation, record.ExcitationUnit}, current,
                                          tag);
    }
    if (type == kIepeTedsScan)
      return handler24.GetExcitationDACValues_Volt(board_, channel, VALUEUNIT{3.0f, kVolt}, false, voltage, current,
                                                   voltageTag, currentTag);
    KORVA_LOG(LogOnError, "Board {} AI{}: IEPE input type {} has no excitation", board_, channel, type);
    return ERR_INTERNAL_ERROR;
  }
  if (mode == kResistance || mode == kRtd) {
    // Resistance and RTD modes stop at 15 V: a current of 10 mA would otherwise select 24 V.
    const DualDacExcitationHandler handler15(limit(15.0f), maxCurrent);
    return handler15.GetExcitationDACValues(board_, channel, voltage, current, voltageTag, currentTag);
  }
  return handler24.GetExcitationDACValues(board_, channel, voltage, current, voltageTag, currentTag);
}

// The DAC is written on every call, also when no shunt is wanted. It then gets the code of an
// untouched ExcVals, so the code of an earlier shunt does not stay in place.
int ChannelUpdateAI_HighSpeed_Multi::updateShuntDac(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  ExcVals shunt;
  int result = 0;
  if (modeOf(record) == kBridge && record.ShuntType == 0) {
    // With a measured completion voltage the shunt current is based on it; without one
    // calculateShunt gets nullopt.
    const ShuntCalculation calculation = calculateShunt(record, readCompletionVoltage(board_, channel));
    if (calculation.code != WARNING_AI_SHUNTRESISTANCE_NOT_USED) {
      int tag = 0;
      result = shuntCalculator_.calculateDac(board_, channel, calculation.current, shunt, tag);
    }
  }
  // A shunt current that never reached its DAC is reported.
  return mergeErrorCode(result,
                        deviceUpdater_.updateMCP4725(hs_multi::getChannelRoute(eightChannel_, channel), shunt.dac));
}

// Programs one channel from its record, in an order that matters: control bits, excitation values,
// supply, expanders, filters, linearization, control bits again. Errors are merged and the later
// steps still run, so a failure in one part does not leave the rest on old settings. Only a
// channel without a route stops at once.
int ChannelUpdateAI_HighSpeed_Multi::updateChannel(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateChannel", channel);
  // A channel beyond the variant has no multiplexer port or FPGA location
  // of its own; it would reach another channel's.
  if (!addressable(channel)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  // A reference, not a copy: the range nodes found below are stored here and read again by the
  // fill functions.
  BOARD_AI_CHANNEL_PROP& record = boardRecord()->AiChnProp[channel];
  const hs_multi::ChannelRoute route = hs_multi::getChannelRoute(eightChannel_, channel);
  const hs_multi::location_info location = hs_multi::getLocationInfo(eightChannel_, channel);
  // The channel's control bits in the base-board expander: a failed write
  // is reported, not taken as done.
  int result = korva_trace::logResult(trace, setChannelControlBitsTCA6424(board_, channel, 1, 1));

  ExcVals voltage;
  ExcVals current;
  int currentTag = 0;
  result = logMerge(trace, result, updateExcitation(channel, record, voltage, current, currentTag));
  result = logMerge(trace, result, updateShuntDac(channel, record));

  const bool lowCurrent = currentTag != 0;
  const bool wasLow = m_was_low_current[static_cast<std::size_t>(channel)];
  // Leaving the low range, the current DAC is written before bit 23 is cleared; in the other three
  // cases bit 23 is written first and the DAC after it. Exactly one of the two updateAD5667 calls
  // runs.
  const bool dacFirst = wasLow && !lowCurrent;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Excitation current was low? bool m_was_low_current = '{}'",
                  wasLow ? "yes" : "no");
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Excitation current is low now? bool is_low_current = '{}'",
                  lowCurrent ? "yes" : "no");
  // wasLow has to be read before this line, which replaces the flag with the state for the next
  // update.
  m_was_low_current[static_cast<std::size_t>(channel)] = lowCurrent;
  if (dacFirst) result = logMerge(trace, result, deviceUpdater_.updateAD5667(route, voltage.dac, current.dac));

  const std::uint8_t pwm = hs_multi::voltageToPwmCode(voltage.excitation);
  // Code 50 is written as 37, then after 10 ms as 50. Code 37 or less needs one write.
  if (pwm > kPwmStep) {
    // The supply steps up to its out-of-range code over the last step.
    result = logMerge(trace, result, setPwm(board_, location, kPwmStep));
    korva::waitClock().sleepMs(kPwmStepSettleMs);
  }
  result = logMerge(trace, result, setPwm(board_, location, pwm));

  result =
      logMerge(trace, result,
               deviceUpdater_.updateTCA6408_2(
                   route, [&](std::bitset<8>& image) { return fillTCA6408_2(record, channel == 0, image); }, false));

  // access must stay in scope until the 24-bit expander is written, because the fill function
  // receives the raw pointer.
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board_)->getBackends();
  const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;
  const HWRangeNodes nodes = determineHWRangeNodes(board_, channel, record, access.get());
  // Stored before the 24-bit image is filled: fill1MOhmInputResistance reads the range index from
  // the record and would otherwise decide by the previous range.
  record.RangeDefNode = nodes.rangeDef;
  record.BaseCalRangeNode = nodes.baseCal;
  result = logMerge(trace, result,
                    deviceUpdater_.updateTCA6424(
                        route,
                        [&](std::bitset<24>& image) {
                          return fillTCA6424(channel, record, currentTag == 1, channel == 0, access.get(), image);
                        },
                        false));
  // The usual place of the DAC write, after bit 23 has been set for the new current range.
  if (!dacFirst) result = logMerge(trace, result, deviceUpdater_.updateAD5667(route, voltage.dac, current.dac));
  result = logMerge(trace, result, updateDigitalFilters(channel));

  const pugi::xml_document* properties = getBoardMgr().part<BoardDocuments>(board_)->getPropertiesXML();
  const pugi::xml_node root = properties ? properties->document_element() : pugi::xml_node();
  // The table the range conversion fitted to the channel (thermocouple
  // modes); a copy, as the conversion may replace the kept one.
  MappingInterpolatorUpdater linearization(eightChannel_);
  const lintable_t table = getBoardMgr().part<BoardFacetAccess>(board_)->facet<CalFacet>().channelLinTable(channel);
  result = logMerge(trace, result, linearization.update(table, root, record, board_, channel));

  // Closes the bracket opened at the start: the bit set to 1 there goes back to 0, except for a
  // CAN channel, which keeps it.
  return logMerge(trace, result, setChannelControlBitsTCA6424(board_, channel, 1, modeOf(record) == kCan ? 1 : 0));
}

// The reference bits on channel 0's expander depend on the input types of all declared channels.
// They are worked out once more here from the records as they now stand, since a channel changed
// after channel 0 would otherwise not be reflected.
int ChannelUpdateAI_HighSpeed_Multi::finalizeUpdate() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::finalizeUpdate");
  if (!addressable(0)) return 0;
  BOARD_AI_CHANNEL_PROP& record = boardRecord()->AiChnProp[0];
  return korva_trace::logResult(trace,
                                deviceUpdater_.updateTCA6408_2(
                                    hs_multi::getChannelRoute(eightChannel_, 0),
                                    [&](std::bitset<8>& image) { return fillTCA6408_2(record, true, image); }, false));
}

// Fills bits 4 to 6 and leaves the others alone, among them bit 7, the CAN termination. Only
// channel 0 carries the reference route in bits 4 and 5; the other channels clear both.
int ChannelUpdateAI_HighSpeed_Multi::fillTCA6408_2(const BOARD_AI_CHANNEL_PROP& record, bool channelIsZero,
                                                   std::bitset<8>& image) {
  korva_trace::BoardnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::fillTCA6408_2", board_);
  const bool can = modeOf(record) == kCan;
  if (!channelIsZero) {
    image[5] = image[4] = false;
    image[6] = can;
    return 0;
  }
  // A shorted bridge is not counted, since it is shorted by its own input switches (0x9 in
  // inputSwitches) and needs no shared reference route.
  const bool anyShort =
      anyChannel(board_, [](const BOARD_AI_CHANNEL_PROP& c) { return inputType(c) == kShort && modeOf(c) != kBridge; });
  const bool anyCalSource =
      anyChannel(board_, [](const BOARD_AI_CHANNEL_PROP& c) { return inputType(c) == kCalSource; });
  const bool anyExtRef = anyChannel(board_, [](const BOARD_AI_CHANNEL_PROP& c) { return inputType(c) == kExtRef; });
  // One reference route at a time.
  if (int{anyShort} + int{anyCalSource} + int{anyExtRef} > 1) {
    KORVA_TRACE_LOG(trace, LogOnError, "Board {}: more than one of \"Short\", \"CalSource\" and \"ExtRef\" in use",
                    board_);
    return korva_trace::logResult(trace, ERROR_AI_INPUTTYPE_NOT_VALID);
  }
  // Short has no bit of its own: it is the state with bits 4 and 5 both clear, the same as with no
  // reference in use.
  image[4] = anyExtRef;
  image[5] = anyCalSource;
  image[6] = can;
  return 0;
}

// Builds the 24-bit image from the record, each helper filling its own bits and leaving the others
// alone. An error in one part is merged and the remaining bits are still filled. record must
// already hold the range nodes for the present settings.
int ChannelUpdateAI_HighSpeed_Multi::fillTCA6424(int channel, const BOARD_AI_CHANNEL_PROP& record, bool lowCurrent,
                                                 bool channelIsZero, cal::IfCalAccess*, std::bitset<24>& image) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::fillTCA6424", board_,
                                           channel);
  const std::uint32_t mode = modeOf(record);
  const std::uint32_t type = inputType(record);
  // A two-bit selector for bits 1 and 0: IEPE bias gives 3 and sets both, the voltage monitor
  // gives 2 and sets bit 1 alone, and other modes clear both.
  unsigned supply = 0;
  if (mode == kIepe && type == kIepeBias)
    supply = 3;
  else if (mode == kExcCurrentMonitor)
    supply = 1;
  else if (mode == kExcVoltMonitor)
    supply = 2;
  image[1] = (supply & 2u) != 0;
  image[0] = (supply & 1u) != 0;
  image[2] = record.Used == 1;
  image[3] = mode == kIepe && type != kIepeTedsScan;
  int result = fillRange(board_, channel, record, image);
  // Shifts the four switches up to bits 11..8; 0x6 sets bits 10 and 9. Without a value the loop is
  // skipped and those bits keep their state.
  if (const std::optional<unsigned> switches = inputSwitches(record))
    for (int bit = 0; bit < 4; ++bit) image[8 + bit] = ((*switches >> bit) & 1u) != 0;
  result = mergeErrorCode(result, fill1MOhmInputResistance(board_, channel, record, image));
  fillInputReturn(record, channelIsZero, image);
  // Bit 17 is set for a used channel that measures its own input. It is clear for the calibration
  // source and the external reference, and for a short unless the mode is bridge.
  if (record.Used != 1)
    image[17] = false;
  else if (type == kShort)
    image[17] = mode == kBridge;
  else
    image[17] = !(type == kCalSource || type == kExtRef);
  // Set for the wirings with additional leads: three-wire resistance or RTD, and the 5-wire full,
  // 4-wire half and 4-wire quarter bridge. The three-wire quarter bridge is not among them.
  image[18] = ((mode == kResistance || mode == kRtd) && type == k3Wire) ||
              (mode == kBridge && (type == kBrFull5W || type == kBrHalf4W || type == kBrQuarter4W));
  result = mergeErrorCode(result, fillACCoupling(board_, channel, record, image));
  result = mergeErrorCode(result, fillQuarterbridgeCompletion(board_, channel, record, image));
  image[23] = lowCurrent;
  return result;
}

// Takes the low-current flag from the expander itself, so that the first updateChannel after
// bring-up picks the right write order. image starts at 0, so if a failed read leaves it untouched
// the channel counts as not low.
int ChannelUpdateAI_HighSpeed_Multi::initCmod(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::initCmod", channel);
  if (!hs_multi::hasRoute(eightChannel_, channel)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  std::uint32_t image = 0;
  const int read = korva_trace::logResult(
      trace, deviceUpdater_.readTCA6424(hs_multi::getChannelRoute(eightChannel_, channel), image));
  m_was_low_current[static_cast<std::size_t>(channel)] = ((image >> 23) & 1u) != 0;
  return mergeErrorCode(0, read);
}

// Reads bit 23 directly and leaves m_was_low_current alone, so the bring-up can use it before
// initCmod has run. Any nonzero read result, a warning included, is taken as "not low".
bool ChannelUpdateAI_HighSpeed_Multi::getCmodState(const hs_multi::ChannelRoute& route) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::getCmodState");
  std::uint32_t image = 0;
  if (korva_trace::logResult(trace, deviceUpdater_.readTCA6424(route, image)) != 0) return false;
  return ((image >> 23) & 1u) != 0;
}

}  // namespace paramupdateai
