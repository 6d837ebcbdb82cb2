// The enclosure manager: one entry per enclosure (chassis) with its
// identification, the PCI buses that belong to it and its description
// document, built at driver start from the PCI tree and the bridge list,
// and the option vocabulary of the enclosure listing.
//
// Entries 0..63 are found enclosures, entry 64 is the demonstration
// enclosure; every index from 65 on reads and writes one static empty entry.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "DeviceEnum.h"
#include "EncIdentData.h"

inline constexpr std::size_t kEnclosureEntries = 65;
inline constexpr std::uint32_t kDemoEnclosure = 64;
inline constexpr std::size_t kBridgeScanEntries = 64;  // bridge records looked at per walk

inline constexpr std::uint32_t kEncNameNoEntry = 0xFFFFFFF0u;   // reset without identification
inline constexpr std::uint32_t kEncNameNoSource = 0xFFFFFFF1u;  // machine without identification source
inline constexpr std::uint32_t kEncNameControllerBased = 0x01040899u;
inline constexpr std::uint32_t kControllerVendorId = 0x1172;
inline constexpr std::uint32_t kControllerDeviceId = 0x0DE6;

// The "Sync" keywords: "NONE" 1, "SYNC" 2, "IRIG" 3, "PTP" 4 and the two
// markers.
inline constexpr std::int32_t kParamNotKnown = 0x7FFFF800;
inline constexpr std::int32_t kParamNotUsed = 0x7FFFFC00;
// The code of a name (case-insensitive); kParamNotKnown for others.
std::int32_t syncCodeFromName(const std::string& name);
// The name of a code; empty for a code without one.
std::string syncNameFromCode(std::int32_t code);

struct EnclosureOptionDef {
  std::int32_t code = 0;
  std::string name;
  std::int32_t defaultValue = 0;
  std::vector<std::pair<std::int32_t, std::string>> values;  // value code, name
};

struct EnclosureOptionTable {
  std::int32_t EncType = 0;
  std::int32_t EncVersion = 0;
  std::vector<EnclosureOptionDef> options;
};

class KorvaEnclosure {
 public:
  std::uint32_t getPCIVendorId() const { return pciVendorId; }
  std::uint32_t getPCIDeviceId() const { return pciDeviceId; }
  std::int32_t GetEncHandle() const { return EncHandle; }
  void SetEncHandle(std::int32_t handle) { EncHandle = handle; }
  void addPciBus(std::uint32_t bus) { pciBuses.insert(bus); }
  bool hasPciBus(std::uint32_t bus) const { return pciBuses.count(bus) != 0; }
  std::uint8_t getSlotFlag(std::uint32_t i) const { return i < slotFlags.size() ? slotFlags[i] : 0; }
  void setSlotFlag(std::uint32_t i, std::uint8_t v) {
    if (i < slotFlags.size()) slotFlags[i] = v;
  }

  // Identification back to defaults: EncName 0x01FFFFF0 with the flag, else
  // 0xFFFFFFF0. Location, slots, user data and storage kind stay.
  void reset(bool withIdentificationDefault);
  void applyBridgeRecord(const EncIdentData& record);
  // Appends, with its default value, every option of the table the entry
  // lacks.
  void addVocabularyOptions(const EnclosureOptionTable& table);

  std::uint32_t pciVendorId = 0;
  std::uint32_t pciDeviceId = 0;
  std::int32_t busCount = 0;
  std::set<std::uint32_t> pciBuses;
  std::int32_t BusNumber = 0;
  std::int32_t DevNumber = 0;
  std::uint32_t EncName = 0;
  std::uint32_t EncOptId = 0;
  std::int32_t EncType = 0;
  std::int32_t EncVersion = 0;
  std::vector<EncOption> options;
  std::uint32_t MaxNettoSize = kImageBytes;
  std::uint32_t PhysByteOffset = 0;
  std::uint32_t SerialNumber = 0;
  std::int32_t Sync = 0;
  std::int32_t SlotNoOffset = 0;
  std::int32_t StarHubSlot = 0;
  std::int32_t UserSlotCnt = 0;
  std::int32_t Controller = 0;
  std::array<std::uint8_t, 32> slotFlags{};
  std::shared_ptr<pugi::xml_document> propertyDocument;  // shared on copy
  std::string UserData;
  std::int32_t EncHandle = 0;
  std::string DisplayName;
  std::int32_t EncFamily = 0;  // 0/3 registry or file, 1 bridge, 2/4 controller board
};

