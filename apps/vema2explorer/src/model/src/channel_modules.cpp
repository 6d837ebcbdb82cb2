// Channel modules from their TEDS chains, and the listed peripherals.
#include "exq/channel_modules.h"

#include <fmt/format.h>

#include <chrono>
#include <pugixml.hpp>

#include "exq/number_text.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace exq {
namespace {

// The value of the first character-data or CDATA child of the first node of
// `path` below the element, untrimmed; empty without one.
std::string firstTextValue(const pugi::xml_node& element, const char* path) {
  const pugi::xml_node node = element.first_element_by_path(path);
  for (const pugi::xml_node& child : node.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return child.value();
  return {};
}

// Accepts the TEDS data either inside a chain element or as the top element, with the chain tried
// first. The result is a handle into the given document and must not outlive it.
pugi::xml_node tedsInformation(const pugi::xml_document& chain) {
  if (pugi::xml_node info = chain.first_element_by_path("TEDSChain/TEDSData/TEDSInfo")) return info;
  return chain.first_element_by_path("TEDSData/TEDSInfo");
}

}  // namespace

std::string tedsCalibrationDate(const std::string& days) {
  using namespace std::chrono;
  // A text outside the signed 32-bit range is far outside the years too.
  constexpr std::int32_t kNoNumber = INT32_MIN;
  // The text counts days from 1 January 1998: "0" gives "01.01.1998" and "365" gives "01.01.1999",
  // as 1998 has no leap day. Negative counts reach back before 1998.
  const std::int32_t count = readSignedNumber(days, kNoNumber);
  if (count == kNoNumber) return {};
  const sys_days day = sys_days{year{1998} / January / 1} + std::chrono::days{count};
  // Checked on the day count: the calendar's year would wrap around first.
  if (day < sys_days{year{1400} / January / 1} || day > sys_days{year{9999} / December / 31}) return {};
  const year_month_day date{day};
  return fmt::format("{:02d}.{:02d}.{:04d}", static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                     static_cast<int>(date.year()));
}

std::int32_t addChannelModules(const SystemTreeItemPtr& board, const ChannelModuleMap& modules) {
  // A null board gives 6 and a missing BoardInfo item gives 1. No modules is a success that adds
  // no item, and it is tested before BoardInfo is looked for.
  if (!board) return 6;
  if (modules.empty()) return 0;
  const SystemTreeItemPtr boardInfo = board->findChild("BoardInfo");
  if (!boardInfo) return 1;
  const SystemTreeItemPtr list = createInfoItem(item_type::kInfo, boardInfo, "ChannelModules");
  for (const auto& [channel, texts] : modules) {
    const auto& [moduleText, chainText] = texts;
    pugi::xml_document chain;
    // A chain that does not parse or holds no TEDSInfo skips just this module. The module's item
    // is made after both checks, so nothing half filled is left, but the ChannelModules group
    // stays even when every module is skipped.
    if (!chain.load_buffer(chainText.data(), chainText.size())) continue;
    const pugi::xml_node info = tedsInformation(chain);
    if (!info) continue;
    const SystemTreeItemPtr module = createInfoItemWithTexts(item_type::kInfo, list, channel, {moduleText});
    // Without the attribute there is no SerialNumber item at all; an empty attribute still gives
    // one with an empty text.
    if (const pugi::xml_attribute serial = info.attribute("Serial"))
      createInfoItemWithTexts(item_type::kInfo, module, "SerialNumber", {serial.value()});
    const pugi::xpath_node calDate = xpugi::selectNode(info, "Template/Property[@Name='CalDate']");
    // A date that cannot be made is shown empty; the module stays.
    if (calDate)
      createInfoItemWithTexts(item_type::kInfo, module, "CalDate", {tedsCalibrationDate(xpugi::getText(calDate))});
  }
  return 0;
}

std::int32_t addPeripheralDevices(const SystemTreeItemPtr& board, const XmlDocumentPtr& properties) {
  if (!board || !properties) return 0;
  const pugi::xml_node peripherals = properties->child("Properties").child("Peripherals");
  // Looks for an element and not just any child, so a Peripherals section that is missing or holds
  // only comments adds no empty group.
  if (!peripherals.find_child([](const pugi::xml_node& node) { return node.type() == pugi::node_element; })) return 0;
  const SystemTreeItemPtr devices = createInfoItem(item_type::kInfo, board, "PeripheralDevices");
  for (const pugi::xml_node& peripheral : peripherals.children()) {
    if (peripheral.type() != pugi::node_element) continue;
    const std::string displayName = firstTextValue(peripheral, "DisplayName");
    const SystemTreeItemPtr device = createInfoItemWithTexts(item_type::kInfo, devices, "Device", {displayName});
    // The name also goes into the board's own texts, so every call adds the names again.
    board->addText(displayName);
    // All three items are made for each peripheral, with an empty text where the element is
    // missing, so the rows are the same for every device.
    for (const char* name : {"SerialNumber", "Model", "Version"})
      createInfoItemWithTexts(item_type::kInfo, device, name, {firstTextValue(peripheral, name)});
    const SystemTreeItemPtr cal = createInfoItem(item_type::kInfo, device, "Cal");
    // Without a Cal element this is a null node, which pugixml lets firstTextValue search with no
    // result. Date and Time then appear with empty texts.
    const pugi::xml_node calibration = peripheral.child("Cal");
    createInfoItemWithTexts(item_type::kInfo, cal, "Date", {firstTextValue(calibration, "Date")});
    createInfoItemWithTexts(item_type::kInfo, cal, "Time", {firstTextValue(calibration, "Time")});
  }
  return 0;
}

}  // namespace exq
