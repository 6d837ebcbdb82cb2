/*
 * Checks the rendered argument lists of the board and channel traces and of the on-board device
 * traces. Rows pair a list of sites with the exact expected text and a sample call, and the shared
 * catalogue check runs the call at each site. The samples are picked to expose formatting choices:
 * signed or unsigned, decimal or hex, digit count, and value, address or both for a pointer.
 * Objects that are passed by address live at namespace scope, where the capture-free row lambdas
 * can reach them. Two short tests repeat a row with a null pointer.
 */
#include <bitset>
#include <cstdint>

#include "signature_catalogue.h"
#include "signatures/OnBoardDeviceSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace {

using namespace korva_trace;
using trace_test::fakeAddress;
using trace_test::hexAddress;
using trace_test::kNullAddress;
using trace_test::openAt;

// Passed for the excitation value and for the calibration interpolators. The lists print these
// arguments as {...}, so the 5.0 given in one row does not appear in its text.
struct Scalar {
  double value;
};
// Only the address of such an object reaches the log, so the type needs no particular content.
struct ExcVals {
  int a;
};

// All bits set, to show that the value behind TableTag prints as a signed number: the expected
// text is -1 although the label says uint32*.
std::uint32_t g_tableTag = 0xFFFFFFFFu;
// Serves two rows, as dacout and as valNode. Both expect the bare address followed by a doubled
// comma, even though neither label is written as a pointer.
ExcVals g_exc{};
// The highest byte value shows that an 8-bit register is read at its own width and unsigned: it
// prints 255, not -1, and takes in no neighbouring bytes.
std::uint8_t g_regByte = 0xFF;
// The same check at 16 bits, which must print 65535.
std::uint16_t g_regWord = 0xFFFF;
// Passed by pointer, but the row expects only the value, 0x000000A5, with no address after it.
std::uint32_t g_i2cVal = 0xA5u;
// Also passed by pointer and shown without an address. With the top bit set it must print 128,
// where a signed byte would give -128.
std::uint8_t g_pcaData = 0x80;
// Negative, so that the voltage and limit rows show the value behind an int pointer as signed.
int g_low = -1;
// Used for both PosHigh and NegHigh in one row, so the same value and address appear there twice.
int g_high = 7;
// Stands in for the scoped UART access: the field its trace reads.
struct UartScope {
  // The trace is given the whole object and reads this member itself, so the member must keep this
  // name. The expected text uses the name as its label too.
  int m_boardno;
};
// The 3 is what the row expects after m_boardno.
const UartScope g_uartScope{3};

class UpdaterSignatures : public trace_test::SignatureCatalogueTest {};

