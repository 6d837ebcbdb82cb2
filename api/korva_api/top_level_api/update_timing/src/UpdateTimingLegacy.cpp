// The legacy timing updater: boards whose time source (IRIG, GPS, external
// clock) is set through BAR1 registers alone. It also serves every board
// whose description names no timing updater, with or without timing.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "TraceResultLog.h"
#include "UpdateTiming.h"
#include "UpdateTimingSupport.h"
#include "ValueUnit.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_timing {
namespace {

constexpr std::uint32_t kExtClkDivRegister = 0xC8;

// Signal-route source codes the updater tests; the board description gives
// them their meaning.
constexpr std::uint32_t kSourceIrigOut = 21;
constexpr std::uint32_t kSourceTimingInput = 23;
constexpr std::uint32_t kSourceIrigIn = 255;
constexpr std::uint32_t kOperationModeTiming = 3;

using Trace = korva_trace::BoardNoLowerTrace;

bool isSet(std::uint32_t code) { return code != kUnsetCode; }
bool isSet(float value) { return value != kUnsetFloat; }

// A setting as a register field of `bits` bits: its whole part masked to
// the field, as the register takes it. A whole part that does not fit (below
// 0, beyond the field, no number) is logged and the update answers 100010;
// the sequence goes on.
template <class Scope>
std::uint32_t maskedField(Scope& trace, const char* name, double value, unsigned bits, int& result) {
  if (const auto field = registerField(value, bits)) return *field;
  KORVA_TRACE_LOG(trace, LogOnError, "Timing.{} = {} does not fit its {}-bit register field", name, value, bits);
  result = ERR_INTERNAL_ERROR;
  const double whole = std::trunc(value);
  if (!std::isfinite(whole) || std::fabs(whole) >= 9.0e18) return 0;
  const std::uint64_t mask = bits >= 32 ? 0xFFFFFFFFu : (std::uint64_t{1} << bits) - 1;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(whole)) & mask);
}

// Writes a register; a failure is logged and kept in `result`, and the
// sequence goes on.
void writeTimingRegister(Trace& trace, int board, std::uint32_t offset, std::uint32_t value, int& result) {
  if (RtWriteRegister(board, kTimingBar, static_cast<int>(offset), value)) return;
  KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(ERROR_REGISTER_WRITE_FAILED));
  result = ERROR_REGISTER_WRITE_FAILED;
}

// The correction limit in resolution steps (BAR1 0xAC): 0 when it is not
// set or has no unit; 100010 when the description lacks what the
// conversion needs. A count beyond the register is kept in `result`.
int correctionLimitSteps(Trace& trace, int board, const BoardValueWithUnit& limit, std::uint32_t& steps, int& result) {
  steps = 0;
  const VALUEUNIT value{limit.value, limit.unit};
  if (!isSet(limit.value) || !isValidValueUnit(value)) return ERR_NONE;
  const auto model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  const Prop::Property* property = model ? model->findAcqTimingProperty("CorrLimit") : nullptr;
  if (property == nullptr) {
    KORVA_TRACE_LOG(trace, LogOnError, "Timing.CorrLimit not found");
    return ERR_INTERNAL_ERROR;
  }
  if (property->findAttribute("Unit") == nullptr) return ERR_INTERNAL_ERROR;
  const Prop::ValueVariant* resolution = property->findAttribute("Resolution");
  const Prop::ValueVariant* resolutionUnit = property->findAttribute("ResolutionUnit");
  if (resolution == nullptr || resolutionUnit == nullptr) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const float step = resolution->asFloat();
  // A resolution of 0 or below would divide the limit into nothing.
  if (!(step > 0.0f)) {
    KORVA_TRACE_LOG(trace, LogOnError, "Timing.CorrLimit: Resolution {} is not above 0", step);
    return ERR_INTERNAL_ERROR;
  }
  const VALUEUNIT converted = convertValueUnit(value, unitFromName(resolutionUnit->toString()));
  if (converted.Unit == UNIT_NONE || !std::isfinite(converted.Val)) {
    KORVA_TRACE_LOG(trace, LogOnError, "Timing.CorrLimit: not convertible to ResolutionUnit '{}'",
                    resolutionUnit->toString());
    return ERR_INTERNAL_ERROR;
  }
  steps = maskedField(trace, "CorrLimit", std::ceil(converted.Val / step), 32, result);
  return ERR_NONE;
}

