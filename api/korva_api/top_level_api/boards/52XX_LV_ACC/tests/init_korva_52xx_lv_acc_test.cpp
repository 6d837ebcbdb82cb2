// The bring-up of the 52xx LV ACC boards on a recording bus: per channel the
// all-outputs direction and the word 0x3, one 20 ms pause, then the word
// 0x020008 and the divider trim from the base EEPROM, then one pulse of
// BAR1 0x08 bit 0; a branch that cannot be selected and an AI updater of
// another family.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "BoardInit52xxLvAcc.h"
#include "BoardProp.h"
#include "DeviceUpdater52xxLvAcc.h"
#include "KorvaBoardMgr.h"
#include "bring_up_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace board_init_test {
namespace {

constexpr int kChannels = 6;
constexpr int kSelectFailed = 12121212;

class InitKorva52xxLvAccTest : public TransportBringUpFixture {
 protected:
  void SetUp() override {
    TransportBringUpFixture::SetUp();
    g_boardProps[0].FeatureInfo.Declared.AI = kChannels;
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = kChannels;
    recordPauses = true;
    ASSERT_NO_FATAL_FAILURE(
        describeUpdaters("<AiUpdateType>AiUpdate_52xx_LV_ACC</AiUpdateType>"
                         "<CtrimmUpdateType>CtrimmUpdate_52XX_LV_ACC</CtrimmUpdateType>"));
    // The trim's read of every channel answers the bring-up word.
    for (int c = 0; c < kChannels; ++c) bus->reads.insert(bus->reads.end(), {0x08, 0x00, 0x02});
  }
  // AI0's "DividerCapTuning/ID0" in the base EEPROM.
  static void trimOfAI0(const char* text) {
    auto document = std::make_shared<pugi::xml_document>();
    const std::string xml = fmt::format(
        "<BaseEEPROM><BaseCal><AI0><DividerCapTuning><ID0>{}</ID0></DividerCapTuning></AI0></BaseCal>"
        "</BaseEEPROM>",
        text);
    ASSERT_TRUE(document->load_string(xml.c_str()));
    BoardFacetAccess& facets = *getBoardMgr().partAt<BoardFacetAccess>(0);
    facets.setBaseE2PromXML(document, 0);
    facets.refreshCalNodes();
  }
  // The events reduced to the expander's direction and output writes, the
  // pauses and the branch selections ("select 0xE2/1", "deselect").
  std::vector<std::string> steps() {
    flush();
    static const std::regex select(R"(writeByte\((112|113),0x40000,0x0([0-9A-F])\))");
    std::vector<std::string> out;
    for (const std::string& e : events) {
      std::smatch m;
      if (std::regex_match(e, m, select)) {
        const int mask = std::stoi(m[2].str(), nullptr, 16);
        out.push_back(mask == 0 ? "deselect"
                                : fmt::format("select {}/{}", m[1] == "112" ? "0xE0" : "0xE2",
                                              mask == 1   ? 0
                                              : mask == 2 ? 1
                                              : mask == 4 ? 2
                                                          : 3));
      } else if (e.starts_with("S ")) {
        // One completed write a step; reads and refused attempts are left out.
        for (std::size_t at = 0; at != std::string::npos;) {
          const std::size_t stop = e.find(" P", at);
          const std::size_t end = stop == std::string::npos ? e.size() : stop + 2;
          const std::string transfer = e.substr(at, end - at);
          if (stop != std::string::npos && transfer.find(" S 45") == std::string::npos) out.push_back(transfer);
          at = e.find_first_not_of(' ', end);
        }
      } else if (e.ends_with(" ms")) {
        out.push_back(e);
      }
    }
    return out;
  }
};

std::string branch(int channel) { return fmt::format("select {}/{}", channel < 4 ? "0xE0" : "0xE2", channel % 4); }
std::string word(std::uint32_t w) {
  return fmt::format("S 44 84 {:02X} {:02X} {:02X} P", w & 0xFF, w >> 8 & 0xFF, w >> 16 & 0xFF);
}
const std::string kAllOutputs = "S 44 8C 00 00 00 P";

TEST_F(InitKorva52xxLvAccTest, EveryChannelTwoPhasesAPauseTheTrimAndOnePulse) {
  ASSERT_EQ(init_Korva3_52xx_LV_ACC(0), 0);
  std::vector<std::string> expected;
  for (int c = 0; c < kChannels; ++c) {
    expected.push_back(branch(c));
    expected.push_back(kAllOutputs);
    expected.push_back(word(0x3));
    expected.push_back("deselect");
  }
  const std::vector<std::string> got = steps();
  std::vector<std::string> afterPause;
  bool paused = false;
  std::vector<std::string> before;
  for (const std::string& s : got) {
    if (s == "20 ms" && !paused) {
      paused = true;
      continue;
    }
    if (s.ends_with(" ms")) continue;  // the bring-up register's 75 ms
    (paused ? afterPause : before).push_back(s);
  }
  EXPECT_EQ(before, expected);
  EXPECT_EQ(std::count(got.begin(), got.end(), "20 ms"), 1);
  expected.clear();
  for (int c = 0; c < kChannels; ++c) {
    expected.push_back(branch(c));
    expected.push_back(kAllOutputs);
    expected.push_back(word(0x020008));
    expected.push_back(branch(c));
    expected.push_back(word(0x020708));
    expected.push_back("deselect");
    expected.push_back("deselect");
  }
  EXPECT_EQ(afterPause, expected);
  EXPECT_EQ(bar1Writes(0x08), (std::vector<std::uint32_t>{1, 0})) << "one pulse of bit 0";
  EXPECT_EQ(bar1Writes(0x140), (std::vector<std::uint32_t>{0x00100000}));
}

TEST_F(InitKorva52xxLvAccTest, TheTrimComesFromTheBaseEEPROMWithinFourBits) {
  const struct Case {
    const char* text;
    int result;
    std::uint32_t word;
  } cases[] = {{"9", 0, 0x020908}, {"20", WARNING_AI_CAL_HF_TUNE_ADJUSTED, 0x020F08}, {"", 0, 0x020708}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_NO_FATAL_FAILURE(trimOfAI0(c.text));
    events.clear();
    bus->reads.assign({0x08, 0x00, 0x02});
    for (int ch = 1; ch < kChannels; ++ch) bus->reads.insert(bus->reads.end(), {0x08, 0x00, 0x02});
    EXPECT_EQ(init_Korva3_52xx_LV_ACC(0), c.result);
    const std::vector<std::string> got = steps();
    std::vector<std::string> trims;
    for (std::size_t i = 1; i < got.size(); ++i)
      if (got[i - 1] == branch(0) && got[i].starts_with("S 44 84 ")) trims.push_back(got[i]);
    ASSERT_FALSE(trims.empty());
    EXPECT_EQ(trims.back(), word(c.word));
  }
}

// The failed branch adds 12121212; the other channels are set up and the
// pulse comes all the same.
TEST_F(InitKorva52xxLvAccTest, ABranchThatCannotBeSelectedLeavesTheOthersSet) {
  // Transport calls per channel: select, deselect in the first phase;
  // select, the trim's select and deselect, deselect in the second.
  std::deque<int> results(2 * kChannels + 4 * kChannels, 0);
  results[2 * 2] = ERR_INTERNAL_ERROR;
  results[2 * kChannels + 4 * 2] = ERR_INTERNAL_ERROR;
  transport->results = results;
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(init_Korva3_52xx_LV_ACC(0), kSelectFailed);
  const std::vector<std::string> got = steps();
  int firstWords = 0;
  int trims = 0;
  for (const std::string& s : got) {
    firstWords += s == word(0x3);
    trims += s == word(0x020708);
  }
  EXPECT_EQ(firstWords, kChannels - 1);
  EXPECT_EQ(trims, kChannels - 1);
  EXPECT_EQ(bar1Writes(0x08), (std::vector<std::uint32_t>{1, 0}));
  EXPECT_NE(log.all().find("ERROR_NOT_KNOWN"), std::string::npos) << log.all();
}

// Another family's updater would leave every front end unset while the
// board reported itself ready.
TEST_F(InitKorva52xxLvAccTest, AnUpdaterOfAnotherFamilyIsRefusedByName) {
  ASSERT_NO_FATAL_FAILURE(describeUpdaters("<AiUpdateType>AiUpdate_43xx_ACC</AiUpdateType>"));
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(init_Korva3_52xx_LV_ACC(0), ERR_INTERNAL_ERROR);
  EXPECT_NE(log.all().find("AiUpdate_43xx_ACC"), std::string::npos) << log.all();
  const std::vector<std::string> got = steps();
  EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](const std::string& s) { return s.ends_with(" ms"); }))
      << "no chip reached";
  EXPECT_EQ(bar1Writes(0x140), (std::vector<std::uint32_t>{0x00100000}));
}

