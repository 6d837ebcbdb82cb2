// The filters of the 52xx LV ACC AI channels: the IIR low-pass and high-pass
// of each channel in the FPGA, the analog low-pass of its front end, which
// may follow the IIR low-pass, and the delay the low-pass adds.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "AiFilterItems.h"
#include "AiPropertyNodes.h"
#include "AntiAliasingPresets52xxLvAcc.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardRegisters.h"
#include "BoardRings.h"
#include "ChannelUpdateAI_52XX_LV_ACC.h"
#include "DspWindows.h"
#include "ErrorMerge.h"
#include "FirFilterCalculation.h"
#include "KorvaBoardMgr.h"
#include "LvAccRecord.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

using device_update::FrontEndControlWord;

// Stored as the delay when no IIR low-pass is active, which keeps that case apart from 0, the
// answer for an active filter whose group delay is not defined.
constexpr std::uint32_t kNoDelay = 0x7FFFFC00;
constexpr float kAutoValue = static_cast<float>(kMarkerAuto);
// Both values also serve as the kind in the register layout and as keys of the coefficient cache,
// so they have to stay distinct.
constexpr int kLowPass = 0;
constexpr int kHighPass = 1;
// The high-pass design compares the flag with exactly this value, whereas the register layout is
// chosen by any nonzero flag.
constexpr std::uint8_t kNewCore = 1;

// Behind the automatic analog coupling a high-pass at one of these corners
// only flattens the response: it is designed at 0.05 Hz.
bool isAutoCouplingCorner(float hz) { return hz == 0.16f || hz == 3.5f; }

// The group delay is tabulated for the even orders 2..14.
bool hasGroupDelay(std::int32_t order) { return order >= 2 && order <= 14 && order % 2 == 0; }

}  // namespace

// For example 0x01020002 gives two low-pass stages on the old core (flag 0) and two high-pass
// stages on core 1. Bits 4..7 and 20..23 are ignored, and a word of 0 means no stages at all.
LvAccIIRCapabilities decodeLvAccIIRCapabilities(std::uint32_t word) {
  LvAccIIRCapabilities caps;
  caps.lowPassStages = word & 0xFu;
  caps.lowPassCore = static_cast<std::uint8_t>((word >> 8) & 0xFFu);
  caps.highPassStages = (word >> 16) & 0xFu;
  caps.highPassCore = static_cast<std::uint8_t>((word >> 24) & 0xFFu);
  return caps;
}

korva_iir::IIRRegisterMap makeIIRRegisterLayout(const LvAccIIRCapabilities& caps, int kind, std::uint8_t coreFlag) {
  if (kind != kLowPass && kind != kHighPass) return {0, {}, 0};
  const std::uint64_t stages = kind == kLowPass ? caps.lowPassStages : caps.highPassStages;
  korva_iir::IIRRegisterMap layout = korva_iir::twoStageRegisterLayout(kind, coreFlag != 0, stages);
  // A select register of 0 marks a layout that could not be made. The whole map is emptied then,
  // so that no stage registers are left without their select register.
  if (layout.selectRegister == 0) return {0, {}, 0};
  return layout;
}

// The comparisons are strict: exactly 100 kHz still gives 333 kHz and exactly 30 kHz gives 100
// kHz. Whenever an IIR is active and at or below 100 kHz, the analog corner therefore stays at
// least about 3.3 times above it and the IIR sets the band.
float lowPassForIIR(const korva_iir::IIRFilterParams& params) {
  if (!params.enabled || params.bypass || params.freq.f_low > 100000.0) return 1000000.0f;
  if (params.freq.f_low > 30000.0) return 333000.0f;
  return 100000.0f;
}

