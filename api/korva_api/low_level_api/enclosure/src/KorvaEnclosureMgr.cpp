// Enclosure entries, the PCI walk and the manager singleton.
#include "KorvaEnclosureMgr.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BridgeAccess.h"
#include "TraceArguments.h"
#include "signatures/EnclosureSignatures.h"
#include "signatures/SharedSignatures.h"
#include "uni/singleton.h"

namespace {

struct SyncName {
  const char* name;
  std::int32_t code;
};
constexpr SyncName kSyncNames[] = {{"NONE", 1},
                                   {"SYNC", 2},
                                   {"IRIG", 3},
                                   {"PTP", 4},
                                   {"PARAM_NOT_KNOWN", kParamNotKnown},
                                   {"PARAM_NOT_USED", kParamNotUsed}};

bool equalNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Whole-text numbers; false when the text is not one.
bool parseLong(const char* text, int base, long long& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  value = std::strtoll(text, &end, base);
  return end && end != text && *end == '\0';
}

std::int32_t decimalOr(const pugi::xml_node& node, std::int32_t fallback) {
  long long v = 0;
  return parseLong(node.text().get(), 10, v) ? static_cast<std::int32_t>(v) : fallback;
}

std::uint32_t hexOr(const char* text, std::uint32_t fallback) {
  if (!text) return fallback;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  long long v = 0;
  return parseLong(text, 16, v) ? static_cast<std::uint32_t>(v) : fallback;
}

KorvaEnclosure& staticEmptyEntry() {
  static KorvaEnclosure empty;
  return empty;
}

}  // namespace

std::int32_t syncCodeFromName(const std::string& name) {
  for (const SyncName& s : kSyncNames)
    if (equalNoCase(name, s.name)) return s.code < kParamNotKnown ? (s.code & 0xFFFF) : s.code;
  return kParamNotKnown;
}

std::string syncNameFromCode(std::int32_t code) {
  for (const SyncName& s : kSyncNames)
    if (s.code == code) return s.name;
  return {};
}

// --- entries ------------------------------------------------------------

void KorvaEnclosure::reset(bool withIdentificationDefault) {
  EncName = withIdentificationDefault ? kEncNameUnread : kEncNameNoEntry;
  EncOptId = 0;
  options.clear();
  EncType = EncVersion = -1;
  SerialNumber = 0xFFFFFFFFu;
  pciVendorId = pciDeviceId = 0xFFFF;
  DevNumber = -1;
  if (propertyDocument) propertyDocument->reset();
  DisplayName.clear();
}

void KorvaEnclosure::applyBridgeRecord(const EncIdentData& record) {
  EncType = record.EncType;
  EncVersion = record.EncVersion;
  EncName = record.EncName;
  EncOptId = record.EncOptId;
  options = record.Options;
  SerialNumber = record.SerialNumber;
  BusNumber = record.BusNumber;
  DevNumber = record.DevNumber;
  UserData = record.UserData;
  MaxNettoSize = record.MaxNettoSize;
  PhysByteOffset = record.PhysByteOffset;
  DisplayName = record.Name;
  busCount = 1;
}

void KorvaEnclosure::addVocabularyOptions(const EnclosureOptionTable& table) {
  for (const EnclosureOptionDef& def : table.options) {
    bool present = std::any_of(options.begin(), options.end(), [&](const EncOption& o) { return o.type == def.code; });
    if (!present) options.push_back(EncOption{def.code, def.defaultValue, {}});
  }
}

// --- manager ------------------------------------------------------------

KorvaEnclosureMgr::KorvaEnclosureMgr() { resetEnclosures(); }

void KorvaEnclosureMgr::resetEnclosures() {
  enclosures.assign(kEnclosureEntries, KorvaEnclosure{});
  for (KorvaEnclosure& e : enclosures) e.reset(false);
}

KorvaEnclosure& KorvaEnclosureMgr::getEnclosure(std::size_t index) {
  return index < enclosures.size() ? enclosures[index] : staticEmptyEntry();
}

int KorvaEnclosureMgr::enumerateBridges(int& count, const std::uint8_t* image, std::size_t length) {
  ::enumerateBridges(count, image, length);
  return 0;
}