// The chip writers behind a branch: a modifier's error does not keep the
// word from the chip; without the chip's word nothing is written (no relay
// switched by a guessed word), and the branch is deselected either way; a
// branch that cannot be selected gets no DAC code.
TEST_F(InitKorva52xxLvAccTest, TheChipWritersOnTheirBranch) {
  const device_update::DeviceUpdater_52XX_LV_ACC updater(0);
  const device_update::MuxSelection ai5{0xE2, 0x40000, 1};
  bus->reads.assign({0x01, 0x02, 0x03});
  EXPECT_EQ(updater.updateTCA6424(
                ai5,
                [](device_update::FrontEndControlWord& word) {
                  word.set(20);
                  return ERROR_AI_RANGE_NOT_VALID;
                },
                false),
            ERROR_AI_RANGE_NOT_VALID);
  EXPECT_EQ(steps(), (std::vector<std::string>{"select 0xE2/1", word(0x130201), "deselect"}));

  events.clear();
  bool modified = false;
  bus->refuse = [](const i2c_test::BusByte& b) { return b.start && b.byte == 0x45; };
  EXPECT_GT(updater.updateTCA6424(
                ai5,
                [&](device_update::FrontEndControlWord&) {
                  modified = true;
                  return 0;
                },
                false),
            0);
  EXPECT_FALSE(modified);
  EXPECT_EQ(steps(), (std::vector<std::string>{"select 0xE2/1", "deselect"}));

  events.clear();
  bus->refuse = nullptr;
  transport->results = {ERR_INTERNAL_ERROR};
  EXPECT_EQ(updater.updateMCP4725(ai5, 0x123), ERR_INTERNAL_ERROR);
  flush();
  EXPECT_EQ(bus->log().find("S C0"), std::string::npos) << bus->log();
}

}  // namespace
}  // namespace board_init_test
