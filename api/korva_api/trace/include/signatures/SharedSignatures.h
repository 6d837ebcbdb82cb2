// The traced argument lists shared most widely across the library: none,
// the board number, board and channel. They serve hundreds of sites; their
// site tables name examples, with kLevelBySite where the site's own kind
// decides its level, and the sites of the library's own code so far.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

// No arguments: "(void)". 150 sites in 66 units, 118 at level 4 and 32 at 3:
// ParamUpdateAcq, BoardOpenXML, the acq_clk units, the device updaters, the
// paramupdateai units, xk27r_access, sync_out_prop and the sync-out back
// ends, the e2prom units, korva_api, the TEDS access units, BalanceChecksAI,
// ChannelPropCnt, XMLImportResolver, boardInfoSystemInfo, i2c_ow_search,
// korva_dma_buffer, BackGroundAvg, DriverInitXML, FirmwareUpdate,
// ManageEepromData, ModeChecksAI, OffsetCompensationMeasurement, XMLSupport,
// can_backend_korva, iir_filter_calculation, korva_board, korva_dev_enc,
// korva_enclosure_mgr, korva_i2c_sim, korva_main, korva_pci,
// korva_tedsparser_mgr, manifest, mcu_access_stm32, pll_cy22150_device,
// scandescriptor_data, the update_adc_en units and
// update_stream_data_en_67xx_ao_reg.
using NoArgumentsTrace = FunctionTraceScope<>;
inline constexpr TraceSite kNoArgumentsSites[] = {
    {"clearOffsetData", 4},
    {"storeCalibrationData", 4},
    {"cancelBalanceCheck", 4},
    {"paramupdateai::ChannelUpdateAI_41xx_xxx_l1b::finalizeUpdate", kLevelBySite},
    {"paramupdateai::ChannelUpdateAI_67xx_AO::init", kLevelBySite},
    {"device_update::DeviceUpdater_43XX_ACC::updateMCP4725", kLevelBySite},
    {"KorvaBoard::isInExternalClockMode", 4},
    {"enumerateEnclosures", 3},
    {"HandlePciTreeNode", 3},
    {"korva_enc::_GetEnclosuresData", 3},
    {"mcu_access::MCUAccessStm32::eraseFlash", 4},
    {"i2c_generic::OWSearch::searchLegacy", 4},
    {"i2c_generic::OWSearch::searchTriplet", 4},
    {"xk27r::XK27RAccess::testDeviceAccess", 4},
    {"xk27r::XK27RAccess::detectDevice", 3},
    {"xk27r::XK27RAccess::readDeviceXML", 3},
    {"xk27r::XK27RAccess::getDeviceXML", 4},
    {"xk27r::XK27RAccess::setDeviceXML", 3},
    {"xk27r::XK27RAccess::writeDeviceXML", 4},
    {"xk27r::XK27RAccess::eraseEEPROM", 4},
    {"calcScan", 4},
};

// int nBoardNo. 95 sites in 29 units, 53 at level 3 and 42 at 4: korva_api,
// board_init, board_init_canfd, BoardReset, BaseEEProm, DriverInitXML,
// BoardSaveLoad, HardwareChecksAI, ModeChecksAI, ThreeWireOffsetMeasurement,
// korva_main, ApiMainCAN, BalanceChecksAI, CMDFunctions, IntCal,
// ManageEepromData, OffsetCompensationMeasurement, ParamUpdateAcq,
// SelfJustageAI, bresk_dev, korva_dev, param_update_timing_legacy,
// AcquisitionProp, ApiSupport, BackGroundMeasurement, BoardOpenXML,
// ParamUpdateChannelCnt, SelfCal, i2c_spi.
using BoardNoTrace = FunctionTraceScope<TraceDec<"int nBoardNo">>;
inline constexpr TraceSite kBoardNoSites[] = {
    {"setupAcquisition", 4},
    {"AbnormalBackgroundTermination", 4},
    {"SetDefaultAcqCtrl", 3},
    {"supports_oversampling", 4},
    {"InitKorvaCANFDReset", kLevelBySite},
    {"installConnectorBlock", kLevelBySite},
    {"waitShiftRegBusy_Clear", kLevelBySite},
    {"VeMaOpenCAN", 3},
    {"VeMaCloseCAN", 3},
    {"VeMaErrorCntCAN", 3},
    {"VeMaReadCANRawFrame", 3},
    {"VeMaWriteCAN", 3},
    {"VeMaOpenDmaUart", 3},
    {"VeMaCloseDmaUart", 3},
    {"VeMaStartDmaUart", 3},
    {"VeMaStopDmaUart", 3},
    {"VeMaReadDmaUart", 3},
    {"VeMaReadDmaUartRawFrame", 3},
    {"VeMaFreeDmaUartRawFrame", 3},
    {"VeMaWriteDmaUart", 3},
    {"RtOpen", 3},
    {"rebuildBoard", 4},
    {"E2PromFiles2FileSystem", 4},
    {"CmdStopAcq", 4},
    {"getSampleCountfromHW", 4},
    {"BoardInit::initBoardHighLevel", 3},
    {"BoardInit::initGenericKorvaLowLevel", 3},
    {"initKorvaCAN", 3},
    {"initKorvaCNT", 3},
    {"initKorva_4130LV", 3},
    {"initKorva_4130LV_L1B", 3},
    {"initKorva_4326dACC", 3},
    {"initKorva_5212dACC", 3},
    {"initKorva_5212dSTG", 3},
    {"initKorva_HV", 3},
    {"initKorva_DIO64", 3},
    {"initKorva_DI48", 3},
    {"PerformDataAcq", 4},
    {"SetThresholdTriggerALLDAC", 4},
    {"paramupdatedi::paramUpdateDI", 4},
    {"paramupdatedi::UpdateDI_Cyclone3::updateHardware", 4},
    {"paramupdatedi::UpdateDI_Cyclone3::updateDio_bus_en", 4},
    {"paramupdatedi::UpdateDI_Cyclone3::updateDio_filter_set", 4},
    {"paramupdatedi::UpdateDI_Cyclone3::updateDio_bus_con1_2", 4},
};
// The board reset's steps.
inline constexpr TraceSite kBoardResetSites[] = {
    {"ResetBoard", 3},    {"CloseAllAcq", 3},       {"ResetBoardLogical", 3}, {"_ResetChannelsBoard", 3},
    {"_ResetPolling", 4}, {"clearOutADCByPass", 4}, {"InitGPSReceiver", 4},
};

