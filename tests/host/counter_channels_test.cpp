// The counter channels, board counter, counter signal sources and digital
// lines of the listed "KBT_COUNTER" board (KORVA-CNT-6) on the simulator:
// the items of "BoardId0/CNT<n>", "BoardId0/BoardCNT0",
// "BoardId0/CounterSignalSources/<name>" and "BoardId0/Discret<n>" with
// their validation and defaults, the counter update's level DAC codes read
// back from the simulated AD5627R and the board-counter update's registers.
#include <pugixml.hpp>
#include <string>

#include "HostLibrary.h"
#include "sim_support.h"

namespace korva_host {
namespace {

// Fixture for the counter board tests. It starts the library on one simulated board and opens it,
// and its helpers put "BoardId0/" before a target, so tests name only the part after it, such as
// "CNT0".
class OpenCounterBoard : public HostTest {
 protected:
  // The configuration is written before the start, and the board is opened only after it. A failed
  // assertion here is fatal, so the test body does not run on a board that did not open.
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(
        simulatedBoards({"<KEY BaseModel='02000009' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"}));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  // The answer's code is checked with EXPECT, as ASSERT cannot be used in a function that returns
  // a value. A failed read therefore marks the test as failed and still hands its text to the
  // caller's comparison.
  static std::string get(const std::string& target, const std::string& item) {
    const TextAnswer answer = getText("BoardId0/" + target, item);
    EXPECT_EQ(answer.result, 0) << target << " " << item;
    return answer.text;
  }
  // Returns the library's code unchecked, because callers expect refusals and warnings as well as
  // success. Refusals are above zero and warnings are not, so a caller that tolerates an
  // adjustment tests for at most 0.
  static int set(const std::string& target, const std::string& item, const std::string& value) {
    return setText("BoardId0/" + target, item, value);
  }
  // One set and what follows it: the code the set must answer, and the text the same item must
  // read afterwards. A null "reads" skips the read-back.
  struct ItemCase {
    const char* item;
    const char* value;
    int result;
    const char* reads;
  };
  // Runs the cases in order on one target without resetting it, so a refused value must leave what
  // an earlier case stored. After "source_a" took "DI1", the refused "Trig3" still reads "DI1".
  // Reordering the cases changes the expected texts.
  static void expectItems(const std::string& target, std::initializer_list<ItemCase> cases) {
    for (const ItemCase& c : cases) {
      SCOPED_TRACE(target + " " + c.item + " " + c.value);
      EXPECT_EQ(set(target, c.item, c.value), c.result);
      if (c.reads) {
        EXPECT_EQ(get(target, c.item), c.reads);
      }
    }
  }
};

// Covers three outcomes of a set: stored, refused with the old value kept, and not implemented.
// For "threshold_b" the text is checked first: "1.5" is a number and answers not implemented,
// while "abc" is refused as not valid. Numbers are read up to the first foreign character, so
// "12abc" stores 12.
TEST_F(OpenCounterBoard, CounterItemsAreValidatedStoredAndReadBack) {
  EXPECT_EQ(get("CNT0", "mode"), "Events");
  EXPECT_EQ(get("CNT0", "threshold"), "2.5");
  EXPECT_EQ(get("CNT0", "retrigger"), "1");
  EXPECT_EQ(get("CNT0", "used"), "True");
  expectItems("CNT1", {
                          {"countdown", "TRUE", ERR_NONE, "True"},
                          {"inverted_a", "maybe", ERROR_CNT_INVERTEDA_NOT_VALID, "False"},
                          {"source_a", "DI1", ERR_NONE, "DI1"},
                          {"source_a", "Trig3", ERROR_CNT_SOURCEA_NOT_VALID, "DI1"},
                          {"filter_a", "5000", ERROR_CNT_FILTERA_TO_HIGH, "0"},
                          {"filter_a", "12abc", ERR_NONE, "12"},
                          // A marker the entry does not list is no value.
                          {"filter_a", "Auto", ERROR_CNT_FILTERA_NOT_VALID, "12"},
                          {"filter_a", "nan", ERROR_CNT_FILTERA_NOT_VALID, "12"},
                          {"filter_a", "-inf", ERROR_CNT_FILTERA_NOT_VALID, "12"},
                          {"threshold_b", "1.5", ERR_FUNCTION_NOT_IMPLEMENTED, "2.5"},
                          {"threshold_b", "abc", ERROR_CNT_THRESHOLDB_NOT_VALID, "2.5"},
                          {"mode", "Turbo", ERROR_CNT_MODE_NOT_VALID, "Events"},
                          {"sampleratedivider", "3", ERROR_CNT_SAMPLERATEDIVIDER_NOT_VALID, "1"},
                          {"sampleratedivider", "4", ERR_NONE, "4"},
                      });
  // The scan descriptor is asked of a group target or of a single line; "cntgrp" is no target at
  // all, which is a different answer from a known target with an unknown item.
  EXPECT_EQ(getText("BoardId0/cntgrp", "scandescriptor").result, ERR_TARGET_UNKNOWN);
  EXPECT_EQ(getText("BoardId0/CNTAll", "scandescriptor_v3").result, ERR_NONE);
  EXPECT_EQ(getText("BoardId0/Discret0", "scandescriptor_v2").result, ERR_NONE);
  EXPECT_EQ(getText("BoardId0/CNT0", "bogus").result, ERR_CNT_ITEM_NOT_VALID);
  EXPECT_EQ(setText("BoardId0/CNT0", "bogus", "1"), ERR_CNT_ITEM_NOT_VALID);
}

TEST_F(OpenCounterBoard, TheModeLoadsItsDefaultsAndMarksWhatItLacks) {
  // Moves "countdown" off its default first; otherwise reading "False" after the mode change would
  // not show that the mode reloaded it.
  ASSERT_EQ(set("CNT2", "countdown", "True"), 0);
  ASSERT_EQ(set("CNT2", "mode", "Period"), 0);
  EXPECT_EQ(get("CNT2", "mode"), "Period");
  EXPECT_EQ(get("CNT2", "countdown"), "False") << "the mode's default";
  EXPECT_EQ(get("CNT2", "source_b"), "PARAM_NOT_USED");
  // Setting an item the mode does not use is answered with a warning, not an error, although
  // "Input_B" is a source name. Reading such an item gives the marker text in place of a value.
  EXPECT_EQ(set("CNT2", "source_b", "Input_B"), WARNING_CNT_SOURCEB_NOT_USED);
  EXPECT_EQ(get("CNT2", "threshold_z"), "PARAM_NOT_USED");
  EXPECT_EQ(set("CNT2", "threshold_z", "1"), WARNING_CNT_THRESHOLDZ_NOT_USED);
  EXPECT_EQ(get("CNT2", "modesub"), "Period");
  EXPECT_EQ(get("CNT2", "source_sub"), "Event_Main");
  // All six counters at once.
  EXPECT_EQ(setText("BoardId0/CNTAll", "mode", "Period"), 0);
  for (int channel = 0; channel < 6; ++channel) EXPECT_EQ(get("CNT" + std::to_string(channel), "mode"), "Period");
}

// Each case sets a starting pair on CNT3, changes one level and reads both. The level just set
// wins and the other one moves: threshold 1 under retrigger 2 pulls the retrigger to half, 0.5;
// retrigger 3 over threshold 1 pushes the threshold to double, 6. Below zero the retrigger goes to
// double instead, so threshold -1 gives -2. A threshold out of range, 12, changes neither.
TEST_F(OpenCounterBoard, TheThresholdStaysAboveTheRetriggerLevel) {
  const struct {
    const char* threshold;  // set first, then the item
    const char* reTrigger;
    const char* item;
    const char* value;
    int result;
    const char* thresholdReads;
    const char* reTriggerReads;
  } cases[] = {
      {"9", "2", "threshold", "1", WARNING_CNT_RETRIGGER_ADJUSTED, "1", "0.5"},
      {"1", "0.5", "retrigger", "3", WARNING_CNT_THRESHOLD_ADJUSTED, "6", "3"},
      {"6", "1", "threshold", "1", ERR_NONE, "2", "1"},  // equal levels: the threshold reads twice the retrigger
      {"5", "1", "threshold", "12", ERROR_CNT_THRESHOLD_TO_HIGH, "5", "1"},
      {"5", "0", "threshold", "-1", WARNING_CNT_RETRIGGER_ADJUSTED, "-1", "-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.value + " after " + c.threshold + "/" + c.reTrigger);
    // All cases share one channel, so both levels are set anew each time. At most 0 is accepted
    // because moving from the last case's levels may adjust the other one, which is only a
    // warning.
    ASSERT_LE(set("CNT3", "threshold", c.threshold), 0);
    ASSERT_LE(set("CNT3", "retrigger", c.reTrigger), 0);
    EXPECT_EQ(set("CNT3", c.item, c.value), c.result);
    EXPECT_EQ(get("CNT3", "threshold"), c.thresholdReads);
    EXPECT_EQ(get("CNT3", "retrigger"), c.reTriggerReads);
  }
}

TEST_F(OpenCounterBoard, UsedRefusesAChangeWhileTheBoardAcquires) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(set("CNT0", "used", "False"), ERR_DAQ_ALREADY_STARTED);
  // Only a change is refused during acquisition: setting the value the item already holds
  // succeeds.
  EXPECT_EQ(set("CNT0", "used", "True"), ERR_NONE);
  EXPECT_EQ(get("CNT0", "used"), "True");
  ASSERT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  // The same set that was refused above succeeds once the board has stopped, so the refusal came
  // from the acquisition and not from the value.
  EXPECT_EQ(set("CNT0", "used", "False"), ERR_NONE);
  EXPECT_EQ(get("CNT0", "used"), "False");
}

// The simulated level DAC of counter 0 (channel bus 0x10000, 8-bit
// address 24): the two 12-bit input registers.
std::string dacRegister(const char* dac) {
  const TextAnswer answer = getText(kSystemSim, "<i2c board='0' address='24' clock='10000'/>");
  EXPECT_EQ(answer.result, 0);
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  // Without a matching node the text is empty, so the caller's comparison fails rather than the
  // query.
  return document.select_node((std::string("//Registers[@DAC='") + dac + "']/D").c_str()).node().text().get();
}

TEST_F(OpenCounterBoard, TheUpdateWritesTheLevelsIntoTheChannelsDac) {
  ASSERT_LE(set("CNT0", "threshold", "5"), 0);
  ASSERT_EQ(set("CNT0", "retrigger", "2"), 0);
  // The levels are read from the DAC only after this update, which is the step under test; the
  // sets before it are checked by their answers alone.
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CNT, 100000), ERR_NONE);
  // The calibration line through (0 V, 1000) and (10 V, 3000): 5 V gives
  // the word 2000, 2 V gives 1400, both with their low four bits cleared,
  // and the 12-bit DAC keeps the word's upper twelve bits.
  const auto dacBits = [](int volts) { return ((1000 + 200 * volts) & 0xFFF0) >> 4; };
  // Register A holds the threshold and B the retrigger. For 5 V, 2000 is 0x7D0 and gives 125; for
  // 2 V, 1400 is 0x578, loses its low 8 and gives 87.
  EXPECT_EQ(dacRegister("A"), std::to_string(dacBits(5)));
  EXPECT_EQ(dacRegister("B"), std::to_string(dacBits(2)));
}

