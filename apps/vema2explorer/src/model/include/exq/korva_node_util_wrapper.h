// The system model's command layer: every action the explorer performs on a
// system leaves here as one request, or a short fixed sequence, on the node
// facade, whichever node (local or remote) it holds. Results are the
// explorer's codes below, or the facade's and the device library's passed on
// unchanged. No lock and no thread: the node serialises its requests.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvanet_api {
class KORVANetIfClientNode;
class KORVANetClientNodeWrapper;
}  // namespace korvanet_api

namespace exq {

class EnclosureItem;

// The command layer's own result codes.
namespace command_result {
inline constexpr std::int32_t kConfigFolderFailed = 4;
inline constexpr std::int32_t kSystemVersionsFailed = 100;
inline constexpr std::int32_t kBoardListingFailed = 102;
inline constexpr std::int32_t kEnclosureListingFailed = 103;
inline constexpr std::int32_t kBoardPropertiesFailed = 200;
inline constexpr std::int32_t kBoardDocumentFailed = 201;
inline constexpr std::int32_t kFirmwareFailed = 202;
inline constexpr std::int32_t kBoardKeyFailed = 203;
inline constexpr std::int32_t kVirtualBoardKeyRefused = 204;
inline constexpr std::int32_t kEnclosurePropertiesFailed = 300;
inline constexpr std::int32_t kVirtualEnclosureKeyRefused = 302;
inline constexpr std::int32_t kEnclosureDataFailed = 303;
// The enclosure data store's success: stored, or cleared.
inline constexpr std::int32_t kEnclosureDataStored = 1000;
// An EEPROM document that cannot be written: not XML, no serial number
// element, or a refused write or commit.
inline constexpr std::int32_t kEepromWriteFailed = 4005;
// A backup that does not belong on that EEPROM: another kind of EEPROM or
// another model.
inline constexpr std::int32_t kEepromMismatch = 4006;
inline constexpr std::int32_t kBaseEepromCommitFailed = 4007;
inline constexpr std::int32_t kConEepromCommitFailed = 4008;
// A backup that did not reach the disk (no file is left behind).
inline constexpr std::int32_t kEepromBackupFailed = 4009;
inline constexpr std::int32_t kNotAttached = 5000;
}  // namespace command_result

class KorvaNodeUtilWrapper {
 public:
  using Temperatures = std::vector<std::pair<std::string, std::string>>;

  // Held through a shared pointer: the system model and its dialogs share it.
  static std::shared_ptr<KorvaNodeUtilWrapper> create();

  // A new facade around `node`; the reset results of the previous node's
  // boards go with the old one. The attached flag stays as it was.
  void attachNode(std::shared_ptr<korvanet_api::KORVANetIfClientNode> node);
  void setAttached(bool attached);
  bool isAttached() const { return attached_; }

  // "BoardID<board>", the board unsigned, and "/<subTarget>" when given.
  static std::string makeBoardTarget(std::int32_t board, const std::string& subTarget = std::string());

  // The node as a whole.
  std::int32_t getNrBoards();
  // 0 when not attached, when the request fails or when its answer is no
  // whole signed 32-bit decimal (logged).
  std::int32_t getEnclosureCount();
  std::int32_t restartServer();
  std::int32_t restartSystem();
  std::int32_t getDateTime(std::string& text);
  // `text`: ISO 8601 in UTC.
  std::int32_t setDateTime(const std::string& text);
  // Sent also when not attached (after a failed connection the user may
  // still give a node its address); 5000 when no node was ever attached.
  std::int32_t setIPConfig(std::int32_t mode, const std::string& address, const std::string& netmask);
  std::int32_t getSystemVersions(std::string& text);
  // The configuration document's path in the node's configuration folder.
  std::int32_t getApiConfigFile(std::string& path);
  // The node's data folder of that kind as its device library names it:
  // "Log" (its LogFiles), "SystemXML", "TestResults" (the saved self-test
  // results); kConfigFolderFailed when the library names none.
  std::int32_t getApiFolder(const std::string& kind, std::string& path);
  std::int32_t getPeripheralEntries(std::string& text);
  std::int32_t getBaseEepromEntries(std::string& text);
  std::int32_t getConEepromEntries(std::string& text);
  std::int32_t getBoardKey2Name(std::string& text);
  std::int32_t getEnclosureKey2Name(std::string& text);
  std::int32_t getEnclosureListing(std::string& text);
  std::int32_t getFirmwareFileList(std::string& text);
  // Stops at the first failing step: key 204, properties 200, configuration
  // 201, firmware 202.
  std::int32_t getVirtualBoardProperties(const std::string& key, std::string& properties, std::string& config,
                                         std::string& firmware);
  // Key 302, properties 300.
  std::int32_t getVirtualEnclosureProperties(const std::string& key, std::string& properties);
  std::int32_t startVirtualBoardSelfTest(const std::string& request);
  std::int32_t getVirtualBoardHardwareCheck(std::string& text);

