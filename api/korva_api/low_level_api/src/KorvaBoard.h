// The board object: one per board index 0..128, where everything the
// library knows about one board comes together — identity, documents,
// strategy back ends, the two acquisition rings with their scan descriptors
// and sample counters and the simulation information. The plain settings
// live in the board's BOARD_PROP record, which the object points to while
// bound. The state of the subsystems that keep some per board (EEPROM,
// calibration nodes, TEDS, test results, background measurement) lives in
// facets of their own (`facet<T>()`, BoardFacets.h); the getters below that
// reach into a facet only forward to it.
//
// No XML library here: documents and nodes are declared, and the users of
// a node include <pugixml.hpp> themselves.
//
// No locks: the object is used under the API lock, except the buffer
// polling calls, which touch only the atomic counters and the record, and
// the background measurement's mark.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AcqBuffer.h"
#include "BoardCanProxy.h"
#include "BoardFacets.h"
#include "BoardProp.h"
#include "BoardSimulationInfo.h"
#include "KorvaBackends.h"
#include "PropertyModelInfo.h"
#include "ScanDescriptor.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

class IfE2PromManager;
class BackgroundMeasurementState;
struct ChannelResultStore;
struct HWCheckResultSet;

enum class FpgaType { Legacy = 0, Avalon = 1, Lattice_1 = 2 };

struct BoardChannelConfig {
  struct Entry {
    std::int32_t count = 0;
    std::int32_t size = 0;
  };
  std::array<Entry, 6> entries{};
  // Sum of count x size (widened, so a huge layout cannot wrap).
  std::int64_t scanSize() const;
};

struct InitSequenceEntry {
  std::string name;
  std::int32_t board = 0;
  std::function<int(int board)> function;  // empty when the name is unknown
};

// The record and simulation record of a board, taken before it is
// cleared and given back afterwards.
struct BoardStateSnapshot {
  BOARD_PROP record;
  BoardSimulationInfo simulation;
};

class KorvaBoard {
 public:
  KorvaBoard();
  ~KorvaBoard();
  KorvaBoard(const KorvaBoard&) = delete;
  KorvaBoard& operator=(const KorvaBoard&) = delete;

  // The board's facet of type T (BoardFacets.h), made on first use; the
  // same object until the board is destroyed.
  template <class T>
  T& facet() {
    return facets_.get<T>();
  }
  template <class T>
  const T& facet() const {
    return facets_.get<T>();
  }

  // Life cycle.
  void clear();
  void bindBoardProp(std::int32_t board, BOARD_PROP* record);
  void releaseDocuments();
  // Connects the CAN proxy, the UART back end and the polled-value table to
  // the back ends made for the board (the board's share of binding its back
  // ends; the life cycle's bindBackends makes them and opens the board for
  // the MCU access and the AI initialisation).
  void connectBackends();
  void resetDmaBuffers();
  // The same, but a ring whose bit is set in `keepMask` (bit 0 ring 0,
  // bit 1 ring 1) keeps its memory: the driver may still write into it.
  void resetDmaBuffersExcept(unsigned keepMask);

  // Identity.
  std::int32_t getBoardId() const { return m_board_id; }
  std::string getDisplayName() const { return displayName_; }
  std::string getInternalName() const { return internalName_; }
  void setNames(std::string displayName, std::string internalName);
  std::int32_t getArchetype() const { return archetype_; }
  void setArchetype(std::int32_t archetype) { archetype_ = archetype; }
  FpgaType getFpgaType() const { return fpgaType_; }
  void setFpgaType(FpgaType type) { fpgaType_ = type; }
  bool isInitDone() const { return lowLevelInitDone_; }
  void setInitDone(bool done) { lowLevelInitDone_ = done; }
  // "12345678" on simulated boards.
  std::string getSerialNumber() const;
  void setSerialNumber(std::string text) { serialNumber_ = std::move(text); }
  std::string getBaseFirmwareVersionText() const;
  std::string getMCUFirmwareVersionText() const;