// The labels are part of the contract: nBoardNo, board_no, boardno and m_board_id are different
// texts, so a trace with the same argument types cannot replace another. The reset rows reuse
// BoardNoTrace and BoardChannelTrace with site lists of their own, which checks that those sites
// work with the same list.
TEST_F(UpdaterSignatures, EveryListRendersItsSampleCall) {
  // Built once because two rows print this address.
  const std::string exc = hexAddress(&g_exc);
  // Hex width belongs to the list and not to the argument: lo = 3 and hi = 12 are passed as plain
  // unsigned values and print with two digits, 0x03 and 0x0C, while ledcol = 0xFF00A0 prints with
  // eight, 0x00FF00A0. Integers labelled int print in decimal with their sign, such as channel -2
  // or val -1. TableTag shows its value and then its address in parentheses, whereas dacout and
  // valNode show the address alone.
  expectCatalogue({
      {kNoArgumentsSites, "void", [](const TraceSite& s) { openAt<NoArgumentsTrace>(s); }},
      {kBoardNoSites, " int nBoardNo = 3,", [](const TraceSite& s) { openAt<BoardNoTrace>(s, 3); }},
      {kBoardChannelSites, " int nBoardNo = 1, int nChannelNo = -2,",
       [](const TraceSite& s) { openAt<BoardChannelTrace>(s, 1, -2); }},
      {kBoardResetSites, " int nBoardNo = 3,", [](const TraceSite& s) { openAt<BoardNoTrace>(s, 3); }},
      {kChannelResetSites, " int nBoardNo = 1, int nChannelNo = -2,",
       [](const TraceSite& s) { openAt<BoardChannelTrace>(s, 1, -2); }},
      {kBoardNoLowerSites, " int board_no = 4,", [](const TraceSite& s) { openAt<BoardNoLowerTrace>(s, 4); }},
      {kBoardnoSites, " int boardno = 5,", [](const TraceSite& s) { openAt<BoardnoTrace>(s, 5); }},
      {kChannelnoSites, " int channelno = 6,", [](const TraceSite& s) { openAt<ChannelnoTrace>(s, 6); }},
      {kChnNoSites, " int chn_no = 7,", [](const TraceSite& s) { openAt<ChnNoTrace>(s, 7); }},
      {kChannelnoIirTypeSites, " int channelno = 1, int iir_filter_type = 2,",
       [](const TraceSite& s) { openAt<ChannelnoIirTypeTrace>(s, 1, 2); }},
      {kBoardnoChannelnoSites, " int boardno = 0, int channelno = 15,",
       [](const TraceSite& s) { openAt<BoardnoChannelnoTrace>(s, 0, 15); }},
      {kBoardChannelLowerSites, " int board_no = 2, int channel_no = 3,",
       [](const TraceSite& s) { openAt<BoardChannelLowerTrace>(s, 2, 3); }},
      {kTedsHardwareSites, " int boardno = 1, int aichnno = 8,",
       [](const TraceSite& s) { openAt<TedsHardwareTrace>(s, 1, 8); }},
      {kExcitationDacVoltSites, " int channelno = 2, Scalar excvu = {...}, tagExcVals dacout = " + exc + ",,",
       [](const TraceSite& s) { openAt<ExcitationDacVoltTrace>(s, 2, Scalar{5.0}, &g_exc); }},
      {kExcitationCalDataSites,
       " int channelno = 2, Scalar excvu = {...}, calinterpolate_41XX_excitation calinterpolator = {...},"
       " uint32* TableTag = -1 (" +
           hexAddress(&g_tableTag) + "),",
       [](const TraceSite& s) { openAt<ExcitationCalDataTrace>(s, 2, Scalar{}, Scalar{}, &g_tableTag); }},
      {kCalPwmSites, " int board_no = 1, int val = 512,", [](const TraceSite& s) { openAt<CalPwmTrace>(s, 1, 512); }},
      {kCalPointsSites, " int boardno = 1, int channel = 2, Interpolator calinterpol = {...},",
       [](const TraceSite& s) { openAt<CalPointsTrace>(s, 1, 2, Scalar{}); }},
      {kHwRangeNodeSites,
       " int nBoardNo = 1, int nChannelNo = 2, int HWRangeSource = 3, _sValNode &valNode = " + exc + ",,",
       [](const TraceSite& s) { openAt<HwRangeNodeTrace>(s, 1, 2, 3, &g_exc); }},
      {kChannelNoLowerSites, " int channel_no = 9,", [](const TraceSite& s) { openAt<ChannelNoLowerTrace>(s, 9); }},
      {kBoardTrimSites, " int m_boardno = 2, int channel_no = 100000,",
       [](const TraceSite& s) { openAt<BoardTrimTrace>(s, 2, 100000); }},
      {kTrimNibblesSites, " int board_no = 1, int channel_no = 5, uint32 lo = 0x03, uint32 hi = 0x0C,",
       [](const TraceSite& s) { openAt<TrimNibblesTrace>(s, 1, 5, 3u, 12u); }},
      {kIdLedSites, " int boardno = 0, uint32 ledcol = 0x00FF00A0,",
       [](const TraceSite& s) { openAt<IdLedTrace>(s, 0, 0xFF00A0u); }},
      {kDiscretGroupSites, " int m_board_id = 3, int grp = 1, int val = -1,",
       [](const TraceSite& s) { openAt<DiscretGroupTrace>(s, 3, 1, -1); }},
      {kDiscretChannelSites, " int m_board_id = 3, int chn = 31,",
       [](const TraceSite& s) { openAt<DiscretChannelTrace>(s, 3, 31); }},
      {kIirRegisterSites, " int board_no = 1, int chn_no = 4,",
       [](const TraceSite& s) { openAt<IirRegisterTrace>(s, 1, 4); }},
  });
}

