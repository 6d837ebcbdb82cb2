// The AI channel test items, the limit monitor and the analog-output items
// of a simulated 4130 LV through the exports: what the items refuse shows
// before their services are reached; the self-test executors not built yet
// answer that they are not implemented.
#include <pugixml.hpp>

#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

class AiTestItemsThroughTheExports : public HostTest {};

TEST_F(AiTestItemsThroughTheExports, RequestsAreCheckedBeforeTheTestsAreReached) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  const struct {
    const char* target;
    const char* item;
    const char* value;
    int result;
  } cases[] = {
      {"BoardId0/AI0", "amplifieroffset", "5 V", ERR_INVALID_VALUE},
      {"BoardId0/AI0", "amplifieroffset", "-1 sec", ERR_INVALID_VALUE},
      {"BoardId0/AI0", "AmplifierOffset", "0.0001 sec", ERR_INVALID_VALUE},
      {"BoardId0/AIAll", "sensoroffset", "Cancel", ERR_NOT_SUPPORTED_FUNCTION},
      {"BoardId0/AI0", "hardwarecheck", "fulltest", ERR_PARAM_INVALID},
      {"BoardId0/AI0", "hardwarecheckrange", "standardtest", ERR_PARAM_INVALID},
      {"BoardId0/AI0", "hardwarecheck", "HSMULTI_IEPE_TEST", ERR_NONE},
      {"BoardId0/AI0", "modecheck", "anything", ERR_NONE},
      {"BoardId0/AI0", "OffsetCompensation", "3", ERROR_AI_UNIT_NOT_VALID},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setText(c.target, c.item, c.value), c.result) << c.item << " " << c.value;
  }
}

// The listing gives every mode of the 4130 LV an offset compensation,
// none at first, within the mode's largest range.
TEST_F(AiTestItemsThroughTheExports, TheOffsetCompensationIsAPropertyOfTheChannelsMode) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  EXPECT_EQ(getText("BoardId0/AI0", "OffsetCompensation").text, "0 V");
  const struct {
    const char* value;
    int result;
    const char* readBack;
  } cases[] = {
      {"2 mV", ERR_NONE, "2 mV"},
      {"-0.5 V", ERR_NONE, "-0.5 V"},
      // Beyond the limit: the limit stored, with the warning that says so.
      {"150 V", -(ERROR_AI_OFFSET_COMPENSATION_NOT_USED + 2), "100 V"},
      {"3 mA", ERROR_AI_UNIT_NOT_VALID, "100 V"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(setText("BoardId0/AI0", "OffsetCompensation", c.value), c.result);
    const TextAnswer answer = getText("BoardId0/AI0", "OffsetCompensation");
    EXPECT_EQ(answer.result, ERR_NONE);
    EXPECT_EQ(answer.text, c.readBack);
  }
}

// Before any balance check the result items answer the table of the
// board with every slot empty: nothing was checked, which does not pass.
TEST_F(AiTestItemsThroughTheExports, BalanceResultsBeforeAnyCheckAreAnEmptyTable) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  for (const auto& [item, rootName] :
       {std::pair{"amplifieroffset", "AmplifierOffset"}, std::pair{"sensoroffset", "SensorOffset"}}) {
    const TextAnswer answer = getText("BoardId0/AIALL", item);
    ASSERT_EQ(answer.result, ERR_NONE) << item;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(answer.text.c_str())) << answer.text;
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), rootName);
    pugi::xml_node board = root.child("BoardId0");
    ASSERT_TRUE(board) << answer.text;
    EXPECT_STREQ(board.child_value("ID"), "BoardId0");
    EXPECT_STRNE(board.child_value("BrdName"), "");
    EXPECT_TRUE(board.child("Slot"));
    EXPECT_TRUE(board.child("SerialNumber"));
    EXPECT_FALSE(board.child("Check"));
    EXPECT_STREQ(board.child_value("Passed"), "False");
    EXPECT_STREQ(board.last_child().name(), "Passed");
  }
}

// A 4130 LV whose description names a limit monitor reads it on the bus.
TEST_F(AiTestItemsThroughTheExports, TheLimitMonitorReadsTheBoardsBus) {
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY,
                         listingsWithEdits({{R"(BoardName="4130-LV")", "<Devices>", "<Devices><LimitMonitor/>"}})))
    return;
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  for (const char* item : {"InputPos", "InputNegScaled", "LimitsPosScaled"}) {
    EXPECT_EQ(getText("BoardId0/AI1", item).result, ERR_BOARD_NOT_OPEN) << item;
  }
  // The simulator has no monitor converter: nothing answers on the bus.
  api().SetParam_i32(0, CMD_OPEN_BOARD, 0);
  for (const char* item : {"InputPos", "InputNegScaled", "LimitsPosScaled"}) {
    EXPECT_EQ(getText("BoardId0/AI1", item).result, ERR_SET_VALUE) << item;
  }
  EXPECT_EQ(getText("BoardId0/AI40", "LimitsNegScaled").result, ERR_AI_CHANNEL_NOT_VALID);
}

// The 4130 LV describes no limit monitor: its items answer not used and
// reach no chip (its front-end expander sits at one of the monitor's
// addresses).
TEST_F(AiTestItemsThroughTheExports, ABoardWithoutLimitMonitorAnswersNotUsed) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  for (int channel = 0; channel < 8; ++channel) {
    for (const char* item :
         {"InputPos", "InputNeg", "InputPosScaled", "InputNegScaled", "LimitsPosScaled", "LimitsNegScaled"}) {
      EXPECT_EQ(getText("BoardId0/AI" + std::to_string(channel), item).result, WARNING_AI_USED_NOT_USED)
          << channel << " " << item;
    }
  }
}

TEST_F(AiTestItemsThroughTheExports, OutputItemsReachTheirHandlers) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  // The 4130's modes define no output items: the driver start gave the
  // channel its mode's defaults, which mark them not used, and that is
  // answered before the value is read.
  EXPECT_EQ(setText("BoardId0/AI0", "Frequency", "10"), WARNING_AO_FREQUENCY_NOT_USED);
  EXPECT_EQ(setText("BoardId0/AI0", "OutputMode", "HighSpeed"), WARNING_AO_OUTPUTMODE_NOT_USED);
  EXPECT_EQ(setText("BoardId0/AI0", "Coefficient3", "1e-3x"), WARNING_AO_COEFFICIENT_NOT_USED);
  EXPECT_EQ(getText("BoardId0/AI0", "Amplitude").result, ERR_NONE);
}

}  // namespace
}  // namespace korva_host
