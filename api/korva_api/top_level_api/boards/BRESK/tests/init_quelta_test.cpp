// The bring-up of the Bresk I/O modules and their common-mode trim on the
// recording I2C transport: the start-up block in register space 4, per
// channel the front-end direction and the trim behind the channel's port,
// then the module expander; a port that cannot be selected; the trim's
// tuning texts.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "ChannelUpdateAI_BRESK.h"
#include "ChannelUpdaterBresk.h"
#include "InitQuelta.h"
#include "KorvaBoardMgr.h"
#include "KorvaIoctl.h"
#include "TrimCommands.h"
#include "bring_up_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace board_init_test {
namespace {

class InitQueltaTest : public TransportBringUpFixture {
 protected:
  void SetUp() override {
    TransportBringUpFixture::SetUp();
    channels(4);
    ASSERT_NO_FATAL_FAILURE(describeUpdaters("<ResCmrUpdateType>ResCmrUpdate_BRESK</ResCmrUpdateType>"));
  }
  static void channels(std::uint32_t count) {
    g_boardProps[0].FeatureInfo.Declared.AI = count;
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = count;
  }
  // The channels' "DividerResTuning/ID0" texts in the base EEPROM; an
  // empty text leaves the channel's node out.
  static void tunings(const std::vector<std::string>& texts) {
    std::string channels;
    for (std::size_t c = 0; c < texts.size(); ++c)
      channels += texts[c].empty()
                      ? fmt::format("<AI{0}/>", c)
                      : fmt::format("<AI{0}><DividerResTuning><ID0>{1}</ID0></DividerResTuning></AI{0}>", c, texts[c]);
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(document->load_string(("<BaseEEPROM><BaseCal>" + channels + "</BaseCal></BaseEEPROM>").c_str()));
    BoardFacetAccess& facets = *getBoardMgr().partAt<BoardFacetAccess>(0);
    facets.setBaseE2PromXML(document, 0);
    facets.refreshCalNodes();
  }
  // The transport calls in the words of the module: "select 0xE2/1",
  // "deselect 0xE0", "front end <- 0x00" (direction), "trim 64", "module
  // <- 0x00" (direction).
  std::vector<std::string> steps() const {
    static const std::regex mux(R"(writeByte\((112|113),0x1,0x([0-9A-F]{2})\))");
    static const std::regex chip(R"(writeCommandByte\((32|33|46),0x1,0x([0-9A-F]{2}),0x([0-9A-F]{2})\))");
    std::vector<std::string> out;
    for (const std::string& call : transport->calls) {
      std::smatch m;
      if (std::regex_match(call, m, mux)) {
        const std::string address = m[1] == "112" ? "0xE0" : "0xE2";
        const int mask = std::stoi(m[2].str(), nullptr, 16);
        out.push_back(mask == 0 ? "deselect " + address
                                : fmt::format("select {}/{}", address,
                                              mask == 1   ? 0
                                              : mask == 2 ? 1
                                              : mask == 4 ? 2
                                                          : 3));
      } else if (std::regex_match(call, m, chip)) {
        const int value = std::stoi(m[3].str(), nullptr, 16);
        if (m[1] == "46")
          out.push_back(fmt::format("trim {}", value));
        else
          out.push_back(fmt::format("{} {} <- 0x{:02X}", m[1] == "32" ? "front end" : "module",
                                    m[2] == "03" ? "direction" : "output", value));
      } else {
        out.push_back(call);
      }
    }
    return out;
  }
  // The register-space 4 writes the driver received, in order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> startUpWrites() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
    for (const korva_test::RecordedRequest& r : boards[0]->requests())
      if (r.code == KORVA_BAR_SET && r.input.u32(8) == 4) writes.emplace_back(r.input.u32(12), r.input.u32(16));
    return writes;
  }
};

std::vector<std::string> channelSteps(int channel, int trim) {
  const std::string port = fmt::format("select {}/{}", channel < 4 ? "0xE0" : "0xE2", channel % 4);
  const std::string deselect = channel < 4 ? "deselect 0xE0" : "deselect 0xE2";
  return {port, "front end direction <- 0x00", port, fmt::format("trim {}", trim), deselect, deselect};
}

