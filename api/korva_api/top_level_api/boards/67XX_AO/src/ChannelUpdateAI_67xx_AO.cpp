// The 67xx AO channel updater: the channel sequence, the module bring-up
// and output type, the DAC path and the IIR stage.
#include "ChannelUpdateAI_67xx_AO.h"

#include <array>
#include <atomic>
#include <memory>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "BoardRegisters.h"
#include "ErrorMerge.h"
#include "FrontEnd43xx.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "SharedHelpers.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "WaitClock.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

namespace r = ao_registers;
namespace c = ao_codes;
using ao_67xx::MuxSelection;

// The DAC multiplexer has one bit for each of these channels, spread over two registers of four
// channels. updateDacMultiplexer refuses anything outside 0..7 before it computes a register or a
// bit.
constexpr int kAoChannels = 8;
constexpr std::uint32_t kCurrentKind = 0x20000;
constexpr int kModuleSettleMs = 20;

// The IIR stage of a channel: select register, four sections, final
// register.
const korva_iir::IIRRegisterMap kIirLayout{0x2F0, {0x200, 0x210, 0x220, 0x230}, 0x240};

// The codec set-up of a module: the whole register file, and register 0
// alone held in reset and released.
constexpr std::array<std::uint8_t, ao_67xx::kDacRegisterCount> kDacRegisters{0x0C, 0x22, 0x00, 0xFF, 0xFF, 0x02, 0x00,
                                                                             0x02, 0x00, 0x00, 0x0D, 0x0C, 0x00};
constexpr std::uint8_t kDacResetHold = 0x00;
constexpr std::uint8_t kDacResetRelease = 0x0D;

// The start, ready, high speed and high resolution values replace the whole expander port, while
// the strobe and current values are masks for bit 0. Both masks name the same bit: init pulses it
// during bring-up, and updateOutputType later sets it for a current output. The two mode values
// leave bit 0 clear, so a current output gives 0x09 in high speed and 0x17 in high resolution.
constexpr int kExpanderStart = 0x03;
constexpr int kExpanderReady = 0x06;
constexpr int kExpanderStrobe = 0x01;
constexpr int kExpanderHighSpeed = 0x08;
constexpr int kExpanderHighResolution = 0x16;
constexpr int kExpanderCurrent = 0x01;

// Marks every register for writing and returns 0, which the callers treat as success.
int fullDacList(ao_67xx::AK4452RegList& list) {
  for (std::uint8_t value : kDacRegisters) list.push_back({value, true});
  return 0;
}

// Builds a provider that marks register 0 alone. The list is first reset to its full length, so
// that entry 0 exists and the other entries keep their default state. The value is captured by
// copy because the provider outlives this call.
ao_67xx::DacListProvider registerZero(std::uint8_t value) {
  return [value](ao_67xx::AK4452RegList& list) {
    list.assign(ao_67xx::kDacRegisterCount, {});
    list[0] = {value, true};
    return 0;
  };
}

// Builds a modifier that ignores the present port value and replaces it. The strobe steps in init
// instead change one bit of the value they are handed.
ao_67xx::ExpanderModifier assign(int value) {
  return [value](int& port) {
    port = value;
    return 0;
  };
}

// The reset generation of every board: a board reset empties the IIR
// caches of all three instances of the board, each on its next use.
std::array<std::atomic<std::uint64_t>, kBoardPropCount> sResetGeneration{};

// FGEN_UPDATE_REG holds the generator while a "FunctionGenerator" channel
// is rewritten: 0xFF on entry, 0 on every way out when the 0xFF went in.
class GeneratorHold {
 public:
  // The write happens only for an active generator, since && stops at a false left side. held_
  // therefore records both that the hold was wanted and that the write went through, and the
  // destructor needs no other test.
  GeneratorHold(int board, bool active)
      : board_(board), held_(active && RtWriteRegister(board, r::kBar, r::kFgenUpdate, 0xFF)) {}
  // A copy would release the hold a second time, possibly while the channel is still being
  // rewritten.
  GeneratorHold(const GeneratorHold&) = delete;
  GeneratorHold& operator=(const GeneratorHold&) = delete;
  ~GeneratorHold() {
    if (held_) RtWriteRegister(board_, r::kBar, r::kFgenUpdate, 0);
  }

 private:
  int board_;
  bool held_;
};

}  // namespace

// A new instance starts at the current generation, so resets from before its creation do not count
// as news. A board number outside the table starts at 0 and never indexes the array.
ChannelUpdateAI_67xx_AO::ChannelUpdateAI_67xx_AO(int board)
    : board_(board),
      modules_(board),
      resetSeen_(board >= 0 && board < kBoardPropCount ? sResetGeneration[board].load() : 0) {}

