// The legacy clock paths of the older board generations.
#include <pugixml.hpp>
#include <string_view>

#include "AcqClkLegacy.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "ErrorMerge.h"
#include "I2CBus.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "PllAccess.h"
#include "SerialMasters.h"
#include "WaitClock.h"
#include "signatures/ClockingSignatures.h"
#include "signatures/SharedSignatures.h"

namespace acq_clk {
namespace {

// Programs the sample clock as a chain: the synthesiser is set to the wanted rate and hands back a
// divider, the divider goes into the source divider register, the converter mode of the reached
// rate goes into the ADC control register, and the skipper comes last. updateCommonClockPath owns
// this order, while the generations supply masks, mode bits, per-channel mode writes and skippers
// through virtual calls. Positive codes are errors and end the chain; negative ones are logged and
// passed over. The steps share the board record, which holds the clock source, the oversampling
// factor and a shadow word per channel.
constexpr std::uint32_t kSourceDivider = 0x84;
constexpr std::uint32_t kAdcControl = 0x7C;
constexpr std::uint32_t kSkipperStrobe = 0x100000;
constexpr std::uint32_t kPllClk = 13;
constexpr std::uint32_t kLegacySkipperSettleMs = 2;

// Returns the code unchanged, so a call can be logged and tested in one expression. Zero logs
// nothing.
int loggedCode(int rc) {
  if (rc < 0) KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(rc));
  if (rc > 0) KORVA_LOG(LogOnError, "{}", getErrorConstantText(rc));
  return rc;
}

BoardIdentity& boardOf(int board) { return *getBoardMgr().part<BoardIdentity>(board); }
// There is no range check here; createLegacyAcqClkPath tests the board number before it builds a
// path.
BOARD_PROP& recordOf(int board) { return g_boardProps[board]; }
// The low 16 bits carry the source number, so anything in the upper half must not disturb the
// comparison with kPllClk.
std::uint32_t clockSource(int board) { return recordOf(board).SigRouting.AcqClk.Source & 0xFFFFu; }
bool externalClock(int board) { return boardOf(board).isInExternalClockMode(); }
std::shared_ptr<pll::IfPLLAccess> synthesiser(int board) {
  return getBoardMgr().part<BoardBackendAccess>(board)->getBackends()->getPLLDevice();
}
std::uint32_t aiChannelCount(int board) {
  // The cap bounds the channel loops, whatever channel count the board reports.
  return std::min<std::uint32_t>(recordOf(board).FeatureInfo.Board.MaxChannelCountAI, 32);
}

// The converter settings of the rate the synthesiser reached; a failure is
// logged and counts as zero settings.
int settingsOfReachedRate(int board, pll::IfPLLAccess& device, pll::SampleRateSettings& settings) {
  // Uses the reached rate kept by the rings, not the wanted one, so the synthesiser has to be set
  // before this is called.
  settings =
      device.getSampleRateSettings(static_cast<float>(getBoardMgr().part<BoardRings>(board)->getRealSampleRate(0)));
  const int rc = loggedCode(settings.result);
  // A negative code clears the settings too, so the callers go on with ADC mode 0.
  if (rc != 0) settings = {};
  return rc;
}

int writeRegister(int board, std::uint32_t offset, std::uint32_t value) {
  if (boardOf(board).writeRegister(1, offset, value) != 0) return loggedCode(ERR_INTERNAL_ERROR);
  return 0;
}

// The strobe, the settle wait and the skipper value: the oversampling
// factor minus one, and on generation 2 the LR divider of the ADC mode.
int writeLegacySkipper(int board, bool generation2, std::uint32_t (*lrDivider)(std::int32_t)) {
  const std::int32_t archetype = boardOf(board).getArchetype();
  const bool low = archetype == 2 || archetype == 3 || archetype == 4 || archetype == 16 || archetype == 17 ||
                   archetype == 18 || archetype == 19;
  // Archetype 19, for example, has its skipper at 0xFC and archetype 0 at 0x144.
  const std::uint32_t reg = low ? 0xFC : 0x144;
  auto device = synthesiser(board);
  // Without a synthesiser there is nothing to skip, and this counts as success.
  if (!device) return 0;
  pll::SampleRateSettings settings;
  if (int rc = settingsOfReachedRate(board, *device, settings); rc > 0) return rc;
  const bool pllClock = clockSource(board) == kPllClk;
  std::uint32_t lr = 0;
  // lrDivider is called just for generation 2, which is why Gen1 HV may pass a null pointer. Off
  // PLL_CLK the mode is not looked at, so a mode without an LR divider is no error there.
  if (generation2 && pllClock) {
    lr = lrDivider(settings.adcMode);
    // Without an LR divider bits 31..24 would get 0xFF, which no converter
    // mode means: refuse before the strobe.
    if (lr == 0) {
      KORVA_LOG(LogOnError, "board {}: ADC mode {} has no LR divider", board, settings.adcMode);
      return loggedCode(ERR_INTERNAL_ERROR);
    }
  }
  if (int rc = writeRegister(board, reg, kSkipperStrobe); rc != 0) return rc;
  korva::waitClock().sleepMs(kLegacySkipperSettleMs);
  const std::uint32_t factor = recordOf(board).SampleRateInfo[0].ClockDivisor;
  // Factor 4 gives 3. Factors 0 and 1 and any source other than PLL_CLK give 0, that is, no
  // skipping.
  const std::uint32_t skip = factor != 0 && factor != 1 && pllClock ? factor - 1 : 0;
  std::uint32_t value = skip;
  if (generation2) {
    // The record keeps the skip count alone, without the LR bits that go into the register.
    recordOf(board).ClockChain.Skipper = skip;
    // Half the LR divider minus one goes into bits 31..24: 64 gives 31, so with factor 4 the
    // register gets 0x1F000003. The divider is nonzero here, so the subtraction cannot wrap.
    if (pllClock) value |= (lr / 2 - 1) << 24;
  }
  return writeRegister(board, reg, value);
}

std::uint32_t multiLrDivider(std::int32_t mode) {
  switch (mode) {
    case 0:
      return 256;
    case 1:
      return 128;
    case 2:
      return 64;
    default:
      return 0;
  }
}

// Each mode halves the divider: mode 0 gives 256, mode 2 gives 64, mode 6 gives 4. The range test
// also keeps the shift count valid.
std::uint32_t skipperLrDivider(std::int32_t mode) { return mode >= 0 && mode <= 6 ? 256u >> mode : 0; }

// The mode lands in bits 3..2, so mode 2 gives 8. A mode out of range gives 0, the same bits as
// mode 0.
std::uint32_t threeModeBits(int mode) { return mode >= 0 && mode <= 2 ? static_cast<std::uint32_t>(mode) * 4 : 0; }

}  // namespace

