// The one object behind the explorer's view of the hardware: the local
// node (the device library on this computer), the command layers the
// explorer's actions leave through, the API configuration editor, the
// listings the device library answers with and the three system trees
// "Local System", "Demo System" and "Remote System".
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exq/board_firmware_status.h"
#include "exq/channel_modules.h"
#include "exq/listing_readers.h"
#include "exq/model_pickers.h"
#include "exq/system_tree_item.h"

namespace korvanet_api {
class KORVANetClientNode;
class KORVANetLocalClientNode;
}  // namespace korvanet_api

namespace exq {

class KorvaCfgHandler;
class KorvaNodeUtilWrapper;
class VxEnclosureOptionMgr;
struct KORVANode;
struct LoggerSettings;

// Results of the model's own.
namespace model_result {
// The device library could not be loaded.
inline constexpr std::int32_t kLibraryNotLoaded = 2;
// The local hardware cannot be used: another program holds it, or its
// boards would not open.
inline constexpr std::int32_t kHardwareUnusable = 10;
// A configuration document could not be written.
inline constexpr std::int32_t kSaveFailed = 1001;
// A demo file could not be read or applied.
inline constexpr std::int32_t kLoadFailed = 1002;
// Of the system to import, no board could be made in the demo system.
inline constexpr std::int32_t kNothingToImport = 1003;
// A part of the model that is not built yet.
inline constexpr std::int32_t kPending = 100011;
}  // namespace model_result

// What the main window and the dialogs reach the model through: every
// maintenance action, listing and tree rebuild they start. Most operations
// forward to the current-system command layer (the local node, or the node
// the user selected) and answer its code.
class IfSystemModel {
 public:
  virtual ~IfSystemModel() = default;
  virtual bool hasExtendedFeatures() const = 0;
  // Reads the board of a board or controller item again and puts it back
  // in its place, its report rows replaced where they stood.
  virtual std::int32_t refreshBoardItem(const SystemTreeItemPtr& item) = 0;
  // Sent to the held node also while not attached; 5000 without one.
  virtual std::int32_t reinitBoard(std::int32_t board) = 0;
  virtual std::int32_t backupBaseEeprom(std::int32_t board, const std::string& folder) = 0;
  virtual std::int32_t backupConEeprom(std::int32_t board, const std::string& folder) = 0;
  virtual std::int32_t restoreBaseEeprom(std::int32_t board, const std::string& backupText) = 0;
  virtual std::int32_t restoreConEeprom(std::int32_t board, const std::string& backupText) = 0;
  // From the board's own backup copy; 5000 when not attached.
  virtual std::int32_t restoreBaseEepromBackup(std::int32_t board) = 0;
  virtual std::int32_t restoreConEepromBackup(std::int32_t board) = 0;
  virtual std::int32_t readRegBar1(std::int32_t board, std::int32_t& value) = 0;
  virtual std::int32_t setFirmwareWriteProtect(std::int32_t board, bool protect) = 0;
  virtual std::int32_t eraseBaseEeprom(std::int32_t board) = 0;
  virtual std::int32_t writeBaseEeprom(std::int32_t board, std::string serial, std::string ignored, std::string model,
                                       std::string version) = 0;
  virtual std::int32_t writeConEeprom(std::int32_t board, std::string serial, std::string ignored, std::string model,
                                      std::string version) = 0;
  virtual std::int32_t eraseDeviceEeprom(std::int32_t board) = 0;
  virtual std::int32_t writePeripheralEeprom(std::int32_t board, std::string serial, std::string ignored,
                                             std::string model, std::string version) = 0;
  virtual std::int32_t baseFirmwareUpdate(const SystemTreeItemPtr& item, std::string request) = 0;
  virtual std::int32_t firmwareUpdate(const SystemTreeItemPtr& item, std::string request) = 0;
  // 1000, the list kept, when the node's list is not XML.
  virtual std::int32_t getFirmwareFiles(std::vector<std::string>& files) = 0;
  virtual std::int32_t readBaseEeprom(std::int32_t board, std::string& name, std::string& model, std::string& version,
                                      std::string& serial, bool& fromEeprom) = 0;
  virtual std::int32_t readConEeprom(std::int32_t board, std::string& name, std::string& model, std::string& version,
                                     std::string& serial, bool& fromEeprom) = 0;
  virtual std::int32_t readDeviceEeprom(std::int32_t board, std::string& displayName, std::string& model,
                                        std::string& version, std::string& serial, bool& notSimulated) = 0;
  virtual const std::vector<EepromListingEntry>& getBaseEepromEntries() const = 0;
  virtual const std::vector<EepromListingEntry>& getConEepromEntries() const = 0;
  virtual const std::vector<PeripheralEntry>& getPeripheralEntries() const = 0;
  virtual std::int32_t hardwareCheck(std::int32_t board, std::string request) = 0;
  virtual std::int32_t amplifierOffset(std::int32_t board) = 0;
  virtual std::int32_t virtualBoardSelfTest(std::string request) = 0;
  virtual std::int32_t selfjustage(std::int32_t board) = 0;
  virtual std::int32_t threeWireLineResistance(std::int32_t board) = 0;
  virtual std::int32_t resetSelfCal(std::int32_t board) = 0;
  virtual std::int32_t resetSelfCalAll(std::int32_t count) = 0;
  virtual std::int32_t getHardwareCheckResult(std::int32_t board, std::string& text) = 0;
  virtual std::int32_t getVirtualBoardHardwareCheck(std::string& text) = 0;
  virtual std::int32_t getAiHardwareCheckResult(std::int32_t board, std::string& text) = 0;
  virtual std::int32_t getAmplifierOffsetResult(std::int32_t board, std::string& text) = 0;
  virtual std::int32_t getSelfjustageResult(std::int32_t board, std::string& text) = 0;
  virtual std::int32_t getThreeWireLineResistanceResult(std::int32_t board, std::string& text) = 0;
  virtual std::int32_t getResetSelfCalResult(std::int32_t board) = 0;
  // The branch's report rows, "; " after every field, a field holding ";"
  // or a quote in quotes; 7 for another branch than 1, 2, 3 (nothing
  // written) or a failed stream.
  virtual std::int32_t writeSystemReport(std::ostream& out, std::int32_t branch, bool detailed) = 0;
  // 1001 for an empty name or a file that cannot be created.
  virtual std::int32_t saveSystemReport(std::string fileName, std::int32_t branch, bool detailed) = 0;
  // The configuration path's folder, "/" as separator.
  virtual std::string getConfigFolder() = 0;
  // The local device library's folder of saved self-test results (the one
  // the report package collects); empty when the library names none.
  virtual std::string getTestResultsFolder() = 0;
  virtual std::vector<EnclosureKeyEntry> getEnclosureKeyNames() = 0;
  virtual std::shared_ptr<VxEnclosureOptionMgr> getEnclosureOptionMgr() = 0;
  virtual std::int32_t storeEnclosureData(const SystemTreeItemPtr& item) = 0;
  virtual std::int32_t clearEnclosureData(const SystemTreeItemPtr& item) = 0;
  virtual std::shared_ptr<KorvaNodeUtilWrapper> getCommandLayer() = 0;
  // False while no remote tree was built.
  virtual bool nodeServerAtLeast4() = 0;
  // Whether the shown node's device API is 4.0 or later by its first two
  // numbers; false while no remote tree was built, and for a version text
  // that cannot be read.
  virtual bool apiVersionAtLeast() = 0;
  virtual std::string getIpAddress() = 0;
  virtual std::string getNetMask() = 0;
  virtual std::string getIpMode() = 0;
  virtual std::string getIpVersion() = 0;
};

// The folder of a configuration path: the path without its last element,
// each backslash written as "/"; empty for a path without a folder.
std::string configFolderOf(const std::string& path);

// Where a board goes in its branch.
struct BoardPlacement {
  // No valid place in an enclosure: the board goes below the root.
  bool orphan = false;
  // The slot right after the board's slot in the same enclosure.
  SystemTreeItemPtr nextSlot;
  // The item the board item replaces; null: the board is not placed.
  SystemTreeItemPtr slot;
};

// The number of the item's direct children of type 3 (boards; not
// controllers, orphans or covered slots).
std::int32_t countBoardItems(const SystemTreeItemPtr& item);

class SystemModel : public IfSystemModel {
 public:
  explicit SystemModel(bool extendedFeatures);
  // Closes the boards it opened and de-initialises the device library.
  ~SystemModel() override;
  SystemModel(const SystemModel&) = delete;
  SystemModel& operator=(const SystemModel&) = delete;