// int nBoardNo, int nChannelNo. 77 sites in 24 units, 48 at level 4 and 29
// at 3: ParamUpdateChannelCnt, BoardReset, ChannelPropAi, tedsex,
// cal_access_base, ParamUpdateChannelCan, ModeChecksAI, HardwareChecksAI,
// ApiMainCAN, ParamUpdateChannelAi, ParamUpdateChannelBdCnt,
// ParamUpdateChannelUart, SelfJustageAI, cal_access_power,
// channelpropdi_generic, korva_api, BalanceChecksAI,
// OffsetCompensationMeasurement, ParamUpdateChannelARef, RTuart,
// ThreeWireOffsetMeasurement, cal_access_67xx_ao, cal_utility,
// fpga_linear_scaling.
using BoardChannelTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">>;
inline constexpr TraceSite kBoardChannelSites[] = {
    {"performBalanceCheck", 4},
    {"VeMaStartCAN", 3},
    {"SetChannelPropCANFDBitTiming", 3},
    {"SetChannelPropCANFDBitTimingHigh", 3},
    {"SetChannelPropCANFDBitTimingUnchecked", 3},
    {"SetChannelPropCANFDBitTimingHighUnchecked", 3},
    {"VeMaStopCAN", 3},
    {"InternalStopCAN", 3},
    {"cal::CalAccess_43xxPower::writeCalData", kLevelBySite},
    {"cal::CalAccessBase::writeCalData", 4},
    {"cal::CalAccessBase::determineCalData", 4},
    {"cal::CalAccessBase::getBaseBoardCal", 4},
    {"cal::CalAccessBase::getConCal", 4},
    {"cal::CalAccessBase::getBaseBoardSelfCal", 4},
    {"fpga_linear_scaling::SetCalData", 4},
    {"ParamUpdateChannelCNT", 3},
    {"updateCntRegister", 4},
    {"SetThresholdTrigger", 4},
    {"UpdateCNTKorva_Base", 4},
    {"UpdateCNTKorva_52XX_LV_ACC", 4},
    {"UpdateCNTKorva_HighSpeed_Multi", 4},
    {"UpdateCNTKorva_CNT", 4},
    {"UpdateCNTKorva_dACC", 4},
    {"ParamUpdateChannelBdCNT", 3},
    {"updateBdCntKorvaGeneric", 4},
    {"paramUpdateChannelDI", 3},
    {"ParamUpdateChannelCAN", 3},
    {"ParamUpdateChannelCANFD", 3},
    {"updateChannelCAN", 3},
    {"updateChannelCANFD", 3},
    {"postUpdateChannelCANFD", 3},
    {"ParamUpdateChannelARef", 3},
};
// The channel resets of the board reset.
inline constexpr TraceSite kChannelResetSites[] = {
    {"_ResetChannelAI", 4}, {"_ResetChannelARef", 4}, {"_ResetChannelCNT", 4},   {"_ResetChannelBDCNT", 4},
    {"_ResetChannelDI", 4}, {"_ResetChannelCAN", 4},  {"_ResetChannelCANFD", 4}, {"_ResetChannelUART", 4},
};

}  // namespace korva_trace