ChannelUpdateAI_67xx_AO::~ChannelUpdateAI_67xx_AO() { iirCache_.clear(); }

// Returns the board's own record by reference, so writes through it are seen by every other user
// of that record. Throws when the board has no record, so callers need no null test.
BOARD_PROP& ChannelUpdateAI_67xx_AO::boardRecord() const {
  BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board_)->getRawBoard();
  if (!record) throw std::runtime_error("Singleton not instantiated");
  return *record;
}

// Compares the board's generation with the one this instance last saw and empties the cache when
// they differ. Several resets between two calls lead to one clearing. References into iirCache_
// are invalid afterwards, so call this before taking one.
void ChannelUpdateAI_67xx_AO::followResets() {
  if (board_ < 0 || board_ >= kBoardPropCount) return;
  const std::uint64_t generation = sResetGeneration[board_].load();
  if (generation == resetSeen_) return;
  iirCache_.clear();
  resetSeen_ = generation;
}

// Raising the shared counter tells the other instances, which notice it in their next
// updateAiKorvaIIR. This instance follows at once, so its own cache is already empty on return.
int ChannelUpdateAI_67xx_AO::resetUpdater() {
  if (board_ >= 0 && board_ < kBoardPropCount) ++sResetGeneration[board_];
  followResets();
  return 0;
}

// The special gain is fixed at the neutral factor 1, whatever the record held before.
int ChannelUpdateAI_67xx_AO::updateSpecialGain(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateSpecialGain", channel);
  if (channel < 0 || channel >= kAoChannels) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  boardRecord().AiChnProp[channel].SpecialGain = 1.0f;
  return 0;
}

// Counterpart of updateSpecialGain: the offset is fixed at 0, which adds nothing.
int ChannelUpdateAI_67xx_AO::updateSpecialOffset(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateSpecialOffset", channel);
  if (channel < 0 || channel >= kAoChannels) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  boardRecord().AiChnProp[channel].SpecialOffset = 0.0f;
  return 0;
}

// Rewrites all settings of one channel in a fixed sequence. A failing step does not end the
// sequence: each code is logged and merged, and the caller gets the merged result.
int ChannelUpdateAI_67xx_AO::updateChannel(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateChannel", channel);
  // The output path has registers for channels 0..7 only.
  if (channel < 0 || channel >= kAoChannels) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  // The steps work on a copy, so the replacement below for an unused channel never reaches the
  // board record. updateDigitalFilters takes no record and reads the board's own one.
  BOARD_PROP& board = boardRecord();
  BOARD_AI_CHANNEL_PROP record = board.AiChnProp[channel];
  // An unused channel is driven as a constant output from its own constant source: channel 3
  // selects kFirstConst + 3.
  if (record.Used == 0) {
    record.Mode = c::kConstOutput;
    record.SourceChannel_A = c::kFirstConst + static_cast<std::uint32_t>(channel);
  }
  int result = 0;
  {
    // The mode is taken from the copy, after the replacement for unused channels. The hold lasts
    // to the end of this block, so the generator is released only after the last step and the
    // range nodes are done.
    const GeneratorHold hold(board_, record.Mode == c::kFunctionGenerator);
    const auto step = [&](int rc) { result = mergeErrorCode(result, korva_trace::logResult(trace, rc)); };
    // The same gain variable goes to updateRmsAvg first and to updateRangeAdj next, so these two
    // steps must keep their order.
    float gain = 1.0f;
    step(updateOutputType(channel, record));
    step(updateRmsAvg(channel, record, gain));
    step(updateRangeAdj(channel, record, gain));
    step(updateDigitalFilters(channel));
    step(updateSourceOperationSelection(channel, record));
    step(updateChannelCoefficients(channel, record));
    step(updateAmplitudeGeneratorModule(channel, record));
    step(updateAmplitudeGeneratorGainOffset(channel, record));
    step(updatePatternBaseAddress(channel, record));
    step(updatePatternLength(channel, record));
    step(updatePhaseIncrement(channel, record));
    step(updatePhaseOffset(channel, record));
    step(updateConstValues());

    // Without backends the access pointer stays null and hwRangeNodes is still called with it. The
    // nodes go into the board record, not into the copy the steps have used.
    const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board_)->getBackends();
    const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;
    const HWRangeNodes nodes = hwRangeNodes(board_, channel, access.get());
    board.AiChnProp[channel].RangeDefNode = nodes.rangeDef;
    board.AiChnProp[channel].BaseCalRangeNode = nodes.baseCal;
  }
  return result;
}