  bool hasExtendedFeatures() const override { return extendedFeatures_; }
  std::int32_t refreshBoardItem(const SystemTreeItemPtr& item) override;

  // Brings the device library up in forced simulation to read the demo
  // system, then in the user's mode to read the local hardware. 0, 2 (no
  // library), 10 (hardware unusable), 4 (no configuration path), 100 (no
  // versions), a failed initialisation's own code, or the demo tree's.
  // `demoTreeBuilt`, when given, is called on the calling thread once the
  // demo tree stands: from then on the start changes nothing in it, so it
  // may be read on other threads while the local system starts.
  std::int32_t initLocalSystem(bool simulateHardware, const std::function<void()>& demoTreeBuilt = {});
  // Whether simulated boards keep the emulated bus and settling times of
  // real ones (the library's default) or run without them. The library
  // forgets its settings at every stop, so the choice goes with every start.
  void setEmulatedTimes(bool emulated) { emulatedTimes_ = emulated; }
  bool emulatedTimes() const { return emulatedTimes_; }
  // Why the local hardware could not be taken when it is not another
  // program that holds it (the library's data folder cannot be written);
  // empty otherwise.
  const std::string& hardwareRefusal() const { return hardwareRefusal_; }
  // Mode 0: the local node; mode 1: a node of the network client, held
  // with it, so that a node the client drops lives until the model lets
  // go. The connect result, else 0.
  std::int32_t selectNode(std::shared_ptr<korvanet_api::KORVANetClientNode> node, const KORVANode* options,
                          std::int32_t mode);
  std::int32_t buildRemoteTree(KORVANode* node);
  std::int32_t clearRemoteSystem();
  LoggerSettings* getLoggerSettings() { return loggerSettings_.get(); }
  std::vector<std::string>& getPickerGroups() { return pickerGroups_; }
  std::int32_t getEnclosureProperties(std::string& text);
  // Appends; the list is not cleared first.
  std::int32_t getVersionList(std::vector<SystemVersionEntry>& list) const;
  // 1001, demo modified kept, when the document could not be written; with
  // no name and no configuration file the library named (it did not
  // start), the handler's problem() tells why.
  std::int32_t saveApiConfiguration(const std::string& fileName);
  // Nothing for an empty name; 1001 when the file could not be written.
  std::int32_t saveDemoConfiguration(const std::string& fileName);
  std::int32_t saveSystemConfiguration(const std::string& fileName);
  bool isDemoModified() const { return demoModified_; }
  void markDemoModified() { demoModified_ = true; }

