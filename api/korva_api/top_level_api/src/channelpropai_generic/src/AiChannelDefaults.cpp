// The defaults of an AI channel for a mode.
#include "AiChannelDefaults.h"

#include <vector>

#include "AiChannelAccess.h"
#include "AiChannelRecord.h"
#include "AiExcitationItems.h"
#include "AiRangeChecks.h"
#include "AiRangeHelpers.h"
#include "AiRangeItems.h"
#include "AiValueNames.h"
#include "AiValueText.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "ChannelPropAiGeneric.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "ReferenceNodes.h"
#include "TraceResultLog.h"
#include "signatures/ChannelEepromSignatures.h"

namespace {

// Rebuilds a channel's record from the definitions of a mode. The old record is kept aside, the
// live one is reset, and the defaults are then written in an order in which each step can read
// what earlier ones stored: the input type leads to the bridge resistance and shunt types, the
// amplitude unit to the range, the excitation unit to the shunt target. Tables of field pointers
// with keywords drive the plain items, and a keyword left null marks a field that a later step has
// to derive. At the end the shunt resistance and the effective delay compensation are recomputed.
constexpr uint32_t kModeKind = 0x10000u;
constexpr uint32_t kExcCurrentMonitorMode = 10;
constexpr uint32_t kExcVoltMonitorMode = 11;
constexpr uint32_t kOhmCode = 0x30000u;
constexpr uint32_t kVoltCode = 0x10000u;
constexpr uint32_t kMilliAmpereCode = 0x21003u;

const VALUEUNIT kNotUsedValueUnit{kNotUsedFloat, UNIT_NONE_MARKER};

// These helpers set exactly one of the three pointers, and the writers tell the field's type by
// which one is not null.
ChannelDefaultField codeField(uint32_t& field, const char* keyword) { return {&field, nullptr, nullptr, keyword}; }
ChannelDefaultField realField(float& field, const char* keyword) { return {nullptr, &field, nullptr, keyword}; }
ChannelDefaultField unitField(VALUEUNIT& field, const char* keyword) { return {nullptr, nullptr, &field, keyword}; }

// The fields the mode's defaults fill, in their order; those without a
// keyword are derived by the later steps.
std::vector<ChannelDefaultField> keywordMap(BOARD_AI_CHANNEL_PROP& r) {
  // The entries point into the record that was passed in, so the table must not outlive it. A new
  // record field that needs a mode default has to be added here, or it keeps its initial value.
  std::vector<ChannelDefaultField> map = {
      realField(r.BridgeResistance, nullptr),
      codeField(r.LPFilterOrder, "lpfilter_order"),
      codeField(r.LPFilterType, "lpfilter_type"),
      realField(r.LPFilterVal, "lpfilter_val"),
      codeField(r.HPFilterOrder, "hpfilter_order"),
      codeField(r.HPFilterType, "hpfilter_type"),
      realField(r.HPFilterVal, "hpfilter_val"),
      codeField(r.IIRFilterOrder, "iirfilter_order"),
      codeField(r.IIRFilterType, "iirfilter_type"),
      realField(r.IIRFilterVal, "iirfilter_val"),
      codeField(r.IIRFilterDelay, "iirfilter_delay"),
      codeField(r.IIRFilterDelayCompensation, "iirfilterdelaycompensationenabled"),
      codeField(r.HPIIRFilterOrder, "hpiirfilter_order"),
      codeField(r.HPIIRFilterType, "hpiirfilter_type"),
      realField(r.HPIIRFilterVal, "hpiirfilter_val"),
      realField(r.InputOffset, nullptr),
      codeField(r.InputType, "InputType"),
      realField(r.RangeMax, nullptr),
      realField(r.RangeMin, nullptr),
      codeField(r.RangeUnit, nullptr),
      realField(r.Excitation, nullptr),
      codeField(r.ExcitationUnit, nullptr),
      codeField(r.ShuntType, nullptr),
      unitField(r.PowerPeak, "powerpeak"),
      unitField(r.PowerContinous, "powercontinous"),
      unitField(r.ShuntResistance, nullptr),
      unitField(r.ShuntTarget, nullptr),
      codeField(r.SensorType, "SensorType"),
      codeField(r.LinearisationTable, "LinearisationTable"),
      unitField(r.SensorRes0, "SensorRes0"),
      codeField(r.AdcMode, "adcmode"),
      codeField(r.AdcMaxSampleRate, "adcmaxsamplerate"),
      realField(r.AdcPhaseCompensation, "adcphasecompensation"),
      unitField(r.DelayCompensation, "delaycompensation"),
      unitField(r.EffectiveDelayCompensation, "effectivedelaycompensation"),
      unitField(r.OffsetCompensation, "OffsetCompensation"),
      codeField(r.ModuleSerialNumber, "moduleserialnumber"),
      codeField(r.InputImpedance, "inputimpedance"),
      codeField(r.ZeroPaddingMode, "zeropaddingmode"),
      codeField(r.Upsampling, "upsampling"),
      codeField(r.OutputMode, "OutputMode"),
      codeField(r.SourceChannel_A, "sourcechannel_a"),
      codeField(r.SourceChannel_B, "sourcechannel_b"),
      codeField(r.MathOperation, "MathOperation"),
      codeField(r.OutputValueType, "OutputValueType"),
      codeField(r.OutputValueWindowType, "OutputValueWindowType"),
      unitField(r.OutputValueWindow, "OutputValueWindow"),
      realField(r.FullScaleGain, "fullscalegain"),
      codeField(r.Direction, "Direction"),
      codeField(r.Waveform, "WaveForm"),
      unitField(r.Phase, "Phase"),
      unitField(r.Frequency, "Frequency"),
      unitField(r.DutyCycle, "DutyCycle"),
      // A triangle needs its symmetry as a square needs its duty cycle:
      // without the default a fresh channel would refuse the waveform.
      unitField(r.Symmetry, "Symmetry"),
      codeField(r.AutoRanging, "AutoRanging"),
      realField(r.SmallRangeSampleCount, "SmallRangeSampleCount"),
      codeField(r.SampleRateDivider, "SampleRateDivider"),
  };
  // The coefficients are marked not used at first and get their defaults in the last step of the
  // caller.
  for (float& coefficient : r.Coefficient) map.push_back(realField(coefficient, nullptr));
  return map;
}

// The items whose definition may follow another setting (the mode's own,
// or the one a key item's current value selects).
std::vector<ChannelDefaultField> dependentItems(BOARD_AI_CHANNEL_PROP& r) {
  // The high-pass values stand in the first table too; this later pass overwrites them, because
  // their definition may depend on settings the first pass has just written.
  return {
      realField(r.HPFilterVal, "hpfilter_val"),
      realField(r.HPIIRFilterVal, "hpiirfilter_val"),
      codeField(r.FIRAdvAntiAliasing, "firfilter_advantialiasing"),
      codeField(r.FIRType, "firfilter_type"),
      realField(r.FIRLowCutOffFreq[0], "firfilter_lowcutofffreq_0"),
      realField(r.FIRHighCutOffFreq[0], "firfilter_highcutofffreq_0"),
      realField(r.FIRLowCutOffFreq[1], "firfilter_lowcutofffreq_1"),
      realField(r.FIRHighCutOffFreq[1], "firfilter_highcutofffreq_1"),
      realField(r.FIRLowCutOffFreq[2], "firfilter_lowcutofffreq_2"),
      realField(r.FIRHighCutOffFreq[2], "firfilter_highcutofffreq_2"),
      codeField(r.FIRSkipper[0], "firfilter_skipper_0"),
      codeField(r.FIRSkipper[1], "firfilter_skipper_1"),
      codeField(r.FIRSkipper[2], "firfilter_skipper_2"),
      codeField(r.FIRWindow, "firfilter_window"),
      codeField(r.FIRTapsLength, "firfilter_length"),
      codeField(r.FIRDelayCompensation, "firfilter_delaycompensation"),
      realField(r.FIRDelay, "firfilter_delay"),
      realField(r.FIRPassFreq, "firfilter_passfreq"),
  };
}

Prop::ValueVariant defaultOf(const Prop::Property* property) {
  // A null property and one without a default element both give an empty value, so callers need no
  // null test of their own.
  const Prop::IDElement* element = property ? property->defaultElement() : nullptr;
  return element ? element->value : Prop::ValueVariant();
}

// A value with unit takes the unit its item names; a field without default
// is not used.
void writeValueUnitDefault(VALUEUNIT& field, const Prop::Property* property) {
  const Prop::ValueVariant value = defaultOf(property);
  // Also covers a null property, which yields an empty value; past this return the property can be
  // read without a test.
  if (value.tag() == Prop::ValueVariant::None) {
    field = kNotUsedValueUnit;
    return;
  }
  const Prop::ValueVariant* unit = property->findAttribute("Unit");
  // A definition without "Unit" keeps its number but gets the marker unit.
  field = VALUEUNIT{value.asFloat(), unit ? unitFromName(unit->toString()) : UNIT_NONE_MARKER};
}

void writeNotUsed(const ChannelDefaultField& field) {
  if (field.code) *field.code = kMarkerParamNotUsed;
  if (field.real) *field.real = kNotUsedFloat;
  if (field.valueUnit) *field.valueUnit = kNotUsedValueUnit;
}

// The range default of the mode for the channel's range unit: a span, or a
// number x meaning -x..x.
void writeRangeDefault(int board, int channel, BOARD_AI_CHANNEL_PROP& rec) {
  // Selected by the range unit already in the record, so the caller has to set that first. An
  // empty definition leaves the range as it is, still marked not used.
  const Prop::Property range = airangechecks::FindRangeProp(board, channel, rec);
  if (range.isEmpty()) return;
  const Prop::ValueVariant value = defaultOf(&range);
  if (value.isSpan()) {
    rec.RangeMax = value.asSpan().high;
    rec.RangeMin = value.asSpan().low;
    rec.RangeNotUsed = false;
  } else if (value.tag() != Prop::ValueVariant::None) {
    rec.RangeMax = value.asFloat();
    // A single 10 becomes -10 to 10, while a span such as 0 to 10 keeps its own lower end.
    rec.RangeMin = -rec.RangeMax;
    rec.RangeNotUsed = false;
  }
  // Done even when the definition has a unit but no default, so the unit can change while the
  // limits stay not used.
  if (const Prop::ValueVariant* unit = range.findAttribute("Unit")) rec.RangeUnit = unitFromName(unit->toString());
}

bool isMonitorMode(uint32_t mode) { return mode == kExcCurrentMonitorMode || mode == kExcVoltMonitorMode; }

}  // namespace

