// The AI channel updater of the 43xx ACC boards: the channel programming and
// the expander fill functions. The IIR stages, the analog low-pass and the
// delay compensation are in AiFilters43xxAcc.cpp.
#include "ChannelUpdateAI_43XX_ACC.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "BoardRegisters.h"
#include "CalAccess.h"
#include "ChannelUpdateAI_43XX_ACC_Internal.h"
#include "ErrorMerge.h"
#include "FrontEnd43xx.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "LinTable.h"
#include "Linearization.h"
#include "SpecialCorrections.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

using acc43xx::kRecordChannels;
using acc43xx::logMerge;

using acc43xx::bitsOf;
using acc43xx::inputType;
using acc43xx::isMarker;
using acc43xx::modeOf;

constexpr int kInputModeRegister = 0x40C0;
constexpr std::uint32_t kNibbleIepe = 0x8;
constexpr std::uint32_t kNibbleVoltage = 0x4;
// Compared with the low 16 bits of the record's InputImpedance; the upper half is masked off
// before the test.
constexpr std::uint32_t kImpedance1M = 2;
constexpr std::uint32_t kMilliampere = 0x21003;

bool isAdapterMode(const BOARD_AI_CHANNEL_PROP& record) { return isSpecialAIMode(modeOf(record)); }

// A channel of the board's described AI channels has the input type.
bool isAnyChannelOfType(int board, std::uint32_t type) {
  // A channel counts by its input type alone, whether it is used or not. The count is capped at
  // the size of the record's channel array, so a larger declared number cannot read past it. A
  // board number outside the table answers false.
  if (board < 0 || board >= kBoardPropCount) return false;
  const BOARD_PROP& record = g_boardProps[board];
  const std::uint32_t count = std::min<std::uint32_t>(record.FeatureInfo.Declared.AI, kRecordChannels);
  for (std::uint32_t i = 0; i < count; ++i)
    if (inputType(record.AiChnProp[i]) == type) return true;
  return false;
}

bool isAnyChannelShort(int board) { return isAnyChannelOfType(board, acc43xx::kInputShort); }
bool isAnyChannelCalSource(int board) { return isAnyChannelOfType(board, acc43xx::kInputCalSource); }
bool isAnyChannelExtRef(int board) { return isAnyChannelOfType(board, acc43xx::kInputExtRef); }

// The range nodes of a used channel; its AC coupling leaves the smallest
// range out.
HWRangeNodes determineHWRangeNodes(int board, int channel, const BOARD_AI_CHANNEL_PROP& record,
                                   cal::IfCalAccess* access) {
  // Only a used flag of exactly 1 looks up nodes. Otherwise the empty nodes returned here
  // overwrite the ones the record held, as updateExpanders stores whatever comes back.
  if (record.Used != 1) return {};
  return hwRangeNodes43xx(board, channel, access, acc43xx::determineCoupling(board, channel, record).code != 0);
}

// Bit 15: the 1 MOhm input.
int fill1MOhmInputResistance(int board, int channel, const BOARD_AI_CHANNEL_PROP& record, cal::IfCalAccess* access,
                             std::bitset<24>& image) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                           "paramupdateai::fill1MOhmInputResistance", board, channel);
  // The mode decides first: the adapter modes and calibration clear the bit, IEPE sets it, and
  // only voltage looks at the range and the requested impedance. An unknown mode clears the bit
  // and reports an error. The result is provisional, because fillACCoupling runs later and sets
  // the bit for AC coupling.
  const std::uint32_t mode = modeOf(record);
  if (isAdapterMode(record) || mode == acc43xx::kModeCalibration) {
    image[15] = false;
    return 0;
  }
  if (mode == acc43xx::kModeIEPE) {
    image[15] = true;
    return 0;
  }
  if (mode != acc43xx::kModeVoltage) {
    image[15] = false;
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  // The two smallest ranges always see the 1 MOhm input.
  _sValNode node{-1, std::numeric_limits<float>::quiet_NaN()};
  // The node starts at index -1, so a lookup that leaves it untouched matches neither range and
  // the bit follows the requested impedance alone. The same holds without calibration access,
  // where the error is reported but the bit is still set or cleared.
  const int result =
      korva_trace::logResult(trace, access ? access->getHWRangeNode(board, channel, cal::eHWRRANGEDEF, node)
                                           : static_cast<int>(ERR_INTERNAL_ERROR));
  image[15] = (node.index == 0 || node.index == 1) || (record.InputImpedance & 0xFFFF) == kImpedance1M;
  return mergeErrorCode(0, result);
}

