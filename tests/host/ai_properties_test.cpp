// The AI property table on a simulated 4130 LV with its eight described AI
// channels: items reach their rows whatever their case, rows without a
// setter refuse a set, channel-selector rows are called once with the
// selector, and items and channels the board does not have are refused.
#include "sim_support.h"

namespace korva_host {
namespace {

std::string described4130(const std::string& logger = {}) {
  return logger + simulatedBoards({"<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' "
                                   "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                                  simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

std::string errorText(int code) {
  const char* text = api().ErrorConstantToString(code);
  return text ? text : "";
}

class AiPropertyTable : public HostTest {};

TEST_F(AiPropertyTable, ItemsReachTheirRowsOrAreRefused) {
  writeConfiguration(described4130());
  ASSERT_EQ(start().result, 0);
  const struct {
    const char* target;
    const char* item;
    int set;
    int get;
  } cases[] = {
      // A number without a unit is no range.
      {"BoardId0/AI0", "RANGE", ERROR_AI_RANGE_NOT_VALID, ERR_NONE},
      // Rows whose handlers are still to come answer "not implemented".
      {"BoardId0/AI7", "ExcitationUnit", ERR_FUNCTION_NOT_IMPLEMENTED, ERR_FUNCTION_NOT_IMPLEMENTED},
      {"BoardId0/AI0", "LPFILTER_VAL", ERR_FUNCTION_NOT_IMPLEMENTED, ERR_FUNCTION_NOT_IMPLEMENTED},
      // The range ends have no setter; their getter takes only a unit suffix.
      {"BoardId0/AI0", "rangeminV", ERR_INTERNAL_ERROR, ERR_COMMAND_INVALID},
      {"BoardId0/AI0", "rangemin", ERR_INTERNAL_ERROR, ERR_NONE},
      {"BoardId0/aiall", "rangemin", ERR_INVALID_CHANNEL_NO, ERR_AI_CHANNEL_NOT_VALID},
      // The output items reach their handlers; mode 0 defines no coefficient.
      {"BoardId0/AI0", "Coefficient8", ERR_INTERNAL_ERROR, ERR_NONE},
      {"BoardId0/AI0", "Coefficient9", ERR_AI_ITEM_NOT_VALID, ERR_AI_ITEM_NOT_VALID},
      {"BoardId0/AI8", "Used", ERR_AI_CHANNEL_NOT_VALID, ERR_AI_CHANNEL_NOT_VALID},
      {"BoardId0/ARef0", "nosuchitem", ERR_AREF_CHANNEL_NOT_VALID, ERR_AREF_CHANNEL_NOT_VALID},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setText(c.target, c.item, "1"), c.set) << c.target << " " << c.item;
    EXPECT_EQ(getText(c.target, c.item).result, c.get) << c.target << " " << c.item;
  }
  EXPECT_EQ(errorText(ERR_AI_ITEM_NOT_VALID), "ERR_AI_ITEM_NOT_VALID (120112)");
}

TEST_F(AiPropertyTable, SelectorRowsAreCalledOnceWithTheSelector) {
  writeConfiguration(described4130(loggerSection("LogDeveloperDebug")));
  ASSERT_EQ(start().result, 0);
  EXPECT_EQ(getText("BoardId0/aiall", "scandescriptor").result, ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(getText("BoardId0/aiall", "Mode").result, ERR_FUNCTION_NOT_IMPLEMENTED);
  stop();
  const std::string log = developerLog();
  EXPECT_EQ(linesWith(log, "GetChannelAIScanDescriptor_Str (board 0, channel").size(), 1u);
  EXPECT_EQ(linesWith(log, "GetChannelAIScanDescriptor_Str (board 0, channel 100000)").size(), 1u);
  // The expanded rows run once per described channel.
  EXPECT_EQ(linesWith(log, "GetChannelPropAiMode_Str (board 0, channel").size(), 8u);
}

// Until the channels get their defaults and a mode setter, a channel sits
// in mode 0, which the 4130 description gives no range: every range is
// refused and the channel keeps what it had.
TEST_F(AiPropertyTable, ARangeTheModeDoesNotDescribeIsRefusedThroughTheExports) {
  writeConfiguration(described4130());
  ASSERT_EQ(start().result, 0);
  const std::string before = getText("BoardId0/AI3", "range").text;
  const struct {
    const char* value;
    int result;
  } sets[] = {{"10 V", ERROR_AI_RANGE_NOT_VALID},
              {"-500 mV..1 V", ERROR_AI_RANGE_NOT_VALID},
              {"abc", ERROR_AI_RANGE_NOT_VALID},
              {"Auto", ERROR_AI_RANGE_NOT_VALID}};
  for (const auto& c : sets) {
    EXPECT_EQ(setText("BoardId0/AI3", "range", c.value), c.result) << c.value;
    EXPECT_EQ(getText("BoardId0/AI3", "range").text, before) << c.value;
  }
  const struct {
    const char* item;
    int result;
  } gets[] = {
      {"rangemax[asUnit(NoUnit)]", ERR_NONE},
      {"rangemax[ASUNIT(mV)]", ERR_COMMAND_INVALID},
      {"rangemaxV", ERR_COMMAND_INVALID},
      {"rangeunit", ERR_NONE},
      {"scaleoffset", ERR_NONE},
  };
  for (const auto& c : gets) EXPECT_EQ(getText("BoardId0/AI3", c.item).result, c.result) << c.item;
  EXPECT_EQ(getText("BoardId0/AI3", "scaleoffset").text, "0");
  EXPECT_EQ(getText("BoardId0/AI9", "range").result, ERR_AI_CHANNEL_NOT_VALID);
}

}  // namespace
}  // namespace korva_host
