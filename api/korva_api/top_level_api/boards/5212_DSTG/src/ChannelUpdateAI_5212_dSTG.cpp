// The AI channel updater of the 5212 dSTG boards: switch words by base
// version, the two excitation DACs and the connector panel.
#include "ChannelUpdateAI_5212_dSTG.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "AiPropertyNodes.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "CalAccess.h"
#include "ErrorMerge.h"
#include "FrontEnd43xx.h"
#include "I2CBus.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "SerialMasters.h"
#include "SharedHelpers.h"
#include "TraceResultLog.h"
#include "Updater5212Steps.h"
#include "ValueUnit.h"

namespace paramupdateai {
namespace {

// Turns one AI channel's properties into a 16-bit switch word, two excitation DAC codes and a
// connector-panel nibble, and sends them to the chips. updateChannel collects the word's bits from
// the filter, excitation, range and input steps, stores the word in FamilyState and writes it
// once. On a new base board postUpdateChannel has to follow: it starts from that stored word,
// drops bit 8, waits and adds the low-pass bits. A bad property is reported in the merged result
// but does not stop the remaining steps of updateChannel.
constexpr std::int64_t kNotSupported = 0x7FFFFC00;
// Both markers are multiples of 128 below 2^31, so a float property holds them exactly and its
// truncated value compares equal.
constexpr std::int64_t kOff = 0x7FFFF200;

constexpr std::uint32_t kModeResistance = 2;
constexpr std::uint32_t kModeIEPE = 4;
constexpr std::uint32_t kModeBridge = 5;
constexpr std::uint32_t kModeExcVoltMonitor = 11;
constexpr std::uint32_t kInputShort = 0;
constexpr std::uint32_t kInputCalSource = 1;
constexpr std::uint32_t kInputSE = 3;
constexpr std::uint32_t kInputHalfBridge = 7;
constexpr std::uint32_t kInputQuarterBridge3W = 9;
constexpr std::uint32_t kInputQuarterBridge4W = 10;
constexpr std::uint32_t kInputExcCurrent = 31;
constexpr std::uint32_t kInputExcVoltage = 32;
constexpr std::uint32_t kShuntInternal = 0;

constexpr std::uint32_t kVolt = 0x10000;
constexpr std::uint32_t kAmpere = 0x20000;
constexpr std::uint32_t kMilliAmpere = 0x21003;
constexpr std::uint32_t kOhm = 0x30000;
constexpr std::uint32_t kKindMask = 0xFFFF0000;

constexpr double kNewBaseAbove = 10.0;
constexpr std::uint32_t kExcitationOn = 0x10;
constexpr std::uint32_t kQuarterBridgeSense = 0x08;
constexpr std::uint32_t kInputConnected = 0x04;
constexpr std::uint32_t kLowPassMask = 0xC000;
constexpr std::uint32_t kLowPassHold = 0x100;  // new base: held while the low-pass settles
constexpr std::int32_t kSettleMs = 1;

// The word is built by OR, so the fields must not overlap. New base: high-pass in bits 9 to 11,
// range in 12 to 15, hold in bit 8. Old base: range in bits 8, 9, 12 and 13, high-pass in 10 and
// 11, low-pass in 14 and 15.
constexpr std::uint32_t kNewHighPassBits[] = {0, 0x200, 0x600, 0xA00, 0xE00};
constexpr std::uint32_t kOldHighPassBits[] = {0, 0x400, 0x800, 0xC00};
// Each entry carries bit 8, the low-pass hold. Entries 4 to 7 also use bits 14 and 15, which
// postUpdateChannel later replaces with the low-pass bits.
constexpr std::uint32_t kNewRangeBits[] = {0x2100, 0x0100, 0x3100, 0x1100, 0x7100, 0x5100, 0xB100, 0x9100};
// Here bit 8 belongs to the range and is no hold bit. The table needs as many entries as the new
// one, because updateChannel checks the index against the new table's size for both.
constexpr std::uint32_t kOldRangeBits[] = {0x2000, 0x0000, 0x2100, 0x1000, 0x3100, 0x1100, 0x3200, 0x1200};

// The voltage DAC: 4369 codes per volt (0xAAAA is 10 V); the current DAC's
// code while the voltage drives the channel.
constexpr double kVoltageDacPerVolt = 4369.0;
constexpr int kVoltageDacCompliance = 0xAAAA;
constexpr int kCurrentDacIdle = 20000;
// Beyond the range's largest magnitude the source needs 2 V and 50 V per A
// of excitation current.
constexpr double kComplianceHeadroomV = 2.0;
constexpr double kCompliancePerAmpere = 50.0;

constexpr ExcitationTable kExcitationVoltageTable{"CalMethod/AI_ExcVoltage/Table/ID{}",
                                                  "BaseCal/AI{}/ExcVoltage/Table/ID{}", std::nullopt};
constexpr ExcitationTable kExcitationCurrentTableUnbounded{kExcitationCurrentTable.pointPath,
                                                           kExcitationCurrentTable.codePath, std::nullopt};

constexpr std::uint32_t kPanelBus = 0x8000000;
constexpr int kPanelOutputRegister = 1;
constexpr int kReferenceExpander = 1;
constexpr int kReferenceOutputRegister = 1;
constexpr int kExcCurrentReferenceByte = 0xE0;

using updater5212::boardRecord;
using updater5212::logMerge;
using updater5212::truncated;

// Whether the base board is a new one; a version that cannot be read counts
// as old and is reported.
bool newBaseBoard(korva_trace::ChannelnoTrace& trace, int board, int& result) {
  double version = 0.0;
  const int read = readCalValue(board, "BoardInfo/BaseVersion", kCalDocumentBaseE2Prom, version);
  result = logMerge(trace, result, read);
  // The version must be read without even a warning, and exactly 10.0 still counts as old.
  return read == 0 && version > kNewBaseAbove;
}

bool endsWithNoCase(const std::string& text, const char* suffix) {
  const std::size_t n = std::char_traits<char>::length(suffix);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// The code limited to the DAC's 16 bits.
int dacCode(double code, int& result) {
  // Truncating before the comparison keeps a mere fraction from counting as an adjustment: 65535.9
  // becomes 65535 silently, while 65536 is limited to 65535 with the warning.
  const double limited = std::clamp(std::trunc(code), 0.0, 65535.0);
  // A NaN passes through clamp and is unequal to itself, so it gives the warning as well; the code
  // is then 0, since converting a NaN to int is undefined.
  if (limited != std::trunc(code) || std::isnan(code)) result = mergeErrorCode(result, WARNING_AI_EXCITATION_ADJUSTED);
  return std::isnan(code) ? 0 : static_cast<int>(limited);
}

}  // namespace

int ChannelUpdateAI_5212_dSTG::updateSpecialGain(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_dSTG::updateSpecialGain", channelno);
  if (const int rc = checkChannel(channelno)) return korva_trace::logResult(trace, rc);
  BOARD_AI_CHANNEL_PROP& prop = boardRecord(m_boardno).AiChnProp[channelno];
  prop.SpecialGain = prop.Mode == kModeExcVoltMonitor ? 2.0f : 1.0f;
  return 0;
}

int ChannelUpdateAI_5212_dSTG::updateSpecialOffset(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_dSTG::updateSpecialOffset", channelno);
  if (const int rc = checkChannel(channelno)) return korva_trace::logResult(trace, rc);
  boardRecord(m_boardno).AiChnProp[channelno].SpecialOffset = 0.0f;
  return 0;
}

int ChannelUpdateAI_5212_dSTG::GetLPFPortExpanderVal(int channelno, std::uint32_t& i2cval) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_dSTG::GetLPFPortExpanderVal", channelno);
  // The bits are cleared on a new base too, but the filter's choice is not added there: in
  // updateChannel the range entry may use the same two bits, and postUpdateChannel puts in the
  // filter afterwards.
  i2cval &= ~kLowPassMask;
  int result = 0;
  if (!newBaseBoard(trace, m_boardno, result))
    result = mergeErrorCode(result, lowPassFilterBits(trace, m_boardno, channelno, i2cval));
  return result;
}

// Programs both DACs for the channel's excitation and sets bit 4 of word when a source is to drive
// it. voltage is only ever set to true here, so the caller must start it at false.
int ChannelUpdateAI_5212_dSTG::updateExcitation(korva_trace::ChannelnoTrace& trace, int channelno, std::uint32_t& word,
                                                bool& voltage) {
  const BOARD_AI_CHANNEL_PROP& prop = boardRecord(m_boardno).AiChnProp[channelno];
  VALUEUNIT excitation{prop.Excitation, prop.ExcitationUnit};
  // An unused channel takes the ordinary voltage path below with 0 V: bit 4 is set, the current
  // DAC idles and the calibration table supplies the code for 0 V.
  if (prop.Used == 0) {
    excitation = VALUEUNIT{0.0f, kVolt};
  } else if (prop.Mode == kModeIEPE) {
    // IEPE sets both DACs to code 0 and returns with bit 4 still clear.
    const int v = korva_trace::logResult(trace, SPI_SetDAC8568_STG_V(m_boardno, channelno, 0));
    return logMerge(trace, mergeErrorCode(0, v), SPI_SetDAC8568_STG_I(m_boardno, channelno, 0));
  } else if (prop.ExcitationNotUsed || truncated(prop.Excitation) == kNotSupported) {
    // Neither DAC is written, so both keep their last codes; only the clear bit 4 in the word
    // changes the channel.
    return 0;
  }
  int result = 0;
  const std::uint32_t kind = unitKind(excitation);
  if (kind == kAmpere) {
    int voltageCode = kVoltageDacCompliance;
    if (prop.Mode == kModeResistance) {
      const double amperes = convertValueUnit(excitation, kAmpere).Val;
      // The range may be asymmetric or negative, so the larger magnitude of its two ends decides
      // the voltage needed.
      const double span = std::max(std::fabs(prop.HWRangeMax), std::fabs(prop.HWRangeMin));
      // Example: a range of +/-10 V at 0.004 A needs 10 + 2 + 0.2 = 12.2 V, which is code 53301.
      // Full scale, 65535, is 15 V; a larger need is limited and reported by dacCode.
      voltageCode =
          dacCode((span + kComplianceHeadroomV + kCompliancePerAmpere * amperes) * kVoltageDacPerVolt, result);
    }
    word |= kExcitationOn;
    result = logMerge(trace, result, SPI_SetDAC8568_STG_V(m_boardno, channelno, voltageCode));
    int code = 0;
    const int found = excitationDacCode(trace, m_boardno, channelno, kExcitationCurrentTableUnbounded,
                                        convertValueUnit(excitation, kMilliAmpere).Val, std::nullopt, code);
    result = logMerge(trace, result, found);
    // A warning from the table lookup still writes the code; an error leaves the current DAC at
    // its previous code, because code may hold nothing but its initial 0.
    if (found <= 0) result = logMerge(trace, result, SPI_SetDAC8568_STG_I(m_boardno, channelno, code));
    return result;
  }
  if (kind == kVolt) {
    word |= kExcitationOn;
    voltage = true;
    // The current DAC gets its fixed idle code before the voltage is looked up, so it is set even
    // when the voltage table yields no code.
    result = logMerge(trace, result, SPI_SetDAC8568_STG_I(m_boardno, channelno, kCurrentDacIdle));
    int code = 0;
    const int found = excitationDacCode(trace, m_boardno, channelno, kExcitationVoltageTable,
                                        convertValueUnit(excitation, kVolt).Val, std::nullopt, code);
    result = logMerge(trace, result, found);
    if (found <= 0) result = logMerge(trace, result, SPI_SetDAC8568_STG_V(m_boardno, channelno, code));
    return result;
  }
  // Neither a voltage nor a current (an ohm value, no unit): the source
  // stays as it is and says so.
  KORVA_TRACE_LOG_TEXT(trace, LogOnWarning, "No UNIT Dec for STG Excitation found");
  return korva_trace::logResult(trace, ERROR_AI_EXCITATION_NOT_VALID);
}

// Builds the word from zero on each call, so no bit of an earlier setting survives. DACs and panel
// are set along the way; the switch word goes out last, when the sources it connects have been
// programmed.
int ChannelUpdateAI_5212_dSTG::updateChannel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_dSTG::updateChannel", channelno);
  if (const int rc = checkChannel(channelno)) return korva_trace::logResult(trace, rc);
  BOARD_PROP& record = boardRecord(m_boardno);
  BOARD_AI_CHANNEL_PROP& prop = record.AiChnProp[channelno];
  std::uint32_t word = 0;
  int result = mergeErrorCode(0, GetLPFPortExpanderVal(channelno, word));
  // GetLPFPortExpanderVal has already merged a failed version read into result, so this second
  // read's code is kept apart and not reported twice.
  int versionRead = 0;
  const bool newBase = newBaseBoard(trace, m_boardno, versionRead);

