// The limit-monitor items over a scripted bus: the byte sequence of a
// conversion and of a limit read, the converter and registers each channel
// and input use, the scaling with the monitor calibration, and the answers
// of failing steps. The simulator has no monitor converter, so the bytes a
// read returns are scripted here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "LimitMonitorItems.h"

namespace limit_monitor_test {

// What the scripted bus saw and what it answers.
struct Script {
  std::vector<std::string> steps;
  std::deque<int> readBytes;
  int busAnswer = 0;
  std::string failingStep;  // a step (as logged) that answers failStepCode
  int failStepCode = 0;
  int high = 10000, low = 0, pos1 = 3000, pos0 = 1000, neg1 = 2000, neg0 = 0;
  int referencesAnswer = 0;
  int codesAnswer = 0;
  bool present = true;
};
Script script;

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X", v);
  return text;
}
int step(const std::string& text) {
  script.steps.push_back(text);
  return text == script.failingStep ? script.failStepCode : 0;
}
int readStep(const std::string& text, int* data) {
  const int rc = step(text);
  if (!script.readBytes.empty()) {
    *data = script.readBytes.front();
    script.readBytes.pop_front();
  }
  return rc;
}

const LimitMonitorBus kScriptedBus{
    [](int, int mask) {
      script.steps.push_back("bus " + hex(static_cast<uint32_t>(mask)));
      return script.busAnswer;
    },
    [](int, uint32_t d) { return step("S" + hex(d)); },
    [](int, uint32_t d) { return step(hex(d)); },
    [](int, uint32_t d) { return step(hex(d) + "P"); },
    [](int, int* d) { return readStep("r", d); },
    [](int, int* d) { return readStep("rP", d); },
    [](uint32_t ms) { script.steps.push_back("wait " + std::to_string(ms)); },
    [](int, int* high, int* low) {
      *high = script.high;
      *low = script.low;
      return script.referencesAnswer;
    },
    [](int, int, int* p1, int* p0, int* n1, int* n0) {
      *p1 = script.pos1;
      *p0 = script.pos0;
      *n1 = script.neg1;
      *n0 = script.neg0;
      return script.codesAnswer;
    },
    [](int) { return script.present; },
};

std::string joined() {
  std::string all;
  for (const std::string& s : script.steps) all += (all.empty() ? "" : " ") + s;
  return all;
}

class LimitMonitorItems : public ::testing::Test {
 protected:
  void SetUp() override { script = Script{}; }
  void TearDown() override { g_boardProps[2] = BOARD_PROP{}; }
};

TEST_F(LimitMonitorItems, AConversionSavesConfiguresConvertsAndRestores) {
  // Saved configuration 0x77, then the conversion's two bytes.
  script.readBytes = {0x77, 0x3A, 0x5C};
  std::string text = "untouched";
  EXPECT_EQ(getLimitMonitorItem(kScriptedBus, LimitMonitorItem::Input, kMonitorPositiveInput, 2, 1, text), ERR_NONE);
  EXPECT_EQ(text, "A5C");
  EXPECT_EQ(joined(), "bus 10000 S42 02P S43 rP S42 02 1CP wait 25 S42 00P S43 r rP wait 10 S42 02 77P");
  int transfers = 0;
  for (const std::string& s : script.steps) transfers += s.rfind("bus", 0) != 0 && s.rfind("wait", 0) != 0;
  EXPECT_EQ(transfers, 15);
}

