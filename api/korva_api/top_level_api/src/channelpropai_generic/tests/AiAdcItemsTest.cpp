// The converter, power, module and linearisation items on a small
// description: the strict integer of "adcmode", the power values in their
// unit with "Auto" and "Off", the linearisation names, and the read-only
// texts (unsigned numbers, the phase with its unit, the module text of the
// board's channel configuration).
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>

#include "AiAdcItems.h"
#include "AiItemsTestBoard.h"
#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "KorvaBoardMgr.h"
#include "ValueUnit.h"

namespace ai_adc_items_test {

using namespace korva_ai_items_test;

const uint32_t kVoltAmpere = makeUnitCode(UNITKIND_APPARENT_POWER, 0);

std::shared_ptr<Prop::Board> adcBoard() {
  auto model = std::make_shared<Prop::Board>(0);
  model->addChannel(0, Prop::kChannelAI);
  model->addMode(0, Prop::kChannelAI, "Voltage");
  model->addMode(0, Prop::kChannelAI, "Bridge");
  Prop::PropertyMap& mode = model->findMode(0, Prop::kChannelAI, "Voltage")->properties;
  define(mode, "adcmode", {u(0), u(3)});
  define(mode, "LinearisationTable", {u(1), u(4)});
  define(mode, "powerpeak", {f(2), f(kAutoFloat)}, nullptr, nullptr, "VA");
  define(mode, "powercontinous", {f(0.5f)}, nullptr, nullptr, "VA");
  define(mode, "adcphasecompensation", {}, nullptr, nullptr, "deg");
  return model;
}

class AiAdcItems : public AiItemsBoard {
 protected:
  AiAdcItems() : AiItemsBoard(adcBoard) {}
};

TEST_F(AiAdcItems, AdcModeIsTheWholeTextAsAnInteger) {
  const struct {
    const char* text;
    int result;
    uint32_t stored;
  } cases[] = {
      {"+3", 0, 3},
      {"3", 0, 3},
      {"3.0", ERROR_AI_ADCMODE_NOT_VALID, 9},
      {" 3", ERROR_AI_ADCMODE_NOT_VALID, 9},
      {"3 ", ERROR_AI_ADCMODE_NOT_VALID, 9},
      {"", ERROR_AI_ADCMODE_NOT_VALID, 9},
      {"4294967299", ERROR_AI_ADCMODE_NOT_VALID, 9},
      {"Auto", ERROR_AI_ADCMODE_NOT_VALID, 9},
      // A number the mode does not list.
      {"5", ERROR_AI_ADCMODE_NOT_VALID, 9},
  };
  for (const auto& c : cases) {
    channel0().AdcMode = 9;
    EXPECT_EQ(SetChannelPropAiAdcMode_Str(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(channel0().AdcMode, c.stored) << c.text;
  }
  EXPECT_EQ(SetChannelPropAiAdcMode_Str(0, 0, nullptr), ERROR_AI_ADCMODE_NOT_VALID);
  channel0().Mode = kBridge;
  EXPECT_EQ(SetChannelPropAiAdcMode_Str(0, 0, "3"), ERR_INTERNAL_ERROR);
  channel0().AdcMode = kNotUsedCode;
  EXPECT_EQ(SetChannelPropAiAdcMode_Str(0, 0, "3"), WARNING_AI_ADCMODE_NOT_USED);
}

TEST_F(AiAdcItems, PowerValuesAreListedValuesInTheirUnitOrAutoAndOff) {
  const struct {
    int (*setter)(int, int, const char*);
    VALUEUNIT* field;
    const char* text;
    int result;
    VALUEUNIT stored;
  } cases[] = {
      {SetChannelPropAiPowerPeak_Str, &channel0().PowerPeak, "2 VA", 0, {2.0f, kVoltAmpere}},
      {SetChannelPropAiPowerPeak_Str, &channel0().PowerPeak, "Auto", 0, {kAutoFloat, UNIT_NONE_MARKER}},
      {SetChannelPropAiPowerPeak_Str, &channel0().PowerPeak, "Off", ERROR_AI_POWERPEAK_NOT_VALID, {1.0f, kVoltAmpere}},
      {SetChannelPropAiPowerPeak_Str, &channel0().PowerPeak, "2", ERROR_AI_POWERPEAK_NOT_VALID, {1.0f, kVoltAmpere}},
      {SetChannelPropAiPowerPeak_Str, &channel0().PowerPeak, "On", ERROR_AI_POWERPEAK_NOT_VALID, {1.0f, kVoltAmpere}},
      {SetChannelPropAiPowerPeak_Str,
       &channel0().PowerPeak,
       "TypeK",
       ERROR_AI_POWERPEAK_NOT_VALID,
       {1.0f, kVoltAmpere}},
      {SetChannelPropAiPowerContinous_Str, &channel0().PowerContinous, "0.5 VA", 0, {0.5f, kVoltAmpere}},
      {SetChannelPropAiPowerContinous_Str,
       &channel0().PowerContinous,
       "2 V",
       ERROR_AI_POWERCONTINOUS_NOT_VALID,
       {1.0f, kVoltAmpere}},
  };
  for (const auto& c : cases) {
    *c.field = {1.0f, kVoltAmpere};
    updateNeeded0() = 0;
    EXPECT_EQ(c.setter(0, 0, c.text), c.result) << c.text;
    EXPECT_EQ(c.field->Val, c.stored.Val) << c.text;
    EXPECT_EQ(c.field->Unit, c.stored.Unit) << c.text;
    EXPECT_EQ(updateNeeded0(), c.result == 0 ? 1 : 0) << c.text;
  }
  EXPECT_EQ(SetChannelPropAiPowerPeak_Str(0, 0, "Auto"), 0);
  EXPECT_EQ(read(GetChannelPropAiPowerPeak_Str), "Auto");
  // The value already stored raises the flag again.
  channel0().PowerContinous = {0.5f, kVoltAmpere};
  updateNeeded0() = 0;
  EXPECT_EQ(SetChannelPropAiPowerContinous_Str(0, 0, "0.5 VA"), 0);
  EXPECT_EQ(updateNeeded0(), 1);
  EXPECT_EQ(read(GetChannelPropAiPowerContinous_Str), "0.5 VA");
  channel0().PowerPeak = {kNotUsed, kVoltAmpere};
  EXPECT_EQ(SetChannelPropAiPowerPeak_Str(0, 0, "2 VA"), WARNING_AI_POWERPEAK_NOT_USED);
  EXPECT_EQ(SetChannelPropAiPowerPeak_Str(0, 32, "2 VA"), ERR_AI_CHANNEL_NOT_VALID);
}

TEST_F(AiAdcItems, LinearisationTablesByTheirNames) {
  EXPECT_EQ(SetChannelPropAiLinearisationTable_Str(0, 0, "TypeK"), 0);
  EXPECT_EQ(channel0().LinearisationTable, 4u);
  EXPECT_EQ(read(GetChannelPropAiLinearisationTable_Str), "TypeK");
  for (const char* refused : {"TypeJ", "Bessel", "4", "nosuchtable"}) {
    EXPECT_EQ(SetChannelPropAiLinearisationTable_Str(0, 0, refused), ERROR_AI_LINEARISATIONTABLE_NOT_VALID) << refused;
    EXPECT_EQ(channel0().LinearisationTable, 4u) << refused;
  }
}

TEST_F(AiAdcItems, ReadOnlyItemsPrintUnsignedNumbersAndThePhaseWithItsUnit) {
  channel0().ModuleSerialNumber = 4294967295u;
  EXPECT_EQ(read(GetChannelPropAiModuleSerialNumber_Str), "4294967295");
  channel0().AdcMode = kNotUsedCode;
  EXPECT_EQ(read(GetChannelPropAiAdcMode_Str), "PARAM_NOT_USED");
  channel0().AdcMaxSampleRate = 200000;
  channel0().AdcPhaseCompensation = 0.1f;
  EXPECT_EQ(read(GetChannelPropAiAdcPhaseCompensation_Str), "0.100000001deg");
  channel0().Mode = kBridge;
  EXPECT_EQ(read(GetChannelPropAiAdcPhaseCompensation_Str), "0.100000001");
  // A converter the channel does not have hides its phase.
  channel0().AdcMaxSampleRate = kNotUsedCode;
  EXPECT_EQ(read(GetChannelPropAiAdcMaxSampleRate_Str), "PARAM_NOT_USED");
  EXPECT_EQ(read(GetChannelPropAiAdcPhaseCompensation_Str), "");
  channel0().AdcPhaseCompensation = kNotUsed;
  EXPECT_EQ(read(GetChannelPropAiAdcPhaseCompensation_Str), "PARAM_NOT_USED");
  std::string text = "untouched";
  EXPECT_EQ(GetChannelPropAiModuleSerialNumber_Str(129, 0, text), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(text, "untouched");
}

TEST_F(AiAdcItems, TheChannelModuleComesFromTheBoardsChannelConfiguration) {
  auto document = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(document->load_string(
      "<ModularChannelConfig><AI1><ChannelModule> KM-BR-8 \n</ChannelModule></AI1></ModularChannelConfig>"));
  getBoardMgr().partAt<BoardDocuments>(0)->setModularChannelConfigXML(document);
  const struct {
    int board;
    int channel;
    const char* text;
  } cases[] = {{0, 1, "KM-BR-8"}, {0, 0, ""}, {0, 40, ""}, {200, 1, ""}};
  for (const auto& c : cases) {
    std::string text = "untouched";
    EXPECT_EQ(GetChannelPropAiChannelModule_Str(c.board, c.channel, text), 0) << c.board << "/" << c.channel;
    EXPECT_EQ(text, c.text) << c.board << "/" << c.channel;
  }
}

}  // namespace ai_adc_items_test
