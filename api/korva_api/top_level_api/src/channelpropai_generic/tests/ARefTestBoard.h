// The board the analog-reference tests run on: a programmable mode
// (RefPosOutEn, 0..10 V), a mode of calibrated voltages (RefPos), a mode
// whose default names no entry (RefCmrOutDis) and one without a value
// (RefNegOutDis); the calibration entries come from a small base EEPROM
// document.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ARefItems.h"
#include "AiPropertyTable.h"
#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "KorvaBoardMgr.h"
#include "OneAiBoard.h"
#include "PropBoard.h"

namespace aref_test {

constexpr uint32_t kVolt = 0x10000u;
constexpr uint32_t kMilliVolt = 0x11003u;
constexpr uint32_t kRefPosOutEn = 4;
constexpr uint32_t kRefPos = 11;
constexpr float kNotUsed = 2147482624.0f;

inline void addValueDefinition(Prop::Board& model, const char* mode, const char* unit, const char* defaultId,
                               std::initializer_list<float> values, bool programmable) {
  model.addMode(0, Prop::kChannelARef, mode);
  Prop::Property& p =
      model.findMode(0, Prop::kChannelARef, mode)->properties.getOrCreate(std::string("Value Unit='") + unit + "'");
  p.attributes.set("Unit", Prop::ValueVariant(unit));
  if (defaultId) p.attributes.set("Default", Prop::ValueVariant(defaultId));
  if (programmable) {
    p.attributes.set("ProgMin", Prop::ValueVariant("0"));
    p.attributes.set("ProgMax", Prop::ValueVariant("10"));
  }
  uint32_t id = 0;
  for (float v : values) {
    Prop::AttributeMap attributes;
    attributes.set("ID", Prop::ValueVariant(id++));
    p.values.push_back({Prop::ValueVariant(v), attributes});
  }
}

inline std::shared_ptr<Prop::Board> testBoard() {
  auto model = std::make_shared<Prop::Board>(0);
  model->addChannel(0, Prop::kChannelARef);
  addValueDefinition(*model, "RefPosOutEn", "V", "3", {0.0f, 1.0f, 2.5f, 5.0f, 7.5f, 10.0f}, true);
  addValueDefinition(*model, "RefPos", "V", "1", {0.0f, 1.25f, 2.5f, 5.0f}, false);
  // A default that is a list position of no "ID": the entry is not found.
  addValueDefinition(*model, "RefCmrOutDis", "V", "x", {1.0f}, true);
  model->addMode(0, Prop::kChannelARef, "RefNegOutDis");
  return model;
}

// Entry 2 is no number and entry 5 repeats 2.5; entry 6 lies above every
// allowed value.
constexpr const char* kEEProm =
    "<BaseEEPROM><BaseCal><IntRef><ID0>0</ID0><ID1>1.25</ID1><ID2>x</ID2><ID3>2.5</ID3><ID4>5</ID4>"
    "<ID5>2.5</ID5><ID6>1</ID6></IntRef></BaseCal></BaseEEPROM>";

inline BOARD_AREF_CHANNEL_PROP& record() { return g_boardProps[0].ARefChnProp; }
inline uint8_t& updateNeeded() { return g_boardProps[0].UpdateState.ARefChannel[0].UpdateNeeded; }

inline std::string valueText() {
  std::string text = "untouched";
  EXPECT_EQ(GetChannelPropARefValue_Str(0, 0, text), ERR_NONE);
  return text;
}

class ARefBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    korva_ai_test::openOneAiBoard(testBoard(), {registerARefProperties});
    g_boardProps[0].FeatureInfo.Declared.ARef = 1;
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(document->load_string(kEEProm));
    getBoardMgr().partAt<BoardFacetAccess>(0)->setBaseE2PromXML(document, 0);
  }
  void TearDown() override { korva_ai_test::closeOneAiBoard(); }

  void selectMode(const char* name) {
    ASSERT_EQ(SetChannelPropARefMode_Str(0, 0, name), ERR_NONE) << name;
    updateNeeded() = 0;
  }
};

}  // namespace aref_test
