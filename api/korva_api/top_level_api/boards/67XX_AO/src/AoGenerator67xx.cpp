// The waveform generator of a 67xx AO channel: a phase accumulator over the
// board's sine table or a pattern slot, the ramp module for square and
// triangle shapes, the generator's gain and offset. The output path runs at
// 5 MHz.
//
// Built without contraction: the words follow the single- and
// double-precision steps exactly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardRegisters.h"
#include "ChannelUpdateAI_67xx_AO.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

namespace r = ao_registers;

// One register shared by the channels, four bits for each, so it is changed by read, modify and
// write. The per-channel registers from kGain to kPatternBase lie 4 bytes apart instead, channel n
// at base + 4n.
constexpr std::uint32_t kModule = 0xAF8;
// Address and data port of the ramp module's parameters. The address is written once, at 4 x
// channel, and the parameter words then go one after another through the same data register, so
// the sequences of two channels must not interleave.
constexpr std::uint32_t kParamAddress = 0x954;
constexpr std::uint32_t kParamData = 0x904;
constexpr std::uint32_t kGain = 0x980;
constexpr std::uint32_t kOffset = 0x9C0;
// Increment and phase are each split into a low and a high half of 24 bits, kept in separate
// registers.
constexpr std::uint32_t kIncrementLow = 0x800;
constexpr std::uint32_t kIncrementHigh = 0x880;
constexpr std::uint32_t kPhaseLow = 0x840;
constexpr std::uint32_t kPhaseHigh = 0x8C0;
constexpr std::uint32_t kPatternLength = 0xA00;
constexpr std::uint32_t kPatternBase = 0xA20;
constexpr std::uint32_t kPatternInfo = 0xAF0;
constexpr std::uint32_t kPatternAddress = 0x950;
constexpr std::uint32_t kPatternData = 0x900;
// The pattern memory is cut into four equal slots, one for each waveform code from kFirstPattern
// to kLastPattern. This count, the two codes and the divisions by 4 further down have to change
// together.
constexpr int kPatternSlots = 4;
constexpr int kAllSlots = 100000;

// Waveform 0 is the sine, the generator's default path.
constexpr std::uint32_t kSquare = 1;
constexpr std::uint32_t kTriangle = 2;
constexpr std::uint32_t kFirstPattern = 3;
constexpr std::uint32_t kLastPattern = 6;

constexpr std::uint32_t kPercent = makeUnitCode(UNITKIND_PERCENTAGE, 0);
constexpr std::uint32_t kHertz = makeUnitCode(UNITKIND_FREQUENCY, 0);
constexpr std::uint32_t kDegree = makeUnitCode(UNITKIND_ANGLE, 0);
constexpr std::uint32_t kVolt = makeUnitCode(UNITKIND_VOLTAGE, 0);
constexpr std::uint32_t kMilliAmpere = 0x21003;

constexpr std::uint32_t kWord24 = 0xFFFFFF;
// One ramp of 0xFFFFFF steps of 2^24.
constexpr std::uint64_t kRampSpan = 0xFFFFFFull << 24;
// The shortest ramp whose increment fits 32 bits.
constexpr std::uint32_t kShortestRamp = 65536;

// The square and triangle updaters do not test the mode themselves; they rely on
// updateAmplitudeGeneratorModule having done so before it calls them.
bool isGenerator(const BOARD_AI_CHANNEL_PROP& record) { return record.Mode == ao_codes::kFunctionGenerator; }

template <class Scope>
int writeWord(Scope& trace, int board, std::uint32_t offset, std::uint32_t value) {
  if (RtWriteRegister(board, r::kBar, static_cast<int>(offset), value)) return 0;
  return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
}

// The waveform table a channel steps through: N samples in a memory of M
// with an accumulator of W bits.
struct WaveTable {
  std::uint64_t samples = 0;
  std::uint32_t memory = 0;
  std::uint32_t width = 0;
};

// The written length of the pattern slot's entry; 0 when there is none.
std::uint64_t writtenLength(const BOARD_PROP& board, std::uint32_t slot) {
  // Keys run from LookupCsv0 to LookupCsv3. The value is the length that updateAOPatternMemory
  // stores after a complete load; a negative one counts as no pattern.
  const auto found = board.AoPatternMemory.find("LookupCsv" + std::to_string(slot));
  return found == board.AoPatternMemory.end() || found->second.value < 0
             ? 0
             : static_cast<std::uint64_t>(found->second.value);
}

