// The 5212 dACC front-end switching around a TEDS access on a recording
// bus: the TEDS word and the word back (by the half the AI updater used
// last), the wait between the two writes of each, the common expander's
// line bit, and what a failed read leaves alone.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "KorvaBackends.h"
#include "TEDSHWAccess_5212dacc.h"
#include "i2c_bus_fixture.h"

namespace {

using i2c_test::BusByte;

// A write of the common expander's output register, not the command byte
// that starts its read.
bool writesCommonExpander(const std::string& log) {
  return std::regex_search(log, std::regex("S 74 01 [0-9A-F]{2} P"));
}

// Channel 2's PCA9535 answers at 0x44/0x45, the common PCA9554 (address
// pins 2) at 0x74/0x75; both on the base-board bus.
constexpr char kReadFrontEnd[] = "S 44 00 P S 45 ";
constexpr char kReadCommon[] = "S 74 01 P S 75 ";

class TedsFrontEnd5212dAcc : public i2c_test::I2CBusFixture {
 protected:
  void SetUp() override {
    I2CBusFixture::SetUp();
    // Every START is stamped with the manual clock: the waits show between
    // the transfers.
    bus->refuse = [this](const BusByte& b) {
      if (b.start) starts += std::to_string(clock.elapsedMs()) + " ";
      return refuse && refuse(b);
    };
  }
  // The front end answers `word`, the common expander `common`.
  void answer(std::uint16_t word, std::uint8_t common) {
    bus->reads = {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8), common};
  }
  void fresh() {
    bus->clear();
    starts.clear();
    clock.now = 0;
  }
  static std::string hex(std::uint16_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X", word & 0xFF, word >> 8);
    return text;
  }
  static std::string hexByte(std::uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
  }
  static std::string frontEndWrite(std::uint16_t word) { return "S 44 02 " + hex(word) + " P"; }

  teds::TEDSHWAccess_5212dacc access;
  std::function<bool(const BusByte&)> refuse;
  std::string starts;
};

TEST_F(TedsFrontEnd5212dAcc, TheNameChoosesTheAccessOnTheBaseBoardBus) {
  const auto made = backendFactories().tedsHWAccess.create(0, true, "Teds_5212_DACC");
  ASSERT_NE(std::dynamic_pointer_cast<teds::TEDSHWAccess_5212dacc>(made), nullptr);
  EXPECT_EQ(made->getDS2482Address(0, 5), std::make_pair(0x30, 0x4000000));
}

TEST_F(TedsFrontEnd5212dAcc, PreparingSwitchesToTheTedsWordInTwoSteps) {
  struct Case {
    std::uint16_t saved;
    std::uint8_t common;
    std::uint16_t first, second;  // (saved & 0xDC92) | 0x1092, then | bit 13 as saved
    std::uint8_t commonWritten;   // bit 6 cleared
  };
  const Case cases[] = {
      {0x2345, 0xFF, 0x1092, 0x3092, 0xBF},
      // Bits 10, 11, 14 and 15 kept, bit 12 of the saved word does not
      // carry into the second write's bit 13.
      {0xFFFF, 0x40, 0xDC92, 0xFC92, 0x00},
      {0x0000, 0x00, 0x1092, 0x1092, 0x00},
      {0x1C00, 0x3F, 0x1C92, 0x1C92, 0x3F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.saved));
    fresh();
    answer(c.saved, c.common);
    EXPECT_EQ(access.prepareHardware(0, 2), 0);
    char common[32];
    std::snprintf(common, sizeof common, "S 74 01 %02X P", c.commonWritten);
    EXPECT_EQ(bus->log(), std::string(kReadFrontEnd) + "r" + hex(c.saved).substr(0, 2) + " r" + hex(c.saved).substr(3) +
                              " P " + frontEndWrite(c.first) + " " + frontEndWrite(c.second) + " " + kReadCommon + "r" +
                              hexByte(c.common) + " P " + common);
    EXPECT_EQ(starts, "0 0 0 5 5 5 5 ") << "5 ms between the two front-end words";
  }
}

