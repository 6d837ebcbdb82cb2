// The temperature items of an opened simulated 4130 LV through the exports:
// the LM73 on its base-board bus, and the slots its description leaves
// empty.
#include <clocale>
#include <locale>
#include <string>

#include "simulated_chip_query.h"

namespace korva_host {
namespace {

// A decimal comma for the C++ streams of the process.
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

class BoardTemperatures : public SimulatedChipsOf4130Lv {
 protected:
  void TearDown() override {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    SimulatedChipsOf4130Lv::TearDown();
  }
  // The LM73's temperature register through the simulator's I2C query.
  static int lm73Counts() {
    pugi::xml_document document;
    const pugi::xml_node dump = device(document, "0x92", "4000000").child("MemoryDump");
    const std::string bits = dump.find_child_by_attribute("Register", "Name", "Temperature").text().get();
    return static_cast<std::int16_t>(std::stoi(bits, nullptr, 2));
  }
  // The sensor's data format: 1/128 degree a count, and the 65536/65535
  // the board calibration expects, to two decimals.
  static std::string lm73Text(int counts) {
    const double degrees = counts * 65536.0 / 65535.0 / 128.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", degrees);
    return text;
  }
  // One data byte after the pointer sets the register to that byte.
  static void writeLm73Temperature(const char* byte) {
    set("i2cchannel", "4000000");
    set("ctrlbytenostop", "92 00");
    set("bytestop", byte);
  }
};

TEST_F(BoardTemperatures, TheBaseBoardTemperatureIsTheLm73s) {
  const TextAnswer power = getText("BoardId0", "BaseTemp");
  EXPECT_EQ(power.result, 0);
  EXPECT_EQ(power.text, lm73Text(lm73Counts()));
  EXPECT_EQ(power.text, "25.00");

  // Half a degree (64 counts), read under a decimal comma too.
  writeLm73Temperature("40");
  ASSERT_EQ(lm73Counts(), 64);
  std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  const TextAnswer half = getText("BoardId0", "BaseTemp");
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(half.result, 0);
  EXPECT_EQ(half.text, "0.50");
}

TEST_F(BoardTemperatures, SlotsWithoutSourceAnswerWithTheTextUnchanged) {
  // No FPGA or CPU sensor in the description, and the listing names no
  // connector board for the base model.
  for (const char* item : {"FpgaTemp", "CPUTemp", "ConTemp"}) {
    const TextAnswer answer = getText("BoardId0", item);
    EXPECT_EQ(answer.result, ERR_FUNCTION_NOT_VALID_FOR_BOARD) << item;
    EXPECT_EQ(answer.text, "") << item << ": no 0.00 that reads as a temperature";
    EXPECT_EQ(setText("BoardId0", item, "1"), ERR_COMMAND_INVALID) << item;
  }
}

}  // namespace
}  // namespace korva_host
