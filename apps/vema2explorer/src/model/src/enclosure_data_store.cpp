// The command layer's enclosure data store: an enclosure's identity, as the
// enclosure data dialog edited it on the enclosure item, written into the
// device library's store, and the store cleared again.
#include <array>
#include <cstdio>

#include "exq/korva_node_util_wrapper.h"
#include "exq/system_tree_item.h"
#include "exq_logger.h"
#include "korvanet_api/client_node_wrapper.h"
#include "vmpxi_api_codes.h"

namespace exq {
namespace {

using namespace command_result;

// Enclosures whose serial number board 0's base EEPROM carries too.
constexpr std::array<std::uint32_t, 4> kSerialMirroredModels = {0x01010430, 0x01010440, 0x40000000, 0x40000100};
// Spelt so, unlike the facade's "BoardID" targets: the device library's
// name for board 0's EEPROM section.
constexpr const char* kMirrorTarget = "BoardId0/BaseEEPROM/BoardInfo";

std::string unsignedText(std::int32_t value) { return std::to_string(static_cast<std::uint32_t>(value)); }

std::string modelCodeText(std::int32_t code) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(code));
  return text;
}

std::string enclosureTarget(const EnclosureItem& item) { return "EnclosureId" + std::to_string(item.getEncId()); }

bool mirrorsSerial(std::int32_t modelCode) {
  for (const std::uint32_t code : kSerialMirroredModels)
    if (static_cast<std::uint32_t>(modelCode) == code) return true;
  return false;
}

// The library's XML set leaves an element as it was for an empty text:
// erased user data goes as an empty element that replaces the old one.
std::int32_t writeUserData(korvanet_api::KORVANetClientNodeWrapper& node, const std::string& properties,
                           const std::string& userData) {
  if (!userData.empty()) return node.setParamXML_Str(properties, "EnclosureInfo/UserData", userData);
  return node.setParamXML_Str(properties + "/EnclosureInfo", "UserData", "<EnclosureInfo><UserData/></EnclosureInfo>");
}

}  // namespace

std::int32_t KorvaNodeUtilWrapper::storeEnclosureData(const EnclosureItem& item) {
  auto* node = gate("storeEnclosureData");
  if (!node) return kNotAttached;
  const std::string target = enclosureTarget(item);
  const std::string options = target + "/Options";
  const std::string properties = target + "/EncProperties";
  const auto failedAt = [](const char* step, std::int32_t result) {
    UNI_LOG(EXQ, error) << "storeEnclosureData: " << step << " failed (" << result << ")";
    return kEnclosureDataFailed;
  };

  const std::pair<const char*, std::string> identity[] = {{"EncType", unsignedText(item.getEncType())},
                                                          {"EncVersion", unsignedText(item.getEncVersion())},
                                                          {"EncName", modelCodeText(item.getModelCode())},
                                                          {"DisplayName", item.getDisplayName()}};
  for (const auto& [name, value] : identity)
    if (const std::int32_t result = node->setParamStruct_Str(target, name, value); result != 0)
      return failedAt(name, result);
  if (const std::int32_t result = node->setParamStruct_Str(options, "Clear", ""); result != 0)
    return failedAt("Options Clear", result);
  // An option the library does not know is left out of the store; the
  // others still go in.
  for (const EnclosureOption& option : item.getOptions())
    node->setParamStruct_Str(options, option.tag, unsignedText(option.selection));
  if (const std::int32_t result = node->setParamStruct_Str(target, "RegenXML", ""); result != 0)
    return failedAt("RegenXML", result);
  if (const std::int32_t result =
          node->setParamXML_Str(properties, "EnclosureInfo/SerialNumber", item.getSerialNumber());
      result != 0)
    return failedAt("SerialNumber", result);
  if (const std::int32_t result = writeUserData(*node, properties, item.getUserData()); result != 0)
    return failedAt("UserData", result);
  const std::int32_t stored = node->setParamStruct_Str(target, "StoreData", "");
  if (stored == ERROR_EEPROM_WRITE_FAILED_ADMIN_ONLY) return stored;
  if (stored != 0) return failedAt("StoreData", stored);

  if (!mirrorsSerial(item.getModelCode())) return kEnclosureDataStored;
  std::string current;
  if (const std::int32_t result = node->getParamXML_Str(kMirrorTarget, "SerialNumber", current); result != 0)
    return failedAt("reading board 0's serial number", result);
  if (current == item.getSerialNumber()) return kEnclosureDataStored;
  // All three go out whatever the one before answered: a board left with a
  // written but uncommitted section is worse than one more refused request.
  const std::int32_t results[] = {node->setParamXML_Str(kMirrorTarget, "SerialNumber", item.getSerialNumber()),
                                  node->setParam_i32(0, CMD_BOARD_BASEEEPROM_WRITE, 0),
                                  node->setParam_i32(0, CMD_BOARD_REINIT, 0)};
  for (const std::int32_t result : results)
    if (result != 0) return failedAt("the serial number's mirror into board 0", result);
  return kEnclosureDataStored;
}

std::int32_t KorvaNodeUtilWrapper::clearEnclosureData(const EnclosureItem& item) {
  auto* node = gate("clearEnclosureData");
  if (!node) return kNotAttached;
  const std::int32_t result = node->setParamStruct_Str(enclosureTarget(item), "Clear", "");
  return result == 0 ? kEnclosureDataStored : kEnclosureDataFailed;
}

}  // namespace exq
