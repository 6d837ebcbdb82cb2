// A simulated 4130 LV's configuration saved and restored: around the
// reset's ADC bypass clear-out, which leaves the board as the reset's
// defaults set it and not as its own dummy acquisition did, and through the
// board's last configuration file.
#include <filesystem>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

// The reset's own answer: every step of it, the AI update's calibrated
// scaling included, succeeds on the listed 4130 LV.
constexpr int kResetAnswer = ERR_NONE;

class SavedConfigurations : public OpenSimulated4130Lv {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenSimulated4130Lv::SetUp());
    const TextAnswer count = getText("BoardId0/ai", "channels");
    ASSERT_EQ(count.result, 0);
    channels_ = std::stoi(count.text);
    ASSERT_GT(channels_, 0);
  }
  std::vector<std::string> aiUsed() const {
    std::vector<std::string> used;
    for (int c = 0; c < channels_; ++c) used.push_back(getText("BoardId0/AI" + std::to_string(c), "Used").text);
    return used;
  }
  static std::string valueOf(const char* item) { return getText("BoardId0/AcqProp", item).text; }
  // The text before the first blank: the number of a value with unit.
  static std::string numberOf(const std::string& value) { return value.substr(0, value.find(' ')); }
  static bool rootIs(const std::string& document, const std::string& root) {
    return document.rfind("<?xml version=\"1.0\"?><" + root, 0) == 0;
  }

  int channels_ = 0;
};

TEST_F(SavedConfigurations, TheResetLeavesItsDefaultsNotTheClearOutsSetUp) {
  const std::vector<std::string> usedAtOpen = aiUsed();
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "5000"), 0);
  ASSERT_EQ(getText("BoardId0", "config").result, 0);
  ASSERT_TRUE(rootIs(getText("BoardId0", "configresult").text, "Configuration"));

  EXPECT_EQ(api().SetParam_i32(0, CMD_RESET_BOARD, 0), kResetAnswer);
  // The restore after the clear-out applied the saved configuration.
  const TextAnswer results = getText("BoardId0", "configresult");
  EXPECT_EQ(results.result, 0);
  EXPECT_TRUE(rootIs(results.text, "Results")) << results.text.substr(0, 200);
  EXPECT_EQ(valueOf("OperationMode"), "Master");
  EXPECT_EQ(numberOf(valueOf("SampleRate")), "1000");
  EXPECT_EQ(aiUsed(), usedAtOpen);
  EXPECT_NE(usedAtOpen, std::vector<std::string>(static_cast<std::size_t>(channels_), "True"))
      << "the clear-out's own set-up would show";
}

TEST_F(SavedConfigurations, TheLastConfigurationFileIsAppliedAgain) {
  const std::filesystem::path file = dataFolder() / "SystemXML" / "Board0_Config.XML";
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "5000"), 0);
  ASSERT_EQ(setText("BoardId0/AI1", "Used", "True"), 0);
  const std::string rate = valueOf("SampleRate");
  char value[16] = "";
  ASSERT_EQ(api().GetParamStructEx_str("BoardId0", "configfile", file.string().c_str(), value, sizeof value), 0);
  ASSERT_TRUE(std::filesystem::exists(file));

  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "2000"), 0);
  ASSERT_EQ(setText("BoardId0/AI1", "Used", "False"), 0);
  EXPECT_EQ(setText("BoardId0", "lastconfig", ""), 0);
  EXPECT_EQ(valueOf("SampleRate"), rate);
  EXPECT_EQ(getText("BoardId0/AI1", "Used").text, "True");
}

// Boards of one model share their name: after a restart a board finds the
// last configuration saved of it again, and a board of the same model with
// another serial number in the same place does not.
TEST_F(HostTest, TheLastConfigurationIsOnlyTheSameBoardsOwn) {
  const auto boardWithSerial = [](const std::string& serial) {
    return simulatedBoards({"<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                            "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber><SerialNumber>" +
                            serial + "</SerialNumber>"},
                           simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
  };
  const struct {
    const char* restarted;
    int result;
    const char* rate;
  } cases[] = {{"A1B2C3", 0, "5000"}, {"D4E5F6", ERROR_LAST_CONFIG_NOT_FOUND, "1000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.restarted);
    writeConfiguration(boardWithSerial("A1B2C3"));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "5000"), 0);
    const std::filesystem::path file = dataFolder() / "SystemXML" / "Board0_Config.XML";
    char value[16] = "";
    ASSERT_EQ(api().GetParamStructEx_str("BoardId0", "configfile", file.string().c_str(), value, sizeof value), 0);
    stop();

    writeConfiguration(boardWithSerial(c.restarted));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    EXPECT_EQ(setText("BoardId0", "lastconfig", ""), c.result);
    const std::string rate = getText("BoardId0/AcqProp", "SampleRate").text;
    EXPECT_EQ(rate.substr(0, rate.find(' ')), c.rate);
    stop();
  }
}

}  // namespace
}  // namespace korva_host