// Square and triangle share the sine's fixed table size, because the same accumulator paces them.
// A waveform above kLastPattern gets the empty table, which periodSteps refuses.
WaveTable waveTable(int board, const BOARD_PROP& record, std::uint32_t waveform) {
  if (waveform <= kTriangle) return {65536, 65536, 48};
  if (waveform > kLastPattern) return {};
  std::uint32_t info = 0;
  // An unreadable size is no size.
  if (!RtReadRegisterChecked(board, r::kBar, kPatternInfo, info)) info = 0;
  // The info word packs the memory size into bits 0..23 and the accumulator width into bits
  // 24..31. An unreadable word gives memory 0, so periodSteps reports failure instead of scaling
  // with a guess.
  return {writtenLength(record, waveform - kFirstPattern), info & kWord24, info >> 24};
}

// 2^(W - ceil(log2 M)) x N, the accumulator steps of one period; false for
// a table without a size.
bool periodSteps(const WaveTable& table, std::uint64_t& steps) {
  if (table.memory == 0) return false;
  // Rounded up, so that a memory that is no power of two still has enough address bits: 5000
  // samples need 13.
  const int bits = static_cast<int>(std::ceil(std::log2(static_cast<double>(table.memory))));
  const int shift = static_cast<int>(table.width) - bits;
  // The width comes from a register and can be anything up to 255; a shift that is negative or
  // above 63 would be undefined.
  if (shift < 0 || shift > 63) return false;
  steps = (std::uint64_t{1} << shift) * table.samples;
  return true;
}

// trunc(x) as an unsigned 64-bit number; 0 for what lies below.
std::uint64_t truncated(double x) {
  // Written as a negated comparison so that NaN also ends up as 0.
  if (!(x > 0.0)) return 0;
  // Converting a double of 2^64 or more to 64 bits is undefined, so such values saturate.
  if (x >= 18446744073709551616.0) return ~std::uint64_t{0};
  return static_cast<std::uint64_t>(x);
}

// A percent value as a 24-bit fraction of 2^24, capped at 0xFFFFFF.
std::uint32_t percentWord(const VALUEUNIT& value) {
  const float percent = convertValueUnit(value, kPercent).Val;
  // 50 % gives 0.5 x 2^24 = 0x800000. 100 % gives 2^24, one more than 24 bits hold, and is capped
  // on the next line. The division stays in single precision and the product in double; changing
  // either can change the last bit of the word.
  const std::uint64_t word = truncated(static_cast<double>(percent / 100.0f) * 16777216.0);
  return word > kWord24 ? kWord24 : static_cast<std::uint32_t>(word);
}

// The ramp module's increment of a ramp of `count` steps as a shift and a
// 24-bit mantissa.
struct RampIncrement {
  std::uint32_t shift;
  std::uint32_t mantissa;
};
// Splits the increment so that its leading one lands in bit 23 of the mantissa. A count of
// 0x800000 gives the increment 33554430, so shift 1 and mantissa 0xFFFFFF; 0x7FFFFF gives
// 33554434, so shift 2 and mantissa 0x800000. The count must be at least kShortestRamp: 0 would
// divide by zero and a smaller one would overflow the 32-bit increment.
RampIncrement rampIncrement(std::uint32_t count) {
  const auto increment = static_cast<std::uint32_t>(kRampSpan / count);
  const int shift = static_cast<int>(std::floor(std::log2(static_cast<double>(increment)))) - 23;
  // Keeps the shift count below 32, as C++ requires. For ramps within the triangle's limits the
  // shift is 1 to 8 and the mask changes nothing.
  const auto bits = static_cast<std::uint32_t>(shift) & 31u;
  return {static_cast<std::uint32_t>(shift), increment >> bits};
}

// The generator's 24-bit word of `value` over `fullScale`.
std::uint32_t scaleWord(const VALUEUNIT& value, const VALUEUNIT& fullScale) {
  // 5 V over 10 V gives 0.5 x 16777215, truncated to 0x7FFFFF. Negative results become 24-bit
  // two's complement through the mask: -0.25 gives -4194303, which is 0xC00001. The mask cuts bits
  // off and does not saturate as percentWord does, so values have to stay within the full scale.
  const auto word =
      static_cast<std::int64_t>(std::trunc(static_cast<double>(valueUnitRatio(value, fullScale)) * 16777215.0));
  return static_cast<std::uint32_t>(word) & kWord24;
}

}  // namespace

