// The board commands of the numeric switch, which lies below them: the
// service commands, the acquisition start, stop and state, the
// update-parameter commands and the passes they run, the DMA ring
// commands, the open, close, reset and reinit commands, the logical reset
// and the string property tables.
#include <cstdint>
#include <stdexcept>

#include "AcqNumericRows.h"
#include "AcqProperties.h"
#include "AiPropertyTable.h"
#include "BackgroundMeasurement.h"
#include "BoardCommandNumericRows.h"
#include "BoardFeatureCommands.h"
#include "BoardLifecycle.h"
#include "BoardReset.h"
#include "CloseCommands.h"
#include "EnclosureCommands.h"
#include "NumericTableBuilder.h"
#include "OpenCommands.h"
#include "PropertyTable.h"
#include "RawI2CCommands.h"
#include "RingNumericRows.h"
#include "ServiceCommands.h"
#include "ServiceNumericRows.h"
#include "StartStopAcq.h"
#include "TrimNumericRows.h"
#include "VirtualTargetCommands.h"
#include "WiringUnits.h"
#include "boardInfoSystemInfo.h"
#include "korva_core/Seams.h"
#include "korva_main/KorvaMain.h"

namespace korva_driver::wiring {
namespace {

// The driver's worker pool for the commands that run on every board.
uni::ThreadPool* workerPool() {
  if (!KorvaMain::exists()) throw std::runtime_error("Singleton not instantiated");
  return &KorvaMain::getInstance().workerPool();
}

}  // namespace

// The identification LED command, which the board families' bring-up
// sends too.
void wireServiceCommands() {
  korva_seams::CmdIDLEDBoard_On.fill(
      [](int board, uint32_t code, int32_t colour) { return CmdIDLEDBoard_On(board, static_cast<int>(code), colour); });
}

// The start/stop back ends and the background
// measurement's part in the acquisition start and stop.
void wireBoardCommands() {
  namespace s = korva_seams;
  korva::registerStartStopAcqBackends();
  // The front door's lock decision for ring-0 frees asks the board's
  // registered mark, without the API lock.
  s::backgroundMeasurementRegistered.fill(&background::isBackgroundMeasurementRegistered);
  // A stop ends a running background measurement with -100201.
  s::backgroundAcquisitionStopped.fill(&background::acquisitionStopped);
}

// The background measurement's part in the DMA ring commands.
void wireRingCommands() {
  namespace s = korva_seams;
  // A ring command's error ends the board's background measurement, and a
  // free under the API lock first feeds the measurement through its hook.
  s::backgroundAcquisitionError.fill(&background::BackGroundAcquisitionError);
  s::freeSamplesHook.fill(&background::HandleFreeSamplesCallback);
}

// The rows of the numeric command table, each registered by the module
// that owns the commands.
void wireNumericRows() {
  korva_dispatch::installNumericRows({&registerBoardCommandNumericRows, &registerAcqNumericRows,
                                      &registerServiceNumericRows, &registerTrimNumericRows, &registerRingNumericRows});
}

// The board open commands; open-all runs on the driver's worker pool.
void wireOpenCommands() {
  namespace s = korva_seams;
  s::CmdOpenBoard.fill(
      [](int board, uint32_t code, int32_t value) { return CmdOpenBoard(board, static_cast<int>(code), value); });
  s::CmdGetOpenBoardState.fill([](int board, uint32_t code, int32_t* value) {
    return CmdGetOpenBoardState(board, static_cast<int>(code), value);
  });
  s::CmdOpenBoardAll.fill([] { return CmdOpenBoardAll(workerPool()); });
}

// The close, reset and reinit commands and the board reset; close-all and
// reset-all run on the driver's worker pool.
void wireResetCommands() {
  namespace s = korva_seams;
  s::CmdCloseBoard.fill([](int board, uint32_t code, int32_t value, int32_t skipReset) {
    return CmdCloseBoard(board, static_cast<int>(code), value, skipReset != 0);
  });
  s::CmdResetBoard.fill(
      [](int board, uint32_t code, int32_t value) { return CmdResetBoard(board, static_cast<int>(code), value); });
  s::CmdReinitBoard.fill(
      [](int board, uint32_t code, int32_t value) { return CmdReinitBoard(board, static_cast<int>(code), value); });
  s::CmdSetResetGPS.fill(
      [](int board, uint32_t code, int32_t value) { return CmdSetResetGPS(board, static_cast<int>(code), value); });
  s::CmdCloseBoardAll.fill([] { return CmdCloseBoardAll(workerPool()); });
  s::CmdResetBoardAll.fill([] { return CmdResetBoardAll(workerPool()); });
  s::ResetBoard.fill(&ResetBoard);
}

// The default configuration resets the settings alone: a read of the
// default leaves the discrete outputs and the polling as they are.
void wireLogicalReset() {
  korva_seams::ResetBoardLogical.fill(
      [](int board, bool settingsOnly) { return ::ResetBoardLogical(board, settingsOnly); });
}

// String properties and XML documents.
void wirePropertyTables() {
  buildPropertyTables({registerEnclosureProperties, registerBoardFeatureProperties, registerI2CProperties,
                       registerVirtualTargetProperties, registerAcqProperties, registerAiProperties,
                       registerARefProperties, registerBoardInfoProperties});
}

}  // namespace korva_driver::wiring