  // Documents: raw (null when empty) or shared.
  pugi::xml_document* getPropertiesXML() const { return propertiesXML_.get(); }
  std::shared_ptr<pugi::xml_document> getPropertiesXMLShared() const { return propertiesXML_; }
  void setPropertiesXML(std::shared_ptr<pugi::xml_document> document) { propertiesXML_ = std::move(document); }
  pugi::xml_document* getMergedListingXML() const { return mergedListingXML_.get(); }
  std::shared_ptr<pugi::xml_document> getMergedListingXMLShared() const { return mergedListingXML_; }
  void setMergedListingXML(std::shared_ptr<pugi::xml_document> document) { mergedListingXML_ = std::move(document); }
  pugi::xml_document* getBoardConfigXML() const { return boardConfigXML_.get(); }
  std::shared_ptr<pugi::xml_document> getBoardConfigXMLShared() const { return boardConfigXML_; }
  // Null stores none; a document without nodes counts as none as well.
  void setBoardConfigXML(std::shared_ptr<pugi::xml_document> document) { boardConfigXML_ = std::move(document); }
  bool hasBoardConfigXML() const;
  bool hasConfigResultXML() const;
  pugi::xml_document* getConfigResultXML() const { return configResultXML_.get(); }
  void setConfigResultXML(std::shared_ptr<pugi::xml_document> document) { configResultXML_ = std::move(document); }
  // The TEDS extension document of the AI channels (TEDS facet).
  pugi::xml_document* getAITEDSExXML() const;
  pugi::xml_node getAITEDSExNode(int channel) const;
  void setAITEDSExData(int channel, pugi::xml_node data);
  pugi::xml_node getChannelConfigNode() const;
  // The built-in variable document (root `__API`), which the listing merge
  // makes; kept until the board's documents are released.
  std::shared_ptr<pugi::xml_document> getBuiltInVariablesXMLShared() const { return builtInVariablesXML_; }
  void setBuiltInVariablesXML(std::shared_ptr<pugi::xml_document> document) {
    builtInVariablesXML_ = std::move(document);
  }
  // The first child element of that document's root; empty without one.
  pugi::xml_node getConfigSourceRoot() const;
  void setModularChannelConfigXML(std::shared_ptr<pugi::xml_document> document) {
    modularChannelConfigXML_ = std::move(document);
  }
  // "BoardSetup/BaseBoard" and "BoardSetup/ConBoard" below the root of the
  // property document; empty without document or root.
  pugi::xml_node getBaseBoardNode() const;
  pugi::xml_node getConBoardNode() const;

  // Identity and description nodes.
  // Names, archetype, FPGA type and the init functions from the property
  // document; members whose element is missing stay as they were, and the
  // init functions are appended to those already listed. `lookup` gives the
  // function of a name (the bring-up's table; empty for an unknown name).
  using InitFunctionLookup = std::function<int(int board)> (*)(const std::string& name);
  void setupBoardType(InitFunctionLookup lookup);
  // "BoardFeatures/AI/Channels" as a decimal int32; 0 when missing. Throws
  // std::invalid_argument or std::out_of_range for a text that is no int32.
  std::int32_t getAIChannelCount() const;
  // "SystemInfo/SlotNo"; "SlotNo Failed" when missing.
  std::string getSlotNoString() const;
  // "BoardInfo/SerialNumber" of the base or connector EEPROM document.
  std::string getSerialNumberFromE2Prom() const;
  std::string getConSerialNumberFromE2Prom() const;
  // Selects the base and self-calibration nodes that fit the feature set.
  void refreshCalNodes();
  pugi::xml_node selectCalNode(const std::string& section, const std::shared_ptr<pugi::xml_document>& document) const;
  // Trims the channel elements of the property document to the record's
  // maxima; true.
  bool limitChannelsToBoard();
  // Writes the property document to "Board{}_Properties.XML" in the
  // SystemXML folder (the current folder when that is unknown). Throws
  // std::runtime_error when the file cannot be written.
  void savePropertiesFile();

