// Reading the simulated enclosures and boards.
#include "SimulationInfo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "DocumentCache.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "NumberText.h"
#include "korva_core/DriverState.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

using config_detail::parseHex32;
using config_detail::parseSigned32;
using config_detail::parseUnsigned32;

namespace {

std::string textOf(const pugi::xml_node& element) { return xpugi::getChildText(element); }

// The decimal number right after "ID" (text behind it is ignored); false
// when no digit follows.
bool idNumber(const std::string& name, long& number) {
  if (name.size() < 3 || !std::isdigit(static_cast<unsigned char>(name[2]))) return false;
  number = std::strtol(name.c_str() + 2, nullptr, 10);
  return true;
}

// Hex child or attribute values with their fallbacks.
uint32_t hexOr(const std::string& text, uint32_t fallback) {
  uint32_t value = 0;
  return parseHex32(text, value) ? value : fallback;
}

int32_t signedOr(const std::string& text, int32_t fallback) {
  int32_t value = 0;
  return parseSigned32(text, value) ? value : fallback;
}

int32_t unsignedOrMinusOne(const pugi::xml_node& element) {
  uint32_t value = 0;
  if (!element || !parseUnsigned32(textOf(element), value)) return -1;
  return static_cast<int32_t>(value);
}

void readEnclosureEntry(const pugi::xml_node& entry, int index, EnclosureRecord& enclosure) {
  if (pugi::xml_node key = entry.child("KEY")) {
    if (pugi::xml_attribute name = key.attribute("EncName")) enclosure.nameCode = hexOr(name.value(), 0);
    if (pugi::xml_node slots = key.child("UserSlotCnt")) enclosure.userSlotCount = signedOr(textOf(slots), 0);
    if (pugi::xml_node offset = key.child("SlotNoOffset")) enclosure.slotNoOffset = signedOr(textOf(offset), 0);
    if (pugi::xml_node controller = key.child("Controller")) {
      int32_t value = signedOr(textOf(controller), 0);
      enclosure.controllerValue = value;
      if (value >= 1) {
        enclosure.family = 2;
        enclosure.controllerCount = value;
        enclosure.idStorage = 2;
      } else {
        enclosure.family = 1;
        enclosure.idStorage = 1;
      }
    }
    // A named family also says where the identification is kept: a VEMA3
    // (2) or BRESK (4) enclosure keeps it in a controller board's EEPROM,
    // whatever the controller entry said.
    if (pugi::xml_node family = key.child("EncFamily")) {
      enclosure.family = enclosureFamilyFromName(textOf(family));
      enclosure.idStorage = enclosure.family;
    }
  }
  if (pugi::xml_node serial = entry.child("SerialNumber")) {
    uint32_t value = hexOr(textOf(serial), 0);
    enclosure.serialNumber = value == 0xFFFFFFFFu ? static_cast<uint32_t>(index + 1) : value;
  }
  if (pugi::xml_node userData = entry.child("UserData")) enclosure.userData = textOf(userData);
  enclosure.type = unsignedOrMinusOne(entry.child("EncType"));
  enclosure.version = unsignedOrMinusOne(entry.child("EncVersion"));

  // The options of the type and version are the ones the enclosure manager
  // read from the enclosure listing.
  if (enclosure.type == -1 || enclosure.version == -1) return;
  const KorvaEnclosureMgr& manager = getEnclosureMgr();
  const EnclosureOptionTable* table = manager.findOptionTable(enclosure.type, enclosure.version);
  if (!table || table->options.empty()) return;
  std::vector<EnclosureOption> options;
  for (const EnclosureOptionDef& definition : table->options) {
    auto value = static_cast<uint16_t>(definition.defaultValue);
    if (pugi::xml_node given = entry.child(definition.name.c_str()))
      value = static_cast<uint16_t>(
          manager.getOptionValueCodeByName(enclosure.type, enclosure.version, definition.code, textOf(given)));
    options.push_back(EnclosureOption{definition.name, static_cast<uint32_t>(definition.code), {value}});
  }
  enclosure.options = std::move(options);
}

void readBoardEntry(const pugi::xml_node& entry, BoardSimulationInfo& info) {
  info.enclosureNumber = unsignedOrMinusOne(entry.child("EncNumber"));
  pugi::xml_node slot = entry.child("SlotNumber");
  info.slotNumber = slot ? signedOr(textOf(slot), -1) : -1;
  info.segmentNumber = unsignedOrMinusOne(entry.child("SegmentNo"));

  if (pugi::xml_node key = entry.child("KEY")) {
    BoardSimulationInfo::IdentificationBlock& id = info.id;
    if (pugi::xml_attribute base = key.attribute("BaseModel")) id.baseModel = hexOr(base.value(), id.baseModel);
    id.baseVersion = hexOr(key.attribute("BaseVersion").value(), 0xFFFFFFFFu);
    if (pugi::xml_attribute con = key.attribute("ConModel")) id.conModel = hexOr(con.value(), id.conModel);
    id.conVersion = hexOr(key.attribute("ConVersion").value(), 0xFFFFFFFFu);
    id.featureSet = hexOr(key.attribute("FeatureSet").value(), 0xFFFFFFFFu);
    info.setBoardName("Unknown Simulated");
    info.aiCount = info.counterCount = info.discreteCount = info.canCount = info.canFdCount = 0;
    info.boardCounterCount = info.aRefCount = 0;
    info.driverKind = "Simulation";
  }

  info.canDataFile = textOf(entry.child("CANDataFile"));
  info.nmeaDataFile = textOf(entry.child("NMEADataFile"));
  info.nmeaStartTime = 0;
  if (pugi::xml_node start = entry.child("NMEAStartTime")) {
    std::string text = textOf(start);
    char* end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    // A start time is a point of the recording: negative times and times
    // whose microseconds do not fit the 64-bit field are refused (2^63 is
    // exactly representable, so the comparison is exact).
    const double micros = seconds * 1000000.0;
    if (text.empty() || !end || *end != '\0') {
      // unreadable: the fallback 0
    } else if (std::isfinite(micros) && micros >= 0.0 && micros < 0x1p63) {
      info.nmeaStartTime = std::llround(micros);
    } else {
      KORVA_LOG(LogOnWarning, "NMEAStartTime '{}' is outside 0 to 9.2e12 seconds; 0 is used", text);
    }
  }
  info.connectorBlock = textOf(entry.child("ConnectorBlock"));
  info.id.fwRevision = hexOr(textOf(entry.child("FWRevision")), 0);
  info.id.serialNumber = hexOr(textOf(entry.child("SerialNumber")), 0);
  info.id.conSerialNumber = hexOr(textOf(entry.child("ConSerialNumber")), 0);
  std::string simType = textOf(entry.child("SimType"));
  info.simType = simType == "preinit" ? 1 : simType == "preinit+marker" ? 2 : 0;

  if (pugi::xml_node modules = entry.child("ChannelModules")) {
    info.channelModules.clear();
    for (pugi::xml_node module : modules.children()) {
      if (module.type() != pugi::node_element || *module.name() == '\0') continue;
      info.channelModules[module.name()] = textOf(module);
    }
  }
}

// The board key of the controller for segment i of a family-2 or family-5
// enclosure: the listed key of that base model with the highest feature
// set (the first one listed among equals).
pugi::xml_node controllerKey(const pugi::xml_document& listing, int family, int segment) {
  const char* baseModel = family == 5 ? "8200000D" : segment == 1 ? "8200000C" : "8200000B";
  pugi::xpath_node_set keys =
      xpugi::selectNodes(listing, std::string("//Key2Name/KEY[@BaseModel='") + baseModel + "']");
  pugi::xml_node best;
  uint32_t bestFeatures = 0;
  for (const pugi::xpath_node& candidate : keys) {
    uint32_t features = 0;
    bool readable = parseHex32(candidate.node().attribute("FeatureSet").value(), features);
    if (!best) {
      best = candidate.node();
      bestFeatures = readable ? features : 0;
    } else if (readable && features > bestFeatures) {
      best = candidate.node();
      bestFeatures = features;
    }
  }
  return best;
}

// The entries that the first enclosure's controllers add, made into a
// scratch element of `holder`.
std::vector<pugi::xml_node> controllerEntries(pugi::xml_document& holder, int firstName) {
  std::vector<pugi::xml_node> entries;
  const EnclosureRecord& first = simulationDescription().enclosures[0];
  if ((first.family != 2 && first.family != 5) || first.controllerCount < 1) return entries;
  std::shared_ptr<const pugi::xml_document> listing;
  if (int rc = cachedListingDocument(&DocumentCache::sharedBoardListing, listing, nullptr); rc != 0 || !listing) {
    KORVA_LOG(LogOnWarning, "No board listing ({}): the {} controller boards of enclosure 0 are not simulated",
              getErrorConstantText(rc), first.controllerCount);
    return entries;
  }
  // Board numbers end below the virtual board: more segments than that can
  // never become boards, so no entry is made for them.
  const int segments = std::min(first.controllerCount, static_cast<int32_t>(kVirtualBoardIndex));
  if (segments < first.controllerCount)
    KORVA_LOG(LogOnWarning, "Enclosure 0 names {} controller segments; only the first {} can be simulated boards",
              first.controllerCount, segments);
  pugi::xml_node scratch = holder.append_child("Controllers");
  for (int i = 1; i <= segments; ++i) {
    int d = firstName + i - 1;
    pugi::xml_node key = controllerKey(*listing, first.family, i);
    if (!key) continue;
    pugi::xml_node entry = scratch.append_child(("ID" + std::to_string(d)).c_str());
    entry.append_copy(key);
    auto add = [&](const char* name, const std::string& text) { entry.append_child(name).text().set(text.c_str()); };
    add("EncNumber", "0");
    add("SlotNumber", i == 1 ? "0" : "-1");
    add("SegmentNo", std::to_string(i));
    add("FWRevision", "0000");
    add("SerialNumber", "12345678");
    add("ConSerialNumber", "00000000");
    entries.push_back(entry);
  }
  return entries;
}

// The board object's simulation record of board i.
BoardSimulationInfo& boardRecord(const KorvaBoardMgr& boards, long i) {
  return *boards.getSimulationInfo(static_cast<std::int32_t>(i));
}

void assignSlots(SimulationDescription& description, const KorvaBoardMgr& boards) {
  for (EnclosureRecord& enclosure : description.enclosures) enclosure.slotFlags.fill(false);
  description.unassignedSlotFlags.fill(false);
  for (int i = 0; i < description.boardCount; ++i) {
    BoardSimulationInfo& info = boardRecord(boards, i);
    int32_t slot = info.slotNumber;
    if (slot == -1 || slot == 0) continue;
    if (slot == 1) {  // slot 1 holds the system controller
      info.slotNumber = -1;
      continue;
    }
    if (slot < 2 || slot > kEnclosureSlotFlags) continue;
    int32_t e = info.enclosureNumber;
    auto& flags =
        e >= 0 && e < kSimEnclosureSlots ? description.enclosures[e].slotFlags : description.unassignedSlotFlags;
    if (flags[slot - 1]) {
      KORVA_LOG(LogOnWarning, "Simulated board {}: slot {} of enclosure {} is taken; the board gets no slot", i, slot,
                e);
      info.slotNumber = -1;
    } else {
      flags[slot - 1] = true;
    }
  }
}

}  // namespace

