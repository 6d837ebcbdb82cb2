// The l1b variant of the 41xx AI channel updater: excitation voltages
// through the DAC7678 from the base EEPROM's calibration tables, and the
// excitation voltage and shunt switches on the two PCA9554 expanders.
#include "ChannelUpdateAI_41xx_xxx_l1b.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardFacetAccess.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "SpecialCorrections.h"
#include "TraceResultLog.h"
#include "XMLSupport.h"
#include "xpugi/text.h"

namespace paramupdateai {
// Distinct from the plain updater's helpers, with which a unity build
// joins this file.
namespace l1b {
namespace {

constexpr std::uint32_t kL1bBus = 0x8000000;
constexpr int kExcitationSwitches = 1;  // PCA9554 address index: bit n = channel n's voltage
constexpr int kShuntSwitches = 3;       // PCA9554 address index: bit n = channel n's shunt
constexpr int kOutputRegister = 1;
constexpr int kDac = 2;  // DAC7678 address index
constexpr std::uint32_t kDacUpdateMode = 2;
// Channels 0..5 have an excitation voltage source, a voltage switch and a
// shunt switch.
constexpr int kDacChannels = 6;
bool hasExcitationVoltage(int channel) { return channel < kDacChannels; }
constexpr std::int64_t kDacMaxCode = 4095;  // 12 bits

constexpr std::uint32_t kVolt = 0x10000;
constexpr std::uint32_t kMilliAmpere = 0x21003;
constexpr std::uint32_t kInputShort = 0;
constexpr std::uint32_t kModeCurrent = 6;
constexpr std::uint32_t kShuntInternal = 0;
constexpr std::uint32_t kShuntExternal = 1;
constexpr std::uint32_t kNotSupported = 0x7FFFFC00;
constexpr std::uint32_t kMarkerF200 = 0x7FFFF200;

int logMerge(korva_trace::ChannelnoTrace& trace, int merged, int step) {
  return mergeErrorCode(merged, korva_trace::logResult(trace, step));
}

// A number text of the tables as a whole: an optional "+", then the number.
bool readVoltage(const std::string& text, float& out) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) return false;
  }
  if (digits.empty()) return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  return error == std::errc() && end == digits.data() + digits.size();
}

// A 16-bit code: an optional sign, then decimal digits within 0..65535;
// "-" negates within 16 bits.
bool readCode(const std::string& text, std::uint16_t& out) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value > 0xFFFF) return false;
  out = static_cast<std::uint16_t>(negative ? 0x10000u - value : value);
  return true;
}

// Reads a PCA9554's output register and writes it back with the bit set or
// cleared; an expander that could not be read is left alone.
int switchBit(korva_trace::ChannelnoTrace& trace, int board, int expander, int channel, bool on) {
  const auto bit = static_cast<std::uint8_t>(1u << channel);
  std::uint8_t value = 0;
  const int read = korva_trace::logResult(
      trace, i2c_generic::PCA9554::GetPCA9554(board, expander, kL1bBus, kOutputRegister, &value));
  if (read > 0) return read;
  value = on ? static_cast<std::uint8_t>(value | bit) : static_cast<std::uint8_t>(value & ~bit);
  return logMerge(trace, read, i2c_generic::PCA9554::SetPCA9554(board, expander, kL1bBus, kOutputRegister, value));
}

}  // namespace
}  // namespace l1b

ChannelUpdateAI_41xx_xxx_l1b::ChannelUpdateAI_41xx_xxx_l1b(int board) : ChannelUpdateAI_41xx_xxx(board) {}

const ChannelUpdateAI_41xx_xxx::TraceNames& ChannelUpdateAI_41xx_xxx_l1b::traceNames() const {
  static constexpr TraceNames kNames{
      "paramupdateai::ChannelUpdateAI_41xx_xxx_l1b::updateChannel",
      "paramupdateai::ChannelUpdateAI_41xx_xxx_l1b::postUpdateChannel",
      "paramupdateai::ChannelUpdateAI_41xx_xxx_l1b::finalizeUpdate",
      "paramupdateai::ChannelUpdateAI_41xx_xxx_l1b::updateDigitalFilters",
      "paramupdateai::ChannelUpdateAI_41xx_xxx_l1b::UpdateAiKorvaIIR",
      "paramupdateai::ChannelUpdateAI_41xx_xxx::updateSpecialGain",
      "paramupdateai::ChannelUpdateAI_41xx_xxx::updateSpecialOffset",
  };
  return kNames;
}

