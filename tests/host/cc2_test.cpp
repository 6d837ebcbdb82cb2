// The second-generation chassis controllers of the installed listing
// (CTRL-V2 and CTRL-V2A), simulated, through the exports: the bus enable
// and the routed outputs of the digital lines with their frequency
// generators, the CAN termination and the counter input selectors, as the
// update commands write them into BAR 1.
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr uint32_t kDioBusEnable = 0x40A0;
constexpr uint32_t kDoOutSel = 0x4100;
constexpr uint32_t kTermination = 0x602C;
constexpr uint32_t kCounterSelect = 0x4000;  // counter n at + 4n: input A in bits 23..16, B in 7..0
constexpr uint64_t kBaseClock = 200'000'000;

uint32_t generator(int line, uint32_t offset) { return simulatedBar1Register(0x4200 + 32 * (line - 8) + offset); }

std::string key(const char* model) {
  return std::string("<KEY BaseModel='") + model + "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>";
}

class ChassisController : public HostTest {
 protected:
  void open(const char* model = "8200000C") {
    writeConfiguration(simulatedBoards({key(model)}));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  static int setLine(int line, const char* item, const std::string& value) {
    return setText("BoardId0/Discret" + std::to_string(line), item, value);
  }
  static int updateLines() { return api().SetParam_i32(0, CMD_UPDATE_PARAM_DI, 100000); }
  static void writeBar1(uint32_t offset, uint32_t value) {
    ASSERT_EQ(api().SetParam_i32(0, bar1Register(offset), static_cast<int32_t>(value)), ERR_NONE) << offset;
  }
};

TEST_F(ChassisController, BothEntriesEnableTheBusOfTheirUsedLines) {
  for (const char* model : {"8200000C", "8200000D"}) {
    SCOPED_TRACE(model);
    ASSERT_NO_FATAL_FAILURE(open(model));
    EXPECT_EQ(getText("BoardId0", "boardname").text,
              model == std::string("8200000C") ? "KORVA-CTRL-V2" : "KORVA-CTRL-V2A");
    ASSERT_EQ(setLine(3, "Used", "True"), ERR_NONE);
    ASSERT_EQ(updateLines(), ERR_NONE);
    EXPECT_EQ(simulatedBar1Register(kDioBusEnable), 1u) << "bus 0 carries DIO0..DIO7";
    ASSERT_EQ(setLine(9, "Used", "True"), ERR_NONE);
    ASSERT_EQ(updateLines(), ERR_NONE);
    EXPECT_EQ(simulatedBar1Register(kDioBusEnable), 3u);
    ASSERT_EQ(setLine(3, "Used", "False"), ERR_NONE);
    ASSERT_EQ(updateLines(), ERR_NONE);
    EXPECT_EQ(simulatedBar1Register(kDioBusEnable), 2u);
    stop();
  }
}

// One byte of the out-sel word a line: the signal in bits 0..4 and in bits
// 6..7 the routing (2) with the inversion (+1); a plain line is 0.
TEST_F(ChassisController, EachRoutedLineWritesItsOwnByteOfTheOutSelWord) {
  ASSERT_NO_FATAL_FAILURE(open());
  const struct {
    int line;
    const char* mode;
    const char* source;  // CustomSignalOut only
    const char* inverted;
    uint32_t byte;
  } cases[] = {
      {10, "IRIG", nullptr, "True", 0xD6},  // IRIG generator, signal 22
      {10, "IRIG", nullptr, "False", 0x96},
      {11, "PPS", nullptr, "True", 0xD7},                     // signal 23
      {9, "CLK10", nullptr, "False", 0x92},                   // signal 18
      {8, "CustomSignalOut", "FREQ_OUT_DO2", "False", 0x90},  // a line's own generator, signal 16
      {8, "CustomSignalOut", "TRIG3", "False", 0x84},         // custom signals are never inverted
      {8, "CustomSignalOut", "PPS_REC", "True", 0x9D},
      {9, "DIO", nullptr, nullptr, 0x00},
  };
  writeBar1(kDoOutSel, 0xA5A5A5A5u);
  uint32_t expected = 0xA5A5A5A5u;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + " " + c.mode + " " + (c.source ? c.source : ""));
    ASSERT_EQ(setLine(c.line, "Mode", c.mode), ERR_NONE);
    if (c.source) {
      ASSERT_EQ(setLine(c.line, "Source", c.source), ERR_NONE);
    }
    if (c.inverted) {
      ASSERT_EQ(setLine(c.line, "InvertSignal", c.inverted), ERR_NONE);
    }
    ASSERT_EQ(updateLines(), ERR_NONE);
    // Lines left in "DIO" write 0 into their bytes on every update.
    const int shift = 8 * (c.line - 8);
    expected = (expected & ~(0xFFu << shift)) | (c.byte << shift);
    for (int other = 8; other <= 11; ++other)
      if (getText("BoardId0/Discret" + std::to_string(other), "Mode").text == "DIO")
        expected &= ~(0xFFu << (8 * (other - 8)));
    EXPECT_EQ(simulatedBar1Register(kDoOutSel), expected);
  }
}

