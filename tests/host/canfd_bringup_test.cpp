// The open of the listed CAN FD board (KORVA-CANFD-4) on the simulator: the
// bring-up has reset every channel's core and transceiver, the board's eight
// discrete inputs enable their one bank, and the open warns of nothing.
#include <algorithm>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr uint32_t kChannels = 4;
constexpr const char* kCanFdKey =
    "<KEY BaseModel='02000008' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>";

// The simulated cores' reset flags, per channel: {core, transceiver}.
std::vector<std::pair<std::string, std::string>> resetFlags() {
  const TextAnswer answer = getText(kSystemSim, "<cansim board='0' channels='0xF'/>");
  EXPECT_EQ(answer.result, 0);
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(answer.text.c_str())) << answer.text;
  std::vector<std::pair<std::string, std::string>> flags;
  for (const pugi::xpath_node& n : doc.select_nodes("//CANSim[@Channel]"))
    flags.emplace_back(n.node().child_value("IPCoreHasBeenReset"), n.node().child_value("TCANHasBeenReset"));
  return flags;
}

class CanFdBringUp : public HostTest {
 protected:
  void startBoard(const std::string& more = {}) {
    writeConfiguration(more + simulatedBoards({kCanFdKey}));
    ASSERT_EQ(start().result, 0);
  }
};

// The library's start opens the board once to check it, and that open runs
// the bring-up: only the bring-up resets the transceivers. What it leaves
// in the registers the default configuration's channel update then takes
// over (the in-process test of the family shows the bring-up's words).
TEST_F(CanFdBringUp, TheOpenedBoardHasEveryCoreAndTransceiverReset) {
  ASSERT_NO_FATAL_FAILURE(startBoard(loggerSection("LogOnWarning")));
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  const std::vector<std::pair<std::string, std::string>> reset(kChannels, {"true", "true"});
  EXPECT_EQ(resetFlags(), reset);
  stop();
  EXPECT_EQ(linesWith(developerLog(), " int channel = "), std::vector<std::string>{}) << "no step failed";
}

TEST_F(CanFdBringUp, TheUsedDiscreteInputsEnableTheirBank) {
  ASSERT_NO_FATAL_FAILURE(startBoard());
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/discret", "channels").text, "8");
  const struct Case {
    std::vector<int> used;
    uint32_t enables;
  } cases[] = {{{3}, 1}, {{0, 7}, 1}, {{}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used.size());
    for (int channel = 0; channel < 8; ++channel) {
      const bool used = std::find(c.used.begin(), c.used.end(), channel) != c.used.end();
      ASSERT_EQ(setText("BoardId0/Discret" + std::to_string(channel), "Used", used ? "True" : "False"), ERR_NONE);
    }
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_DI, 100000), ERR_NONE);
    EXPECT_EQ(simulatedBar1Register(0x40A0), c.enables);
  }
  EXPECT_EQ(setText("BoardId0/Discret8", "Used", "True"), ERR_DI_CHANNEL_NOT_VALID) << "one bank of eight";
}

}  // namespace
}  // namespace korva_host
