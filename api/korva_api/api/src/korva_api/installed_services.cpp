// Which module serves which part of the internal table, and the hooks that
// tie the shared services to the driver's state. A module that implements
// exports offers `installXxx(InternalApi&)`; it is called here once, on the
// table's first use.
#include <algorithm>

#include "ApiProperties.h"
#include "ApiStrCommands.h"
#include "ApiConfig.h"
#include "BoardDispatchAdapters.h"
#include "BoardManagerSteps.h"
#include "BoardProp.h"
#include "BoardServices.h"
#include "EnclosureCommands.h"
#include "EnclosureServices.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "DevAccess.h"
#include "KorvaConfig.h"
#include "NumericDispatch.h"
#include "PropertyTable.h"
#include "RouterSeams.h"
#include "SharedHelpers.h"
#include "TargetInfo.h"
#include "ConfigServices.h"
#include "SimulationInfo.h"
#include "VersionInfo.h"
#include "internal_api.h"
#include "system_sim/InstallSystemSimulator.h"
#include "korva_main/KorvaMain.h"

namespace korva_api {
namespace {

// A simulated board's entry becomes its board record: identification,
// location, channel counts, present, and the placeholder handle index + 1
// (never handed to the operating system while the simulator serves the
// device calls). The feature set is copied whole: the per-model feature-bit
// split belongs to board bring-up, which is not part of the library yet.
// What the version texts and the manifest read from the layers below: the
// board driver's version of an open board 0, and string properties through
// the router. The bridge filter's document and the listings stay with the
// defaults until the bridge filter driver and the document cache exist.
class LibraryVersionSources final : public IfVersionSources {
 public:
  void getSysDriverVersion(std::string& text) override {
    if (g_boardCount <= 0 || !g_boardProps[0].Opened) return;
    std::string version;
    if (DevGetDriverVersion(g_boardProps[0].hDevice, version) == ApiSuccess) text = version;
  }
  int readStringProperty(const std::string& target, const std::string& item, std::string& value) override {
    return internalApi().getParamStruct_str(target, item, value);
  }
};

void installSimulatedBoardRecord(int board, const BoardSimulationInfo& entry) {
  if (board < 0 || board >= kBoardPropCount) return;
  BOARD_PROP& record = g_boardProps[board];
  BOARD_TYPE_INFO& type = record.TypeInfo;
  type.SerialNumber = entry.id.serialNumber;
  type.ConSerialNumber = entry.id.conSerialNumber;
  type.BaseModel = entry.id.baseModel;
  type.BaseVersion = entry.id.baseVersion;
  type.ConModel = entry.id.conModel;
  type.ConVersion = entry.id.conVersion;
  type.BaseFWRevision = entry.id.fwRevision;
  type.FeatureSet = entry.id.featureSet;
  record.SystemInfo.SlotNo = entry.slotNumber;
  record.SystemInfo.BoardInternalSegmentNo = entry.segmentNumber;
  record.SystemInfo.ChassisNo = entry.enclosureNumber;
  BOARD_FEATURE_COUNTS& counts = record.FeatureInfo.Board;
  counts.MaxChannelCountAI = static_cast<uint32_t>(std::max(entry.aiCount, 0));
  counts.MaxChannelCountCNT = static_cast<uint32_t>(std::max(entry.counterCount, 0));
  counts.MaxChannelCountDiscret = static_cast<uint32_t>(std::max(entry.discreteCount, 0));
  counts.MaxChannelCountCAN = static_cast<uint32_t>(std::max(entry.canCount, 0));
  counts.MaxChannelCountCANFD = static_cast<uint32_t>(std::max(entry.canFdCount, 0));
  counts.MaxChannelCountBoardCNT = static_cast<uint32_t>(std::max(entry.boardCounterCount, 0));
  record.UpdateState.BoardPresent = 1;
  record.hDevice = reinterpret_cast<plat::HANDLE>(static_cast<std::intptr_t>(board + 1));
}

// The boards as discovery left them, read from the per-board records.
class BoardRecordDirectory final : public BoardDirectory {
 public:
  int32_t boardCount() const override { return g_boardCount; }
  bool isBoardPresent(int32_t board) const override { return g_boardProps[board].UpdateState.BoardPresent != 0; }
  uint32_t channelCount(int32_t board, int32_t kind) const override {
    const BOARD_FEATURE_COUNTS& prop = g_boardProps[board].FeatureInfo.Board;
    switch (kind) {
      case TargetKind::AI: return prop.MaxChannelCountAI;
      case TargetKind::CNT: return prop.MaxChannelCountCNT;
      case TargetKind::Discret: return prop.MaxChannelCountDiscret;
      case TargetKind::BoardCNT: return prop.MaxChannelCountBoardCNT;
      case TargetKind::CAN: return prop.MaxChannelCountCAN;
      case TargetKind::CANFD: return prop.MaxChannelCountCANFD;
      case TargetKind::UART: return prop.MaxChannelCountUART;
      case TargetKind::ARef: return prop.MaxChannelCountARef;
      default: return 0;
    }
  }
  // The enclosure manager is not part of the library yet.
  bool hasEnclosureManager() const override { return false; }
  uint32_t enclosureCount() const override { return 0; }
};

}  // namespace

void installServices(InternalApi& api) {
  // Simulation-aware waits read the driver's mode and the "sleeps/skip"
  // setting.
  shared_helper_hooks::installSimulatedModeHook([] { return g_simulatedMode.load(); });
  shared_helper_hooks::installSleepSkipConfigHook([] { return KorvaConfig::getInstance().isTrue("sleeps/skip"); });

  // String properties and XML documents. No property-owning module has
  // registered rows yet, so every kind answers its unknown-item code.
  installBoardDirectory(std::make_shared<BoardRecordDirectory>());
  installApiLevelPropertyHooks(&getApiLevelProperty, &setApiLevelProperty);
  buildPropertyTables({registerEnclosureProperties});
  installStringCommands(api);

  // The board manager: discovery, the board objects and their release.
  BoardServices boards;
  boards.boardsSimulated = [] { return g_simulatedMode.load(); };
  installBoardServices(std::move(boards));
  installBoardManagerSteps(driverSteps());
  // The managers in their fixed order: boards, then enclosures; released in
  // the same order.
  driverSteps().createManagers = [] {
    createBoardMgr();
    createEnclosureMgr();
  };
  driverSteps().releaseManagers = [] {
    releaseBoardMgr();
    releaseEnclosureMgr();
  };
  // Enclosure identification through the bridges (after the board services,
  // which it extends).
  installEnclosureServices();

  // Numeric commands: the board checks and fixed answers; each command's
  // handler is registered by the module that owns it.
  korva_dispatch::installNumericCommands(api);
  // The numeric commands reach the boards through the per-board records and
  // the device layer. Preparing each board at the start (rebuild and reload
  // of its description) needs the board description and EEPROM services,
  // which are not part of the library yet: until then the start leaves the
  // boards as discovery or the simulation installed them.
  installBoardDispatchAdapters(driverSteps());
  driverSteps().prepareBoard = nullptr;

  // The start's configuration steps: the configuration document, the
  // enclosure set-up and the simulated boards it describes.
  installConfigurationSteps(driverSteps());
  configServices().installBoardRecord = &installSimulatedBoardRecord;

  setVersionSources(std::make_shared<LibraryVersionSources>());

  // The simulator: device calls in simulation mode, the simulated boards of
  // the configuration document, and its place among the managers.
  sim::installSystemSimulator(driverSteps());

  // CAN and DMA-UART install their entries here as they land; until then
  // those entries answer ERR_FUNCTION_NOT_IMPLEMENTED.
}

}  // namespace korva_api
