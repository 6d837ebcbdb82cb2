// The library's one wiring place: which part of the library fills which
// seam. It runs once, before the first export does its work (the shared
// library names it when it loads). Parts that lie below their provider
// reach it through a seam filled here; seams whose subsystem is not part of
// the library yet stay empty, answer 100011, and are listed in
// "pending_seams.txt".
#include "Wiring.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "ARefItems.h"
#include "AcqClkLegacy.h"
#include "AcqClkPaths.h"
#include "AcqPaths.h"
#include "AcqProperties.h"
#include "AcqStartStop.h"
#include "AiChannelAccess.h"
#include "AiPropertyTable.h"
#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "ApiXmlParams.h"
#include "BackgroundMeasurement.h"
#include "BackgroundMeasurementState.h"
#include "BoardAdapters.h"
#include "BoardFeatureCommands.h"
#include "BoardLifecycle.h"
#include "BoardProp.h"
#include "BoardPropertyXML.h"
#include "BoardReset.h"
#include "BoardSaveLoad.h"
#include "BoardTypeInfo.h"
#include "CalAccess.h"
#include "CloseCommands.h"
#include "CommonInitFunctions.h"
#include "DevAccess.h"
#include "DmaConfig.h"
#include "DocumentCache.h"
#include "EnclosureCommands.h"
#include "EnclosurePropertyXML.h"
#include "FamilyInitSteps.h"
#include "I2CTransports.h"
#include "IdLed.h"
#include "IfUpdateCan.h"
#include "InitFunctionTable.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "KorvaMain.h"
#include "ListingMerge.h"
#include "McuAccess.h"
#include "ModelValueSource.h"
#include "NumericDispatch.h"
#include "OnBoardChips.h"
#include "OpenCommands.h"
#include "ParamUpdate.h"
#include "ParamUpdateAcq.h"
#include "ParamUpdateChannelARef.h"
#include "ParamUpdateChannelAi.h"
#include "ParamUpdateChannelBdCnt.h"
#include "ParamUpdateChannelCan.h"
#include "ParamUpdateChannelCnt.h"
#include "ParamUpdateChannelDi.h"
#include "ParamUpdateChannelUart.h"
#include "ParamUpdateCntItf.h"
#include "ParamUpdateDi.h"
#include "PllAccess.h"
#include "PropertyTable.h"
#include "RawI2CCommands.h"
#include "RingCommands.h"
#include "ScanDescriptors.h"
#include "ServiceCommands.h"
#include "SignalRouting.h"
#include "StartStopAcq.h"
#include "TemperatureAccess.h"
#include "TrimCommands.h"
#include "UpdatePasses.h"
#include "UpdateTiming.h"
#include "VirtualTargetCommands.h"
#include "XK27RAccess.h"
#include "boardInfoSystemInfo.h"
#include "korva_core/Seams.h"
#include "paramupdateai.h"
#include "system_sim/InstallSystemSimulator.h"
#include "system_sim/LibraryBoardSimulation.h"
#include "system_sim/SystemSimQueries.h"
#include "uni/singleton.h"
#include "vmpxi_api.h"

namespace korva_driver {
namespace {

// One back end of a board, through the getter of the board's back ends;
// none for a board outside the table or without back ends.
template <typename Getter>
auto backendOf(int board, Getter getter) -> decltype((std::declval<KorvaBoardBackends&>().*getter)()) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().getBoard(board)->getBackends();
  return backends ? ((*backends).*getter)() : nullptr;
}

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
  s::boardAccess.fill([access = korva_dispatch::makeRecordBoardAccess()] { return access; });
  s::boardRebuild.fill([rebuild = korva_dispatch::makeBoardObjectRebuild()] { return rebuild; });
  // The board layer's numeric handlers.
  s::RtGetUartStatus.fill(&getUartStatus);
  s::rescanChannelModules.fill(
      [](int board) { board_lifecycle::rescanChannelModules(*getBoardMgr().getBoard(board)); });
  // The virtual board's description reload.
  s::reloadProperties.fill([](int board) { return board_lifecycle::reloadProperties(*getBoardMgr().boardAt(board)); });
  // A microcontroller byte through the board's timing updater; a board
  // without one has nothing to read (0, the value untouched).
  s::readMcuByte.fill([](int board, uint32_t address, uint8_t* byte) -> std::optional<int> {
    const auto updater = backendOf(board, &KorvaBoardBackends::getUpdateTiming);
    if (!updater) return std::nullopt;
    return s::timingUpdaterMcuByte(*updater, board, address, byte);
  });
}