  // 1 local, 2 demo, 3 remote; null for another branch.
  SystemTreeItemPtr getRootItem(std::int32_t branch) const;
  SystemTreeItemPtr getDemoRootItem() const { return getRootItem(BRANCH_SIMULATION); }
  // The hardware tree of the selected system: the remote node's while one
  // is selected, else the local one.
  SystemTreeItemPtr getSelectedRootItem() const {
    return getRootItem(currentRemoteNode_ ? BRANCH_REMOTE : BRANCH_SYSTEM);
  }

  // Rebuilds the branch from the current-system command layer's answers: 1
  // for an unknown branch (nothing changes), an enclosure's failure (the
  // root reset), else the first failed board request's code (the tree
  // kept, that board an orphan holding an error item).
  std::int32_t buildSystemTree(std::int32_t branch);
  std::int32_t buildBoard(std::int32_t board, std::int32_t branch, const SystemTreeItemPtr& root,
                          const XmlDocumentPtr& properties);
  static std::int32_t readBoardPlacement(const XmlDocumentPtr& properties, std::int32_t& enclosureId,
                                         std::int32_t& slotNumber, std::int32_t& segmentNumber);
  static BoardPlacement placeBoard(const SystemTreeItemPtr& root, std::int32_t enclosureId, std::int32_t slotNumber,
                                   std::int32_t segmentNumber);
  SystemTreeItemPtr makeBoardItem(std::int32_t board, const SystemTreeItemPtr& slot,
                                  std::pair<std::int32_t, std::int32_t> segmentAndSlot,
                                  std::pair<XmlDocumentPtr, XmlDocumentPtr> keyAndProperties,
                                  const std::vector<std::pair<std::string, std::string>>& temperatures,
                                  const std::vector<BoardFirmwareStatus>& firmware);
  std::int32_t readChannelModules(std::int32_t board, const XmlDocumentPtr& properties, ChannelModuleMap& modules);

