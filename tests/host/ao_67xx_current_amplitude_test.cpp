// A 67xx AO channel in "FunctionGenerator", on both listed entries, takes
// the current amplitudes and offsets its description lists beside the volt
// ones: an amplitude in mA moves the channel to the generator's current
// full scale of 30 mA, the update programs the gain and offset words of
// that scale and switches the module's output stage to current; an offset
// of another quantity than the amplitude stays refused and changes nothing.
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <utility>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr uint32_t kGain = 0x980;
constexpr uint32_t kOffset = 0x9C0;
constexpr int kChannel = 1;
const std::string kTarget = "BoardId0/AI" + std::to_string(kChannel);

// The generator's words for a value of `full` (in any one unit): the gain
// word spans the full scale with 2^24 - 1, the offset word twice the full
// scale, as 24-bit two's complement; integer division truncates toward zero
// as the board's conversion does.
constexpr uint32_t gainWord(int64_t value, int64_t full) {
  return static_cast<uint32_t>(value * 16777215 / full) & 0xFFFFFFu;
}
constexpr uint32_t offsetWord(int64_t value, int64_t full) {
  return static_cast<uint32_t>(value * 16777215 / (2 * full)) & 0xFFFFFFu;
}

struct AoBoard {
  const char* name;
  const char* model;
};

void PrintTo(const AoBoard& b, std::ostream* os) { printCase(os, {b.name}); }

const AoBoard kBoards[] = {{"67xx AO 4", "02000040"}, {"67xx AO 8", "02000041"}};

class Ao67xxCurrentAmplitude : public HostTest, public ::testing::WithParamInterface<AoBoard> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(loggerSection("LogOnError") +
                       simulatedBoards({std::string("<KEY BaseModel='") + GetParam().model +
                                        "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                                        "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                                       simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    for (const auto& [item, value] : {std::pair{"Used", "True"}, {"Mode", "FunctionGenerator"}, {"WaveForm", "Sine"}}) {
      ASSERT_EQ(setText(kTarget, item, value), 0) << item << " " << value;
    }
  }
  static std::string read(const char* item) { return getText(kTarget, item).text; }
  static uint32_t word(uint32_t base) { return simulatedBar1Register(base + 4u * kChannel); }
  // The TCA6408 output port of the channel's module.
  static uint32_t outputStage() {
    const TextAnswer answer = getText(kSystemSim, "<i2c board=\"0\" address=\"0xE0\" clock=\"40000\"/>", 1 << 20);
    pugi::xml_document document;
    if (answer.result != 0 || !document.load_string(answer.text.c_str())) return 0xFFFFFFFFu;
    const std::string path = "/Device/Channel[@Number='" + std::to_string(kChannel) +
                             "']/Device[@PartNumber='TCA6408']/MemoryDump/RegisterGroup[@Semantic='Output']/Register";
    const pugi::xpath_node node = document.select_node(path.c_str());
    return node ? static_cast<uint32_t>(std::stoul(node.node().text().get(), nullptr, 2)) : 0xFFFFFFFFu;
  }
};

TEST_P(Ao67xxCurrentAmplitude, ACurrentAmplitudeIsTakenAndProgrammed) {
  const struct {
    const char* amplitude;
    const char* offset;
    const char* range;
    int64_t amplitudeValue;
    int64_t offsetValue;
    int64_t full;
    uint32_t stage;  // high-speed path, bit 0 the current output
  } cases[] = {
      {"10 mA", "-5 mA", "30 mA", 10, -5, 30, 0x09},     {"30 mA", "30 mA", "30 mA", 30, 30, 30, 0x09},
      {"-30 mA", "-30 mA", "30 mA", -30, -30, 30, 0x09}, {"5 V", "-1 V", "10 V", 5, -1, 10, 0x08},
      {"20 mA", "1 mA", "30 mA", 20, 1, 30, 0x09},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.amplitude) + " " + c.offset);
    ASSERT_EQ(setText(kTarget, "Amplitude", c.amplitude), 0);
    EXPECT_EQ(read("range"), c.range);
    ASSERT_EQ(setText(kTarget, "Offset", c.offset), 0);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, kChannel), 0);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
    EXPECT_EQ(word(kGain), gainWord(c.amplitudeValue, c.full)) << std::hex << word(kGain);
    EXPECT_EQ(word(kOffset), offsetWord(c.offsetValue, c.full)) << std::hex << word(kOffset);
    EXPECT_EQ(outputStage(), c.stage);
  }
}

// The offset follows the amplitude's quantity: a change of quantity brings
// the new quantity's default offset, and an offset of the other quantity is
// refused, leaving amplitude, offset, range and the programmed words.
TEST_P(Ao67xxCurrentAmplitude, AnOffsetOfTheOtherQuantityChangesNothing) {
  ASSERT_EQ(setText(kTarget, "Amplitude", "5 V"), 0);
  ASSERT_EQ(setText(kTarget, "Offset", "-1 V"), 0);
  ASSERT_EQ(setText(kTarget, "Amplitude", "10 mA"), 0);
  EXPECT_EQ(read("Offset"), "0 mA");
  ASSERT_EQ(setText(kTarget, "Offset", "2 mA"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  const uint32_t gain = word(kGain);
  const uint32_t offset = word(kOffset);
  for (const char* refused : {"1 V", "-500 mV", "3 Ohm"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(setText(kTarget, "Offset", refused), ERROR_AO_OFFSET_NOT_VALID);
    EXPECT_EQ(read("Amplitude"), "10 mA");
    EXPECT_EQ(read("Offset"), "2 mA");
    EXPECT_EQ(read("range"), "30 mA");
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
    EXPECT_EQ(word(kGain), gain);
    EXPECT_EQ(word(kOffset), offset);
  }
  ASSERT_EQ(setText(kTarget, "Amplitude", "5 V"), 0);
  EXPECT_EQ(read("Offset"), "0 V");
  EXPECT_EQ(read("range"), "10 V");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  EXPECT_EQ(outputStage(), 0x08u);
}

INSTANTIATE_TEST_SUITE_P(Boards, Ao67xxCurrentAmplitude, ::testing::ValuesIn(kBoards), PrintedCaseName());

}  // namespace
}  // namespace korva_host