// Brings up one output module: route the DAC, open the I2C multiplexer channel, sequence the
// expander, then load the codec. Positive codes are treated as errors and negative ones as
// warnings, so only a positive selection code ends the bring-up early.
int ChannelUpdateAI_67xx_AO::init(const MuxSelection& selection) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::ChannelUpdateAI_67xx_AO::init");
  const auto fold = [&](int& running, int rc) { running = mergeErrorCode(korva_trace::logResult(trace, rc), running); };
  // The bit of the module's own channel: on the second multiplexer the
  // multiplexer channel is the AO channel less 4.
  const int channel = selection.muxChannel + (selection.address == 0xE2 ? 4 : 0);
  // For example, multiplexer channel 1 at address 0xE2 is AO channel 5, and at the other address
  // it is AO channel 1. The enable is given as 1 here, so the record's OutputMode is not
  // consulted.
  int result = korva_trace::logResult(trace, updateDacMultiplexer(channel, 1));
  const auto bus = static_cast<std::uint32_t>(selection.busWord);
  const int selected = i2c_generic::PCA9546::selectChannel(board_, selection.address, bus, selection.muxChannel);
  // The guard must live until the function returns, because each expander and codec access below
  // goes through the selected multiplexer channel.
  const i2c_generic::PCA9546ChannelGuard guard(selected, board_, selection.address, bus);
  if (selected > 0) {
    korva_trace::logResult(trace, selected);
    return mergeErrorCode(12121212, result);
  }
  // The order matters: start value, ready value, then a pulse on bit 0 with the settle time
  // between its two edges. From a port value of 0x06 the pulse goes to 0x07 and back to 0x06.
  fold(result, modules_.updateTCA6408(selection, guard, assign(kExpanderStart)));
  fold(result, modules_.updateTCA6408(selection, guard, assign(kExpanderReady)));
  fold(result, modules_.updateTCA6408(selection, guard, [](int& port) {
    port |= kExpanderStrobe;
    return 0;
  }));
  // A simulated board may skip the settle time.
  if (!isSleepSkipped(false)) korva::waitClock().sleepMs(kModuleSettleMs);
  fold(result, modules_.updateTCA6408(selection, guard, [](int& port) {
    port &= ~kExpanderStrobe;
    return 0;
  }));
  // Register 0 is released only after the full register file went in without an error; a warning
  // does not prevent it.
  const int full = modules_.updateAK4452(selection, guard, &fullDacList);
  fold(result, full);
  if (full <= 0) fold(result, modules_.updateAK4452(selection, guard, registerZero(kDacResetRelease)));
  return result;
}

// Sets the expander port for the channel's output mode and unit, and reloads the codec in high
// resolution mode. When the multiplexer channel cannot be selected, it returns before any register
// or module is touched.
int ChannelUpdateAI_67xx_AO::updateOutputType(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateOutputType", channel);
  MuxSelection selection;
  if (!ao_67xx::aoChannelMuxSelection(ao_67xx::isEightChannelAoBoard(board_), channel, selection))
    return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  const auto fold = [&](int& running, int rc) { running = mergeErrorCode(korva_trace::logResult(trace, rc), running); };
  const auto bus = static_cast<std::uint32_t>(selection.busWord);
  const int selected = i2c_generic::PCA9546::selectChannel(board_, selection.address, bus, selection.muxChannel);
  const i2c_generic::PCA9546ChannelGuard guard(selected, board_, selection.address, bus);
  if (selected > 0) {
    korva_trace::logResult(trace, selected);
    return 12121212;
  }
  // kNotSupported as the enable makes updateDacMultiplexer take the mode from the board record
  // instead of from the record passed in here.
  int result = korva_trace::logResult(trace, updateDacMultiplexer(channel, c::kNotSupported));
  // The modifier receives its extra data as a non-const pointer, which the const record cannot
  // supply, so a local copy is passed.
  BOARD_AI_CHANNEL_PROP copy = record;
  fold(result, modules_.updateTCA6408(
                   selection, guard,
                   [](int& port, void* extra) {
                     const auto& rec = *static_cast<const BOARD_AI_CHANNEL_PROP*>(extra);
                     if (rec.OutputMode == 0) {
                       port = kExpanderHighSpeed;
                     } else if (rec.OutputMode == 1) {
                       port = kExpanderHighResolution;
                     } else {
                       return static_cast<int>(ERR_INTERNAL_ERROR);
                     }
                     // A generator channel is judged by the unit of its amplitude, other modes by
                     // the range unit. The unit is brought to its base unit before its kind is
                     // compared with current.
                     const std::uint32_t unit = rec.Mode == c::kFunctionGenerator ? rec.Amplitude.Unit : rec.RangeUnit;
                     if (unitKind(toBaseUnit(VALUEUNIT{1.0f, unit})) == kCurrentKind) port |= kExpanderCurrent;
                     return 0;
                   },
                   &copy));
  // Only high resolution goes on to the codec. There, register 0 is held in reset while the
  // register file is loaded and is released last, provided the load gave no error.
  if (record.OutputMode != 1) return result;
  fold(result, modules_.updateAK4452(selection, guard, registerZero(kDacResetHold)));
  const int full = modules_.updateAK4452(selection, guard, &fullDacList);
  fold(result, full);
  if (full <= 0) fold(result, modules_.updateAK4452(selection, guard, registerZero(kDacResetRelease)));
  return result;
}