// Used as the modifier of a read-modify-write, so it may touch bits 22 and 23 only; the relay,
// coupling and trim bits in the word belong to other steps.
int fillLPFSelection(int board, int channel, const BOARD_AI_CHANNEL_PROP& record, FrontEndControlWord& word) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "paramupdateai::fillLPFSelection",
                                           board, channel);
  int status = 0;
  XMLNodeMatch entry;
  entry.id = 0;
  // A record that does not support the setting skips the lookup and keeps ID 0, which sets bit 22
  // and reports no error.
  if (!isMarker(record.LPFilterVal, kMarkerNotSupported)) {
    // Preset to an ID that no case matches, so a lookup that fails without filling the entry ends
    // in the default branch instead of passing for ID 0.
    entry.id = -1;
    status = korva_trace::logResult(trace, GetLPFFilterNode(board, channel, &entry));
  }
  switch (entry.id) {
    case 0:
      word[22] = true;
      word[23] = false;
      break;
    case 1:
      word[22] = false;
      word[23] = false;
      break;
    case 2:
      word[22] = false;
      word[23] = true;
      break;
    default:
      // An unknown ID still gets a defined setting, the same bits as ID 2. The word is written
      // even though the modifier answers an error, so the bits must not be left half chosen here.
      word[22] = false;
      word[23] = true;
      status = logMerge(trace, status, ERROR_AI_LPFILTER_VAL_NOT_VALID);
      break;
  }
  return status;
}

int ChannelUpdateAI_52XX_LV_ACC::updateDigitalFilters(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_52XX_LV_ACC::updateDigitalFilters", channel);
  // Each step runs even when an earlier one failed, and the results are merged afterwards. The FIR
  // comes last because the delay step resets the record's FIR delay and may reapply the preset;
  // the FIR step then settles those fields and writes the cascade.
  const int lowPass = updateDigitalFilter(channel, kLowPass);
  const int highPass = updateDigitalFilter(channel, kHighPass);
  // The channel is checked here because it indexes the record's array. The delay step's own result
  // is not merged: it can only fail in deriving the low-pass parameters, and the low-pass update
  // above has already reported that.
  if (BOARD_PROP* record = boardRecord(); record && channel >= 0 && channel < kLvAccRecordChannels)
    updateEffectiveDelayCompensation(channel, record->AiChnProp[channel]);
  const int result = mergeErrorCode(mergeErrorCode(0, lowPass), highPass);
  return logMerge(trace, result, updateDigitalFilter_FIR(channel));
}

int ChannelUpdateAI_52XX_LV_ACC::updateDigitalFilter(int channel, int kind) {
  korva_trace::ChannelnoIirTypeTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_52XX_LV_ACC::updateDigitalFilter", channel,
                                           kind);
  // Starting from a bypassed stage means that a derivation which returns early, for a bad channel
  // or an unknown kind, leads to the bypass path below. The update is called even after a failed
  // derivation.
  korva_iir::IIRFilterParams params = korva_iir::bypassedStageParams();
  const int derived = korva_trace::logResult(trace, getIIRFilterParams(channel, kind, params));
  const std::uint8_t flag =
      kind == kLowPass ? m_iircaps.lowPassCore : (kind == kHighPass ? m_iircaps.highPassCore : std::uint8_t{0});
  return logMerge(trace, derived, updateAiKorvaIIR(channel, params, kind, flag));
}

// The caller must hand in params already set to bypass: the early returns leave them untouched,
// and an unknown kind answers 0 without filling anything.
int ChannelUpdateAI_52XX_LV_ACC::getIIRFilterParams(int channel, int kind, korva_iir::IIRFilterParams& params) {
  const BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kLvAccRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  const BOARD_AI_CHANNEL_PROP& prop = record->AiChnProp[channel];
  if (kind == kLowPass)
    return korva_iir::makeIIRFilterParams(m_boardno,
                                          {prop.IIRFilterVal, static_cast<std::int32_t>(prop.IIRFilterOrder),
                                           static_cast<std::int32_t>(prop.IIRFilterType)},
                                          params);
  if (kind != kHighPass) return 0;
  // The IEPE supply couples the channel itself.
  const std::uint32_t type = inputTypeOf(prop);
  // Only the bypass flag is set, so the record keeps its high-pass settings and they apply again
  // once the input type changes.
  if (type == kInputIEPEBias || type == kInputIEPECurrent) {
    params.bypass = true;
    return 0;
  }
  float cutOff = prop.HPIIRFilterVal;
  // Works on a local copy, so the record still shows the corner that was asked for. With automatic
  // coupling 3.5 Hz is designed as 0.05 Hz, while 10 Hz stays 10 Hz; without automatic coupling
  // 3.5 Hz stays as it is.
  if (isMarker(prop.HPFilterVal, kMarkerAuto) && isAutoCouplingCorner(cutOff)) cutOff = 0.05f;
  return korva_iir::makeIIRFilterParams(
      m_boardno,
      {cutOff, static_cast<std::int32_t>(prop.HPIIRFilterOrder), static_cast<std::int32_t>(prop.HPIIRFilterType)},
      params);
}