// The timing updaters by their description names, and what the numeric
// switch and the simulator ask of a board's updater.
void wireTimingUpdaters() {
  namespace s = korva_seams;
  param_update_timing::registerUpdateTimingBackends();
  s::timingUpdaterMcuByte.fill([](param_update_timing::IfUpdateTiming& updater, int board, uint32_t address,
                                  uint8_t* byte) { return updater.readMcuByte(board, address, byte); });
  s::ptp4lConfigText.fill([](const param_update_timing::IfUpdateTiming& updater, std::string& text) {
    text = updater.getPtp4lConfig();
    return 0;
  });
  // A board without timing updater is in no timing mode.
  s::isBoardInTimingMode.fill([](int board, bool& flag) {
    flag = false;
    if (board < 0 || board >= kBoardPropCount) return ERR_INVALID_BOARD_NO;
    const auto updater = backendOf(board, &KorvaBoardBackends::getUpdateTiming);
    flag = updater && updater->isBoardInTimingMode(board);
    return ERR_NONE;
  });
}

// The board I2C transports and temperature sources of the back ends, and
// the trim update commands of the numeric switch, which lies below them.
void wireBoardBusBackends() {
  namespace s = korva_seams;
  i2c::registerI2CAccessBackend();
  sensors::registerTemperatureAccessBackend();
  s::CmdUpdateResCMR.fill([](int board, uint32_t code, int32_t channel) {
    return CmdUpdateResCMR(board, static_cast<int>(code), channel);
  });
  s::CmdUpdateCTRIMM.fill([](int board, uint32_t code, int32_t channel) {
    return CmdUpdateCTRIMM(board, static_cast<int>(code), channel);
  });
}

// The board service commands of the numeric switch, which lies below them.
void wireServiceCommands() {
  namespace s = korva_seams;
  s::CmdSetAsyncPollingTime.fill([](int board, int32_t period) { return CmdSetAsyncPollingTime(board, period); });
  s::CmdSetTimingState.fill(
      [](int board, uint32_t code, int32_t value) { return CmdSetTimingState(board, static_cast<int>(code), value); });
  s::CmdGetTimingState.fill(
      [](int board, uint32_t code, int32_t* value) { return CmdGetTimingState(board, static_cast<int>(code), value); });
  s::CmdGetTimingTime.fill(
      [](int board, uint32_t code, int32_t* value) { return CmdGetTimingTime(board, static_cast<int>(code), value); });
  s::CmdGetBusFaultAll.fill([](int board, int32_t* value) { return CmdGetBusFaultAll(board, value); });
  s::CmdDiscretStateSet.fill([](int board, uint32_t code, int32_t channel) {
    return CmdDiscretStateSet(board, static_cast<int>(code), channel);
  });
  // The switch clears without force.
  s::CmdDiscretStateClear.fill([](int board, uint32_t code, int32_t channel, int32_t force) {
    return CmdDiscretStateClear(board, static_cast<int>(code), channel, force != 0);
  });
  s::CmdDiscretGroup32Set.fill([](int board, uint32_t code, int32_t pattern) {
    return CmdDiscretGroup32Set(board, static_cast<int>(code), pattern);
  });
  s::CmdIDLEDBoard_On.fill(
      [](int board, uint32_t code, int32_t colour) { return CmdIDLEDBoard_On(board, static_cast<int>(code), colour); });
  s::CmdIDLEDBoard_Off.fill(
      [](int board, uint32_t code, int32_t value) { return CmdIDLEDBoard_Off(board, static_cast<int>(code), value); });
  s::CmdWritePeripheralEEPROM.fill([](int board, uint32_t code, int32_t index) {
    return CmdWritePeripheralEEPROM(board, static_cast<int>(code), index);
  });
  s::CmdGetFwWriteProtect.fill([](int board, int32_t* value) { return CmdGetFwWriteProtect(board, value); });
  s::CmdSetFwWriteProtect.fill([](int board, int32_t value) { return CmdSetFwWriteProtect(board, value); });
}

