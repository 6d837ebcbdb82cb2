// Traced argument lists of the AI range services: the range and offset
// checks and the conversions between logical and amplifier range. All trace
// at 4.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

// The range property lookup with the channel.
using RangeBoardChannelTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int channelno">>;
inline constexpr TraceSite kRangeBoardChannelSites[] = {{"airangechecks::FindRangeProp", 4}};

// The checks of a record against a range property.
using RangePropertyRecordTrace =
    FunctionTraceScope<TraceOpaque<"Property p">, TraceOpaque<"BOARD_AI_CHANNEL_PROP AiChnProp">>;
inline constexpr TraceSite kRangePropertyRecordSites[] = {
    {"airangechecks::TestLogicalRange", 4},
    {"airangechecks::testRangeLimits", 4},
    {"airangechecks::TestAmplifierLimits", 4},
    {"airangechecks::TestOffsetLimits", 4},
};

// The offset checks of a record against the limits of its range.
using OffsetLimitsRecordTrace =
    FunctionTraceScope<TraceOpaque<"OffsetLimits OffLimits">, TraceOpaque<"BOARD_AI_CHANNEL_PROP AiChnProp">>;
inline constexpr TraceSite kOffsetLimitsRecordSites[] = {
    {"airangechecks::CheckOffsetRanges", 4},
    {"airangechecks::OutputOffsetCheck", 4},
    {"airangechecks::InputOffsetCheck", 4},
};

// The range conversions with the channel record.
using AmplifierRecordTrace = FunctionTraceScope<TraceOpaque<"BOARD_AI_CHANNEL_PROP AiChnProp">>;
inline constexpr TraceSite kAmplifierRecordSites[] = {
    {"amplifierrange::LogicalRangeToAmplifierRange", 4},
    {"amplifierrange::LogicalVoltageToAmplifier", 4},
    {"amplifierrange::LogicalOhmToAmplifier", 4},
    {"amplifierrange::LogicalBridgeToAmplifier", 4},
    {"amplifierrange::LogicalPotentiometerToAmplifier", 4},
    {"amplifierrange::LogicalExcVoltToAmplifier", 4},
    {"amplifierrange::LogicalCurrentToAmplifier", 4},
    {"amplifierrange::LogicalCurrentToAmplifierNoShunt", 4},
    {"amplifierrange::LogicalTemperatureToAmplifier", 4},
    {"amplifierrange::LogicalVoltageOrCurrentToAmplifier", 4},
    {"amplifierrange::DeterminFinalAmpliferRange", 4},
    {"amplifierrange::AmplifierRangeToLogicalRange", 4},
    {"amplifierrange::AmplifierToLocicalVolt", 4},
    {"amplifierrange::AmplifierToLocicalCurrent", 4},
    {"amplifierrange::AmplifierToLogicalCurrentNoShunt", 4},
    {"amplifierrange::AmplifiertoLogicalVoltageOrCurrent", 4},
    {"amplifierrange::AmplifierToLocicalOhm", 4},
    {"amplifierrange::AmplifierToLogicalTemperature", 4},
    {"amplifierrange::AmplifierToLogicalBridge", 4},
    {"amplifierrange::AmplifierToLogicalPotentiometer", 4},
    {"amplifierrange::AmpliferToLogicalExcVolt", 4},
};

// The sensor-adapter conversions with board, channel and record.
using AmplifierBoardRecordTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">,
                                                     TraceOpaque<"BOARD_AI_CHANNEL_PROP AiChnProp">>;
inline constexpr TraceSite kAmplifierBoardRecordSites[] = {
    {"amplifierrange::LogicalKADChargeToAmplifierRange", 4},  {"amplifierrange::LogicalKADVoltageToAmplifierRange", 4},
    {"amplifierrange::LogicalTempKADRTDToAmplifierRange", 4}, {"amplifierrange::LogicalTempKADTermToAmplifierRange", 4},
    {"amplifierrange::AmpifierToLogicalKADCharge", 4},        {"amplifierrange::AmplifierToLocicalKADVoltage", 4},
    {"amplifierrange::AmplifierToLocicalTempKADTerm", 4},
};

}  // namespace korva_trace