// The request gives the mode and nothing else. It must not be the channel's own record, since its
// mode is read again after that record has been reset.
int setChannelPropAiDefault(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& valueRecord) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "setChannelPropAiDefault", nBoardNo,
                                          nChannelNo, valueRecord);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const auto object = getBoardMgr().part<BoardDocuments>(nBoardNo);
  const std::shared_ptr<Prop::Board> model = object ? object->getPropBoard() : nullptr;
  const std::string mode = getAIPropertyCodeName(valueRecord.Mode, kModeKind);
  const Prop::PropertyMap* modeMap = model ? model->findModePropertyMap(nChannelNo, Prop::kChannelAI, mode) : nullptr;
  // A missing board model or an unknown mode is refused before the record is touched, so the
  // channel keeps its settings.
  if (!modeMap) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return -1;
  }
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  // A full copy, because the reset below wipes the record while the used flag and, for the monitor
  // modes, the excitation are still needed.
  const BOARD_AI_CHANNEL_PROP old = rec;
  rec = BOARD_AI_CHANNEL_PROP{};
  initAiChannelPropValues(rec);
  rec.Used = old.Used;
  rec.Mode = valueRecord.Mode;

  // Each field takes one of three ways: without keyword it is marked not used, with a unit it
  // reads the unit from the definition, otherwise the plain default is written. The input type is
  // filled here, which the bridge and shunt lookups below rely on.
  for (const ChannelDefaultField& field : keywordMap(rec)) {
    if (!field.keyword) {
      writeNotUsed(field);
    } else if (field.valueUnit) {
      writeValueUnitDefault(*field.valueUnit, modeMap->find(field.keyword));
    } else {
      writeChannelDefault(field, modeMap->defaultValueOf(field.keyword));
    }
  }
  // Until the mode's definitions give them.
  rec.RangeNotUsed = true;
  rec.ExcitationNotUsed = true;

  // Without a default in the selected definition the bridge resistance keeps the not-used marker
  // from the loop.
  const Prop::Property bridge = inputTypeDefinition(*modeMap, rec.InputType, "bridgeres", true);
  if (bridge.defaultElement()) rec.BridgeResistance = bridge.defaultElement()->value.asFloat();
  rec.InputOffset = 0.0f;

  // Output modes: the amplitude in V, else in mA, gives the range's unit.
  AmplitudeOffset output = getDefaultAmplitudeOffset(*modeMap, kVoltCode);
  // Milliampere is tried when the mode has no amplitude in volts. If neither is there, the
  // amplitude stays invalid and the range unit below becomes "no unit".
  if (!isValidValueUnit(output.amplitude)) output = getDefaultAmplitudeOffset(*modeMap, kMilliAmpereCode);
  rec.Amplitude = output.amplitude;
  rec.Offset = output.offset;
  // Must come before the range default, which picks its definition by this unit and may then
  // replace it.
  rec.RangeUnit = isValidValueUnit(rec.Amplitude) ? rec.Amplitude.Unit : UNIT_NONE;
  writeRangeDefault(nBoardNo, nChannelNo, rec);

  // The mode's own definition of each item, else the one its dependent
  // node selects; the mode's reference lists are read once for all items.
  const ReferenceLists references(*modeMap);
  for (const ChannelDefaultField& field : dependentItems(rec)) {
    // The mode's own definition wins even if it has no default; the selected one is not consulted
    // then.
    if (const Prop::Property* own = modeMap->find(field.keyword)) {
      writeChannelDefault(field, defaultOf(own));
      continue;
    }
    const Prop::Property selected =
        definitionSelectedBy(references.referencing(field.keyword), *modeMap, rec, field.keyword);
    writeChannelDefault(field, defaultOf(&selected));
  }

  // The excitation has to be filled before the shunt target, whose default is chosen by the
  // excitation unit. The loop above left that unit as not used.
  getExcitationDefault(*model, *modeMap, nBoardNo, nChannelNo, mode.c_str(), rec);
  getSensorSupplyDefault(*model, *modeMap, nChannelNo, mode.c_str(), rec);

  const Prop::Property shuntTypes = findInputTypeProperty(*modeMap)
                                        ? inputTypeDefinition(*modeMap, rec.InputType, "shunttype", false)
                                        : Prop::Property();
  // Set before the search below, so a mode without a default shunt type looks for the marker and
  // normally finds no entry.
  rec.ShuntType = kMarkerParamNotUsed;
  if (const Prop::IDElement* shunt = shuntTypes.defaultElement()) rec.ShuntType = shunt->value.asUInt();
  const auto shunt = Prop::find(shuntTypes.values, Prop::ValueVariant(rec.ShuntType));
  if (shunt != shuntTypes.values.end()) {
    // A type without a fixed resistance leaves the field not used until the recompute at the end.
    if (const Prop::ValueVariant* fixed = shunt->attributes.find("shuntresistance")) {
      rec.ShuntResistance = VALUEUNIT{fixed->asFloat(), kOhmCode};
    }
  }
  rec.ShuntTarget = getShuntTargetDefault(*modeMap, rec.ExcitationUnit);

  // Leaving or entering an excitation monitor keeps the excitation the
  // channel had.
  if (!rec.RangeNotUsed && (isMonitorMode(old.Mode) || isMonitorMode(rec.Mode))) {
    korva_trace::logResult(trace, SetChannelPropAiExcitation(nBoardNo, nChannelNo, old));
  }
  (void)CalculateRangeForHW(nBoardNo, nChannelNo);
  // Raised without comparing old and new, since the whole record has been rewritten.
  aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;

  // Every step runs, whatever the shunt recompute answers.
  const int result = updateChannelShuntResistance(nBoardNo, nChannelNo);
  (void)refreshEffectiveDelayCompensation(nBoardNo, nChannelNo);
  // Replaces the not-used markers from the first table, for the indices 0 to 8.
  for (int n = 0; n < 9; ++n) rec.Coefficient[n] = getCoefficientDefault(*modeMap, n);
  // Reports the shunt recompute alone; the answers of the range calculation and the delay refresh
  // are dropped on purpose.
  return result;
}