// The on-board buses and the microcontroller for the board access layer,
// which lies below them: the slot expander of the slot read and the
// back-end slot of the MCU access ("McuType").
void wireOnBoardBuses() {
  namespace s = korva_seams;
  s::initPCA9554.fill([](int board, int hwAddress, uint32_t clock, uint8_t conf, uint8_t polarity) {
    return i2c_generic::PCA9554::InitPCA9554(board, hwAddress, clock, conf, polarity);
  });
  s::getPCA9554.fill([](int board, int hwAddress, uint32_t clock, int reg, uint8_t* input) {
    return i2c_generic::PCA9554::GetPCA9554(board, hwAddress, clock, reg, input);
  });
  mcu_access::registerMcuBackends();
}

// The acquisition start, stop and state and the update-parameter commands
// of the numeric switch, which lies below them, and the passes the update
// commands run (their providers are not all built yet).
void wireBoardCommands() {
  namespace s = korva_seams;
  s::CmdStartAcq.fill(
      [](int board, uint32_t code, int32_t value) { return CmdStartAcq(board, static_cast<int>(code), value); });
  s::CmdStopAcq.fill([](int board, uint32_t, int32_t) { return CmdStopAcq(board); });
  s::CmdGetAcqState.fill(&CmdGetAcqState);
  korva::registerStartStopAcqBackends();
  s::GetADCDelay.fill([](int board, int32_t* delay) { return GetADCDelay(board, delay); });
  // The front door's lock decision for ring-0 frees asks the board's
  // registered mark, without the API lock.
  s::backgroundMeasurementRegistered.fill(&background::isBackgroundMeasurementRegistered);
  // A stop ends a running background measurement with -100201.
  s::backgroundAcquisitionStopped.fill(&background::acquisitionStopped);
  using LockedHandler = int (*)(int, int, int, bool);
  using Handler = int (*)(int, int, int);
  const auto locked = [](LockedHandler handler) {
    return [handler](int board, uint32_t code, int32_t value, bool lockHeld) {
      return handler(board, static_cast<int>(code), value, lockHeld);
    };
  };
  const auto plain = [](Handler handler) {
    return [handler](int board, uint32_t code, int32_t value) { return handler(board, static_cast<int>(code), value); };
  };
  s::CmdUpdateParamAll.fill(locked(&CmdUpdateParamAll));
  s::CmdUpdateParamAcqAll.fill(locked(&CmdUpdateParamAcqAll));
  s::CmdUpdateParamChnAll.fill(locked(&CmdUpdateParamChnAll));
  s::CmdUpdateParamAcq.fill(locked(&CmdUpdateParamAcq));
  s::CmdUpdateParamAcqSampleRate.fill(locked(&CmdUpdateParamAcqSampleRate));
  s::CmdUpdateParamAcqBuffer.fill(locked(&CmdUpdateParamAcqBuffer));
  s::CmdUpdateParamMux.fill(plain(&CmdUpdateParamMux));
  s::CmdUpdateParamIntsig.fill(plain(&CmdUpdateParamIntsig));
  s::CmdUpdateParamCAN.fill(plain(&CmdUpdateParamCAN));
  s::CmdUpdateParamCANFD.fill(plain(&CmdUpdateParamCANFD));
  s::CmdUpdateParamTiming.fill(plain(&CmdUpdateParamTiming));
  s::CmdUpdateParamAcqSigRoute.fill(plain(&CmdUpdateParamAcqSigRoute));
  s::CmdUpdateParamFreqOutExtTrig.fill(
      [](int board, uint32_t code, int32_t) { return CmdUpdateParamFreqOutExtTrig(board, static_cast<int>(code)); });

  board_commands::UpdatePasses passes;
  passes.routingGroup = [](int board, int32_t group) { return s::signalRoutingUpdateGroup(board, group); };
  passes.routingSignal = [](int board, int32_t signal) { return s::signalRoutingUpdateSignal(board, signal); };
  passes.routingBoardTypeHook = [](int board) { return s::signalRoutingBoardTypeHook(board); };
  passes.acqExtFilter = [](int board) { return s::ParamUpdateAcqExtFilter(board); };
  passes.clockPath = [](int board) { return s::updateClockPath(board); };
  passes.adcControl = [](int board) { return s::ParamUpdateAcqAdcCon(board); };
  passes.canChannels = [](int board, int32_t channel) { return s::ParamUpdateChannelCAN(board, channel); };
  passes.canFdChannels = [](int board, int32_t channel) { return s::ParamUpdateChannelCANFD(board, channel); };
  passes.calData = [](int board, int32_t channel) { return s::SetCalData(board, channel); };
  passes.thresholdDacs = [](int board) { return s::SetThresholdTriggerALLDAC(board); };
  board_commands::installUpdatePasses(std::move(passes));
}

