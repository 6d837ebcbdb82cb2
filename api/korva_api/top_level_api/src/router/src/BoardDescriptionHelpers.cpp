#include "BoardDescriptionHelpers.h"

#include <fmt/format.h>

#include <mutex>

#include "RouterSeams.h"
#include "StringUtils.h"
#include "xpugi/xpugi.h"

namespace {

constexpr uint32_t kPlaceholderSerialNumber = 0x12345678u;

std::mutex g_sourceMutex;
std::shared_ptr<BoardDescriptionSource> g_source;

std::shared_ptr<BoardDescriptionSource> source() {
  std::lock_guard lock(g_sourceMutex);
  return g_source;
}

void writeSerialNumber(pugi::xml_node node, uint32_t serialNumber) {
  const FindNodeFunction findNode = findNodeFunction();
  if (!node || !findNode) return;
  if (pugi::xml_node element = findNode(node, "BoardInfo/SerialNumber")) {
    xpugi::setText(element, fmt::format("{:X}", serialNumber));
  }
}

}  // namespace

void installBoardDescriptionSource(std::shared_ptr<BoardDescriptionSource> newSource) {
  std::lock_guard lock(g_sourceMutex);
  g_source = std::move(newSource);
}

int writeBaseSerialNumber(int32_t board, pugi::xml_node node) {
  const auto description = source();
  if (!node || !description) return 0;
  const auto numbers = description->simulationSerialNumbers(board);
  if (numbers && numbers->first != 0 && numbers->first != kPlaceholderSerialNumber) {
    writeSerialNumber(node, numbers->first);
  }
  return 0;
}

int writeConSerialNumber(int32_t board, pugi::xml_node node) {
  const auto description = source();
  if (!node || !description) return 0;
  const auto numbers = description->simulationSerialNumbers(board);
  if (numbers && numbers->second != 0) writeSerialNumber(node, numbers->second);
  return 0;
}

bool lookupKey2NameByBaseModel(int32_t board) {
  const auto description = source();
  if (!description) return false;
  const pugi::xml_node root = description->boardListingRoot();
  if (!root) return false;
  const std::string query = fmt::format("Key2Name/KEY[@BaseModel='{:08X}']", description->baseModel(board));
  for (const pugi::xpath_node& row : xpugi::selectNodes(root, query)) {
    const pugi::xml_attribute conModel = row.node().attribute("ConModel");
    if (!conModel || !StringUtils::equalsNoCase(conModel.value(), "FFFFFFFF")) return true;
  }
  return false;
}

std::pair<bool, std::string> lookupBoardFamilyName(const BoardIdentification* identification) {
  const auto description = source();
  if (!identification || !description) return {false, {}};
  if (auto name = description->key2NameFamily(*identification)) return {true, std::move(*name)};
  return {false, {}};
}