// Sets or clears the channel's bit by reading, changing and rewriting the register, so the bits of
// the other three channels survive. An enable other than 0 or 1, after the record has been
// consulted, leaves the register alone and counts as success.
int ChannelUpdateAI_67xx_AO::updateDacMultiplexer(int channel, std::uint32_t enable) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateDacMultiplexer", channel);
  if (channel < 0 || channel >= kAoChannels) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  if (enable == c::kNotSupported) enable = boardRecord().AiChnProp[channel].OutputMode;
  if (enable != 0 && enable != 1) return 0;
  // Each channel owns one byte of its register and uses the lowest bit of it. Channel 5 lies in
  // the high register with 5 % 4 = 1, which gives bit 8, or 0x100.
  const std::uint32_t offset = channel < 4 ? r::kDacMuxLow : r::kDacMuxHigh;
  const std::uint32_t bit = 1u << (8 * (channel % 4));
  std::uint32_t value = 0;
  // A register that cannot be read is not rewritten from a guess.
  if (!RtReadRegisterChecked(board_, r::kBar, static_cast<int>(offset), value))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  value = enable == 1 ? (value | bit) : (value & ~bit);
  if (!RtWriteRegister(board_, r::kBar, static_cast<int>(offset), value))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

// Turns the filter settings of the board record into parameters and hands them to the IIR stage.
// The codes of both parts are merged.
int ChannelUpdateAI_67xx_AO::updateDigitalFilters(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateDigitalFilters", channel);
  if (channel < 0 || channel >= kAoChannels) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  korva_iir::IIRFilterParams params;
  const BOARD_AI_CHANNEL_PROP& record = boardRecord().AiChnProp[channel];
  const korva_iir::IIRFilterSetting setting{record.IIRFilterVal, static_cast<std::int32_t>(record.IIRFilterOrder),
                                            static_cast<std::int32_t>(record.IIRFilterType)};
  int result = korva_trace::logResult(trace, korva_iir::makeIIRFilterParams(board_, setting, params));
  // The output path runs at its own rate, whatever the acquisition's.
  if (result <= 0) params.samplingrate = r::kOutputRate;
  return mergeErrorCode(result, updateAiKorvaIIR(channel, params));
}

// Writes the filter or its bypass and passes along the channel's cached register set. The channel
// must lie below both the declared AI count and the eight output channels.
int ChannelUpdateAI_67xx_AO::updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params) {
  korva_trace::ChnNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                "paramupdateai::ChannelUpdateAI_67xx_AO::updateAiKorvaIIR", channel);
  const auto visited = static_cast<int>(boardRecord().FeatureInfo.Declared.AI);
  if (channel < 0 || channel >= visited || channel >= kAoChannels)
    return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  // The reset check comes first because it may empty the cache. The cache then grows on demand:
  // channel 5 on an empty cache creates entries 0..5. The reference is taken last, since a clear
  // or a resize would leave it dangling.
  followResets();
  if (iirCache_.size() < static_cast<std::size_t>(channel) + 1) iirCache_.resize(static_cast<std::size_t>(channel) + 1);
  korva_iir::IIRRegisterSet& entry = iirCache_[static_cast<std::size_t>(channel)];
  // Either flag is enough to bypass: a filter that is not enabled is treated like an explicit
  // bypass.
  const int rc = params.bypass || !params.enabled
                     ? korva_iir::UpdateIIRFilter_Bypass(board_, channel, false, kIirLayout, &entry)
                     : korva_iir::UpdateIIRFilter(board_, channel, false, 0, params, kIirLayout, &entry);
  return korva_trace::logResult(trace, rc);
}

}  // namespace paramupdateai
