// The acquisition control registers.
#include "ParamUpdateAcq.h"

#include <cmath>
#include <iterator>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "signatures/UpdaterSignatures.h"

namespace {

// Turns the acquisition settings of a board's record into values for four BAR1 registers. The
// control word is composed in memory by small helpers that share one set of inputs, and is written
// after the start delay has gone out. Registers that also hold bits owned elsewhere are read first
// and merged, so a failed read ends the update before the write. Settings marked as not supported
// leave the delay and filter registers as they are.
constexpr std::uint32_t kBar1 = 1;
constexpr std::uint32_t kRegAdcControl = 0x7C;
constexpr std::uint32_t kRegStartCounter = 0x80;
constexpr std::uint32_t kRegStartDelay = 0x84;
constexpr std::uint32_t kRegFilterExt = 0x40B4;
// The float a marker is stored as.
constexpr float kNotSupported = static_cast<float>(0x7FFFFC00u);
// Floats just below 2^31 are 128 apart and this marker is a multiple of 128, so the cast is exact
// and filterCode can match it with ==.
constexpr float kFilterOff = static_cast<float>(0x7FFFF200u);
constexpr std::uint32_t kMaxStartDelayCount = 0xFFFF;

constexpr std::uint32_t bit(unsigned n) { return 1u << n; }

using Trace = korva_trace::BoardnoTrace;

// The clock mode and archetype are fetched once, so all helpers decide on the same state. The
// record is held by reference and must outlive this object.
struct AdcConInputs {
  const BOARD_PROP& record;
  bool externalClock;
  int archetype;
};

// Master or slave (bit 12).
int getAdcConMS(std::uint32_t& word, const AdcConInputs& in, Trace& trace) {
  switch (in.record.AcqProp.OperationMode) {
    case 0:
      word &= ~bit(12);
      return ERR_NONE;
    case 1:
    case 3:
      word |= bit(12);
      return ERR_NONE;
    default:
      // Bit 12 stays as it came in, clear for a word that starts at 1. The caller keeps the code
      // and goes on composing.
      return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
}

// Other start conditions leave both bits clear, which relies on the word starting without them.
void getAdcConSyncMode(std::uint32_t& word, const AdcConInputs& in) {
  if (in.record.AcqProp.StartCondition == 1) word |= bit(6);
  if (in.record.AcqProp.StartCondition == 2) word |= bit(7);
}

void getAdcConAcqClkSel(std::uint32_t& word, const AdcConInputs& in) {
  if (in.externalClock) word |= bit(16);
}

void getAdcConDlatchByp(std::uint32_t& word, const AdcConInputs& in) {
  // Bit 17 can be set without bit 16: operation mode 0 with a non-zero ExtClk is enough, even
  // outside external clock mode.
  if (in.externalClock || (in.record.AcqProp.OperationMode == 0 && in.record.AcqProp.ExtClk != 0)) word |= bit(17);
}

void getAdcConMode1632Channels(std::uint32_t& word, const AdcConInputs& in) {
  // Any other channel count leaves the bit clear without an error, unlike
  // getAdcConMode4_8Channels, which accepts 4 and 8 and nothing else.
  if (in.record.FeatureInfo.Board.MaxChannelCountAI == 32) word |= bit(20);
}

void getAdcConAcqExtClkMode(std::uint32_t& word, const AdcConInputs& in) {
  if (in.externalClock) word |= bit(11);
}

int getAdcConMode4_8Channels(std::uint32_t& word, const AdcConInputs& in, Trace& trace) {
  switch (in.record.FeatureInfo.Board.MaxChannelCountAI) {
    case 4:
      word &= ~bit(20);
      return ERR_NONE;
    case 8:
      word |= bit(20);
      return ERR_NONE;
    default:
      return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
}

void getAdcConOutputMode(std::uint32_t& word, const AdcConInputs& in) {
  if (in.record.SampleRateInfo[0].Resolution == 16) word |= bit(20);
}

// The archetype's bits of the word; only boards with AI channels have them.
int addArchetypeBits(std::uint32_t& word, const AdcConInputs& in, Trace& trace) {
  // Bit 20 depends on the archetype: 32 AI channels for 2, 8 instead of 4 channels for 3, 18 and
  // 19, and a resolution of 16 in the default case. One word must therefore not pass through two
  // of these helpers.
  switch (in.archetype) {
    case 2:
      getAdcConMode1632Channels(word, in);
      getAdcConAcqExtClkMode(word, in);
      return ERR_NONE;
    case 3:
    case 18:
    case 19:
      return getAdcConMode4_8Channels(word, in, trace);
    case 4:
    case 16:
    case 17:
    case 21:
      return ERR_NONE;
    default:
      getAdcConOutputMode(word, in);
      return ERR_NONE;
  }
}

// The filter code of a setting; -1 for a setting without one.
int filterCode(float setting) {
  // The position is the register code, so the order must not change: 0.5 gives 3 and 5.0 gives 5.
  // The highest code is 7, which fits the four bits of a field. The match is exact, with no
  // rounding to a neighbouring setting.
  static const float kSettings[] = {kFilterOff, 0.1f, 0.2f, 0.5f, 1.0f, 5.0f, 10.0f, 100.0f};
  for (int code = 0; code < static_cast<int>(std::size(kSettings)); ++code)
    if (setting == kSettings[code]) return code;
  return -1;
}

}  // namespace

int setStartDelay(int boardno) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "setStartDelay", boardno);
  const auto board = getBoardMgr().part<BoardIdentity>(boardno);
  const BOARD_PROP* record = board->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  const BoardValueWithUnit& delay = record->AcqProp.StartDelay;
  // Returns success without touching the register, so an earlier delay stays in it.
  if (delay.value == kNotSupported || board->isInExternalClockMode()) return ERR_NONE;

