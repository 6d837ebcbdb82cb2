// The board commands of the numeric switch, which lies below them: the
// rows of the numeric command table (the all-boards rows on the driver's
// worker pool among them), the acquisition start and stop's back ends, the
// background measurement's part in the ring commands, the open and close
// for the virtual targets, the board reset, the logical reset and the
// string property tables.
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
#include "ChannelPropBdCnt.h"
#include "ChannelPropCAN.h"
#include "ChannelPropCANFD.h"
#include "ChannelPropCnt.h"
#include "ChannelPropDi.h"
#include "ChannelPropUART.h"
#include "CloseCommands.h"
#include "CntThresHold.h"
#include "EnclosureCommands.h"
#include "FirmwareUpdate.h"
#include "FpgaRegisterItems.h"
#include "HardwareChecks.h"
#include "LifecycleNumericRows.h"
#include "NumericTableBuilder.h"
#include "OpenCommands.h"
#include "OpenNumericRows.h"
#include "PropertyTable.h"
#include "RawI2CCommands.h"
#include "ResetNumericRows.h"
#include "RingNumericRows.h"
#include "ServiceCommands.h"
#include "ServiceNumericRows.h"
#include "StartStopAcq.h"
#include "SyncInItems.h"
#include "SyncOutItems.h"
#include "TedsExCommands.h"
#include "TedsMemCommands.h"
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

// The all-boards commands run on the driver's worker pool, which the
// driver singleton owns: their rows are the wiring's.
void registerAllBoardsNumericRows(korva_dispatch::NumericTableBuilder& b) {
  b.set(0x0450, [](const korva_dispatch::SetCall&) { return CmdOpenBoardAll(workerPool()); });
  b.set(0x0451, [](const korva_dispatch::SetCall&) { return CmdCloseBoardAll(workerPool()); });
  b.set(0x0452, [](const korva_dispatch::SetCall&) { return CmdResetBoardAll(workerPool()); });
}

}  // namespace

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
                                      &registerServiceNumericRows, &registerTrimNumericRows, &registerRingNumericRows,
                                      &registerOpenNumericRows, &registerResetNumericRows,
                                      &registerLifecycleNumericRows, &registerAllBoardsNumericRows});
}

// The open command for the virtual targets, which lie below the open
// commands (the numeric switch reaches it through its row).
void wireOpenCommands() {
  korva_seams::CmdOpenBoard.fill(
      [](int board, uint32_t code, int32_t value) { return CmdOpenBoard(board, static_cast<int>(code), value); });
}

// The close command and the board reset for the virtual targets, which lie
// below them (the numeric switch reaches the close through its row).
void wireResetCommands() {
  namespace s = korva_seams;
  s::CmdCloseBoard.fill([](int board, uint32_t code, int32_t value, int32_t skipReset) {
    return CmdCloseBoard(board, static_cast<int>(code), value, skipReset != 0);
  });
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
  buildPropertyTables({registerEnclosureProperties,
                       registerBoardFeatureProperties,
                       registerI2CProperties,
                       registerVirtualTargetProperties,
                       registerAcqProperties,
                       registerAiProperties,
                       registerARefProperties,
                       registerBoardInfoProperties,
                       registerHardwareCheckProperties,
                       registerFpgaRegisterProperties,
                       registerCanProperties,
                       registerCanFdProperties,
                       registerUartProperties,
                       registerCntProperties,
                       registerCounterSignalSourceProperties,
                       registerDiProperties,
                       registerBdCntProperties,
                       registerSyncInProperties,
                       registerSyncOutProperties,
                       registerFirmwareProperties,
                       registerTedsMemProperties,
                       teds::registerTedsExProperties});
}

}  // namespace korva_driver::wiring