bool ChannelUpdateAI_41xx_xxx_l1b::needsUnusedChannelUpdate(int) { return true; }

int ChannelUpdateAI_41xx_xxx_l1b::updateSpecialGain(int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, traceNames().updateSpecialGain, channel);
  if (const int rc = checkSpecialChannel(channel)) return rc;
  BOARD_AI_CHANNEL_PROP& prop = g_boardProps[board_].AiChnProp[channel];
  prop.SpecialGain = prop.Mode == l1b::kModeCurrent ? GetSpecialGainCurrentShunt(board_, channel) : 1.0f;
  return 0;
}

int ChannelUpdateAI_41xx_xxx_l1b::updateExcitation(korva_trace::ChannelnoTrace& trace, int channel,
                                                   std::uint32_t& word) {
  word &= ~expander_41xx::kExcitationMask;
  const BOARD_AI_CHANNEL_PROP& prop = g_boardProps[board_].AiChnProp[channel];
  const bool used = prop.Used == 1;
  // An unused channel's excitation voltage goes to 0 V.
  const VALUEUNIT excitation = used ? VALUEUNIT{prop.Excitation, prop.ExcitationUnit} : VALUEUNIT{0.0f, l1b::kVolt};
  const bool notSupported = used && prop.ExcitationNotUsed;
  const bool voltage = isSameUnitKind(excitation, l1b::kVolt);
  const float volts = voltage ? convertValueUnit(excitation, l1b::kVolt).Val : 0.0f;
  int result = 0;

  if (!notSupported && isSameUnitKind(excitation, l1b::kMilliAmpere)) {
    // A current (only a used channel asks for one) leaves the voltage
    // switch as it is.
    if (prop.InputType != l1b::kInputShort) word |= excitationCurrentBits(trace, excitation);
    return result;
  }
  if (!l1b::hasExcitationVoltage(channel)) {
    // No source to set and no switch of its own: bits 6 and 7 of the
    // expander route the TEDS line. Only a voltage asked for is an error.
    if (used && !notSupported && voltage && volts != 0.0f) result = l1b::logMerge(trace, result, ERR_INTERNAL_ERROR);
    return result;
  }

  bool dacWritten = false;
  if (!notSupported && voltage) {
    ExcitationDacValue dac;
    const int r = korva_trace::logResult(trace, GetExcitationDACValues_Volt(channel, excitation, dac));
    result = mergeErrorCode(result, r);
    if (r <= 0) {
      const int written = korva_trace::logResult(
          trace, i2c_generic::DAC7678::SetDAC7678(board_, l1b::kDac, l1b::kL1bBus, static_cast<std::uint32_t>(channel),
                                                  dac.code, l1b::kDacUpdateMode));
      result = mergeErrorCode(result, written);
      dacWritten = written <= 0;
    }
  }
  // Any other unit leaves the switch as it is.
  if (used && !notSupported && !voltage) return result;
  // The switch goes on only with a voltage whose code reached the DAC: a
  // source switched on without a code would drive whatever code it held.
  const bool on = used && !notSupported && volts != 0.0f && dacWritten;
  return mergeErrorCode(result, l1b::switchBit(trace, board_, l1b::kExcitationSwitches, channel, on));
}

int ChannelUpdateAI_41xx_xxx_l1b::updateChannelSwitches(korva_trace::ChannelnoTrace& trace, int channel,
                                                        std::uint32_t&) {
  // Bits 6 and 7 of the expander route the TEDS line.
  if (!l1b::hasExcitationVoltage(channel)) return 0;
  const std::uint32_t shunt = g_boardProps[board_].AiChnProp[channel].ShuntType;
  const bool known = shunt == l1b::kShuntInternal || shunt == l1b::kShuntExternal || shunt == l1b::kNotSupported ||
                     shunt == l1b::kMarkerF200;
  if (!known) {
    // The register is read first, as for a known type, and kept.
    std::uint8_t value = 0;
    const int read = korva_trace::logResult(
        trace,
        i2c_generic::PCA9554::GetPCA9554(board_, l1b::kShuntSwitches, l1b::kL1bBus, l1b::kOutputRegister, &value));
    return l1b::logMerge(trace, read, ERR_INTERNAL_ERROR);
  }
  return l1b::switchBit(trace, board_, l1b::kShuntSwitches, channel, shunt == l1b::kShuntInternal);
}