  if (truncated(prop.HPFilterVal) != kNotSupported) {
    XMLNodeMatch node;
    result = logMerge(trace, result, GetHPFFilterNode(m_boardno, channelno, &node));
    // The bound follows the base board: filter index 4 gives 0xE00 on a new one and is an error on
    // an old one. After an error the high-pass bits stay 0 and the update goes on.
    const std::int32_t count = newBase ? std::size(kNewHighPassBits) : std::size(kOldHighPassBits);
    if (node.id >= 0 && node.id < count)
      word |= newBase ? kNewHighPassBits[node.id] : kOldHighPassBits[node.id];
    else
      result = logMerge(trace, result, ERROR_AI_HPFILTER_VAL_NOT_VALID);
  }

  bool voltageExcitation = false;
  result = mergeErrorCode(result, updateExcitation(trace, channelno, word, voltageExcitation));
  // Must come after updateExcitation, which decides whether a voltage drives the bridge; with a
  // current excitation the bit stays clear.
  if (prop.Mode == kModeBridge && prop.InputType == kInputQuarterBridge4W && voltageExcitation)
    word |= kQuarterBridgeSense;

  const int panel = updateConPanel(channelno);
  // A positive panel code replaces what has been collected so far instead of being merged; zero
  // and negative codes leave result as it is.
  if (panel > 0) result = panel;

  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(m_boardno)->getBackends();
  // The shared pointer is held in a local because hwRangeNodes receives the raw pointer, which
  // must stay valid during that call. Without backends it gets null.
  const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;
  const HWRangeNodes nodes = hwRangeNodes(m_boardno, channelno, access.get());
  // Both nodes are stored in the channel's properties, where they outlive this call; the range
  // index used below comes from the first.
  prop.RangeDefNode = nodes.rangeDef;
  prop.BaseCalRangeNode = nodes.baseCal;
  const std::int32_t range = prop.RangeDefNode.Index;
  const std::uint32_t* rangeBits = newBase ? kNewRangeBits : kOldRangeBits;
  if (range >= 0 && range < static_cast<std::int32_t>(std::size(kNewRangeBits))) {
    word |= rangeBits[range];
  } else {
    // An index outside 0 to 7 is reported, but the word is still written with the first entry, so
    // that the filter, excitation and input bits reach the board.
    word |= rangeBits[0];
    result = logMerge(trace, result, ERROR_AI_RANGE_NOT_VALID);
  }