  // Property processing. Reading the property document into the model and
  // the reload sequence are the board life cycle's (board_lifecycle); the
  // board builds the record's tables from its model.
  void buildSignalSourceLevels();
  void buildSharedChannelTables();
  bool supportsChannelModules() const;
  bool usesConnectorBlockTeds() const;
  // A new, empty channel-module document (root "ModularChannelConfig"),
  // replacing the board's; its root.
  pugi::xml_node resetChannelModuleDocument();

  // Initialisation and open.
  // Runs `init` once per board; a run that ends in an error is repeated at
  // the next call. Throws std::bad_function_call for an empty callable.
  int initOnce(const std::function<int()>& init);
  // The init functions in order, results merged; an entry without function
  // throws std::bad_function_call after the entries before it have run.
  int runInitSequence();
  void createDmaBuffers();
  bool isBufferSettingInRange(int buffer, const std::string& name, std::uint32_t value) const;
  bool setBlockSize(int buffer, std::uint32_t size);
  // 0, 774 without polling back end, 100010 when the value table does not
  // fit the range, 775 at the first failing read.
  int readPolledValues();
  bool isInExternalClockMode() const;
  bool hasStartSourceF0F1() const;
  bool hasStartSource17() const;
  bool hasStopSourceF0F1() const;
  bool hasStopSource17() const;

  // EEPROM access (the EEPROM facet's manager).
  std::shared_ptr<IfE2PromManager> getE2PromMgr() const;
  void setE2PromMgr(std::shared_ptr<IfE2PromManager> manager);

  // EEPROM documents (EEPROM facet) and the calibration nodes selected in
  // them (calibration facet).
  std::shared_ptr<pugi::xml_document> getBaseE2PromXML() const;
  std::shared_ptr<pugi::xml_document> getSelfCalE2PromXML() const;
  std::shared_ptr<pugi::xml_document> getConE2PromXML() const;
  // Deep copies, null when the board holds no such document.
  std::shared_ptr<pugi::xml_document> cloneBaseE2PromXML() const;
  std::shared_ptr<pugi::xml_document> cloneSelfCalE2PromXML() const;
  std::int32_t getBaseE2PromXMLSource() const;
  std::int32_t getConE2PromXMLSource() const;
  void setBaseE2PromXML(std::shared_ptr<pugi::xml_document> document, std::int32_t source);
  void setSelfCalE2PromXML(std::shared_ptr<pugi::xml_document> document, std::int32_t source);
  void setConE2PromXML(std::shared_ptr<pugi::xml_document> document, std::int32_t source);
  pugi::xml_node getBaseCalNode() const;
  pugi::xml_node getSelfCalNode() const;

  // Back ends.
  std::shared_ptr<KorvaBoardBackends> getBackends() const { return backends_; }
  bool hasMCUAccess() const { return backends_->getMCUAccess() != nullptr; }
  std::shared_ptr<acq_path::IfAcqPath> getAcqPath() const { return backends_->getAcqPath(); }
  // The data path's preparation before a ring is set up; 100010 for a board
  // without data path.
  int setupAcqPath() const;
  std::shared_ptr<dma::IfDmaConfig> getDmaConfig() const { return backends_->getDmaConfig(); }
  std::shared_ptr<polling::IfPollingBackend> getPollingBackend() const { return backends_->getPollingBackend(); }
  std::shared_ptr<korva::IfStartStopAcq> getStartStopAcq() const { return backends_->getStartStopAcq(); }
  std::shared_ptr<sync_out::IfSyncOutBackend> getSyncOutBackend() const { return backends_->getSyncOutBackend(); }
  std::shared_ptr<korva::IfUartBackend> getUartBackend() const { return backends_->getUartBackend(); }
  std::shared_ptr<IfBoardCanProxy> getCANBackendProxy() const { return canProxy_; }
  // The CAN entry point, made by the life cycle when it binds the board's
  // back ends; it stays through clear, which only releases its back end.
  void setCANBackendProxy(std::shared_ptr<IfBoardCanProxy> proxy) { canProxy_ = std::move(proxy); }

