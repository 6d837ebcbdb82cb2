// The AI channel updater of the 52xx LV ACC boards: the channel programming,
// the control word modifiers and the divider trims. The filters are in
// AiFilters52xxLvAcc.cpp.
#include "ChannelUpdateAI_52XX_LV_ACC.h"

#include <cmath>
#include <memory>
#include <string>

#include "AiChannelAccess.h"
#include "AiPropertyNodes.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "BoardRegisters.h"
#include "CalAccess.h"
#include "ChannelBaseCalNode.h"
#include "ErrorMerge.h"
#include "FrontEnd43xx.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "LvAccRecord.h"
#include "SpecialCorrections.h"
#include "TraceResultLog.h"
#include "TrimNodeParsers.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

using device_update::FrontEndControlWord;
using namespace lv_acc_52xx;

// Turns a channel's property record into front-end settings. updateChannel drives the sequence:
// input-mode register, excitation DAC, range nodes, expander word and finally the digital filters.
// The relays and switches share one 24-bit control word, which small modifier functions edit
// between a read and a write of the chip, so each must leave alone the bits it does not own.
// updateCTrimm uses the same path for the divider trim in bits 8 to 11. Most steps merge their
// status and carry on, so one failure does not keep the later settings from being written.
constexpr std::uint32_t kMilliampere = 0x21003;
constexpr int kIIRCapabilityRegister = 0x248;

// Clears before it sets, so a bit named in both lists ends up set, and a bit in neither list keeps
// its value. The subscripts are not range-checked; each number must lie inside the word.
void assign(FrontEndControlWord& word, std::initializer_list<int> cleared, std::initializer_list<int> set) {
  for (int bit : cleared) word[bit] = false;
  for (int bit : set) word[bit] = true;
}

// The range relays (bits 1, 12, 13, 16) of a range ID.
int fillRange(const BOARD_AI_CHANNEL_PROP& record, FrontEndControlWord& word) {
  // All four relays are cleared first so that nothing of the previous range survives. Index 8, for
  // example, then sets bits 1, 13 and 16, which is 0x12002; an unused channel or index 0 leaves
  // all four cleared.
  assign(word, {1, 12, 13, 16}, {});
  if (record.Used == 0) return 0;
  switch (record.RangeDefNode.Index) {
    case 0:
      return 0;
    case 1:
      assign(word, {}, {12});
      return 0;
    case 2:
      assign(word, {}, {16});
      return 0;
    case 3:
      assign(word, {}, {1});
      return 0;
    case 4:
      assign(word, {}, {1, 12});
      return 0;
    case 5:
      assign(word, {}, {1, 16});
      return 0;
    case 6:
    case 7:
      assign(word, {}, {1, 13});
      return 0;
    case 8:
    case 9:
      assign(word, {}, {1, 13, 16});
      return 0;
    default:
      // The relays stay open.
      return ERROR_AI_RANGE_NOT_VALID;
  }
}

// The input switches (bits 0, 2, 3, 14, 15, 21) of mode and input type;
// combinations the table does not hold leave them.
void fillInputSwitches(const BOARD_AI_CHANNEL_PROP& record, FrontEndControlWord& word) {
  const std::uint32_t mode = modeOf(record);
  const std::uint32_t type = inputTypeOf(record);
  // Each matching row names all six switch bits, so the result does not depend on the previous
  // input type. Voltage mode with kInputInput, for instance, clears 3, 14 and 15 and sets 0, 2 and
  // 21, giving 0x200005 within these bits.
  if (mode == kModeCalibration) {
    if (type == kInputShort || type == kInputInput)
      assign(word, {14, 15}, {0, 2, 3, 21});
    else if (type == kInputCalSource)
      assign(word, {14}, {0, 2, 3, 15, 21});
    else if (type == kInputExtRef)
      assign(word, {2, 15}, {0, 3, 14, 21});
  } else if (mode == kModeVoltage) {
    if (type == kInputShort || type == kInputExtRef)
      assign(word, {15}, {0, 2, 3, 14, 21});
    else if (type == kInputInput)
      assign(word, {3, 14, 15}, {0, 2, 21});
  } else if (mode == kModeIEPE) {
    if (type == kInputInput || type == kInputIEPEBias)
      assign(word, {2, 3, 14, 15}, {0, 21});
    else if (type == kInputIEPETEDSScan)
      assign(word, {0, 2, 3, 14, 15}, {21});
  }
}

}  // namespace

