// The limit-monitor items of AI channels 0..7.
#include "LimitMonitorItems.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <pugixml.hpp>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "ChannelPropSupport.h"
#include "I2CBus.h"
#include "InternalI2C.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "SharedHelpers.h"
#include "TraceResultLog.h"
#include "signatures/ChannelEepromSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

// Both groups use the same converter addresses, so the selected bus alone separates channel 1 from
// channel 5.
constexpr int kLowGroupBus = 0x10000;    // the bus of channel 0: channels 0..3
constexpr int kHighGroupBus = 0x100000;  // the bus of channel 4: channels 4..7
constexpr uint32_t kMonitorConversionRegister = 0x00;
constexpr uint32_t kMonitorConfigRegister = 0x02;
// Waiting time between writing the configuration and reading the conversion register, so that the
// newly selected input can settle.
constexpr uint32_t kMonitorSettleMs = 25;
constexpr uint32_t kMonitorAfterConversionMs = 10;

// The converter of a channel and the registers of one input.
struct MonitorInput {
  uint32_t address;        // write address; the read address has bit 0 set
  uint32_t configuration;  // configuration byte that selects the input
  uint32_t lowLimit;
  uint32_t highLimit;
};

// Channels 0, 1, 4, 5 sit on the converter at 0x42, 2, 3, 6, 7 on 0x44.
bool monitorInputOf(int channel, int kind, MonitorInput& input) {
  // Refuses a channel outside 0..7 or an unknown input kind and leaves input unset, so the caller
  // must not go on after false.
  if (channel < 0 || channel > 7 || (kind != kMonitorPositiveInput && kind != kMonitorNegativeInput)) return false;
  // Bit 1 of the channel picks the converter: 6 is binary 110 and goes to 0x44, 5 is binary 101
  // and goes to 0x42.
  const bool secondPair = (channel & 2) != 0;
  const bool positive = kind == kMonitorPositiveInput;
  if (!secondPair) {
    input = positive ? MonitorInput{0x42, 0x1C, 0x04, 0x05} : MonitorInput{0x42, 0x2C, 0x07, 0x08};
  } else {
    input = positive ? MonitorInput{0x44, 0x4C, 0x0A, 0x0B} : MonitorInput{0x44, 0x8C, 0x0D, 0x0E};
  }
  return true;
}

// A step's result: warnings only logged, a failure logged and kept.
void keepMonitorStep(int& result, int step) {
  // A failure does not stop the sequence, so a transfer that was started still reaches its stop
  // condition. If several steps fail, the code of the last one remains.
  korva_trace::logResult(step);
  if (step > 0) result = step;
}

// Must run before a transfer, because the converter addresses alone do not tell the two channel
// groups apart.
int selectMonitorBus(const LimitMonitorBus& bus, int board, int channel) {
  return bus.selectBus(board, channel < 4 ? kLowGroupBus : kHighGroupBus);
}

// Reads the two bytes of a register; the last one with a stop condition
// when endWithStop.
void readMonitorRegister(const LimitMonitorBus& bus, int board, const MonitorInput& input, uint32_t reg,
                         bool endWithStop, int& first, int& second, int& result) {
  // The register number is written first, then a new start with the read address (bit 0 set) turns
  // the direction round for the two data bytes. Callers set first and second to 0 beforehand, so a
  // failed read does not leave them undefined.
  keepMonitorStep(result, bus.writeStartNoStop(board, input.address));
  keepMonitorStep(result, bus.writeNoStartStop(board, reg));
  keepMonitorStep(result, bus.writeStartNoStop(board, input.address + 1));
  keepMonitorStep(result, bus.readNoStartNoStop(board, &first));
  // Without the stop condition the bus stays claimed, and the caller has to follow with a transfer
  // that ends it.
  keepMonitorStep(result, endWithStop ? bus.readNoStartStop(board, &second) : bus.readNoStartNoStop(board, &second));
}

void logMonitorFailure(int code) {
  if (code != ERR_NONE) korva_trace::logResult(code);
}