  // Single-ended input is the word with all of these input bits left clear; the other types start
  // from bit 2.
  if (prop.InputType != kInputSE) {
    word |= kInputConnected;
    switch (prop.InputType) {
      case kInputShort:
        word |= 0x41;
        break;
      case kInputCalSource:
        word |= 0x82;
        break;
      case kInputHalfBridge:
      case kInputQuarterBridge3W:
      case kInputQuarterBridge4W:
        // With the high-pass off, a bridge input gets bits 0 and 2, 0x05. With a high-pass value
        // set, both stay clear; the sense bit 3 of a 4-wire quarter bridge is kept either way.
        if (prop.HPFilterVal == 0.0f || truncated(prop.HPFilterVal) == kNotSupported)
          word |= 0x01;
        else
          word &= ~kInputConnected;
        break;
      case kInputExcCurrent: {
        word |= 0x83;
        // The reference expander routes the excitation current to the
        // channel's input.
        const int routed = korva_trace::logResult(
            trace, i2c_generic::PCA9554::SetPCA9554(m_boardno, kReferenceExpander, kI2CBaseBoardBusMask,
                                                    kReferenceOutputRegister, kExcCurrentReferenceByte));
        // Like the panel's error, a failure here replaces the collected result, and so does a
        // warning, as the test is for nonzero.
        if (routed != 0) result = routed;
        break;
      }
      case kInputExcVoltage:
        word |= 0xC1;
        break;
      default:
        break;
    }
  }