// Selects what feeds the channel: nibble 0 for the sine, 1 for the ramp module, 2 for a pattern
// slot. Square and triangle then load the ramp module's parameters as well.
int ChannelUpdateAI_67xx_AO::updateAmplitudeGeneratorModule(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateAmplitudeGeneratorModule", channel);
  if (!isGenerator(record)) return 0;
  const std::uint32_t waveform = record.Waveform;
  std::uint32_t nibble = 0;
  if (waveform == kSquare || waveform == kTriangle) nibble = 1;
  if (waveform >= kFirstPattern && waveform <= kLastPattern) nibble = 2;
  std::uint32_t word = 0;
  // An unknown word written back would switch the other channels' tables.
  if (!RtReadRegisterChecked(board_, r::kBar, kModule, word)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // Channel 2 owns bits 8..11. The word has room for eight channels, so the channel must be 0 to
  // 7, and two updates of this register must not overlap or one loses its nibble.
  const std::uint32_t shift = 4u * static_cast<std::uint32_t>(channel);
  word = (word & ~(0xFu << shift)) | (nibble << shift);
  if (const int written = writeWord(trace, board_, kModule, word); written != 0) return written;
  // An unknown waveform is reported after the write, so by then the channel's nibble is already 0,
  // the sine path.
  if (waveform > kLastPattern) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  if (waveform == kSquare) return updateAmplitudeGeneratorModuleSquare(channel, record);
  if (waveform == kTriangle) return updateAmplitudeGeneratorModuleTriangle(channel, record);
  return 0;
}

// Loads two parameter words: 0, then the duty cycle as a 24-bit fraction. A duty cycle that is no
// percentage is refused before anything is written.
int ChannelUpdateAI_67xx_AO::updateAmplitudeGeneratorModuleSquare(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateAmplitudeGeneratorModuleSquare",
                                    channel);
  if (!isSameUnitKind(record.DutyCycle, kPercent)) return ERR_INTERNAL_ERROR;
  // Without the address the data words would land wherever the port last pointed, so a failure
  // here ends the update.
  if (const int written = writeWord(trace, board_, kParamAddress, 4u * static_cast<std::uint32_t>(channel));
      written != 0)
    return written;
  int result = writeWord(trace, board_, kParamData, 0);
  result = mergeErrorCode(result, writeWord(trace, board_, kParamData, percentWord(record.DutyCycle)));
  return result;
}

// Loads four parameter words: the two shifts, the length of the rise and the two mantissas. Rise
// and fall together last 0xFFFFFF steps, and both are kept at 65536 steps or more.
int ChannelUpdateAI_67xx_AO::updateAmplitudeGeneratorModuleTriangle(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateAmplitudeGeneratorModuleTriangle",
                                    channel);
  if (!isSameUnitKind(record.Symmetry, kPercent)) return ERR_INTERNAL_ERROR;
  std::uint32_t rise = percentWord(record.Symmetry);
  int result = 0;
  // A symmetry below about 0.39 % is raised to the shortest ramp and one above about 99.6 %
  // lowered to match. The channel still gets a valid triangle, and the warning travels on in the
  // result. Without this, 0 % would make rampIncrement divide by zero.
  if (rise < kShortestRamp) {
    rise = kShortestRamp;
    result = korva_trace::logResult(trace, WARNING_AO_SYMMETRY_TOO_LOW);
  } else if (kWord24 - rise < kShortestRamp) {
    rise = kWord24 - kShortestRamp;
    result = korva_trace::logResult(trace, WARNING_AO_SYMMETRY_TOO_HIGH);
  }
  const std::uint32_t fall = kWord24 - rise;
  const RampIncrement up = rampIncrement(rise);
  const RampIncrement down = rampIncrement(fall);
  if (const int written = writeWord(trace, board_, kParamAddress, 4u * static_cast<std::uint32_t>(channel));
      written != 0)
    return written;
  // The rise's shift goes into bits 0..7 and the fall's into bits 8..15 with bit 15 set as well.
  // At 50 % the shifts are 1 and 2, so the first word is 0x8201.
  const std::uint32_t words[] = {(up.shift & 0xFFu) | (((down.shift | 0x80u) & 0xFFu) << 8), rise, up.mantissa,
                                 down.mantissa};
  for (const std::uint32_t word : words) result = mergeErrorCode(result, writeWord(trace, board_, kParamData, word));
  return result;
}

