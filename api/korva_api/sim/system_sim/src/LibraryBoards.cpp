#include "LibraryBoards.h"

#include <stdexcept>

#include "BoardBackendAccess.h"
#include "BoardBackendInterfaces.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "FeatureBitHandler.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "ScanDescriptors.h"
#include "korva_core/Seams.h"
#include "system_sim/LibraryBoardSimulation.h"
#include "system_sim/SimulatorSingleton.h"

namespace sim {

namespace {

BOARD_PROP* recordOf(std::int32_t board) {
  return board >= 0 && board < kBoardPropCount ? &g_boardProps[board] : nullptr;
}

// The board object's simulation record; null for an index outside 0..128.
BoardSimulationInfo* entryOf(std::int32_t board) {
  try {
    return getBoardMgr().getSimulationInfo(board);
  } catch (const std::out_of_range&) {
    return nullptr;
  }
}

constexpr std::int32_t kUartRecords = 4;

}  // namespace

std::int32_t libraryBoardSyncWord(std::int32_t board) {
  const BOARD_PROP* record = recordOf(board);
  return record ? static_cast<std::int32_t>(record->AcqProp.OperationMode) : 0;
}

std::int32_t libraryBoardStartRoleWord(std::int32_t board) {
  const BOARD_PROP* record = recordOf(board);
  return record ? static_cast<std::int32_t>(record->AcqProp.ExtTrigger) : 0;
}

void resetSimulatedBoard(int board) {
  KorvaSystemSim& system = systemSimulator();
  system.resetBoard(board);
  system.resetBoardRegisters(board);
}

// The board object's side of one index's message channels: the simulation
// entry, the record's channel counts and UART records, the board's UART
// back end and the CAN back end's simulation side. Read at each call.
class LibraryBoardDirectory::MessageHost final : public IfSimMessageHost {
 public:
  explicit MessageHost(std::int32_t board) : board_(board) {}

  BoardSimulationInfo& simulationInfo() override { return *getBoardMgr().getSimulationInfo(board_); }
  IfSimCanBackend* canBackend() override {
    // Without the CAN back ends, written frames are dropped and none is
    // received.
    IfSimCanBackend* backend = nullptr;
    return korva_seams::simCanBackend(board_, backend) == 0 ? backend : nullptr;
  }
  // The simulator's own UART block serves the board.
  IfSimUart* uart() override { return nullptr; }
  std::int32_t canChannelCount() const override { return count(&BOARD_FEATURE_COUNTS::MaxChannelCountCAN); }
  std::int32_t canFdChannelCount() const override { return count(&BOARD_FEATURE_COUNTS::MaxChannelCountCANFD); }
  std::int32_t uartChannelCount() const override { return count(&BOARD_FEATURE_COUNTS::MaxChannelCountUART); }
  bool isUartChannelActive(std::int32_t channel) const override {
    const auto backends = getBoardMgr().partAt<BoardBackendAccess>(board_)->getBackends();
    const auto uart = backends ? backends->getUartBackend() : nullptr;
    return uart && uart->isStarted() && uart->isChannelStarted(channel);
  }
  // The record's "Used" word.
  bool isUartChannelEnabled(std::int32_t channel) const override {
    return channel >= 0 && channel < kUartRecords && g_boardProps[board_].UartChnProp[channel].Used == 1;
  }

 private:
  std::int32_t count(std::uint32_t BOARD_FEATURE_COUNTS::*field) const {
    return static_cast<std::int32_t>(g_boardProps[board_].FeatureInfo.Board.*field);
  }

  std::int32_t board_;
};

// The board object of one index. Every read goes to the board manager at
// the time of the call, so rebinding and rebuilding boards is seen.
class LibraryBoardDirectory::BoardHost final : public IfSimBoardHost {
 public:
  explicit BoardHost(std::int32_t board) : board_(board) {}

  std::int32_t archetype() const override { return board()->getArchetype(); }
  std::int32_t aiChannelCount() const override {
    const pugi::xml_document* document = getBoardMgr().partAt<BoardDocuments>(board_)->getPropertiesXML();
    if (!document) return 0;
    return document->document_element().child("BoardFeatures").child("AI").child("Channels").text().as_int(0);
  }
  std::uint32_t versionWord(std::int32_t selector) const override {
    return selector == 0 ? record().TypeInfo.BaseVersion : 0;
  }
  std::uint32_t featureSet() const override { return record().TypeInfo.FeatureSet; }
  SimSampleRate sampleRate(std::int32_t index) const override {
    const BOARD_SAMPLE_RATE_INFO& rate = record().SampleRateInfo[index & 1];
    return {rate.SampleRate, rate.ClockDivisor};
  }
  std::uint32_t externalClock() const override { return record().AcqProp.ExtClk; }
  void setAcqRunning(bool running) override { board()->setAcqRunning(running); }
  bool isAcqRunning() const override { return board()->isAcqRunning(); }
  // The simulated board's description: its record keeps only the rest of
  // the feature set, and the FPGA's feature bits report the variant field
  // in its place within the word, as the identification reads it back.
  SimBoardIdentity identity() const override {
    const BoardSimulationInfo* entry = entryOf(board_);
    const BOARD_TYPE_INFO& type = record().TypeInfo;
    const std::uint32_t model = entry ? entry->id.baseModel : type.BaseModel;
    const std::uint32_t featureSet = entry ? entry->id.featureSet : type.FeatureSet;
    const std::uint32_t rest = quirks::createFeatureBitHandler(model)->splitVariant(featureSet).rest;
    return {model, entry ? entry->id.fwRevision : type.BaseFWRevision, featureSet & ~rest};
  }
  std::map<std::string, std::string> channelModules() const override {
    const BoardSimulationInfo* entry = entryOf(board_);
    return entry ? entry->channelModules : std::map<std::string, std::string>{};
  }
  std::optional<SimBoardScanLayout> scanLayout(std::int32_t buffer) const override {
    // No layout (no generator) for a ring the board's scan layouts do not
    // describe.
    SimBoardScanLayout layout;
    if (scanLayoutForSimulator(board_, buffer, layout) != 0) return std::nullopt;
    return layout;
  }