  // The board count each branch's last build started from.
  std::int32_t getBoardCount(std::int32_t branch) const;
  const std::string& getConfigurationPath() const { return configurationPath_; }
  // The selected remote node's address texts ("0.0.0.0", "Static", "IPv4",
  // "0.0.0.0" until one is selected).
  const std::string& getNodeAddress() const { return nodeAddress_; }
  const std::string& getNodeIpMode() const { return nodeIpMode_; }
  const std::string& getNodeIpVersion() const { return nodeIpVersion_; }
  const std::string& getNodeNetmask() const { return nodeNetmask_; }
  // The layer the maintenance actions, the listings and the tree builds use.
  const std::shared_ptr<KorvaNodeUtilWrapper>& getCurrentLayer() const { return currentLayer_; }
  const std::shared_ptr<KorvaCfgHandler>& getConfigurationHandler() const { return configHandler_; }
  const std::vector<BoardKeyEntry>& getBoardNames() const { return boardNames_; }
  const std::vector<EnclosureKeyEntry>& getEnclosureNames() const { return enclosureNames_; }
  const std::vector<PeripheralEntry>& getPeripherals() const { return peripherals_; }

  // The interface's operations (system_model_interface.cpp).
  std::int32_t reinitBoard(std::int32_t board) override;
  std::int32_t backupBaseEeprom(std::int32_t board, const std::string& folder) override;
  std::int32_t backupConEeprom(std::int32_t board, const std::string& folder) override;
  std::int32_t restoreBaseEeprom(std::int32_t board, const std::string& backupText) override;
  std::int32_t restoreConEeprom(std::int32_t board, const std::string& backupText) override;
  std::int32_t restoreBaseEepromBackup(std::int32_t board) override;
  std::int32_t restoreConEepromBackup(std::int32_t board) override;
  std::int32_t readRegBar1(std::int32_t board, std::int32_t& value) override;
  std::int32_t setFirmwareWriteProtect(std::int32_t board, bool protect) override;
  std::int32_t eraseBaseEeprom(std::int32_t board) override;
  std::int32_t writeBaseEeprom(std::int32_t board, std::string serial, std::string ignored, std::string model,
                               std::string version) override;
  std::int32_t writeConEeprom(std::int32_t board, std::string serial, std::string ignored, std::string model,
                              std::string version) override;
  std::int32_t eraseDeviceEeprom(std::int32_t board) override;
  std::int32_t writePeripheralEeprom(std::int32_t board, std::string serial, std::string ignored, std::string model,
                                     std::string version) override;
  std::int32_t baseFirmwareUpdate(const SystemTreeItemPtr& item, std::string request) override;
  std::int32_t firmwareUpdate(const SystemTreeItemPtr& item, std::string request) override;
  std::int32_t getFirmwareFiles(std::vector<std::string>& files) override;
  std::int32_t readBaseEeprom(std::int32_t board, std::string& name, std::string& model, std::string& version,
                              std::string& serial, bool& fromEeprom) override;
  std::int32_t readConEeprom(std::int32_t board, std::string& name, std::string& model, std::string& version,
                             std::string& serial, bool& fromEeprom) override;
  std::int32_t readDeviceEeprom(std::int32_t board, std::string& displayName, std::string& model, std::string& version,
                                std::string& serial, bool& notSimulated) override;
  const std::vector<EepromListingEntry>& getBaseEepromEntries() const override { return baseEepromEntries_; }
  const std::vector<EepromListingEntry>& getConEepromEntries() const override { return conEepromEntries_; }
  const std::vector<PeripheralEntry>& getPeripheralEntries() const override { return peripherals_; }
  std::int32_t hardwareCheck(std::int32_t board, std::string request) override;
  std::int32_t amplifierOffset(std::int32_t board) override;
  std::int32_t virtualBoardSelfTest(std::string request) override;
  std::int32_t selfjustage(std::int32_t board) override;
  std::int32_t threeWireLineResistance(std::int32_t board) override;
  std::int32_t resetSelfCal(std::int32_t board) override;
  std::int32_t resetSelfCalAll(std::int32_t count) override;
  std::int32_t getHardwareCheckResult(std::int32_t board, std::string& text) override;
  std::int32_t getVirtualBoardHardwareCheck(std::string& text) override;
  std::int32_t getAiHardwareCheckResult(std::int32_t board, std::string& text) override;
  std::int32_t getAmplifierOffsetResult(std::int32_t board, std::string& text) override;
  std::int32_t getSelfjustageResult(std::int32_t board, std::string& text) override;
  std::int32_t getThreeWireLineResistanceResult(std::int32_t board, std::string& text) override;
  std::int32_t getResetSelfCalResult(std::int32_t board) override;
  std::int32_t writeSystemReport(std::ostream& out, std::int32_t branch, bool detailed) override;
  std::int32_t saveSystemReport(std::string fileName, std::int32_t branch, bool detailed) override;
  // Why the last system report could not be saved, naming the file; empty
  // after one that was.
  const std::string& reportProblem() const { return reportProblem_; }
  std::string getConfigFolder() override;
  std::string getTestResultsFolder() override;
  std::vector<EnclosureKeyEntry> getEnclosureKeyNames() override;
  std::shared_ptr<VxEnclosureOptionMgr> getEnclosureOptionMgr() override;
  std::int32_t storeEnclosureData(const SystemTreeItemPtr& item) override;
  std::int32_t clearEnclosureData(const SystemTreeItemPtr& item) override;
  std::shared_ptr<KorvaNodeUtilWrapper> getCommandLayer() override { return currentLayer_; }
  bool nodeServerAtLeast4() override;
  bool apiVersionAtLeast() override;
  std::string getIpAddress() override { return nodeAddress_; }
  std::string getNetMask() override { return nodeNetmask_; }
  std::string getIpMode() override { return nodeIpMode_; }
  std::string getIpVersion() override { return nodeIpVersion_; }

