// Drivers of the published chips on the on-board I2C buses. A driver knows
// its chip's address scheme, registers and byte order; the caller passes the
// board, the chip address (sub-address: the address pins; 8-bit: the write
// address) and the bus mask. "Selects the bus if the mask is not 0": a mask
// of 0 means the caller selected it already. Chip command words go most
// significant byte first.
//
// Unless said otherwise a driver makes up to 11 attempts of its whole
// transfer and answers 0, or 776 after the last failed one.
#pragma once
#include <bitset>
#include <cstdint>

namespace i2c_generic {

namespace PCA9535 {
// Selects the bus (its failure returned); writes ConfRegVal to the
// configuration pair (6, 7) and PolInversion to the polarity pair (4, 5) of
// the chip at (0x20 | HWaddress) x 2, the second write also when the first
// failed; 776 when either failed.
int InitPCA9535(int nBoardNo, int HWaddress, int i2cclk, std::uint16_t ConfRegVal, std::uint16_t PolInversion);
// Selects the bus (its failure returned); writes data to the output ports
// (register pair 2, 3), port 0 the low byte. 776 when the write failed.
int SetPCA9535OutputPort(int nBoardNo, int HWaddress, std::uint32_t i2cclk, int data);
// Input port 1 in bits 15..8, port 0 in bits 7..0. 100010 for a null data;
// 776 when the register read failed.
int GetPCA9535InputPort(int nBoardNo, int HWaddress, std::uint32_t i2cclk, std::uint16_t* data);
}  // namespace PCA9535

namespace PCA9554 {
// As InitPCA9535 with the chip at (0x38 | HWaddress) x 2 and 8-bit writes:
// configuration register 3, polarity register 2.
int InitPCA9554(int nBoardNo, int HWaddress, std::uint32_t i2cclk, int ConfRegVal, int PolInvertRegVal);
// One register; 775 for any failure of the read (a null data included).
int GetPCA9554(int nBoardNo, int HWaddress, std::uint32_t i2cclk, int RegAddress, std::uint8_t* data);
// Selects the bus (its failure returned); writes one register of the chip
// at (0x38 | HWaddress) x 2. 776 when the write failed.
int SetPCA9554(int nBoardNo, int HWaddress, std::uint32_t i2cclk, int RegAddress, int data);
}  // namespace PCA9554

// The PCA9546 bus multiplexer at the 8-bit address, through the board's
// I2C transport (100010 without one, else the transport's result).
namespace PCA9546 {
// Connects channel channel_no (0..3) alone; 100007 for another channel,
// nothing sent.
int selectChannel(int board_no, std::uint32_t address, std::uint32_t i2c_clk, int channel_no);
int deselectChannels(int board_no, std::uint32_t address, std::uint32_t i2c_clk);
}  // namespace PCA9546

// The TCA6408 output port (command 1) and configuration (command 3) at
// the 8-bit dev_addr, through the board's I2C transport: 100010 without
// one, else the transport's result.
int Set_TCA6408_Data(int nBoardNo, int dev_addr, std::uint32_t i2c_clk, std::bitset<8> reg);
int Set_TCA6408_Direction(int nBoardNo, int dev_addr, std::uint32_t i2c_clk, std::uint32_t config_data);
// The three output ports (command 0x84) or configuration ports (0x8C) of
// the TCA6424 at the 8-bit dev_addr, port 0 from bits 7..0; the bus is
// selected in every attempt when i2c_clk is not 0. 11 attempts (the
// direction 10); the code of the last failing step.
int Set_TCA6424_Data(int nBoardNo, int dev_addr, std::uint32_t i2c_clk, std::uint32_t i2c_val);
int Set_TCA6424_Direction(int nBoardNo, int dev_addr, std::uint32_t i2c_clk, std::uint32_t i2c_val);
// The MCP4725 DAC at the 8-bit dev_addr: the 12-bit code (bits 12..15
// dropped). Bus and failures as Set_TCA6424_Data.
int Set_MCP4725(int nBoardNo, int dev_addr, std::uint32_t i2c_clk, std::uint16_t i2c_val);

// The output port register (1) of the TCA6408 at the 8-bit dev_addr. The
// code of the failing step after the last attempt; 100010 for a null data.
int Get_TCA6408_Data(int nBoardNo, int dev_addr, std::uint32_t i2cclk, int* data);
// The three output ports (command 0x84, auto-increment) of the TCA6424,
// port 0 in bits 7..0. Failures as Get_TCA6408_Data.
int Get_TCA6424_Data(int nBoardNo, int dev_addr, std::uint32_t i2c_val, int* data);
// The same value masked to 24 bits.
int Get_TCA6424_Data24(int nBoardNo, int dev_addr, std::uint32_t i2c_val, int* data);

namespace LM73 {
// Through the board's I2C transport: 100010 without one (or for a null
// output), else the transport's result; degrees Celsius when it is not
// positive.
int GetTemperature(int boardno, std::uint8_t dev_addr, std::uint32_t i2c_clk, double* temperature);
}  // namespace LM73

namespace TMP112 {
// Configuration register 1, MSB first. The failing step's code after the
// last attempt.
int InitTMP112(int nBoardNo, std::uint8_t dev_address, std::uint32_t i2c_clk, std::uint16_t conf_reg_val);
// Degrees Celsius from the 12-bit temperature register. The failing step's
// code after the last attempt; 100010 for a null output.
int GetTemperature(int boardno, std::uint8_t dev_addr, std::uint32_t i2c_clk, double* temperature);
}  // namespace TMP112

namespace DAC7678 {
// Channel selector: 0..7 the channels A..H, 8 all; any other value
// addresses channel A.
using devdac_t = std::uint32_t;
inline constexpr devdac_t kAllChannels = 8;
// Selects the bus once (its failure returned); loads DacVal (12 bits) into
// channel DacAddress of the DAC7678 at (0x48 | devadr) x 2, and updates the
// output when update is not 0.
int SetDAC7678(int boardno, int devadr, std::uint32_t i2cclk, devdac_t DacAddress, std::uint32_t DacVal,
               std::uint32_t update);
// Switches the internal reference on or off. Bus as SetDAC7678.
int SetIntRefDAC7678(int boardno, int devadr, std::uint32_t i2cclk, bool binternalsrc_on);
// Selects the bus once (its failure returned); powers channel DacAddress
// (0..7, 8 all) of the DAC7678 at (0x48 | devadr) x 2 down (pwrstate 1,
// high impedance) or up (any other value).
int PowerUpDownDAC7678(int boardno, int devadr, std::uint32_t i2cclk, std::uint32_t DacAddress, std::uint32_t pwrstate);
}  // namespace DAC7678

// Through the board's I2C transport: the wiper (command 0x00) of the
// TPL0401A at the 8-bit dev_addr; 100010 without a transport, else its
// result.
int I2C_SetTPL0401A(int nBoardNo, int dev_addr, std::uint32_t i2cclk, std::uint8_t i2c_val);

}  // namespace i2c_generic

