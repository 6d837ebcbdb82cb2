// The settings map: fixed keys, case-insensitive lookup, truth words,
// integer parsing, and readers racing a writer.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "KorvaConfig.h"

namespace {

class KorvaConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { KorvaConfig::releaseInstance(); }
  void TearDown() override { KorvaConfig::releaseInstance(); }
  KorvaConfig& config() { return KorvaConfig::getInstance(); }
};

TEST_F(KorvaConfigTest, EighteenFixedKeysInCaseInsensitiveOrder) {
  auto entries = config().entries();
  ASSERT_EQ(entries.size(), 18u);
  EXPECT_EQ(entries.front().key, "asserts/silent");
  EXPECT_EQ(entries.back().key, "xml/configresultdocumentverbose");
  EXPECT_EQ(config().getValue("SIMULATION/MODE"), "SIMMODE_NORMAL");
  EXPECT_EQ(config().getValue("i2c_sim/limit_speed"), "true");
  EXPECT_EQ(config().getInt("korva_67xx_ao/fgen_lut_length"), 65536);
  EXPECT_GE(config().getInt("thread/poolsize"), 1);
}

TEST_F(KorvaConfigTest, TruthWordsAreWholeTextsInAnyCase) {
  struct Case {
    const char* value;
    bool expected;
  } cases[] = {{"Yes", true},   {"TRUE", true},  {"1", true}, {"on", true},   {"2", false},
               {" yes", false}, {"yes ", false}, {"", false}, {"off", false}, {"y", false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(config().setValue("thread/enabled", c.value));
    EXPECT_EQ(config().isTrue("THREAD/ENABLED"), c.expected) << '"' << c.value << '"';
  }
  EXPECT_FALSE(config().isTrue("no/such/key"));
}

// A key handed over as a view is the view's characters only: a longer text
// behind it, or a shorter or longer key sharing its start, is another key.
TEST_F(KorvaConfigTest, KeysGivenAsViewsAreTheirCharactersOnly) {
  ASSERT_TRUE(config().setValue(std::string_view("Thread/Enabled/more").substr(0, 14), "on"));
  EXPECT_EQ(config().getValue("thread/enabled"), "on");
  const std::string_view inLongerText = std::string_view("i2c_sim/LIMIT_SPEEDxyz").substr(0, 19);
  EXPECT_TRUE(config().isTrue(inLongerText));
  EXPECT_TRUE(config().hasKey(inLongerText));
  EXPECT_FALSE(config().hasKey("thread/enable"));
  EXPECT_FALSE(config().hasKey("thread/enabledx"));
  EXPECT_FALSE(config().setValue("thread/enable", "off"));
  EXPECT_EQ(config().getInt(std::string_view("thread/poolsize/x").substr(0, 15)), config().getInt("thread/poolsize"));
  // Keys far longer than any setting's are simply not there.
  const std::string longKey = "i2c_sim/limit_speed" + std::string(300, 'X');
  EXPECT_FALSE(config().hasKey(longKey));
  EXPECT_FALSE(config().isTrue(longKey));
  EXPECT_FALSE(config().setValue(longKey, "true"));
  EXPECT_EQ(config().getValue(longKey), "");
}

TEST_F(KorvaConfigTest, IntegersAreWholeDecimalTexts) {
  struct Case {
    const char* value;
    bool ok;
    int expected;
  } cases[] = {{"-3", true, -3},
               {"+7", true, 7},
               {"2147483647", true, 2147483647},
               {"-2147483648", true, INT32_MIN},
               {"4x", false, 0},
               {"", false, 0},
               {" 4", false, 0},
               {"1.5", false, 0},
               {"2147483648", false, 0},
               {"+-1", false, 0},
               {"+", false, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(config().setValue("thread/poolsize", c.value));
    if (c.ok)
      EXPECT_EQ(config().getInt("thread/poolsize"), c.expected) << c.value;
    else
      EXPECT_THROW(config().getInt("thread/poolsize"), std::invalid_argument) << c.value;
  }
  EXPECT_EQ(config().getInt("no/such/key"), 0);
}

TEST_F(KorvaConfigTest, OnlyExistingKeysChangeAndReleaseRestoresDefaults) {
  EXPECT_TRUE(config().setValue("thread/Enabled", "yes"));
  EXPECT_EQ(config().getValue("thread/enabled"), "yes");
  EXPECT_FALSE(config().setValue("thread/count", "4"));
  EXPECT_FALSE(config().hasKey("thread/count"));
  EXPECT_EQ(config().entries().size(), 18u);

  EXPECT_TRUE(config().setValue("simulation/mode", "SIMMODE_FORCE"));
  KorvaConfig::releaseInstance();
  EXPECT_EQ(config().getValue("simulation/mode"), "SIMMODE_NORMAL");
}

// A reader that keeps a value reads it again when the count has moved: on
// every accepted change and on the release, never on a refused change.
TEST_F(KorvaConfigTest, TheChangeCountMovesWithEveryChangeOfAValue) {
  config();
  std::uint64_t seen = KorvaConfig::changeCount();
  EXPECT_NE(seen, 0u);
  const auto moved = [&seen] {
    const std::uint64_t now = KorvaConfig::changeCount();
    const bool changed = now != seen;
    seen = now;
    return changed;
  };
  EXPECT_TRUE(config().setValue("i2c_sim/limit_speed", "false"));
  EXPECT_TRUE(moved());
  EXPECT_FALSE(config().setValue("no/such/key", "1"));
  EXPECT_FALSE(moved());
  config().isTrue("i2c_sim/limit_speed");
  EXPECT_FALSE(moved());
  KorvaConfig::releaseInstance();
  EXPECT_TRUE(moved());
}

// A reader on another thread that keeps a value by the count, as the
// simulated bus does, holds the last value written once the writer stops.
TEST_F(KorvaConfigTest, AReaderKeepingAValueByTheCountEndsOnTheLastValue) {
  config();
  std::atomic<bool> stop{false};
  std::atomic<int> kept{-1};
  std::thread reader([&] {
    std::uint64_t seen = 0;
    bool value = false;
    const auto follow = [&] {
      const std::uint64_t changes = KorvaConfig::changeCount();
      if (changes != seen) {
        value = config().isTrue("i2c_sim/limit_speed");
        seen = changes;
      }
    };
    while (!stop.load()) follow();
    follow();
    kept = value ? 1 : 0;
  });
  // The last value written is not the default.
  for (int i = 0; i < 2000; ++i) config().setValue("i2c_sim/limit_speed", (i % 2) ? "false" : "true");
  stop = true;
  reader.join();
  EXPECT_EQ(kept.load(), 0);
}

TEST_F(KorvaConfigTest, ReadersSeeWholeValuesWhileAWriterChangesThem) {
  const std::string a(64, 'a'), b(64, 'b');
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      std::string v = config().getValue("log/level");
      if (!v.empty() && v != a && v != b) ++torn;
    }
  });
  for (int i = 0; i < 2000; ++i) config().setValue("log/level", (i % 2) ? a : b);
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