// Low + (code - c0) * (high - low) / (c1 - c0); none for equal codes.
bool scaleMonitorCode(int code, int high, int low, int c1, int c0, float& value) {
  // Equal codes would divide by zero. As an example, with low 0, high 10, c0 100 and c1 1100, code
  // 600 gives 0 + 500 * 10 / 1000 = 5.
  if (c1 == c0) return false;
  // Each operand is widened to double before the arithmetic, so neither the differences nor the
  // product can overflow int, and the division keeps its fraction.
  const double scaled = static_cast<double>(low) + (static_cast<double>(code) - c0) *
                                                       (static_cast<double>(high) - low) /
                                                       (static_cast<double>(c1) - c0);
  value = static_cast<float>(scaled);
  // Checked after narrowing, since a number that fits a double may become infinite as a float.
  return std::isfinite(value);
}

// The calibration of the input kind: 0 with high/low/c1/c0, else the
// failed read's code (its text logged) or 100010 for two equal codes.
int readMonitorCalibration(const LimitMonitorBus& bus, int board, int channel, int kind, int& high, int& low, int& c1,
                           int& c0) {
  int pos1 = 0, pos0 = 0, neg1 = 0, neg0 = 0;
  int result = ERR_NONE;
  // The two reference values belong to the board, the codes measured for them to the channel. Both
  // reads run even if the first one fails.
  keepMonitorStep(result, bus.references(board, &high, &low));
  keepMonitorStep(result, bus.channelCodes(board, channel, &pos1, &pos0, &neg1, &neg0));
  // One call delivers the code pairs of both inputs; the kind decides which pair is handed on.
  c1 = kind == kMonitorPositiveInput ? pos1 : neg1;
  c0 = kind == kMonitorPositiveInput ? pos0 : neg0;
  // Equal codes are reported only after successful reads, so that a read failure keeps its own
  // code.
  if (result == ERR_NONE && c1 == c0) result = korva_trace::logResult(ERR_INTERNAL_ERROR);
  return result;
}

// %G gives six significant digits and changes to an exponent for large or tiny numbers: 1234567
// becomes 1.23457E+06.
std::string monitorText(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%G", static_cast<double>(value));
  return text;
}

void waitForMonitor(uint32_t milliseconds) { apiSleepMs(milliseconds); }

// Presence is taken from the board's property document, not from the bus. A board without a
// document counts as having no monitor.
bool describesLimitMonitor(int board) {
  const auto object = getBoardMgr().part<BoardDocuments>(board);
  // The shared pointer keeps the document alive while the path is looked up in it.
  const std::shared_ptr<pugi::xml_document> document = object ? object->getPropertiesXMLShared() : nullptr;
  return document && document->document_element().first_element_by_path("BoardSetup/BaseBoard/Devices/LimitMonitor");
}

}  // namespace

const LimitMonitorBus& libraryLimitMonitorBus() {
  // Built once, on the first call. The initializers are matched by position, so their order must
  // follow the members of LimitMonitorBus; two functions with the same signature could change
  // places without a compile error.
  static const LimitMonitorBus bus{I2C_SetChnClkSource,      VemaI2C_WriteStartNoStop,  VemaI2C_WriteNoStartNoStop,
                                   VemaI2C_WriteNoStartStop, VemaI2C_ReadNoStartNoStop, VemaI2C_ReadNoStartStop,
                                   waitForMonitor,           Get_HighLowValues,         Get_LMonCalValues,
                                   describesLimitMonitor};
  return bus;
}

int ReadLimitMonitorADC(int nBoardNo, int nChannelNo, int kind, int* value) {
  return ReadLimitMonitorADC(libraryLimitMonitorBus(), nBoardNo, nChannelNo, kind, value);
}

