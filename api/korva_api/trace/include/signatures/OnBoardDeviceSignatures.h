// Traced argument lists of the drivers of the on-board chips behind the FPGA
// I2C and SPI masters (unit i2c_spi and i2c_AK4452): I/O expanders, the I2C
// multiplexer, the 1-Wire bridge, DACs, digital potentiometers, temperature
// sensors, raw register access and the low-voltage channel helpers; and the
// scope that keeps a board's DMA-UART open (unit scoped_uart_access).
//
// Where a chip register is narrower than the item's type text, the item is
// held at the register's width (TraceAtWidth, pointee types): an 8-bit 0xFF
// shows 255, never -1.
#pragma once
#include <cstdint>

#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

using Ak4452RegisterTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int dev_addr">, TraceDec<"int i2cclk">>;
// The clock is decimal in this list, while many lists below show it in hexadecimal: 400000 here
// corresponds to hex 61A80 there.
inline constexpr TraceSite kAk4452RegisterSites[] = {
    {"i2c_ak4452::set_AK4452Reg", 3},
    {"i2c_ak4452::set_AK4452RegMap", 3},
};

using I2cReadReg8Trace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nI2CAdress">,
                                            TraceDec<"int nRegAddress">, TraceIntPtr<"int* pRegData", std::uint8_t>>;
// The label says `int*`, but the pointee type is one byte. Reading a whole int through the pointer
// would touch bytes beyond the caller's 8-bit variable.
inline constexpr TraceSite kI2cReadReg8Sites[] = {{"i2c_generic::I2C_ReadReg8B", 3}};

using I2cReadReg16Trace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nI2CAdress">,
                                             TraceDec<"int nRegAddress">, TraceIntPtr<"int* pRegData", std::uint16_t>>;
// Same items as the 8-bit read with a two-byte pointee; the type must match the variable whose
// address the site passes.
inline constexpr TraceSite kI2cReadReg16Sites[] = {{"i2c_generic::I2C_ReadReg16B", 3}};

using I2cWriteReg8Trace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nI2CAddress">, TraceDec<"int nRegAddress">,
                       TraceAtWidth<TraceDec<"int RegData">, std::uint8_t>>;
// The register value is passed by value, so its width comes from TraceAtWidth and not from a
// pointee type. A byte of 0x80 reads as 128.
inline constexpr TraceSite kI2cWriteReg8Sites[] = {{"i2c_generic::I2C_WriteReg8B", 3}};

using I2cWriteReg16Trace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nI2CAddress">, TraceDec<"int nRegAddress">,
                       TraceAtWidth<TraceDec<"int RegData">, std::uint16_t>>;
// At 16 bits 0xFFFE reads as 65534; held as a signed 16-bit number it would be -2.
inline constexpr TraceSite kI2cWriteReg16Sites[] = {{"i2c_generic::I2C_WriteReg16B", 3}};

using Tca6408GetTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHex32<"int dev_addr">>;
inline constexpr TraceSite kTca6408GetSites[] = {{"i2c_generic::Get_TCA6408_Data", 4}};

// The site passes reg.to_ulong(); the item keeps its low 32 bits.
using Tca6408SetTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHex32<"int dev_addr">, TraceHex8<"uint32 reg.to_ulong()">>;
// This item has no TraceAtWidth, unlike `config_data` in the direction list, so the 8-bit
// narrowing applied there is not requested here.
inline constexpr TraceSite kTca6408SetSites[] = {{"i2c_generic::Set_TCA6408_Data", 4}};

using Tca6408DirectionTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHex32<"int dev_addr">,
                                                 TraceAtWidth<TraceHex8<"uint32 config_data">, std::uint8_t>>;
inline constexpr TraceSite kTca6408DirectionSites[] = {{"i2c_generic::Set_TCA6408_Direction", 4}};

// i2c_val is where the function stores what it reads: the item shows what
// that location holds on entry ("*NA*" for a null location).
using Tca6424GetTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHex32<"int dev_addr">,
                                           TraceHex32At<"uint32 i2c_val", std::uint32_t>>;
