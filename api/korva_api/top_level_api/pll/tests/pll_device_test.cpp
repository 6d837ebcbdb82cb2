// The CY22150 driver on a board whose I2C master records every byte: the
// write sequence, the refusals and what the board records keep.
#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "PllAccess.h"
#include "PropBoard.h"
#include "i2c_bus_fixture.h"

namespace {

// Runs the driver against a recorded I2C bus and checks bytes, return codes and board records
// together. SetUp gives board 0 two converter ranges, from which the device takes its over-clock
// factor. The tests then cover a full programming run, refusals that must leave the records alone,
// calculations that must not touch the bus, and the factory's choice of class. Expected bus
// traffic is spelled by writes in the log's own notation.
class PllDeviceTest : public i2c_test::I2CBusFixture {
 protected:
  void SetUp() override {
    I2CBusFixture::SetUp();
    auto model = std::make_shared<Prop::Board>(0);
    Prop::Property& features = model->sections["AcqProp"].properties.getOrCreate("ADCFeatures");
    // Up to 20 kHz at over-clock 256, up to 200 kHz at 128.
    const std::pair<float, std::uint32_t> ranges[] = {{20000.0f, 256}, {200000.0f, 128}};
    for (const auto& [rate, overClock] : ranges) {
      Prop::IDElement entry{Prop::ValueVariant(rate), {}};
      entry.attributes.set("ADCMode", Prop::ValueVariant(std::uint32_t{overClock == 256 ? 1u : 2u}));
      entry.attributes.set("AcqOverClock", Prop::ValueVariant(overClock));
      // Given as text while the other two are numbers, so the lookup has to cope with both kinds.
      entry.attributes.set("PLLOverClock", Prop::ValueVariant(std::string("1")));
      features.values.push_back(entry);
    }
    documents(0).setPropBoard(model);
  }
  std::string busSelections() const {
    std::string out;
    for (std::uint32_t v : busSelectWrites()) out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
  }
  pll::PLL_CY22150_Device device{0};
};

// Spells each register as one complete transfer, for example "S D2 09 11 P" for 0x11 into 0x09,
// with single blanks between transfers as in the bus log.
std::string writes(std::initializer_list<std::pair<int, int>> registers) {
  std::string out;
  for (const auto& [reg, value] : registers)
    out += fmt::format("{}S D2 {:02X} {:02X} P", out.empty() ? "" : " ", reg, value);
  return out;
}

TEST_F(PllDeviceTest, TenKilohertzProgramsTheNineRegisters) {
  std::uint32_t divider = 1;
  ASSERT_EQ(device.setSampleRate(10000.0f, &divider), 0);
  // 10 kHz x 256 is 2.56 MHz. With the smallest post divider of 4, n = 40 would need a VCO of
  // 409.6 MHz, above the 400 MHz limit; n = 39 needs 399.36 MHz and is hit exactly by P 156 and Q
  // 5.
  EXPECT_EQ(divider, 39u);
  EXPECT_EQ(bus->log(), writes({{0x09, 0x11},
                                {0x0C, 0x04},
                                {0x40, 0xC4},
                                {0x41, 0x4A},
                                {0x42, 0x03},
                                {0x44, 0x3F},
                                {0x45, 0xF3},
                                {0x46, 0xFF},
                                {0x12, 0x20}}));
  // One selection per register, as every transfer succeeds at its first attempt.
  const std::vector<std::uint32_t> selections(9, 0x1000000u);
  EXPECT_EQ(busSelectWrites(), selections);
  const BOARD_CLOCK_CHAIN& chain = g_boardProps[0].ClockChain;
  EXPECT_EQ(chain.P, 156u);
  EXPECT_EQ(chain.Q, 5u);
  EXPECT_EQ(chain.PDiv, 4u);
  EXPECT_EQ(chain.PllClk, 99840000.0);
  EXPECT_EQ(rings(0).getRealSampleRate(0), 10000.0);
  EXPECT_EQ(g_boardProps[0].SampleRateInfo[0].ClockDivisor, 1u);
}

TEST_F(PllDeviceTest, RefusalsLeaveTheRecordsAsTheyWere) {
  // A value no case would produce, so any write to the record shows.
  rings(0).setRealSampleRate(0, 777.0);
  const struct {
    const char* name;
    float rate;
    std::function<bool(const i2c_test::BusByte&)> refuse;
    int result;
    std::string log;
  } cases[] = {
      // k x W so small that no FPGA divider reaches 10 MHz.
      {"no candidate", 1.0f, nullptr, 100010, ""},
      {"above every converter range", 300000.0f, nullptr, 100010, ""},
      {"one register refused ten times", 10000.0f,
       [](const i2c_test::BusByte& b) { return !b.start && !b.stop && b.byte == 0x42; }, 776,
       writes({{0x09, 0x11}, {0x0C, 0x04}, {0x40, 0xC4}, {0x41, 0x4A}}) +
           " S D2 S D2 S D2 S D2 S D2 S D2 S D2 S D2 S D2 S D2 " +
           writes({{0x44, 0x3F}, {0x45, 0xF3}, {0x46, 0xFF}, {0x12, 0x20}})},
  };
  // The cases stop at different depths. At 1 Hz even 256 x 2048 reaches only 524288 Hz, so the
  // search finds nothing; 300 kHz lies above the 200 kHz range, so there are no settings to search
  // with. The third refuses the register number 0x42: its ten attempts each end after the address,
  // the four registers behind it are still written, and the call reports 776.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case compares the whole log, so the traffic of the one before has to go.
    bus->clear();
    bus->refuse = c.refuse;
    std::uint32_t divider = 1;
    EXPECT_EQ(device.setSampleRate(c.rate, &divider), c.result);
    EXPECT_EQ(bus->log(), c.log);
    // Also holds for the refused register, where a divider had been found but the chip did not
    // take every value.
    EXPECT_EQ(divider, 1u);
    EXPECT_EQ(g_boardProps[0].ClockChain.P, 0u);
    EXPECT_EQ(rings(0).getRealSampleRate(0), 777.0);
  }
}

