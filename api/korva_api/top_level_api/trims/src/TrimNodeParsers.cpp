// The trim values of a channel's calibration data.
#include "TrimNodeParsers.h"

#include <charconv>
#include <string>
#include <string_view>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "xpugi/text.h"

namespace trim_nodes {
namespace {

struct TrimLimits {
  std::uint8_t fallback;
  std::uint8_t maximum;
  int warning;
};

constexpr TrimLimits kHfTune{7, 15, WARNING_AI_CAL_HF_TUNE_ADJUSTED};
constexpr TrimLimits kGainRes{5, 15, WARNING_AI_CAL_CMR_ADJUSTED};
constexpr TrimLimits kDividerRes{64, 127, WARNING_AI_CAL_CMR_ADJUSTED};
constexpr TrimLimits kHfTuneCode{31, 63, WARNING_AI_CAL_HF_TUNE_ADJUSTED};
constexpr TrimLimits kCmrBit{1, 1, WARNING_AI_CAL_CMR_ADJUSTED};

// The node's place for the log: its parent's name and its own.
std::string nodeName(const pugi::xml_node& node) {
  const pugi::xml_node parent = node.parent();
  if (parent && parent.type() == pugi::node_element) return std::string(parent.name()) + "/" + node.name();
  return node.name();
}

std::uint8_t parseTrim(const pugi::xml_node& node, int* status, const TrimLimits& limits) {
  const std::string text = xpugi::getText(node);
  int code = 0;
  std::uint8_t value = limits.fallback;
  if (!text.empty()) {
    // A leading plus is accepted as a sign; from_chars takes only the minus.
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    const bool signFollowsSign = digits.size() < text.size() && !digits.empty() && digits.front() == '-';
    if (digits.empty() || signFollowsSign || error != std::errc() || end != digits.data() + digits.size()) {
      // A broken trim text keeps the trim at its neutral default instead of
      // ending the command that reads it.
      KORVA_LOG(LogOnError, "trim node {} holds no whole number: '{}'", nodeName(node), text);
      code = ERR_INTERNAL_ERROR;
    } else if (parsed > limits.maximum) {
      value = limits.maximum;
      code = limits.warning;
    } else if (parsed < 0) {
      value = 0;
      code = limits.warning;
    } else {
      value = static_cast<std::uint8_t>(parsed);
    }
  }
  if (status) *status = code;
  return value;
}

}  // namespace

std::uint8_t tryParseNodeInt(const pugi::xml_node& node, int* status) { return parseTrim(node, status, kHfTune); }

std::uint8_t tryParseNodeIntGainRes(const pugi::xml_node& node, int* status) {
  return parseTrim(node, status, kGainRes);
}

std::uint8_t tryParseNodeIntDividerRes(const pugi::xml_node& node, int* status) {
  return parseTrim(node, status, kDividerRes);
}

std::uint8_t tryParseNodeIntHfTuneCode(const pugi::xml_node& node, int* status) {
  return parseTrim(node, status, kHfTuneCode);
}

std::uint8_t tryParseNodeIntCmrBit(const pugi::xml_node& node, int* status) { return parseTrim(node, status, kCmrBit); }

}  // namespace trim_nodes