// Bit 16: the input switch.
void fillInputSwitch(const BOARD_AI_CHANNEL_PROP& record, std::bitset<24>& image, bool channelIsZero, bool anyShort,
                     bool anyCalSource) {
  // Channel 0 sets its switch when some channel uses "Short" or "CalSource", whatever its own mode
  // and type. This test must stay ahead of the mode tests below, which could clear the bit again.
  if (isAdapterMode(record) || (channelIsZero && (anyShort || anyCalSource))) {
    image[16] = true;
    return;
  }
  const std::uint32_t mode = modeOf(record);
  const std::uint32_t type = inputType(record);
  if (mode == acc43xx::kModeCalibration || mode == acc43xx::kModeVoltage) {
    // The four listed types clear the bit and other types, such as the differential one, set it.
    // In a mode outside calibration, voltage and IEPE the bit keeps the value it came with.
    image[16] = !(type == acc43xx::kInputShort || type == acc43xx::kInputCalSource || type == acc43xx::kInputInput ||
                  type == acc43xx::kInputExtRef);
  } else if (mode == acc43xx::kModeIEPE) {
    image[16] = false;
  }
}

// Bits 20, 19 and 15 by the coupling.
int fillACCoupling(int board, int channel, const BOARD_AI_CHANNEL_PROP& record, std::bitset<24>& image) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "paramupdateai::fillACCoupling",
                                           board, channel);
  const acc43xx::Coupling coupling = acc43xx::determineCoupling(board, channel, record);
  // Code 1 and code 2 differ only in bit 20; both set bit 19 and force the 1 MOhm input. Without
  // AC coupling bit 15 is left alone, so the choice of fill1MOhmInputResistance stands. Bit 20
  // high and bit 19 low is also the pattern of the base image in the bring-up.
  switch (coupling.code) {
    case 1:
      image[20] = false;
      image[19] = true;
      image[15] = true;
      break;
    case 2:
      image[20] = true;
      image[19] = true;
      image[15] = true;
      break;
    default:
      image[20] = true;
      image[19] = false;
      break;
  }
  return korva_trace::logResult(trace, coupling.result);
}

// The channel's nibble of the input-mode register: 0b1000 IEPE, 0b0100
// voltage, 0 off.
enum class EffectiveMode : std::uint32_t { Off = 0, Voltage = kNibbleVoltage, Iepe = kNibbleIepe };

// Calibration shares the IEPE nibble, which matches updateExcitation computing a current for both
// modes. Unused channels and unknown modes switch the nibble off.
EffectiveMode effectiveModeOf(const BOARD_AI_CHANNEL_PROP& record) {
  if (record.Used == 0) return EffectiveMode::Off;
  const std::uint32_t mode = modeOf(record);
  if (mode == acc43xx::kModeCalibration || mode == acc43xx::kModeIEPE) return EffectiveMode::Iepe;
  if (mode == acc43xx::kModeVoltage) return EffectiveMode::Voltage;
  return EffectiveMode::Off;
}

// Every channel's nibble shares the register: without its value nothing
// is written, so no other channel's mode is lost (100102); a failed write
// gives 100010.
int setInputModeNibble(int board, const location_info& location, EffectiveMode mode) {
  // Channel 3 has location 5, so its shift is 20: the mask clears 0x00F00000 and voltage mode puts
  // 0x00400000 there, leaving the other seven nibbles as read. The highest location, 7, shifts by
  // 28, which still fits because the constant is unsigned.
  std::uint32_t modes = 0;
  if (!RtReadRegisterChecked(board, 1, kInputModeRegister, modes)) return ERROR_REGISTER_READ_FAILED;
  const int shift = 4 * location.location;
  modes = (modes & ~(0xFu << shift)) | (static_cast<std::uint32_t>(mode) << shift);
  return RtWriteRegister(board, 1, kInputModeRegister, modes) ? 0 : ERR_INTERNAL_ERROR;
}

// The interpolation memory of a channel sits at its location.
class MappingInterpolatorUpdater final : public KorvaLinearization::TableBaseLinearization::Updater {
 public:
  // Answers the FPGA location instead of the channel number, since the two differ for every
  // channel but 0: channel 1 has its table at location 4, channel 2 at location 1.
  int mapHWChannel(int, int channel, int& hwChannel) override {
    hwChannel = getLocationInfo(channel).location;
    return 0;
  }
};

}  // namespace