TEST_F(PllDeviceTest, SettingsAndComputationWithoutTheChip) {
  const pll::SampleRateSettings low = device.getSampleRateSettings(10000.0f);
  EXPECT_EQ(low.result, 0);
  EXPECT_EQ(low.adcMode, 1);
  EXPECT_EQ(low.acqOverClock, 256);
  EXPECT_EQ(low.pllOverClock, 1);
  // 250 kHz is above the last range, so no attributes are found and the settings come back as an
  // error with zeros.
  const pll::SampleRateSettings none = device.getSampleRateSettings(250000.0f);
  EXPECT_EQ(none.result, 100010);
  EXPECT_EQ(none.acqOverClock, 0);
  double actual = 0.0;
  std::uint32_t divider = 1;
  // 100 kHz x 128 is 12.8 MHz. n = 8 with post divider 4 would need 409.6 MHz, so n = 7 is the
  // first to fit: 358.4 MHz is 28 times the reference, met exactly by P 56 and Q 2.
  ASSERT_EQ(device.calcPLL(100000.0f, &actual, 128, &divider), 0);
  EXPECT_EQ(divider, 7u);
  EXPECT_EQ(actual, 100000.0);
  EXPECT_EQ(device.calcPLL(100000.0f, &actual, 128, nullptr), ERR_PARAM_INVALID);
  EXPECT_EQ(device.calcPLL(1.0f, &actual, 256, &divider), 100010);
  // None of the calls so far may have reached the bus, the failing ones included.
  EXPECT_EQ(bus->log(), "");
  pll::PLL_NONE_Device none0(0);
  divider = 5;
  // The device without a chip reports success but leaves the caller's divider at 5.
  EXPECT_EQ(none0.setSampleRate(10000.0f, &divider), 0);
  EXPECT_EQ(divider, 5u);
  EXPECT_EQ(none0.getSampleRateSettings(10000.0f).adcMode, 0);
}

TEST_F(PllDeviceTest, TheFactoryReadsDevicesPll) {
  pll::registerPllBackends();
  // made tells whether a device is expected at all, chip whether it must be the CY22150 class. The
  // lower-case name must still match, while an unknown name and a missing key both give none.
  const struct {
    const char* description;
    bool made;
    bool chip;
  } cases[] = {
      {"<Devices><PLL>pll_cy22150</PLL></Devices>", true, true},
      {"<Devices><PLL>PLL_FPGA</PLL></Devices>", true, false},
      {"<Devices><PLL>PLL_NONE</PLL></Devices>", true, false},
      {"<Devices><PLL>PLL_OTHER</PLL></Devices>", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text = std::string("<BoardProperties><BoardSetup><BaseBoard>") + c.description +
                             "</BaseBoard></BoardSetup></BoardProperties>";
    ASSERT_TRUE(document->load_string(text.c_str()));
    documents(0).setPropertiesXML(document);
    // Goes through the registered factory rather than calling createPLLAccess directly, so the
    // registration is tested as well.
    backends(0).getBackends()->createAll(0);
    auto made = backends(0).getBackends()->getPLLDevice();
    EXPECT_EQ(made != nullptr, c.made);
    // The cast of a null pointer is null too, so the cases without a device pass here with chip
    // false.
    EXPECT_EQ(dynamic_cast<pll::PLL_CY22150_Device*>(made.get()) != nullptr, c.chip);
  }
}

}  // namespace
