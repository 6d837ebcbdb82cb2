// What the board object's description, property, bring-up and EEPROM
// operations need of the rest of the library: the init function table, the
// board listing and property document builders, the property model, the
// simulator reset, the connector block and microcontroller access, the TEDS
// reads and the EEPROM managers. Each owning part installs its service when
// the library starts; a missing service gives the fallback documented at
// each member, never a fake success.
#pragma once
#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Prop {
class Board;
}
namespace xk27r {
class XK27RAccess;
}
namespace mcu_access {
class IfMCUAccess;
}

// The storage behind a board's EEPROM manager.
enum class E2PromAccessKind {
  I2C24LCXX,    // I2C EEPROM of the board
  AvalonFlash,  // flash behind the FPGA, per board index
  File,         // a file per board index
  Sim,          // simulated
};

class IfE2PromAccess {
 public:
  virtual ~IfE2PromAccess() = default;
  virtual E2PromAccessKind kind() const = 0;
  virtual std::uint32_t writeErrorCount() const = 0;
};

// The board's EEPROM manager: one storage access at a time, the image with
// its raw streams.
class IfE2PromManager {
 public:
  virtual ~IfE2PromManager() = default;
  virtual void init(int board, std::shared_ptr<IfE2PromAccess> access) = 0;
  virtual std::shared_ptr<IfE2PromAccess> access() const = 0;
  // 1 or 2.
  virtual int headerVersion() const = 0;
  virtual void setSerialNumber(const std::string& serial) = 0;
  virtual bool compressRawStream(int stream) = 0;
  virtual bool compressAllRawStreams() = 0;
  // Writes and commits; true on success.
  virtual bool writeRawStream(int stream) = 0;
  virtual bool writeImage() = 0;
};

// Turns the EEPROM XML documents into the manager's image.
class IfE2PromXMLDataMgr {
 public:
  virtual ~IfE2PromXMLDataMgr() = default;
  // False on failure or when already attached.
  virtual bool attach(IfE2PromManager& manager) = 0;
  virtual int preferredHeaderVersion() const = 0;
  virtual bool selectHeaderVersion(int version) = 0;
  virtual bool setBaseDocument(std::shared_ptr<pugi::xml_document> document) = 0;
  virtual bool setSelfCalDocument(std::shared_ptr<pugi::xml_document> document) = 0;
  virtual bool isStreamReady(int stream) const = 0;
  virtual bool allStreamsReady() const = 0;
};

// A counter signal-source section of the property model.
struct CounterSignalSourceInfo {
  std::string name;
  bool hasThreshold = false;
  bool hasReTrigger = false;
};

// The default of a shared-channel property, as the model keeps it.
struct PropertyDefaultValue {
  enum Kind { Text, Signed, Unsigned, Floating, Other } kind = Other;
  std::string text;
  std::int64_t signedValue = 0;
  std::uint64_t unsignedValue = 0;
  double floatingValue = 0.0;
};

struct SharedChannelPropertyInfo {
  std::string name;
  std::optional<PropertyDefaultValue> defaultValue;
};

struct SharedChannelSectionInfo {
  std::string name;
  std::vector<SharedChannelPropertyInfo> properties;
};

// One enumerated property of a TEDS template description.
struct TedsEnumeratedProperty {
  std::string name;
  std::vector<std::string> entries;
};

struct TedsTemplateEntry {
  std::vector<TedsEnumeratedProperty> enumeratedProperties;
};

struct BoardDescriptionServices {
  // getInitFunc: the init function of a name, empty when unknown. Missing:
  // every name is unknown.
  std::function<std::function<int(int board)>(const std::string& name, const std::string& displayName)> initFunction;

  // Loads the board listing document when it is not loaded yet. Missing:
  // nothing is loaded.
  std::function<void()> ensureBoardListing;
  // ProcessBoardListing_Merge and GenerateBoardPropertyXML. Missing: the
  // board gets no document.
  std::function<std::shared_ptr<pugi::xml_document>(int board)> mergeBoardListing;
  std::function<std::shared_ptr<pugi::xml_document>(int board, int enclosure)> generatePropertyDocument;
  // The TEDS listing document, or null. Missing: null.
  std::function<std::shared_ptr<pugi::xml_document>()> tedsListing;

  // The property model. A missing makePropertyModel or
  // readPropertyDocument makes processing answer 100010 without model.
  std::function<std::shared_ptr<Prop::Board>(int board)> makePropertyModel;
  // ProcessBoardPropertyXML: 0, a positive error or a negative warning.
  std::function<int(pugi::xml_node root, Prop::Board& model)> readPropertyDocument;
  // Missing: no sections.
  std::function<std::vector<CounterSignalSourceInfo>(const Prop::Board& model)> counterSignalSources;
  std::function<std::vector<SharedChannelSectionInfo>(const Prop::Board& model)> sharedChannelSections;
  // The text of a setting (name compared without regard to case) of the
  // board-level property `property` of section `section`; empty when there
  // is no such property or setting. Missing: no setting.
  std::function<std::optional<std::string>(const Prop::Board& model, const std::string& section,
                                           const std::string& property, const std::string& setting)>
      boardPropertySetting;

  // sim::KorvaSystemSim::resetBoard and resetBoardRegisters. Missing: the
  // reload throws "Singleton not instantiated", as without the simulator.
  std::function<void(int board)> resetSimulatedBoard;

  // xk27r::XK27RAccess::detectDevice and getDeviceXML. Missing: nothing
  // detected.
  std::function<bool(xk27r::XK27RAccess& access, int mode)> detectConnectorBlock;
  std::function<std::string(xk27r::XK27RAccess& access)> connectorBlockDeviceXML;
  // mcu_access::MCUAccessStm32::readData: 0 on success. Missing: the read
  // fails.
  std::function<int(mcu_access::IfMCUAccess& access, std::uint32_t address, std::uint8_t* bytes,
                    std::uint32_t count)>
      readMcuData;

  // InternalGetParamStruct_str (target, item, out value). Missing: 100010.
  std::function<int(const std::string& target, const std::string& item, std::string& value)> getParamStruct;
  // The TEDS parser manager: true when it exists. Missing: it does not.
  std::function<bool()> tedsParserAvailable;
  // teds::findTemplateEntry. Missing: no template.
  std::function<std::optional<TedsTemplateEntry>(int manufacturer, int number)> findTemplateEntry;

  // The feature-bit handler's split of a feature set for an FPGA type.
  // Missing: the feature set is kept as it is.
  std::function<std::uint32_t(std::uint32_t fpgaType, std::uint32_t featureSet)> splitFeatureSet;

  // The EEPROM manager of a new board object, the storage accesses and the
  // XML data manager. Missing: no manager, no access, no data manager.
  std::function<std::shared_ptr<IfE2PromManager>()> makeE2PromManager;
  std::function<std::shared_ptr<IfE2PromAccess>(E2PromAccessKind kind, int board, const std::string& path)>
      makeE2PromAccess;
  std::function<std::shared_ptr<IfE2PromXMLDataMgr>()> makeE2PromXMLDataMgr;
};

// Replaces the installed services (empty members are missing services).
void installBoardDescriptionServices(BoardDescriptionServices services);
// A copy of the installed services.
BoardDescriptionServices boardDescriptionServices();
