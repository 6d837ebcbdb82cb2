#include "BoardDescriptionHelpers.h"

#include <fmt/format.h>

#include <memory>

#include "BoardProp.h"
#include "BoardSimulationInfo.h"
#include "DocumentCache.h"
#include "KorvaBoardMgr.h"
#include "ListingKeys.h"
#include "StringUtils.h"
#include "korva_core/Seams.h"
#include "xpugi/xpugi.h"

namespace {

constexpr uint32_t kPlaceholderSerialNumber = 0x12345678u;

void writeSerialNumber(pugi::xml_node node, uint32_t serialNumber) {
  if (pugi::xml_node element = xpugi::findNode(node, "BoardInfo/SerialNumber").node()) {
    xpugi::setText(element, fmt::format("{:X}", serialNumber));
  }
}

}  // namespace

int writeBaseSerialNumber(int32_t board, pugi::xml_node node) {
  if (!node) return 0;
  const auto serialNumber = getBoardMgr().getSimulationInfo(board)->id.serialNumber;
  if (serialNumber != 0 && serialNumber != kPlaceholderSerialNumber) writeSerialNumber(node, serialNumber);
  return 0;
}

int writeConSerialNumber(int32_t board, pugi::xml_node node) {
  if (!node) return 0;
  const auto serialNumber = getBoardMgr().getSimulationInfo(board)->id.conSerialNumber;
  if (serialNumber != 0) writeSerialNumber(node, serialNumber);
  return 0;
}

bool lookupKey2NameByBaseModel(int32_t board) {
  const pugi::xml_document* listing = getBoardListingDocument();
  if (!listing) return false;
  const pugi::xml_node root = listing->document_element();
  if (!root) return false;
  const std::string query = fmt::format("Key2Name/KEY[@BaseModel='{:08X}']", g_boardProps[board].TypeInfo.BaseModel);
  for (const pugi::xpath_node& row : xpugi::selectNodes(root, query)) {
    const pugi::xml_attribute conModel = row.node().attribute("ConModel");
    if (!conModel || !StringUtils::equalsNoCase(conModel.value(), "FFFFFFFF")) return true;
  }
  return false;
}

std::pair<bool, std::string> lookupBoardFamilyName(const BoardIdentification* identification) {
  if (!identification) return {false, {}};
  // The fourth word is the base version.
  Key2NameInfo info =
      key2Name(identification->baseModel, identification->fourth, identification->conModel, identification->featureSet);
  if (!info.found) return {false, {}};
  return {true, std::move(info.name)};
}
