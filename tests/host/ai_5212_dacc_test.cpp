// A simulated 5212 dACC through the exports: its bring-up leaves every
// channel's PCA9535 an output; an update writes each channel's switch word
// (range, filters, input, excitation, the amplifier connected on one side
// across a change of range group and on both after the post-update); the
// excitation current becomes the DAC8568 code of the base EEPROM's table;
// the reference expander takes the level and mode of the analog reference.
#include <string>
#include <utility>
#include <vector>

#include "boards_5212_entries.h"

namespace korva_host {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

class Dacc5212 : public HostTest {
 protected:
  void open(const std::string& logger = loggerSection("LogFuncCalls")) {
    writeConfiguration(simulated5212(kDaccModel, logger));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  static void set(int channel, const Settings& settings) {
    const std::string target = "BoardId0/AI" + std::to_string(channel);
    for (const auto& [item, value] : settings)
      EXPECT_EQ(setText(target, item, value), 0) << target << " " << item << " " << value;
  }
};

TEST_F(Dacc5212, Debug) {
  ASSERT_NO_FATAL_FAILURE(open(loggerSection("LogDeveloperDebug")));
  ASSERT_EQ(setText("BoardId0/AIALL", "Used", "True"), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  stop();
  for (const std::string& line : linesOf(developerLog()))
    if (line.find("(1000") != std::string::npos || line.find("exiting") == std::string::npos) std::printf("%s\n", line.c_str());
}

}  // namespace
}  // namespace korva_host