int KorvaEnclosureMgr::runBridgeUpdater() { return ::runBridgeUpdater(); }

bool KorvaEnclosureMgr::loadIdentificationImage(const std::uint16_t* words, std::size_t count) {
  EncIdentData record;
  if (decodeBridgeEEPROM(words, count, &record) != 0) return false;
  KorvaEnclosure entry;
  entry.applyBridgeRecord(record);
  getEnclosure(0) = entry;
  return true;
}

int KorvaEnclosureMgr::setNoIdentificationEnclosure() {
  KorvaEnclosure& first = getEnclosure(0);
  first.reset(true);
  first.applyBridgeRecord(EncIdentData{});
  first.UserSlotCnt = 0;
  first.EncName = kEncNameNoSource;
  return 0;
}

int KorvaEnclosureMgr::enumerateEnclosures() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "enumerateEnclosures");
  mTreeRoot = std::make_shared<PciNode>();
  buildPciTree(*mTreeRoot);
  if (isLogWritten(LogDeveloperDebug)) {
    pugi::xml_document doc;
    korva_enc::toXML(*mTreeRoot, doc.append_child("PciNode"));
    std::string text;
    struct Writer : pugi::xml_writer {
      std::string* out;
      void write(const void* data, std::size_t size) override { out->append(static_cast<const char*>(data), size); }
    } writer;
    writer.out = &text;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "EnumerateEnclosures std::string mTreeRoot->toXML() = '{}',", text);
  }
  const std::size_t controllers = korva_enc::countMatching(*mTreeRoot, kControllerVendorId, kControllerDeviceId);
  korva_enc::sortChildren(*mTreeRoot);
  korva_enc::WalkResult walk;
  korva_enc::HandlePciTreeNode(*mTreeRoot, walk, false);
  // Entries 0..63 hold found enclosures; more walk enclosures than that
  // have no entry to go to.
  if (walk.size() > kBridgeScanEntries) {
    KORVA_TRACE_LOG(trace, LogOnWarning, "{} enclosures found, only the first {} are kept", walk.size(),
                    kBridgeScanEntries);
    walk.resize(kBridgeScanEntries);
  }
  auto addAllBuses = [&](KorvaEnclosure& entry) {
    std::int32_t locations = 0;
    for (const auto& enclosure : walk)
      for (const korva_enc::PciLocation& l : enclosure) {
        entry.addPciBus(l.busNo);
        ++locations;
      }
    return locations;
  };

  if (controllers == 0) {
    std::vector<KorvaEnclosure> bridgesRead(kBridgeScanEntries);
    korva_enc::_GetEnclosuresData(bridgesRead.data(), bridgesRead.size());
    if (!mergeToSingleEnclosure || walk.size() == 1) {
      // Only bridge records that were read are matched: at most the 64 of
      // the temporary list, whatever the count says.
      const std::size_t candidates = std::min(enclosureCount, bridgesRead.size());
      for (std::size_t t = 0; t < walk.size(); ++t) {
        KorvaEnclosure& target = getEnclosure(t);
        const korva_enc::PciLocation& l0 = walk[t].front();
        if (static_cast<std::int32_t>(l0.devNo) == -1) continue;
        std::size_t j = 0;
        while (j < candidates && !(bridgesRead[j].BusNumber == static_cast<std::int32_t>(l0.busNo) &&
                                   bridgesRead[j].DevNumber == static_cast<std::int32_t>(l0.devNo)))
          ++j;
        if (j < candidates) {
          target = bridgesRead[j];
          target.EncFamily = l0.knownBoundary ? 1 : 0;
        } else {
          KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                          "No matching enclosure found. Create new enclosure. uint32 mTmpList[0].getDeviceNo() = {}, "
                          "uint32 pTmpEnc.getPCIVendorId() = 0x{:08X}, uint32 pTmpEnc.getPCIDeviceId() = 0x{:08X},",
                          l0.getDeviceNo(), l0.vendorId, l0.deviceId);
          target.reset(l0.knownBoundary != 0);
          target.EncFamily = l0.knownBoundary;
          target.DevNumber = static_cast<std::int32_t>(l0.devNo);
        }
        target.pciVendorId = l0.vendorId;
        target.pciDeviceId = l0.deviceId;
        for (const korva_enc::PciLocation& l : walk[t]) target.addPciBus(l.busNo);
        target.busCount = static_cast<std::int32_t>(walk[t].size());
      }
      enclosureCount = walk.size();
    } else if (walk.size() > 1) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Merging to single enclosure instance requested");
      KorvaEnclosure& first = getEnclosure(0);
      const korva_enc::PciLocation& l0 = walk.front().front();
      first.reset(l0.knownBoundary != 0);
      first.DevNumber = static_cast<std::int32_t>(l0.devNo);
      first.pciVendorId = l0.vendorId;
      first.pciDeviceId = l0.deviceId;
      first.busCount = addAllBuses(first);
      enclosureCount = 1;
    }
    if (walk.empty()) enclosureCount = 0;
  } else if (!walk.empty()) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Merging to single enclosure instance requested");
    KorvaEnclosure& first = getEnclosure(0);
    first.reset(true);
    first.EncName = kEncNameControllerBased;
    first.EncFamily = 2;
    first.DisplayName = "VEMA3-UNKNOWN";
    first.UserSlotCnt = static_cast<std::int32_t>(4 * controllers);
    first.Controller = static_cast<std::int32_t>(controllers);
    const korva_enc::PciLocation& l0 = walk.front().front();
    first.DevNumber = static_cast<std::int32_t>(l0.devNo);
    first.pciVendorId = l0.vendorId;
    first.pciDeviceId = l0.deviceId;
    addAllBuses(first);
    first.busCount = 0;
    enclosureCount = 1;
  }
  mTreeRoot.reset();
  return 0;
}