// The counter, board-counter and discrete update passes, the counter
// strategies and threshold updaters by their description names, and the
// discrete output access of the board back ends.
void wireCounterAndDiscreteUpdates() {
  namespace s = korva_seams;
  param_update_cnt::registerChannelUpdateCnt();
  registerCntThresholdUpdaters();
  paramupdatedi::registerDiscretAccess();
  s::ParamUpdateChannelCNT.fill(&ParamUpdateChannelCNT);
  s::ParamUpdateChannelBdCNT.fill(&ParamUpdateChannelBdCNT);
  s::paramUpdateChannelDI.fill(&paramUpdateChannelDI);
  s::SetThresholdTriggerALLDAC.fill(&SetThresholdTriggerALLDAC);
}

// The channel update passes of the update engine for the numeric switch and
// the update commands, the analog-reference calibration PWM, the
// identification LED of the service commands, and the CAN termination
// updaters of the board back ends.
void wireUpdateEngine() {
  namespace s = korva_seams;
  s::ParamUpdateChannelCAN.fill(&ParamUpdateChannelCAN);
  s::ParamUpdateChannelCANFD.fill(&ParamUpdateChannelCANFD);
  s::ParamUpdateChannelARef.fill(&ParamUpdateChannelARef);
  s::ParamUpdateChannelUART.fill(&ParamUpdateChannelUART);
  s::ARefSetCalPwm.fill(&ARefSetCalPwm);
  s::UpdateIDLed.fill(&idled_board::UpdateIDLed);
  backendFactories().updateCan = &param_update_can::createUpdateCan;
}

// The DMA ring commands of the numeric switch. Its 64-bit rows hand out
// signed values; the handlers write the addresses and counts unsigned.
void wireRingCommands() {
  namespace s = korva_seams;
  // A ring command's error ends the board's background measurement, and a
  // free under the API lock first feeds the measurement through its hook.
  s::backgroundAcquisitionError.fill(&background::BackGroundAcquisitionError);
  s::freeSamplesHook.fill(&background::HandleFreeSamplesCallback);
  using Out64 = int (*)(int, int, uint64_t*);
  const auto unsigned64 = [](Out64 handler) {
    return [handler](int board, int ring, int64_t* value) {
      return handler(board, ring, reinterpret_cast<uint64_t*>(value));
    };
  };
  s::CmdGetBufferBlockSize.fill(&CmdGetBufferBlockSize);
  s::CmdGetBufferBlockCount.fill(&CmdGetBufferBlockCount);
  s::CmdSetBufferBlockSize.fill(&CmdSetBufferBlockSize);
  s::CmdSetBufferBlockCount.fill(&CmdSetBufferBlockCount);
  s::CmdGetBufferStartPointer.fill(unsigned64(&CmdGetBufferStartPointer));
  s::CmdGetBufferEndPointer.fill(unsigned64(&CmdGetBufferEndPointer));
  s::CmdGetBufferTotalMemSize.fill(&CmdGetBufferTotalMemSize);
  s::CmdGetBufferOneScanSize.fill(&CmdGetBufferOneScanSize);
  s::CmdGetBufferOneBlockSize.fill(
      [](int board, uint32_t, int32_t* value) { return CmdGetBufferOneBlockSize(board, value); });
  s::CmdGetBufferActSamplePos.fill(unsigned64(&CmdGetBufferActSamplePos));
  s::CmdGetNumAvailableSamples.fill(&CmdGetNumAvailableSamples);
  s::CmdWaitNumAvailableSamples.fill(&CmdWaitNumAvailableSamples);
  s::CmdSetFreeSamples.fill(&CmdSetFreeSamples);
  s::CmdSetBufferCommitSamples.fill(&CmdSetBufferCommitSamples);
  s::CmdGetBufferAvailFreeMem.fill(&CmdGetBufferAvailFreeMem);
  s::CmdGetBufferWaitAvailFreeMem.fill(&CmdGetBufferWaitAvailFreeMem);
  s::CmdGetBufferBoardMemSize.fill(&CmdGetBufferBoardMemSize);
  s::CmdGetBufferFreeBoardMemSize.fill(&CmdGetBufferFreeBoardMemSize);
  s::CmdGetBufferNumSamplesInBoardMem.fill(&CmdGetBufferNumSamplesInBoardMem);
  s::CmdGetBufferCurSampleCount.fill(&CmdGetBufferCurSampleCount);
  s::CmdGetBufferCurSampleCount64.fill(unsigned64(&CmdGetBufferCurSampleCount64));
  s::CmdGetActSampleValueCount.fill(&CmdGetActSampleValueCount);
  s::CmdGetActSampleValuePointer.fill(
      [](int board, int64_t* value) { return CmdGetActSampleValuePointer(board, reinterpret_cast<uint64_t*>(value)); });
  s::CmdGetNewSampleCallbackPointer.fill([](int board, int64_t* value) {
    return CmdGetNewSampleCallbackPointer(board, reinterpret_cast<uint64_t*>(value));
  });
  s::CmdGetNewSampleCallbackContext.fill([](int board, int64_t* value) {
    return CmdGetNewSampleCallbackContext(board, reinterpret_cast<uint64_t*>(value));
  });
  s::CmdSetNewSampleCallbackPointer.fill(
      [](int board, int64_t value) { return CmdSetNewSampleCallbackPointer(board, static_cast<uint64_t>(value)); });
  s::CmdSetNewSampleCallbackContext.fill(
      [](int board, int64_t value) { return CmdSetNewSampleCallbackContext(board, static_cast<uint64_t>(value)); });
}