// The delay compensation word (BAR1 0xCC): the whole milliseconds in bits
// 31..20, the fraction as clock cycles in bits 19..0.
std::uint32_t delayCompensationWord(Trace& trace, float v, float systemClk, int& result) {
  if (v < 0.0f) v += 1000.0f;
  const float whole = std::trunc(v);
  const float fraction = v - whole;
  // The cycle count is formed in single precision, then scaled in double.
  const float cycles = fraction * systemClk * 1000000.0f;
  const double count = static_cast<double>(cycles) * 0.001;
  const std::uint32_t wholeField = maskedField(trace, "DelayComp", whole, 12, result);
  const std::uint32_t fractionField = maskedField(trace, "DelayComp fraction", count, 20, result);
  return fractionField | (wholeField << 20);
}

void logInconclusiveTimeSource(Trace& trace, std::uint32_t timeSource) {
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "Warning: Inconclusive Timing Mode - Defaulting to IRIG-IN  uint32 "
                  "pBoard->AcqProp.Timing.TimeSource = 0x{:08X},",
                  timeSource);
}

// True when any route the timing input can come through names source 23.
bool anyRouteFromTimingInput(const BOARD_PROP& record) {
  const BOARD_SIG_ROUTING& r = record.SigRouting;
  const auto is = [](std::uint32_t source) { return source == kSourceTimingInput; };
  if (is(r.AcqStart.Source) || is(r.AcqSync.Source) || is(r.IrigIO.Source)) return true;
  for (int i = 0; i < 4; ++i)
    if (is(r.ExtSync[i].Source)) return true;
  for (const BOARD_SIG_ROUTE_PROP& trig : r.Trig)
    if (is(trig.Source)) return true;
  // The record holds one board-counter channel.
  if (record.FeatureInfo.Board.MaxChannelCountBoardCNT > 0) {
    const BOARD_CNT_CHANNEL_PROP& counter = record.BdCntChnProp;
    if (is(counter.SourceA) || is(counter.SourceB) || is(counter.SourceZ)) return true;
  }
  return false;
}

// The timing mode word of BAR1 0xBC.
std::uint32_t timingModeWord(Trace& trace, const BOARD_PROP& record) {
  const BOARD_ACQUISITION_PROP& t = record.AcqProp;
  const std::uint32_t irigIo = record.SigRouting.IrigIO.Source;
  std::uint32_t word = 0;
  // An Enable that is not set enables nothing.
  if (isSet(t.Enable) && t.Enable != 0 && t.TimeSource != 2) word |= 1u << 1;

  if (t.TimeSource == 0 && irigIo == kSourceIrigIn) {
    if (t.OptionIrig == 0 || t.OptionIrig == 2) {
      word |= 1u << 4;
    } else if (t.OptionIrig == 4 || t.OptionIrig == 5) {
      word |= 1u << 5;
    } else if (t.OptionIrig > 5) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                      "Warning: Invalid IRIG_Coupling  uint32 pBoard->AcqProp.Timing.OptionIrig = 0x{:08X},",
                      t.OptionIrig);
    }
  }

  if (t.TimeSource == 0 || (t.TimeSource == 2 && irigIo == kSourceIrigOut)) {
    if (t.OptionIrig == 2 || t.OptionIrig == 3 || t.OptionIrig == 5) {
      word |= 1u << 8;
    } else if (t.OptionIrig > 5) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                      "Warning: Invalid TIME_FORMAT  uint32 pBoard->AcqProp.Timing.OptionIrig = 0x{:08X},",
                      t.OptionIrig);
      word |= 1u << 8;
    }
  } else {
    word |= 1u << 8;
  }

  std::uint32_t source = 0b01;
  switch (t.TimeSource) {
    case 1:
      source = 0b00;
      break;
    case 0:
      if (irigIo != kSourceIrigIn) logInconclusiveTimeSource(trace, t.TimeSource);
      break;
    case 2:
      if (irigIo == kSourceIrigOut)
        source = 0b10;
      else if (anyRouteFromTimingInput(record))
        source = 0b11;
      else
        logInconclusiveTimeSource(trace, t.TimeSource);
      break;
    case 3:
      if (irigIo == kSourceIrigIn)
        source = 0b11;
      else
        logInconclusiveTimeSource(trace, t.TimeSource);
      break;
    default:
      logInconclusiveTimeSource(trace, t.TimeSource);
      break;
  }
  return word | source << 12;
}

}  // namespace

bool UpdateTimingLegacy::hasBoardTiming(int board) {
  korva_trace::BoardNoLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                       "param_update_timing::UpdateTimingLegacy::hasBoardTiming", board);
  if (board < 0 || board >= kBoardPropCount) return false;
  const auto model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  return model && model->findAcqProperty("Timing") != nullptr;
}

bool UpdateTimingLegacy::isBoardInTimingMode(int board) {
  const BOARD_PROP* record = timingRecord(board);
  return record != nullptr && record->AcqProp.OperationMode == kOperationModeTiming;
}