// With PLL_CLK, divider 7 and SampleRateDivider 2 the low half becomes 14. With ExtClk on, the
// synthesiser's divider counts as 1 and the result is 2.
int setAcqSrcDiv(int boardno, int plldivider) {
  korva_trace::AcqSrcDivTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "acq_clk::setAcqSrcDiv", boardno,
                                    plldivider);
  BOARD_PROP& record = recordOf(boardno);
  // 64 bits keep the product exact until the range test: 2048 * 40 = 81920 is refused instead of
  // being cut to 16 bits.
  std::int64_t d = plldivider;
  if (record.AcqProp.ExtClk != 0 || clockSource(boardno) != kPllClk) d = 1;
  d = externalClock(boardno) ? 0 : d * record.AcqProp.SampleRateDivider;
  // The upper half of 0x84 is the start delay: a divider beyond 16 bits
  // would overwrite it.
  if (d < 0 || d > 0xFFFF) {
    KORVA_LOG(LogOnError, "board {}: source divider {} does not fit BAR1 0x84", boardno, d);
    return loggedCode(ERR_INTERNAL_ERROR);
  }
  std::uint32_t current = 0;
  if (boardOf(boardno).readRegister(1, kSourceDivider, current) != 0) return loggedCode(ERR_INTERNAL_ERROR);
  if (int rc = writeRegister(boardno, kSourceDivider, (current & 0xFFFF0000u) | static_cast<std::uint32_t>(d)); rc != 0)
    return rc;
  // The record changes after the register write has succeeded, so a refused or failed call leaves
  // its old value.
  record.ClockChain.ACQ_SRC_DIV = static_cast<std::uint32_t>(d);
  return 0;
}

int AcqClkPathLegacyBase::calculateSamplingRate(float wanted_sampling_rate, double* actual) {
  korva_trace::WantedSamplingRateTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                             "acq_clk::AcqClkPathLegacyBase::calculateSamplingRate",
                                             wanted_sampling_rate);
  auto device = synthesiser(m_board_no);
  if (!device) return 0;
  pll::SampleRateSettings settings = device->getSampleRateSettings(wanted_sampling_rate);
  if (int rc = loggedCode(settings.result); rc > 0) return rc;
  // After a warning the over-clock value passed to calcPLL is that of default settings.
  if (settings.result != 0) settings = {};
  // calcPLL needs a place for the divider; a rate query has no use for it and drops it.
  std::uint32_t divider = 1;
  return loggedCode(device->calcPLL(wanted_sampling_rate, actual, settings.acqOverClock, &divider));
}

