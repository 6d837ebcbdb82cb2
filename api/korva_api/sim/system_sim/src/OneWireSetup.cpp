// Simulated 1-Wire sensors of an AI channel: a sensor adapter with its
// built-in TEDS, or a list of 1-Wire devices with optional TEDS documents,
// plugged into the channel's 1-Wire master or the connector block.
#include <cctype>
#include <string>
#include <vector>

#include "ApiReturnCode.h"
#include "board_sim/OneWireMemories.h"
#include "sim_chips/OneWire.h"
#include "system_sim/KorvaSystemSim.h"
#include "system_sim/KorvaUARTSim.h"
#include "system_sim/OneWireList.h"
#include "system_sim/SimPeripherals.h"

namespace sim {

namespace {

std::string trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where a markup construct that starts at `at` ends (one past it); npos
// when it does not end.
std::size_t skipTag(const std::string& text, std::size_t at, int& depth) {
  auto after = [&](const char* terminator) {
    const std::size_t found = text.find(terminator, at);
    return found == std::string::npos ? found : found + std::char_traits<char>::length(terminator);
  };
  if (text.compare(at, 4, "<!--") == 0) return after("-->");
  if (text.compare(at, 9, "<![CDATA[") == 0) return after("]]>");
  if (text.compare(at, 2, "<?") == 0) return after("?>");
  if (text.compare(at, 2, "<!") == 0) return after(">");
  const bool closing = text.compare(at, 2, "</") == 0;
  char quote = 0;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      if (closing) {
        --depth;
      } else if (text[i - 1] != '/') {
        ++depth;
      }
      return i + 1;
    }
  }
  return std::string::npos;
}

// The end of the XML document that starts at `from`: one past the close of
// its root element, or the end of the text when it never closes.
std::size_t documentEnd(const std::string& text, std::size_t from) {
  int depth = 0;
  bool rootSeen = false;
  std::size_t i = from;
  while (i < text.size()) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    const bool element = text.compare(i, 2, "<?") != 0 && text.compare(i, 2, "<!") != 0;
    const std::size_t next = skipTag(text, i, depth);
    if (next == std::string::npos) return text.size();
    if (element) rootSeen = true;
    i = next;
    if (rootSeen && depth <= 0) return i;
  }
  return text.size();
}

}  // namespace

std::vector<OneWireListEntry> splitOneWireList(const std::string& text) {
  std::vector<OneWireListEntry> entries;
  std::size_t i = 0;
  while (i <= text.size()) {
    const std::size_t separator = text.find_first_of(",|", i);
    OneWireListEntry entry;
    entry.type = trimmed(text.substr(i, separator == std::string::npos ? std::string::npos : separator - i));
    std::size_t next = separator == std::string::npos ? text.size() + 1 : separator + 1;
    if (separator != std::string::npos && text[separator] == '|') {
      // The document runs to the close of its root element; a "," inside
      // it belongs to it.
      const std::size_t end = documentEnd(text, separator + 1);
      entry.hasDocument = true;
      entry.document = text.substr(separator + 1, end - separator - 1);
      const std::size_t comma = text.find(',', end);
      next = comma == std::string::npos ? text.size() + 1 : comma + 1;
    }
    if (!entry.type.empty()) entries.push_back(std::move(entry));
    i = next;
  }
  return entries;
}

bool decodeHexBytes(const std::string& text, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (text.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

std::int32_t KorvaSystemSim::setOneWireAdapter(std::int32_t board, std::int32_t channel, const std::string& adapter) {
  if (!selectB(board)) return ApiFailed;
  std::vector<std::shared_ptr<IfOWDevice>> devices;
  if (!adapter.empty()) {
    auto memory =
        makeAdapterTedsMemory(adapter, [](const std::string& model) { return makeSimulatedTEDSImage(model, 31); });
    if (!memory) return ApiFailed;
    devices.push_back(std::move(memory));
  }
  return plugOneWire(board, channel, devices, false);
}

std::int32_t KorvaSystemSim::setTEDSEEPROMFromXML(std::int32_t board, std::int32_t channel, const std::string& list) {
  if (!selectB(board)) return ApiFailed;
  std::vector<std::shared_ptr<IfOWDevice>> devices;
  for (const OneWireListEntry& entry : splitOneWireList(list)) {
    std::vector<std::uint8_t> content;
    if (entry.hasDocument) {
      pugi::xml_document document;
      if (!document.load_string(entry.document.c_str())) return ApiFailed;
      const pugi::xpath_node data = document.select_node("TEDSData/MemoryRegion[@Name='EEPROM']/Data");
      if (!data) return ApiFailed;
      if (!decodeHexBytes(trimmed(data.node().text().get()), content)) return ApiInvalidValue;
    }
    auto device = makeOneWireDevice(entry.type, content);
    if (!device) return ApiFailed;
    devices.push_back(std::move(device));
  }
  return plugOneWire(board, channel, devices, true);
}

std::int32_t KorvaSystemSim::plugOneWire(std::int32_t board, std::int32_t channel,
                                         const std::vector<std::shared_ptr<IfOWDevice>>& devices, bool listForm) {
  KorvaBoardSim& target = *selectB(board);
  const OneWireMasterEntry entry = target.i2c().getOneWireMaster(static_cast<std::uint32_t>(channel));
  if (entry.master) {
    const auto slot = static_cast<std::uint64_t>(entry.channel);
    // Only a master with chains (a DS2482, a line switch) carries several
    // devices on one slot; a list it cannot hold is refused with the slot
    // unchanged.
    auto chains = std::dynamic_pointer_cast<IfOWChainMaster>(entry.master);
    if (devices.size() > 1 && (!listForm || !chains)) return ApiFailed;
    // The new devices replace all that the slot held.
    entry.master->setDevice(slot, devices.empty() ? nullptr : devices.front());
    for (std::size_t d = 1; d < devices.size(); ++d) chains->addDevice(slot, devices[d]);
    return ApiSuccess;
  }
  KorvaUARTSim* uart = getUartSim(board);
  const auto block = uart ? uart->device() : nullptr;
  if (!block || !block->hasOneWireChannels()) return ApiFailed;
  return block->plugOneWireDevice(channel, devices.empty() ? nullptr : devices.front()) ? ApiSuccess : ApiFailed;
}

}  // namespace sim