TEST_F(TedsFrontEnd5212dAcc, RestoringConnectsTheLastHalfFirst) {
  struct Case {
    std::uint16_t saved;
    std::uint32_t lastWord;  // the AI updater's last front-end word
    std::uint16_t first;     // bit 12 (low half) or 13 (high half) | (saved & 0xCFFF)
  };
  const Case cases[] = {
      {0x2345, 0x1234, 0x1345},
      {0x1345, 0x12345, 0x2345},
      {0x3FFF, 0xFFFF, 0x1FFF},
      {0x0000, 0x10000, 0x2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.saved));
    fresh();
    answer(c.saved, 0x00);
    ASSERT_EQ(access.prepareHardware(0, 2), 0);
    g_boardProps[0].UpdateState.AiChannel[2].FamilyState = c.lastWord;
    fresh();
    bus->reads = {0x3F};
    EXPECT_EQ(access.restoreHardware(0, 2), 0);
    EXPECT_EQ(bus->log(),
              frontEndWrite(c.first) + " " + frontEndWrite(c.saved) + " " + kReadCommon + "r3F P S 74 01 7F P");
    EXPECT_EQ(starts, "0 5 5 5 5 ");
  }
  g_boardProps[0].UpdateState.AiChannel[2].FamilyState = 0;
}

TEST_F(TedsFrontEnd5212dAcc, AFailedReadLeavesItsChipAlone) {
  // The front end does not answer its read: neither the TEDS word nor,
  // later, a word 0 reaches it; the common expander is switched all the
  // same.
  refuse = [](const BusByte& b) { return b.start && b.byte == 0x45; };
  fresh();
  bus->reads = {0xFF};
  EXPECT_EQ(access.prepareHardware(0, 2), ERR_INTERNAL_ERROR);
  EXPECT_EQ(bus->log().find("S 44 02"), std::string::npos) << bus->log();
  EXPECT_NE(bus->log().find("S 74 01 BF P"), std::string::npos) << bus->log();
  refuse = nullptr;
  fresh();
  bus->reads = {0xBF};
  EXPECT_EQ(access.restoreHardware(0, 2), ERR_INTERNAL_ERROR);
  EXPECT_EQ(bus->log(), std::string(kReadCommon) + "rBF P S 74 01 FF P");

  // The common expander does not answer: no byte of its own invention is
  // written, the front end is switched.
  refuse = [](const BusByte& b) { return b.start && b.byte == 0x75; };
  fresh();
  answer(0x2345, 0x00);
  EXPECT_EQ(access.prepareHardware(0, 2), ERR_INTERNAL_ERROR);
  EXPECT_NE(bus->log().find(frontEndWrite(0x3092)), std::string::npos) << bus->log();
  EXPECT_FALSE(writesCommonExpander(bus->log())) << bus->log();
  fresh();
  EXPECT_EQ(access.restoreHardware(0, 2), ERR_INTERNAL_ERROR);
  EXPECT_NE(bus->log().find(frontEndWrite(0x2345)), std::string::npos) << bus->log();
}

TEST_F(TedsFrontEnd5212dAcc, OnlyThePreparedChannelIsRestored) {
  fresh();
  answer(0x2345, 0x00);
  ASSERT_EQ(access.prepareHardware(0, 2), 0);
  // Channel 3's front end would get channel 2's word.
  fresh();
  bus->reads = {0x00};
  EXPECT_EQ(access.restoreHardware(0, 3), ERR_INTERNAL_ERROR);
  EXPECT_EQ(bus->log(), std::string(kReadCommon) + "r00 P S 74 01 40 P");

  // No front end beyond channel 7: nothing sent.
  for (std::uint32_t channel : {8u, 0xFFFFFFFFu}) {
    fresh();
    EXPECT_EQ(access.prepareHardware(0, channel), ERR_AI_CHANNEL_NOT_VALID);
    EXPECT_EQ(access.restoreHardware(0, channel), ERR_AI_CHANNEL_NOT_VALID);
    EXPECT_EQ(bus->log(), "");
  }
}

}  // namespace