namespace acc43xx {

// Code 0 means no AC coupling, 1 and 2 are the two AC settings. The fixed settings come from the
// matched filter node, the automatic one from the corner of the digital high-pass. The range
// nodes, the expander image and isHighPassActive all use this one decision, so they agree on
// whether a channel is AC coupled.
Coupling determineCoupling(int board, int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "paramupdateai::determineCoupling",
                                           board, channel);
  if (isAdapterMode(record) || isMarker(record.HPFilterVal, kMarkerNotSupported)) return {0, 0};
  if (isMarker(record.HPFilterVal, kMarkerAuto)) {
    // A corner of 1.0 gives code 1 and so does 3.4 itself; 10.0 gives code 2. Zero, a negative
    // corner and NaN fail the last comparison and give code 0, as do the two markers.
    const float hp = record.HPIIRFilterVal;
    if (!isMarker(hp, kMarkerF200) && !isMarker(hp, kMarkerNotSupported) && hp > 0.0f) return {hp <= 3.4f ? 1 : 2, 0};
    return {0, 0};
  }
  XMLNodeMatch node;
  const int result = korva_trace::logResult(trace, GetHPFFilterNode(board, channel, &node));
  // Node ids are one above the coupling codes: id 2 gives code 1. Any other id falls back to no AC
  // coupling and replaces the lookup's own result with the filter error.
  switch (node.id) {
    case 1:
      return {0, result};
    case 2:
      return {1, result};
    case 3:
      return {2, result};
    default:
      return {0, ERROR_AI_HPFILTER_VAL_NOT_VALID};
  }
}

}  // namespace acc43xx

// Holds for channels 0..7 only and checks nothing. Channels 4 and 5 both use port 2, but on buses
// 0x40000 and 0x80000; channel 8 would ask for port 4, which the multiplexer does not have.
device_update::DeviceLocation getDeviceLocation(int channel) {
  if (channel % 2 == 0) return {0xE0, 0x40000, static_cast<std::uint32_t>(channel / 2)};
  return {0xE0, 0x80000, static_cast<std::uint32_t>((channel - 1) / 2)};
}

// Even channels fill locations 0..3 and odd ones 4..7, so no two of the eight share one: channel 6
// gives 3, channel 7 gives (7 - 1) / 2 + 4 = 7.
location_info getLocationInfo(int channel) {
  if (channel % 2 == 0) return {0, channel / 2};
  return {1, (channel - 1) / 2 + 4};
}

ChannelUpdateAI_43XX_ACC::ChannelUpdateAI_43XX_ACC(int board)
    : Ai43xxUpdaterBase(board), deviceUpdater_(board), iepeCalculator_(kMilliampere, "AI_IEPEExcCur", "IEPEExcCur") {}

ChannelUpdateAI_43XX_ACC::~ChannelUpdateAI_43XX_ACC() = default;

BOARD_PROP* ChannelUpdateAI_43XX_ACC::boardRecord() const {
  return getBoardMgr().part<BoardIdentity>(board_)->getRawBoard();
}

bool ChannelUpdateAI_43XX_ACC::addressable(int channel) const {
  const BOARD_PROP* record = boardRecord();
  // The test for negative numbers must come before the cast, which would turn -1 into a huge
  // unsigned value. The callers that dereference the board record without a null check depend on
  // this answer.
  return record && channel >= 0 && channel < kAcc43xxChannels &&
         static_cast<std::uint32_t>(channel) < record->FeatureInfo.Board.MaxChannelCountAI;
}

int ChannelUpdateAI_43XX_ACC::initFromBoard() { return readIirConfiguration(); }

int ChannelUpdateAI_43XX_ACC::updateSpecialGain(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43XX_ACC::updateSpecialGain", channel);
  BOARD_PROP* record = boardRecord();
  // Only the record is written, so the limit is the size of its channel array and not the eight
  // front ends.
  if (!record || channel < 0 || channel >= kRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  record->AiChnProp[channel].SpecialGain = 1.0f;
  return 0;
}

int ChannelUpdateAI_43XX_ACC::updateSpecialOffset(int channel) {
  BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kRecordChannels) return ERR_AI_CHANNEL_NOT_VALID;
  record->AiChnProp[channel].SpecialOffset = 0.0f;
  return 0;
}

int ChannelUpdateAI_43XX_ACC::updateShuntResistance(BOARD_AI_CHANNEL_PROP&) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                      "paramupdateai::ChannelUpdateAI_43XX_ACC::updateShuntResistance");
  return 0;
}

bool ChannelUpdateAI_43XX_ACC::isHighPassActive(int channel) {
  const BOARD_PROP* record = boardRecord();
  if (!record || channel < 0 || channel >= kRecordChannels) return false;
  // The answer follows the settings in the record, not the chip, and does not ask whether the
  // channel is used.
  return acc43xx::determineCoupling(board_, channel, record->AiChnProp[channel]).code != 0;
}