inline constexpr TraceSite kTca6424GetSites[] = {{"i2c_generic::Get_TCA6424_Data", 4}};

using Tca6424SetTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHex32<"int dev_addr">, TraceHex32<"uint32 i2c_val">>;
// Data and direction writes share one list because both take a 32-bit value as the third argument.
// It is the value itself, not a location as in Tca6424GetTrace.
inline constexpr TraceSite kTca6424SetSites[] = {
    {"i2c_generic::Set_TCA6424_Data", 4},
    {"i2c_generic::Set_TCA6424_Direction", 4},
};

using Pca9535InitTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int HWaddress">,
                                            TraceAtWidth<TraceDec<"int ConfRegVal">, std::uint16_t>,
                                            TraceAtWidth<TraceDec<"int PolInversion">, std::uint16_t>>;
// Both register values are 16 bits wide, so a configuration of 0xFFFF reads as 65535. No clock is
// listed, in contrast to the PCA9554 initialisation.
inline constexpr TraceSite kPca9535InitSites[] = {{"i2c_generic::PCA9535::InitPCA9535", 3}};

using Pca9535InputTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int HWaddress">,
                                             TraceHex32<"uint32 i2cclk">, TraceAddressOnly<"int* data">>;
// `data` is a result location and only its address is listed, whereas Pca9554GetTrace shows the
// content of its location.
inline constexpr TraceSite kPca9535InputSites[] = {{"i2c_generic::PCA9535::GetPCA9535InputPort", 3}};

using Pca9535OutputTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int HWaddress">, TraceHex32<"uint32 i2cclk">,
                       TraceAtWidth<TraceDec<"int data">, std::uint16_t>>;
// The port value is passed by value and held at 16 bits: with only the top bit set it reads as
// 32768, not -32768.
inline constexpr TraceSite kPca9535OutputSites[] = {{"i2c_generic::PCA9535::SetPCA9535OutputPort", 3}};

using Pca9554InitTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int HWaddress">, TraceHex32<"uint32 i2cclk">,
                       TraceAtWidth<TraceDec<"int ConfRegVal">, std::uint8_t>,
                       TraceAtWidth<TraceDec<"int PolInvertRegVal">, std::uint8_t>>;
// The clock stands before the two register values, and these are 8 bits wide, half the width of
// the PCA9535 ones.
inline constexpr TraceSite kPca9554InitSites[] = {{"i2c_generic::PCA9554::InitPCA9554", 3}};

// data is where the function stores the byte it reads: the item shows what
// that 8-bit location holds on entry ("*NA*" for a null location).
using Pca9554GetTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int HWaddress">, TraceHex32<"uint32 i2cclk">,
                       TraceDec<"int RegAddress">, TraceDecAt<"int data", std::uint8_t>>;
// The pointee type keeps the read to the single byte that belongs to the caller.
inline constexpr TraceSite kPca9554GetSites[] = {{"i2c_generic::PCA9554::GetPCA9554", 3}};

using Pca9554SetTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int HWaddress">, TraceHex32<"uint32 i2cclk">,
                       TraceDec<"int RegAddress">, TraceAtWidth<TraceDec<"int data">, std::uint8_t>>;
// Matches the get list item by item, except that `data` is the byte to be written and not a
// location.
inline constexpr TraceSite kPca9554SetSites[] = {{"i2c_generic::PCA9554::SetPCA9554", 3}};

using Pca9546SelectTrace =
    FunctionTraceScope<TraceDec<"int board_no">, TraceAtWidth<TraceHex8<"uint32 address">, std::uint8_t>,
                       TraceHex32<"int i2c_clk">, TraceDec<"int channel_no">>;
// The address is cut to 8 bits and shown in hexadecimal, the channel number in decimal: address
// 112 appears as hex 70, while channel 3 stays 3. The clock is hexadecimal although its label says
// int.
inline constexpr TraceSite kPca9546SelectSites[] = {{"i2c_generic::PCA9546::selectChannel", 4}};