  // Rings. getDmaBuffer throws std::out_of_range for an index the board
  // has no ring object for.
  std::shared_ptr<IfAcqBuffer> getDmaBuffer(std::size_t index) const;
  std::size_t dmaBufferCount() const { return dmaBuffers_.size(); }
  void setDmaBuffers(std::vector<std::shared_ptr<IfAcqBuffer>> buffers) { dmaBuffers_ = std::move(buffers); }
  void* getDmaBufferAddress(std::size_t index) const { return getDmaBuffer(index)->address(); }
  // The ring open flags (ring 0 and 1; other indices read false and are
  // never written).
  bool isDmaOpen(int ring) const;
  void setDmaOpen(int ring, bool open);
  bool isAcqBufferActive(int index) const;
  // Sets the count on the ring when it lies within the ring's "BlockCount"
  // ProgMin..ProgMax; false (nothing changed) otherwise. Throws
  // std::out_of_range for a ring the board has no object for.
  bool setBlockCount(int ring, std::uint32_t count);
  // The "Default" block count, then block size, of the ring's description
  // section ("DMABuffer0", "DMABuffer1") through setBlockCount and
  // setBlockSize. A missing or unconvertible default stops quietly where it
  // is (a count already applied stays); a default the ring refuses, or a
  // ring the board has no object for, is logged and not applied.
  void loadDmaBufferDefaults(int buffer);
  // The buffer-1 frame memory for CAN (8 words a frame) or UART (2 words).
  DmaFrameMemory& dma1FrameMemory() { return dma1Frames_; }
  bool AllocateDMA1BufferCAN(std::uint32_t framecount);
  bool AllocateDMA1BufferUART(std::uint32_t framecount);

  // Sample counters (lock free).
  std::uint64_t getBufferPosition(int buffer) const;
  void setBufferPosition(int buffer, std::uint64_t value);
  std::uint64_t raiseBufferPosition(int buffer, std::uint64_t value);
  bool countDownSamples(std::int32_t n);
  std::int64_t pendingSamples() const { return pendingSamples_.load(); }
  // The 64-bit count whose low half is the hardware count and whose high
  // half follows the stored count (one wrap forward when the hardware
  // count is below the stored low half).
  static std::uint64_t extendSampleCount(std::uint64_t stored, std::uint32_t hardware);

  // Scan layout.
  BoardChannelConfig getChannelConfig() const { return channelConfig_; }
  void setChannelConfig(const BoardChannelConfig& config) { channelConfig_ = config; }
  std::shared_ptr<IfScanDescriptor> getScanDescriptor(int buffer) const;
  // Replaces the descriptor of ring 0 or 1 (the life cycle makes them for
  // the board's archetype); other rings have none.
  void setScanDescriptor(int buffer, std::shared_ptr<IfScanDescriptor> descriptor);
  bool hasScanDescriptor(int buffer) const { return getScanDescriptor(buffer) != nullptr; }
  // The entries kept under a channel name; one shared empty list when none.
  const ScanDescriptorEntries& getScanDescriptorProperty(int buffer, const std::string& name) const;
  std::int32_t getScanSize(int buffer) const;
  // 0, or the descriptor's failure; 0 without a descriptor.
  int updateScanDescriptor(int buffer);
  double getRealSampleRate(int index) const;
  void setRealSampleRate(int index, double rate);