int ChannelUpdateAI_52XX_LV_ACC::updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int kind,
                                                  std::uint8_t coreFlag) {
  korva_trace::ChannelnoIirTypeTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_52XX_LV_ACC::updateAiKorvaIIR", channel,
                                           kind);
  const BOARD_PROP* record = boardRecord();
  // Two limits apply with different codes: first the AI channel count the board reports, then the
  // channel count of this family. Either one returns before the cache or a register is touched.
  if (!record || channel < 0 || static_cast<std::uint32_t>(channel) >= record->FeatureInfo.Board.MaxChannelCountAI)
    return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  if (channel >= m_channelcount) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  const korva_iir::IIRRegisterMap layout = makeIIRRegisterLayout(m_iircaps, kind, coreFlag);
  // The cache grows on demand to the highest channel seen. The index below creates an empty
  // register set the first time a channel and kind are used.
  if (iirCoefficientCache.size() < static_cast<std::size_t>(channel) + 1) iirCoefficientCache.resize(channel + 1);
  // A working copy goes to the register update by pointer and is moved back afterwards whatever
  // the result, so the cache holds what the update left in it. Dropping the move back would lose
  // the record of the words last written.
  korva_iir::IIRRegisterSet cache = iirCoefficientCache[channel][kind];
  const int hw = lv_acc_52xx::toHardwareChannel(m_channelcount, channel);
  const bool newCore = coreFlag != 0;
  int result = 0;
  // Either condition alone switches the stage off, and the bypass is written to the hardware too,
  // so a filter set earlier does not stay active.
  if (params.bypass || !params.enabled) {
    result = korva_iir::UpdateIIRFilter_Bypass(m_boardno, hw, newCore, layout, &cache);
  } else {
    // Only the new core's own high-pass stage is designed as a high-pass.
    const bool highPassOnNewCore = kind == kHighPass && coreFlag == kNewCore;
    result = korva_iir::UpdateIIRFilter(
        m_boardno, hw, newCore, highPassOnNewCore ? korva_iir::kHighPass : korva_iir::kLowPass, params, layout, &cache);
  }
  result = logMerge(trace, 0, result);
  iirCoefficientCache[channel][kind] = std::move(cache);
  // The analog low-pass depends on the low-pass kind alone, so a high-pass update leaves the front
  // end untouched. It is set even when the IIR write failed, and both results are merged.
  if (kind == kLowPass) result = logMerge(trace, result, updateLowPassFilter(channel, params));
  return result;
}

int ChannelUpdateAI_52XX_LV_ACC::updateLowPassFilter(int channel, const korva_iir::IIRFilterParams& params) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_52XX_LV_ACC::updateLowPassFilter", channel);
  const std::optional<device_update::MuxSelection> selection =
      lv_acc_52xx::getChannelMuxSelection(m_channelcount, channel);
  if (!addressable(channel) || !selection) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  BOARD_AI_CHANNEL_PROP& record = boardRecord()->AiChnProp[channel];
  // Remembered before the setter below runs, because the field is to hold a real frequency for a
  // while and could no longer tell that the choice was automatic.
  const bool automatic = isMarker(record.LPFilterVal, kMarkerAuto);
  int result = 0;
  if (automatic) {
    // A scratch record carries the chosen corner to the setter. This has to come before the
    // control word is changed, since the lookup in fillLPFSelection is given just the board and
    // channel and must find a frequency there, not the automatic marker.
    BOARD_AI_CHANNEL_PROP chosen{};
    chosen.LPFilterVal = lowPassForIIR(params);
    result = logMerge(trace, result, SetChannelPropAiLPFilterVal(m_boardno, channel, chosen));
  }
  // The last argument asks for the current word to be read first; starting from 0 would clear the
  // channel's relays, coupling and trim.
  result = logMerge(
      trace, result,
      m_deviceupdater.updateTCA6424(
          *selection, [&](FrontEndControlWord& word) { return fillLPFSelection(m_boardno, channel, record, word); },
          false));
  // The analog low-pass keeps following the IIR on later updates.
  if (automatic) record.LPFilterVal = kAutoValue;
  return result;
}