// Delivers a 12-bit code, 0..4095. *value is written even if a bus step failed, so callers have to
// look at the result first: a positive one means the code is not usable.
int ReadLimitMonitorADC(const LimitMonitorBus& bus, int nBoardNo, int nChannelNo, int kind, int* value) {
  korva_trace::LimitMonitorAdcTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ReadLimitMonitorADC", nBoardNo,
                                          nChannelNo, kind, value);
  if (!value) return ERR_PARAM_INVALID;
  // Each result other than ERR_NONE ends the call here, warnings included, because the steps below
  // depend on the right bus.
  if (const int rc = selectMonitorBus(bus, nBoardNo, nChannelNo); rc != ERR_NONE) {
    return korva_trace::logResult(trace, rc);
  }
  MonitorInput input;
  if (!monitorInputOf(nChannelNo, kind, input)) return ERR_INTERNAL_ERROR;
  int result = ERR_NONE;
  // Keep the configuration, select the input, convert once, restore.
  int saved = 0;
  // The configuration is a single byte, so this read ends with its stop condition right after it.
  keepMonitorStep(result, bus.writeStartNoStop(nBoardNo, input.address));
  keepMonitorStep(result, bus.writeNoStartStop(nBoardNo, kMonitorConfigRegister));
  keepMonitorStep(result, bus.writeStartNoStop(nBoardNo, input.address + 1));
  keepMonitorStep(result, bus.readNoStartStop(nBoardNo, &saved));
  keepMonitorStep(result, bus.writeStartNoStop(nBoardNo, input.address));
  keepMonitorStep(result, bus.writeNoStartNoStop(nBoardNo, kMonitorConfigRegister));
  keepMonitorStep(result, bus.writeNoStartStop(nBoardNo, input.configuration));
  // Without this pause the read below could fetch a conversion made before the new input had
  // settled.
  bus.waitMs(kMonitorSettleMs);
  int first = 0;
  int second = 0;
  // The low four bits of the first byte are the top of the code and the upper four are dropped:
  // 0x3A and 0x7F give 0xA7F, which is 2687.
  readMonitorRegister(bus, nBoardNo, input, kMonitorConversionRegister, true, first, second, result);
  bus.waitMs(kMonitorAfterConversionMs);
  // The saved configuration is written back even after a failed step, since the failures above are
  // only collected and do not leave the function.
  keepMonitorStep(result, bus.writeStartNoStop(nBoardNo, input.address));
  keepMonitorStep(result, bus.writeNoStartNoStop(nBoardNo, kMonitorConfigRegister));
  keepMonitorStep(result, bus.writeNoStartStop(nBoardNo, static_cast<uint32_t>(saved)));
  *value = ((first & 0x0F) << 8) | (second & 0xFF);
  return result;
}

int ReadLimitMonitorLimit(int nBoardNo, int nChannelNo, int kind, int* low, int* high) {
  return ReadLimitMonitorLimit(libraryLimitMonitorBus(), nBoardNo, nChannelNo, kind, low, high);
}

// Reads both limits as raw 12-bit codes; scaling is left to getLimitMonitorItem. As with the
// conversion, the outputs are written even if a step fails.
int ReadLimitMonitorLimit(const LimitMonitorBus& bus, int nBoardNo, int nChannelNo, int kind, int* low, int* high) {
  korva_trace::LimitMonitorLimitTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ReadLimitMonitorLimit", nBoardNo,
                                            nChannelNo, kind, low, high);
  if (!low || !high) return ERR_PARAM_INVALID;
  if (const int rc = selectMonitorBus(bus, nBoardNo, nChannelNo); rc != ERR_NONE) {
    return korva_trace::logResult(trace, rc);
  }
  MonitorInput input;
  if (!monitorInputOf(nChannelNo, kind, input)) return ERR_INTERNAL_ERROR;
  int result = ERR_NONE;
  int first = 0;
  int second = 0;
  // The low limit's read runs on into the high limit's, which ends the
  // transfer with a stop condition.
  readMonitorRegister(bus, nBoardNo, input, input.lowLimit, false, first, second, result);
  *low = ((first << 8) | second) & 0xFFF;
  // Cleared so that bytes of the low limit cannot turn up in the high limit if its read delivers
  // nothing. Bytes 0x01 and 0x2C make 0x12C, which is 300.
  first = second = 0;
  readMonitorRegister(bus, nBoardNo, input, input.highLimit, true, first, second, result);
  *high = ((first << 8) | second) & 0xFFF;
  return result;
}