TEST_F(LimitMonitorItems, EachChannelAndInputUsesItsConverterAndRegisters) {
  const struct {
    int channel;
    int kind;
    const char* bus;
    const char* address;
    const char* configuration;
    const char* limits;
  } cases[] = {
      {0, kMonitorPositiveInput, "bus 10000", "S42", "1CP", "04P 05P"},
      {1, kMonitorNegativeInput, "bus 10000", "S42", "2CP", "07P 08P"},
      {2, kMonitorPositiveInput, "bus 10000", "S44", "4CP", "0AP 0BP"},
      {3, kMonitorNegativeInput, "bus 10000", "S44", "8CP", "0DP 0EP"},
      {4, kMonitorPositiveInput, "bus 100000", "S42", "1CP", "04P 05P"},
      {5, kMonitorNegativeInput, "bus 100000", "S42", "2CP", "07P 08P"},
      {6, kMonitorPositiveInput, "bus 100000", "S44", "4CP", "0AP 0BP"},
      {7, kMonitorNegativeInput, "bus 100000", "S44", "8CP", "0DP 0EP"},
  };
  for (const auto& c : cases) {
    script = Script{};
    int code = -1;
    EXPECT_EQ(ReadLimitMonitorADC(kScriptedBus, 2, c.channel, c.kind, &code), ERR_NONE);
    EXPECT_EQ(script.steps[0], c.bus) << c.channel;
    EXPECT_EQ(script.steps[1], c.address) << c.channel;
    EXPECT_EQ(script.steps[7], c.configuration) << c.channel;
    EXPECT_EQ(code, 0);
    script = Script{};
    int low = -1, high = -1;
    EXPECT_EQ(ReadLimitMonitorLimit(kScriptedBus, 2, c.channel, c.kind, &low, &high), ERR_NONE);
    EXPECT_EQ(script.steps[2] + " " + script.steps[7], c.limits) << c.channel;
  }
}

TEST_F(LimitMonitorItems, ALimitReadEndsItsTransferWithAStop) {
  script.readBytes = {0x12, 0x34, 0xF5, 0x67};
  int low = -1, high = -1;
  EXPECT_EQ(ReadLimitMonitorLimit(kScriptedBus, 2, 0, kMonitorPositiveInput, &low, &high), ERR_NONE);
  EXPECT_EQ(joined(), "bus 10000 S42 04P S43 r r S42 05P S43 r rP");
  EXPECT_EQ(low, 0x234);
  EXPECT_EQ(high, 0x567);
}