int ChannelUpdateAI_52XX_LV_ACC::updateEffectiveDelayCompensation(int channel, BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_52XX_LV_ACC::updateEffectiveDelayCompensation",
                                    channel);
  korva_iir::IIRFilterParams params = korva_iir::bypassedStageParams();
  // A failed derivation returns before any field of the record is changed, so the earlier delay
  // values remain.
  if (const int derived = getIIRFilterParams(channel, kLowPass, params); derived != 0)
    return korva_trace::logResult(trace, derived);
  std::uint32_t delay = kNoDelay;
  if (params.enabled && !params.bypass) {
    double groupDelay = 0.0;
    bool defined = true;
    // Types 0 (Bessel) and 1 (Butterworth) take their delay from the tables. Any other type keeps
    // a group delay of 0 and so reports the fixed 1000 ns alone.
    if (params.type == 0 || params.type == 1) {
      defined = hasGroupDelay(params.order);
      if (defined)
        groupDelay = params.type == 0 ? getBesselGroupDelayNs(params.order, params.freq.f_low)
                                      : getButterworthGroupDelayNs(params.order, params.freq.f_low);
    }
    // The sum is cut, not rounded: a group delay of 2345.7 ns gives 3345. An odd order such as 3,
    // or a result that is not finite, gives 0.
    delay = defined && std::isfinite(groupDelay) ? static_cast<std::uint32_t>(std::trunc(groupDelay + 1000.0)) : 0u;
  }
  record.IIRFilterDelay = delay;
  record.FIRDelay = 0.0f;
  if (record.FIRAdvAntiAliasing == static_cast<std::uint32_t>(kMarkerOn)) {
    const BOARD_PROP* board = boardRecord();
    // The host's rate comes from entry 0, whatever the channel, as in updateDigitalFilter_FIR.
    // Without a board record it is 0, and the fitting below then leaves the decimations alone.
    const double rate = board ? board->SampleRateInfo[0].SampleRate : 0.0;
    applyAntiAliasingPreset(findAntiAliasingPreset(rate), record);
    // The refreshed preset reads what the cascade runs at the board's clock,
    // once there is one.
    const double clock = getBoardMgr().part<BoardRings>(m_boardno)->getRealSampleRate(0);
    // The same fit, design and clean-up as in updateDigitalFilter_FIR, but nothing is written to
    // the FIR registers. Keep the two sequences alike, or the record will read differently
    // depending on which ran last. Fitting comes first because the design takes its stage rates
    // from the decimations.
    if (clock > 0.0 && std::isfinite(clock)) {
      bool decimationsMoved = false;
      fitPresetDecimations(record, clock, rate, decimationsMoved);
      keepStagesThatRun(record, designLvAccFirStages(record, clock), clock, decimationsMoved);
    }
  }
  return 0;
}

