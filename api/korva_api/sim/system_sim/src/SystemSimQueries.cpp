/*
 * Answers named XML queries about the running simulator with an indented XML text. The dispatcher
 * checks that a simulator exists, picks the model the request names, validates the attributes that
 * model needs, and lets the model describe itself below a new root element. Missing attributes, or
 * a model the board does not have, end in an internal error, and an unknown request name in an
 * unknown-target error. Two requests take their own paths: the I2C query searches a list of chips,
 * and the ptp4l query reads from the board object.
 */
#include "system_sim/SystemSimQueries.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "KorvaBoardMgr.h"
#include "korva_core/Seams.h"
#include "system_sim/SimulatorSingleton.h"
#include "xpugi/serialize.h"

namespace sim {

namespace {

// An unsigned attribute that must be there; the XML library's conversion.
std::optional<std::uint32_t> requiredUnsigned(const pugi::xml_node& element, const char* name) {
  // A missing attribute and a zero one are told apart here. Text that is not a number still counts
  // as present, and pugixml converts it to 0.
  const pugi::xml_attribute attribute = element.attribute(name);
  if (!attribute) return std::nullopt;
  return attribute.as_uint();
}

// "channels": required and not 0.
std::optional<std::uint32_t> channelMask(const pugi::xml_node& element) {
  const auto mask = requiredUnsigned(element, "channels");
  // Because unreadable text converts to 0, a mask such as "abc" is refused here together with a
  // real 0.
  return mask && *mask != 0 ? mask : std::nullopt;
}

// The whole text as hexadecimal digits, with an optional "0x".
std::optional<std::uint32_t> hexadecimal(const char* text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (end == text) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// A new document holding the answer element, filled by `fill`; written
// into `value` indented.
template <class Fill>
int answer(const char* name, std::string& value, Fill&& fill) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child(name);
  fill(root);
  // The caller's text is replaced only once the model has filled the whole document.
  value = xpugi::toString(root, true);
  return 0;
}

// Finds the chip by clock and address together: the clock selects the list of chips and the
// address the chip within it. The clock is read as hexadecimal, so "10" means 16, while the
// address goes through the XML library's conversion.
int queryI2CChip(KorvaSystemSim& system, int board, const pugi::xml_node& element, std::string& value) {
  const auto address = requiredUnsigned(element, "address");
  const pugi::xml_attribute clockAttribute = element.attribute("clock");
  if (!address || (*address & 0xFF) == 0 || !clockAttribute) return ERR_INTERNAL_ERROR;
  const auto clock = hexadecimal(clockAttribute.value());
  if (!clock) return ERR_INTERNAL_ERROR;
  // The request gives the 8-bit form of the chip's 7-bit address.
  for (const auto& chip : system.getI2CDevices(board, *clock)) {
    // An address of 0xA0 in the request is 0x50 after the shift, which is what the chip reports.
    // Empty entries in the list are passed over.
    if (!chip || chip->address() != (*address >> 1)) continue;
    pugi::xml_document document;
    chip->describe(document);
    value = xpugi::toString(document, true);
    return 0;
  }
  return ERR_INTERNAL_ERROR;
}

// The board object's timing updater, not the simulator, holds this text.
int queryPtp4lConfig(int board, std::string& value) {
  const auto backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  const auto updater = backends ? backends->getUpdateTiming() : nullptr;
  // Without a timing updater the query succeeds and leaves the value as the caller set it.
  if (!updater) return 0;
  std::string text;
  // The text is collected in a local, so a failure returns its code without changing the caller's
  // value.
  if (int rc = korva_seams::ptp4lConfigText(*updater, text); rc != 0) return rc;
  value = std::move(text);
  return 0;
}

}  // namespace

int querySystemSim(const std::string& request, int board, const pugi::xml_node& element, std::string& value) {
  // Existence is tested before the accessor is used, so a query without a simulator ends in an
  // error code.
  if (!uni::Singleton<KorvaSystemSim>::exists()) return ERR_INTERNAL_ERROR;
  KorvaSystemSim& system = systemSimulator();

  // Request names are compared exactly and in lower case; "MCU" would fall through to the
  // unknown-target error at the end.
  if (request == "aoampgenparameter") {
    const auto channel = requiredUnsigned(element, "channel");
    KorvaAOAmpGenParameterSim* model = system.getAOAmpGenSim(board);
    if (!channel || !model) return ERR_INTERNAL_ERROR;
    // The table is included only on request; without the attribute the answer leaves it out.
    const bool withLut = element.attribute("include_lut").as_bool(false);
    return answer("AOAmpGenParameterSim", value,
                  [&](pugi::xml_node root) { model->describe(root, *channel, withLut); });
  }
  if (request == "cansim") {
    const auto mask = channelMask(element);
    const auto model = system.getCANSim(board);
    if (!mask || !model) return ERR_INTERNAL_ERROR;
    return answer("CANSim", value, [&](pugi::xml_node root) { model->describe(root, *mask); });
  }
  if (request == "fircoefficients") {
    const auto mask = channelMask(element);
    KorvaFIRCoefficientsSim* model = system.getFIRSim(board);
    if (!mask || !model) return ERR_INTERNAL_ERROR;
    return answer("FIRCoefficients", value, [&](pugi::xml_node root) { model->describe(root); });
  }
  if (request == "i2c") return queryI2CChip(system, board, element, value);
  if (request == "boardstate") {
    // Only the simulated boards: not the virtual board, no negative index.
    if (board < 0 || board >= system.boardCount()) return ERR_INTERNAL_ERROR;
    // This model comes back as a reference and cannot signal absence, so the index has to be
    // checked beforehand, where the other models are tested for null.
    KorvaBoardSim& model = system.getBoardSim(board);
    return answer("BoardState", value, [&](pugi::xml_node root) { model.describeState(root); });
  }
  if (request == "iircoefficients") {
    const auto mask = channelMask(element);
    KorvaIIRCoefficientsSim* model = system.getIIRSim(board);
    if (!mask || !model) return ERR_INTERNAL_ERROR;
    return answer("IIRCoefficients", value, [&](pugi::xml_node root) { model->describe(root, *mask); });
  }
  if (request == "mcu") {
    const auto model = system.getMCU(board);
    if (!model) return ERR_INTERNAL_ERROR;
    return answer("MCU", value, [&](pugi::xml_node root) { model->describe(root); });
  }
  if (request == "ptp4lconffilecontent") return queryPtp4lConfig(board, value);
  if (request == "korvasubconfigregisters") {
    const pugi::xml_attribute channel = element.attribute("channel");
    IfKorvaSubConfigRegSim* model = system.getSubConfigRegSim(board);
    // Only the presence of the channel is required. Its text is converted later with as_int, which
    // gives 0 for something that is not a number.
    if (!channel || !model) return ERR_INTERNAL_ERROR;
    return answer("KorvaSubConfigRegisters", value,
                  [&](pugi::xml_node root) { model->describe(root, channel.as_int()); });
  }
  return ERR_TARGET_UNKNOWN;
}

}  // namespace sim