int fill_power_save(FrontEndControlWord& word) {
  // The mask clears bits 1, 12 to 16 and 21, then 0xD sets bits 0, 2 and 3. The other bits pass
  // through, among them the divider trim in bits 8 to 11, so it is still there when the channel is
  // used again.
  word = FrontEndControlWord((word.to_ulong() & 0xFFDE0FFDul) | 0xDul);
  return 0;
}

// Picks the coupling bit in order of precedence: special modes and an unsupported filter give 0,
// the auto marker follows the IIR high-pass value, and any other setting is looked up as a filter
// node. The status is nonzero only on the lookup path.
LvAccCoupling determineCoupling(int board, int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "paramupdateai::determineCoupling",
                                           board, channel);
  if (isSpecialAIMode(modeOf(record)) || isMarker(record.HPFilterVal, kMarkerNotSupported)) return {0, 0};
  if (isMarker(record.HPFilterVal, kMarkerAuto)) {
    const float hp = record.HPIIRFilterVal;
    // The markers are stored in the same float as real values, so they must be ruled out before
    // the comparison with zero. A value of 0.5 gives coupling 1; 0 gives 0.
    const bool ac = !isMarker(hp, kMarkerOff) && !isMarker(hp, kMarkerNotSupported) && hp > 0.0f;
    return {ac ? 1 : 0, 0};
  }
  XMLNodeMatch node;
  const int status = korva_trace::logResult(trace, GetHPFFilterNode(board, channel, &node));
  if (node.id == 1) return {0, status};
  if (node.id == 2) return {1, status};
  // A node id other than 1 or 2 falls back to coupling 0, and this error replaces the lookup's own
  // status, which has already been logged.
  return {0, korva_trace::logResult(trace, ERROR_AI_HPFILTER_VAL_NOT_VALID)};
}

ChannelUpdateAI_52XX_LV_ACC::ChannelUpdateAI_52XX_LV_ACC(int board)
    : m_boardno(board), m_deviceupdater(board), m_exccalc(kMilliampere, "AI_IEPEExcCur", "IEPEExcCur") {}

ChannelUpdateAI_52XX_LV_ACC::~ChannelUpdateAI_52XX_LV_ACC() = default;

BOARD_PROP* ChannelUpdateAI_52XX_LV_ACC::boardRecord() const {
  return getBoardMgr().part<BoardIdentity>(m_boardno)->getRawBoard();
}

bool ChannelUpdateAI_52XX_LV_ACC::addressable(int channel) const {
  const BOARD_PROP* record = boardRecord();
  // Both limits must hold: the updater's own channel count and the count the board reports. The
  // test for negative numbers comes before the cast to unsigned.
  return record && channel >= 0 && channel < m_channelcount &&
         static_cast<std::uint32_t>(channel) < record->FeatureInfo.Board.MaxChannelCountAI;
}

int ChannelUpdateAI_52XX_LV_ACC::initFromBoard() {
  std::uint32_t word = 0;
  // Without the word the board shows no IIR stages: both IIRs are left
  // alone rather than written into a guessed layout.
  if (!RtReadRegisterChecked(m_boardno, 1, kIIRCapabilityRegister, word))
    KORVA_LOG(LogOnWarning, "Board {}: the IIR capability (0x248) cannot be read", m_boardno);
  // Runs after a failed read as well, and the method still returns 0, so only the log shows that
  // the capability is unknown.
  m_iircaps = decodeLvAccIIRCapabilities(word);
  return 0;
}