// The two-bit control field of an AI channel in the expanders on the
// base-board bus, by read-modify-write: the PCA9554 output registers
// (bit 1 = flagA is not 1, bit 0 = flagB is not 1; four-channel boards
// expander 3 at bits 2 x channel, others expander channel & 1 at bits
// channel & ~1) or the TCA6424 at 0x46 (bit 0 = flagA is not 1, bit 1 =
// flagB is not 1; four-channel boards at bits 2 x channel + 16 with bits
// 0..15 set, others at bits 2 x channel with bits 16..23 set). A positive
// result of the read is returned (nothing written); else the write's, a
// negative one as 0. 100007 for a channel outside the board's eight (four).
int setChannelControlBits(int board, int channel, int flagA, int flagB);
int setChannelControlBitsTCA6424(int board, int channel, int flagA, int flagB);

// Output switches on a PCA9554 by read-modify-write of its output port:
// the mask bits set (high) or cleared, the other outputs as read. A failed
// read (positive) is returned and nothing is written, since a guessed byte
// would switch the other outputs; else the read's result merged with the
// write's.
int setPCA9554Outputs(int board, int HWaddress, std::uint32_t i2cclk, std::uint8_t mask, bool high);

// The dual DACs AD5627R (12 bit), AD5667R and AD5667 at the 8-bit
// i2caddress, on the bus selected before unless said otherwise.
namespace AD5XX7 {
// update 0 write the input register, 1 write and update the channel, 2
// write and update all; dacaddr 0 A, 1 B, 2 both. Any other update or
// dacaddr: 776 without traffic. With bnostop_on_5d and a low value byte of
// 0x5D the transfer ends without STOP.
int I2C_SetAD5XX7(int boardno, int i2caddress, int dacaddr, int dacval, std::uint16_t dacmask, std::uint32_t update,
                  bool bnostop_on_5d);
int I2C_SetAD5627R(int boardno, int i2caddress, int dacaddr, int dacval, std::uint32_t update);
int I2C_SetAD5667R(int boardno, int i2caddress, int dacaddr, int dacval, std::uint32_t update, bool bnostop_on_5d);
// Both channels in one transfer; selects the bus on every attempt.
int I2C_SetAD5667y(int boardno, int i2caddress, int i2cclk, std::uint16_t DacValA, std::uint16_t DacValB,
                   bool bldacsetup_on_5d);
// DacAddress 0 A, 1 B, 2 both (else 776 without traffic); power down leaves
// the output three-state.
int I2C_PowerUpDownAD5627R(int nBoardNo, int I2CAddress, int DacAddress, bool bpower_up);
int I2C_SetIntRefAD5627R(int nBoardNo, int I2CAddress, std::uint8_t binternalsrc_on);
}  // namespace AD5XX7

// The wiper of the AD5245 at (0x2C | HWaddress) x 2 on the bus selected
// before.
int I2C_SetAD5245(int nBoardNo, int HWaddress, std::uint8_t S_RegVal);

// The AI limit-monitor calibration values of the board description. Each
// output is the item's decimal value (0 when the query failed); the result
// is the code of the last failed query, 0 when all succeeded. 100010 for a
// null output.
int Get_HighLowValues(int Brd, int* LowVoltage, int* HighVoltage);
int Get_LMonCalValues(int nBoardNo, int nChannelNo, int* PosLow, int* PosHigh, int* NegLow, int* NegHigh);

// The board's slot from the PCA9554 expander at sub-address 2 on the bus of
// mask 0x4000000 (configured with inputs 0..4, no polarity inversion): the
// low five bits of its input register. True when read without error (a
// warning counts as read); the slot is then written. The board access
// layer's reset walk is handed this reader for the boards whose type word
// does not tell the slot.
bool DevGetSlotNumber(int nBoardNo, int* pSlotNo);