int AcqClkPathLegacyBase::updateClockPath() { return updateCommonClockPath(false); }

int AcqClkPathLegacyBase::updateCommonClockPath(bool mergeSkipper) {
  auto device = synthesiser(m_board_no);
  if (!device) return ERR_INTERNAL_ERROR;
  // Stays 1 if the synthesiser does not set it.
  std::uint32_t divider = 1;
  if (int rc = loggedCode(device->setSampleRate(recordOf(m_board_no).SampleRateInfo[0].SampleRate, &divider)); rc > 0)
    return rc;
  if (int rc = loggedCode(setAcqSrcDiv(m_board_no, static_cast<int>(divider))); rc > 0) return rc;
  pll::SampleRateSettings settings;
  if (int rc = settingsOfReachedRate(m_board_no, *device, settings); rc > 0) return rc;
  // A virtual call: Gen1 HV and Gen2 Multi write the mode into their channels here as well.
  if (int rc = loggedCode(setAdcConMode(static_cast<std::uint32_t>(settings.adcMode))); rc > 0) return rc;
  // The skipper's code is logged in any case but reaches the caller just with mergeSkipper.
  const int skipper = loggedCode(setLRClockSkipper());
  return mergeSkipper ? mergeErrorCode(0, skipper) : 0;
}

int AcqClkPathLegacyBase::setAdcConMode(std::uint32_t adc_mode) {
  std::uint32_t current = 0;
  if (boardOf(m_board_no).readRegister(1, kAdcControl, current) != 0) return loggedCode(ERR_INTERNAL_ERROR);
  // The mode bits have to lie inside the mask, or they would mix with neighbouring bits. With mask
  // 0x1C, mode 3 turns 0xFFFFFFE3 into 0xFFFFFFEF.
  const std::uint32_t value = (current & ~getAdcConMask()) | getAdcConModeBits(static_cast<int>(adc_mode));
  return writeRegister(m_board_no, kAdcControl, value);
}

std::uint32_t AcqClkPathLegacyGen1::getAdcConModeBits(int mode) { return threeModeBits(mode); }

int AcqClkPathLegacyGen1HV::setAdcConMode(std::uint32_t adc_mode) {
  korva_trace::AdcModeTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "acq_clk::AcqClkPathLegacyGen1HV::setAdcConMode", adc_mode);
  // The board register comes first; an error there leaves the channels untouched.
  if (int rc = loggedCode(AcqClkPathLegacyBase::setAdcConMode(adc_mode)); rc > 0) return rc;
  return setAdcModeSpi(adc_mode);
}

int AcqClkPathLegacyGen1HV::setAdcModeSpi(std::uint32_t adc_mode) {
  korva_trace::AdcModeTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                  "acq_clk::AcqClkPathLegacyGen1HV::setAdcModeSpi", adc_mode);
  // The mode is unsigned here, so a negative mode arrives as a huge number and is refused too.
  if (adc_mode > 2) return ERR_INTERNAL_ERROR;
  const std::uint32_t bits = adc_mode << 6;
  int result = 0;
  for (std::uint32_t ch = 0; ch < aiChannelCount(m_board_no); ++ch) {
    std::uint32_t& shadow = recordOf(m_board_no).UpdateState.AiChannel[ch].FamilyState;
    // The mode sits in bits 7..6, so mode 2 is 0x80. The channel's other bits come from the shadow
    // word, not from a read of the chip.
    const std::uint32_t w = (shadow & ~0xC0u) | bits;
    const int rc = loggedCode(ShiftReg_Write(m_board_no, static_cast<int>(ch), static_cast<int>(w), true));
    // An error on one channel is merged and the loop goes on, so the remaining channels still get
    // the mode.
    result = mergeErrorCode(result, rc);
    shadow = w;
  }
  return result;
}

int AcqClkPathLegacyGen1HV::setLRClockSkipper() { return writeLegacySkipper(m_board_no, false, nullptr); }

std::uint32_t AcqClkPathLegacyGen2::getAdcConModeBits(int mode) {
  // Mode 5 gives 20 = 0x14, which fits the mask 0x1C.
  return mode >= 0 && mode <= 5 ? static_cast<std::uint32_t>(mode) * 4 : 0;
}

int AcqClkPathLegacyGen2Multi::updateClockPath() {
  // The common road runs with false, so the skipper's code counts through the separate call below.
  // That call runs even when the common road failed.
  const int common = loggedCode(updateCommonClockPath(false));
  const int skipper = loggedCode(setLRClockSkipper());
  return mergeErrorCode(common, skipper);
}

std::uint32_t AcqClkPathLegacyGen2Multi::getAdcConModeBits(int mode) { return threeModeBits(mode); }

