// The CAN switches that the back end reads as it goes ("StatusMessages",
// and on CAN FD "TxSelfAcknowledge") take only the words their channel's
// mode allows, in any case; every other text is refused with
// ERR_INVALID_VALUE and the stored word stays. Checked on each listed board
// with CAN channels.
#include <cctype>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

struct CanBoard {
  const char* name;
  const char* key;
  const char* channel;  // the target of the first CAN channel
};

void PrintTo(const CanBoard& b, std::ostream* os) { printCase(os, {b.name}); }

const CanBoard kBoards[] = {
    {"CAN 4", "<KEY BaseModel='02000007' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
     "BoardId0/CAN0"},
    {"CANFD 4", "<KEY BaseModel='02000008' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
     "BoardId0/CANFD0"},
    {"CTRL V2", "<KEY BaseModel='8200000C' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
     "BoardId0/CAN0"},
    {"5212 MULTI", "<KEY BaseModel='02000024' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
     "BoardId0/CAN0"},
};

class CanSwitchItems : public HostTest, public ::testing::WithParamInterface<CanBoard> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(loggerSection("LogOnError") + simulatedBoards({GetParam().key}));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  static std::string get(const std::string& item) {
    const TextAnswer answer = getText(GetParam().channel, item);
    EXPECT_EQ(answer.result, 0) << item;
    return answer.text;
  }
};

TEST_P(CanSwitchItems, OnlyTheAllowedWordsAreTaken) {
  struct Switch {
    const char* item;
    const char* other;  // the allowed word beside "False"
  };
  std::vector<Switch> switches = {{"StatusMessages", "OnPoll"}};
  if (std::string(GetParam().channel).find("CANFD") != std::string::npos)
    switches.push_back({"TxSelfAcknowledge", "True"});
  const std::string refused[] = {"bogus", "NaN", "", "1", std::string(100000, 'x')};
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.item);
    ASSERT_EQ(get(s.item), "False");
    // Any case of an allowed word.
    std::string upper = s.other;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(setText(GetParam().channel, s.item, upper), ERR_NONE);
    EXPECT_EQ(get(s.item), s.other);
    for (const std::string& value : refused) {
      EXPECT_EQ(setText(GetParam().channel, s.item, value), ERR_INVALID_VALUE) << value.substr(0, 20);
      EXPECT_EQ(get(s.item), s.other) << value.substr(0, 20);
    }
    EXPECT_EQ(setText(GetParam().channel, s.item, "false"), ERR_NONE);
    EXPECT_EQ(get(s.item), "False");
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, CanSwitchItems, ::testing::ValuesIn(kBoards), PrintedCaseName());

}  // namespace
}  // namespace korva_host