const char* simTypeName(int simType) {
  switch (simType) {
    case 1:
      return "preinit";
    case 2:
      return "preinit+marker";
    default:
      return "auto";
  }
}

int enclosureFamilyFromName(const std::string& name) {
  if (name == "VEMA2") return 1;
  if (name == "VEMA3") return 2;
  if (name == "TOLVA") return 3;
  if (name == "BRESK" || name == "QUE[LTA]") return 4;
  if (name == "FLATPA" || name == "FLAT[PA]") return 5;
  return 0;
}

void SimulationDescription::reset() {
  for (EnclosureRecord& enclosure : enclosures) enclosure = EnclosureRecord{};
  enclosureCount = 0;
  boardCount = 0;
  unassignedSlotFlags.fill(false);
  enumerationMode = 0;
  mergeToSingleEnclosure = false;
}

SimulationDescription& simulationDescription() {
  static SimulationDescription description;
  return description;
}

int readSimulatedEnclosures(const std::string& text, bool isVirtual) {
  SimulationDescription& description = simulationDescription();
  if (!isVirtual) description.enclosureCount = 0;
  pugi::xml_document document;
  if (!document.load_string(text.c_str())) return ERROR_XML_PARSING_FAILED;
  int read = 0;
  int highest = -1;
  for (pugi::xml_node entry : document.document_element().children()) {
    if (entry.type() != pugi::node_element) continue;
    std::string name = entry.name();
    if (name.rfind("ID", 0) != 0) continue;
    long index = 0;
    if (startsWithIgnoreCase(name, "IDDEMO")) {
      index = kVirtualEnclosure;
    } else if (!idNumber(name, index)) {
      continue;
    } else if (index < 0 || index >= kVirtualEnclosure) {
      KORVA_LOG(LogOnWarning, "Simulated enclosure {} is outside 0..63 and is left out", name);
      continue;
    }
    readEnclosureEntry(entry, static_cast<int>(index), description.enclosures[index]);
    // The virtual enclosure is described, not installed: it is not counted.
    if (index != kVirtualEnclosure) {
      ++read;
      highest = std::max(highest, static_cast<int>(index));
    }
  }
  if (!isVirtual) {
    description.enclosureCount = read;
    if (highest + 1 != read)
      KORVA_LOG(LogOnWarning, "Simulated enclosures are not numbered ID0..ID{} without gaps; {} are in use", read - 1,
                read);
  }
  return 0;
}

