// Traced argument lists of the board-family updaters (analog input, digital
// input, analog reference, CAN termination, timing), board initialisation,
// TEDS hardware preparation, identification LED, discrete outputs, IIR
// set-up and calibration data access. The lists shared most widely across
// the library (none, the board number, board and channel) are in
// SharedSignatures.h.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"
#include "signatures/SharedSignatures.h"

namespace korva_trace {

// int board_no. 44 sites in 16 units, 40 at level 3 and 4 at 4: the
// param_update_timing units (quelta, v3, cc2, legacy, utils), the
// board_init units of 43xx POWER, 43xx ACC, 43xx MULTI, 52xx LV ACC and
// 67xx AO, start_stop_acq_quelta, start_stop_acq_vema2, HardwareChecksCAN,
// boardInfoSystemInfo, ParamUpdateAcqSampleRate, pll_cy22150_device.
using BoardNoLowerTrace = FunctionTraceScope<TraceDec<"int board_no">>;
inline constexpr TraceSite kBoardNoLowerSites[] = {
    {"initKorva_43xx_Power", 3},
    {"korva::StartStopAcqVema2::getAcqState", 4},
    {"hwtest::CANTestStep::execute", 4},
};

// int boardno. 43 sites in 24 units, 32 at level 4 and 11 at 3: the
// paramupdatedi units, board_init and its 5212 MULTI, 4312 dLV, common,
// controller and quelta units, adc_reset, ApiSupport, BoardReset,
// CMDFunctions, HardwareChecksAI, ModeChecksAI,
// OffsetCompensationMeasurement, ParamUpdateAcq, SelfJustageAI,
// ThreeWireOffsetMeasurement.
using BoardnoTrace = FunctionTraceScope<TraceDec<"int boardno">>;
inline constexpr TraceSite kBoardnoSites[] = {
    {"executeBoardSpecificResetCode", 4},
    {"initKorva_5212MULTI", kLevelBySite},
    {"paramupdatedi::UpdateDI_4312_dV::updateHardware", kLevelBySite},
    {"paramupdatedi::UpdateDI_43xx_ACC::countActiveDIChannels", kLevelBySite},
    {"bic::initDisableLM73AlertPin", 3},
    {"initKorvaBase", 4},
    {"initKorva_Avalon_Dev", 3},
    {"initKorva_Minimal", 3},
};

// int channelno. 106 sites in the 16 paramupdateai units, 73 at level 4 and
// 33 at 3 (the channel update sequence mostly at 4, the special gain and
// offset updates at 3).
using ChannelnoTrace = FunctionTraceScope<TraceDec<"int channelno">>;
inline constexpr TraceSite kChannelnoSites[] = {
    {"paramupdateai::ChannelUpdateAI_41xx_xxx_l1b::updateChannel", kLevelBySite},
    {"paramupdateai::ChannelUpdateAI_41xx_xxx::updateSpecialGain", kLevelBySite},
    {"paramupdateai::ChannelUpdateAI_41xx_xxx_l1b::postUpdateChannel", kLevelBySite},
    {"paramupdateai::GetSpecialGainCurrentShunt", 3},
    {"paramupdateai::GetSpecialGainExcCurMon", 3},
    {"paramupdateai::GetSpecialGainExcVoltMon", 3},
    {"paramupdateai::GetSpecialOffsetExcCurMon", 3},
    {"paramupdateai::GetSpecialOffsetExcVoltMon", 3},
};

// int chn_no. 7 sites in 7 units (paramupdateai_41xx_xxx, _41xx_xxx_l1b,
// _43xx_power, _43xx_sub, _5212_multi, _5212_v, _67xx_ao), all at level 4.
using ChnNoTrace = FunctionTraceScope<TraceDec<"int chn_no">>;
inline constexpr TraceSite kChnNoSites[] = {
    {"paramupdateai::ChannelUpdateAI_41xx_xxx_l1b::UpdateAiKorvaIIR", 4},
    {"paramupdateai::ChannelUpdateAI_43xx_Power::updateAiKorvaIIR", 4},
    {"paramupdateai::ChannelUpdateAI_43xx_Sub::updateAiKorvaIIR", 4},
};

// int channelno, int iir_filter_type. 10 sites in 5 units
// (paramupdateai_4312_dv, _43xx_acc, _52xx_lv_acc, _highspeed_multi,
// _quelta), all at level 4.
using ChannelnoIirTypeTrace = FunctionTraceScope<TraceDec<"int channelno">, TraceDec<"int iir_filter_type">>;
inline constexpr TraceSite kChannelnoIirTypeSites[] = {
    {"paramupdateai::ChannelUpdateAI_4312_dV_Common::updateAiKorvaIIR", 4},
    {"paramupdateai::ChannelUpdateAI_4312_dV_Common::updateDigitalFilter", 4},
    {"paramupdateai::ChannelUpdateAI_43XX_ACC::updateDigitalFilter", 4},
};

// int boardno, int channelno. 31 sites in 11 units, 22 at level 3 and 9 at
// 4: paramupdateai_highspeed_multi, paramupdateai, paramupdateai_43xx_acc,
// CMDFunctions, paramupdateai_52xx_lv_acc, i2c_spi, the param_update_can
// units of 4312 dV, 5212 MULTI, CAN and CC2, paramupdateai_quelta.
using BoardnoChannelnoTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int channelno">>;
inline constexpr TraceSite kBoardnoChannelnoSites[] = {
    {"paramupdateai::ParamUpdateChannelAI", kLevelBySite},
    {"param_update_can::KorvaCan::updateTermination", kLevelBySite},
    {"KorvaLV_SelectCTrimm", kLevelBySite},
    {"KorvaLV_DeselectCTrimm", kLevelBySite},
    {"KorvaLV_UpdateCTrimm", 4},
    {"KorvaLV_UpdateCMR", 4},
    {"KORVA5212MULTI_UpdateCMR", 4},
    {"Korva5212dACC_UpdateCMR", 4},
    {"findChannelAINodeBase", 4},
};

// int board_no, int channel_no. 15 sites in 15 units, 8 at level 3 and 7 at
// 4: board_init_43xx_acc, board_init_43xx_multi, the param_update_a_ref
// units, param_update_can_high_speed_multi, param_update_can_quelta,
// paramupdateai_43xx_power, _43xx_power_v2 and _67xx_ao.
using BoardChannelLowerTrace = FunctionTraceScope<TraceDec<"int board_no">, TraceDec<"int channel_no">>;
inline constexpr TraceSite kBoardChannelLowerSites[] = {
    {"param_update_a_ref::KorvaHSMulti::updateHardware", kLevelBySite},
    {"hs_multi::updateRelaisI2CDevices", kLevelBySite},
    {"param_update_can::KorvaHighSpeedMulti::updateTermination", kLevelBySite},
    {"param_update_a_ref::ARefNone::updateHardware", 4},
    {"param_update_a_ref::Korva41xx::updateHardware", 4},
};

// int boardno, int aichnno. 20 sites in the 9 tedshw_access units, all at
// level 4.
using TedsHardwareTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int aichnno">>;
inline constexpr TraceSite kTedsHardwareSites[] = {
    {"teds::TEDSHWAccess_4130lv::prepareHardware", 4},      {"teds::TEDSHWAccess_Bresk::prepareHardware", 4},
    {"teds::TEDSHWAccess_XK27R::prepareHardware", 4},       {"teds::TEDSHWAccess_hsmulti::prepareHardware", 4},
    {"teds::TEDSHWAccess_hsmulti::restoreHardware", 4},     {"teds::TEDSHWAccess_43xxpower::prepareHardware", 4},
    {"teds::TEDSHWAccess_43xx_sub::prepareHardware", 4},    {"teds::TEDSHWAccess_5212dacc::prepareHardware", 4},
    {"teds::TEDSHWAccess_5212dacc::restoreHardware", 4},    {"teds::TEDSHWAccess_5212dstg::prepareHardware", 4},
    {"teds::TEDSHWAccess_5212multi::prepareHardware", 4},   {"teds::TEDSHWAccess_52xx_LV_ACC::prepareHardware", 4},
    {"teds::TEDSHWAccess_52xx_LV_ACC::restoreHardware", 4},
};

using ExcitationDacVoltTrace =
    FunctionTraceScope<TraceDec<"int channelno">, TraceOpaque<"Scalar excvu">, TraceHandle<"tagExcVals dacout">>;
inline constexpr TraceSite kExcitationDacVoltSites[] = {
    {"paramupdateai::ChannelUpdateAI_41xx_xxx_l1b::GetExcitationDACValues_Volt", 4},
};

using ExcitationCalDataTrace = FunctionTraceScope<TraceDec<"int channelno">, TraceOpaque<"Scalar excvu">,
                                                  TraceOpaque<"calinterpolate_41XX_excitation calinterpolator">,
                                                  TraceIntPtr<"uint32* TableTag", std::uint32_t>>;
inline constexpr TraceSite kExcitationCalDataSites[] = {
    {"paramupdateai::ChannelUpdateAI_41xx_xxx_l1b::GetExcitationCalData", 4},
};

// The PWM byte of a 43XX_MULTI channel.
using PwmTrace =
    FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int location_info.hw_channel_a_h">,
                       TraceDec<"int location_info.location">, TraceAtWidth<TraceDec<"uint8 pwm">, std::uint8_t>>;
inline constexpr TraceSite kPwmSites[] = {
    {"paramupdateai::setPwm", 4},
};

using CalPwmTrace = FunctionTraceScope<TraceDec<"int board_no">, TraceDec<"int val">>;
inline constexpr TraceSite kCalPwmSites[] = {
    {"param_update_a_ref::KorvaHSMulti::setCalPwm", 4},
    {"param_update_a_ref::UpdateARef_BRESK::setCalPwm", 4},
    {"param_update_a_ref::ARefNone::setCalPwm", 4},
    {"param_update_a_ref::Korva41xx::setCalPwm", 4},
};

using CalPointsTrace =
    FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int channel">, TraceOpaque<"Interpolator calinterpol">>;
inline constexpr TraceSite kCalPointsSites[] = {
    {"getCalPoints", 4},
    {"getCalPoints_4130", 4},
};

using HwRangeNodeTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">,
                                            TraceDec<"int HWRangeSource">, TraceHandle<"_sValNode &valNode">>;
inline constexpr TraceSite kHwRangeNodeSites[] = {
    {"cal::CalAccess_43xxPower::getHWRangeNode", 4},
    {"cal::CalAccessBase::getHWRangeNode", 4},
};

using ChannelNoLowerTrace = FunctionTraceScope<TraceDec<"int channel_no">>;
inline constexpr TraceSite kChannelNoLowerSites[] = {
    {"paramupdateai::ChannelUpdateAI_43xx_Power_V2::updateCMR", 4},
    {"paramupdateai::ChannelUpdateAI_43xx_Power_V2::updateCTrimm", 4},
    {"paramupdateai::ChannelUpdateAI_5212_MULTI_common::GetLineResBaseCalValue", 4},
    {"paramupdateai::ChannelUpdateAI_5212_MULTI_common::GetLineResSelfCalValue", 4},
    {"paramupdateai::ChannelUpdateAI_52XX_LV_ACC::updateCTrimm", 4},
};

// int m_boardno, int channel_no: the trims of the 43xx POWER updater, by the
// object's board index and the channel selector.
using BoardTrimTrace = FunctionTraceScope<TraceDec<"int m_boardno">, TraceDec<"int channel_no">>;
inline constexpr TraceSite kBoardTrimSites[] = {
    {"paramupdateai::ChannelUpdateAI_43xx_Power::updateCMR", 4},
    {"paramupdateai::ChannelUpdateAI_43xx_Power::updateCTrimm", 4},
};

// int board_no, int channel_no, uint32 lo, uint32 hi: the two trim nibbles
// loaded into a 43xx POWER channel expander.
using TrimNibblesTrace = FunctionTraceScope<TraceDec<"int board_no">, TraceDec<"int channel_no">,
                                            TraceHex8<"uint32 lo">, TraceHex8<"uint32 hi">>;
inline constexpr TraceSite kTrimNibblesSites[] = {
    {"paramupdateai::KorvaPower_apply", 4},
};

using IdLedTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceHex32<"uint32 ledcol">>;
inline constexpr TraceSite kIdLedSites[] = {
    {"idled_board::IDLEDUpdate_MULTI5212::UpdateIDLed", 4},
    {"idled_board::IDLEDUpdate_DIO8610::UpdateIDLed", 4},
    {"idled_board::UpdateIDLed", 4},
};

using DiscretGroupTrace = FunctionTraceScope<TraceDec<"int m_board_id">, TraceDec<"int grp">, TraceDec<"int val">>;
inline constexpr TraceSite kDiscretGroupSites[] = {
    {"discret::DiscretKorvaAO::setGroup", 4},
    {"discret::DiscretBresk::setGroup", 4},
    {"discret::DiscretCommon::setGroup", 4},
};

using DiscretChannelTrace = FunctionTraceScope<TraceDec<"int m_board_id">, TraceDec<"int chn">>;
inline constexpr TraceSite kDiscretChannelSites[] = {
    {"discret::DiscretKorvaAO::clear", 4}, {"discret::DiscretKorvaAO::set", 4}, {"discret::DiscretBresk::set", 4},
    {"discret::DiscretCommon::clear", 4},  {"discret::DiscretCommon::set", 4},
};

using IirRegisterTrace = FunctionTraceScope<TraceDec<"int board_no">, TraceDec<"int chn_no">>;
inline constexpr TraceSite kIirRegisterSites[] = {
    {"paramupdateai::writeFPGA_CHx_COEFF_VAL_Register", 4},
    {"korva_iir::setIIRRegister", 4},
};

}  // namespace korva_trace
