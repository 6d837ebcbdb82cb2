// Addressing and small shared steps of the AI channel handlers.
#include "AiChannelAccess.h"

#include <algorithm>
#include <cmath>

#include "ARefItems.h"
#include "ARefOutputTable.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardBackendInterfaces.h"
#include "BoardRings.h"
#include "ChannelPropSupport.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "signatures/ChannelEepromSignatures.h"

// Resolves board and channel numbers into the global board records and answers questions about a
// channel that several handlers share. The record and update-entry accessors index directly, so a
// caller has to pass the address check first; the list and feature functions test their own
// bounds. Mode definitions are reached through one lookup that gives null when there is none. On
// top of these, the file works out which known signal an input sees from the stored settings, and
// has the board's backend refresh the effective delay compensation.
int expandAIChannelList(std::vector<int32_t>& list, int32_t board, int32_t channel) {
  list.clear();
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const BOARD_PROP& record = g_boardProps[board];
  const std::vector<int32_t> group(record.ChannelGroups.AI.begin(), record.ChannelGroups.AI.end());
  return expandChannelListFrom(list, board, channel, describedChannelCount(board, 0), group, ERR_AI_CHANNEL_NOT_VALID);
}

// Works like the AI list but with the reference group and its own channel count and error. The
// list is emptied before the board is tested, so a refused board leaves no old channels in it.
int expandARefChannelList(std::vector<int32_t>& list, int32_t board, int32_t channel) {
  list.clear();
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const BOARD_PROP& record = g_boardProps[board];
  const std::vector<int32_t> group(record.ChannelGroups.ARef.begin(), record.ChannelGroups.ARef.end());
  return expandChannelListFrom(list, board, channel, describedChannelCount(board, 6), group,
                               ERR_AREF_CHANNEL_NOT_VALID);
}

bool isChannelAIFeatureSupported(int board, int channel, const char* feature) {
  korva_trace::AiFeatureTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "isChannelAIFeatureSupported", board,
                                    channel, feature);
  // The cast to unsigned covers both ends with one comparison: channel -1 becomes 4294967295 and
  // fails the upper bound.
  if (board < 0 || board >= kBoardPropCount || static_cast<uint32_t>(channel) >= kAiChannelRecordCount) return false;
  const Prop::Property* features = findModeProperty(board, channel, "ChannelFeatures");
  if (!features) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return false;
  }
  // A null feature name answers false, but only after the lookup, so a missing mode is logged for
  // it too.
  return feature && Prop::indexOf(features->values, Prop::ValueVariant(feature)) >= 0;
}

const Prop::Property* findModeProperty(int board, int channel, std::string_view name) {
  // A string_view need not end in a zero byte, so it is copied before its characters are passed on
  // as a C string.
  const std::string text(name);
  return findChannelItemNode(board, channel, 0, text.c_str(), true);
}

// Returns the live record, not a copy, and tests no bounds: both numbers must have been checked
// before.
BOARD_AI_CHANNEL_PROP& aiChannelRecord(int board, int channel) { return g_boardProps[board].AiChnProp[channel]; }

BOARD_CHANNEL_UPDATE_ENTRY& aiUpdateEntry(int board, int channel) {
  return g_boardProps[board].UpdateState.AiChannel[channel];
}

int refreshEffectiveDelayCompensation(int board, int channel) {
  KorvaBoardMgr& manager = getBoardMgr();
  // Without a running rate there is nothing to compensate, and that is success. The negated
  // comparison also catches a NaN rate.
  if (!(manager.part<BoardRings>(board)->getRealSampleRate(0) > 0.0)) return ERR_NONE;
  const std::shared_ptr<KorvaBoardBackends> backends = manager.part<BoardBackendAccess>(board)->getBackends();
  const std::shared_ptr<paramupdateai::IfChannelUpdate> updater = backends ? backends->getChannelUpdateAI() : nullptr;
  if (!updater) return ERR_INTERNAL_ERROR;
  return updater->updateEffectiveDelayCompensation(channel, aiChannelRecord(board, channel));
}

