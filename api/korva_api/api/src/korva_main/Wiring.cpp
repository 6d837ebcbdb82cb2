// The library's one wiring place: which part of the library fills which
// seam. It runs once, before the first export does its work (the shared
// library names it when it loads). Parts that lie below their provider
// reach it through a seam filled here; seams whose subsystem is not part of
// the library yet stay empty, answer 100011, and are listed in
// "pending_seams.txt".
#include "Wiring.h"

#include "ApiStrCommands.h"
#include "ApiXmlParams.h"
#include "BoardAdapters.h"
#include "BoardDescriptionServices.h"
#include "BoardServices.h"
#include "DevAccess.h"
#include "EnclosureCommands.h"
#include "KorvaBoardMgr.h"
#include "KorvaConfig.h"
#include "KorvaEnclosureMgr.h"
#include "KorvaMain.h"
#include "NumericDispatch.h"
#include "PropertyTable.h"
#include "SharedHelpers.h"
#include "korva_core/Seams.h"
#include "system_sim/InstallSystemSimulator.h"
#include "system_sim/SimulatorSingleton.h"
#include "vmpxi_api.h"

namespace korva_driver {
namespace {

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
  description.resetSimulatedBoard = [](int board) {
    sim::systemSimulator().resetBoard(board);
    sim::systemSimulator().resetBoardRegisters(board);
  };
  installBoardDescriptionServices(std::move(description));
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

  wireSimulator();
}

}  // namespace korva_driver
