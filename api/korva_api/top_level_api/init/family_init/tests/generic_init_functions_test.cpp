// The init functions without a family folder on a recording board: the HV
// boards' shift-register words and control bit, the Avalon development
// board's hand-over and the function that does nothing.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "FamilyInitSteps.h"
#include "InitFunctionTable.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

constexpr std::uint32_t kShiftData = 0x200;
constexpr std::uint32_t kControl = 0x7C;

int g_powerCalls = 0;
int answeringPowerInit(int board) {
  ++g_powerCalls;
  return board == 0 ? -7 : ERR_SET_VALUE;
}

class GenericInitTest : public BringUpFixture {
 protected:
  void TearDown() override {
    (void)board_init::registerInitFunction("initKorva_43xx_Power", nullptr);
    BringUpFixture::TearDown();
  }
};

// A clock under which the shift-register master finishes its transfer at
// every pause: its start (busy) bit clears.
class FinishingShiftMaster final : public korva::IfWaitClock {
 public:
  explicit FinishingShiftMaster(korva_test::KorvaBoardModel& board) : board_(board) { korva::setWaitClock(this); }
  ~FinishingShiftMaster() override { korva::setWaitClock(nullptr); }
  std::int64_t nowNs() override { return now_; }
  void sleepMs(std::uint32_t ms) override {
    sleeps.push_back(ms);
    now_ += std::int64_t{ms} * 1000000;
    board_.setReg(1, 0x204, board_.reg(1, 0x204) & ~(1u << 28));
  }
  void yield() override {}
  std::vector<std::uint32_t> sleeps;

 private:
  korva_test::KorvaBoardModel& board_;
  std::int64_t now_ = 0;
};

TEST_F(GenericInitTest, HvSendsTheControlWordToAllChannelsInsideTheControlBit) {
  const struct Case {
    std::uint32_t channels;
    std::vector<std::uint32_t> words;
  } cases[] = {
      {3, {0x14, 0x34}},
      // Without channels nothing was set, so nothing is sent.
      {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    boards[0]->clearRequests();
    bus->clear();
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = c.channels;
    for (auto& entry : g_boardProps[0].UpdateState.AiChannel) entry.FamilyState = 0xABCD;
    FinishingShiftMaster master(*boards[0]);
    EXPECT_EQ(initKorva_HV(0), 0);
    EXPECT_EQ(master.sleeps, c.words.empty() ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{2});
    EXPECT_EQ(bus->log(), kLm73) << "the LM73 step";
    EXPECT_EQ(bar1Writes(kControl), (std::vector<std::uint32_t>{0x20, 0x00}));
    EXPECT_EQ(bar1Writes(kShiftData), c.words);
    for (std::uint32_t ch = 0; ch < 32; ++ch)
      EXPECT_EQ(g_boardProps[0].UpdateState.AiChannel[ch].FamilyState, ch < c.channels ? 0x14u : 0xABCDu) << ch;
  }
}

TEST_F(GenericInitTest, HvAndMinimalTouchNothingTheyShouldNot) {
  const struct Case {
    const char* name;
    int (*function)(int);
    int board;
    int result;
  } cases[] = {
      {"HV beyond the virtual board", &initKorva_HV, 129, ERR_BOARD_NOT_FOUND},
      {"HV below board 0", &initKorva_HV, -1, ERR_BOARD_NOT_FOUND},
      {"Minimal", &initKorva_Minimal, 0, 0},
      {"Minimal on any index", &initKorva_Minimal, 500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boards[0]->clearRequests();
    bus->clear();
    korva_test::CapturedDevLog log(LogFuncCalls);
    EXPECT_EQ(c.function(c.board), c.result);
    EXPECT_TRUE(boards[0]->requests().empty());
    EXPECT_EQ(bus->log(), "");
    if (c.function == &initKorva_HV) {
      EXPECT_EQ(log.all(), "") << "no trace either";
    } else {
      EXPECT_NE(log.all().find("Call\n"), std::string::npos) << "the call record\n" << log.all();
    }
  }
}

TEST_F(GenericInitTest, TheAvalonBoardAnswersWhatThePowerFamilyAnswers) {
  EXPECT_EQ(initKorva_Avalon_Dev(0), ERR_FUNCTION_NOT_IMPLEMENTED) << "the family is not registered";
  ASSERT_TRUE(board_init::registerInitFunction("initKorva_43xx_Power", &answeringPowerInit));
  g_powerCalls = 0;
  EXPECT_EQ(initKorva_Avalon_Dev(0), -7);
  EXPECT_EQ(initKorva_Avalon_Dev(3), ERR_SET_VALUE);
  EXPECT_EQ(g_powerCalls, 2);
}

TEST_F(GenericInitTest, TheGenericFunctionsAreInTheTableByName) {
  family_init::registerGenericInitFunctions();
  EXPECT_EQ(board_init::getInitFunc("INITKORVA_MINIMAL")(0), 0);
  EXPECT_EQ(board_init::getInitFunc("initKorva_HV")(129), ERR_BOARD_NOT_FOUND);
  for (const char* name : {"initKorva_HV", "initKorva_Avalon_Dev", "initKorva_Minimal"})
    (void)board_init::registerInitFunction(name, nullptr);
}

}  // namespace
}  // namespace board_init_test