using Pca9546DeselectTrace =
    FunctionTraceScope<TraceDec<"int board_no">, TraceAtWidth<TraceHex8<"uint32 address">, std::uint8_t>,
                       TraceHex32<"int i2c_clk">>;
// Identical to the select list but without a channel number, as the call names no single channel.
inline constexpr TraceSite kPca9546DeselectSites[] = {{"i2c_generic::PCA9546::deselectChannels", 4}};

using Ds2482LineTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int devadr">, TraceDec<"int i2cclk">>;
inline constexpr TraceSite kDs2482LineSites[] = {
    {"i2c_generic::DS2482::OW_CheckLine", 3},
    {"i2c_generic::DS2482::OW_CheckLine_Fast", 3},
    {"i2c_generic::DS2482::OW_ResetLine", 3},
};

using Ds2482RegisterTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int devadr">, TraceDec<"int regadr">>;
// The third number is a register address here and a clock in Ds2482LineTrace. Both are decimal
// ints, so with the wrong alias the code would still compile and the log would mislabel the value.
inline constexpr TraceSite kDs2482RegisterSites[] = {
    {"i2c_generic::DS2482::OW_ReadRegister", 3},
    {"i2c_generic::DS2482::OW_SetRegister", 3},
};

using Ds2482WriteRegisterTrace =
    FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int devadr">, TraceDec<"int regadr">,
                       TraceAtWidth<TraceDec<"int regvalue">, std::uint8_t>>;
// Only the register value is narrowed to a byte; device and register address keep the full int.
inline constexpr TraceSite kDs2482WriteRegisterSites[] = {{"i2c_generic::DS2482::OW_WriteRegister", 3}};

using Dac7678PowerTrace =
    FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int devadr">, TraceHex32<"uint32 i2cclk">,
                       TraceHex32<"uint32 DacAddress">, TraceHex32<"uint32 pwrstate">>;
// `DacAddress` is a 32-bit number in this list, but an opaque `devdac_t` item in Dac7678SetTrace,
// so the two are not interchangeable.
inline constexpr TraceSite kDac7678PowerSites[] = {{"i2c_generic::DAC7678::PowerUpDownDAC7678", 4}};

using Dac7678SetTrace =
    FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int devadr">, TraceHex32<"uint32 i2cclk">,
                       TraceOpaque<"devdac_t DacAddress">, TraceHex32<"uint32 DacVal">, TraceHex32<"uint32 update">>;
inline constexpr TraceSite kDac7678SetSites[] = {{"i2c_generic::DAC7678::SetDAC7678", 4}};

using Dac7678InternalRefTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int devadr">,
                                                   TraceHex32<"uint32 i2cclk">, TraceBool<"bool binternalsrc_on">>;
inline constexpr TraceSite kDac7678InternalRefSites[] = {{"i2c_generic::DAC7678::SetIntRefDAC7678", 4}};

using TemperatureSensorTrace =
    FunctionTraceScope<TraceDec<"int boardno">, TraceAtWidth<TraceHex32<"int dev_addr">, std::uint8_t>,
                       TraceHex32<"uint32 i2c_clk">>;
// The narrowing matters for addresses with the top bit set: a byte 0x90 that was sign-extended to
// an int would be FFFFFF90 at 32 bits, but stays 90 when held as 8 bits.
inline constexpr TraceSite kTemperatureSensorSites[] = {
    {"i2c_generic::LM73::GetTemperature", 4},
    {"i2c_generic::TMP112::GetTemperature", 4},
};

using Tmp112InitTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceAtWidth<TraceHex32<"int dev_address">, std::uint8_t>,
                       TraceHex32<"uint32 i2c_clk">, TraceAtWidth<TraceHex32<"uint32 conf_reg_val">, std::uint16_t>>;
// Two widths meet here: the device address is held at 8 bits and the configuration value at 16.
inline constexpr TraceSite kTmp112InitSites[] = {{"i2c_generic::TMP112::InitTMP112", 4}};

using Mcp4725SetTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHex32<"int dev_addr">, TraceHex32<"uint32 i2c_clk">,
                       TraceAtWidth<TraceHex16<"uint16 i2c_val">, std::uint16_t>>;