int ChannelUpdateAI_52XX_LV_ACC::updateSpecialGain(int channel) {
  BOARD_PROP* record = boardRecord();
  // Checked against the size of the record array, not against the channels the board has, because
  // only memory is written here.
  if (!record || channel < 0 || channel >= kLvAccRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  record->AiChnProp[channel].SpecialGain = 1.0f;
  return 0;
}

int ChannelUpdateAI_52XX_LV_ACC::updateSpecialOffset(int channel) {
  BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kLvAccRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  record->AiChnProp[channel].SpecialOffset = 0.0f;
  return 0;
}

bool ChannelUpdateAI_52XX_LV_ACC::isHighPassActive(int channel) {
  const BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kLvAccRecordChannels) return false;
  // Only the coupling is used; a lookup error has no separate outcome here and reads as not
  // active.
  return determineCoupling(m_boardno, channel, record->AiChnProp[channel]).coupling != 0;
}

// Works out the DAC code for the excitation without writing it. Modes other than calibration and
// IEPE return 0 and leave the caller's excitation untouched, as does an input type that is refused
// with an error.
int ChannelUpdateAI_52XX_LV_ACC::updateExcitation(int channel, const BOARD_AI_CHANNEL_PROP& record,
                                                  ExcVals& excitation) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_52XX_LV_ACC::updateExcitation", channel);
  const std::uint32_t mode = modeOf(record);
  const std::uint32_t type = inputTypeOf(record);
  bool allowed = false;
  if (mode == kModeCalibration)
    allowed = type == kInputShort || type == kInputCalSource || type == kInputInput || type == kInputDiff ||
              type == kInputExtRef;
  else if (mode == kModeIEPE)
    allowed = type == kInputInput || type == kInputIEPEBias || type == kInputIEPETEDSScan;
  else
    return 0;
  if (!allowed) {
    KORVA_TRACE_LOG(trace, LogOnError, "Board {} channel {}: input type {} has no excitation in mode {}", m_boardno,
                    channel, type, mode);
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  int tag = 0;
  int result = korva_trace::logResult(
      trace,
      m_exccalc.calculateDac(m_boardno, channel, VALUEUNIT{record.Excitation, record.ExcitationUnit}, excitation, tag));
  // A code beyond the DAC's 12 bits would wrap to a small current (4096
  // to none at all): the largest current is the nearest the chip gives.
  if (excitation.dac > device_update::kMcp4725MaxCode) {
    KORVA_TRACE_LOG(trace, LogOnWarning, "Board {} channel {}: DAC code {} limited to {}", m_boardno, channel,
                    excitation.dac, device_update::kMcp4725MaxCode);
    excitation.dac = device_update::kMcp4725MaxCode;
    result = logMerge(trace, result, WARNING_AI_CAL_HF_TUNE_ADJUSTED);
  }
  return result;
}