// The XK27R connector block: the back-end slot, and for the peripheral
// EEPROM command the confirmed access and the write of a description.
void wireConnectorBlock() {
  namespace s = korva_seams;
  xk27r::registerXK27RAccessBackend();
  // The peripheral EEPROM command writes through a confirmed access only.
  s::connectorBlockAccessConfirmed.fill([](xk27r::XK27RAccess& access, bool& confirmed) {
    confirmed = access.hasDeviceAccess();
    return 0;
  });
  s::connectorBlockSetDeviceXML.fill([](xk27r::XK27RAccess& access, const std::string& xml, bool& written) {
    written = access.setDeviceXML(xml);
    return 0;
  });
}

// The init functions of the boards' init sequences, registered under their
// table names.
void wireBringUp() {
  board_init::registerCommonInitFunctions();
  family_init::registerGenericInitFunctions();
}

// The board open commands; open-all runs on the driver's worker pool.
void wireOpenCommands() {
  namespace s = korva_seams;
  s::CmdOpenBoard.fill(
      [](int board, uint32_t code, int32_t value) { return CmdOpenBoard(board, static_cast<int>(code), value); });
  s::CmdGetOpenBoardState.fill([](int board, uint32_t code, int32_t* value) {
    return CmdGetOpenBoardState(board, static_cast<int>(code), value);
  });
  s::CmdOpenBoardAll.fill([] {
    if (!KorvaMain::exists()) throw std::runtime_error("Singleton not instantiated");
    return CmdOpenBoardAll(&KorvaMain::getInstance().workerPool());
  });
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
  s::CmdCloseBoardAll.fill([] {
    if (!KorvaMain::exists()) throw std::runtime_error("Singleton not instantiated");
    return CmdCloseBoardAll(&KorvaMain::getInstance().workerPool());
  });
  s::CmdResetBoardAll.fill([] {
    if (!KorvaMain::exists()) throw std::runtime_error("Singleton not instantiated");
    return CmdResetBoardAll(&KorvaMain::getInstance().workerPool());
  });
  s::ResetBoard.fill(&ResetBoard);
}

// The value readers of the shared helpers lie below the property model.
void wirePropertyModel() {
  namespace s = korva_seams;
  s::propertyValueSource.fill([](std::shared_ptr<const IfPropertyValueSource>& source) {
    source = Prop::modelValueSource();
    return 0;
  });
}