// The block lies outside the register spaces the access layer (and its
// driver model) serves: each of the eight writes reaches the driver, each
// refusal is one warning, and the bring-up goes on.
TEST_F(InitQueltaTest, TheStartUpBlockThenEveryChannelThenTheModuleExpander) {
  channels(8);
  ASSERT_NO_FATAL_FAILURE(tunings({"10", "", "127", "0", "64", "1", "100", "33"}));
  korva_test::CapturedDevLog log(LogOnWarning);
  EXPECT_EQ(initQuelta(0), 0);
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> block{
      {0x002, 1}, {0x011, 0x20}, {0x012, 2}, {0x01E, 0xAA}, {0x102, 1}, {0x111, 0x20}, {0x112, 2}, {0x11E, 0xAA}};
  EXPECT_EQ(startUpWrites(), block);
  int warnings = 0;
  for (const korva_test::LogRecord& r : log.recordsAt(SpdLevel::warn))
    warnings += r.text.find("start-up register 4/") != std::string::npos;
  EXPECT_EQ(warnings, 8) << log.all();
  std::vector<std::string> expected;
  const int trims[] = {10, 64, 127, 0, 64, 1, 100, 33};
  for (int c = 0; c < 8; ++c) {
    const std::vector<std::string> one = channelSteps(c, trims[c]);
    expected.insert(expected.end(), one.begin(), one.end());
  }
  expected.push_back("module direction <- 0x00");
  EXPECT_EQ(steps(), expected);
}

// Four channels: only the multiplexer at 0xE0. A refused direction write
// skips its channel's trim; a port that cannot be selected skips its
// channel with 12121212; the module expander comes last all the same.
TEST_F(InitQueltaTest, AFailedChannelIsSkippedAndTheOthersAreSet) {
  // Calls: AI0 select, direction, deselect; AI1 select, direction, the
  // trim's select, trim and deselect, deselect; AI2 select, deselect; ...
  std::deque<int> results(18, 0);
  results[1] = ERR_INTERNAL_ERROR;  // AI0's direction
  results[9] = ERR_INTERNAL_ERROR;  // AI2's select
  transport->results = results;
  EXPECT_EQ(initQuelta(0), param_update::traits::bresk::kMuxSelectFailed);
  std::vector<std::string> expected{"select 0xE0/0", "front end direction <- 0x00", "deselect 0xE0"};
  const std::vector<std::string> one = channelSteps(1, 64);
  expected.insert(expected.end(), one.begin(), one.end());
  expected.insert(expected.end(), {"select 0xE0/2", "deselect 0xE0"});
  const std::vector<std::string> three = channelSteps(3, 64);
  expected.insert(expected.end(), three.begin(), three.end());
  expected.push_back("module direction <- 0x00");
  EXPECT_EQ(steps(), expected);
}

// The tuning text: empty 64, clamped with -124111, and a text that is no
// number 64 with 100010 for its channel while the others are trimmed.
TEST_F(InitQueltaTest, TheTrimTakesTheTuningTextWithinSevenBits) {
  const struct Case {
    const char* text;
    int trim;
    int result;
  } cases[] = {
      {"", 64, 0},
      {"200", 127, WARNING_AI_CAL_CMR_ADJUSTED},
      {"-3", 0, WARNING_AI_CAL_CMR_ADJUSTED},
      {"abc", 64, ERR_INTERNAL_ERROR},
      {"90", 90, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_NO_FATAL_FAILURE(tunings({"5", c.text, "7"}));
    transport->calls.clear();
    EXPECT_EQ(CmdUpdateResCMR(0, 0, 100000), c.result);
    std::vector<std::string> trims;
    for (const std::string& s : steps())
      if (s.starts_with("trim ")) trims.push_back(s);
    EXPECT_EQ(trims, (std::vector<std::string>{"trim 5", fmt::format("trim {}", c.trim), "trim 7", "trim 64"}));
  }
}

// The module expander routes the external reference: 1 while a channel
// takes it; a refused write is reported.
TEST_F(InitQueltaTest, TheModuleExpanderFollowsTheExternalReference) {
  paramupdateai::ChannelUpdateAI_BRESK updater(0);
  for (int c = 0; c < 4; ++c) g_boardProps[0].AiChnProp[c].InputType = 2;
  g_boardProps[0].AiChnProp[3].InputType = 33;
  EXPECT_EQ(updater.finalizeUpdate(), 0);
  g_boardProps[0].AiChnProp[3].InputType = 2;
  EXPECT_EQ(updater.finalizeUpdate(), 0);
  EXPECT_EQ(steps(), (std::vector<std::string>{"module output <- 0x01", "module output <- 0x00"}));
  transport->results = {ERR_INTERNAL_ERROR};
  EXPECT_EQ(updater.finalizeUpdate(), ERR_INTERNAL_ERROR);
}

TEST(BreskMultiplexers, TwoMultiplexersOfFourPortsOnBusOne) {
  const struct Case {
    int channel;
    std::uint8_t address;
    int port;
  } cases[] = {{0, 0xE0, 0}, {3, 0xE0, 3}, {4, 0xE2, 0}, {5, 0xE2, 1}, {7, 0xE2, 3}};
  for (const Case& c : cases) {
    const param_update::traits::bresk::MuxSelection s = param_update::traits::bresk::channelMuxSelection(c.channel);
    EXPECT_EQ(s.muxAddress, c.address) << c.channel;
    EXPECT_EQ(s.muxChannel, c.port) << c.channel;
    EXPECT_EQ(s.bus, 1) << c.channel;
  }
}

}  // namespace
}  // namespace board_init_test