int ChannelUpdateAI_43XX_ACC::updateExcitation(int channel, const BOARD_AI_CHANNEL_PROP& record, ExcVals& excitation) {
  const std::uint32_t mode = modeOf(record);
  const std::uint32_t type = inputType(record);
  bool accepted = false;
  // IEPE and calibration each accept their own set of input types. A refused type is an error,
  // while every other mode simply needs no current. In both cases the excitation stays as the
  // caller made it, and updateChannel still writes its DAC code.
  if (mode == acc43xx::kModeIEPE) {
    accepted = type == acc43xx::kInputInput || type == acc43xx::kInputIEPEBias;
  } else if (mode == acc43xx::kModeCalibration) {
    accepted = type == acc43xx::kInputShort || type == acc43xx::kInputCalSource || type == acc43xx::kInputInput ||
               type == acc43xx::kInputDiff || type == acc43xx::kInputExtRef;
  } else {
    return 0;
  }
  if (!accepted) return ERR_INTERNAL_ERROR;
  int tag = 0;
  return iepeCalculator_.calculateDac(board_, channel, VALUEUNIT{record.Excitation, record.ExcitationUnit}, excitation,
                                      tag);
}

int ChannelUpdateAI_43XX_ACC::updateExpanders(int channel, bool channelIsZero) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43XX_ACC::updateExpanders", channel);
  // The board record is used without a null check, so callers must have passed the channel through
  // addressable first.
  BOARD_AI_CHANNEL_PROP& record = boardRecord()->AiChnProp[channel];
  const device_update::DeviceLocation location = getDeviceLocation(channel);
  // Both expanders are read before they are filled, so output bits the fill functions do not touch
  // keep their present state. An error on this chip does not keep the TCA6424 from being updated.
  int result = logMerge(
      trace, 0,
      deviceUpdater_.updateTCA6408_2(
          location, [&](std::bitset<8>& image) { return fillTCA6408_2(record, channelIsZero, image); }, false));
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board_)->getBackends();
  const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;
  const HWRangeNodes nodes = determineHWRangeNodes(board_, channel, record, access.get());
  // The record is updated before the fill below runs, and the fill gets this same record by
  // reference, so it sees the new nodes.
  record.RangeDefNode = nodes.rangeDef;
  record.BaseCalRangeNode = nodes.baseCal;
  return logMerge(trace, result,
                  deviceUpdater_.updateTCA6424(
                      location,
                      [&](std::bitset<24>& image) {
                        return fillTCA6424(channel, record, channelIsZero, isAnyChannelShort(board_),
                                           isAnyChannelCalSource(board_), access.get(), image);
                      },
                      false));
}

int ChannelUpdateAI_43XX_ACC::updateChannel(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43XX_ACC::updateChannel", channel);
  // The chip and register maps cover channels 0..7; another channel would
  // reach a neighbour's port or location.
  if (!addressable(channel)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  BOARD_AI_CHANNEL_PROP& record = boardRecord()->AiChnProp[channel];
  // The result is carried through each step and none returns early: a failed register access still
  // leaves the expanders, filters and linearization programmed.
  int result = logMerge(trace, 0, setInputModeNibble(board_, getLocationInfo(channel), effectiveModeOf(record)));
  ExcVals excitation;
  result = logMerge(trace, result, updateExcitation(channel, record, excitation));
  result = logMerge(
      trace, result,
      deviceUpdater_.updateMCP4725(getDeviceLocation(channel), static_cast<std::uint16_t>(excitation.dac & 0xFFFFu)));
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Excitation current was low? bool m_was_low_current = '{}'",
                  m_was_low_current ? "yes" : "no");
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Excitation current is low now? bool is_low_current = '{}'", "no");
  m_was_low_current = false;
  result = logMerge(trace, result, updateExpanders(channel, channel == 0));
  // The low-pass step reads and rewrites the same TCA6424 that updateExpanders has just written.
  // Both start from the chip's image, which is how each keeps the bits the other one set.
  result = logMerge(trace, result, updateDigitalFilters(channel));

  // Linearization: without a table the channel's interpolation is switched
  // off at its location.
  const pugi::xml_document* properties = getBoardMgr().part<BoardDocuments>(board_)->getPropertiesXML();
  // Without a properties document the update gets an empty node; pugixml answers lookups on it
  // with further empty nodes.
  const pugi::xml_node root = properties ? properties->document_element() : pugi::xml_node();
  MappingInterpolatorUpdater linearization;
  const lintable_t noTable;
  return logMerge(trace, result, linearization.update(noTable, root, record, board_, channel));
}