  // The remote branch of a node record (system_model_remote.cpp). The
  // problem items read the node the model is bound to, and the record's
  // address texts while there is none.
  bool describeNodeProblem(const KORVANode* record, const SystemTreeItemPtr& root);
  // Fills the record from the node; a node another client holds is left
  // alone (no connection, no request).
  void refreshNodeRecord(KORVANode* record);
  std::int32_t addNodeInformation(const SystemTreeItemPtr& parent, const KORVANode* record);
  static std::int32_t fillEnclosureFromRecord(const SystemTreeItemPtr& item, std::int32_t index,
                                              const KORVANode* record);
  // The demo system editor. Every simulated enclosure and board is made in
  // the local device library, and its item is built from the library's
  // answers.
  //
  // The pickers of a demo tree item's type (1, 2: enclosure models; 3, 4:
  // board models; any other type: none, 0); the filling's result.
  std::int32_t getModelListing(std::int32_t kind);
  const ModelPickerList& getPickerEntries() const { return modelPickers_; }
  const std::vector<std::string>& getFilterNames() const { return pickerGroups_; }
  // A new enclosure of the picked model below the parent, with the lowest
  // enclosure id no other enclosure there has, and its default boards.
  // `made` holds it (null without a parent).
  void addSimulatedEnclosure(SystemTreeItemPtr& made, const SystemTreeItemPtr& parent, const EnclosureListItem& picked);
  // The described board in place of the slot or board item of an
  // enclosure. A board of width w takes the w - 1 slots to its right, which
  // must exist, be visible and be empty (or covered by the board it
  // replaces). `made` holds the board item; null when it does not fit or
  // the library could not describe it (nothing changed).
  void addSimulatedBoard(SystemTreeItemPtr& made, const SystemTreeItemPtr& slot, const std::string& key,
                         const std::string& description);
  // The default boards an enclosure description lists ("*/KEY/SimSetup/Board"
  // of the request document).
  void setUpSimulatedBoards(const XmlDocumentPtr& description, const SystemTreeItemPtr& enclosure);
  // 0; 1002 when the file cannot be read or applied, every enclosure and
  // board placed (the demo system and its configuration then stay as they
  // were).
  std::int32_t loadDemoConfiguration(const std::string& fileName);
  // The board listing's KEY for a board entry's KEY of the short form (its
  // attributes only), found as the device library finds it at a start, with
  // the entry's own attributes; null when the listing has none.
  XmlDocumentPtr resolveShortBoardKey(const pugi::xml_node& key) const;
  // The tree of the selected system (the remote node's while one is
  // selected, else the local one) copied into the demo system, with every
  // board the library can make of it (an empty slot where it cannot): 0.
  // kNothingToImport, nothing changed (the demo system and the
  // configuration's simulated system), when it can make none.
  std::int32_t importLocalSystem();
  // The boards of the selected system the last import could not bring into
  // the demo system: "<board> in slot <n> of <enclosure>" each.
  const std::vector<std::string>& getNotImported() const { return notImported_; }
  // The last enclosure's describe result; 0 without enclosures.
  std::int32_t createSimulatedEnclosures(const SystemTreeItemPtr& root);
  // Each board item made by the library in its place; the ones it could
  // not make are left as they are and added to `failed` when given.
  std::int32_t createSimulatedBoards(const SystemTreeItemPtr& root, std::vector<SystemTreeItemPtr>* failed = nullptr);
  // The empty slot that took the board's place (the slots it covered are
  // freed); null for anything but a board item.
  SystemTreeItemPtr removeSimulatedBoard(const SystemTreeItemPtr& board);
  // Without an enclosure, the whole demo system. 0.
  std::int32_t removeSimulatedEnclosure(const SystemTreeItemPtr& root, const SystemTreeItemPtr& enclosure);
  // An enclosure of the picked model in the old one's place, with its id and
  // its default boards; null when the old item is no enclosure in a tree.
  SystemTreeItemPtr replaceSimulatedEnclosure(const SystemTreeItemPtr& oldEnclosure, const EnclosureListItem& picked);
  // The library's board indexes 0 to 127 are the demo system's.
  bool canAddSimulatedBoard() const { return demoBoardCount_ < kMaxDemoBoards; }
  void resetDemoBoardCount() { demoBoardCount_ = 0; }
  // The board's temperatures read again; 0.
  std::int32_t readBoardTemperatures(const SystemTreeItemPtr& board,
                                     std::vector<std::pair<std::string, std::string>>& temperatures);
  static constexpr std::int32_t kMaxDemoBoards = 128;

