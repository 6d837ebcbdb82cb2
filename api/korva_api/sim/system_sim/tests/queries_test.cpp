// The simulator's state queries: which request reaches which model, what
// the answer element holds, and which requests are refused without
// touching the answer text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "korva_core/Seams.h"
#include "sim_chips/SimChips.h"
#include "system_fixture.h"
#include "system_sim/SimPeripherals.h"
#include "system_sim/SystemSimQueries.h"

namespace sim::testing {
namespace {

// Sends small XML requests through querySystemSim and compares the return code and the answer text
// with fixed expectations. Of the two stubs, one is handed out by the makeSimMcu seam and the
// other is put straight on a board's I2C bus. The fixture installs boards 0 and 1 and turns a
// request text into the arguments of the query. Tests of refusals start from a marker text,
// because a refused query has to leave the caller's string as it was.
struct StubMcu : IfSimMcu {
  void reset() override {}
  void setBootPin(std::int32_t) override {}
  void writeByte(std::uint8_t) override {}
  bool isEmpty() const override { return true; }
  std::uint8_t readByte() override { return 0; }
  pugi::xml_node describe(pugi::xml_node parent) const override {
    pugi::xml_node device = parent.append_child("Device");
    device.append_attribute("PartNumber") = "STM32F207";
    return device;
  }
};

struct StubChip : IfI2CDevice {
  explicit StubChip(std::uint8_t a) : address_(a) {}
  pugi::xml_node describe(pugi::xml_node parent) override {
    pugi::xml_node device = parent.append_child("Device");
    // The byte is promoted to int on assignment, so the attribute holds a decimal number and not a
    // character: 0x48 is written as "72".
    device.append_attribute("Address") = address_;
    return device;
  }
  bool setAddress(std::uint8_t a) override {
    address_ = a;
    return true;
  }
  std::uint8_t address() const override { return address_; }
  std::uint32_t writeByte(std::uint8_t, bool, bool) override { return 512; }
  std::uint32_t readByte(std::uint8_t*, bool, bool) override { return 512; }
  bool drivesNextRead() const override { return false; }
  std::uint8_t address_;
};

class QueryTest : public SystemSimTest {
 protected:
  void SetUp() override {
    SystemSimTest::SetUp();
    // Set before install(), so that the host already reports this archetype when the simulated
    // boards are created.
    directory->board(1).host.archetypeValue = 4;  // a sub-board configuration window
    install(2);
  }
  void TearDown() override {
    // The seam outlives the fixture, so a factory refilled by one test would still be in place for
    // the next one.
    korva_seams::makeSimMcu.clear();
    SystemSimTest::TearDown();
  }
  // Runs the request text as the configuration module hands it over.
  int query(const std::string& text, std::string& value) {
    pugi::xml_document request;
    EXPECT_TRUE(request.load_string(text.c_str())) << text;
    // A missing board attribute reads as 0 in pugixml, so such a request goes to board 0. The
    // element is only a handle into the document, which therefore has to live until the query has
    // returned.
    const pugi::xml_node element = request.first_child();
    return querySystemSim(element.name(), element.attribute("board").as_int(), element, value);
  }
  std::string answerOf(const std::string& text) {
    std::string value;
    EXPECT_EQ(query(text, value), 0) << text;
    return value;
  }
};

TEST_F(QueryTest, RefusedRequestsLeaveTheAnswerAlone) {
  struct Case {
    const char* request;
    int result;
  } cases[] = {
      {"<boardstate board='2'/>", ERR_INTERNAL_ERROR},  // beyond the simulated boards
      {"<boardstate board='-1'/>", ERR_INTERNAL_ERROR},
      {"<boardstate board='128'/>", ERR_INTERNAL_ERROR},
      {"<cansim board='0'/>", ERR_INTERNAL_ERROR},
      {"<cansim board='0' channels='0'/>", ERR_INTERNAL_ERROR},
      {"<cansim board='5' channels='1'/>", ERR_INTERNAL_ERROR},
      {"<iircoefficients board='0'/>", ERR_INTERNAL_ERROR},
      {"<fircoefficients board='9' channels='1'/>", ERR_INTERNAL_ERROR},
      {"<aoampgenparameter board='0'/>", ERR_INTERNAL_ERROR},
      {"<korvasubconfigregisters board='1'/>", ERR_INTERNAL_ERROR},
      {"<korvasubconfigregisters board='3' channel='0'/>", ERR_INTERNAL_ERROR},
      {"<mcu board='0'/>", ERR_INTERNAL_ERROR},                                // no microcontroller on the board
      {"<i2c board='0' address='0x100' clock='10000'/>", ERR_INTERNAL_ERROR},  // low 8 bits 0
      {"<i2c board='0' address='144' clock='zz'/>", ERR_INTERNAL_ERROR},
      {"<i2c board='0' address='144'/>", ERR_INTERNAL_ERROR},
      {"<i2c board='0' address='144' clock='10000'/>", ERR_INTERNAL_ERROR},  // no such chip
      {"<I2C board='0' address='144' clock='10000'/>", ERR_TARGET_UNKNOWN},
      {"<registers board='0'/>", ERR_TARGET_UNKNOWN},
  };
  for (const Case& c : cases) {
    std::string value = "untouched";
    EXPECT_EQ(query(c.request, value), c.result) << c.request;
    EXPECT_EQ(value, "untouched") << c.request;
  }
}

TEST_F(QueryTest, WithoutSimulatorEveryQueryIsRefused) {
  // The fixture's system pointer is stale from here on, and query() does not use it. TearDown
  // releases the instance a second time.
  uni::Singleton<KorvaSystemSim>::releaseInstance();
  std::string value = "untouched";
  EXPECT_EQ(query("<boardstate board='0'/>", value), ERR_INTERNAL_ERROR);
  EXPECT_EQ(value, "untouched");
}

TEST_F(QueryTest, BoardStateShowsTheRegistersAndIsIndented) {
  // Puts a known value into the answer: 0xCAFE at offset 0x40 comes back as 0x0000cafe under
  // 0x0040, the value padded to eight hex digits and the offset to four.
  ASSERT_EQ(system->writeRegister(0, 1, 0x40, 0xCAFE), 512);
  const std::string value = answerOf("<boardstate board='0'/>");
  // With start position 0, rfind can match only at the beginning, which makes this a prefix test.
  EXPECT_EQ(value.rfind("<BoardState>\n\t<BAR Index=\"1\">", 0), 0u) << value;
  EXPECT_NE(value.find("<Register Offset=\"0x0040\">0x0000cafe</Register>"), std::string::npos) << value;
  EXPECT_NE(value.find("<I2C"), std::string::npos) << value;
}

TEST_F(QueryTest, ModelsFillTheirAnswerElements) {
  struct Case {
    const char* request;
    const char* start;
    const char* part;
  } cases[] = {
      {"<cansim board='0' channels='5'/>", "<CANSim>", "<CANSim Channel=\"2\" SimType=\"KorvaCANSim\">"},
      // A board without filters answers the bare elements.
      {"<iircoefficients board='0' channels='3'/>", "<IIRCoefficients />", ""},
      {"<fircoefficients board='0' channels='1'/>", "<FIRCoefficients>", "<Register Address="},
      {"<aoampgenparameter board='0' channel='3' include_lut='yes'/>", "<AOAmpGenParameterSim>",
       "<ampl_gen_tri_sqr_data channel=\"3\""},
      {"<korvasubconfigregisters board='1' channel='2'/>", "<KorvaSubConfigRegisters>",
       "<KorvaSubConfigRegisters Channel=\"2\">"},
  };
  system->resetBoardRegisters(1);  // installs the sub-board window
  // The channels attribute is a bit mask: 5 is binary 101 and selects channels 0 and 2, and the
  // first row looks for the element of channel 2. The empty part of the IIR row is found at
  // position 0 of whatever text comes back, so that row checks the start only.
  for (const Case& c : cases) {
    const std::string value = answerOf(c.request);
    EXPECT_EQ(value.rfind(c.start, 0), 0u) << c.request << "\n" << value;
    EXPECT_NE(value.find(c.part), std::string::npos) << c.request << "\n" << value;
  }
  // Channel 5 of the classic controller does not exist: one element less.
  const std::string can = answerOf("<cansim board='0' channels='0x21'/>");
  EXPECT_EQ(can.find("Channel=\"5\""), std::string::npos) << can;
}

TEST_F(QueryTest, McuAnswersOnceTheBoardMadeOne) {
  // The type can be set after install() because mcuServices() hands out a function that reads this
  // field when it is called.
  directory->board(0).mcuType = "MCU_STM32_PTP_CC2";
  korva_seams::makeSimMcu.refill([](std::int32_t, std::shared_ptr<IfSimMcu>& model) {
    model = std::make_shared<StubMcu>();
    return 0;
  });
  std::string value;
  EXPECT_EQ(query("<mcu board='0'/>", value), ERR_INTERNAL_ERROR);  // before the peripheral reset
  // The factory was already in place for the refused query above; it takes the board reset to have
  // the model made.
  system->resetBoard(0);
  value = answerOf("<mcu board='0'/>");
  EXPECT_EQ(value, "<MCU>\n\t<Device PartNumber=\"STM32F207\" />\n</MCU>\n");
}

// The request's 144 is 0x90, which is the 7-bit address 0x48 shifted left by one, so the chip at
// 0x48 has to answer and prints itself as 72. The chip at 0x21 sits on the same bus and was added
// first, so taking the first device of the bus would give the wrong answer.
TEST_F(QueryTest, I2cFindsTheChipByItsEightBitAddress) {
  // Bus key 1 is selected by the selection word 0x10000.
  system->getBoardSim(0).i2c().addDevice(1, std::make_shared<StubChip>(0x21));
  system->getBoardSim(0).i2c().addDevice(1, std::make_shared<StubChip>(0x48));
  EXPECT_EQ(answerOf("<i2c board='0' address='144' clock='0x10000'/>"), "<Device Address=\"72\" />\n");
  std::string value = "untouched";
  EXPECT_EQ(query("<i2c board='0' address='144' clock='20000'/>", value), ERR_INTERNAL_ERROR);  // other bus
  EXPECT_EQ(query("<i2c board='1' address='144' clock='10000'/>", value), ERR_INTERNAL_ERROR);  // other board
}

}  // namespace
}  // namespace sim::testing