class KorvaEnclosureMgr {
 public:
  KorvaEnclosureMgr();
  virtual ~KorvaEnclosureMgr() = default;

  void resetEnclosures();
  KorvaEnclosure& getEnclosure(std::size_t index);
  std::size_t getEnclosureCount() const { return enclosureCount; }
  void setEnclosureCount(std::size_t count) { enclosureCount = count; }
  bool isValidEnclosure(std::uint32_t index) const { return index == kDemoEnclosure || index < enclosureCount; }
  std::int32_t getEnumerationMode() const { return enumerationMode; }
  void setEnumerationMode(std::int32_t mode) { enumerationMode = mode; }
  void setMergeToSingleEnclosure(bool merge) { mergeToSingleEnclosure = merge; }
  bool getMergeToSingleEnclosure() const { return mergeToSingleEnclosure; }

  int enumerateBridges(int& count, const std::uint8_t* image = nullptr, std::size_t length = 0);
  int runBridgeUpdater();
  bool loadIdentificationImage(const std::uint16_t* words, std::size_t count);
  int setNoIdentificationEnclosure();
  int enumerateEnclosures();
  int findEnclosureOfPciLocation(std::uint32_t bus);
  int applyEnclosureInfoXML(std::size_t index, std::shared_ptr<pugi::xml_document> document);
  std::shared_ptr<pugi::xml_document> getEnclosurePropertyDocument(std::size_t index);
  std::int32_t getStarHubSlotIndex(std::size_t index);
  void clearSlotFlags();

  void setOptionVocabulary(const std::vector<EnclosureOptionTable>& tables) { optionVocabulary = tables; }
  const EnclosureOptionTable* findOptionTable(std::size_t index);
  const EnclosureOptionTable* findOptionTable(std::int32_t encType, std::int32_t encVersion) const;
  std::int32_t getOptionCodeByName(std::size_t index, const std::string& name);
  std::int32_t getOptionCodeByName(std::int32_t encType, std::int32_t encVersion, const std::string& name) const;
  std::string getOptionName(std::size_t index, std::int32_t code);
  std::int32_t getOptionValueCodeByName(std::int32_t encType, std::int32_t encVersion, std::int32_t code,
                                        const std::string& valueName) const;
  std::string getOptionValueName(std::size_t index, std::int32_t code, std::int32_t valueCode);

 private:
  std::vector<KorvaEnclosure> enclosures;
  std::size_t enclosureCount = 0;
  std::vector<EnclosureOptionTable> optionVocabulary;
  bool mergeToSingleEnclosure = false;
  std::int32_t enumerationMode = 0;
  std::shared_ptr<PciNode> mTreeRoot;
};

// The manager singleton; getEnclosureMgr throws "Singleton not
// instantiated" when there is none.
KorvaEnclosureMgr& getEnclosureMgr();
void createEnclosureMgr();
void releaseEnclosureMgr();
bool enclosureMgrExists();

namespace korva_enc {

// One location of a walk enclosure.
struct PciLocation {
  std::uint32_t busNo = 0;
  std::uint32_t devNo = 0;
  std::uint32_t funcNo = 0;
  std::uint32_t vendorId = 0;
  std::uint32_t deviceId = 0;
  std::uint8_t knownBoundary = 0;
  std::uint32_t getDeviceNo() const { return devNo; }
};
// The walk's enclosures; the first location of each started it.
using WalkResult = std::vector<std::vector<PciLocation>>;

void HandlePciTreeNode(const PciNode& node, WalkResult& walk, bool InEnclosure);
// PciNode operations of the walk.
void addChild(PciNode& parent, std::shared_ptr<PciNode> child);
std::size_t countMatching(const PciNode& node, std::uint32_t vendor, std::uint32_t device);
void sortChildren(PciNode& node);
void toXML(const PciNode& node, pugi::xml_node element);

int _GetEnclosuresData(KorvaEnclosure* enclosures, std::size_t count);
int GetSingleEnclosureData(KorvaEnclosure& enclosure);
// Reads an EncIdentData element into an entry.
void applyEncIdentDataXML(KorvaEnclosure& enclosure, const pugi::xml_node& element);

}  // namespace korva_enc
