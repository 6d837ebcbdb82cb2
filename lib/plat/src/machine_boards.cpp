// The PCI functions of the machine description and the simulated boards
// behind them. The description is outside input (a user edits it), so every
// fault is answered with a text that names the device, never guessed over.
#include <cctype>
#include <charconv>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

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
  bool seen[5] = {};
  for (pugi::xml_attribute attribute : element.attributes())
    throw Fault("device '" + device + "': board has no attribute '" + attribute.name() + "'");
  for (pugi::xml_node child : element.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      if (!trimmed(child.value()).empty()) throw Fault("device '" + device + "': board holds text");
      continue;
    }
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    const char* const names[5] = {"KEY", "EncNumber", "SlotNumber", "FWRevision", "CANDataFile"};
    int which = -1;
    for (int i = 0; i < 5; ++i)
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
      default:
        board.canDataFile = std::string(trimmed(text));
        ok = !board.canDataFile.empty();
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
  entry.present = d.attribute("present").as_bool(true);
  entry.service = d.attribute("service").as_string();
  pugi::xml_node board = d.child("board");
  if (board) {
    if (board.next_sibling("board")) throw Fault("device '" + device + "': more than one board");
    entry.board = readBoard(board, device);
  }
  return entry;
}

}  // namespace

bool parsePciFunctions(std::string_view text, std::vector<PciFunctionEntry>& functions, std::string& error) {
  functions.clear();
  error.clear();
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed) {
    error = std::string("machine description: ") + parsed.description() + " at offset " + std::to_string(parsed.offset);
    return false;
  }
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

bool readPciFunctions(std::vector<PciFunctionEntry>& functions, std::string& error) {
  functions.clear();
  error.clear();
  std::ifstream file(machineDescriptionPath(), std::ios::binary);
  if (!file) return true;
  std::ostringstream text;
  text << file.rdbuf();
  return parsePciFunctions(text.str(), functions, error);
}

}  // namespace plat
