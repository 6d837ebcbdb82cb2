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
#include "BoardProp.h"
#include "DevAccess.h"
#include "DmaConfig.h"
#include "EnclosureCommands.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "KorvaMain.h"
#include "NumericDispatch.h"
#include "PropertyTable.h"
#include "RouterSeams.h"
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
  s::systemSimQuery.fill(&sim::querySystemSim);
  s::systemSim1WireDevice.fill(&sim::setSystemSim1WireDevice);
  s::systemSimDescribeBoard.fill(&sim::describeBoard);
}

// The board access layer and the numeric dispatch below the board objects
// reach the simulator, the board objects and the board records through
// these.
void wireBoardAccess() {
  namespace s = korva_seams;
  s::simDeviceEntries.fill(&sim::simulatorDeviceEntries);
  // A board's reload resets its simulation and its registers.
  s::resetSimulatedBoard.fill([](int board) {
    sim::resetSimulatedBoard(board);
    return 0;
  });
  s::boardAccess.fill([access = korva_dispatch::makeRecordBoardAccess()] { return access; });
  s::boardRebuild.fill([rebuild = korva_dispatch::makeBoardObjectRebuild()] { return rebuild; });
  // The board layer's numeric handlers.
  s::RtGetUartStatus.fill(&getUartStatus);
  s::rescanChannelModules.fill([](int board) { getBoardMgr().getBoard(board)->rescanChannelModules(); });
  // readMcuByte stays empty: the byte comes from the board's timing
  // updater, whose code is not in the library yet.
}

}  // namespace

void wireLibrary() {
  wireExports();
  wireBoardAccess();

  // String properties and XML documents.
  installBoardDirectory(std::make_shared<BoardRecordDirectory>());
  installApiLevelPropertyHooks(&getApiLevelProperty, &setApiLevelProperty);
  buildPropertyTables({registerEnclosureProperties});

  setVersionSources(std::make_shared<LibraryVersionSources>());
  wireSimulator();
}

}  // namespace korva_driver