int AcqClkPathLegacyGen2Multi::setAdcConMode(std::uint32_t adc_mode) {
  korva_trace::AdcModeTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "acq_clk::AcqClkPathLegacyGen2Multi::setAdcConMode", adc_mode);
  if (int rc = loggedCode(AcqClkPathLegacyBase::setAdcConMode(adc_mode)); rc > 0) return rc;
  return setAcdModeMux(adc_mode);
}

int AcqClkPathLegacyGen2Multi::setAcdModeMux(std::uint32_t adc_mode) {
  korva_trace::AdcModeTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                  "acq_clk::AcqClkPathLegacyGen2Multi::setAcdModeMux", adc_mode);
  if (adc_mode > 2) return ERR_INTERNAL_ERROR;
  // The mode sits in bits 19..18, so mode 1 is 0x40000.
  const std::uint32_t bits = adc_mode << 18;
  int result = 0;
  for (std::uint32_t ch = 0; ch < aiChannelCount(m_board_no); ++ch) {
    std::uint32_t& shadow = recordOf(m_board_no).UpdateState.AiChannel[ch].FamilyState;
    const std::uint32_t w = (shadow & ~0xC0000u) | bits;
    const std::uint32_t bus = I2C_GetChnClkSourceMask(static_cast<int>(ch));
    // A channel without an I2C mask ends the loop at once; the channels before it keep the new
    // mode.
    if (bus == 0) return ERR_INVALID_CHANNEL_NO;
    const int rc = loggedCode(i2c_generic::Set_TCA6424_Data(m_board_no, 0x44, bus, w));
    result = mergeErrorCode(result, rc);
    shadow = w;
  }
  return result;
}

int AcqClkPathLegacyGen2Multi::setLRClockSkipper() { return writeLegacySkipper(m_board_no, true, &multiLrDivider); }

int AcqClkPathLegacyGen2Skipper::updateClockPath() {
  // The skipper's code is merged from the call below, as in Gen2 Multi.
  const int common = loggedCode(updateCommonClockPath(false));
  const int skipper = loggedCode(setLRClockSkipper());
  return mergeErrorCode(common, skipper);
}

std::uint32_t AcqClkPathLegacyGen2Skipper::getAdcConModeBits(int mode) {
  // Mode 6 gives 24 = 0x18, still inside the mask 0x1C.
  return mode >= 0 && mode <= 6 ? static_cast<std::uint32_t>(mode) * 4 : 0;
}

int AcqClkPathLegacyGen2Skipper::setLRClockSkipper() { return writeLegacySkipper(m_board_no, true, &skipperLrDivider); }

std::shared_ptr<IfAcqClk> createLegacyAcqClkPath(int board) {
  getBoardMgr();  // throws without a board manager
  // Tested before the board number is used to fetch a part or to index the board record.
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  const pugi::xml_node base = getBoardMgr().partAt<BoardDocuments>(board)->getBaseBoardNode();
  const pugi::xml_node node = base ? base.child("Updater").child("AcqClkPathType") : pugi::xml_node();
  if (!node) return nullptr;
  const std::string_view name = node.child_value();
  // Whole names are compared, so "Gen1" does not catch "Gen1_HV" and the order of these tests does
  // not matter.
  if (equalsIgnoreCase(name, "AcqClkPath_Legacy_Gen1")) return std::make_shared<AcqClkPathLegacyGen1>(board);
  if (equalsIgnoreCase(name, "AcqClkPath_Legacy_Gen1_HV")) return std::make_shared<AcqClkPathLegacyGen1HV>(board);
  if (equalsIgnoreCase(name, "AcqClkPath_Legacy_Gen2")) return std::make_shared<AcqClkPathLegacyGen2>(board);
  if (equalsIgnoreCase(name, "AcqClkPath_Legacy_Gen2_Multi")) return std::make_shared<AcqClkPathLegacyGen2Multi>(board);
  if (equalsIgnoreCase(name, "AcqClkPath_Legacy_Gen2_Skipper"))
    return std::make_shared<AcqClkPathLegacyGen2Skipper>(board);
  return nullptr;
}

void registerLegacyAcqClkBackends() {
  auto& factory = backendFactories().acqClkPath;
  // One creator serves all five names and reads the board description again to choose the class. A
  // new name therefore has to be added both here and there.
  for (const char* name : {"AcqClkPath_Legacy_Gen1", "AcqClkPath_Legacy_Gen1_HV", "AcqClkPath_Legacy_Gen2",
                           "AcqClkPath_Legacy_Gen2_Multi", "AcqClkPath_Legacy_Gen2_Skipper"})
    factory.registerType(name, &createLegacyAcqClkPath);
}

}  // namespace acq_clk
