// The board temperature sources of the board description.
#include "TemperatureAccess.h"

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string_view>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "FirmwareUpdate.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "korva_core/DriverState.h"
#include "plat/root.h"

namespace {

using sensors::TemperatureSource;

// Decimal, or hexadecimal with "0x"; 0 when absent or unreadable.
std::int64_t temperatureAttribute(const pugi::xml_node& node, const char* name) {
  const std::string text = node.attribute(name).value();
  if (text.empty()) return 0;
  try {
    // Base 0 takes the base from the prefix: "0x48" and "72" both give 72, and a leading zero
    // selects octal. Text without a number and numbers out of range both throw, and end in the
    // handler below.
    return std::stoll(text, nullptr, 0);
  } catch (const std::exception&) {
    return 0;
  }
}

// The kind is the text of the element, compared without regard to case. Other text gives None,
// which readTemperature later answers with ERR_FUNCTION_NOT_VALID_FOR_BOARD.
std::int32_t temperatureKind(const pugi::xml_node& node) {
  const std::string_view text = node.child_value();
  if (equalsIgnoreCase(text, "TMP112")) return TemperatureSource::Tmp112;
  if (equalsIgnoreCase(text, "LM73")) return TemperatureSource::Lm73;
  if (equalsIgnoreCase(text, "FPGA_REG_FLOAT")) return TemperatureSource::FpgaRegister;
  if (equalsIgnoreCase(text, "HWMON_TEMP")) return TemperatureSource::HwmonFile;
  return TemperatureSource::None;
}

// Fills in only the fields that the kind needs for its read; the others keep their defaults.
TemperatureSource parseTemperatureSource(int board, const pugi::xml_node& node) {
  TemperatureSource source;
  source.board = board;
  source.kind = temperatureKind(node);
  switch (source.kind) {
    case TemperatureSource::Tmp112:
    case TemperatureSource::Lm73:
      // The attribute is looked up in exactly this spelling; an element without it gets address 0.
      // Only the low byte is kept, so 0x190 would become 0x90.
      source.address = static_cast<std::uint8_t>(temperatureAttribute(node, "Adress") & 0xFF);
      source.busMask = static_cast<std::int32_t>(temperatureAttribute(node, "SCLSource"));
      break;
    case TemperatureSource::FpgaRegister:
      source.bar = static_cast<std::uint8_t>(temperatureAttribute(node, "BAR") & 0xFF);
      source.offset = static_cast<std::int32_t>(temperatureAttribute(node, "Register"));
      break;
    case TemperatureSource::HwmonFile:
      source.path = node.attribute("SYSFS").value();
      break;
    default:
      break;
  }
  return source;
}

// Looks only at direct children and returns the first match; the role is compared
// case-sensitively. Without a match the node is empty and tests as false, which the callers rely
// on.
pugi::xml_node roleElement(const pugi::xml_node& devices, const char* role) {
  return devices.find_child([role](const pugi::xml_node& n) {
    return n.type() == pugi::node_element && std::string_view(n.attribute("Role").value()) == role;
  });
}

// The hardware-monitor file of the source. A simulated board reads it
// below the simulated machine's folder of the platform root, never from
// the host's own sensors.
std::filesystem::path hwmonFile(const std::string& path) {
  if (!g_simulatedMode) return path;
  // relative_path drops the leading slash, so "/sys/x" ends up as machine/sys/x below the root.
  // Joining the absolute path as it is would discard the left side and lead back to the host's
  // file.
  return plat::platRoot() / "machine" / std::filesystem::path(path).relative_path();
}

// A file that is missing or holds no number gives no temperature: 100018,
// so that no caller takes 0 degrees for a reading.
int readHwmonTemperature(const TemperatureSource& source, double* value) {
  std::ifstream file(hwmonFile(source.path));
  double millidegrees = 0;
  // The file holds thousandths of a degree: 45250 becomes 45.25. On failure *value is left as it
  // was.
  if (!file || !(file >> millidegrees)) return ERR_FUNCTION_NOT_VALID_FOR_BOARD;
  *value = millidegrees / 1000.0;
  return ERR_NONE;
}

}  // namespace

namespace sensors {

// Dispatches on the kind parsed when the object was created. The order of the checks shows in the
// result: an index without a source answers ERR_FUNCTION_NOT_VALID_FOR_BOARD even when value is
// null.
int TemperatureAccess::readTemperature(int index, double* value) {
  if (index < 0 || index >= kTemperatureSources) return ERR_PARAM_INVALID;
  const TemperatureSource& source = sources_[static_cast<std::size_t>(index)];
  if (source.kind == TemperatureSource::None) return ERR_FUNCTION_NOT_VALID_FOR_BOARD;
  if (value == nullptr) return ERR_INTERNAL_ERROR;
  switch (source.kind) {
    case TemperatureSource::Tmp112:
      return i2c_generic::TMP112::GetTemperature(source.board, source.address,
                                                 static_cast<std::uint32_t>(source.busMask), value);
    case TemperatureSource::Lm73:
      return i2c_generic::LM73::GetTemperature(source.board, source.address, static_cast<std::uint32_t>(source.busMask),
                                               value);
    case TemperatureSource::FpgaRegister:
      return readFpgaTemperatureRegister(source.board, source.bar, static_cast<std::uint32_t>(source.offset), value);
    // Of the kinds temperatureKind can produce, only HwmonFile is left here, since None returned
    // earlier. A newly added kind needs its own case, or it would be read as a file.
    default:
      return readHwmonTemperature(source, value);
  }
}

// Builds the fixed table of sources from the board's documents. Null means that the board has no
// documents or that none of the known roles occurs in them.
std::shared_ptr<IfTemperatureAccess> createTemperatureAccess(int board) {
  const auto object = getBoardMgr().part<BoardDocuments>(board);
  if (!object) return nullptr;
  std::array<TemperatureSource, kTemperatureSources> sources;
  // Positions that no element fills keep their board number as well.
  for (TemperatureSource& s : sources) s.board = board;
  bool found = false;
  const pugi::xml_node baseDevices = object->getBaseBoardNode().child("Devices");
  // The index is the one callers pass to readTemperature, so these numbers must stay put. Index 1
  // is missing here because it comes from the other board's node below.
  const struct {
    const char* role;
    int index;
  } baseRoles[] = {{"I2C_BoardTemp", 0}, {"FPGATemp", 2}, {"HWMONTemp", 3}};
  for (const auto& r : baseRoles) {
    if (const pugi::xml_node node = roleElement(baseDevices, r.role)) {
      sources[static_cast<std::size_t>(r.index)] = parseTemperatureSource(board, node);
      // The presence of the element is enough, even if its kind is unknown; reading that index
      // then reports the error.
      found = true;
    }
  }
  const pugi::xml_node conDevices = object->getConBoardNode().child("Devices");
  // The same role name as for index 0, kept apart only by the node it is searched in.
  if (const pugi::xml_node node = roleElement(conDevices, "I2C_BoardTemp")) {
    sources[1] = parseTemperatureSource(board, node);
    found = true;
  }
  return found ? std::make_shared<TemperatureAccess>(std::move(sources)) : nullptr;
}

void registerTemperatureAccessBackend() { backendFactories().temperatureAccess = &createTemperatureAccess; }

}  // namespace sensors
