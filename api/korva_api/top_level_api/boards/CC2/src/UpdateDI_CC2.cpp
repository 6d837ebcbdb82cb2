// The digital I/O of the second-generation chassis controller.
#include "UpdateDI_CC2.h"

#include <cmath>
#include <numeric>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardRegisters.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "korva_core/DriverState.h"
#include "signatures/SharedSignatures.h"

namespace paramupdatedi {
namespace {

// Sets up the chassis controller's digital I/O from the board record. updateHardware first enables
// the buses that have used channels, then setMode gives each of channels 8 to 11 a routing byte
// and, in frequency mode, programs that channel's generator. The four routing bytes share one
// register, so each is changed by read-modify-write. Results are merged on the way up, so a failed
// channel or bus step is reported without stopping the rest.
constexpr int kBar1 = 1;
constexpr int kDioBusEnable = 0x40A0;
constexpr int kDoOutSel = 0x4100;
constexpr int kFirstRoutable = 8;
constexpr int kLastRoutable = 11;
constexpr std::uint32_t kBaseClock = 200'000'000;
constexpr std::uint32_t kHertz = 0x00040000;

// The mode and value codes as the channel record keeps them (the low 16
// bits of the keyword codes).
enum Mode : std::uint32_t { kDio = 3, kFrequencyClock = 23, kIrig = 24, kPps = 25, kClk10 = 26, kCustom = 27 };
constexpr int kOwnGenerator = 16, kClock10MHz = 18, kIrigSignal = 22, kPpsSignal = 23;

// A broken precondition: logged at every level but off, handed to the
// assertion hook, answered with 100010.
bool conditionHolds(bool holds, const char* condition) {
  if (holds) return true;
  KORVA_LOG(LogAlways, "Condition {} failed", condition);
  printAssertMessage(condition, __FILE__, __LINE__);
  return false;
}

bool routable(int channel) {
  // The && stops at the first broken bound, so a bad channel logs one condition and not both.
  return conditionHolds(channel >= kFirstRoutable, "channel >= CC2_DIO_LOWEST") &&
         conditionHolds(channel <= kLastRoutable, "channel <= CC2_DIO_HIGHEST");
}

// Each channel's generator block is 32 bytes apart: channel 8 starts at 0x4200, channel 11 at
// 0x4260.
int generatorBase(int channel) { return kDoOutSel + 32 * channel; }

// 100010 with its line when the write fails.
int writeRegister(int board, int offset, std::uint32_t value) {
  if (RtWriteRegister(board, kBar1, offset, value)) return 0;
  KORVA_LOG(LogOnError, "ERR_INTERNAL_ERROR (100010): writing BAR1 0x{:04X} failed", offset);
  return ERR_INTERNAL_ERROR;
}

bool readRegister(int board, int offset, std::uint32_t& value) {
  if (RtReadRegisterChecked(board, kBar1, offset, value)) return true;
  KORVA_LOG(LogOnError, "ERR_INTERNAL_ERROR (100010): reading BAR1 0x{:04X} failed", offset);
  return false;
}

// The custom-signal source to the routed signal; -1 for a source without one.
int customSignal(std::uint32_t source) {
  if (source <= 11) return static_cast<int>(source);  // LOW, TRIG0..7, ACQ_SYNC, AUX, ACQ_START
  switch (source) {
    case 12:
      return 15;
    case 13:
      return 14;  // CONV_CLK
    case 14:
    case 15:
    case 16:
    case 17:
      // All four sources give signal 16, whichever channel is being routed.
      return kOwnGenerator;  // FREQ_OUT_DO0..3
    case 18:
      return 17;  // FREQ_OUT1
    case 19:
      return kClock10MHz;
    case 20:
      return 20;  // GEN_CLK
    case 21:
      return kIrigSignal;
    case 22:
      return kPpsSignal;
    case 23:
      return 28;  // CLK_PTP
    case 24:
      return 29;  // PPS_REC
    default:
      // setMode turns the negative answer into a failed "in_sel" condition, so it never reaches
      // the routing register.
      return -1;
  }
}

}  // namespace

int UpdateDI_CC2::updateReg_DIO_BUS_EN(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_CC2::updateReg_DIO_BUS_EN", board);
  BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  // Both entries are cleared before the channel count is checked, so they stay 0 when the count is
  // refused.
  record->DiTypeProp[0].Used = 0;
  record->DiTypeProp[1].Used = 0;
  const std::uint32_t count = record->FeatureInfo.Board.MaxChannelCountDiscret;
  // A count of 0 is accepted: the loop below then finds nothing and both buses are asked to be
  // off.
  if (!conditionHolds(count == 0 || count == 8 || count == 12 || count == 13,
                      "(pBoard->FeatureInfo.Board.MaxChannelCountDiscret == 0) || "
                      "(pBoard->FeatureInfo.Board.MaxChannelCountDiscret == 8) || "
                      "(pBoard->FeatureInfo.Board.MaxChannelCountDiscret == 12) || "
                      "(pBoard->FeatureInfo.Board.MaxChannelCountDiscret == 13)"))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  bool bus0 = false, bus1 = false;
  for (std::uint32_t channel = 0; channel < count; ++channel) {
    // Channels 0 to 7 belong to bus 0 (bit 0), those from 8 on to bus 1 (bit 1). With channels 3
    // and 9 used the enable value is 1 | 2 = 3.
    if (record->DiChnProp[channel].Used != 1) continue;
    (channel < 8 ? bus0 : bus1) = true;
  }
  // A failed write is the caller's to know: the buses stay as they were.
  return korva_trace::logResult(trace, writeDioBusEnable(board, (bus0 ? 1u : 0u) | (bus1 ? 2u : 0u), bus0, bus1));
}

int UpdateDI_CC2::setDoOutSelRegister(int board, int channel, std::uint8_t outSel, int signal) {
  // The limit of 31 keeps the signal in the low five bits of the byte; a larger one would spill
  // towards the output select in bits 6 and 7.
  if (!conditionHolds(channel >= 8, "channel >= 8") || !conditionHolds(channel <= 11, "channel <= 11") ||
      !conditionHolds(signal >= 0, "signal >= 0") || !conditionHolds(signal <= 31, "signal <= 31"))
    return ERR_INTERNAL_ERROR;
  std::uint32_t value = 0;
  // The other three channels' bytes come from this read, so nothing is written without it.
  if (!readRegister(board, kDoOutSel, value)) return ERR_INTERNAL_ERROR;
  // channel & 3 maps channels 8 to 11 to byte lanes 0 to 3; channel 10 gets a shift of 16.
  const int shift = 8 * (channel & 3);
  value &= ~(0xFFu << shift);
  // The old byte is cleared first, so no bit of an earlier routing survives. Output select 3 with
  // signal 22 gives 0xC0 | 0x16 = 0xD6.
  value |= (static_cast<std::uint32_t>(outSel & 3) << 6 | static_cast<std::uint32_t>(signal)) << shift;
  return writeRegister(board, kDoOutSel, value);
}

int UpdateDI_CC2::setFrequencyClockFrequency(int board, int channel, std::uint32_t frequency) {
  // The lower bound rules out a division by zero below. The upper one keeps the quotient at 1 or
  // more, since a quotient of 0 would wrap when 1 is subtracted.
  if (!routable(channel) || !conditionHolds(frequency >= 1, "frequency >= 1") ||
      !conditionHolds(frequency <= kBaseClock, "frequency <= 200'000'000"))
    return ERR_INTERNAL_ERROR;
  const int base = generatorBase(channel);
  // For 7 Hz the quotient is 28,571,428, so the divider is 28,571,427 and the remainder 4.
  const std::uint32_t divider = kBaseClock / frequency - 1;
  const std::uint32_t r = kBaseClock % frequency;
  // The output period is (divider + 1 + r / frequency) base periods: the
  // generator adds one period every interval + num / denom outputs, which
  // is frequency / r. An exact divider clears the fraction, or an earlier
  // one would keep running.
  std::uint32_t interval = 0, denom = 0, num = 0;
  if (r != 0) {
    interval = frequency / r;
    // frequency / r is split into a whole part and a reduced fraction with num below denom. For 7
    // Hz, 7 / 4 becomes interval 1 and 3 / 4; for 6 Hz the remainder is 2, and 6 / 2 becomes
    // interval 3 with the fraction 0 / 1.
    const std::uint32_t g = std::gcd(frequency, r);
    denom = r / g;
    num = (frequency / g) % denom;
  }
  const std::pair<int, std::uint32_t> writes[] = {
      {base, divider}, {base + 4, interval}, {base + 8, denom}, {base + 0xC, num}};
  // The first failed write ends the sequence; registers written before it keep their new values.
  for (const auto& [offset, value] : writes) {
    KORVA_LOG(LogDeveloperDebug, "frequency generator of DIO{}: BAR1 0x{:04X} = {}", channel, offset, value);
    if (const int rc = writeRegister(board, offset, value)) return rc;
  }
  return 0;
}

int UpdateDI_CC2::setFrequencyClockContinuousOutput(int board, int channel, bool continuous) {
  if (!conditionHolds(channel >= 8, "channel >= 8") || !conditionHolds(channel <= 11, "channel <= 11"))
    return ERR_INTERNAL_ERROR;
  const int control = generatorBase(channel) + 0x1C;
  std::uint32_t value = 0;
  if (!readRegister(board, control, value)) return ERR_INTERNAL_ERROR;
  // Bit 0 follows the flag, bit 2 is set in either case and the other bits stay as read: 0xF0
  // becomes 0xF5 for continuous output and 0xF4 without it.
  value = (continuous ? value | 1u : value & ~1u) | 4u;
  return writeRegister(board, control, value);
}

int UpdateDI_CC2::setMode(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "paramupdatedi::UpdateDI_CC2::setMode", board);
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  int result = 0;
  for (int channel = kFirstRoutable; channel <= kLastRoutable; ++channel) {
    const BOARD_DI_CHANNEL_PROP& p = record->DiChnProp[channel];
    // The output select is 2 for a routed signal and 3 for an inverted one. Only the low 16 bits
    // of InvertSignal are compared.
    const auto routed = static_cast<std::uint8_t>(2 + ((p.InvertSignal & 0xFFFF) == 1 ? 1 : 0));
    int rc = 0;
    switch (p.mode() & 0xFFFF) {
      case kDio:
        rc = setDoOutSelRegister(board, channel, 0, 0);
        break;
      case kIrig:
        rc = setDoOutSelRegister(board, channel, routed, kIrigSignal);
        break;
      case kPps:
        rc = setDoOutSelRegister(board, channel, routed, kPpsSignal);
        break;
      case kClk10:
        rc = setDoOutSelRegister(board, channel, routed, kClock10MHz);
        break;
      case kCustom: {
        const int signal = customSignal(p.Source & 0xFFFF);
        // The select is fixed at 2 here, so InvertSignal has no effect on a custom signal.
        rc =
            conditionHolds(signal >= 0, "in_sel") ? setDoOutSelRegister(board, channel, 2, signal) : ERR_INTERNAL_ERROR;
        break;
      }
      case kFrequencyClock: {
        // The float is checked before it becomes a whole number: a
        // negative or NaN frequency has no uint32 value.
        const float hertz = convertValueUnit(p.Frequency, kHertz).Val;
        // Every comparison with NaN is false, so asking for hertz >= 1 refuses it as well. The
        // test comes before the rounding, which would otherwise lift 0.5 to 1.
        if (!conditionHolds(hertz >= 1.0f, "frequency >= 1")) {
          rc = ERR_INTERNAL_ERROR;
          break;
        }
        // Fractions round up, so 2.5 Hz is set as 3 Hz. The upper limit is tested on the double,
        // before the cast, and also stops infinity.
        const double whole = std::ceil(static_cast<double>(hertz));
        if (!conditionHolds(whole <= kBaseClock, "frequency <= 200'000'000")) {
          rc = ERR_INTERNAL_ERROR;
          break;
        }
        // The routing, the generator and its control register are each attempted even if an
        // earlier one fails; the merged code tells the caller.
        rc = setDoOutSelRegister(board, channel, routed, kOwnGenerator);
        rc = mergeErrorCode(rc, setFrequencyClockFrequency(board, channel, static_cast<std::uint32_t>(whole)));
        rc = mergeErrorCode(rc, setFrequencyClockContinuousOutput(board, channel, (p.ContinuousOutput & 0xFFFF) != 0));
        break;
      }
      default:
        // No routing for this mode; the other channels are still set up.
        rc = ERR_INTERNAL_ERROR;
        break;
    }
    result = mergeErrorCode(result, rc);
  }
  return korva_trace::logResult(trace, result);
}

int UpdateDI_CC2::updateHardware(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "paramupdatedi::UpdateDI_CC2::updateHardware",
                                  board);
  const int bus = updateReg_DIO_BUS_EN(board);
  // The routing is set up even when the bus step failed, and both results go into the answer.
  return korva_trace::logResult(trace, mergeErrorCode(bus, setMode(board)));
}

std::pair<std::uint32_t, std::uint32_t> UpdateDI_CC2::countActiveDIChannels(int board) {
  const std::uint32_t count = countDioBusFlags(board);
  // The second number is a flag: 1 as soon as one channel is counted, however many there are.
  return {count, count > 0 ? 1u : 0u};
}

}  // namespace paramupdatedi