// The generator's registers give the output period (divider + 1) base
// periods plus one more every interval + num / denom outputs: the period
// that makes the frequency exactly, checked in integers.
void expectExactFrequency(int line, uint64_t frequency) {
  const uint64_t divider = generator(line, 0), interval = generator(line, 4);
  const uint64_t denom = generator(line, 8), num = generator(line, 0xC);
  SCOPED_TRACE(std::to_string(frequency) + " Hz: " + std::to_string(divider) + " " + std::to_string(interval) + " " +
               std::to_string(denom) + " " + std::to_string(num));
  if (denom == 0) {
    EXPECT_EQ(interval, 0u);
    EXPECT_EQ(num, 0u);
    EXPECT_EQ(frequency * (divider + 1), kBaseClock);
    return;
  }
  EXPECT_LT(num, denom);
  // period = (divider + 1) + 1 / (interval + num / denom)
  //        = ((divider + 1) (interval denom + num) + denom) / (interval denom + num)
  const unsigned __int128 cycle = interval * denom + num;
  EXPECT_TRUE(static_cast<unsigned __int128>(frequency) * ((divider + 1) * cycle + denom) ==
              static_cast<unsigned __int128>(kBaseClock) * cycle);
}

TEST_F(ChassisController, TheFrequencyGeneratorMakesTheFrequencyExactly) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(setLine(8, "Mode", "FrequencyClock"), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/Discret8", "Frequency").text, "1000 Hz");
  // Fractional ones and exact ones in turn: an exact one after a
  // fractional one sets the fraction registers back to 0.
  const struct {
    const char* text;
    uint64_t hertz;
  } cases[] = {{"3 Hz", 3}, {"1 MHz", 1'000'000},     {"12345678 Hz", 12'345'678},
               {"7 Hz", 7}, {"200 MHz", 200'000'000}, {"30000002 Hz", 30'000'002},
               {"1 Hz", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(setLine(8, "Frequency", c.text), ERR_NONE);
    ASSERT_EQ(updateLines(), ERR_NONE);
    expectExactFrequency(8, c.hertz);
  }
  ASSERT_EQ(setLine(8, "Frequency", "3 Hz"), ERR_NONE);
  ASSERT_EQ(updateLines(), ERR_NONE);
  EXPECT_EQ(generator(8, 0), 66'666'665u);
  ASSERT_EQ(setLine(8, "Frequency", "1 MHz"), ERR_NONE);
  ASSERT_EQ(updateLines(), ERR_NONE);
  EXPECT_EQ(generator(8, 0), 199u);
  EXPECT_EQ(generator(8, 4) | generator(8, 8) | generator(8, 0xC), 0u);
  // Routed from the line's own generator.
  EXPECT_EQ(simulatedBar1Register(kDoOutSel) & 0xFF, 0x90u);
  // The limits are in hertz, whatever unit the request comes in.
  for (const char* tooHigh : {"201 MHz", "200000001 kHz", "201000000 Hz"})
    EXPECT_EQ(setLine(8, "Frequency", tooHigh), ERROR_DI_FREQUENCY_TOO_HIGH) << tooHigh;
  for (const char* tooLow : {"0.5 Hz", "0.0005 kHz"})
    EXPECT_EQ(setLine(8, "Frequency", tooLow), ERROR_DI_FREQUENCY_TOO_LOW) << tooLow;
  EXPECT_EQ(setLine(8, "Frequency", "0.2 MHz"), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/Discret8", "Frequency").text, "0.2 MHz");
}

// Every item the description lists for frequency output 1, on both
// entries, reads, takes each of its listed values (IDs and limits), reads
// it back, and the output's update answers 0; the open's default
// configuration reads every one of them.
TEST_F(ChassisController, EveryListedFrequencyOutputItemReadsAndSets) {
  for (const char* model : {"8200000C", "8200000D"}) {
    SCOPED_TRACE(model);
    writeConfiguration(loggerSection("LogOnError") + simulatedBoards({key(model)}));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    const TextAnswer listed = getXml("BoardId0/BoardProperties", "AcquisitionProperties/FreqOut1");
    ASSERT_EQ(listed.result, 0);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(listed.text.c_str()));
    int items = 0;
    for (const pugi::xml_node item : document.document_element().children()) {
      if (item.type() != pugi::node_element) continue;
      SCOPED_TRACE(item.name());
      ++items;
      EXPECT_EQ(getText("BoardId0/FreqOut1", item.name()).result, 0);
      std::vector<std::string> values;
      for (const pugi::xml_node id : item.children()) values.push_back(id.child_value());
      for (const char* limit : {"ProgMin", "ProgMax"})
        if (item.attribute(limit)) values.push_back(item.attribute(limit).value());
      for (const std::string& value : values) {
        EXPECT_EQ(setText("BoardId0/FreqOut1", item.name(), value), ERR_NONE) << value;
        EXPECT_EQ(getText("BoardId0/FreqOut1", item.name()).text, value);
        EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_FREQOUTEXTTRIG1, 0), ERR_NONE) << value;
      }
    }
    EXPECT_GE(items, 6);
    stop();
    EXPECT_EQ(linesWith(developerLog(), "unknown prop"), std::vector<std::string>{});
  }
}