// The counter board's levels are its counters' own "threshold" and
// "retrigger": it lists no counter signal sources, so every source is an
// unknown target.
TEST_F(OpenCounterBoard, SignalSourceLevels) {
  // A made-up name stands beside plausible source names, and all of them must get the same answer
  // for reads and sets.
  for (const char* source : {"Nope", "Input_A", "Input_B", "Input_Z"}) {
    SCOPED_TRACE(source);
    const std::string target = std::string("BoardId0/CounterSignalSources/") + source;
    EXPECT_EQ(getText(target, "threshold").result, ERR_TARGET_UNKNOWN);
    EXPECT_EQ(setText(target, "threshold", "1 V"), ERR_TARGET_UNKNOWN);
    EXPECT_EQ(getText(target, "retrigger").result, ERR_TARGET_UNKNOWN);
  }
}

// Besides stored and refused values this shows three special read-backs: "12345678" comes back
// rounded to seven digits, "0.3" is raised to 0.5 with a warning, and "supportteds" accepts "True"
// yet still reads "False".
TEST_F(OpenCounterBoard, BoardCounterItemsAreValidatedStoredAndReadBack) {
  EXPECT_EQ(get("BoardCNT0", "mode"), "Events");
  EXPECT_EQ(get("BoardCNT0", "threshold"), "1");
  EXPECT_EQ(get("BoardCNT0", "retrigger"), "0.4");
  EXPECT_EQ(getText("BoardId0/BoardCNT0", "foo").result, ERR_BOARDCNT_ITEM_NOT_VALID);
  expectItems("BoardCNT0", {
                               {"mode", "Turbo", ERROR_BOARDCNT_MODE_NOT_VALID, "Events"},
                               {"filter_a", "12345678", ERR_NONE, "1.234568E+07"},
                               {"filter_a", "200000000", ERROR_BOARDCNT_FILTERA_TO_HIGH, "1.234568E+07"},
                               {"filter_a", "abc", ERROR_BOARDCNT_FILTERA_NOT_VALID, "1.234568E+07"},
                               {"filter_a", "Auto", ERROR_BOARDCNT_FILTERA_NOT_VALID, "1.234568E+07"},
                               {"filter_a", "inf", ERROR_BOARDCNT_FILTERA_NOT_VALID, "1.234568E+07"},
                               {"filter_b", "0.3", WARNING_BOARDCNT_FILTERB_ADJUSTED, "0.5"},
                               {"retrigger_b", "1.5", ERR_FUNCTION_NOT_IMPLEMENTED, "0.4"},
                               {"retrigger_b", "x", ERROR_BOARDCNT_RETRIGGERB_NOT_VALID, "0.4"},
                               {"supportteds", "True", ERR_NONE, "False"},
                           });
  // The levels stay ordered, as the counter's.
  const struct {
    const char* item;
    const char* value;
    int result;
    const char* thresholdReads;
    const char* reTriggerReads;
  } levels[] = {
      {"retrigger", "1.5", WARNING_BOARDCNT_THRESHOLD_ADJUSTED, "3", "1.5"},
      {"threshold", "0.5", WARNING_BOARDCNT_RETRIGGER_ADJUSTED, "0.5", "0.25"},
      {"retrigger", "-0.5", ERR_NONE, "0.5", "-0.5"},
      {"threshold", "-2", WARNING_BOARDCNT_RETRIGGER_ADJUSTED, "-2", "-4"},
      {"retrigger", "0.8", WARNING_BOARDCNT_THRESHOLD_ADJUSTED, "1.6", "0.8"},
      {"threshold", "0.8", ERR_NONE, "1.6", "0.8"},
  };
  // The rows form a chain from the defaults 1 and 0.4, each starting from the levels the last one
  // left. Retrigger 1.5 exceeds 1, so the threshold becomes 3; threshold 0.5 is then under 1.5, so
  // the retrigger becomes 0.25. The last row sets equal levels: no warning, but the threshold
  // reads twice 0.8.
  for (const auto& c : levels) {
    SCOPED_TRACE(std::string(c.item) + " " + c.value);
    EXPECT_EQ(set("BoardCNT0", c.item, c.value), c.result);
    EXPECT_EQ(get("BoardCNT0", "threshold"), c.thresholdReads);
    EXPECT_EQ(get("BoardCNT0", "retrigger"), c.reTriggerReads);
  }
  EXPECT_EQ(getText("BoardId0/BoardCNT1", "mode").result, ERR_BOARDCNT_CHANNEL_NOT_VALID);
}