int KorvaEnclosureMgr::findEnclosureOfPciLocation(std::uint32_t bus) {
  for (std::size_t i = 0; i < enclosureCount; ++i)
    if (getEnclosure(i).hasPciBus(bus)) return static_cast<int>(i);
  return -1;
}

int KorvaEnclosureMgr::applyEnclosureInfoXML(std::size_t index, std::shared_ptr<pugi::xml_document> document) {
  if (!document) return -1;
  if (index != kDemoEnclosure && index >= enclosureCount) return -1;
  KorvaEnclosure& entry = getEnclosure(index);
  entry.propertyDocument = document;
  pugi::xml_node info = document->document_element().child("EnclosureInfo");
  if (pugi::xml_node sync = info.child("Sync")) entry.Sync = syncCodeFromName(sync.text().get());
  if (pugi::xml_node offset = info.child("SlotNoOffset")) entry.SlotNoOffset = decimalOr(offset, 1);
  entry.StarHubSlot = decimalOr(info.child("StarHubSlot"), 2);
  return 0;
}

std::shared_ptr<pugi::xml_document> KorvaEnclosureMgr::getEnclosurePropertyDocument(std::size_t index) {
  return getEnclosure(index).propertyDocument;
}

std::int32_t KorvaEnclosureMgr::getStarHubSlotIndex(std::size_t index) {
  const KorvaEnclosure& e = getEnclosure(index);
  return e.StarHubSlot - e.SlotNoOffset;
}

void KorvaEnclosureMgr::clearSlotFlags() {
  for (std::size_t i = 0; i < enclosureCount; ++i) getEnclosure(i).slotFlags.fill(0);
}

const EnclosureOptionTable* KorvaEnclosureMgr::findOptionTable(std::int32_t encType, std::int32_t encVersion) const {
  for (const EnclosureOptionTable& t : optionVocabulary)
    if (t.EncType == encType && t.EncVersion == encVersion) return &t;
  return nullptr;
}

const EnclosureOptionTable* KorvaEnclosureMgr::findOptionTable(std::size_t index) {
  const KorvaEnclosure& e = getEnclosure(index);
  return findOptionTable(e.EncType, e.EncVersion);
}

std::int32_t KorvaEnclosureMgr::getOptionCodeByName(std::int32_t encType, std::int32_t encVersion,
                                                    const std::string& name) const {
  if (const EnclosureOptionTable* t = findOptionTable(encType, encVersion))
    for (const EnclosureOptionDef& d : t->options)
      if (equalNoCase(d.name, name)) return d.code;
  return kEncOptionInvalid;
}