int ChannelUpdateAI_67xx_AO::updateAmplitudeGeneratorGainOffset(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateAmplitudeGeneratorGainOffset",
                                    channel);
  if (!isGenerator(record)) return 0;
  // A unit that is no voltage is first taken for a current; the check below then refuses
  // everything that is neither, and an offset whose kind differs from the amplitude's.
  const VALUEUNIT fullScale =
      isSameUnitKind(record.Amplitude, kVolt) ? VALUEUNIT{10.0f, kVolt} : VALUEUNIT{30.0f, kMilliAmpere};
  if (!isSameUnitKind(record.Amplitude, fullScale.Unit) || !isSameUnitKind(record.Offset, fullScale.Unit))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const std::uint32_t ch = 4u * static_cast<std::uint32_t>(channel);
  int result = writeWord(trace, board_, kGain + ch, scaleWord(record.Amplitude, fullScale));
  // The offset is scaled over twice the full scale because it is signed: -10 V over 20 V gives
  // -8388607, which still fits 24-bit two's complement, where -10 V over 10 V would not.
  result = mergeErrorCode(
      result, writeWord(trace, board_, kOffset + ch, scaleWord(record.Offset, scaleValueUnit(fullScale, 2.0f))));
  return result;
}

int ChannelUpdateAI_67xx_AO::updatePatternBaseAddress(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updatePatternBaseAddress", channel);
  if (!isGenerator(record)) return 0;
  const WaveTable table = waveTable(board_, boardRecord(), record.Waveform);
  // Has to match the slot length in updateAOPatternMemory, or the channel would play from the
  // wrong place. With 4096 samples a slot has 1024, and waveform 5, slot 2, starts at 2048.
  const std::uint32_t slot = table.memory / 4;
  const std::uint32_t waveform = record.Waveform;
  const std::uint32_t base =
      waveform > kFirstPattern && waveform <= kLastPattern ? (waveform - kFirstPattern) * slot : 0;
  return writeWord(trace, board_, kPatternBase + 4u * static_cast<std::uint32_t>(channel), base);
}

int ChannelUpdateAI_67xx_AO::updatePatternLength(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updatePatternLength", channel);
  if (!isGenerator(record)) return 0;
  const std::uint32_t waveform = record.Waveform;
  // Sine, square and triangle get length 0, and so does a slot without a loaded pattern.
  const std::uint64_t length = waveform >= kFirstPattern && waveform <= kLastPattern
                                   ? writtenLength(boardRecord(), waveform - kFirstPattern)
                                   : 0;
  return writeWord(trace, board_, kPatternLength + 4u * static_cast<std::uint32_t>(channel),
                   static_cast<std::uint32_t>(length));
}

int ChannelUpdateAI_67xx_AO::updatePhaseIncrement(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updatePhaseIncrement", channel);
  if (!isGenerator(record)) return 0;
  if (!isSameUnitKind(record.Frequency, kHertz)) return ERR_INTERNAL_ERROR;
  std::uint64_t steps = 0;
  const bool scaled = periodSteps(waveTable(board_, boardRecord(), record.Waveform), steps);
  const double hertz = convertValueUnit(record.Frequency, kHertz).Val;
  // A 1 kHz sine needs 2^48 / 5000000 x 1000 = 56294995342 steps per output sample, written as low
  // half 0x71758E and high half 0xD1B. Dividing before multiplying is part of the exact rounding.
  const std::uint64_t increment = scaled ? truncated(static_cast<double>(steps) / r::kOutputRate * hertz) : 0;
  const std::uint32_t ch = 4u * static_cast<std::uint32_t>(channel);
  int result = writeWord(trace, board_, kIncrementLow + ch, static_cast<std::uint32_t>(increment & kWord24));
  // Skipped when the low half failed, so a new high half is not paired with an old low one.
  if (result == 0)
    result = writeWord(trace, board_, kIncrementHigh + ch, static_cast<std::uint32_t>((increment >> 24) & kWord24));
  // A table without a size still gets increment 0 written, which stops the accumulator, before the
  // error is reported.
  if (!scaled) result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  return result;
}