int ChannelUpdateAI_41xx_xxx_l1b::GetExcitationCalData(int channel, const VALUEUNIT& excitation,
                                                       ExcitationCalTable& table, std::uint32_t& tag) {
  korva_trace::ExcitationCalDataTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "paramupdateai::ChannelUpdateAI_41xx_xxx_l1b::GetExcitationCalData",
                                            channel, excitation, table, &tag);
  if (unitKind(excitation) != l1b::kVolt) return ERR_INTERNAL_ERROR;
  const double volts = convertValueUnit(excitation, l1b::kVolt).Val;
  const std::shared_ptr<pugi::xml_document> document = getBoardMgr().part<BoardFacetAccess>(board_)->getBaseE2PromXML();
  if (!document) return ERR_INTERNAL_ERROR;
  const pugi::xml_node root = document->document_element();
  for (const pugi::xpath_node& selected : root.select_nodes("CalMethod/AI_ExcVoltage")) {
    const pugi::xml_node method = selected.node();
    if (method.type() != pugi::node_element) continue;
    const pugi::xml_attribute unit = method.attribute("Unit");
    if (!unit || std::string_view(unit.value()) != "V") continue;
    const pugi::xml_attribute min = method.attribute("Min");
    const pugi::xml_attribute max = method.attribute("Max");
    if (min && max && !(min.as_double() < volts && volts <= max.as_double())) continue;
    const pugi::xml_attribute tagAttribute = method.attribute("Tag");
    if (!tagAttribute) continue;
    const int tagValue = tagAttribute.as_int();
    if (tagValue == -1) return ERR_INTERNAL_ERROR;
    tag = static_cast<std::uint32_t>(tagValue);
    const pugi::xpath_node codes =
        FindNode(root, "BaseCal/AI" + std::to_string(channel) + "/ExcVoltage[@Tag ='" + std::to_string(tag) + "']");
    if (!codes) return ERR_INTERNAL_ERROR;
    for (const pugi::xml_node point : method.children()) {
      if (point.type() != pugi::node_element || std::string_view(point.name()).substr(0, 2) != "ID") continue;
      float voltage = 0.0f;
      std::uint16_t code = 0;
      const pugi::xml_node codeNode = selectXPathNode(codes.node(), point.name());
      if (!codeNode || !l1b::readVoltage(xpugi::getText(point), voltage) ||
          !l1b::readCode(xpugi::getText(codeNode), code)) {
        continue;
      }
      table.emplace(voltage, code);  // a voltage already listed keeps its first code
    }
    return ERR_NONE;
  }
  return ERR_INTERNAL_ERROR;
}

int ChannelUpdateAI_41xx_xxx_l1b::GetExcitationDACValues_Volt(int channel, const VALUEUNIT& excitation,
                                                              ExcitationDacValue& output) {
  korva_trace::ExcitationDacVoltTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "paramupdateai::ChannelUpdateAI_41xx_xxx_l1b::GetExcitationDACValues_Volt",
                                            channel, excitation, &output);
  ExcitationCalTable table;
  std::uint32_t tag = 0;
  int result = GetExcitationCalData(channel, excitation, table, tag);
  if (result != 0) korva_trace::logResult(trace, result);
  if (result > 0) return result;
  const float volts = convertValueUnit(excitation, l1b::kVolt).Val;
  if (table.size() < 2 || std::isnan(volts)) {
    KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "Unable to interpolate CalPWM");
    return ERR_INTERNAL_ERROR;
  }
  double code = 0.0;
  if (const auto exact = table.find(volts); exact != table.end()) {
    code = exact->second;
  } else {
    // The segment around the voltage; beyond the table the outermost one.
    auto upper = table.upper_bound(volts);
    if (upper == table.end()) {
      upper = std::prev(table.end());
    } else if (upper == table.begin()) {
      upper = std::next(table.begin());
    }
    const auto lower = std::prev(upper);
    const int codeSpan = static_cast<int>(upper->second) - static_cast<int>(lower->second);
    const float voltSpan = upper->first - lower->first;
    const double slope = static_cast<double>(codeSpan) / static_cast<double>(voltSpan);
    code = std::round(static_cast<double>(lower->second) - static_cast<double>(lower->first) * slope +
                      static_cast<double>(volts) * slope);
  }
  // The DAC takes 12 bits: a code beyond them is limited, not wrapped.
  if (code < 0.0 || code > static_cast<double>(l1b::kDacMaxCode)) {
    code = code < 0.0 ? 0.0 : static_cast<double>(l1b::kDacMaxCode);
    result = mergeErrorCode(result, WARNING_AI_EXCITATION_ADJUSTED);
  }
  output = {excitation, static_cast<std::uint16_t>(code)};
  return result;
}

}  // namespace paramupdateai
