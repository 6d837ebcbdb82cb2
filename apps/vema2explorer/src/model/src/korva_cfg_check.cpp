// The checkers of the configuration document and the walk that runs them.
#include "exq/korva_cfg_check.h"

#include <array>
#include <charconv>
#include <string_view>

#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace exq {
namespace {

// The element names the check knows: its registry and its node filter read
// this one list.
constexpr std::array<std::string_view, 9> kCheckedElements{
    "vmpxi_api_config", "Configuration",       "Logger",          "ParamUpdate",    "Misc",
    "Simulation",       "SimulatedEnclosures", "SimulatedBoards", "SimulationMode",
};

bool startsWithId(const char* name) { return name[0] == 'I' && name[1] == 'D'; }

std::string textOf(const pugi::xml_node& element) { return xpugi::getChildText(element); }

bool isInteger(const pugi::xml_node& element) {
  std::int32_t value = 0;
  return readCfgInteger(textOf(element), value);
}

// Names still to be seen in one entry or key; all seen is the rule's pass.
class RequiredNames {
 public:
  explicit RequiredNames(std::initializer_list<std::string_view> names) : unseen_(names.begin(), names.end()) {}
  void see(std::string_view name) { unseen_.erase(name); }
  bool allSeen() const { return unseen_.empty(); }

 private:
  std::set<std::string_view> unseen_;
};

// The entries hold what the device library needs of them; what the
// explorer writes besides (the serial number, the firmware revision, the
// listing's names) is checked where it is given, so that an entry written
// by hand as the library's documentation shows it passes.

bool boardKeyHolds(const pugi::xml_node& key) {
  for (const char* attribute : {"BaseModel", "BaseVersion", "ConModel"})
    if (xpugi::getAttributeValue(key, attribute).empty()) return false;
  if (key.attribute("ConVersion") && xpugi::getAttributeValue(key, "ConVersion").empty()) return false;
  for (pugi::xml_node child : key.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if ((name == "FamilyName" || name == "Type" || name == "DisplayName") && textOf(child).empty()) return false;
  }
  return true;
}

bool enclosureKeyHolds(const pugi::xml_node& key) {
  if (xpugi::getAttributeValue(key, "EncName").empty()) return false;
  for (pugi::xml_node child : key.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "Name" && textOf(child).empty()) return false;
    if ((name == "SubVersion" || name == "UserSlotCnt" || name == "SlotNoOffset" || name == "StarHubSlot") &&
        !isInteger(child))
      return false;
  }
  return true;
}

bool boardEntryHolds(const pugi::xml_node& entry) {
  RequiredNames required{"EncNumber", "SlotNumber"};
  for (pugi::xml_node child : entry.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "KEY") {
      if (!boardKeyHolds(child)) return false;
    } else if (name == "EncNumber" || name == "SlotNumber") {
      if (!isInteger(child)) return false;
      required.see(name);
    } else if (name == "FWRevision" || name == "SerialNumber") {
      if (textOf(child).empty()) return false;
    }
  }
  return required.allSeen();
}

bool enclosureEntryHolds(const pugi::xml_node& entry) {
  for (pugi::xml_node child : entry.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "KEY") {
      if (!enclosureKeyHolds(child)) return false;
    } else if (name == "SerialNumber" || name == "EncType" || name == "EncVersion") {
      if (textOf(child).empty()) return false;
    }
  }
  return true;
}

std::string elementPath(const pugi::xml_node& element) {
  std::string path;
  for (pugi::xml_node node = element; node && node.type() == pugi::node_element; node = node.parent())
    path.insert(0, "/" + std::string(node.name()));
  return path;
}

}  // namespace

bool readCfgInteger(const std::string& text, std::int32_t& value) {
  std::string_view digits = text;
  // from_chars takes a "-" but not a "+"; "+-1" is no number.
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    if (!digits.empty() && digits.front() == '-') return false;
  }
  const char* end = digits.data() + digits.size();
  std::int32_t parsed = 0;
  const auto [stop, error] = std::from_chars(digits.data(), end, parsed);
  if (error != std::errc() || stop != end) return false;
  value = parsed;
  return true;
}