// The null counterpart of the TableTag row above: the value becomes *NA*, and the address in
// parentheses stays, as sixteen zeros.
TEST_F(UpdaterSignatures, NullTableTagShowsNotAvailable) {
  expectCatalogue({{kExcitationCalDataSites,
                    " int channelno = 0, Scalar excvu = {...}, calinterpolate_41XX_excitation calinterpolator = {...},"
                    " uint32* TableTag = *NA* (" +
                        kNullAddress + "),",
                    [](const TraceSite& s) {
                      // The cast keeps the argument a uint32 pointer. A bare nullptr would reach
                      // the trace as std::nullptr_t, because openAt deduces its argument types.
                      openAt<ExcitationCalDataTrace>(s, 0, Scalar{}, Scalar{}, static_cast<std::uint32_t*>(nullptr));
                    }}});
}

// Narrow registers must print without sign extension and without extra bytes. The 8-bit write
// passes -1 and expects 255, the low eight bits; the 16-bit write passes 0xFFFF and expects 65535.
// The reads go through pointers to one and two bytes, so a wider read would run past the object.
TEST_F(UpdaterSignatures, OnBoardDevicesRenderAtTheirRegisterWidths) {
  // The register reads print value and address, so the addresses are rendered once here and joined
  // into the rows.
  const std::string byteAt = hexAddress(&g_regByte);
  const std::string wordAt = hexAddress(&g_regWord);
  const std::string lowAt = hexAddress(&g_low);
  const std::string highAt = hexAddress(&g_high);
  // A made-up address with no object behind it. The input row expects a blank value before it, so
  // the trace must print the pointer without reading through it.
  const std::string data = hexAddress(fakeAddress(0x7000));
  // Labels and number formats do not follow from the argument type. A uint8_t prints as 0x05-style
  // hex in two digits for one device, as 0x00000048 for another and as decimal 240 for a third.
  // Decimal texts of hex samples need converting when a row is edited: 0x1234 is 4660, 0xE1 is 225
  // and 0xD2 is 210, and the clock 400 appears as 0x00000190. The DacAddress printed as {...}
  // hides the 3 that is passed, a bool prints as true, and floats carry six decimals, so 0.25f
  // gives 0.250000. The label reg.to_ulong() is literal text.
  expectCatalogue({
      {kAk4452RegisterSites, " int nBoardNo = 1, int dev_addr = 18, int i2cclk = 100,",
       [](const TraceSite& s) { openAt<Ak4452RegisterTrace>(s, 1, 18, 100); }},
      {kI2cReadReg8Sites,
       " int nBoardNo = 1, int nI2CAdress = 32, int nRegAddress = 2, int* pRegData = 255 (" + byteAt + "),",
       [](const TraceSite& s) { openAt<I2cReadReg8Trace>(s, 1, 32, 2, &g_regByte); }},
      {kI2cReadReg16Sites,
       " int nBoardNo = 1, int nI2CAdress = 32, int nRegAddress = 2, int* pRegData = 65535 (" + wordAt + "),",
       [](const TraceSite& s) { openAt<I2cReadReg16Trace>(s, 1, 32, 2, &g_regWord); }},
      {kI2cWriteReg8Sites, " int nBoardNo = 1, int nI2CAddress = 32, int nRegAddress = 3, int RegData = 255,",
       [](const TraceSite& s) { openAt<I2cWriteReg8Trace>(s, 1, 32, 3, -1); }},
      {kI2cWriteReg16Sites, " int nBoardNo = 1, int nI2CAddress = 32, int nRegAddress = 3, int RegData = 65535,",
       [](const TraceSite& s) { openAt<I2cWriteReg16Trace>(s, 1, 32, 3, std::uint16_t{0xFFFF}); }},
      {kTca6408GetSites, " int nBoardNo = 2, int dev_addr = 0x00000020,",
       [](const TraceSite& s) { openAt<Tca6408GetTrace>(s, 2, 0x20); }},
      {kTca6408SetSites, " int nBoardNo = 2, int dev_addr = 0x00000020, uint32 reg.to_ulong() = 0x05,",
       [](const TraceSite& s) { openAt<Tca6408SetTrace>(s, 2, 0x20, std::bitset<8>(5).to_ulong()); }},
      {kTca6408DirectionSites, " int nBoardNo = 2, int dev_addr = 0x00000020, uint32 config_data = 0xFF,",
       [](const TraceSite& s) { openAt<Tca6408DirectionTrace>(s, 2, 0x20, std::uint8_t{0xFF}); }},
      {kTca6424GetSites, " int nBoardNo = 2, int dev_addr = 0x00000022, uint32 i2c_val = 0x000000A5,",
       [](const TraceSite& s) { openAt<Tca6424GetTrace>(s, 2, 0x22, &g_i2cVal); }},
      {kTca6424SetSites, " int nBoardNo = 2, int dev_addr = 0x00000022, uint32 i2c_val = 0x00FFFFFF,",
       [](const TraceSite& s) { openAt<Tca6424SetTrace>(s, 2, 0x22, 0xFFFFFFu); }},
      {kPca9535InitSites, " int nBoardNo = 1, int HWaddress = 64, int ConfRegVal = 65535, int PolInversion = 0,",
       [](const TraceSite& s) { openAt<Pca9535InitTrace>(s, 1, 64, std::uint16_t{0xFFFF}, std::uint16_t{0}); }},
      {kPca9535InputSites,
       " int nBoardNo = 1, int HWaddress = 64, uint32 i2cclk = 0x00000064, int* data =  (" + data + "),",
       [](const TraceSite& s) { openAt<Pca9535InputTrace>(s, 1, 64, 100u, fakeAddress(0x7000)); }},
      {kPca9535OutputSites, " int nBoardNo = 1, int HWaddress = 64, uint32 i2cclk = 0x00000064, int data = 4660,",
       [](const TraceSite& s) { openAt<Pca9535OutputTrace>(s, 1, 64, 100u, std::uint16_t{0x1234}); }},
      {kPca9554InitSites,
       " int nBoardNo = 1, int HWaddress = 56, uint32 i2cclk = 0x00000064, int ConfRegVal = 240, int PolInvertRegVal = "
       "15,",
       [](const TraceSite& s) { openAt<Pca9554InitTrace>(s, 1, 56, 100u, std::uint8_t{0xF0}, std::uint8_t{0x0F}); }},
      {kPca9554GetSites,
       " int nBoardNo = 1, int HWaddress = 56, uint32 i2cclk = 0x00000064, int RegAddress = 0, int data = 128,",
       [](const TraceSite& s) { openAt<Pca9554GetTrace>(s, 1, 56, 100u, 0, &g_pcaData); }},
      {kPca9554SetSites,
       " int nBoardNo = 1, int HWaddress = 56, uint32 i2cclk = 0x00000064, int RegAddress = 1, int data = 200,",
       [](const TraceSite& s) { openAt<Pca9554SetTrace>(s, 1, 56, 100u, 1, std::uint8_t{200}); }},
      {kPca9546SelectSites, " int board_no = 0, uint32 address = 0x70, int i2c_clk = 0x00000190, int channel_no = 2,",
       [](const TraceSite& s) { openAt<Pca9546SelectTrace>(s, 0, std::uint8_t{0x70}, 400, 2); }},
      {kPca9546DeselectSites, " int board_no = 0, uint32 address = 0x07, int i2c_clk = 0x00000190,",
       [](const TraceSite& s) { openAt<Pca9546DeselectTrace>(s, 0, std::uint8_t{7}, 400); }},
      {kDs2482LineSites, " int boardno = 1, int devadr = 24, int i2cclk = 100,",
       [](const TraceSite& s) { openAt<Ds2482LineTrace>(s, 1, 24, 100); }},
      {kDs2482RegisterSites, " int boardno = 1, int devadr = 24, int regadr = 225,",
       [](const TraceSite& s) { openAt<Ds2482RegisterTrace>(s, 1, 24, 0xE1); }},
      {kDs2482WriteRegisterSites, " int boardno = 1, int devadr = 24, int regadr = 210, int regvalue = 240,",
       [](const TraceSite& s) { openAt<Ds2482WriteRegisterTrace>(s, 1, 24, 0xD2, std::uint8_t{0xF0}); }},
      {kDac7678PowerSites,
       " int boardno = 1, int devadr = 72, uint32 i2cclk = 0x00000064, uint32 DacAddress = 0x0000000F, uint32 pwrstate "
       "= 0x00000000,",
       [](const TraceSite& s) { openAt<Dac7678PowerTrace>(s, 1, 72, 100u, 15u, 0u); }},
      {kDac7678SetSites,
       " int boardno = 1, int devadr = 72, uint32 i2cclk = 0x00000064, devdac_t DacAddress = {...},"
       " uint32 DacVal = 0x00000FFF, uint32 update = 0x00000001,",
       [](const TraceSite& s) { openAt<Dac7678SetTrace>(s, 1, 72, 100u, 3, 0xFFFu, 1u); }},
      {kDac7678InternalRefSites,
       " int boardno = 1, int devadr = 72, uint32 i2cclk = 0x00000064, bool binternalsrc_on = true,",
       [](const TraceSite& s) { openAt<Dac7678InternalRefTrace>(s, 1, 72, 100u, true); }},
      {kTemperatureSensorSites, " int boardno = 1, int dev_addr = 0x00000048, uint32 i2c_clk = 0x00000064,",
       [](const TraceSite& s) { openAt<TemperatureSensorTrace>(s, 1, std::uint8_t{0x48}, 100u); }},
      {kTmp112InitSites,
       " int nBoardNo = 1, int dev_address = 0x000000FF, uint32 i2c_clk = 0x00000064, uint32 conf_reg_val = "
       "0x000060A0,",
       [](const TraceSite& s) { openAt<Tmp112InitTrace>(s, 1, std::uint8_t{0xFF}, 100u, std::uint16_t{0x60A0}); }},
      {kMcp4725SetSites,
       " int nBoardNo = 1, int dev_addr = 0x00000060, uint32 i2c_clk = 0x00000064, uint16 i2c_val = 0x0ABC,",
       [](const TraceSite& s) { openAt<Mcp4725SetTrace>(s, 1, 0x60, 100u, std::uint16_t{0xABC}); }},
      {kTpl0401aSetSites, " int nBoardNo = 1, int dev_addr = 46, int i2cclk = 100, int i2c_val = 64,",
       [](const TraceSite& s) { openAt<Tpl0401aSetTrace>(s, 1, 46, 100, 64); }},
      {kAd5627rPowerSites,
       " int nBoardNo = 1, int I2CAddress = 12, int DacAddress = 0x00000003, int bpower_up = 0x00000001,",
       [](const TraceSite& s) { openAt<Ad5627rPowerTrace>(s, 1, 12, 3, std::uint8_t{1}); }},
      {kAd5627rSetSites,
       " int nBoardNo = 1, int I2CAddresse = 12, int DacAddress = 0x00000001, int DacVal = 0x00000800, uint32 update = "
       "0x00000001,",
       [](const TraceSite& s) { openAt<Ad5627rSetTrace>(s, 1, 12, 1, 0x800, 1u); }},
      {kAd5667rSetSites,
       " int nBoardNo = 1, int I2CAddress = 12, int DacAddress = 0x00000001, int DacVal = 0x00008000, uint32 update = "
       "0x00000000,",
       [](const TraceSite& s) { openAt<Ad5667rSetTrace>(s, 1, 12, 1, 0x8000, 0u); }},
      {kAd5667ySetSites,
       " int boardno = 1, int i2caddress = 14, int i2cclk = 100, uint16 DacValA = 0xFFFF, uint16 DacValB = 0x0001,",
       [](const TraceSite& s) { openAt<Ad5667ySetTrace>(s, 1, 14, 100, std::uint16_t{0xFFFF}, std::uint16_t{1}); }},
      {kAd5xx7SetSites,
       " int boardno = 1, int i2caddress = 14, int dacaddr = 0x00000002, int dacval = 0x0000FFFF,"
       " uint32 dacmask = 0x0000FFF0, uint32 update = 0x00000001,",
       [](const TraceSite& s) { openAt<Ad5xx7SetTrace>(s, 1, 14, 2, 0xFFFF, std::uint16_t{0xFFF0}, 1u); }},
      {kAd5627rInternalRefSites, " int nBoardNo = 1, int I2CAddress = 12, int binternalsrc_on = 0x00000001,",
       [](const TraceSite& s) { openAt<Ad5627rInternalRefTrace>(s, 1, 12, std::uint8_t{1}); }},
      {kAd5245SetSites, " int nBoardNo = 1, int HWaddress = 44, int S_RegVal = 128,",
       [](const TraceSite& s) { openAt<Ad5245SetTrace>(s, 1, 44, 128); }},
      {kChannelClockSourceSites, " int nBoardNo = 1, int ClkSource = 2,",
       [](const TraceSite& s) { openAt<ChannelClockSourceTrace>(s, 1, 2); }},
      {kDac8568SetSites, " int nBoardNo = 1, int nChannelNo = 5, int DacVal = 0x0000FFFF,",
       [](const TraceSite& s) { openAt<Dac8568SetTrace>(s, 1, 5, 0xFFFF); }},
      {kShiftRegInitSites, " int nBoardNo = 1, int nChannelNo = 5, int BitCount = 24,",
       [](const TraceSite& s) { openAt<ShiftRegInitTrace>(s, 1, 5, 24); }},
      {kShiftRegWriteSites, " int nBoardNo = 1, int nChannelNo = 5, int BrdData = -16,",
       [](const TraceSite& s) { openAt<ShiftRegWriteTrace>(s, 1, 5, -16); }},
      {kLimitMonitorSetSites,
       " int nBoardNo = 1, int nChannelNo = 5, float INp_high = 1.500000, float INp_low = -1.500000,"
       " float INn_high = 0.250000, float INn_low = 0.000000,",
       [](const TraceSite& s) { openAt<LimitMonitorSetTrace>(s, 1, 5, 1.5f, -1.5f, 0.25f, 0.0f); }},
      {kHighLowValuesSites,
       " int Brd = 1, int* LowVoltage = -1 (" + lowAt + "), int* HighVoltage = *NA* (" + kNullAddress + "),",
       [](const TraceSite& s) { openAt<HighLowValuesTrace>(s, 1, &g_low, static_cast<int*>(nullptr)); }},
      {kLimitMonitorCalValuesSites,
       " int nBoardNo = 1, int nChannelNo = 2, int* PosLow = -1 (" + lowAt + "), int* PosHigh = 7 (" + highAt +
           "), int* NegLow = *NA* (" + kNullAddress + "), int* NegHigh = 7 (" + highAt + "),",
       [](const TraceSite& s) {
         // Each of the four pointers is handled on its own: the null NegLow prints *NA* with the
         // zero address, while the pointers around it still print their values.
         openAt<LimitMonitorCalValuesTrace>(s, 1, 2, &g_low, &g_high, static_cast<int*>(nullptr), &g_high);
       }},
      {kCTrimmStepsSites, " int boardno = 1, int channelno = 2, int steps = -3,",
       [](const TraceSite& s) { openAt<CTrimmStepsTrace>(s, 1, 2, -3); }},
      {kCTrimmDataSites, " int boardno = 1, int channelno = 2, int high = 0x000000FF, int selected = 0x00000000,",
       [](const TraceSite& s) { openAt<CTrimmDataTrace>(s, 1, 2, std::uint8_t{0xFF}, std::uint8_t{0}); }},
      {kTrimPotiSites, " int boardno = 1, int channelno = 2, int regval = 0x00000080,",
       [](const TraceSite& s) { openAt<TrimPotiTrace>(s, 1, 2, 0x80); }},
      {kScopedUartAccessSites, " int m_boardno = 3,",
       [](const TraceSite& s) { openAt<ScopedUartAccessTrace>(s, g_uartScope); }},
  });
}

// Here *NA* stands alone, with no address after it, because this list prints only the value behind
// data. That differs from TableTag and the limit values, where a null pointer also shows the zero
// address.
TEST_F(UpdaterSignatures, NullResultLocationShowsNotAvailable) {
  expectCatalogue(
      {{kPca9554GetSites,
        " int nBoardNo = 1, int HWaddress = 56, uint32 i2cclk = 0x00000064, int RegAddress = 0, int data = *NA*,",
        [](const TraceSite& s) { openAt<Pca9554GetTrace>(s, 1, 56, 100u, 0, static_cast<std::uint8_t*>(nullptr)); }}});
}

}  // namespace