int ChannelUpdateAI_52XX_LV_ACC::updateChannel(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_52XX_LV_ACC::updateChannel", channel);
  // The route table covers six channels; another would reach no front end
  // or a neighbour's.
  if (!addressable(channel)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  BOARD_AI_CHANNEL_PROP& record = boardRecord()->AiChnProp[channel];
  // The optional is dereferenced unchecked. This holds because the channel is already in range and
  // as long as m_channelcount is the layout the route table knows.
  const device_update::MuxSelection selection = *getChannelMuxSelection(m_channelcount, channel);
  const int hw = toHardwareChannel(m_channelcount, channel);

  if (record.Used == 0) {
    // A nibble that could not be written is a channel left in its old mode.
    int result = logMerge(trace, 0, setChannelInputModeRegister(m_boardno, hw, kInputModeOff));
    result = logMerge(trace, result, m_deviceupdater.updateTCA6424(selection, fill_power_save, false));
    return logMerge(trace, result, disableDigitalFilter_FIR(hw));
  }

  const std::uint32_t mode = modeOf(record);
  // Calibration shares the IEPE input kind. A used channel in a mode other than these three gets
  // the off kind but still runs through the remaining steps.
  const int kind = (mode == kModeCalibration || mode == kModeIEPE)
                       ? kInputModeIepe
                       : (mode == kModeVoltage ? kInputModeVoltage : kInputModeOff);
  int result = logMerge(trace, 0, setChannelInputModeRegister(m_boardno, hw, kind));
  ExcVals excitation;
  result = logMerge(trace, result, updateExcitation(channel, record, excitation));
  // Every used channel's DAC is written, with 0 when no excitation applies.
  result = logMerge(trace, result,
                    m_deviceupdater.updateMCP4725(selection, static_cast<std::uint16_t>(excitation.dac & 0xFFFFu)));

  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(m_boardno)->getBackends();
  const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;
  // Without backends the access pointer is null and is handed on as such; the local shared pointer
  // keeps the object alive during the call.
  const HWRangeNodes nodes = hwRangeNodes(m_boardno, channel, access.get());
  // Has to be stored before the expander update, since fillRange reads RangeDefNode.Index from
  // this same record. In the reverse order the relays would be set for the previous range.
  record.RangeDefNode = nodes.rangeDef;
  record.BaseCalRangeNode = nodes.baseCal;
  result =
      logMerge(trace, result,
               m_deviceupdater.updateTCA6424(
                   selection, [&](FrontEndControlWord& word) { return fillTCA6424(channel, record, word); }, false));
  return logMerge(trace, result, updateDigitalFilters(channel));
}

// Runs as the modifier between reading and writing the expander. It leaves bits 8 to 11 to
// fillDividerCapTuning, and also keeps bits 17, 22 and 23 as read. A range error does not stop the
// switches and the coupling from being filled in.
int ChannelUpdateAI_52XX_LV_ACC::fillTCA6424(int channel, const BOARD_AI_CHANNEL_PROP& record,
                                             FrontEndControlWord& word) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_52XX_LV_ACC::fillTCA6424", m_boardno,
                                           channel);
  assign(word, {5, 6, 7, 18, 19, 20}, {});
  int result = logMerge(trace, 0, fillRange(record, word));
  fillInputSwitches(record, word);
  const LvAccCoupling coupling = determineCoupling(m_boardno, channel, record);
  word[4] = coupling.coupling != 0;
  return logMerge(trace, result, coupling.status);
}

int ChannelUpdateAI_52XX_LV_ACC::fillDividerCapTuning(int channel, FrontEndControlWord& word) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_52XX_LV_ACC::fillDividerCapTuning",
                                           m_boardno, channel);
  const pugi::xml_node node = findChannelAINodeBase(m_boardno, channel).first_element_by_path("DividerCapTuning/ID0");
  int status = 0;
  const std::uint8_t trim = trim_nodes::tryParseNodeInt(node, &status);
  // Only the low four bits of the trim are used, landing in bits 8 to 11: a trim of 5 sets bits 8
  // and 10 (0x500), and 0x15 would give the same. The bits are written whatever the parse status
  // is.
  for (int bit = 0; bit < 4; ++bit) word[8 + bit] = (trim >> bit) & 1u;
  return korva_trace::logResult(trace, status);
}

int ChannelUpdateAI_52XX_LV_ACC::updateCTrimm(int channel_no) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_52XX_LV_ACC::updateCTrimm", channel_no);
  std::vector<std::int32_t> channels;
  expandAIChannelList(channels, m_boardno, channel_no);
  int result = 0;
  // A channel without a route is recorded as an error and skipped, so the rest of the list is
  // still trimmed.
  for (std::int32_t channel : channels) {
    const std::optional<device_update::MuxSelection> selection = getChannelMuxSelection(m_channelcount, channel);
    if (!selection) {
      result = logMerge(trace, result, ERR_AI_CHANNEL_NOT_VALID);
      continue;
    }
    result = logMerge(
        trace, result,
        m_deviceupdater.updateTCA6424(
            *selection, [&](FrontEndControlWord& word) { return fillDividerCapTuning(channel, word); }, false));
  }
  return result;
}

}  // namespace paramupdateai