TEST_F(ChassisController, ContinuousOutputIsBitZeroOfTheGeneratorControl) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(setLine(11, "Mode", "FrequencyClock"), ERR_NONE);
  for (const char* continuous : {"True", "False", "True"}) {
    ASSERT_EQ(setLine(11, "ContinuousOutput", continuous), ERR_NONE);
    ASSERT_EQ(updateLines(), ERR_NONE);
    EXPECT_EQ(generator(11, 0x1C), continuous == std::string("True") ? 5u : 4u) << continuous;
  }
}

// A line in a mode that has no route (a description that offers "DI" on
// DIO9) is answered, and the lines after it are still set up.
TEST_F(ChassisController, ALineWithoutRouteDoesNotStopTheOthers) {
  if (runInInstalledCopy(
          KORVA_HOST_TEST_BINARY,
          listingsWithEdits({{"BoardName=\"CTRL-V2\"", "<Discret BlockCnt=\"4\" BlockStart=\"8\" Default=\"DIO\">",
                              "<Discret BlockCnt=\"4\" BlockStart=\"8\" Default=\"DIO\"><Mode Mode=\"DI\"/>"}})))
    return;
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(setLine(9, "Mode", "DI"), ERR_NONE);
  ASSERT_EQ(setLine(10, "Mode", "PPS"), ERR_NONE);
  ASSERT_EQ(setLine(11, "Mode", "CLK10"), ERR_NONE);
  EXPECT_EQ(updateLines(), ERR_INTERNAL_ERROR);
  EXPECT_EQ(simulatedBar1Register(kDoOutSel), 0x92970000u);
}

TEST_F(ChassisController, ACanPortsTerminationIsItsBitAlone) {
  ASSERT_NO_FATAL_FAILURE(open());
  writeBar1(kTermination, 0x0F0F0F0Fu);
  const struct {
    int channel;
    const char* termination;
    uint32_t expected;
  } steps[] = {
      {2, "True", 0x0F1F0F0Fu},  // bit 8 x 2 + 4
      {0, "True", 0x0F1F0F1Fu},
      {2, "False", 0x0F0F0F1Fu},
      {3, "True", 0x1F0F0F1Fu},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.channel) + " " + s.termination);
    ASSERT_EQ(setText("BoardId0/CAN" + std::to_string(s.channel), "Termination", s.termination), ERR_NONE);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CAN, s.channel), ERR_NONE);
    EXPECT_EQ(simulatedBar1Register(kTermination), s.expected);
  }
}