int UpdateTimingLegacy::updateHardware(int board) {
  korva_trace::BoardNoLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                       "param_update_timing::UpdateTimingLegacy::updateHardware", board);
  if (!hasBoardTiming(board)) return ERR_NONE;
  const BOARD_PROP* record = timingRecord(board);
  if (record == nullptr) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const BOARD_ACQUISITION_PROP& t = record->AcqProp;
  int result = ERR_NONE;
  const auto write = [&](std::uint32_t offset, std::uint32_t value) {
    writeTimingRegister(trace, board, offset, value, result);
  };

  if (isSet(t.Year) && isSet(t.Day) && isSet(t.Second)) {
    std::uint32_t timeWord = 0, yearWord = 0, secondWord = 0;
    encodeTimeBcd(t, timeWord, yearWord, secondWord);
    write(kTimeOfYearRegister, timeWord);
    write(kYearRegister, yearWord);
    write(kSecondOfDayRegister, secondWord);
  }

  const auto field = [&](const char* name, double value, unsigned bits) {
    return maskedField(trace, name, value, bits, result);
  };

  std::uint32_t steps = 0;
  if (const int rc = correctionLimitSteps(trace, board, t.CorrLimit, steps, result); rc != ERR_NONE) return rc;
  write(kCorrLimitRegister, steps);

  if (isSet(t.OptionExtClkDiv)) write(kExtClkDivRegister, field("OptionExtClkDiv", t.OptionExtClkDiv, 24));

  if (isSet(t.DelayComp)) {
    // The IRIG output's own compensation when the IRIG line carries the
    // output; one that is not set writes nothing.
    const float v = record->SigRouting.IrigIO.Source == kSourceIrigOut ? t.IrigOutDelayComp : t.DelayComp;
    if (isSet(v)) write(kDelayCompRegister, delayCompensationWord(trace, v, t.SystemClk, result));
  }

  if (isSet(t.PropCoeff) || isSet(t.IntCoeff)) {
    // A coefficient that is not set contributes 0.
    const std::uint32_t integral = isSet(t.IntCoeff) ? field("IntCoeff", t.IntCoeff, 16) : 0;
    const std::uint32_t proportional = isSet(t.PropCoeff) ? field("PropCoeff", t.PropCoeff, 16) : 0;
    write(kCoefficientRegister, integral << 16 | proportional);
  }

  if (isSet(t.ControlValue)) write(kControlValueRegister, field("ControlValue", t.ControlValue, 32));

  if (isSet(t.Enable) || isSet(t.TimeSource) || isSet(t.OptionIrig) || isSet(t.ExtClk))
    write(kTimingControlRegister, timingModeWord(trace, *record));
  return result;
}

int UpdateTimingLegacy::issueResync(int board) {
  korva_trace::BoardNoLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                       "param_update_timing::UpdateTimingLegacy::issueResync", board);
  const BOARD_PROP* record = timingRecord(board);
  if (record == nullptr) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  int result = ERR_NONE;
  std::uint32_t word = 0;
  // A failed read writes nothing: its 0 would overwrite the control word.
  if (!RtReadRegisterChecked(board, kTimingBar, kTimingControlRegister, word))
    return korva_trace::logResult(trace, ERROR_REGISTER_READ_FAILED);
  writeTimingRegister(trace, board, kTimingControlRegister, word | 1u, result);

  const std::uint32_t timeSource = record->AcqProp.TimeSource;
  const std::uint32_t irigIo = record->SigRouting.IrigIO.Source;
  const bool keepRequest = timeSource == 1 ||
                           (timeSource == 0 && (irigIo == kSourceIrigIn || irigIo == kSourceIrigOut)) ||
                           (timeSource == 3 && irigIo == kSourceIrigIn);
  if (keepRequest) return result;
  if (!RtReadRegisterChecked(board, kTimingBar, kTimingControlRegister, word))
    return korva_trace::logResult(trace, ERROR_REGISTER_READ_FAILED);
  writeTimingRegister(trace, board, kTimingControlRegister, word & ~1u, result);
  return result;
}

int UpdateTimingLegacy::getTimingState(int board, std::int32_t* state) {
  return korva_base_compatible::getTimingState(*this, board, state);
}

int UpdateTimingLegacy::updateSystemTimeStruct(int board) {
  korva_trace::BoardNoLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                       "param_update_timing::UpdateTimingLegacy::updateSystemTimeStruct", board);
  BOARD_PROP* record = timingRecord(board);
  if (record == nullptr) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return readBoardTime(board, record->AcqProp);
}

int UpdateTimingLegacy::updateAcqStartTimeStruct(int board) {
  korva_trace::BoardNoLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                       "param_update_timing::UpdateTimingLegacy::updateAcqStartTimeStruct", board);
  return WARNING_FUNCTION_NOT_IMPLEMENTED;
}

}  // namespace param_update_timing