TEST_F(OpenCounterBoard, TheBoardCounterModeLoadsItsDefaults) {
  ASSERT_EQ(set("BoardCNT0", "mode", "Encoder"), 0);
  EXPECT_EQ(get("BoardCNT0", "source_z"), "PARAM_NOT_USED");
  EXPECT_EQ(set("BoardCNT0", "source_z", "High"), WARNING_BOARDCNT_SOURCEZ_NOT_USED);
  EXPECT_EQ(get("BoardCNT0", "encodermode"), "X1");
  // "countermode" is a second name for the same item: the value set through it is read back as
  // "mode".
  ASSERT_EQ(set("BoardCNT0", "countermode", "Period"), 0);
  EXPECT_EQ(get("BoardCNT0", "mode"), "Period");
  // Loading defaults does not adjust the levels as a set would. The stored threshold 1 lies under
  // the retrigger 2, and the read then gives twice the retrigger, 4.
  EXPECT_EQ(get("BoardCNT0", "threshold"), "4") << "the defaults 1 and 2, stored as they come";
  EXPECT_EQ(get("BoardCNT0", "modesub"), "Period");
  ASSERT_EQ(set("BoardCNT0", "countdown", "True"), 0);
  ASSERT_EQ(set("BoardCNT0", "mode", "Period"), 0);
  EXPECT_EQ(get("BoardCNT0", "countdown"), "False") << "the same mode reloads its defaults";
}

