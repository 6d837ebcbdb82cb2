// A set that fans out over channels or boards changes all of them or none:
// when any channel refuses the value, every channel keeps what it had; a
// warning on some channels still sets it on all of them.
#include <string>
#include <vector>

#include "listed_configuration.h"

namespace korva_host {
namespace {

class FanOutSets : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    const ListedKey* multi = listedBoard("KORVA-5212-MULTI");
    ASSERT_NE(multi, nullptr);
    writeConfiguration(listedBoardConfiguration(*multi));
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/AI3", "Mode", "Bridge"), ERR_NONE);
  }

  // What an item reads on each of the board's eight channels.
  static std::vector<std::string> perChannel(const std::string& item) {
    std::vector<std::string> read;
    for (int c = 0; c < 8; ++c) read.push_back(getText("BoardId0/AI" + std::to_string(c), item).text);
    return read;
  }
};

// A value that the bridge channel refuses (no such range, no such shunt)
// changes no channel at all: the voltage channels that would take it keep
// their own, and so does the whole configuration.
TEST_F(FanOutSets, AValueOneChannelRefusesChangesNoChannel) {
  const struct {
    const char* item;
    const char* value;
    int answer;
  } refused[] = {{"range", "1 V", ERROR_AI_RANGE_NOT_VALID}, {"shunttype", "External", ERROR_AI_SHUNTTYPE_NOT_VALID}};
  for (const auto& r : refused) {
    SCOPED_TRACE(std::string(r.item) + " " + r.value);
    const std::vector<std::string> before = perChannel(r.item);
    const std::string config = configuration().text;
    EXPECT_EQ(setText("BoardId0/AIAll", r.item, r.value), r.answer);
    EXPECT_EQ(perChannel(r.item), before);
    EXPECT_EQ(configuration().text, config);
  }
  // The next update has nothing of the refused value to apply.
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
  EXPECT_EQ(perChannel("range")[0], "10 V");
}

// A warning from the channels that do not use an item keeps the value on
// those that do; a value every channel takes is set on all.
TEST_F(FanOutSets, AWarningOnSomeChannelsStillSetsTheOthers) {
  EXPECT_EQ(setText("BoardId0/AIAll", "bridgeres", "120"), WARNING_AI_BRIDGERESISTANCE_NOT_USED);
  const std::vector<std::string> bridge = perChannel("bridgeres");
  for (int c = 0; c < 8; ++c) EXPECT_EQ(bridge[c], c == 3 ? "120" : "PARAM_NOT_USED") << c;
  EXPECT_EQ(setText("BoardId0/AIAll", "Excitation", "2.5 V"), ERR_NONE);
  EXPECT_EQ(perChannel("Excitation"), std::vector<std::string>(8, "2.5 V"));
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
}

}  // namespace
}  // namespace korva_host
