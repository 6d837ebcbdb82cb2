// The board the filter, FIR and converter item tests run on: one AI
// channel with a small description in two modes, and an AI updater that
// counts the delay refreshes it is asked for.
//
// "Voltage" (mode 1): the definitions each test names, without limits
// unless stated. "Bridge" (mode 5): the same items with "ProgMin" and
// "ProgMax" where the limits are under test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "AiChannelAccess.h"
#include "BoardBackendInterfaces.h"
#include "BoardRings.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OneAiBoard.h"
#include "PropBoard.h"
#include "ValueUnit.h"
#include "paramupdateai.h"

namespace korva_ai_items_test {

inline constexpr uint32_t kVoltage = 1;
inline constexpr uint32_t kBridge = 5;
inline constexpr float kAutoFloat = 2147480576.0f;
inline constexpr float kOffFloat = 2147480064.0f;
inline constexpr float kNotUsed = 2147482624.0f;
inline constexpr uint32_t kNotUsedCode = 0x7FFFFC00u;

inline Prop::Property& define(Prop::PropertyMap& mode, const char* name,
                              std::initializer_list<Prop::ValueVariant> values, const char* progMin = nullptr,
                              const char* progMax = nullptr, const char* unit = nullptr) {
  Prop::Property& p = mode.getOrCreate(name);
  uint32_t id = 0;
  for (const Prop::ValueVariant& v : values) {
    Prop::IDElement e{v, {}};
    e.attributes.set("ID", Prop::ValueVariant(id++));
    p.values.push_back(std::move(e));
  }
  if (progMin) p.attributes.set("ProgMin", Prop::ValueVariant(progMin));
  if (progMax) p.attributes.set("ProgMax", Prop::ValueVariant(progMax));
  if (unit) p.attributes.set("Unit", Prop::ValueVariant(unit));
  return p;
}

inline Prop::ValueVariant f(float v) { return Prop::ValueVariant(v); }
inline Prop::ValueVariant u(uint32_t v) { return Prop::ValueVariant(v); }

// Counts the refreshes and leaves a mark in the record it is handed.
struct CountingAiUpdate : paramupdateai::ChannelUpdateAI_None {
  CountingAiUpdate() : ChannelUpdateAI_None(0) {}
  int updateEffectiveDelayCompensation(int channel, BOARD_AI_CHANNEL_PROP& record) override {
    refreshed.push_back(channel);
    record.EffectiveDelayCompensation = {2.5f, makeUnitCode(UNITKIND_TIME, -3)};
    return 0;
  }
  std::vector<int> refreshed;
};

inline CountingAiUpdate*& countingUpdater() {
  static CountingAiUpdate* updater = nullptr;
  return updater;
}

// The board object's description names the counting updater; the board samples.
inline void installCountingUpdater() {
  backendFactories().channelUpdateAI.registerType("AiUpdate_Counting", [](int) {
    auto updater = std::make_shared<CountingAiUpdate>();
    countingUpdater() = updater.get();
    return updater;
  });
  ASSERT_TRUE(korva_ai_test::describeAiUpdater("AiUpdate_Counting"));
  getBoardMgr().partAt<BoardRings>(0)->setRealSampleRate(0, 1000.0);
  ASSERT_NE(countingUpdater(), nullptr);
}

inline BOARD_AI_CHANNEL_PROP& channel0() { return g_boardProps[0].AiChnProp[0]; }
inline uint8_t& updateNeeded0() { return g_boardProps[0].UpdateState.AiChannel[0].UpdateNeeded; }

// A fixture over a model the test file builds: channel 0 fresh in "Voltage".
class AiItemsBoard : public ::testing::Test {
 protected:
  explicit AiItemsBoard(std::shared_ptr<Prop::Board> (*model)()) : model_(model) {}
  void SetUp() override {
    korva_ai_test::openOneAiBoard(model_());
    installCountingUpdater();
    channel0() = BOARD_AI_CHANNEL_PROP{};
    channel0().Mode = kVoltage;
    updateNeeded0() = 0;
  }
  void TearDown() override {
    countingUpdater() = nullptr;
    korva_ai_test::closeOneAiBoard();
  }
  static std::size_t refreshes() { return countingUpdater()->refreshed.size(); }
  static std::string read(int (*getter)(int, int, std::string&)) {
    std::string text = "untouched";
    EXPECT_EQ(getter(0, 0, text), 0);
    return text;
  }

 private:
  std::shared_ptr<Prop::Board> (*model_)();
};

}  // namespace korva_ai_items_test
