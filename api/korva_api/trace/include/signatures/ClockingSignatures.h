// Traced argument lists of the acquisition clock paths, the initialisation
// function lookup, the STM32 microcontroller access and reset, the I2C
// access back ends, the CY22150 PLL device and the scan descriptors.
#pragma once
#include <cstdint>

#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

// What the traces of the CY22150 PLL device read of it: its board number
// `m_board_no` (signed 32-bit), read when the entry text is built. The device
// class lets this reader see the field (public, or
// `friend struct korva_trace::pll_fields::BoardNo;`), and the site passes
// `*this`.
namespace pll_fields {
struct BoardNo {
  template <class Device>
  static auto read(const Device& device) noexcept {
    return device.m_board_no;
  }
};
}  // namespace pll_fields
using PllDeviceBoardNo = TraceObjectFields<FieldDec<"int m_board_no", pll_fields::BoardNo>>;

using WantedSamplingRateTrace = FunctionTraceScope<TraceFloat<"float wanted_sampling_rate">>;
inline constexpr TraceSite kWantedSamplingRateSites[] = {
    {"acq_clk::AcqClkPathDirectDivision::calculatePathParameters", 4},
    {"acq_clk::AcqClkPathLegacyBase::calculateSamplingRate", 4},
};

using BoardWantedSamplingRateTrace =
    FunctionTraceScope<TraceDec<"int board_no">, TraceFloat<"float wanted_sampling_rate">>;
inline constexpr TraceSite kBoardWantedSamplingRateSites[] = {{"calculateActualSamplingRate", 4}};

using AcqSrcDivTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int plldivider">>;
inline constexpr TraceSite kAcqSrcDivSites[] = {{"acq_clk::setAcqSrcDiv", 4}};

using AdcModeTrace = FunctionTraceScope<TraceDec<"uint32 adc_mode">>;
inline constexpr TraceSite kAdcModeSites[] = {
    {"acq_clk::AcqClkPathLegacyGen1HV::setAdcConMode", 4},
    {"acq_clk::AcqClkPathLegacyGen2Multi::setAdcConMode", 4},
    {"acq_clk::AcqClkPathLegacyGen1HV::setAdcModeSpi", 3},
    {"acq_clk::AcqClkPathLegacyGen2Multi::setAcdModeMux", 3},
};

using InitFunctionTrace = FunctionTraceScope<TraceString<"std::string init_function_name">>;
inline constexpr TraceSite kInitFunctionSites[] = {{"getInitFunc", 3}};

using McuReadDataTrace = FunctionTraceScope<TraceHex32<"uint32 start_address">, TraceUnsigned<"size_t data_len">>;
inline constexpr TraceSite kMcuReadDataSites[] = {{"mcu_access::MCUAccessStm32::readData", 4}};

using McuSendAddressTrace = FunctionTraceScope<TraceHex32<"uint32 address">>;
inline constexpr TraceSite kMcuSendAddressSites[] = {{"mcu_access::MCUAccessStm32::sendAddress", 4}};

// The site passes data.size(): the scope keeps the block's length, all the
// item shows of it.
using McuWriteDataBlockTrace =
    FunctionTraceScope<TraceHex32<"uint32 start_address">, TraceUnsigned<"size_t data.size()">>;
inline constexpr TraceSite kMcuWriteDataBlockSites[] = {{"mcu_access::MCUAccessStm32::writeDataBlock", 4}};

using McuSendCommandTrace = FunctionTraceScope<TraceHex32<"uint32 command">>;
inline constexpr TraceSite kMcuSendCommandSites[] = {{"mcu_access::MCUAccessStm32::sendCommand", 4}};

using McuWriteDataTrace = FunctionTraceScope<TraceHex32<"uint32 start_address">>;
inline constexpr TraceSite kMcuWriteDataSites[] = {{"mcu_access::MCUAccessStm32::writeData", 4}};