  // A stored delay that is not a valid value with unit skips the block below and is written as 0
  // steps.
  std::uint32_t count = 0;
  const VALUEUNIT stored{delay.value, delay.unit};
  if (isValidValueUnit(stored)) {
    // The shared pointer keeps the model alive while the raw property and attribute pointers are
    // in use.
    const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(boardno)->getPropBoard();
    const Prop::Property* property = model ? model->findAcqProperty("StartDelay") : nullptr;
    if (!property) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    const Prop::ValueVariant* unit = property->findAttribute("Unit");
    if (!unit) return ERR_INTERNAL_ERROR;
    const Prop::ValueVariant* resolution = property->findAttribute("Resolution");
    if (!resolution) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    const float step = resolution->asFloat();
    // A step that is not above 0 gives no count.
    if (!(step > 0.0f) || !std::isfinite(step)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    // The resolution is a bare number in the property's unit, so the delay is brought to that unit
    // before dividing. With a unit of ms and a step of 0.5, a delay of 2 s becomes 2000 and then
    // 4000 steps.
    const VALUEUNIT converted = convertValueUnit(stored, unitFromName(unit->toString()));
    // The count the setter took the delay in: a delay on a step is that step.
    const double steps = resolutionSteps(converted.Val, step).steps;
    // The register holds 16 bits: a longer delay would wrap to a short one.
    if (!(steps >= 0.0) || steps > kMaxStartDelayCount) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    // The checks above leave 0 .. 65535 and reject NaN, so the cast is well defined.
    count = static_cast<std::uint32_t>(steps);
  }
  // The lower half of the register is not part of the delay and is put back unchanged: 4000 steps
  // over 0x12340007 give 0x0FA00007.
  std::uint32_t current = 0;
  if (board->readRegister(kBar1, kRegStartDelay, current) != 0)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  if (board->writeRegister(kBar1, kRegStartDelay, (count << 16) | (current & 0xFFFFu)) != 0)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return ERR_NONE;
}

int ParamUpdateAcqAdcCon(int boardno) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "ParamUpdateAcqAdcCon", boardno);
  const auto board = getBoardMgr().part<BoardIdentity>(boardno);
  const BOARD_PROP* record = board->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  const AdcConInputs in{*record, board->isInExternalClockMode(), board->getArchetype()};
  // Starts with bit 0 alone, so a bit that no helper sets is written as 0 unless the clock path's
  // mask covers it.
  std::uint32_t word = 1;
  int result = korva_trace::logResult(trace, getAdcConMS(word, in, trace));
  getAdcConSyncMode(word, in);
  getAdcConAcqClkSel(word, in);
  getAdcConDlatchByp(word, in);
  if (record->FeatureInfo.Board.MaxChannelCountAI != 0)
    result = mergeErrorCode(result, korva_trace::logResult(trace, addArchetypeBits(word, in, trace)));

  // Runs even when the mode or channel count gave an error, and its own error replaces that one.
  const int delay = korva_trace::logResult(trace, setStartDelay(boardno));
  if (delay > 0) return delay;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 dwRegVal = 0x{:08X},", word);

  // The start delay is already written here, so a board without a clock path ends with the new
  // delay and the old control word.
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(boardno)->getBackends();
  const std::shared_ptr<acq_clk::IfAcqClk> path = backends ? backends->getAcqClkPath() : nullptr;
  if (!path) return ERR_INTERNAL_ERROR;
  // Bits in the mask keep the register's value, the rest come from the word: mask 0x300, register
  // 0xFF01 and word 0x1001 give 0x1301. With an empty mask the read is skipped.
  const std::uint32_t mask = path->getAdcConMask();
  std::uint32_t current = 0;
  // The path's bits come from the register; a failed read would clear them.
  if (mask != 0 && board->readRegister(kBar1, kRegAdcControl, current) != 0)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  if (board->writeRegister(kBar1, kRegAdcControl, (current & mask) | (word & ~mask)) != 0)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return result;
}