std::int32_t KorvaEnclosureMgr::getOptionCodeByName(std::size_t index, const std::string& name) {
  const KorvaEnclosure& e = getEnclosure(index);
  return getOptionCodeByName(e.EncType, e.EncVersion, name);
}

std::string KorvaEnclosureMgr::getOptionName(std::size_t index, std::int32_t code) {
  if (const EnclosureOptionTable* t = findOptionTable(index))
    for (const EnclosureOptionDef& d : t->options)
      if (d.code == code) return d.name;
  return "Unknown";
}

std::int32_t KorvaEnclosureMgr::getOptionValueCodeByName(std::int32_t encType, std::int32_t encVersion,
                                                         std::int32_t code, const std::string& valueName) const {
  const EnclosureOptionTable* t = findOptionTable(encType, encVersion);
  if (!t) return 0;
  for (const EnclosureOptionDef& d : t->options) {
    if (d.code != code) continue;
    for (const auto& [value, name] : d.values)
      if (equalNoCase(name, valueName)) return value;
    return 0;
  }
  return 0;
}

std::string KorvaEnclosureMgr::getOptionValueName(std::size_t index, std::int32_t code, std::int32_t valueCode) {
  if (const EnclosureOptionTable* t = findOptionTable(index))
    for (const EnclosureOptionDef& d : t->options) {
      if (d.code != code) continue;
      for (const auto& [value, name] : d.values)
        if (value == valueCode) return name;
      break;
    }
  return "Unknown";
}

// --- singleton ----------------------------------------------------------

KorvaEnclosureMgr& getEnclosureMgr() { return uni::Singleton<KorvaEnclosureMgr>::getInstance(); }
void createEnclosureMgr() { uni::Singleton<KorvaEnclosureMgr>::createInstance(); }
void releaseEnclosureMgr() { uni::Singleton<KorvaEnclosureMgr>::releaseInstance(); }
bool enclosureMgrExists() { return uni::Singleton<KorvaEnclosureMgr>::exists(); }

// --- walk and enclosure data --------------------------------------------

namespace korva_enc {

void addChild(PciNode& parent, std::shared_ptr<PciNode> child) {
  child->parent = &parent;
  parent.children.push_back(std::move(child));
}

std::size_t countMatching(const PciNode& node, std::uint32_t vendor, std::uint32_t device) {
  std::size_t n = node.pci_vendor_id == vendor && node.pci_device_id == device ? 1 : 0;
  for (const auto& child : node.children) n += countMatching(*child, vendor, device);
  return n;
}

void sortChildren(PciNode& node) {
  if (node.children.size() >= 2)
    std::stable_sort(node.children.begin(), node.children.end(),
                     [](const auto& a, const auto& b) { return a->dev_no < b->dev_no; });
  for (auto& child : node.children) sortChildren(*child);
}

void toXML(const PciNode& node, pugi::xml_node element) {
  char hex[16];
  element.append_attribute("bus_no") = node.bus_no;
  element.append_attribute("dev_no") = node.dev_no;
  element.append_attribute("func_no") = node.func_no;
  std::snprintf(hex, sizeof hex, "%x", node.pci_vendor_id);
  element.append_attribute("pci_vendor_id") = hex;
  std::snprintf(hex, sizeof hex, "%x", node.pci_device_id);
  element.append_attribute("pci_device_id") = hex;
  element.append_child("IsBoard").text() = node.IsBoard ? "yes" : "no";
  element.append_child("HasBoard").text() = node.HasBoard ? "yes" : "no";
  element.append_child("IsKnownBoundary").text() = node.IsKnownBoundary ? "yes" : "no";
  for (const auto& child : node.children) toXML(*child, element.append_child(child->IsBoard ? "KORVA" : "PciNode"));
}

void HandlePciTreeNode(const PciNode& node, WalkResult& walk, bool InEnclosure) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "HandlePciTreeNode");
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "HandlePciTreeNode started: InEnclosure= bool InEnclosure = {},",
                  InEnclosure ? "true" : "false");
  const PciLocation here{node.bus_no,        node.dev_no,
                         node.func_no,       node.pci_vendor_id,
                         node.pci_device_id, static_cast<std::uint8_t>(node.IsKnownBoundary ? 1 : 0)};
  bool inside = InEnclosure;
  if ((node.HasBoard || node.IsKnownBoundary) && !InEnclosure) {
    walk.push_back({here});
    KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                    "created new enclosure  uint32 Node->getPCIVendorId() = 0x{:08X}, uint32 "
                    "Node->getPCIDeviceId() = 0x{:08X},",
                    node.getPCIVendorId(), node.getPCIDeviceId());
    inside = true;
  } else if (InEnclosure && !walk.empty()) {
    auto& last = walk.back();
    if (std::none_of(last.begin(), last.end(), [&](const PciLocation& l) { return l.busNo == node.bus_no; })) {
      last.push_back(here);
      KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                      "reused last enclosure  uint32 Node->getPCIVendorId() = 0x{:08X}, uint32 "
                      "Node->getPCIDeviceId() = 0x{:08X},",
                      node.getPCIVendorId(), node.getPCIDeviceId());
    }
  }
  for (const auto& child : node.children) HandlePciTreeNode(*child, walk, inside);
}