  // One board, by its index in the device library.
  std::int32_t getBoardProperties(std::int32_t board, std::string& text);
  std::int32_t getBaseEepromXml(std::int32_t board, std::string& text);
  std::int32_t getBoardKey(std::int32_t board, std::string& text);
  // The connector request's result; the base request's is not kept.
  std::int32_t getEepromRevisions(std::int32_t board, std::string& baseText, std::string& conText);
  // (sensor, text) in the order BaseTemp, ConTemp, FpgaTemp, CPUTemp, less
  // the sensors the board has not (100018); a failed reading is listed with
  // an empty text. Empty when not attached.
  Temperatures getTemperatures(std::int32_t board);
  std::int32_t readTedsChain(std::int32_t board, const std::string& kind, std::int32_t channel, std::string& text);
  std::int32_t readRegBar1(std::int32_t board, std::int32_t& value);
  // 100018 (a board without write protection) answers 0.
  std::int32_t setFirmwareWriteProtect(std::int32_t board, bool protect);
  // A positive answer becomes 202; 0 and warnings pass.
  std::int32_t checkBaseFirmware(std::int32_t board, std::string& text);
  std::int32_t checkMcuFirmware(std::int32_t board, std::string& text);
  std::int32_t updateBaseFirmware(std::int32_t board, const std::string& request);
  std::int32_t updateMcuFirmware(std::int32_t board, const std::string& request);
  // The start requests answer what the node answered: a check that did not
  // start is not reported as started.
  std::int32_t startHardwareCheck(std::int32_t board, const std::string& request);
  std::int32_t getHardwareCheckResult(std::int32_t board, std::string& text);
  std::int32_t getAiHardwareCheckResult(std::int32_t board, std::string& text);
  std::int32_t startAmplifierOffset(std::int32_t board);
  std::int32_t getAmplifierOffsetResult(std::int32_t board, std::string& text);
  std::int32_t startSelfjustage(std::int32_t board);
  std::int32_t getSelfjustageResult(std::int32_t board, std::string& text);
  std::int32_t startThreeWireLineResistance(std::int32_t board);
  std::int32_t getThreeWireLineResistanceResult(std::int32_t board, std::string& text);
  // Answer 0; each board's request result is kept (getResetResult).
  std::int32_t resetSelfCal(std::int32_t board);
  std::int32_t resetSelfCalAll(std::int32_t count);
  // The last reset's result of that board; 0 for a board not reset.
  std::int32_t getResetResult(std::int32_t board) const;

  // One enclosure, by its enclosure id.
  std::int32_t getEnclosureProperties(std::int32_t enclosure, std::string& text);
  // 0 whatever the request answered; the text is then empty.
  std::int32_t getEnclosureKey(std::int32_t enclosure, std::string& text);

  // One numeric command with value 0 to the held node, sent whether or not
  // the layer is attached; 5000 when no node was ever held.
  std::int32_t sendHeldNodeCommand(std::int32_t board, std::int32_t command);
  // The same, only while attached (5000 otherwise, nothing sent).
  std::int32_t sendBoardCommand(std::int32_t board, std::int32_t command);

  // What tells the base and the connector EEPROM apart (eeprom_backup.cpp).
  struct EepromKind;