TEST_F(OpenCounterBoard, UsedOfTheBoardCounterRefusesAChangeWhileTheBoardAcquires) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(set("BoardCNT0", "used", "False"), ERR_DAQ_ALREADY_STARTED);
  EXPECT_EQ(set("BoardCNT0", "used", "True"), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
}

TEST_F(OpenCounterBoard, TheBoardCounterUpdateComposesItsRegisters) {
  // The mode must come first, since setting it reloads the defaults and would overwrite the items
  // set before it. Every value here has to be taken as given, without a warning, or the register
  // words below would not match.
  const std::pair<const char*, const char*> settings[] = {
      {"mode", "Events"},   {"countdown", "True"}, {"reset", "False"},      {"used", "True"},
      {"usedsub", "False"}, {"source_a", "TRIG1"}, {"inverted_a", "False"}, {"source_b", "Low"},
      {"source_z", "High"}, {"filter_a", "0.1"},   {"filter_b", "0.1"},     {"filter_z", "0.1"},
  };
  for (const auto& [item, value] : settings) ASSERT_EQ(set("BoardCNT0", item, value), 0) << item;
  // The update composes the registers from the stored items, so they are read back only after it.
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_BOARD_CNT, 0), ERR_NONE);
  EXPECT_EQ(simulatedBar1Register(0x60), 0x04814000u);
  EXPECT_EQ(simulatedBar1Register(0x64), 0x0049003Cu);
}