namespace {

// One 32-bit register per channel, with a byte for each stage; channel 2, for instance, is at
// 0x798.
constexpr std::uint32_t kFirDecimationBase = 0x790;
constexpr std::size_t kFirStages = 3;
constexpr std::size_t kFirWordsPerStage = 128;
// A stage's decimation byte holds the divisor less one.
constexpr std::uint64_t kFirMaxDecimation = 256;
// The Kaiser beta; the other windows take no parameter.
constexpr double kKaiserBeta = 8.96;
// Any characteristic other than these three is designed as a low-pass, the default case of
// designStage.
constexpr int kFirHighpass = 1;
constexpr int kFirBandpass = 2;
constexpr int kFirBandstop = 3;
constexpr float kStageOff = static_cast<float>(kMarkerOff);

const korva_fir::FIRWriterConfig kFirLayout{0x700, 32, 0x780, 0x784, 0x788, 0x78C, 6};

// Binds the generic FIR writer to this board's register access and register layout. The write
// callback turns success into 1 and failure into 0. A new writer is made for each call, so nothing
// is carried from one update to the next.
korva_fir::KorvaFIRWriter firWriter() {
  return korva_fir::KorvaFIRWriter(
      [](int board, int bar, std::uint32_t offset, std::uint32_t value) {
        return RtWriteRegister(board, bar, static_cast<int>(offset), value) ? 1 : 0;
      },
      [](int board, int bar, std::uint32_t offset) { return RtReadRegister(board, bar, static_cast<int>(offset)); },
      kFirLayout);
}

// A cut-off that names a frequency (no marker, above 0).
bool usableCutOff(double hz) {
  // The markers share the field with real frequencies, so they have to be excluded by value. NaN
  // fails the first comparison and infinity the last.
  return hz > 0.0 && hz != static_cast<double>(kMarkerOff) && hz != static_cast<double>(kMarkerNotSupported) &&
         hz != static_cast<double>(kMarkerAuto) && std::isfinite(hz);
}

// Whether a stage with these cut-offs filters at `inputRate`: it has a
// cut-off, and none at or above half the rate (which would alias).
bool stageRunsAt(double low, double high, double inputRate) {
  // Has to agree with the bypass test in designLvAccFirStages; otherwise a decimation would be
  // given to a stage that the design then bypasses. At an input rate of 1 MHz a 400 kHz cut-off
  // runs, but at 800 kHz it equals half the rate and does not.
  if (!usableCutOff(low) && !usableCutOff(high)) return false;
  return !(usableCutOff(low) && low >= inputRate / 2.0) && !(usableCutOff(high) && high >= inputRate / 2.0);
}

// The largest whole divisor of `value` that is at most `limit` (1 at least).
std::uint64_t largestDivisorUpTo(std::uint64_t value, std::uint64_t limit) {
  // Counts down, so the first hit is the largest. For 20 with limit 8 it tries 8, 7 and 6 and
  // returns 5; for 7 with limit 4 nothing divides and 1 is returned.
  for (std::uint64_t d = std::min(value, limit); d > 1; --d)
    if (value % d == 0) return d;
  return 1;
}

// The window-method taps of one stage at its input rate; empty where the
// characteristic lacks the cut-offs it needs.
std::vector<double> designStage(const korva_fir::FIRFilterParams& stage, int type, double rate, std::uint32_t taps,
                                dsp::WindowType window) {
  // The characteristic decides which cut-offs count: a high-pass reads the high one, a low-pass
  // the low one, and the band types need both.
  const double low = stage.lowPassCutoff;
  const double high = stage.highPassCutoff;
  if (taps == 0) return {};
  switch (type) {
    case kFirHighpass:
      return high > 0.0 ? dsp::designHighpassFir(rate, high, taps, window, kKaiserBeta) : std::vector<double>{};
    case kFirBandpass:
      return low > 0.0 && high > 0.0 ? dsp::designBandpassFir(rate, low, high, taps, window, kKaiserBeta)
                                     : std::vector<double>{};
    case kFirBandstop:
      return low > 0.0 && high > 0.0 ? dsp::designBandstopFir(rate, low, high, taps, window, kKaiserBeta)
                                     : std::vector<double>{};
    default:
      return low > 0.0 ? dsp::designLowpassFir(rate, low, taps, window, kKaiserBeta) : std::vector<double>{};
  }
}

}  // namespace