// Describes the input by kind and level for a channel whose setting selects a known signal. The
// monitor modes are tested first and return, so their input type is not looked at; an input type
// that fits no case leaves the reset description with a success answer.
int aiInputSelectsConstantSignal(int board, int channel, SimAiInput& input) {
  if (const int rc = checkAiChannelAddress(board, channel)) return rc;
  constexpr std::uint32_t kInputShort = 0, kInputCalSource = 1, kInputCompletion = 13, kInputLineDrop = 14;
  constexpr std::uint32_t kModeBridge = 5, kModeExcCurrentMonitor = 10, kModeExcVoltMonitor = 11;
  constexpr std::uint32_t kMillivoltPerVolt = makeUnitCode(UNITKIND_BRIDGE_RATIO, 0);
  // Reset before the first successful return, so no caller sees a kind left from an earlier
  // channel.
  input = SimAiInput{};
  if (findModeProperty(board, channel, "InputType") == nullptr) return ERR_NONE;
  const BOARD_AI_CHANNEL_PROP& ai = aiChannelRecord(board, channel);
  const VALUEUNIT excitation{ai.Excitation, ai.ExcitationUnit};
  if (ai.Mode == kModeExcVoltMonitor || ai.Mode == kModeExcCurrentMonitor) {
    // The monitor reads the excitation the channel drives, in its range's
    // unit; an excitation of the other kind reads nothing.
    const double value = convertValueUnit(excitation, ai.RangeUnit).Val;
    // The level is a fraction of full scale: 5 V of excitation in a 10 V range gives 0.5. A range
    // of zero gives 0 instead of a division by zero.
    const double level = ai.RangeMax != 0.0f ? value / static_cast<double>(ai.RangeMax) : 0.0;
    input.kind = SimAiInput::ExcitationMonitor;
    // Excitation beyond the range is held at full scale, so 20 V in a 10 V range gives 1 and not
    // 2. An invalid conversion that yields NaN or infinity counts as 0.
    input.level = std::isfinite(level) ? std::clamp(level, -1.0, 1.0) : 0.0;
    return ERR_NONE;
  }
  if (ai.Mode == kModeBridge && (ai.InputType == kInputCompletion || ai.InputType == kInputLineDrop)) {
    input.kind = ai.InputType == kInputCompletion ? SimAiInput::BridgeCompletion : SimAiInput::BridgeLineDrop;
    input.excitationVolts = convertValueUnit(excitation, makeUnitCode(UNITKIND_VOLTAGE, 0)).Val;
    input.bridgeOhms = ai.BridgeResistance;
    input.fullScale = convertValueUnit(VALUEUNIT{ai.RangeMax, ai.RangeUnit}, kMillivoltPerVolt).Val;
    return ERR_NONE;
  }
  if (ai.InputType == kInputShort) {
    input.kind = SimAiInput::Shorted;
  } else if (ai.InputType == kInputCalSource) {
    input.kind = SimAiInput::CalibrationSource;
    const BOARD_AREF_CHANNEL_PROP& reference = g_boardProps[board].ARefChnProp;
    // The boards whose reference has one positive output name it "RefPos".
    const std::string output = aRefOutputCodeToName(static_cast<int>(reference.Mode), static_cast<int>(kARefKind));
    // The calibration source reads the reference output, and a reference in another mode or
    // without a value counts as 0 V.
    const bool driven = (output == "RefPosOutEn" || output == "RefPos") && !reference.ValueNotUsed;
    const double volts = driven ? convertValueUnit(VALUEUNIT{reference.Value.value, reference.Value.unit},
                                                   makeUnitCode(UNITKIND_VOLTAGE, 0))
                                      .Val
                                : 0.0;
    const double level = ai.RangeMax != 0.0f ? volts / static_cast<double>(ai.RangeMax) : 0.0;
    input.level = std::isfinite(level) ? std::clamp(level, -1.0, 1.0) : 0.0;
  }
  return ERR_NONE;
}

int checkAiChannelAddress(int board, int channel) {
  return checkChannelAddress(board, channel, kAiChannelRecordCount, ERR_AI_CHANNEL_NOT_VALID);
}