int _GetEnclosuresData(KorvaEnclosure* enclosures, std::size_t count) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "korva_enc::_GetEnclosuresData");
  for (std::size_t i = 0; i < count; ++i) {
    enclosures[i].SetEncHandle(static_cast<std::int32_t>(i));
    int result = GetSingleEnclosureData(enclosures[i]);
    if (result < 0) KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(result));
    if (result > 0) KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(result));
  }
  return 0;
}

int GetSingleEnclosureData(KorvaEnclosure& enclosure) {
  korva_trace::EnclosureObjectTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "korva_enc::GetSingleEnclosureData",
                                          &enclosure);
  EncIdentData record;
  const std::int32_t handle = enclosure.GetEncHandle();
  if (getBridgeRecord(handle, &record) != 0) {
    KORVA_TRACE_LOG(trace, LogOnError, "Failed to get data from enclosure no.  int Enclosure->GetEncHandle() = {},",
                    handle);
    return ERR_INTERNAL_ERROR;
  }
  if (record.BusNumber == -1 || record.DevNumber == -1) {
    KORVA_TRACE_LOG(trace, LogOnError, "Driver access failure for enclosure no.  int Enclosure->GetEncHandle() = {},",
                    handle);
    return ERR_INTERNAL_ERROR;
  }
  if (record.EncName == kEncNameUnread)
    KORVA_TRACE_LOG(trace, LogOnError, "EEPROM data invalid for enclosure no.  int Enclosure->GetEncHandle() = {},",
                    handle);
  enclosure.applyBridgeRecord(record);
  return 0;
}

void applyEncIdentDataXML(KorvaEnclosure& enclosure, const pugi::xml_node& element) {
  enclosure.DisplayName = element.attribute("Name").as_string();
  enclosure.EncName = hexOr(element.child_value("EncName"), 0);
  enclosure.options.clear();
  for (pugi::xml_node o : element.child("Options").children("EncOption")) {
    EncOption option;
    option.type = encOptionCodeFromName(o.attribute("Name").as_string());
    option.value = decimalOr(o.child("Value"), 0);
    option.words = {static_cast<std::uint16_t>(decimalOr(o.child("Array").child("A"), 0))};
    enclosure.options.push_back(option);
  }
  enclosure.EncType = decimalOr(element.child("EncType"), 0);
  enclosure.EncVersion = decimalOr(element.child("EncVersion"), 0);
  enclosure.BusNumber = decimalOr(element.child("BusNumber"), 0);
  enclosure.DevNumber = decimalOr(element.child("DevNumber"), 0);
  pugi::xml_node detail = element.child("E2PromDetail");
  long long v = 0;
  enclosure.MaxNettoSize =
      parseLong(detail.attribute("MaxNettoSize").value(), 10, v) ? static_cast<std::uint32_t>(v) : 0;
  enclosure.PhysByteOffset =
      parseLong(detail.attribute("PhysByteOffset").value(), 10, v) ? static_cast<std::uint32_t>(v) : 0;
  enclosure.SerialNumber = hexOr(element.child_value("SerialNumber"), 0);
}

}  // namespace korva_enc