TEST_F(OpenCounterBoard, TheBoardHasNoPolledCurrentValues) {
  const NumberAnswer count = getNumber(0, CMD_BOARD_ACT_SAMPLE_VALUE_COUNT);
  EXPECT_EQ(count.result, ERR_NONE);
  EXPECT_EQ(count.value, 0);
  // Starts at -1 so that the 0 expected below shows that the refused call still writes its output.
  int64_t pointer = -1;
  EXPECT_EQ(api().GetParam_i64(0, CMD_BOARD_ACT_SAMPLE_VALUE_POINTER, &pointer), ERR_NOT_SUPPORTED_FUNCTION);
  EXPECT_EQ(pointer, 0);
}

// The rows build on each other: retrigger 8 lies above threshold 5 and moves it to 16, which shows
// only in the next row, where the refused 30 leaves 16 in place.
TEST_F(OpenCounterBoard, DigitalItemsAreValidatedStoredAndReadBack) {
  expectItems("Discret0", {
                              {"mode", "DI", ERR_NONE, "DI"},
                              {"mode", "Turbo", ERROR_DI_MODE_NOT_VALID, "DI"},
                              {"threshold", "5", ERR_NONE, "5"},
                              {"retrigger", "8", WARNING_DI_THRESHOLD_ADJUSTED, "8"},
                              {"threshold", "30", ERROR_DI_THRESHOLD_TO_HIGH, "16"},
                              {"direction", "sideways", ERROR_DI_DIRECTION_NOT_VALID, "input"},
                              {"Used", "1", ERROR_DI_USED_NOT_VALID, "True"},
                              {"Used", "Flase", ERROR_DI_USED_NOT_VALID, "True"},
                              {"Source", "TRIG0", ERR_NONE, "TRIG0"},
                              {"Source", "XYZ", ERROR_DI_SOURCE_NOT_VALID, "TRIG0"},
                              {"filter", "5", WARNING_DI_FILTER_ADJUSTED, "10"},
                          });
  // Repeats the adjustment on another line and reads the moved threshold directly, with no refused
  // set in between.
  EXPECT_EQ(set("Discret1", "threshold", "5"), 0);
  EXPECT_EQ(set("Discret1", "retrigger", "8"), WARNING_DI_THRESHOLD_ADJUSTED);
  EXPECT_EQ(get("Discret1", "threshold"), "16");
  // One divider for every line.
  EXPECT_EQ(set("Discret3", "sampleratedivider", "4"), 0);
  for (int line = 0; line < 8; ++line) EXPECT_EQ(get("Discret" + std::to_string(line), "sampleratedivider"), "4");
  EXPECT_EQ(set("Discret3", "sampleratedivider", "3"), ERROR_DI_SAMPLERATEDIVIDER_NOT_VALID);
  EXPECT_EQ(getText("BoardId0/Discret0", "bogus").result, ERR_DI_ITEM_NOT_VALID);
}

}  // namespace
}  // namespace korva_host