// Common path of the string getters: check the indexes, see whether the board has a monitor, read
// the codes, then scale them if the item asks for it. sval changes only on success.
int getLimitMonitorItem(const LimitMonitorBus& bus, LimitMonitorItem item, int kind, int nBoardNo, int nChannelNo,
                        std::string& sval) {
  // Both indexes are checked before the channel record is accessed or the bus is used.
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  if (nChannelNo < 0 || nChannelNo >= kAiChannelRecordCount) return ERR_AI_CHANNEL_NOT_VALID;
  // A board without a monitor answers with a warning, and no transfer is attempted.
  if (!bus.present(nBoardNo)) return WARNING_AI_USED_NOT_USED;
  // The limits are handled before the test for a used channel, so they can be read on a channel
  // that is not in use.
  if (item == LimitMonitorItem::Limits) {
    int low = 0;
    int high = 0;
    // Only positive codes end the call; a warning from the read lets the limits through. The
    // calibration below must return exactly ERR_NONE.
    if (const int rc = ReadLimitMonitorLimit(bus, nBoardNo, nChannelNo, kind, &low, &high); rc > 0) return rc;
    int refHigh = 0, refLow = 0, c1 = 0, c0 = 0;
    if (const int rc = readMonitorCalibration(bus, nBoardNo, nChannelNo, kind, refHigh, refLow, c1, c0);
        rc != ERR_NONE) {
      return rc;
    }
    float lowValue = 0.0f;
    float highValue = 0.0f;
    // Both limits are scaled before the text is built, so a failure on the second does not leave
    // half a range in sval.
    if (!scaleMonitorCode(low, refHigh, refLow, c1, c0, lowValue) ||
        !scaleMonitorCode(high, refHigh, refLow, c1, c0, highValue)) {
      return korva_trace::logResult(ERR_INTERNAL_ERROR);
    }
    // The two numbers are joined by two dots, for example "-10..10".
    sval = monitorText(lowValue) + ".." + monitorText(highValue);
    return ERR_NONE;
  }
  // Input values need a channel in use. The test stands before the read, so an unused channel
  // causes no switching of the converter's input.
  if (aiChannelRecord(nBoardNo, nChannelNo).Used == kMarkerParamNotUsed) return WARNING_AI_USED_NOT_USED;
  int code = 0;
  if (const int rc = ReadLimitMonitorADC(bus, nBoardNo, nChannelNo, kind, &code); rc > 0) {
    logMonitorFailure(rc);
    return rc;
  }
  // The raw code is given in hexadecimal without a prefix, so 2687 becomes "A7F". It needs no
  // calibration and is returned before that is read.
  if (item == LimitMonitorItem::Input) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(code));
    sval = text;
    return ERR_NONE;
  }
  int refHigh = 0, refLow = 0, c1 = 0, c0 = 0;
  // Read anew for each scaled request; nothing is kept between calls.
  if (const int rc = readMonitorCalibration(bus, nBoardNo, nChannelNo, kind, refHigh, refLow, c1, c0); rc != ERR_NONE) {
    return rc;
  }
  float value = 0.0f;
  if (!scaleMonitorCode(code, refHigh, refLow, c1, c0, value)) return korva_trace::logResult(ERR_INTERNAL_ERROR);
  sval = monitorText(value);
  return ERR_NONE;
}

// This getter and the ones below only fix the item and the input kind and use the library's bus.
// Checks, codes and text format come from getLimitMonitorItem.
int GetInputPositiveADC_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getLimitMonitorItem(libraryLimitMonitorBus(), LimitMonitorItem::Input, kMonitorPositiveInput, nBoardNo,
                             nChannelNo, sval);
}
int GetInputNegativeADC_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getLimitMonitorItem(libraryLimitMonitorBus(), LimitMonitorItem::Input, kMonitorNegativeInput, nBoardNo,
                             nChannelNo, sval);
}
int GetInputPositiveADCScaled_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getLimitMonitorItem(libraryLimitMonitorBus(), LimitMonitorItem::InputScaled, kMonitorPositiveInput, nBoardNo,
                             nChannelNo, sval);
}
int GetInputNegativeADCScaled_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getLimitMonitorItem(libraryLimitMonitorBus(), LimitMonitorItem::InputScaled, kMonitorNegativeInput, nBoardNo,
                             nChannelNo, sval);
}
// Gives "low..high" in scaled units, and works for unused channels too. The two limit getters open
// a trace of their own, which the input getters above do not.
int GetLimitsPositiveADCScaled_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "GetLimitsPositiveADCScaled_Str",
                                       nBoardNo, nChannelNo, sval);
  return getLimitMonitorItem(libraryLimitMonitorBus(), LimitMonitorItem::Limits, kMonitorPositiveInput, nBoardNo,
                             nChannelNo, sval);
}
int GetLimitsNegativeADCScaled_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "GetLimitsNegativeADCScaled_Str",
                                       nBoardNo, nChannelNo, sval);
  return getLimitMonitorItem(libraryLimitMonitorBus(), LimitMonitorItem::Limits, kMonitorNegativeInput, nBoardNo,
                             nChannelNo, sval);
}