bool GenericElementChecker::check(const pugi::xml_node& element) {
  for (const std::string& attribute : attributes_)
    if (xpugi::getAttributeValue(element, attribute).empty()) return false;
  for (const std::string& child : children_)
    if (!element.child(child.c_str())) return false;
  return true;
}

bool GenericElementCheckerWithPath::check(const pugi::xml_node& element) {
  if (elementPath(element) != path_) return true;
  return generic_.check(element);
}

bool ElementTextValueChecker::check(const pugi::xml_node& element) { return allowed_.count(textOf(element)) != 0; }

bool SimulatedEnclosureCheck::check(const pugi::xml_node& element) {
  for (pugi::xml_node entry : element.children()) {
    if (entry.type() != pugi::node_element) continue;
    if (!startsWithId(entry.name()) || !enclosureEntryHolds(entry)) return false;
  }
  return true;
}

bool SimulatedBoardCheck::check(const pugi::xml_node& element) {
  if (pugi::xml_node scale = element.child("AIScale"); scale && !isInteger(scale)) return false;
  for (pugi::xml_node entry : element.children()) {
    if (entry.type() != pugi::node_element || !startsWithId(entry.name())) continue;
    if (!boardEntryHolds(entry)) return false;
  }
  return true;
}

KorvaCfgNodeFilter::KorvaCfgNodeFilter() : names_(kCheckedElements.begin(), kCheckedElements.end()) {}

std::int32_t KorvaCfgNodeFilter::acceptNode(pugi::xml_node node) {
  return names_.count(node.name()) != 0 ? Accept : Skip;
}

KorvaCfgCheck::KorvaCfgCheck() {
  using Names = std::vector<std::string>;
  const auto generic = [](Names children) { return std::make_shared<GenericElementChecker>(Names{}, children); };
  const auto withPath = [](Names children, const char* path) {
    return std::make_shared<GenericElementCheckerWithPath>(Names{}, children, path);
  };
  registry_["vmpxi_api_config"] = generic({"Definition", "Configuration"});
  registry_["Configuration"] = generic({"Logger", "ParamUpdate", "Misc", "Simulation"});
  registry_["Logger"] =
      withPath({"LogLevel", "LogType", "LogAppend", "LogFile", "CmdLogFile"}, "/vmpxi_api_config/Configuration/Logger");
  registry_["ParamUpdate"] =
      withPath({"ForceUpdateChannel", "ForceUpdateAcquisition"}, "/vmpxi_api_config/Configuration/ParamUpdate");
  registry_["Misc"] = withPath({"ResultType"}, "/vmpxi_api_config/Configuration/Misc");
  registry_["Simulation"] = generic({"SimulatedEnclosures", "SimulatedBoards"});
  registry_["SimulationMode"] = std::make_shared<ElementTextValueChecker>(
      std::set<std::string>{"SIMMODE_NORMAL", "SIMMODE_OFF", "SIMMODE_FORCE"});
  registry_["SimulatedEnclosures"] = std::make_shared<SimulatedEnclosureCheck>();
  registry_["SimulatedBoards"] = std::make_shared<SimulatedBoardCheck>();
}

bool KorvaCfgCheck::check(const pugi::xml_node& node) {
  valid_ = true;
  refusal_.clear();
  KorvaCfgNodeFilter filter;
  xpugi::Traversal::FilterTreeWalker walker(0x02, &filter, [this](pugi::xml_node& element) { checkElement(element); });
  pugi::xml_node start = node;
  start.traverse(walker);
  return valid_;
}

void KorvaCfgCheck::checkElement(pugi::xml_node& element) {
  const auto found = registry_.find(element.name());
  if (found == registry_.end() || found->second->check(element)) return;
  if (valid_) {
    const std::string text = xpugi::getChildText(element);
    refusal_ = element.path() + (text.empty() ? " lacks what it must hold" : " holds '" + text + "'");
  }
  valid_ = false;
}

}  // namespace exq
