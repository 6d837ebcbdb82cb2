// The chip drivers: addresses, command bytes, byte order, value formulas and
// what each answers when its chip or its transport fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "I2CBus.h"
#include "OnBoardChips.h"
#include "i2c_bus_fixture.h"

namespace i2c_test {
namespace {

using ChipDriverTest = I2CBusFixture;

// Each row is one driver call together with the whole conversation it must cause: the refusal
// script, the bytes the chip answers, the return code, the bus log, the bus-select writes and a
// check of the output. An empty log with an empty selection list means the driver returned before
// it touched the board, as the null-output rows require. Rows with a bus mask of 0 that do reach
// the bus expect no selection at all, while 26 equal entries mean that the mask was selected again
// 26 times.
TEST_F(ChipDriverTest, DriversPutTheirChipsBytesOnTheBus) {
  // The outputs live outside the table because the rows capture them by reference, so they must
  // outlive it. The PCA9535 puts its low byte first: 0x0F followed by 0xA0 must come out as
  // 0xA00F.
  std::uint16_t word = 0;
  std::uint8_t byte = 0;
  // The TCA6424 rows build this value with the first byte lowest, so 01 02 03 gives 0x030201.
  // Starting from -1 shows that a failed read really stores 0 and does not just leave the variable
  // alone.
  int value = -1;
  // The TMP112 sends its high byte first and the pair is a signed number of 1/256 degrees: 0x1900
  // / 256 = 25.0, 0xFF00 is -256 / 256 = -1.0 and 0x8000 is -32768 / 256 = -128.0. 99.0 is none of
  // the expected results.
  double degrees = 99.0;
  // The recorder does not log a refused byte, so a row with this script expects an empty log
  // however many attempts the driver makes. The attempts show only in the selections, and only
  // where the driver selects the bus again for each one.
  const auto refuseAll = [](const BusByte&) { return true; };
  // A chip that does not acknowledge its read address on the first attempt.
  const auto refuseFirstReadAddress = [](const BusByte& b) { return b.start && (b.byte & 1) && b.starts == 2; };
  // The DAC rows fix how the command bytes are composed. For the AD5XX7, channels 0, 1 and 2 give
  // 0, 1 and 7, and updates 0, 1 and 2 add 0x00, 0x18 and 0x10, so channel 1 with update 1 is 0x19
  // and channel 2 with update 2 is 0x17. The AD5627R drops the low four bits, 0x1234 going out as
  // 12 30. For the DAC7678, channel n is bit 5 + n: channel 3 is 0x0100, and all eight with mode 1
  // are 0x1FE0 | 0x6000 = 0x7FE0.
  const BusCase cases[] = {
      {"PCA9535 input ports",
       [&] { return i2c_generic::PCA9535::GetPCA9535InputPort(0, 1, 0x20000, &word); },
       nullptr,
       {0x0F, 0xA0},
       ERR_NONE,
       "S 42 00 P S 43 r0F rA0 P",
       {0x20000},
       [&] { EXPECT_EQ(word, 0xA00F); }},
      {"PCA9535 input, chip silent",
       [&] { return i2c_generic::PCA9535::GetPCA9535InputPort(0, 1, 0x20000, &word); },
       refuseAll,
       {},
       ERR_SET_VALUE,
       "",
       std::vector<std::uint32_t>(26, 0x20000),
       [&] { EXPECT_EQ(word, 0); }},
      {"PCA9535 input, null output",
       [] { return i2c_generic::PCA9535::GetPCA9535InputPort(0, 1, 0x20000, nullptr); },
       nullptr,
       {},
       ERR_INTERNAL_ERROR,
       "",
       {},
       nullptr},
      {"PCA9535 init",
       [] { return i2c_generic::PCA9535::InitPCA9535(0, 2, 0x4000000, 0x1234, 0x00FF); },
       nullptr,
       {},
       ERR_NONE,
       "S 44 06 34 12 P S 44 04 FF 00 P",
       {0x4000000},
       nullptr},
      // The configuration write fails all its 11 attempts; the polarity
      // register is still written.
      {"PCA9554 init, configuration refused",
       [] { return i2c_generic::PCA9554::InitPCA9554(0, 4, 0x10000, 0x0F, 0xF0); },
       refuseFirstStarts(11),
       {},
       ERR_SET_VALUE,
       "S 78 02 F0 P",
       {0x10000},
       nullptr},
      {"PCA9554 init, bus refused",
       [] { return i2c_generic::PCA9554::InitPCA9554(0, 4, 0, 0x0F, 0xF0); },
       nullptr,
       {},
       kI2CBusMaskInvalid,
       "",
       {},
       nullptr},
      {"PCA9554 register",
       [&] { return i2c_generic::PCA9554::GetPCA9554(0, 4, 0x10000, 0, &byte); },
       nullptr,
       {0x3C},
       ERR_NONE,
       "S 78 00 P S 79 r3C P",
       {0x10000},
       [&] { EXPECT_EQ(byte, 0x3C); }},
      {"PCA9554 register, null output",
       [] { return i2c_generic::PCA9554::GetPCA9554(0, 4, 0x10000, 0, nullptr); },
       nullptr,
       {},
       ERR_GET_VALUE,
       "",
       {},
       nullptr},
      {"TCA6424 ports",
       [&] { return i2c_generic::Get_TCA6424_Data(0, 0x44, 0, &value); },
       nullptr,
       {0x01, 0x02, 0x03},
       ERR_NONE,
       "S 44 84 S 45 r01 r02 r03 P",
       {},
       [&] { EXPECT_EQ(value, 0x030201); }},
      // The refused read address fails the attempt instead of delivering the
      // idle bus as ports.
      {"TCA6424 read address refused once",
       [&] { return i2c_generic::Get_TCA6424_Data(0, 0x44, 0x10000, &value); },
       refuseFirstReadAddress,
       {0x01, 0x02, 0x03},
       ERR_NONE,
       "S 44 84 S 44 84 S 45 r01 r02 r03 P",
       {0x10000, 0x10000},
       [&] { EXPECT_EQ(value, 0x030201); }},
      {"TCA6424 read address always refused",
       [&] { return i2c_generic::Get_TCA6424_Data(0, 0x44, 0, &value); },
       [](const BusByte& b) { return b.start && (b.byte & 1); },
       {},
       ERR_SET_VALUE,
       "S 44 84 S 44 84 S 44 84 S 44 84 S 44 84 S 44 84 S 44 84 S 44 84 S 44 84 S 44 84 S 44 84",
       {},
       [&] { EXPECT_EQ(value, 0); }},
      {"TCA6424 24 bits",
       [&] { return i2c_generic::Get_TCA6424_Data24(0, 0x44, 0, &value); },
       nullptr,
       {0xFF, 0xFF, 0xFF},
       ERR_NONE,
       "S 44 84 S 45 rFF rFF rFF P",
       {},
       [&] { EXPECT_EQ(value, 0xFFFFFF); }},
      {"TCA6408 output port",
       [&] { return i2c_generic::Get_TCA6408_Data(0, 0x40, 0x10000, &value); },
       nullptr,
       {0xA5},
       ERR_NONE,
       "S 40 01 S 41 rA5 P",
       {0x10000},
       [&] { EXPECT_EQ(value, 0xA5); }},
      {"TCA6408 read address refused",
       [&] { return i2c_generic::Get_TCA6408_Data(0, 0x40, 0x10000, &value); },
       [](const BusByte& b) { return b.start && (b.byte & 1); },
       {0xA5},
       ERR_SET_VALUE,
       "S 40 01 S 40 01 S 40 01 S 40 01 S 40 01 S 40 01 S 40 01 S 40 01 S 40 01 S 40 01 S 40 01",
       std::vector<std::uint32_t>(11, 0x10000),
       [&] { EXPECT_EQ(value, 0); }},
      {"TMP112 25 degrees",
       [&] { return i2c_generic::TMP112::GetTemperature(0, 0x90, 0, &degrees); },
       nullptr,
       {0x19, 0x00},
       ERR_NONE,
       "S 90 00 P S 91 r19 r00 P",
       {},
       [&] { EXPECT_EQ(degrees, 25.0); }},
      {"TMP112 -1 degree",
       [&] { return i2c_generic::TMP112::GetTemperature(0, 0x90, 0, &degrees); },
       nullptr,
       {0xFF, 0x00},
       ERR_NONE,
       "S 90 00 P S 91 rFF r00 P",
       {},
       [&] { EXPECT_EQ(degrees, -1.0); }},
      {"TMP112 -128 degrees",
       [&] { return i2c_generic::TMP112::GetTemperature(0, 0x90, 0x10000, &degrees); },
       nullptr,
       {0x80, 0x00},
       ERR_NONE,
       "S 90 00 P S 91 r80 r00 P",
       {0x10000},
       [&] { EXPECT_EQ(degrees, -128.0); }},
      {"TMP112 silent",
       [&] { return i2c_generic::TMP112::GetTemperature(0, 0x90, 0, &degrees); },
       refuseAll,
       {},
       ERR_SET_VALUE,
       "",
       {},
       [&] { EXPECT_EQ(degrees, 0.0); }},
      {"TMP112 configuration MSB first",
       [] { return i2c_generic::TMP112::InitTMP112(0, 0x92, 0, 0x60A0); },
       nullptr,
       {},
       ERR_NONE,
       "S 92 01 60 A0 P",
       {},
       nullptr},
      {"AD5627R channel B, update",
       [] { return AD5XX7::I2C_SetAD5627R(0, 0x18, 1, 0x1234, 1); },
       nullptr,
       {},
       ERR_NONE,
       "S 18 19 12 30 P",
       {},
       nullptr},
      {"AD5XX7 unknown update",
       [] { return AD5XX7::I2C_SetAD5XX7(0, 0x18, 1, 0x1234, 0xFFFF, 3, false); },
       nullptr,
       {},
       ERR_SET_VALUE,
       "",
       {},
       nullptr},
      {"AD5XX7 unknown channel",
       [] { return AD5XX7::I2C_SetAD5XX7(0, 0x18, 3, 0x1234, 0xFFFF, 0, false); },
       nullptr,
       {},
       ERR_SET_VALUE,
       "",
       {},
       nullptr},
      {"AD5667R 0x5D stays open",
       [] { return AD5XX7::I2C_SetAD5667R(0, 0x1E, 2, 0x125D, 2, true); },
       nullptr,
       {},
       ERR_NONE,
       "S 1E 17 12 5D",
       {},
       nullptr},
      {"AD5667R other byte stops",
       [] { return AD5XX7::I2C_SetAD5667R(0, 0x1E, 0, 0x125C, 0, true); },
       nullptr,
       {},
       ERR_NONE,
       "S 1E 00 12 5C P",
       {},
       nullptr},
      {"AD5667 both channels with LDAC set-up",
       [] { return AD5XX7::I2C_SetAD5667y(0, 0x1E, 0x40000, 0xA1B2, 0xC35D, true); },
       nullptr,
       {},
       ERR_NONE,
       "S 1E 00 A1 B2 11 C3 5D 30 00 00 P",
       {0x40000},
       nullptr},
      {"AD5627R both powered down",
       [] { return AD5XX7::I2C_PowerUpDownAD5627R(0, 0x18, 2, false); },
       nullptr,
       {},
       ERR_NONE,
       "S 18 20 00 33 P",
       {},
       nullptr},
      {"AD5627R power, unknown channel",
       [] { return AD5XX7::I2C_PowerUpDownAD5627R(0, 0x18, 3, true); },
       nullptr,
       {},
       ERR_SET_VALUE,
       "",
       {},
       nullptr},
      {"AD5627R internal reference",
       [] { return AD5XX7::I2C_SetIntRefAD5627R(0, 0x18, 1); },
       nullptr,
       {},
       ERR_NONE,
       "S 18 38 00 01 P",
       {},
       nullptr},
      {"DAC7678 all powered down",
       [] { return i2c_generic::DAC7678::PowerUpDownDAC7678(0, 0, 0x10000, 8, 1); },
       nullptr,
       {},
       ERR_NONE,
       "S 90 40 7F E0 P",
       {0x10000},
       nullptr},
      {"DAC7678 no channel",
       [] { return i2c_generic::DAC7678::PowerUpDownDAC7678(0, 0, 0x10000, 9, 1); },
       nullptr,
       {},
       ERR_NONE,
       "S 90 40 60 00 P",
       {0x10000},
       nullptr},
      {"DAC7678 channel D powered up",
       [] { return i2c_generic::DAC7678::PowerUpDownDAC7678(0, 1, 0x10000, 3, 0); },
       nullptr,
       {},
       ERR_NONE,
       "S 92 40 01 00 P",
       {0x10000},
       nullptr},
      {"AD5245 after two refusals",
       [] { return I2C_SetAD5245(0, 1, 0x80); },
       refuseFirstStarts(2),
       {},
       ERR_NONE,
       "S 5A 00 80 P",
       {},
       nullptr},
      {"AD5245 silent", [] { return I2C_SetAD5245(0, 1, 0x80); }, refuseAll, {}, ERR_SET_VALUE, "", {}, nullptr},
  };
  for (const BusCase& c : cases) {
    // The table is built once and its rows share these variables, so each row needs fresh marker
    // values. Otherwise a result left by the row before could satisfy a check although the driver
    // wrote nothing.
    word = 0xEEEE, byte = 0xEE, value = -1, degrees = 99.0;
    // Clears the bus log and START counts and loads the row's script before the call, so refusals
    // that depend on the START number count from 1 in each row.
    expectBusCase(c);
  }
}

// The reset walk's slot read: the expander configured, then its input
// register; its low five bits are the slot. A failed step leaves the slot.
TEST_F(ChipDriverTest, SlotNumberComesFromTheExpander) {
  // -1 cannot come from five register bits, so finding it after a failed read proves that the
  // driver left the caller's variable untouched.
  int slot = -1;
  // BusCase expects a call that returns int, so the driver's yes or no is mapped to 1 or 0 and
  // compared like an error code.
  const auto readSlot = [&] { return DevGetSlotNumber(0, &slot) ? 1 : 0; };
  // Both steps, configuration and register read, must select this one bus. The successful row
  // therefore expects the mask twice, once for each step.
  constexpr std::uint32_t kSlotBus = 0x4000000;
  const std::string configured = "S 74 03 1F P S 74 02 00 P";
  // The register read's command byte goes out on every attempt, its read
  // address is refused.
  std::string refusedReads = configured;
  // Each attempt logs its command byte with a STOP, then loses the refused address byte 0x75
  // without a trace. The leading blank matches the way the recorder joins its tokens. The 25
  // attempts each select the bus again, which with the one selection for the configuration makes
  // the 26 that the row expects.
  for (int attempt = 0; attempt < 25; ++attempt) refusedReads += " S 74 00 P";
  // The answer 0xE5 has its upper three bits set on purpose: 0xE5 & 0x1F = 5, so a driver that
  // forgot the mask would report 229. With a silent expander a single selection is expected,
  // because the failed configuration ends the call before the input register is tried.
  const BusCase cases[] = {
      {"slot read",
       readSlot,
       nullptr,
       {0xE5},
       1,
       configured + " S 74 00 P S 75 rE5 P",
       {kSlotBus, kSlotBus},
       [&] { EXPECT_EQ(slot, 5); }},
      {"expander silent",
       readSlot,
       [](const BusByte&) { return true; },
       {},
       0,
       "",
       {kSlotBus},
       [&] { EXPECT_EQ(slot, -1); }},
      {"input register unreadable",
       readSlot,
       [](const BusByte& b) { return b.start && (b.byte & 1); },
       {},
       0,
       refusedReads,
       std::vector<std::uint32_t>(26, kSlotBus),
       [&] { EXPECT_EQ(slot, -1); }},
  };
  for (const BusCase& c : cases) {
    // The first row leaves 5 here, and the failing rows could not show that the slot stays
    // unchanged without this reset.
    slot = -1;
    expectBusCase(c);
  }
}

// A driver that succeeds late still returns ERR_NONE, so the debug log is the place where a caller
// can see that the chip was slow to answer. This test pins that record and its count.
TEST_F(ChipDriverTest, ASuccessAfterRetriesSaysHowManyFailed) {
  // The capture has to exist before the driver runs, and at debug level, since the records looked
  // for below are debug records.
  korva_test::CapturedDevLog devLog(LogDeveloperDebug);
  // START 1 and START 2 are refused and START 3 is accepted, so two attempts fail and the third
  // succeeds, which is the 2 expected in the text.
  bus->refuse = refuseFirstStarts(2);
  EXPECT_EQ(I2C_SetAD5245(0, 0, 1), ERR_NONE);
  int retryRecords = 0;
  for (const auto& record : devLog.recordsAt(SpdLevel::debug)) {
    if (record.text.find("ok after") == std::string::npos) continue;  // the refused bytes' own records
    ++retryRecords;
    EXPECT_NE(record.text.find("I2C_SetAD5245 ok after retires: 2"), std::string::npos) << record.text;
  }
  // One summary for the whole call, not one for each failed attempt. It also guards the loop,
  // which would pass without checking anything if no record matched.
  EXPECT_EQ(retryRecords, 1);
}

// These drivers hand the transfer to the board's transport object and do not move bytes
// themselves. The rows check the call it receives, how its result is passed on, and what happens
// when the board has none.
TEST_F(ChipDriverTest, TransportDriversUseTheBoardsTransport) {
  double degrees = 99.0;
  struct Case {
    const char* name;
    // False leaves the board without back ends for this row. The driver must then answer
    // ERR_INTERNAL_ERROR and leave its output as it was.
    bool transport;
    std::uint16_t word;
    int transportResult;
    std::function<int()> call;
    int result;
    std::vector<std::string> calls;
    // Expected content of the outer variable after the call: 0.0 when the transport fails, but
    // still the 99.0 marker when there is no transport or the driver has no temperature to
    // deliver.
    double degrees;
  };
  // The drivers take an 8-bit address and the transport a 7-bit one, so 0x90 appears as 72 and
  // 0x5C as 46. The LM73 word is signed and scaled by 65536 / 65535 / 128: 0x0C80 is 3200 and
  // gives about 25.0004, 0xFF80 is -128 and gives about -1.00002. The expected values repeat the
  // formula because the round numbers would fail the comparison.
  const Case cases[] = {
      {"LM73 25 degrees",
       true,
       0x0C80,
       0,
       [&] { return i2c_generic::LM73::GetTemperature(0, 0x90, 0x10000, &degrees); },
       ERR_NONE,
       {"readCommandWord(72,0x10000,0x00)"},
       3200.0 * 65536.0 / 65535.0 / 128.0},
      {"LM73 -1 degree",
       true,
       0xFF80,
       0,
       [&] { return i2c_generic::LM73::GetTemperature(0, 0x90, 0, &degrees); },
       ERR_NONE,
       {"readCommandWord(72,0x0,0x00)"},
       -128.0 * 65536.0 / 65535.0 / 128.0},
      {"LM73 transport fails",
       true,
       0x0C80,
       ERR_GET_VALUE,
       [&] { return i2c_generic::LM73::GetTemperature(0, 0x90, 0, &degrees); },
       ERR_GET_VALUE,
       {"readCommandWord(72,0x0,0x00)"},
       0.0},
      {"LM73 without transport",
       false,
       0,
       0,
       [&] { return i2c_generic::LM73::GetTemperature(0, 0x90, 0, &degrees); },
       ERR_INTERNAL_ERROR,
       {},
       99.0},
      {"TPL0401A wiper",
       true,
       0,
       0,
       [] { return i2c_generic::I2C_SetTPL0401A(0, 0x5C, 0x20000, 0x40); },
       ERR_NONE,
       {"writeCommandByte(46,0x20000,0x00,0x40)"},
       99.0},
      {"TPL0401A transport fails",
       true,
       0,
       ERR_SET_VALUE,
       [] { return i2c_generic::I2C_SetTPL0401A(0, 0x5C, 0x20000, 0x40); },
       ERR_SET_VALUE,
       {"writeCommandByte(46,0x20000,0x00,0x40)"},
       99.0},
      {"TPL0401A without transport",
       false,
       0,
       0,
       [] { return i2c_generic::I2C_SetTPL0401A(0, 0x5C, 0x20000, 0x40); },
       ERR_INTERNAL_ERROR,
       {},
       99.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.transport) installTransport();
    transport->calls.clear();
    transport->word = c.word;
    // One scripted result for the one transport call a row makes. A further call would find the
    // queue empty and succeed, but it would show up in the list of calls.
    transport->results = {c.transportResult};
    degrees = 99.0;
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(transport->calls, c.calls);
    EXPECT_DOUBLE_EQ(degrees, c.degrees);
    // The recorder is not cleared inside this loop, so the check covers the rows before as well:
    // no byte may have gone through the bus primitives so far.
    EXPECT_EQ(bus->log(), "") << "the transport owns the bus";
    // Takes the transport away again, so that a row without one really starts without one. The
    // fixture still holds the recording object, which keeps its calls readable.
    backends(0).getBackends()->releaseAll();
  }
}

// The limits are read from the base calibration document of the board, so each row supplies its
// own XML and no bus traffic is scripted.
TEST_F(ChipDriverTest, LimitMonitorValuesComeFromTheBaseDocument) {
  struct Case {
    const char* name;
    const char* baseCal;
    int result;
    int posLow, posHigh, negLow, negHigh;
  };
  g_boardProps[0].UpdateState.BoardPresent = 1;
  // In these rows the high limit is the ID0 entry and the low limit the ID1 entry, for both signs.
  // The text " 150x" must still give 150, so a leading blank and trailing characters are
  // tolerated. Without MonitorInNeg the call reports ERR_TARGET_UNKNOWN, yet the positive pair is
  // delivered and the negative pair is set to 0.
  const Case cases[] = {
      {"all present",
       "<AI2><MonitorInPos><ID0>2000</ID0><ID1> 150x</ID1></MonitorInPos>"
       "<MonitorInNeg><ID0>-30</ID0><ID1>-2100</ID1></MonitorInNeg></AI2>",
       ERR_NONE, 150, 2000, -2100, -30},
      {"no MonitorInNeg", "<AI2><MonitorInPos><ID0>2000</ID0><ID1>150</ID1></MonitorInPos></AI2>", ERR_TARGET_UNKNOWN,
       150, 2000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text = std::string("<E2PromData><BaseCal>") + c.baseCal + "</BaseCal></E2PromData>";
    // A typing error in a row's XML stops the test here and is not mistaken for a missing entry.
    ASSERT_TRUE(document->load_string(text.c_str()));
    facets(0).setBaseE2PromXML(document, 0);
    // 7 appears in no row's expectation, so the zeros expected for a missing section prove that
    // the driver wrote them.
    int posLow = 7, posHigh = 7, negLow = 7, negHigh = 7;
    EXPECT_EQ(Get_LMonCalValues(0, 2, &posLow, &posHigh, &negLow, &negHigh), c.result);
    EXPECT_EQ(posLow, c.posLow);
    EXPECT_EQ(posHigh, c.posHigh);
    EXPECT_EQ(negLow, c.negLow);
    EXPECT_EQ(negHigh, c.negHigh);
  }
  int low = 7, high = 7;
  // Runs on the document left by the last row. Both outputs go from 7 to 0 although the call
  // fails, so a caller sees zeros and not its own old values.
  EXPECT_EQ(Get_HighLowValues(0, &low, &high), ERR_TARGET_UNKNOWN) << "no CalMethod";
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 0);
}

}  // namespace
}  // namespace i2c_test
