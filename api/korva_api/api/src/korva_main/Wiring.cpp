// The library's one wiring place: which part of the library fills which
// seam. It runs once, before the first export does its work (the shared
// library names it when it loads). Parts that lie below their provider
// reach it through a seam filled here; seams whose subsystem is not part of
// the library yet stay empty, answer 100011, and are listed in
// "pending_seams.txt".
#include "Wiring.h"

#include "ApiProperties.h"
#include "ApiStrCommands.h"
#include "ApiXmlParams.h"
#include "BoardAdapters.h"
#include "BoardDescriptionServices.h"
#include "BoardProp.h"
#include "BoardServices.h"
#include "DevAccess.h"
#include "EnclosureCommands.h"
#include "KorvaBoardMgr.h"
#include "KorvaConfig.h"
#include "KorvaEnclosureMgr.h"
#include "KorvaMain.h"
#include "NumericDispatch.h"
#include "PropertyTable.h"
#include "RouterSeams.h"
#include "SharedHelpers.h"
#include "TargetInfo.h"
#include "VersionInfo.h"
#include "korva_core/Seams.h"
#include "system_sim/InstallSystemSimulator.h"
#include "system_sim/LibraryBoardSimulation.h"
#include "system_sim/SystemSimQueries.h"
#include "vmpxi_api.h"

namespace korva_driver {
namespace {

// What the version texts and the manifest read from the layers below: the
// board driver's version of an open board 0, and string properties through
// the router.
class LibraryVersionSources final : public IfVersionSources {
 public:
  void getSysDriverVersion(std::string& text) override {
    if (g_boardCount <= 0 || !g_boardProps[0].Opened) return;
    std::string version;
    if (DevGetDriverVersion(g_boardProps[0].hDevice, version) == ApiSuccess) text = version;
  }
  int readStringProperty(const std::string& target, const std::string& item, std::string& value) override {
    return korva_seams::getParamStruct_str(target, item, value);
  }
};

// The boards as discovery left them, read from the per-board records, and
// the enclosure manager's enclosures.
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
  bool hasEnclosureManager() const override { return enclosureMgrExists(); }
  uint32_t enclosureCount() const override {
    return enclosureMgrExists() ? static_cast<uint32_t>(getEnclosureMgr().getEnclosureCount()) : 0;
  }
};

void wireExports() {
  namespace s = korva_seams;
  s::driverInit.fill(&korvaDriverInit);
  s::driverDeInit.fill(&korvaDriverDeInit);
  s::getParam_i32.fill([](int board, int command, int32_t* value) {
    return InternalGetParam_i32(board, static_cast<uint32_t>(command), value);
  });
  s::setParam_i32.fill([](int board, int command, int32_t value, bool locked) {
    return InternalSetParam_i32(board, static_cast<uint32_t>(command), value, locked);
  });
  s::getParam_i64.fill([](int board, int command, int64_t* value, bool locked) {
    return InternalGetParam_i64(board, static_cast<uint32_t>(command), value, locked);
  });
  s::setParam_i64.fill([](int board, int command, int64_t value, bool locked) {
    return InternalSetParam_i64(board, static_cast<uint32_t>(command), value, locked);
  });
  s::getParamStruct_str.fill(&InternalGetParamStruct_str);
  s::getParamStructEx_str.fill(&InternalGetParamStructEx_str);
  s::getParamStruct_strLEN.fill(&InternalGetParamStruct_strLEN);
  s::setParamStruct_str.fill(&InternalSetParamStruct_str);
  s::getParamXML_str.fill(&InternalGetParamXML_str);
  s::getParamXML_strLEN.fill(&InternalGetParamXML_strLEN);
  s::setParamXML_str.fill(&InternalSetParamXML_str);
  // The numeric CAN and DMA-UART commands go through the exports.
  s::exportOpenCAN.fill(&VeMaOpenCAN);
  s::exportCloseCAN.fill(&VeMaCloseCAN);
  s::exportStartCAN.fill(&VeMaStartCAN);
  s::exportStopCAN.fill(&VeMaStopCAN);
  s::exportOpenDmaUart.fill(&VeMaOpenDmaUart);
  s::exportCloseDmaUart.fill(&VeMaCloseDmaUart);
  s::exportStartDmaUart.fill(&VeMaStartDmaUart);
  s::exportStopDmaUart.fill(&VeMaStopDmaUart);
}

void wireSimulator() {
  namespace s = korva_seams;
  sim::installSimulatorDeviceEntries();
  // A simulated board's reload resets its simulation and its registers.
  BoardDescriptionServices description = boardDescriptionServices();
  description.resetSimulatedBoard = &sim::resetSimulatedBoard;
  installBoardDescriptionServices(std::move(description));
  s::systemSimQuery.fill(&sim::querySystemSim);
  s::systemSim1WireDevice.fill(&sim::setSystemSim1WireDevice);
  s::systemSimDescribeBoard.fill(&sim::describeBoard);
}

}  // namespace

void wireLibrary() {
  wireExports();

  // Simulation-aware waits read the driver's mode and the "sleeps/skip"
  // setting.
  shared_helper_hooks::installSimulatedModeHook([] { return g_simulatedMode.load(); });
  shared_helper_hooks::installSleepSkipConfigHook([] { return KorvaConfig::getInstance().isTrue("sleeps/skip"); });

  // String properties and XML documents.
  installBoardDirectory(std::make_shared<BoardRecordDirectory>());
  installApiLevelPropertyHooks(&getApiLevelProperty, &setApiLevelProperty);
  buildPropertyTables({registerEnclosureProperties});

  // The board objects' view of the rest of the library.
  BoardServices boards;
  boards.boardsSimulated = [] { return g_simulatedMode.load(); };
  boards.enclosures = [] {
    return EnclosureLookup{
        [](int bus) { return getEnclosureMgr().findEnclosureOfPciLocation(static_cast<std::uint32_t>(bus)); },
        [] { return static_cast<std::uint32_t>(getEnclosureMgr().getEnumerationMode()); }};
  };
  installBoardServices(std::move(boards));

  // The numeric commands reach the boards through the per-board records and
  // the device layer.
  korva_dispatch::installBoardAccess(korva_dispatch::makeRecordBoardAccess());
  korva_dispatch::installBoardRebuild(korva_dispatch::makeBoardObjectRebuild());

  setVersionSources(std::make_shared<LibraryVersionSources>());
  wireSimulator();
}

}  // namespace korva_driver