  BOARD_CHANNEL_UPDATE_ENTRY& entry = record.UpdateState.AiChannel[channelno];
  // postUpdateChannel does not rebuild the word but starts from this copy, so it has to be stored
  // even if the write below fails.
  entry.FamilyState = word;
  // Set to 0 explicitly on an old base, so no request from an earlier update remains: the
  // post-update would clear bit 8, which is a range bit there.
  entry.PostUpdateNeeded = newBase ? 1 : 0;
  if (newBase) entry.PostUpdateWaitMs = kSettleMs;
  // updateConPanel may have selected the panel bus, so the base-board bus is selected again before
  // the channel's expander is written.
  result = logMerge(trace, result, I2C_SetChnClkSource(m_boardno, static_cast<int>(kI2CBaseBoardBusMask)));
  result = logMerge(trace, result,
                    i2c_generic::PCA9535::SetPCA9535OutputPort(m_boardno, channelno, kI2CBaseBoardBusMask,
                                                               static_cast<int>(word & 0xFFFF)));
  return result;
}

// Expects the word updateChannel left in FamilyState on a new base board. Example: range 2 leaves
// 0x3100; the first write sends 0x3000, the second 0x3000 with the low-pass bits added.
int ChannelUpdateAI_5212_dSTG::postUpdateChannel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_dSTG::postUpdateChannel", channelno);
  if (const int rc = checkChannel(channelno)) return korva_trace::logResult(trace, rc);
  BOARD_CHANNEL_UPDATE_ENTRY& entry = boardRecord(m_boardno).UpdateState.AiChannel[channelno];
  // Selects the bus before each of the two writes and attempts the write even if the selection
  // failed; both codes are merged.
  const auto write = [&](std::uint32_t word) {
    const int selected =
        korva_trace::logResult(trace, I2C_SetChnClkSource(m_boardno, static_cast<int>(kI2CBaseBoardBusMask)));
    return mergeErrorCode(selected, korva_trace::logResult(trace, i2c_generic::PCA9535::SetPCA9535OutputPort(
                                                                      m_boardno, channelno, kI2CBaseBoardBusMask,
                                                                      static_cast<int>(word & 0xFFFF))));
  };
  // Only bit 8 changes in this first write: bits 14 and 15 still hold the values from the range
  // table.
  std::uint32_t word = entry.FamilyState & ~kLowPassHold;
  int result = write(word);
  apiSleepMs(kSettleMs, false);
  // The range's use of bits 14 and 15 ends here. Without the mask, entries 4 to 7 would mix their
  // range bits into the low-pass choice.
  word &= 0x3FFF;
  result = mergeErrorCode(result, lowPassFilterBits(trace, m_boardno, channelno, word));
  // The stored word is brought in line with what is sent, whether or not the write succeeds.
  entry.FamilyState = word;
  return mergeErrorCode(result, write(word));
}