 private:
  std::shared_ptr<BoardIdentity> board() const { return getBoardMgr().partAt<BoardIdentity>(board_); }
  BOARD_PROP& record() const { return g_boardProps[board_]; }

  std::int32_t board_;
};

LibraryBoardDirectory::LibraryBoardDirectory(std::function<bool()> simulated) : simulated_(std::move(simulated)) {}
LibraryBoardDirectory::~LibraryBoardDirectory() = default;

IfSimBoardHost& LibraryBoardDirectory::host(std::int32_t board) {
  getBoardMgr();  // throws without a board manager
  if (board < 0 || board >= kBoardPropCount) throw std::out_of_range("invalid vector subscript");
  auto& slot = hosts_[static_cast<std::size_t>(board)];
  if (!slot) slot = std::make_unique<BoardHost>(board);
  return *slot;
}

bool LibraryBoardDirectory::boardsSimulated() const { return simulated_ && simulated_(); }

std::int32_t LibraryBoardDirectory::simType(std::int32_t board) const {
  const BoardSimulationInfo* entry = entryOf(board);
  return entry ? entry->simType : 0;
}

std::string LibraryBoardDirectory::connectorBlock(std::int32_t board) const {
  const BoardSimulationInfo* entry = entryOf(board);
  return entry ? entry->connectorBlock : std::string{};
}

std::string LibraryBoardDirectory::internalName(std::int32_t board) const {
  return getBoardMgr().partAt<BoardIdentity>(board)->getInternalName();
}

SimChannelUse LibraryBoardDirectory::aiChannel(std::int32_t board, std::int32_t channel) const {
  const BOARD_PROP* record = recordOf(board);
  if (!record || channel < 0 || channel >= 32) return {};
  const BOARD_AI_CHANNEL_PROP& ai = record->AiChnProp[channel];
  // Without the AI channel code every channel keeps its shape.
  SimAiInput input;
  if (korva_seams::simAiConstantSignal(board, channel, input) != 0) input = SimAiInput{};
  return {ai.Used == 1, ai.Mode, input, false};
}

SimChannelUse LibraryBoardDirectory::counterChannel(std::int32_t board, std::int32_t channel) const {
  const BOARD_PROP* record = recordOf(board);
  if (!record || channel < 0 || channel >= 16) return {};
  const BOARD_CNT_CHANNEL_PROP& counter = record->CntChnProp[channel];
  return {counter.Used == 1, 0, {}, counter.UsedSub == 1};
}

SimChannelUse LibraryBoardDirectory::boardCounter(std::int32_t board) const {
  const BOARD_PROP* record = recordOf(board);
  if (!record) return {};
  return {record->BdCntChnProp.Used == 1, 0, {}, record->BdCntChnProp.UsedSub == 1};
}

// The start words are the record's own: read directly, not through hooks.
std::optional<std::int32_t> LibraryBoardDirectory::syncWord(std::int32_t board) const {
  if (!recordOf(board)) return std::nullopt;
  return libraryBoardSyncWord(board);
}

std::optional<std::int32_t> LibraryBoardDirectory::startRoleWord(std::int32_t board) const {
  if (!recordOf(board)) return std::nullopt;
  return libraryBoardStartRoleWord(board);
}

bool LibraryBoardDirectory::isBoardInTimingMode(std::int32_t board) const {
  bool timingMode = false;
  return korva_seams::isBoardInTimingMode(board, timingMode) == 0 && timingMode;
}

// The input mode of the board record's synchronisation input: the simulated
// timing boards keep time in the modes that bring it.
std::optional<std::int32_t> LibraryBoardDirectory::syncInputMode(std::int32_t board) const {
  const BOARD_PROP* record = recordOf(board);
  if (!record) return std::nullopt;
  return static_cast<std::int32_t>(record->SyncInProp.Mode);
}

bool LibraryBoardDirectory::updateBoardConfigXML(std::int32_t board) {
  return korva_seams::updateBoardConfigXML(board) == 0;
}

IfSimMessageHost* LibraryBoardDirectory::messageHost(std::int32_t board) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  auto& slot = messageHosts_[static_cast<std::size_t>(board)];
  if (!slot) slot = std::make_unique<MessageHost>(board);
  return slot.get();
}

McuSimServices LibraryBoardDirectory::mcuServices(std::int32_t board) {
  McuSimServices services;
  // The board description's "McuType", read at each set-up.
  services.mcuType = [board]() -> std::optional<std::string> {
    std::string type;
    if (!readBaseBoardKey(board, "McuType", type)) return std::nullopt;
    return type;
  };
  return services;
}

}  // namespace sim