int readSimulatedBoards(const std::string& text, bool isVirtual) {
  SimulationDescription& description = simulationDescription();
  const KorvaBoardMgr& boards = getBoardMgr();
  pugi::xml_document document;
  if (!document.load_string(text.c_str())) return ERROR_XML_PARSING_FAILED;
  pugi::xml_node root = document.document_element();
  if (!isVirtual) {
    description.boardCount = 0;
    g_boardCount = 0;
  }

  // The entries with their board numbers as named.
  std::vector<std::pair<long, pugi::xml_node>> named;
  pugi::xml_node demo;
  int idChildren = 0;
  for (pugi::xml_node entry : root.children()) {
    if (entry.type() != pugi::node_element) continue;
    std::string name = entry.name();
    if (name.rfind("ID", 0) != 0) continue;
    ++idChildren;
    long index = 0;
    if (name == "IDDEMO") {
      demo = entry;
    } else if (idNumber(name, index) && index >= 0 && index < kVirtualBoardIndex) {
      named.emplace_back(index, entry);
    }
  }
  pugi::xml_document scratch;
  std::vector<pugi::xml_node> controllers = controllerEntries(scratch, idChildren);

  if (isVirtual) {
    for (auto& [index, entry] : named) readBoardEntry(entry, boardRecord(boards, index));
    for (std::size_t i = 0; i < controllers.size(); ++i) {
      long index = idChildren + static_cast<long>(i);
      if (index < kVirtualBoardIndex) readBoardEntry(controllers[i], boardRecord(boards, index));
    }
    if (demo) readBoardEntry(demo, boardRecord(boards, kVirtualBoardIndex));
    return 0;
  }

  // Boards are numbered in the order of their IDs, without gaps; the same ID
  // given twice describes one board.
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  int board = -1;
  long previous = -1;
  for (auto& [index, entry] : named) {
    if (!entry.child("KEY") && index != previous) {
      // Without its identification a board cannot be simulated; saying so
      // keeps the boards behind it in the system.
      KORVA_LOG(LogOnWarning, "Simulated board ID{} has no KEY and is left out", index);
      continue;
    }
    if (index != previous) {
      ++board;
      previous = index;
      if (index != board)
        KORVA_LOG(LogOnWarning, "Simulated board ID{} becomes board {}: boards are numbered without gaps", index,
                  board);
    }
    readBoardEntry(entry, boardRecord(boards, board));
  }
  int count = board + 1;
  for (pugi::xml_node entry : controllers) {
    if (count >= kVirtualBoardIndex) {
      KORVA_LOG(LogOnError, "Too many simulated boards: a controller board is left out");
      break;
    }
    readBoardEntry(entry, boardRecord(boards, count++));
  }
  if (demo) readBoardEntry(demo, boardRecord(boards, kVirtualBoardIndex));

  description.boardCount = count;
  g_boardCount = count;
  assignSlots(description, boards);
  return 0;
}