int ParamUpdateAcqStartCount(int boardno) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "ParamUpdateAcqStartCount", boardno);
  // The record is indexed directly below, so the range check has to come first.
  if (boardno < 0 || boardno >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const auto board = getBoardMgr().part<BoardIdentity>(boardno);
  const BOARD_PROP& record = g_boardProps[boardno];
  std::uint32_t count = record.AcqProp.StartCounter;
  // A divisor of 0 counts as a factor of 1.
  if (record.SampleRateInfo[0].ClockDivisor != 0) count *= record.SampleRateInfo[0].ClockDivisor;
  // The register takes the count minus one: 1000 with a divisor of 4 gives 3999. A count of 0 is
  // kept at 0, as the unsigned subtraction would wrap to 0xFFFFFFFF.
  const std::uint32_t value = count == 0 ? 0 : count - 1;
  if (board->writeRegister(kBar1, kRegStartCounter, value) != 0)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return ERR_NONE;
}

int ParamUpdateAcqFilterExt(int boardno) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "ParamUpdateAcqFilterExt", boardno);
  const auto board = getBoardMgr().part<BoardIdentity>(boardno);
  const BOARD_PROP* record = board->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  const float clockFilter = record->AcqProp.FilterExtClk;
  const float triggerFilter = record->AcqProp.FilterExtTrg;
  // One unsupported filter is enough to leave both fields unwritten.
  if (clockFilter == kNotSupported || triggerFilter == kNotSupported) return ERR_NONE;
  const int clockCode = filterCode(clockFilter);
  const int triggerCode = filterCode(triggerFilter);
  // Both codes are checked before the register is accessed, so a bad setting cannot change half of
  // the pair.
  if (clockCode < 0 || triggerCode < 0) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  std::uint32_t current = 0;
  if (board->readRegister(kBar1, kRegFilterExt, current) != 0) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // Bits 8 and up are kept. A clock filter of 0.5 (code 3) and a trigger filter of 5.0 (code 5)
  // give a low byte of 0x53.
  const std::uint32_t value =
      (current & 0xFFFFFF00u) | (static_cast<std::uint32_t>(triggerCode) << 4) | static_cast<std::uint32_t>(clockCode);
  if (board->writeRegister(kBar1, kRegFilterExt, value) != 0) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return ERR_NONE;
}