// The site passes static_cast<uint32>(boot_mode).
using McuResetTrace = FunctionTraceScope<TraceHex32<"uint32 static_cast<uint32>(boot_mode)">>;
inline constexpr TraceSite kMcuResetSites[] = {
    {"mcu_access::MCUAccessStm32::resetDevice", 4},
    {"mcu_access::MCUResetStm32CC2::resetDevice", 4},
    {"mcu_access::MCUResetStm32TimingV3::resetDevice", 4},
};

// Device addresses, commands and byte values are 8-bit: always two digits.
template <Decl D>
using TraceI2cByte = TraceAtWidth<TraceHex8<D>, std::uint8_t>;

using I2cReadByteTrace = FunctionTraceScope<TraceI2cByte<"uint32 dev_addr">, TraceHex32<"uint32 clk">>;
inline constexpr TraceSite kI2cReadByteSites[] = {
    {"i2c::I2CAccessBresk::readByte", 4},
    {"i2c::I2CAccessKorvaLegacy::readByte", 4},
};

using I2cCommandTrace =
    FunctionTraceScope<TraceI2cByte<"uint32 dev_addr">, TraceHex32<"uint32 clk">, TraceI2cByte<"uint32 command">>;
inline constexpr TraceSite kI2cCommandSites[] = {
    {"i2c::I2CAccessBresk::readCommandWord", 4},
    {"i2c::I2CAccessBresk::writeByte", 4},
    {"i2c::I2CAccessKorvaLegacy::readCommandWord", 4},
    {"i2c::I2CAccessKorvaLegacy::writeByte", 4},
};

using I2cCommandByteTrace = FunctionTraceScope<TraceI2cByte<"uint32 dev_addr">, TraceHex32<"uint32 clk">,
                                               TraceI2cByte<"uint32 command">, TraceI2cByte<"uint32 byte_value">>;
inline constexpr TraceSite kI2cCommandByteSites[] = {
    {"i2c::I2CAccessBresk::writeCommandByte", 4},
    {"i2c::I2CAccessKorvaLegacy::writeCommandByte", 4},
};

// The device's board number is read late; the realised rate is a double.
using PllDeviceCalcTrace =
    FunctionTraceScope<PllDeviceBoardNo, TraceFloat<"float WantedSR">, TraceFloatPtr<"float* pRealSamplerate", double>,
                       TraceHandle<"PLL_VALUES pPLLValues">>;
inline constexpr TraceSite kPllDeviceCalcSites[] = {{"pll::PLL_CY22150_Device::calcPLL", 4}};

using PllDeviceSampleRateTrace = FunctionTraceScope<PllDeviceBoardNo>;
inline constexpr TraceSite kPllDeviceSampleRateSites[] = {{"pll::PLL_CY22150_Device::setSampleRate", 3}};

using PllSampleRateTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceOpaque<"PllValues PLLValues">>;
inline constexpr TraceSite kPllSampleRateSites[] = {
    {"pll::`anonymous-namespace'::_setSampleRate", 4},
    {"pll::`anonymous-namespace'::setSampleRate_CY22150", 3},
};

// Here the wanted rate is a double as well.
using PllCalcTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDouble<"float WantedSR">,
                                        TraceFloatPtr<"float* pRealSamplerate", double>,
                                        TraceHandle<"PllValues pPLLValues">, TraceIntPtr<"int* plldivider">>;
inline constexpr TraceSite kPllCalcSites[] = {{"pll::`anonymous-namespace'::calcPLL_CY22150", 4}};

using ScanDescriptorUpdateTrace = FunctionTraceScope<TraceAddress<"void* korva">>;
inline constexpr TraceSite kScanDescriptorUpdateSites[] = {
    {"ScanDescriptorAnalogOut1::updateScanDescriptor", 4}, {"ScanDescriptorAvalon::updateScanDescriptor", 4},
    {"ScanDescriptorCyclone3::updateScanDescriptor", 4},   {"ScanDescriptorBRESK::updateScanDescriptor", 4},
    {"ScanDescriptorCanFd::updateScanDescriptor", 4},
};

}  // namespace korva_trace