  // EEPROM backups: "Baseeeprom_Brd<board>_<Name>_<serial>.xml" (and
  // "Coneeprom_Brd...") in `folder`, holding the node's text and a line end.
  // The name parts keep only letters, digits, "-", "_" and ".", so that an
  // EEPROM's content cannot lead the file out of the folder.
  std::int32_t backupBaseEeprom(std::int32_t board, const std::string& folder);
  std::int32_t backupConEeprom(std::int32_t board, const std::string& folder);
  // Only a backup of the same EEPROM kind and model as the board's is
  // written (4006 otherwise, nothing sent); a differing serial number is
  // what a repair restore brings back, and only logged.
  std::int32_t restoreBaseEeprom(std::int32_t board, const std::string& backupText);
  std::int32_t restoreConEeprom(std::int32_t board, const std::string& backupText);
  // Where a write backs the EEPROM's old content up: the explorer's
  // configuration folder. Without one a write answers 4 and sends nothing.
  void setBackupFolder(std::string folder) { backupFolder_ = std::move(folder); }
  // Backs the old content up into the backup folder first (4009 or the
  // read's code stop the write). With the model unchanged the board's own document gets the model,
  // version and serial, so its calibration stays; a new model starts from
  // the listing's default.
  std::int32_t writeBaseEeprom(std::int32_t board, const std::string& serial, const std::string& ignored,
                               const std::string& model, const std::string& version);
  std::int32_t writeConEeprom(std::int32_t board, const std::string& serial, const std::string& ignored,
                              const std::string& model, const std::string& version);
  std::int32_t writeDeviceEeprom(std::int32_t board, const std::string& serial, const std::string& ignored,
                                 const std::string& model, const std::string& ignoredVersion);
  // 260803 when the request failed or its answer is not XML (the outputs
  // untouched), else the request's own code (0 or a warning) with the
  // outputs written.
  std::int32_t readBaseEeprom(std::int32_t board, std::string& name, std::string& model, std::string& version,
                              std::string& serial, bool& fromEeprom);
  std::int32_t readConEeprom(std::int32_t board, std::string& name, std::string& model, std::string& version,
                             std::string& serial, bool& fromEeprom);
  std::int32_t readDeviceEeprom(std::int32_t board, std::string& displayName, std::string& model, std::string& version,
                                std::string& serial, bool& notSimulated);
  std::int32_t eraseDeviceEeprom(std::int32_t board);

  // The enclosure's identity into the device library's store: 1000 stored,
  // 303 a failed request (also of the mirror of the serial number into
  // board 0's EEPROM, reported after all its requests were sent), 260108
  // passed on.
  std::int32_t storeEnclosureData(const EnclosureItem& item);
  // 1000 cleared, 303 refused.
  std::int32_t clearEnclosureData(const EnclosureItem& item);

 private:
  std::int32_t backupEeprom(const EepromKind& kind, std::int32_t board, const std::string& folder,
                            std::string* content);
  std::int32_t restoreEeprom(const EepromKind& kind, std::int32_t board, const std::string& backupText);
  std::int32_t writeEeprom(const EepromKind& kind, std::int32_t board, const std::string& serial,
                           const std::string& model, const std::string& version);
  std::int32_t readEeprom(const EepromKind& kind, std::int32_t board, std::string& name, std::string& model,
                          std::string& version, std::string& serial, bool& fromEeprom);

  // The facade when attached; else null, logging `operation`.
  korvanet_api::KORVANetClientNodeWrapper* gate(const char* operation) const;
  std::int32_t getBoard(const char* operation, std::int32_t board, const char* subTarget, const char* item,
                        std::string& text);
  std::int32_t setBoard(const char* operation, std::int32_t board, const char* subTarget, const char* item,
                        const std::string& value);
  std::int32_t getStruct(const char* operation, const std::string& target, const std::string& item, std::string& text);

  std::shared_ptr<korvanet_api::KORVANetClientNodeWrapper> node_;
  bool attached_ = false;
  std::map<std::int32_t, std::int32_t> resetResults_;
  std::string backupFolder_;
};

}  // namespace exq