TEST_F(LimitMonitorItems, ScaledItemsUseTheInputsCalibration) {
  // Low + (code - C0) * (High - Low) / (C1 - C0), worked out by hand.
  const struct {
    LimitMonitorItem item;
    int kind;
    std::deque<int> bytes;
    const char* text;
  } cases[] = {
      // 2000 = 0x7D0: 0 + (2000 - 1000) * 10000 / 2000.
      {LimitMonitorItem::InputScaled, kMonitorPositiveInput, {0, 0x07, 0xD0}, "5000"},
      // 0 + (2000 - 0) * 10000 / 2000.
      {LimitMonitorItem::InputScaled, kMonitorNegativeInput, {0, 0x07, 0xD0}, "10000"},
      // Low 500 (0x1F4), high 2500 (0x9C4) of the negative input: low first.
      {LimitMonitorItem::Limits, kMonitorNegativeInput, {0x01, 0xF4, 0x09, 0xC4}, "2500..12500"},
      // 1001 = 0x3E9: 0 + (1001 - 1000) * 10000 / 2000.
      {LimitMonitorItem::InputScaled, kMonitorPositiveInput, {0, 0x03, 0xE9}, "5"},
  };
  for (const auto& c : cases) {
    script = Script{};
    script.readBytes = c.bytes;
    std::string text;
    EXPECT_EQ(getLimitMonitorItem(kScriptedBus, c.item, c.kind, 2, 0, text), ERR_NONE) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(LimitMonitorItems, RefusalsAndFailuresLeaveTheTextAlone) {
  const struct {
    const char* what;
    LimitMonitorItem item;
    int board;
    int channel;
    int expected;
    const char* steps;
  } cases[] = {
      {"channel 9 after its bus", LimitMonitorItem::Input, 2, 9, ERR_INTERNAL_ERROR, "bus 100000"},
      {"board 129", LimitMonitorItem::Input, 129, 0, ERR_BOARD_NOT_FOUND, ""},
      {"channel 32", LimitMonitorItem::Limits, 2, 32, ERR_AI_CHANNEL_NOT_VALID, ""},
      {"limits of channel 8", LimitMonitorItem::Limits, 2, 8, ERR_INTERNAL_ERROR, "bus 100000"},
  };
  for (const auto& c : cases) {
    script = Script{};
    std::string text = "untouched";
    EXPECT_EQ(getLimitMonitorItem(kScriptedBus, c.item, kMonitorPositiveInput, c.board, c.channel, text), c.expected)
        << c.what;
    EXPECT_EQ(text, "untouched") << c.what;
    EXPECT_EQ(joined(), c.steps) << c.what;
  }

  // A channel the board does not have: no bus access at all.
  script = Script{};
  g_boardProps[2].AiChnProp[3].Used = 0x7FFFFC00u;
  std::string text = "untouched";
  for (LimitMonitorItem item : {LimitMonitorItem::Input, LimitMonitorItem::InputScaled}) {
    EXPECT_EQ(getLimitMonitorItem(kScriptedBus, item, kMonitorNegativeInput, 2, 3, text), WARNING_AI_USED_NOT_USED);
  }
  EXPECT_TRUE(script.steps.empty());

  // A failing bus selection answers its own code.
  script = Script{};
  script.busAnswer = 23232323;
  EXPECT_EQ(getLimitMonitorItem(kScriptedBus, LimitMonitorItem::Input, kMonitorPositiveInput, 2, 0, text), 23232323);
  EXPECT_EQ(joined(), "bus 10000");

  // A failing byte: every step still runs, the restore included.
  script = Script{};
  script.failingStep = "S43";
  script.failStepCode = ERR_SET_VALUE;
  EXPECT_EQ(getLimitMonitorItem(kScriptedBus, LimitMonitorItem::Input, kMonitorPositiveInput, 2, 0, text),
            ERR_SET_VALUE);
  EXPECT_EQ(script.steps.size(), 18u);
  EXPECT_EQ(script.steps.back(), "00P");
  EXPECT_EQ(text, "untouched");

  int value = 0;
  EXPECT_EQ(ReadLimitMonitorADC(kScriptedBus, 2, 0, 3, &value), ERR_INTERNAL_ERROR);
  EXPECT_EQ(ReadLimitMonitorADC(kScriptedBus, 2, 0, 1, nullptr), ERR_PARAM_INVALID);
  EXPECT_EQ(ReadLimitMonitorLimit(kScriptedBus, 2, 0, 1, &value, nullptr), ERR_PARAM_INVALID);
}

// A board whose description has no monitor: every item answers not used
// and no chip is addressed, whatever sits at the converter's addresses.
TEST_F(LimitMonitorItems, ABoardWithoutMonitorReachesNoChip) {
  for (LimitMonitorItem item : {LimitMonitorItem::Input, LimitMonitorItem::InputScaled, LimitMonitorItem::Limits}) {
    for (int channel : {0, 2, 6}) {
      script = Script{};
      script.present = false;
      std::string text = "untouched";
      EXPECT_EQ(getLimitMonitorItem(kScriptedBus, item, kMonitorPositiveInput, 2, channel, text),
                WARNING_AI_USED_NOT_USED)
          << channel;
      EXPECT_EQ(text, "untouched");
      EXPECT_TRUE(script.steps.empty()) << joined();
    }
  }
}

TEST_F(LimitMonitorItems, AScaledItemWithoutValidCalibrationAnswersTheReadsCode) {
  const struct {
    const char* what;
    int referencesAnswer;
    int codesAnswer;
    int pos0;
    int expected;
  } cases[] = {
      {"codes unreadable", 0, 100008, 1000, 100008},
      {"references unreadable", 776, 0, 1000, 776},
      {"equal codes", 0, 0, 3000, ERR_INTERNAL_ERROR},
  };
  for (const auto& c : cases) {
    for (LimitMonitorItem item : {LimitMonitorItem::InputScaled, LimitMonitorItem::Limits}) {
      script = Script{};
      script.referencesAnswer = c.referencesAnswer;
      script.codesAnswer = c.codesAnswer;
      script.pos0 = c.pos0;
      std::string text = "untouched";
      EXPECT_EQ(getLimitMonitorItem(kScriptedBus, item, kMonitorPositiveInput, 2, 0, text), c.expected) << c.what;
      EXPECT_EQ(text, "untouched") << c.what;
    }
  }
}

}  // namespace limit_monitor_test