// Digits and width are set separately: TraceHex16 chooses the format, TraceAtWidth the stored
// type. Change both together if the value's type changes.
inline constexpr TraceSite kMcp4725SetSites[] = {{"i2c_generic::Set_MCP4725", 4}};

using Tpl0401aSetTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int dev_addr">, TraceDec<"int i2cclk">,
                                            TraceDec<"int i2c_val">>;
// Everything is decimal here, the clock and the value included, unlike the neighbouring DAC lists.
inline constexpr TraceSite kTpl0401aSetSites[] = {{"i2c_generic::I2C_SetTPL0401A", 3}};

using Ad5627rPowerTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int I2CAddress">, TraceHex32<"int DacAddress">,
                       TraceAtWidth<TraceHex32<"int bpower_up">, std::uint8_t>>;
// The power flag is labelled int but held at 8 bits in hexadecimal, not as a TraceBool.
inline constexpr TraceSite kAd5627rPowerSites[] = {{"AD5XX7::I2C_PowerUpDownAD5627R", 4}};

using Ad5627rSetTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int I2CAddresse">, TraceHex32<"int DacAddress">,
                       TraceHex32<"int DacVal">, TraceHex32<"uint32 update">>;
inline constexpr TraceSite kAd5627rSetSites[] = {{"AD5XX7::I2C_SetAD5627R", 4}};

using Ad5667rSetTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int I2CAddress">, TraceHex32<"int DacAddress">,
                       TraceHex32<"int DacVal">, TraceHex32<"uint32 update">>;
// Same shapes as Ad5627rSetTrace, but the address label is spelled differently, and since labels
// are template arguments this is a type of its own.
inline constexpr TraceSite kAd5667rSetSites[] = {{"AD5XX7::I2C_SetAD5667R", 4}};

using Ad5667ySetTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int i2caddress">, TraceDec<"int i2cclk">,
                                           TraceAtWidth<TraceHex16<"uint16 DacValA">, std::uint16_t>,
                                           TraceAtWidth<TraceHex16<"uint16 DacValB">, std::uint16_t>>;
// Two 16-bit DAC values travel in one call, A before B. Both have the same type, so their order at
// the site decides which label each one gets.
inline constexpr TraceSite kAd5667ySetSites[] = {{"AD5XX7::I2C_SetAD5667y", 4}};

using Ad5xx7SetTrace =
    FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int i2caddress">, TraceHex32<"int dacaddr">,
                       TraceHex32<"int dacval">, TraceAtWidth<TraceHex32<"uint32 dacmask">, std::uint16_t>,
                       TraceHex32<"uint32 update">>;
// Only `dacmask` is narrowed, to 16 bits; `dacval` and `update` keep 32.
inline constexpr TraceSite kAd5xx7SetSites[] = {{"AD5XX7::I2C_SetAD5XX7", 4}};

using Ad5627rInternalRefTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int I2CAddress">,
                                                   TraceAtWidth<TraceHex32<"int binternalsrc_on">, std::uint8_t>>;
// The flag is an 8-bit hexadecimal number here, while the DAC7678 counterpart lists a TraceBool.
inline constexpr TraceSite kAd5627rInternalRefSites[] = {{"AD5XX7::I2C_SetIntRefAD5627R", 4}};

// Helpers of i2c_spi outside a scope.

using Ad5245SetTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int HWaddress">, TraceDec<"int S_RegVal">>;
inline constexpr TraceSite kAd5245SetSites[] = {{"I2C_SetAD5245", 3}};

using ChannelClockSourceTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int ClkSource">>;
inline constexpr TraceSite kChannelClockSourceSites[] = {{"I2C_SetChnClkSource", 3}};

using Dac8568SetTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceHex32<"int DacVal">>;
// The channel is decimal and the DAC value hexadecimal, so 255 appears as 255 in the one place and
// as hex FF in the other.
inline constexpr TraceSite kDac8568SetSites[] = {
    {"SPI_SetDAC8568", 4},
    {"SPI_SetDAC8568_STG_I", 4},
    {"SPI_SetDAC8568_STG_V", 4},
};

using ShiftRegInitTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceDec<"int BitCount">>;
inline constexpr TraceSite kShiftRegInitSites[] = {{"ShiftReg_Init", 3}};

using ShiftRegWriteTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceDec<"int BrdData">>;
// Differs from ShiftRegInitTrace only in the last label: data to write here, a bit count there.
inline constexpr TraceSite kShiftRegWriteSites[] = {{"ShiftReg_Write", 3}};

using LimitMonitorSetTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceFloat<"float INp_high">,
                       TraceFloat<"float INp_low">, TraceFloat<"float INn_high">, TraceFloat<"float INn_low">>;
// Four floats in a row: high before low, and the INp pair before the INn pair. The compiler cannot
// detect a mix-up, and the two lists below put low before high.
inline constexpr TraceSite kLimitMonitorSetSites[] = {{"SetLimitMonitor", 3}};

using HighLowValuesTrace =
    FunctionTraceScope<TraceDec<"int Brd">, TraceIntPtr<"int* LowVoltage">, TraceIntPtr<"int* HighVoltage">>;
// Low comes before high, the reverse of SetLimitMonitor; both are int locations, so a swap would
// go unnoticed at compile time.
inline constexpr TraceSite kHighLowValuesSites[] = {{"Get_HighLowValues", 3}};

using LimitMonitorCalValuesTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceIntPtr<"int* PosLow">,
                       TraceIntPtr<"int* PosHigh">, TraceIntPtr<"int* NegLow">, TraceIntPtr<"int* NegHigh">>;
// The order is positive low, positive high, negative low, negative high. Do not copy the argument
// order of SetLimitMonitor, which starts each pair with high.
inline constexpr TraceSite kLimitMonitorCalValuesSites[] = {{"Get_LMonCalValues", 3}};

using CTrimmStepsTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int channelno">, TraceDec<"int steps">>;
inline constexpr TraceSite kCTrimmStepsSites[] = {{"KorvaLV_SetCTRIMM", 4}};

using CTrimmDataTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int channelno">,
                                           TraceAtWidth<TraceHex32<"int high">, std::uint8_t>,
                                           TraceAtWidth<TraceHex32<"int selected">, std::uint8_t>>;
// Both trailing ints are held as single bytes, so a passed 0x1FF would be cut to FF.
inline constexpr TraceSite kCTrimmDataSites[] = {{"KorvaLV_SetCTrimDat", 4}};

using TrimPotiTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int channelno">, TraceHex32<"int regval">>;
inline constexpr TraceSite kTrimPotiSites[] = {
    {"KorvaLV_SetGainPoti", 4},
    {"KorvaLV_SetOffsetPoti", 4},
};

// What the traces of the scoped board UART access read of it: its board
// index `m_boardno` (signed 32-bit), read when the entry text is built. The
// scope's class befriends the reader, and the site passes `*this`.
namespace uart_fields {
// Being a template, the reader needs no definition of the scope class here. The friend declaration
// has to name exactly this struct; uart_fields keeps it apart from the BoardNo in pll_fields,
// which reads `m_board_no` and would not fit this class.
struct BoardNo {
  template <class Scope>
  static auto read(const Scope& scope) noexcept {
    // Access to the member is checked at this point, so without the friendship a private
    // `m_boardno` fails to compile where the trace is instantiated. The number is returned by
    // value.
    return scope.m_boardno;
  }
};
}  // namespace uart_fields
using ScopedUartAccessTrace = FunctionTraceScope<TraceObjectFields<FieldDec<"int m_boardno", uart_fields::BoardNo>>>;
// Opening and closing share one list, since the object is their only source of data. The board
// index shown is the one the object holds when the text is built, not a copy made beforehand.
inline constexpr TraceSite kScopedUartAccessSites[] = {
    {"uart::ScopedUartAccess::open", 3},
    {"uart::ScopedUartAccess::close", 3},
};

}  // namespace korva_trace