int ChannelUpdateAI_5212_dSTG::updateConPanel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_5212_dSTG::updateConPanel", channelno);
  if (const int rc = checkChannel(channelno)) return korva_trace::logResult(trace, rc);
  int result = 0;
  std::string name;
  // A failed name lookup is reported but does not end the update; the suffix checks then run on
  // whatever name holds.
  const int named = InternalGetParamStruct_str("BoardId" + std::to_string(m_boardno), "BoardName", name);
  if (named > 0) result = korva_trace::logResult(trace, named);
  if (endsWithNoCase(name, ".TE") || endsWithNoCase(name, "NoConnectorPanel") || endsWithNoCase(name, "-OEM"))
    return result;

  BOARD_PROP& record = boardRecord(m_boardno);
  const BOARD_AI_CHANNEL_PROP& prop = record.AiChnProp[channelno];
  int invalid = 0;
  std::uint32_t shunt = 0;
  // Outside bridge mode the shunt is switched off whatever ShuntType says. Bits 2 and 3 are the
  // shunt's half of the nibble, and both set means no shunt.
  if (prop.Mode != kModeBridge || prop.ShuntType == static_cast<std::uint32_t>(kOff)) {
    shunt = 0x0C;
  } else if (prop.ShuntType == kShuntInternal) {
    const float ohm = convertValueUnit(VALUEUNIT{prop.ShuntResistance.Val, prop.ShuntResistance.Unit}, kOhm).Val;
    // Starting from NaN makes an entry that was not filled in match no resistance, since NaN
    // equals nothing.
    double first = std::nan(""), second = std::nan("");
    readCalValue(m_boardno, "Variable/ShuntRes/ID0", kCalDocumentProperties, first);
    readCalValue(m_boardno, "Variable/ShuntRes/ID1", kCalDocumentProperties, second);
    // The entry is narrowed to float because the property is one: 0.1 read as a double would not
    // equal the float 0.1.
    if (ohm == static_cast<float>(first))
      shunt = 0x08;
    else if (ohm == static_cast<float>(second))
      shunt = 0x04;
    else
      invalid = ERROR_AI_SHUNTRESISTANCE_NOT_VALID;
  }
  std::uint32_t bridge = 0;
  const float bridgeOhm = prop.BridgeResistance;
  const std::int64_t bridgeMarker = truncated(bridgeOhm);
  // Zero and the two markers all mean no completion resistor, coded as both low bits set, so the
  // default is not searched for in the resistor list.
  if (bridgeOhm == 0.0f || bridgeMarker == kNotSupported || bridgeMarker == kOff) {
    bridge = 0x03;
  } else {
    double first = std::nan(""), second = std::nan("");
    readCalValue(m_boardno, "Variable/BridgeRes/ID0", kCalDocumentProperties, first);
    readCalValue(m_boardno, "Variable/BridgeRes/ID1", kCalDocumentProperties, second);
    if (bridgeOhm == static_cast<float>(first))
      bridge = 0;
    else if (bridgeOhm == static_cast<float>(second))
      bridge = 0x02;
    else
      invalid = ERROR_AI_BRIDGERESISTANCE_NOT_VALID;
  }

  // Shunt uses bits 2 and 3, the bridge resistor bits 0 and 1. No shunt and no resistor give 0x0F;
  // the first shunt with the first resistor gives 0x08.
  const std::uint32_t nibble = shunt | bridge;
  BOARD_CHANNEL_UPDATE_ENTRY& entry = record.UpdateState.AiChannel[channelno];
  // PanelState is the nibble last written successfully. Comparing with it saves the bus traffic on
  // updates that leave the panel unchanged.
  if (nibble != entry.PanelState) {
    // Two channels share an expander: channel 3 is on expander 1, in the high nibble.
    const int expander = channelno / 2;
    const int shift = (channelno % 2) * 4;
    result = mergeErrorCode(result, korva_trace::logResult(trace, I2C_SetChnClkSource(m_boardno, kPanelBus)));
    std::uint8_t outputs = 0;
    const int read = i2c_generic::PCA9554::GetPCA9554(m_boardno, expander, kPanelBus, kPanelOutputRegister, &outputs);
    // Without the register the other channel's nibble is unknown: nothing
    // is written, and the next update tries again.
    if (read != 0) {
      result = mergeErrorCode(result, korva_trace::logResult(trace, read));
    } else {
      // Only this channel's four bits change. Example for channel 3: outputs 0x5A and nibble 0x0F
      // give 0x0A | 0xF0 = 0xFA, which leaves channel 2's 0x0A alone.
      const std::uint32_t value = (outputs & ~(0x0Fu << shift)) | (nibble << shift);
      const int written = korva_trace::logResult(
          trace, i2c_generic::PCA9554::SetPCA9554(m_boardno, expander, kPanelBus, kPanelOutputRegister,
                                                  static_cast<int>(value)));
      result = mergeErrorCode(result, written);
      // Remembered only after a write without an error, so a failed one is repeated at the next
      // update although the properties have not changed.
      if (written <= 0) entry.PanelState = nibble;
    }
  }
  // Merged last, so that an unknown resistance does not keep the panel from being written. If both
  // resistances are unknown, the bridge's code has replaced the shunt's.
  if (invalid != 0) result = mergeErrorCode(result, korva_trace::logResult(trace, invalid));
  return result;
}

}  // namespace paramupdateai