LvAccFirStages designLvAccFirStages(const BOARD_AI_CHANNEL_PROP& record, double clock) {
  const int type = korva_fir::toFilterCharacteristic(record.FIRType);
  const auto window = static_cast<dsp::WindowType>(korva_fir::toWindowType(record.FIRWindow));
  const std::uint32_t taps = korva_fir::limitTapCount(record.FIRTapsLength);
  LvAccFirStages out;
  // Without a clock there is no rate to design at: the cascade is switched
  // off rather than loaded with taps of a guessed rate.
  const bool clockKnown = clock > 0.0 && std::isfinite(clock);
  if (!clockKnown) out.result = ERR_INTERNAL_ERROR;

  // The stages decimate in turn: each one runs at the rate the stages
  // before it leave (see the preset table).
  out.stages.reserve(kFirStages);
  // Follows the rate through the cascade. With a clock of 1 MHz and a first stage dividing by 5,
  // the second stage is designed at 200 kHz, so a cut-off of 100 kHz there is already at the limit
  // and bypasses it.
  double stageRate = clock;
  for (std::size_t i = 0; i < kFirStages; ++i) {
    const double low = record.FIRLowCutOffFreq[i];
    const double high = record.FIRHighCutOffFreq[i];
    korva_fir::FIRFilterParams stage = korva_fir::makeFIRFilterParams({{low, high, stageRate, 0}}).front();
    if (!clockKnown) {
      stage.bypass = true;
    } else if ((usableCutOff(low) && low >= stageRate / 2.0) || (usableCutOff(high) && high >= stageRate / 2.0)) {
      // Above half its input rate a cut-off designs an aliased filter.
      KORVA_LOG(LogOnWarning, "FIR stage {}: a cut-off at or above {} Hz, stage bypassed", i, stageRate / 2.0);
      stage.bypass = true;
      out.result = mergeErrorCode(out.result, WARNING_AI_FIRFILTER_VAL_ADJUSTED);
    }
    if (!stage.bypass) {
      std::vector<double> designed = designStage(stage, type, stageRate, taps, window);
      // The taps are symmetric: the memory holds the first half, the centre
      // tap last.
      designed.resize((designed.size() + 1) / 2);
      // 65 taps leave 33 with the centre at index 32, and 64 leave 32. An empty design stays
      // empty, and the stage then keeps the coefficients it was made with.
      if (!designed.empty()) stage.coefficients = korva_fir::quantizeCoefficients(designed, kFirWordsPerStage);
      // The field holds the divisor less one in its low byte, so 4 divides by 5 and 0 leaves the
      // rate. A bypassed stage does not get here, because it passes its input rate on unchanged.
      stageRate /= static_cast<double>(record.FIRSkipper[i] & 0xFFu) + 1.0;
    }
    out.stages.push_back(std::move(stage));
  }
  return out;
}