  // Record views.
  BOARD_PROP* getRawBoard() const { return rawBoard_; }
  plat::HANDLE getDeviceHandle() const { return rawBoard_ ? rawBoard_->hDevice : nullptr; }
  std::uint32_t getBaseModel() const { return rawBoard_ ? rawBoard_->TypeInfo.BaseModel : 0; }
  std::uint32_t getFeatureSet() const { return rawBoard_ ? rawBoard_->TypeInfo.FeatureSet : 0; }
  void setFeatureSet(std::uint32_t featureSet);
  bool isBoardOpen() const { return rawBoard_ && rawBoard_->Opened; }
  bool isAcqRunning() const { return rawBoard_ && rawBoard_->AcqRunning; }
  void setAcqRunning(bool running);
  std::uint32_t getChannelCountWord(int selector) const;
  // 0 on success, 775 (read) or 776 (write) otherwise.
  int readRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t& value) const;
  int writeRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) const;

  // Result stores (hardware-test facet) and the board's state code.
  std::array<ChannelResultStore, 2>& getBalanceCheckResults();
  HWCheckResultSet& getHWCheckResults();
  HWCheckResultSet& getHWCheckAIResults();
  ChannelResultStore& getModeCheckResults();
  ChannelResultStore& getCompletionVoltageResults();
  ChannelResultStore& getLineResistanceResults();
  ChannelResultStore& getSelfJustageResults();
  ChannelResultStore& getThreeWireOffsetResults();
  ChannelResultStore& getOffsetCompensationResults();
  // The state code: the result of the last property processing, or 310006
  // after a critical hardware test.
  std::int32_t getHWTestResult() const { return hwTestState_; }
  void setHWTestResult(std::int32_t state) { hwTestState_ = state; }

  // Other members.
  std::shared_ptr<Prop::Board> getPropBoard() const { return propBoard_; }
  void setPropBoard(std::shared_ptr<Prop::Board> model) { propBoard_ = std::move(model); }
  BoardSimulationInfo* getSimulationInfo() { return &simulationInfo_; }
  std::vector<InitSequenceEntry>& initSequence() { return initSequence_; }
  // TEDS facet.
  std::string getTEDSChainSelector(int channel) const;
  void setTEDSChainSelector(int channel, std::string text);
  std::vector<std::uint32_t>& actSampleValues() { return actSampleValues_; }
  // The background measurement registered on the board (its facet, made
  // with the board); a clear leaves it alone, the registrations end through
  // the measurement itself.
  BackgroundMeasurementState& getBackgroundMeasurementState();

 private:
  void rearmPendingSamples();
  static std::shared_ptr<pugi::xml_document> cloneDocument(const std::shared_ptr<pugi::xml_document>& document);

  std::int32_t m_board_id = 0;
  bool lowLevelInitDone_ = false;
  std::string displayName_;
  std::string internalName_;
  std::int32_t archetype_ = 0;
  FpgaType fpgaType_ = FpgaType::Legacy;
  std::shared_ptr<KorvaBoardBackends> backends_;
  std::vector<std::shared_ptr<IfAcqBuffer>> dmaBuffers_;
  bool dmaOpen_[2] = {false, false};
  std::int32_t hwTestState_ = 0;
  std::shared_ptr<IfBoardCanProxy> canProxy_;
  std::shared_ptr<pugi::xml_document> mergedListingXML_;
  std::shared_ptr<pugi::xml_document> propertiesXML_;
  std::shared_ptr<pugi::xml_document> boardConfigXML_;
  std::shared_ptr<pugi::xml_document> configResultXML_;
  std::shared_ptr<pugi::xml_document> builtInVariablesXML_;
  std::shared_ptr<pugi::xml_document> modularChannelConfigXML_;
  BOARD_PROP* rawBoard_ = nullptr;
  std::string serialNumber_;
  std::shared_ptr<Prop::Board> propBoard_;
  std::shared_ptr<IfScanDescriptor> scanDescriptors_[2];
  std::atomic<std::uint64_t> sampleCounts_[2];
  std::atomic<std::int64_t> pendingSamples_{0};
  BoardChannelConfig channelConfig_;
  double realSampleRates_[2] = {0.0, 0.0};
  BoardSimulationInfo simulationInfo_;  // kept across clear()
  DmaFrameMemory dma1Frames_;
  std::vector<InitSequenceEntry> initSequence_;
  std::vector<std::uint32_t> actSampleValues_;
  BoardFacetHolder facets_;
};

// A deep copy of the board's record and simulation record.
BoardStateSnapshot snapshotBoardState(int board);
// Gives the re-initialised record of the board its identity back from the
// snapshot.
void restoreBoardRecord(int board, const BoardStateSnapshot& saved);