 private:
  // An empty root of the demo system's name and branch, where a system that
  // may replace the demo system is built aside; and that system made the
  // demo system.
  std::shared_ptr<RootItem> makeStagedDemoRoot() const;
  void takeStagedDemoSystem(const std::shared_ptr<RootItem>& staged);
  // The device library in the given simulation mode with its boards open:
  // 0, 10, or the failed initialisation's code.
  std::int32_t startLibrary(const char* mode, bool sendTuning);
  // Closes the boards when they were opened, then de-initialises.
  void stopLibrary();
  void sendTuningRequests();
  // The timing settings of the user's choice, before each start.
  void sendTimingRequests();
  void readListings();
  std::int32_t fillVersions();
  // The start after the local hardware was found unusable: back to forced
  // simulation; always 10.
  std::int32_t fallBackToSimulation();
  std::int32_t& boardCountOf(std::int32_t branch);
  // buildBoard, handing out the board item it made (null when none).
  std::int32_t buildBoardItem(std::int32_t board, const SystemTreeItemPtr& root, const XmlDocumentPtr& properties,
                              SystemTreeItemPtr* made);
  // The enclosures of the record as the node announced them.
  std::int32_t buildAnnouncedEnclosures(const KORVANode* record, std::int32_t count);
  // The demo board count as the demo tree holds boards.
  void recountDemoBoards();
  // The enclosure's description made in the library and its default boards
  // placed; the describe result.
  std::int32_t describeSimulatedEnclosure(const SystemTreeItemPtr& enclosure);

