// A 67xx AO channel in "FunctionGenerator" on its 10 V range, on both
// listed entries: an amplitude or offset in a current, which no range the
// description lists for the mode gives, is refused and leaves the
// amplitude, the offset and the range as they were, and the next update
// programs the gain and offset words of the values taken before.
#include <cstdint>
#include <string>
#include <utility>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr uint32_t kGain = 0x980;
constexpr uint32_t kOffset = 0x9C0;
constexpr int kChannel = 1;
const std::string kTarget = "BoardId0/AI" + std::to_string(kChannel);

struct AoBoard {
  const char* name;
  const char* model;
};

void PrintTo(const AoBoard& b, std::ostream* os) { printCase(os, {b.name}); }

const AoBoard kBoards[] = {{"67xx AO 4", "02000040"}, {"67xx AO 8", "02000041"}};

class Ao67xxRefusedAmplitude : public HostTest, public ::testing::WithParamInterface<AoBoard> {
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
  }
  static std::string read(const char* item) { return getText(kTarget, item).text; }
  static uint32_t word(uint32_t base) { return simulatedBar1Register(base + 4u * kChannel); }
};

TEST_P(Ao67xxRefusedAmplitude, ARefusedAmplitudeOrOffsetChangesNothing) {
  for (const auto& [item, value] : {std::pair{"Used", "True"},
                                    {"Mode", "FunctionGenerator"},
                                    {"WaveForm", "Sine"},
                                    {"Amplitude", "5 V"},
                                    {"Offset", "-1 V"}}) {
    ASSERT_EQ(setText(kTarget, item, value), 0) << item << " " << value;
  }
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  const std::string range = read("range");
  ASSERT_EQ(range, "10 V");
  const uint32_t gain = word(kGain);
  const uint32_t offset = word(kOffset);

  const struct {
    const char* item;
    const char* value;
  } refused[] = {{"Amplitude", "10 mA"}, {"Offset", "1 mA"}, {"Amplitude", "0.01 A"}, {"Offset", "-5 mA"}};
  for (const auto& r : refused) {
    SCOPED_TRACE(std::string(r.item) + " " + r.value);
    EXPECT_GT(setText(kTarget, r.item, r.value), 0);
    EXPECT_EQ(read("Amplitude"), "5 V");
    EXPECT_EQ(read("Offset"), "-1 V");
    EXPECT_EQ(read("range"), range);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
    EXPECT_EQ(word(kGain), gain);
    EXPECT_EQ(word(kOffset), offset);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, Ao67xxRefusedAmplitude, ::testing::ValuesIn(kBoards), PrintedCaseName());

}  // namespace
}  // namespace korva_host