// With a clock of 1 MHz, a rate of 50 kHz and three running stages preset to divide by 2, 2 and 1,
// the factor is 20. The stages take 2, 2 and 1, a rest of 5 remains and goes to the last one, so
// the record ends with 1, 1 and 4.
int fitPresetDecimations(BOARD_AI_CHANNEL_PROP& record, double clock, double rate, bool& moved) {
  moved = false;
  if (!(clock > 0.0 && rate > 0.0 && std::isfinite(clock) && std::isfinite(rate))) return ERR_NONE;
  // Rounding absorbs small deviations of the real clock: 999990 Hz over 50 kHz is 19.9998 and
  // counts as 20.
  const double ratio = std::round(clock / rate);
  // Bounds the ratio before it becomes an integer. A rate more than twice the clock rounds to 0
  // and leaves the preset without an error.
  if (!(ratio >= 1.0 && ratio < 4294967296.0)) return ERR_NONE;
  const auto factor = static_cast<std::uint64_t>(ratio);
  std::uint64_t decimations[kFirStages] = {};
  std::uint64_t rest = factor;
  double inputRate = clock;
  std::size_t last = kFirStages;
  for (std::size_t i = 0; i < kFirStages; ++i) {
    // A skipped stage keeps a decimation of 0, which tells the write-back loop to leave its field
    // alone, and it does not lower the rate for the next stage.
    if (!stageRunsAt(record.FIRLowCutOffFreq[i], record.FIRHighCutOffFreq[i], inputRate)) continue;
    const std::uint64_t taken = largestDivisorUpTo(rest, (record.FIRSkipper[i] & 0xFFu) + 1u);
    decimations[i] = taken;
    rest /= taken;
    inputRate /= static_cast<double>(taken);
    last = i;
  }
  // With no running stage only a factor of 1 can be met. Otherwise the last stage must be able to
  // take the rest: a factor of 600 with a single stage preset to 2 would need 2 * 300 = 600, above
  // 256. The return comes before any write, so the preset remains whole.
  if (last == kFirStages ? factor != 1 : decimations[last] * rest > kFirMaxDecimation) {
    KORVA_LOG(LogOnWarning, "FIR cascade: the stages that run cannot divide {} Hz by {}", clock, factor);
    return WARNING_AI_FIRFILTER_VAL_ADJUSTED;
  }
  if (last == kFirStages) return ERR_NONE;
  // The rest goes to the last running stage because no later one filters behind it; raising an
  // earlier decimation would lower the input rates just checked for the stages that follow.
  decimations[last] *= rest;
  for (std::size_t i = 0; i < kFirStages; ++i) {
    if (decimations[i] == 0) continue;
    const auto skipper = static_cast<std::uint32_t>(decimations[i] - 1);
    moved = moved || skipper != record.FIRSkipper[i];
    record.FIRSkipper[i] = skipper;
  }
  return ERR_NONE;
}

void keepStagesThatRun(BOARD_AI_CHANNEL_PROP& record, const LvAccFirStages& designed, double clock,
                       bool decimationsMoved) {
  // The loops below index the design by stage, so a design of another size changes nothing.
  if (designed.stages.size() != kFirStages) return;
  bool bypassed = false;
  for (std::size_t i = 0; i < kFirStages; ++i)
    bypassed = bypassed || (designed.stages[i].bypass && usableCutOff(record.FIRLowCutOffFreq[i]));
  // Preset stages without a usable low cut-off do not count as bypassed, so a preset that leaves a
  // stage off on purpose still keeps its own delay and pass frequency.
  if (!bypassed && !decimationsMoved) return;
  const double halfLength = static_cast<double>(korva_fir::limitTapCount(record.FIRTapsLength)) / 2.0;
  double rate = clock;
  double delay = 0.0;
  double lowest = 0.0;
  bool running = false;
  for (std::size_t i = 0; i < kFirStages; ++i) {
    if (designed.stages[i].bypass) {
      record.FIRLowCutOffFreq[i] = kStageOff;
      record.FIRHighCutOffFreq[i] = kStageOff;
      record.FIRSkipper[i] = 0;
      continue;
    }
    // In microseconds, at the rate this stage receives. With a half length of 32, a first stage at
    // 1 MHz adds 32 us and a second at 200 kHz adds 160 us, 192 us in all. The rate is therefore
    // divided only after the delay is added.
    delay += halfLength / rate * 1e6;
    const double cutOff = record.FIRLowCutOffFreq[i];
    if (usableCutOff(cutOff) && (!running || cutOff < lowest)) lowest = cutOff;
    running = true;
    rate /= static_cast<double>(record.FIRSkipper[i] & 0xFFu) + 1.0;
  }
  // Without compensation the delay and pass frequency stay as they are, but the bypassed stages
  // have already been marked off above.
  const std::uint32_t compensation = record.FIRDelayCompensation;
  if (compensation == 0 || compensation == static_cast<std::uint32_t>(kMarkerOff) ||
      compensation == static_cast<std::uint32_t>(kMarkerNotSupported))
    return;
  // A cascade that leaves 100 kHz passes 40 kHz, or its lowest cut-off if that is smaller. When no
  // stage runs, both values become 0.
  double pass = running ? 0.4 * rate : 0.0;
  if (lowest > 0.0 && lowest < pass) pass = lowest;
  record.FIRDelay = running ? static_cast<float>(delay) : 0.0f;
  record.FIRPassFreq = static_cast<float>(pass);
}