// A listing of the document cache for the parts below it; none (and no
// path) while no cache instance exists.
int cachedListingDocument(std::shared_ptr<pugi::xml_document> (DocumentCache::*listing)(std::string*),
                          std::shared_ptr<const pugi::xml_document>& document, std::string* path) {
  document.reset();
  if (path) path->clear();
  std::shared_ptr<DocumentCache> cache;
  try {
    cache = uni::Singleton<DocumentCache>::getShared();
  } catch (const std::runtime_error&) {
    return 0;
  }
  document = ((*cache).*listing)(path);
  return 0;
}

void wireDocumentCache() {
  namespace s = korva_seams;
  s::boardListing.fill([](std::shared_ptr<const pugi::xml_document>& document) {
    return cachedListingDocument(&DocumentCache::sharedBoardListing, document, nullptr);
  });
  s::boardListingAndPath.fill([](std::shared_ptr<const pugi::xml_document>& document, std::string& path) {
    return cachedListingDocument(&DocumentCache::sharedBoardListing, document, &path);
  });
  s::enclosureListingAndPath.fill([](std::shared_ptr<const pugi::xml_document>& document, std::string& path) {
    return cachedListingDocument(&DocumentCache::sharedEnclosureListing, document, &path);
  });
  s::firmwareListingAndPath.fill([](std::shared_ptr<const pugi::xml_document>& document, std::string& path) {
    return cachedListingDocument(&DocumentCache::sharedFirmwareListing, document, &path);
  });
  s::tedsListingAndPath.fill([](std::shared_ptr<const pugi::xml_document>& document, std::string& path) {
    return cachedListingDocument(&DocumentCache::sharedTedsListing, document, &path);
  });
}

// The enclosure property documents and the enclosure listing's share of
// the start: its digests, kept by the driver, and the option tables.
void wireEnclosureDocuments() {
  namespace s = korva_seams;
  s::generateEnclosurePropertyXML.fill([](int enclosure, std::shared_ptr<pugi::xml_document>& document) {
    document = GenerateEnclosurePropertyXML(enclosure);
    return document ? ERR_NONE : ERR_INTERNAL_ERROR;
  });
  // The enclosure's listing KEY as a document of its own.
  s::enclosureListingEntry.fill([](int enclosure, std::shared_ptr<pugi::xml_document>& document) {
    document.reset();
    const pugi::xml_node key = Key2NodeEnclosure(enclosure);
    if (!key) return ERR_INTERNAL_ERROR;
    document = std::make_shared<pugi::xml_document>();
    document->append_copy(key);
    return ERR_NONE;
  });
  s::loadEnclosureListings.fill([] {
    KorvaMain::getInstance().setEnclosureListingDigests(ProcessEnclosureListing_Key2Name(),
                                                        ProcessEnclosureListing_Key2NameRaw());
    loadEnclosureOptionsTable();
    return ERR_NONE;
  });
}

// The board listing's share of the start: its digests, kept by the driver,
// whose peripheral listing the listing merge reads.
void wireBoardDescription() {
  namespace s = korva_seams;
  s::loadBoardListings.fill([] {
    KorvaMain::BoardListingDigests digests;
    digests.base = ProcessBoardListing_Base();
    digests.con = ProcessBoardListing_Con();
    digests.key2Name = ProcessBoardListing_Key2Name();
    digests.samplingRateWhiteList = ProcessSamplingRateWhiteList();
    digests.peripheralDevices = ProcessPeripheralDevices();
    KorvaMain::getInstance().setBoardListingDigests(std::move(digests));
    return ERR_NONE;
  });
  s::peripheralListing.fill([](std::shared_ptr<const pugi::xml_document>& document) {
    if (!KorvaMain::exists()) throw std::runtime_error("Singleton not instantiated");
    document = KorvaMain::getInstance().getPeripheralDevicesListing();
    return ERR_NONE;
  });
}

// The AI update command, the analog-output update commands, the
// acquisition control registers and the clock path of the update engine,
// and the AI-side and clock-path back ends they use.
void wireUpdateEngineAi() {
  namespace s = korva_seams;
  paramupdateai::registerUpdateAiBackends();
  acq_clk::registerAcqClkBackends();
  s::ParamUpdateChannelAI.fill(&ParamUpdateChannelAI);
  s::ParamUpdateAOPattern.fill(&ParamUpdateAOPattern);
  s::ParamUpdateAOConstValue.fill(&ParamUpdateAOConstValue);
  s::ParamUpdateAcqExtFilter.fill(&ParamUpdateAcqFilterExt);
  s::updateClockPath.fill(&updateClockPath);
  s::ParamUpdateAcqAdcCon.fill(&ParamUpdateAcqAdcCon);
  s::calculateActualSamplingRate.fill(&calculateActualSamplingRate);
}

}  // namespace

