// Traced argument lists of the CAN back ends, the sync output divider, the
// node lookups and the excitation handlers of the analog input update, the
// network-node timing updater, the IIR and FIR filter set-up, the FPGA gain
// and offset scaling and the calibration utilities.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"
#include "TraceValueUnit.h"

namespace korva_trace {

// What the frame-reading traces of the CAN back ends read of them: the board
// number `m_board_id` (signed 32-bit), read when the entry text is built.
// The back-end classes let this reader see the field (public, or
// `friend struct korva_trace::can_fields::BoardId;`), and the site passes
// `*this`.
namespace can_fields {
struct BoardId {
  template <class Backend>
  static auto read(const Backend& backend) noexcept {
    return backend.m_board_id;
  }
};
}  // namespace can_fields
using CanBackendBoardId = TraceObjectFields<FieldDec<"int m_board_id", can_fields::BoardId>>;

using CanBaudRateTrace = FunctionTraceScope<TraceDec<"uint32 wanted_baud_rate">>;
inline constexpr TraceSite kCanBaudRateSites[] = {
    {"can::CANBackendKorva::determineBestAchievableBaudRateTimings", 4},
};

using CanReadFramesNgTrace = FunctionTraceScope<CanBackendBoardId, TraceHandle<"PBOARD_CAN_FD_FRAME_NG pCanFrames">,
                                                TraceDec<"int nMaxFrameCount">, TraceIntPtr<"int* nRealFrameCount">>;
inline constexpr TraceSite kCanReadFramesNgSites[] = {{"can::CANBackendKorva::readFramesNg", 3}};

using CanReadFramesTrace = FunctionTraceScope<CanBackendBoardId, TraceHandle<"PBOARD_CAN_FRAME pCanFrames">,
                                              TraceDec<"int nMaxFrameCount">, TraceIntPtr<"int* nRealFrameCount">>;
inline constexpr TraceSite kCanReadFramesSites[] = {{"can::CANBackendKorva::readFrames", 3}};

using CanBufferFreeFramesTrace = FunctionTraceScope<TraceDec<"uint32 buffer_idx">>;
inline constexpr TraceSite kCanBufferFreeFramesSites[] = {{"can::CANBackendKorvaFD::getNbBufferFreeFrames", 4}};

using CanChannelTrace = FunctionTraceScope<TraceDec<"int chn">>;
inline constexpr TraceSite kCanChannelSites[] = {
    {"can::CANBackendKorvaFD::startChannel", 3},
    {"can::CANBackendKorvaFD::stopChannel", 3},
};

using CanFdReadFramesTrace = FunctionTraceScope<CanBackendBoardId, TraceHandle<"PBOARD_CAN_FD_FRAME pCanFrames">,
                                                TraceDec<"int nMaxFrameCount">, TraceIntPtr<"int* nRealFrameCount">>;
inline constexpr TraceSite kCanFdReadFramesSites[] = {
    {"can::CANBackendKorvaFD::readFramesEx", 3},
    {"can::CANBackendKorvaFD::readFramesNg", 3},
};

using CanChannelPropertyTrace = FunctionTraceScope<TraceDec<"int chn">, TraceOpaque<"tagBOARD_CAN_FD_PARAM prop">>;
inline constexpr TraceSite kCanChannelPropertySites[] = {{"can::CANBackendKorvaFD::setChannelProperty", 3}};

using CanPostUpdateTrace = FunctionTraceScope<TraceDec<"int channel">>;
inline constexpr TraceSite kCanPostUpdateSites[] = {{"can::CANBackendKorvaFD::postUpdateChore", 3}};

// Its buffer-information lambda logs through this scope as well.
using CanWriteFramesTrace = FunctionTraceScope<TraceDec<"uint32 nFrameCount">>;
inline constexpr TraceSite kCanWriteFramesSites[] = {{"can::CANBackendKorvaFD::writeFramesEx", 3}};

using SyncOutDividerTrace = FunctionTraceScope<TraceFloat<"float wanted_frequency">>;
inline constexpr TraceSite kSyncOutDividerSites[] = {{"sync_out::calculateDividerParameters", 4}};

using ResistorNodeTrace =
    FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int channelno">, TraceHandle<"_sValNode pValnode">>;
inline constexpr TraceSite kResistorNodeSites[] = {
    {"paramupdateai::GetBridgeResNode", 4},
    {"paramupdateai::GetShuntResNode", 4},
};

using BridgeResValueNodeTrace =
    FunctionTraceScope<TraceDec<"int boardno">, TraceValueUnit<"VALUEUNIT value">, TraceHandle<"_sValNode pValnode">>;
inline constexpr TraceSite kBridgeResValueNodeSites[] = {{"paramupdateai::GetBridgeResNodeForValue", 4}};

using FilterNodeTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceHandle<"_sValNode pValNode">>;
inline constexpr TraceSite kFilterNodeSites[] = {
    {"paramupdateai::GetHPFFilterNode", 4},
    {"paramupdateai::GetLPFFilterNode", 4},
    {"paramupdatedi::UpdateDI_Cyclone3::getGlitchFilterNode", 4},
};

using DualDacValuesTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int channelno">,
                                              TraceHandle<"ExcVals dac_a">, TraceHandle<"ExcVals dac_b">,
                                              TraceAddressOnly<"int* TableTag_a">, TraceAddressOnly<"int* TableTag_b">>;
inline constexpr TraceSite kDualDacValuesSites[] = {
    {"paramupdateai::DualDacExcitationHandler::GetExcitationDACValues", 4},
};

using DualDacVoltageTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int channelno">,
                                               TraceOpaque<"Scalar excvu">, TraceBool<"bool current_given">,
                                               TraceHandle<"ExcVals dacout_a">, TraceHandle<"ExcVals dacout_b">>;
inline constexpr TraceSite kDualDacVoltageSites[] = {
    {"paramupdateai::DualDacExcitationHandler::GetExcitationDACValues_Volt", 4},
};

using DualDacCurrentTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int channelno">,
                                               TraceOpaque<"Scalar excvu">, TraceBool<"bool voltage_given">,
                                               TraceHandle<"ExcVals dacout_a">, TraceHandle<"ExcVals dacout_b">>;
inline constexpr TraceSite kDualDacCurrentSites[] = {
    {"paramupdateai::DualDacExcitationHandler::GetExcitationDACValues_Current", 4},
};

// A failed text-to-number conversion logs "boost::bad_lexical_cast: <float>"
// with the item TraceString<"std::string sval"> through this scope.
using CalValueWindowTrace = FunctionTraceScope<TraceNode<"pugi::xml_node basenode">, TraceFloat<"float val">>;
inline constexpr TraceSite kCalValueWindowSites[] = {{"paramupdateai::ExcitationCalculator::getCalValWindow", 4}};

using CalculateDacTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int channelno">,
                                             TraceOpaque<"Scalar excvu">, TraceHandle<"ExcVals dac">>;
inline constexpr TraceSite kCalculateDacSites[] = {{"paramupdateai::ExcitationCalculator::calculateDac", 4}};

using ExcitationCalculatorCalDataTrace =
    FunctionTraceScope<TraceDec<"int channelno">, TraceOpaque<"Scalar excvu">, TraceOpaque<"ExcVals upperExc">,
                       TraceOpaque<"ExcVals lowerExc">, TraceAddressOnly<"int* TagTarget">>;
inline constexpr TraceSite kExcitationCalculatorCalDataSites[] = {
    {"paramupdateai::ExcitationCalculator::getExcitationCalData", 4},
};

using Ptp4lSetupTrace = FunctionTraceScope<TraceDec<"int ptp_mode">, TraceDec<"int board_no">>;
inline constexpr TraceSite kPtp4lSetupSites[] = {{"param_update_timing::UpdateTimingQuelta::setupPtp4l", 3}};

// The site passes freq.f_low of its frequency record (two doubles) and the
// sampling rate, both kept in double precision.
using IirFilterParamsTrace =
    FunctionTraceScope<TraceHex32<"uint32 type">, TraceDec<"uint32 characteristic">, TraceDec<"int order">,
                       TraceDouble<"float freq.f_low">, TraceDouble<"float samplingrate">>;
inline constexpr TraceSite kIirFilterParamsSites[] = {{"korva_iir::calculatefilterparams", 4}};

using IirBypassTrace = FunctionTraceScope<TraceDec<"int brdno">, TraceDec<"int chnno">>;
inline constexpr TraceSite kIirBypassSites[] = {{"korva_iir::UpdateIIRFilter_Bypass", 4}};

using IirUpdateTrace =
    FunctionTraceScope<TraceDec<"int BrdNo">, TraceDec<"int ChNo">, TraceHex32<"uint32 filter_characteristic">>;
inline constexpr TraceSite kIirUpdateSites[] = {{"korva_iir::UpdateIIRFilter", 4}};

using IirRegisterSetTrace = FunctionTraceScope<TraceDec<"int brd_no">, TraceDec<"int chn_no">>;
inline constexpr TraceSite kIirRegisterSetSites[] = {{"korva_iir::WriteIIRRegisterSet", 4}};

using FirWriterTrace = FunctionTraceScope<TraceDec<"int board_no">, TraceDec<"int channelno">>;
inline constexpr TraceSite kFirWriterSites[] = {
    {"korva_fir::KorvaFIRWriter::disableFIRFilter", 4},
    {"korva_fir::KorvaFIRWriter::updateFIRFilter", 4},
};

using GainRegisterValueTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceFloat<"float desiredGain">,
                                                  TraceIntPtr<"uint32* gain_register_value", std::uint32_t>>;
inline constexpr TraceSite kGainRegisterValueSites[] = {{"fpga_linear_scaling::determineGainRegisterVal", 4}};

using GainOffsetRegisterTrace =
    FunctionTraceScope<TraceDec<"int board_no">, TraceDec<"int static_cast<int>(chn_no)">,
                       TraceHex32<"uint32 gain_register_value">, TraceHex32<"uint32 offset_register_value">>;
inline constexpr TraceSite kGainOffsetRegisterSites[] = {{"fpga_linear_scaling::writeFPGAGainOffsetRegister", 4}};

// The offsets are doubles shown converted to single precision.
using ModeOffsetTrace = FunctionTraceScope<TraceOpaque<"BOARD_AI_CHANNEL_PROP channel">,
                                           TraceFloat<"float (float)dOffset">, TraceFloat<"float (float)lfOffsetV">>;
inline constexpr TraceSite kModeOffsetSites[] = {{"cal::ModeOffsetToVoltage", 4}};

using CalPointRangeTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceDec<"int RID">>;
inline constexpr TraceSite kCalPointRangeSites[] = {{"cal::GetCalPointInfoRange", 3}};

using PolynomialCoefficientsTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int SRID">>;
inline constexpr TraceSite kPolynomialCoefficientsSites[] = {{"cal::GetPolCoefficients", 3}};

using CalPointSampleRateTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceDec<"int SRID">>;
inline constexpr TraceSite kCalPointSampleRateSites[] = {{"cal::GetCalPointInfoSR", 3}};

using CalPointConnectorTrace = FunctionTraceScope<TraceDec<"int board">, TraceDec<"int channel">>;
inline constexpr TraceSite kCalPointConnectorSites[] = {{"cal::GetCalPointInfoConnector", 4}};

// The SUB module calibration updaters: the module's TEDS template, and a gain
// turned into its register word.
using SubModuleTemplateTrace = FunctionTraceScope<TraceNode<"pugi::xml_node node">>;
inline constexpr TraceSite kSubModuleTemplateSites[] = {
    {"cal::sub_ct::CalUpdaterSubCT::calculateRawGainOffset", 4},
    {"cal::sub_ct::CalUpdaterSubCT::update", 4},
    {"cal::sub_xv::CalUpdaterSubXV::calculateRawGainOfset", 4},
    {"cal::sub_xv::CalUpdaterSubXV::update", 4},
};

using SubModuleGainTrace = FunctionTraceScope<TraceDouble<"double gain">>;
inline constexpr TraceSite kSubModuleGainSites[] = {{"cal::sub_ct::CalRegisterValues::calc_gain_register", 4}};

}  // namespace korva_trace