int ChannelUpdateAI_52XX_LV_ACC::updateDigitalFilter_FIR(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_52XX_LV_ACC::updateDigitalFilter_FIR", channelno);
  BOARD_PROP* board = boardRecord();
  if (!board || channelno < 0 || channelno >= m_channelcount || channelno >= kLvAccRecordChannels)
    return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  BOARD_AI_CHANNEL_PROP& record = board->AiChnProp[channelno];
  const double clock = getBoardMgr().part<BoardRings>(m_boardno)->getRealSampleRate(0);
  const double rate = board->SampleRateInfo[0].SampleRate;

  // Cleared for every setting; of the steps below, only the preset path can fill them again, and
  // only when delay compensation is asked for.
  record.FIRDelay = 0.0f;
  record.FIRPassFreq = 0.0f;
  int result = ERR_NONE;
  bool decimationsMoved = false;
  // On loads and fits the preset, overwriting the record's FIR fields; off clears the stages, so
  // the design below bypasses them.
  if (record.FIRAdvAntiAliasing == static_cast<std::uint32_t>(kMarkerOn)) {
    applyAntiAliasingPreset(findAntiAliasingPreset(rate), record);
    result = logMerge(trace, result, fitPresetDecimations(record, clock, rate, decimationsMoved));
  } else if (record.FIRAdvAntiAliasing == static_cast<std::uint32_t>(kMarkerOff)) {
    for (std::size_t i = 0; i < kFirStages; ++i) {
      record.FIRLowCutOffFreq[i] = kStageOff;
      record.FIRHighCutOffFreq[i] = kStageOff;
      record.FIRSkipper[i] = 0;
    }
  }
  // Manual, and any other setting, designs from the fields as they stand.

  LvAccFirStages designed = designLvAccFirStages(record, clock);
  // Runs for presets alone, so manually entered fields are not rewritten. The design need not be
  // repeated, because a bypassed stage did not affect the rates of the others.
  if (record.FIRAdvAntiAliasing == static_cast<std::uint32_t>(kMarkerOn))
    keepStagesThatRun(record, designed, clock, decimationsMoved);
  result = logMerge(trace, result, designed.result);
  const std::vector<korva_fir::FIRFilterParams>& stages = designed.stages;
  // Written even when the design reported an error: without a clock all stages are bypassed, and
  // that has to reach the hardware to replace an earlier filter.
  result = logMerge(trace, result, firWriter().updateFIRFilter(m_boardno, channelno, stages));
  std::uint32_t decimation = 0;
  // One byte per stage, stage 0 lowest: 4, 3 and 0 give 0x00000304, dividing by 5, 4 and 1. A
  // bypassed stage leaves its byte at 0, so it does not decimate.
  for (std::size_t i = 0; i < kFirStages; ++i)
    if (!stages[i].bypass) decimation |= (record.FIRSkipper[i] & 0xFFu) << (8 * i);
  const bool written = RtWriteRegister(
      m_boardno, 1, static_cast<int>(kFirDecimationBase + 4 * static_cast<std::uint32_t>(channelno)), decimation);
  return logMerge(trace, result, written ? ERR_NONE : ERR_INTERNAL_ERROR);
}

// Needs no board record, just a channel in range. The decimation register is set to 0 as well, so
// that each stage divides by 1 once its filter is off; the record's FIR fields are not changed.
int ChannelUpdateAI_52XX_LV_ACC::disableDigitalFilter_FIR(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_52XX_LV_ACC::disableDigitalFilter_FIR", channel);
  if (channel < 0 || channel >= m_channelcount) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  RtWriteRegister(m_boardno, 1, static_cast<int>(kFirDecimationBase + 4 * static_cast<std::uint32_t>(channel)), 0);
  return korva_trace::logResult(trace, firWriter().disableFIRFilter(m_boardno, channel, static_cast<int>(kFirStages)));
}

}  // namespace paramupdateai
