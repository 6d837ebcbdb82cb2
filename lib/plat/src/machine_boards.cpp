// The PCI functions of the machine description and the simulated boards
// behind them. The description is outside input (a user edits it), so every
// fault is answered with a text that names the device, never guessed over.
#include <cctype>
#include <charconv>
#include <optional>
#include <pugixml.hpp>

#include "plat/devices.h"

namespace plat {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Up to eight hexadecimal digits, "0x" allowed in front.
bool readHex(std::string_view text, std::uint32_t& value) {
  text = trimmed(text);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty() || text.size() > 8) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

bool readDecimal(std::string_view text, std::int32_t& value, bool allowNegative) {
  text = trimmed(text);
  if (text.empty() || (!allowNegative && text.front() == '-')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  return ec == std::errc() && end == text.data() + text.size();
}

bool readNumber(std::string_view text, std::uint32_t& value) {
  text = trimmed(text);
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

bool isPciInstance(std::string_view id) {
  return id.size() > 4 && std::toupper(static_cast<unsigned char>(id[0])) == 'P' &&
         std::toupper(static_cast<unsigned char>(id[1])) == 'C' &&
         std::toupper(static_cast<unsigned char>(id[2])) == 'I' && id[3] == '\\';
}

class Fault {
 public:
  explicit Fault(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

void readKey(pugi::xml_node key, MachineBoard& board, const std::string& device) {
  for (pugi::xml_node child : key.children())
    if (child.type() == pugi::node_element)
      throw Fault("device '" + device + "': KEY holds no elements, found '" + child.name() + "'");
  struct Attribute {
    const char* name;
    std::uint32_t MachineBoard::*field;
  };
  static constexpr Attribute kAttributes[] = {{"BaseModel", &MachineBoard::baseModel},
                                              {"BaseVersion", &MachineBoard::baseVersion},
                                              {"ConModel", &MachineBoard::conModel},
                                              {"ConVersion", &MachineBoard::conVersion},
                                              {"FeatureSet", &MachineBoard::featureSet}};
  for (pugi::xml_attribute attribute : key.attributes()) {
    const Attribute* known = nullptr;
    for (const Attribute& a : kAttributes)
      if (std::string_view(attribute.name()) == a.name) known = &a;
    if (!known) throw Fault("device '" + device + "': KEY has no attribute '" + attribute.name() + "'");
    if (!readHex(attribute.value(), board.*known->field))
      throw Fault("device '" + device + "': KEY " + attribute.name() + " '" + attribute.value() +
                  "' is no hexadecimal 32-bit number");
  }
  if (!key.attribute("BaseModel")) throw Fault("device '" + device + "': KEY has no BaseModel");
}

MachineBoard readBoard(pugi::xml_node element, const std::string& device) {
  MachineBoard board;
  bool seen[6] = {};
  for (pugi::xml_attribute attribute : element.attributes())
    throw Fault("device '" + device + "': board has no attribute '" + attribute.name() + "'");
  for (pugi::xml_node child : element.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      if (!trimmed(child.value()).empty()) throw Fault("device '" + device + "': board holds text");
      continue;
    }
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    const char* const names[6] = {"KEY", "EncNumber", "SlotNumber", "FWRevision", "CANDataFile", "NMEADataFile"};
    int which = -1;
    for (int i = 0; i < 6; ++i)
      if (name == names[i]) which = i;
    if (which < 0) throw Fault("device '" + device + "': board has no child '" + std::string(name) + "'");
    if (seen[which]) throw Fault("device '" + device + "': board gives " + std::string(name) + " twice");
    seen[which] = true;
    const std::string text = child.child_value();
    bool ok = true;
    switch (which) {
      case 0:
        readKey(child, board, device);
        break;
      case 1:
        ok = readDecimal(text, board.encNumber, false);
        break;
      case 2:
        ok = readDecimal(text, board.slotNumber, true);
        break;
      case 3:
        ok = readHex(text, board.fwRevision);
        break;
      case 4:
        board.canDataFile = std::string(trimmed(text));
        ok = !board.canDataFile.empty();
        break;
      default:
        board.nmeaDataFile = std::string(trimmed(text));
        ok = !board.nmeaDataFile.empty();
        break;
    }
    if (!ok) throw Fault("device '" + device + "': " + std::string(name) + " '" + text + "' does not read");
  }
  if (!seen[0]) throw Fault("device '" + device + "': board has no KEY");
  return board;
}

PciFunctionEntry readFunction(pugi::xml_node d) {
  PciFunctionEntry entry;
  entry.instanceId = d.attribute("instance").as_string();
  const std::string& device = entry.instanceId;
  const std::size_t last = device.rfind('\\');
  // "PCI\" alone has no name behind the enumerator.
  if (last == std::string::npos || last < 4)
    throw Fault("device '" + device + "': the instance id has no hardware ID before its last backslash");
  entry.hardwareId = device.substr(0, last);
  for (const char* name : {"bus", "address"}) {
    pugi::xml_attribute attribute = d.attribute(name);
    if (!attribute) continue;
    std::uint32_t& field = name[0] == 'b' ? entry.bus : entry.address;
    if (!readNumber(attribute.value(), field))
      throw Fault("device '" + device + "': " + name + " '" + attribute.value() + "' does not read");
  }
  if (pugi::xml_attribute secondary = d.attribute("secondary_bus")) {
    std::uint32_t value = 0;
    if (!readNumber(secondary.value(), value) || value > 0xFF)
      throw Fault("device '" + device + "': secondary_bus '" + secondary.value() + "' is no bus number");
    entry.secondaryBus = value;
  }
  entry.present = d.attribute("present").as_bool(true);
  entry.service = d.attribute("service").as_string();
  entry.hardwareIds.push_back(entry.hardwareId);
  if (pugi::xml_attribute more = d.attribute("hardwareIds")) {
    auto ids = splitNameList(more.value());
    if (!ids || ids->empty())
      throw Fault("device '" + device + "': hardwareIds '" + more.value() + "' holds an empty ID");
    entry.hardwareIds.insert(entry.hardwareIds.end(), ids->begin(), ids->end());
  }
  if (pugi::xml_attribute filters = d.attribute("upperFilters")) {
    entry.upperFilters = splitNameList(filters.value());
    if (!entry.upperFilters)
      throw Fault("device '" + device + "': upperFilters '" + filters.value() + "' holds an empty name");
  }
  pugi::xml_node board = d.child("board");
  if (board) {
    if (board.next_sibling("board")) throw Fault("device '" + device + "': more than one board");
    entry.board = readBoard(board, device);
  }
  return entry;
}

bool loadDocument(std::string_view text, pugi::xml_document& doc, std::string& error) {
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed)
    error = std::string("machine description: ") + parsed.description() + " at offset " + std::to_string(parsed.offset);
  return static_cast<bool>(parsed);
}

}  // namespace

bool parsePciFunctions(std::string_view text, std::vector<PciFunctionEntry>& functions, std::string& error) {
  functions.clear();
  error.clear();
  pugi::xml_document doc;
  if (!loadDocument(text, doc, error)) return false;
  std::vector<PciFunctionEntry> found;
  try {
    for (pugi::xml_node d : doc.child("machine").children("device")) {
      if (!isPciInstance(d.attribute("instance").as_string())) {
        if (d.child("board"))
          throw Fault(std::string("device '") + d.attribute("instance").as_string() +
                      "': a board belongs to a PCI function");
        continue;
      }
      found.push_back(readFunction(d));
    }
  } catch (const Fault& fault) {
    error = "machine description: " + fault.text();
    return false;
  }
  functions = std::move(found);
  return true;
}

// The description's text; empty for a missing file (no devices, no
// services).
namespace {

std::string descriptionText() {
  std::string text, fault;
  (void)readMachineDescription(text, fault);  // empty unless read
  return text;
}

// A parser over the description file; a missing file lists nothing.
template <class Entry>
bool readDescription(bool (*parse)(std::string_view, std::vector<Entry>&, std::string&), std::vector<Entry>& entries,
                     std::string& error) {
  const std::string text = descriptionText();
  if (!text.empty()) return parse(text, entries, error);
  entries.clear();
  error.clear();
  return true;
}

}  // namespace

bool readPciFunctions(std::vector<PciFunctionEntry>& functions, std::string& error) {
  return readDescription(&parsePciFunctions, functions, error);
}

std::optional<std::vector<std::string>> splitNameList(std::string_view text) {
  std::vector<std::string> names;
  if (text.empty()) return names;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    if (name.empty()) return std::nullopt;
    names.emplace_back(name);
    if (comma == std::string_view::npos) return names;
    text.remove_prefix(comma + 1);
  }
}

std::string joinNameList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ",") + n;
  return text;
}

bool parseMachineServices(std::string_view text, std::vector<MachineService>& services, std::string& error) {
  services.clear();
  error.clear();
  pugi::xml_document doc;
  if (!loadDocument(text, doc, error)) return false;
  std::vector<MachineService> found;
  for (pugi::xml_node s : doc.child("machine").children("service")) {
    MachineService service{s.attribute("name").as_string(), s.attribute("driver").as_string(), false};
    if (service.name.empty() || service.driver.empty()) {
      error = "machine description: a service needs a name and a driver";
      return false;
    }
    for (const MachineService& other : found) {
      if (other.name == service.name) {
        error = "machine description: service '" + service.name + "' is given twice";
        return false;
      }
    }
    const std::string_view installed = s.attribute("installed").as_string("false");
    if (installed != "true" && installed != "false") {
      error = "machine description: service '" + service.name + "': installed '" + std::string(installed) +
              "' is neither true nor false";
      return false;
    }
    service.installed = installed == "true";
    found.push_back(std::move(service));
  }
  services = std::move(found);
  return true;
}

bool readMachineServices(std::vector<MachineService>& services, std::string& error) {
  return readDescription(&parseMachineServices, services, error);
}

}  // namespace plat