// The selector byte of an input: the source's code with 0x80, or 0xC0
// inverted; "AcqStart" holds the input high (0x40) whatever the inversion.
TEST_F(ChassisController, CounterInputsSelectTheControllersSources) {
  ASSERT_NO_FATAL_FAILURE(open());
  const struct {
    int counter;
    const char* input;
    const char* source;
    const char* inverted;
    int shift;
    uint32_t byte;
  } cases[] = {
      {0, "A", "ACQ_CLK", "False", 16, 0x8E}, {0, "A", "ACQ_CLK", "True", 16, 0xCE},
      {1, "A", "DI4", "True", 16, 0xC3},      {1, "B", "DI1", "False", 0, 0x80},
      {0, "B", "AcqStart", "True", 0, 0x40},  {1, "A", "50MHz", "False", 16, 0x93},
      {0, "A", "AUX", "False", 16, 0x8A},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.counter) + c.input + " " + c.source + " " + c.inverted);
    const std::string target = "BoardId0/CNT" + std::to_string(c.counter);
    ASSERT_EQ(setText(target, std::string("Source_") + c.input, c.source), ERR_NONE);
    ASSERT_EQ(setText(target, std::string("Inverted_") + c.input, c.inverted), ERR_NONE);
    ASSERT_EQ(setText(target, "Used", "True"), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CNT, 100000), ERR_NONE);
    EXPECT_EQ((simulatedBar1Register(kCounterSelect + 4 * c.counter) >> c.shift) & 0xFF, c.byte);
  }
}

// The base board's LM73, the FPGA's die temperature register and the CPU's
// hardware monitor, which for a simulated board is a file below the
// simulated machine's folder of the platform root.
TEST_F(ChassisController, TheThreeTemperaturesComeFromTheirOwnSources) {
  const std::filesystem::path hwmon = root() / "machine" / "sys" / "class" / "hwmon" / "hwmon0";
  std::filesystem::create_directories(hwmon);
  std::ofstream(hwmon / "temp1_input") << "51250\n";
  ASSERT_NO_FATAL_FAILURE(open("8200000D"));

  // The LM73 at its reset reading, 25 degrees (0x0C80 in 1/128 degrees,
  // times the 65536/65535 of the sensor's data format).
  char lm73[16];
  std::snprintf(lm73, sizeof lm73, "%.2f", 0x0C80 / 128.0 * 65536.0 / 65535.0);
  EXPECT_EQ(getText("BoardId0", "BaseTemp").text, lm73);
  EXPECT_EQ(getText("BoardId0", "CPUTemp").text, "51.25");
  // The register counts 1/4096 degrees; a new value is read at once.
  char fpga[16];
  std::snprintf(fpga, sizeof fpga, "%.2f", simulatedBar1Register(0x7F0) / 4096.0);
  EXPECT_EQ(getText("BoardId0", "FpgaTemp").text, fpga);
  EXPECT_NE(std::string(fpga), "0.00") << "a simulated FPGA is warm";
  ASSERT_NO_FATAL_FAILURE(writeBar1(0x7F0, 0x3C400));  // 60.25 degrees
  EXPECT_EQ(getText("BoardId0", "FpgaTemp").text, "60.25");

  // No connector board: no connector temperature.
  EXPECT_EQ(getText("BoardId0", "ConTemp").result, ERR_FUNCTION_NOT_VALID_FOR_BOARD);
  // A monitor file that holds no number, or none at all, gives no reading
  // rather than 0 degrees.
  for (const char* content : {"", "n/a\n"}) {
    std::ofstream(hwmon / "temp1_input") << content;
    const TextAnswer answer = getText("BoardId0", "CPUTemp");
    EXPECT_EQ(answer.result, ERR_FUNCTION_NOT_VALID_FOR_BOARD) << content;
    EXPECT_EQ(answer.text, "") << content;
  }
  std::filesystem::remove(hwmon / "temp1_input");
  EXPECT_EQ(getText("BoardId0", "CPUTemp").result, ERR_FUNCTION_NOT_VALID_FOR_BOARD);
}

}  // namespace
}  // namespace korva_host