  KORVANode* currentNodeRecord_ = nullptr;
  std::shared_ptr<korvanet_api::KORVANetLocalClientNode> localNode_;
  bool boardsOpened_ = false;
  bool emulatedTimes_ = true;
  std::string hardwareRefusal_;
  // Why the start has no configuration file: the library's refusal.
  std::string startFailure_;
  std::string reportProblem_;
  std::shared_ptr<korvanet_api::KORVANetClientNode> currentRemoteNode_;
  std::shared_ptr<KorvaNodeUtilWrapper> localLayer_;
  std::shared_ptr<KorvaNodeUtilWrapper> currentLayer_;
  std::shared_ptr<KorvaCfgHandler> configHandler_;
  std::unique_ptr<LoggerSettings> loggerSettings_;
  std::string configurationPath_;
  std::shared_ptr<RootItem> localRoot_;
  std::shared_ptr<RootItem> demoRoot_;
  std::vector<std::string> notImported_;
  std::shared_ptr<RootItem> remoteRoot_;
  ModelPickerList modelPickers_;
  std::vector<std::string> pickerGroups_;
  std::vector<SystemVersionEntry> systemVersions_;
  std::vector<EepromListingEntry> baseEepromEntries_;
  std::vector<EepromListingEntry> conEepromEntries_;
  std::vector<EnclosureKeyEntry> enclosureNames_;
  std::vector<BoardKeyEntry> boardNames_;
  std::vector<PeripheralEntry> peripherals_;
  std::shared_ptr<VxEnclosureOptionMgr> enclosureOptions_;
  std::string nodeAddress_ = "0.0.0.0";
  std::string nodeIpMode_ = "Static";
  std::string nodeIpVersion_ = "IPv4";
  std::string nodeNetmask_ = "0.0.0.0";
  bool extendedFeatures_;
  std::int32_t demoBoardCount_ = 0;
  std::int32_t localBoardCount_ = 0;
  std::int32_t remoteBoardCount_ = 0;
  bool demoModified_ = false;
};

}  // namespace exq