// The scan layouts of the simulator, which lies below them, and the clock
// synthesiser slot of the board back ends.
void wireClockingAndScanLayout() {
  korva_seams::simScanLayout.fill(&scanLayoutForSimulator);
  pll::registerPllBackends();
  acq_clk::registerLegacyAcqClkBackends();
  acq_path::registerAcqPathBackends();
  korva_seams::signalRoutingUpdateGroup.fill(&updateSignalRoutingGroup);
  korva_seams::signalRoutingUpdateSignal.fill(&updateSignalRoutingSignal);
  korva_seams::signalRoutingBoardTypeHook.fill(&updateSignalRoutingBoardType);
}

// The calibration access of every board, and the hardware range of an
// analog input as the counters' thresholds ask for it: the calibrated
// range (source 2) of the board's access, written only when found.
void wireCalibrationAccess() {
  cal::registerCalAccessBackend();
  korva_seams::getHWRangeNode.fill([](int board, int channel, int32_t& rangeIndex, float& rangeValue) {
    const std::shared_ptr<cal::IfCalAccess> access = backendOf(board, &KorvaBoardBackends::getCalAccess);
    if (!access) return static_cast<int>(ERR_INTERNAL_ERROR);
    _sValNode node{rangeIndex, rangeValue};
    const int result = access->getHWRangeNode(board, channel, cal::eHWRBASECAL, node);
    if (result == 0) {
      rangeIndex = node.index;
      rangeValue = node.value;
    }
    return result;
  });
  // Whether a current channel measures through a shunt: the board's
  // calibration access knows its family.
  korva_seams::calAccessUsesShunt.fill([](int board, int channel, bool& flag) {
    const std::shared_ptr<cal::IfCalAccess> access = backendOf(board, &KorvaBoardBackends::getCalAccess);
    if (!access) return static_cast<int>(ERR_INTERNAL_ERROR);
    flag = access->usesShunt(board, channel);
    return static_cast<int>(ERR_NONE);
  });
}

void wireLibrary() {
  wireExports();
  wireBoardAccess();
  wireTimingUpdaters();
  wireOnBoardBuses();
  wireBoardBusBackends();
  wireServiceCommands();
  wireBoardCommands();
  wireCounterAndDiscreteUpdates();
  wireUpdateEngine();
  wireRingCommands();
  wireConnectorBlock();
  wireBringUp();
  wireOpenCommands();
  wireResetCommands();
  wirePropertyModel();
  wireDocumentCache();
  wireEnclosureDocuments();
  wireBoardDescription();
  wireUpdateEngineAi();
  wireCalibrationAccess();
  wireClockingAndScanLayout();

  // A new acquisition sample rate has every AI channel recompute its
  // effective delay compensation.
  korva_seams::updateEffectiveDelayCompensation.fill(&refreshEffectiveDelayCompensation);
  // The older numeric reference commands set the analog reference's items.
  korva_seams::SetARef0Mode.fill(&SetARef0Mode);
  korva_seams::SetARef0Val.fill(&SetARef0Val);
  // The board configuration documents: the simulator rewrites a board's
  // configuration, the virtual board applies its last configuration file.
  korva_seams::updateBoardConfigXML.fill(&BoardSaveParameters);
  korva_seams::applyLastConfigFile.fill(&applyLastConfigFile);
  // The default configuration resets the settings alone: a read of the
  // default leaves the discrete outputs and the polling as they are.
  korva_seams::ResetBoardLogical.fill(
      [](int board, bool settingsOnly) { return ::ResetBoardLogical(board, settingsOnly); });

  // String properties and XML documents.
  buildPropertyTables({registerEnclosureProperties, registerBoardFeatureProperties, registerI2CProperties,
                       registerVirtualTargetProperties, registerAcqProperties, registerAiProperties,
                       registerARefProperties, registerBoardInfoProperties});

  wireSimulator();
}

}  // namespace korva_driver