int ChannelUpdateAI_67xx_AO::updatePhaseOffset(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updatePhaseOffset", channel);
  if (!isGenerator(record)) return 0;
  if (!isSameUnitKind(record.Phase, kDegree)) return ERR_INTERNAL_ERROR;
  std::uint64_t steps = 0;
  const bool scaled = periodSteps(waveTable(board_, boardRecord(), record.Waveform), steps);
  float degrees = convertValueUnit(record.Phase, kDegree).Val;
  // Moves a negative phase up by one turn: -90 degrees becomes 270, and on the sine's 2^48 steps
  // that is high half 0xC00000, low half 0.
  if (degrees < 0.0f) degrees = degrees + 360.0f;
  const std::uint64_t offset =
      scaled ? truncated(static_cast<double>(steps) * (static_cast<double>(degrees) / 360.0)) : 0;
  const std::uint32_t ch = 4u * static_cast<std::uint32_t>(channel);
  int result = writeWord(trace, board_, kPhaseLow + ch, static_cast<std::uint32_t>(offset & kWord24));
  // The mask drops a full turn: 360 degrees on a 2^48 period gives 2^24 here, which is written as
  // 0.
  if (result == 0)
    result = writeWord(trace, board_, kPhaseHigh + ch, static_cast<std::uint32_t>((offset >> 24) & kWord24));
  if (!scaled) result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  return result;
}

// Loads one slot, or the four of them for kAllSlots, from the samples in the board record, then
// updates the channels that play it. A slot that fails is merged into the result and the next one
// still gets its turn; an index that names no slot does nothing and returns 0.
int ChannelUpdateAI_67xx_AO::updateAOPatternMemory(int wanted_pattern_index) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateAOPatternMemory",
                                    wanted_pattern_index);
  BOARD_PROP& board = boardRecord();
  int result = 0;
  const auto fail = [&] { result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR)); };
  for (int slot = 0; slot < kPatternSlots; ++slot) {
    if (wanted_pattern_index != slot && wanted_pattern_index != kAllSlots) continue;
    std::uint32_t info = 0;
    if (!RtReadRegisterChecked(board_, r::kBar, kPatternInfo, info)) {
      fail();
      continue;
    }
    const std::uint32_t slotLength = (info & kWord24) / 4;
    // Set once per slot; the samples then follow through the one data register.
    if (!RtWriteRegister(board_, r::kBar, kPatternAddress, static_cast<std::uint32_t>(slot) * slotLength)) {
      fail();
      continue;
    }
    const auto entry = board.AoPatternMemory.find("LookupCsv" + std::to_string(slot));
    // A pattern longer than its slot would run into the next slot's.
    if (entry == board.AoPatternMemory.end() || entry->second.values.size() > slotLength) {
      fail();
      continue;
    }
    // The write stands before `&& written` so that later samples are still sent after a failure;
    // swapped, the first failure would skip the rest.
    bool written = true;
    for (const std::uint32_t sample : entry->second.values)
      written = RtWriteRegister(board_, r::kBar, kPatternData, sample & kWord24) && written;
    if (!written) {
      fail();
      continue;
    }
    // Recorded after a complete load and before the channel updates, because updatePatternLength
    // and the phase updaters read it. After a failed load the previous length stays.
    entry->second.value = static_cast<std::int64_t>(entry->second.values.size());
    // The channels that play the slot take its new length.
    const std::uint32_t channels = std::min<std::uint32_t>(board.FeatureInfo.Declared.AI, 32);
    // Neither Used nor Mode is checked here: a channel is updated as soon as its Waveform names
    // the slot.
    for (std::uint32_t channel = 0; channel < channels; ++channel)
      if (board.AiChnProp[channel].Waveform == kFirstPattern + static_cast<std::uint32_t>(slot))
        result = mergeErrorCode(result, korva_trace::logResult(trace, updateChannel(static_cast<int>(channel))));
  }
  return result;
}

}  // namespace paramupdateai