int ChannelUpdateAI_43XX_ACC::finalizeUpdate() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::ChannelUpdateAI_43XX_ACC::finalizeUpdate");
  // Channel 0's expanders depend on the input types of the other channels. If channel 3 changes to
  // "CalSource", its own update leaves channel 0's chips alone, and only this pass sets bit 5 of
  // channel 0's second TCA6408 and bit 16 of its TCA6424. A board without channel 0 has nothing to
  // do.
  if (!addressable(0)) return 0;
  return logMerge(trace, 0, updateExpanders(0, true));
}

int ChannelUpdateAI_43XX_ACC::fillTCA6408_2(const BOARD_AI_CHANNEL_PROP& record, bool channelIsZero,
                                            std::bitset<8>& image) {
  korva_trace::BoardnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdateai::ChannelUpdateAI_43XX_ACC::fillTCA6408_2", board_);
  // Bits 3..0 are never touched here and keep the value read from the chip.
  image[7] = image[6] = false;
  if (!channelIsZero) {
    image[5] = image[4] = false;
    return 0;
  }
  // This matters only when the check below fails: an unused channel 0 then has both routes open,
  // while a used one keeps the routes it had. The updater writes the image even after an error.
  // Without a conflict both bits are set again further down, used or not.
  if (record.Used == 0) image[5] = image[4] = false;
  const bool anyShort = isAnyChannelShort(board_);
  const bool anyCalSource = isAnyChannelCalSource(board_);
  const bool anyExtRef = isAnyChannelExtRef(board_);
  // One reference route at a time: the board cannot short one input while
  // another takes the calibration source or the external reference.
  if (int{anyShort} + int{anyCalSource} + int{anyExtRef} > 1) {
    KORVA_TRACE_LOG(trace, LogOnError, "Board {}: more than one of \"Short\", \"CalSource\" and \"ExtRef\" in use",
                    board_);
    return korva_trace::logResult(trace, ERROR_AI_INPUTTYPE_NOT_VALID);
  }
  image[4] = anyExtRef;
  image[5] = anyCalSource;
  return 0;
}

int ChannelUpdateAI_43XX_ACC::fillTCA6424(int channel, const BOARD_AI_CHANNEL_PROP& record, bool channelIsZero,
                                          bool anyShort, bool anyCalSource, cal::IfCalAccess* access,
                                          std::bitset<24>& image) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_43XX_ACC::fillTCA6424", board_, channel);
  // These outputs are held low for used and unused channels alike.
  for (int bit : {0, 1, 18, 21, 22, 23}) image[bit] = false;
  if (record.Used == 0) {
    // An unused channel keeps its low-pass and coupling and rests on the
    // first range.
    image &= bitsOf({4, 5, 7, 13, 15, 19, 20});
    // The mask above also drops bit 16. Channel 0 therefore has its switch filled again, because
    // other channels may need it for "Short" or "CalSource" even while channel 0 itself is unused.
    image[7] = image[13] = true;
    if (channelIsZero) fillInputSwitch(record, image, channelIsZero, anyShort, anyCalSource);
    return 0;
  }
  const std::uint32_t mode = modeOf(record);
  image[2] = record.Used == 1;
  image[3] = mode == acc43xx::kModeIEPE;
  int result = fillRange(board_, channel, record, image);
  // This has to follow fillRange, so that nothing the range step leaves in bits 8 to 11 reaches
  // the chip in these modes.
  if (isAdapterMode(record) || mode == acc43xx::kModeCalibration || mode == acc43xx::kModeVoltage ||
      mode == acc43xx::kModeIEPE)
    image &= ~bitsOf({8, 9, 10, 11});
  // Must run before fillACCoupling. For a voltage channel on range index 2 without the 1 MOhm
  // setting, this step clears bit 15 and AC coupling then sets it; in the other order the coupling
  // would lose its 1 MOhm input.
  result = mergeErrorCode(result, fill1MOhmInputResistance(board_, channel, record, access, image));
  fillInputSwitch(record, image, channelIsZero, anyShort, anyCalSource);
  const std::uint32_t type = inputType(record);
  // Bit 17 is high only for a used channel whose type is none of the three reference routes. The
  // bring-up pulses this same output once and leaves it low.
  image[17] = record.Used == 1 && type != acc43xx::kInputShort && type != acc43xx::kInputCalSource &&
              type != acc43xx::kInputExtRef;
  // Errors are merged and do not stop the fill, so the image is complete when the updater writes
  // it, whatever code is returned.
  return mergeErrorCode(result, fillACCoupling(board_, channel, record, image));
}

}  // namespace paramupdateai
