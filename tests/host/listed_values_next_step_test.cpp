// What a host does after setting a listed value, on boards of the installed
// listing, simulated: the update of all it sends, the start, and saving the
// configuration to load it again (on a fresh start of the library, and as
// the last configuration the close stored). Each case names the answers
// that a value the board offers must not end in.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "listed_configuration.h"

namespace korva_host {
namespace {

// One set of a case: the answer expected, or any answer up to 0 when
// `result` is kTaken; `reads`, when given, what the item reads after.
struct Set {
  const char* target;
  const char* item;
  const char* value;
  int result;
  const char* reads = nullptr;
};
constexpr int kTaken = 1 << 30;

void expectSet(const Set& s) {
  const int answer = setText(s.target, s.item, s.value);
  if (s.result == kTaken) {
    EXPECT_LE(answer, 0) << s.target << " " << s.item << " " << s.value;
  } else {
    EXPECT_EQ(answer, s.result) << s.target << " " << s.item << " " << s.value;
  }
}

// A host on one listed board, opened as board 0, that it can start again.
class ListedBoardHost : public HostTest {
 protected:
  void startOn(const char* displayName) {
    const ListedKey* key = listedBoard(displayName);
    ASSERT_NE(key, nullptr) << displayName << " is not listed";
    writeConfiguration(listedBoardConfiguration(*key));
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    restart(false);
  }
  void restart(bool stopFirst) {
    if (stopFirst) stop();
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
};

// ---- the update of all after a set ---------------------------------------

struct UpdateCase {
  const char* name;
  const char* board;
  std::vector<Set> sets;
  // The code the sets or the update must answer instead of the one that
  // names another fault (0: every set and the update answer no error).
  int conflict = 0;
};

void PrintTo(const UpdateCase& c, std::ostream* os) { printCase(os, {c.board, c.name}); }

std::vector<UpdateCase> updateCases() {
  std::vector<UpdateCase> cases;
  // Sample rates whose automatic low-pass lies below or above the
  // channel's low-passes.
  for (const char* board : {"KORVA-5212-dACC", "KORVA-5212-dSTG"}) {
    for (const char* rate : {"1 Hz", "10 Hz", "100 Hz", "500 Hz", "200000 Hz"})
      cases.push_back(
          {rate, board, {{"BoardId0/AI0", "Used", "True", 0}, {"BoardId0/AcqProp", "SampleRate", rate, 0}}});
  }
  // The nominal CAN FD rate never above the data rate, in either order.
  cases.push_back({"data rate, then a nominal rate above it",
                   "KORVA-CANFD-4",
                   {{"BoardId0/CANFD0", "BaudRateHigh", "500000 bit/s", 0},
                    {"BoardId0/CANFD0", "BaudRate", "1000000 bit/s", ERROR_CANFD_BAUDRATE_NOT_VALID}}});
  cases.push_back({"nominal rate, then a data rate below it",
                   "KORVA-CANFD-4",
                   {{"BoardId0/CANFD0", "BaudRate", "1000000 bit/s", 0},
                    {"BoardId0/CANFD0", "BaudRateHigh", "500000 bit/s", ERROR_CANFD_BAUDRATE_NOT_VALID}}});
  cases.push_back(
      {"both rates equal",
       "KORVA-CANFD-4",
       {{"BoardId0/CANFD0", "BaudRateHigh", "1000000 bit/s", 0}, {"BoardId0/CANFD0", "BaudRate", "1000000 bit/s", 0}}});
  // A FIR cut-off beyond its limits, on a definition that lists no
  // frequency: refused as too low or too high, the cut-off stays.
  const struct {
    const char* value;
    int code;
    const char* reads;
  } firCutOffs[] = {{"-5 Hz", ERROR_AI_FIRFILTER_VAL_TO_LOW, "Off"},
                    {"0 Hz", ERROR_AI_FIRFILTER_VAL_TO_LOW, "Off"},
                    {"1e9 Hz", ERROR_AI_FIRFILTER_VAL_TO_HIGH, "Off"},
                    {"1e9", ERROR_AI_FIRFILTER_VAL_TO_HIGH, "Off"}};
  for (const auto& f : firCutOffs)
    cases.push_back(
        {f.value, "KORVA-52xx-LV-ACC", {{"BoardId0/AI0", "firfilter_lowcutofffreq_0", f.value, f.code, f.reads}}});
  // An output rate beyond its limits is kept at the limit, with a warning.
  for (const char* rate : {"2000001", "300000 Hz", "0", "-2"})
    cases.push_back({rate,
                     "KORVA-67xx-AO-4",
                     {{"BoardId0/AcqProp", "OutputSampleRate", rate, WARNING_OUTPUT_SAMPLERATE_ADJUSTED}}});
  // "CalSource" and "Short" share the board's reference route.
  for (const char* board :
       {"KORVA-4130-LV", "KORVA-4130-LV-L1B", "KORVA-43xx-ACC-4", "KORVA-43xx-ACC-8", "KORVA-43xx-MULTI-4",
        "KORVA-43xx-MULTI-4-HF", "KORVA-43xx-MULTI-8", "KORVA-5212-MULTI", "KORVA-5212-MULTI-S1"})
    cases.push_back({"CalSource and Short",
                     board,
                     {{"BoardId0/AI0", "InputType", "CalSource", 0}, {"BoardId0/AI1", "InputType", "Short", kTaken}},
                     ERROR_AI_INPUTTYPE_NOT_VALID});
  // The IEPE current input takes every listed range and excitation after
  // it, as before it.
  for (const char* board : {"KORVA-43xx-MULTI-4", "KORVA-43xx-MULTI-8", "KORVA-43xx-MULTI-4-HF"}) {
    std::vector<Set> sets = {{"BoardId0/AI0", "Mode", "IEPE", 0}, {"BoardId0/AI0", "InputType", "IEPECurrent", 0}};
    for (const char* range : {"0.1 V", "0.3 V", "1 V", "3 V", "10 V", "30 V"})
      sets.push_back({"BoardId0/AI0", "range", range, 0, range});
    for (const char* excitation : {"2 mA", "4 mA", "8 mA"})
      sets.push_back({"BoardId0/AI0", "Excitation", excitation, 0, excitation});
    cases.push_back({"IEPE current input, then each range and excitation", board, sets});
  }
  // The current input scales by the resistance its shunt type fixes: one
  // outside the board, whose resistance no item can give, is not offered,
  // and the current loop with the inside shunt updates.
  for (const char* board : {"KORVA-4130-LV-L1B", "KORVA-43xx-MULTI-4", "KORVA-43xx-MULTI-8", "KORVA-43xx-MULTI-4-HF"})
    cases.push_back({"no outside shunt for the current input",
                     board,
                     {{"BoardId0/AI0", "Mode", "Current", 0},
                      {"BoardId0/AI0", "shunttype", "External", ERROR_AI_SHUNTTYPE_NOT_VALID, "Internal"},
                      {"BoardId0/AI0", "range", "50 mA", 0, "50 mA"},
                      {"BoardId0/AI0", "InputType",
                       std::string(board).find("MULTI") == std::string::npos ? "DIFF" : "CURRLOOP", 0}}});
  return cases;
}

class UpdateAfterSets : public ListedBoardHost, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateAfterSets, TheUpdateOfAllAnswersWhatTheSetsLeft) {
  const UpdateCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(startOn(c.board));
  std::vector<int> answers;
  for (const Set& s : c.sets) {
    answers.push_back(setText(s.target, s.item, s.value));
    if (s.result == kTaken) {
      EXPECT_LE(answers.back(), 0) << s.item << " " << s.value;
    } else {
      EXPECT_EQ(answers.back(), s.result) << s.item << " " << s.value;
    }
    if (s.reads) {
      const TextAnswer read = getText(s.target, s.item, 1 << 12);
      EXPECT_EQ(read.result, 0);
      EXPECT_EQ(read.text, s.reads);
    }
  }
  const int update = api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
  if (c.conflict == 0) {
    EXPECT_LE(update, 0);
    return;
  }
  // The conflict is named at the last set or at the update, never as an
  // internal error.
  EXPECT_TRUE(answers.back() == c.conflict || update == c.conflict) << answers.back() << " " << update;
  EXPECT_NE(update, ERR_INTERNAL_ERROR);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateAfterSets, ::testing::ValuesIn(updateCases()), PrintedCaseName());

// ---- saved and loaded again ----------------------------------------------

struct SavedCase {
  const char* name;
  const char* board;
  std::vector<Set> sets;
};

void PrintTo(const SavedCase& c, std::ostream* os) { printCase(os, {c.board, c.name}); }

std::vector<SavedCase> savedCases() {
  return {
      {"threshold at its minimum", "KORVA-CNT-6", {{"BoardId0/CNT0", "Threshold", "-10 V", kTaken}}},
      {"retrigger level at its maximum", "KORVA-CNT-6", {{"BoardId0/CNT0", "ReTrigger", "10 V", kTaken}}},
      {"equal negative levels",
       "KORVA-CNT-6",
       {{"BoardId0/CNT0", "Threshold", "-4 V", kTaken}, {"BoardId0/CNT0", "ReTrigger", "-4 V", kTaken}}},
      {"digital retrigger level at its maximum", "KORVA-CNT-6", {{"BoardId0/Discret0", "retrigger", "24 V", kTaken}}},
      {"both rates at the top",
       "KORVA-CANFD-4",
       {{"BoardId0/CANFD0", "BaudRateHigh", "5000000 bit/s", 0}, {"BoardId0/CANFD0", "BaudRate", "1000000 bit/s", 0}}},
      {"a low sample rate",
       "KORVA-5212-dACC",
       {{"BoardId0/AI0", "Used", "True", 0}, {"BoardId0/AcqProp", "SampleRate", "500 Hz", 0}}},
      {"the IEPE current input",
       "KORVA-43xx-MULTI-4",
       {{"BoardId0/AI0", "Mode", "IEPE", 0},
        {"BoardId0/AI0", "InputType", "IEPECurrent", 0},
        {"BoardId0/AI0", "range", "1 V", 0},
        {"BoardId0/AI0", "Excitation", "8 mA", 0}}},
      // Each current re-derives the range from the amplifier's: the range
      // stays the listed one, not a float rounding beside it.
      {"a resistance range, then each listed current",
       "KORVA-43xx-MULTI-4",
       {{"BoardId0/AI0", "Mode", "Resistance", 0},
        {"BoardId0/AI0", "range", "1000 Ohm", 0},
        {"BoardId0/AI0", "Excitation", "0.5 mA", kTaken},
        {"BoardId0/AI0", "Excitation", "1 mA", kTaken},
        {"BoardId0/AI0", "Excitation", "2 mA", kTaken},
        {"BoardId0/AI0", "Excitation", "5 mA", kTaken},
        {"BoardId0/AI0", "Excitation", "10 mA", kTaken},
        {"BoardId0/AI0", "Excitation", "20 mA", kTaken},
        {"BoardId0/AI0", "Excitation", "30 mA", kTaken}}},
      // The bridge's shunt resistance follows from its target and the
      // excitation, also where the excitation limits the target.
      {"a bridge excitation beside the default target",
       "KORVA-43xx-MULTI-4",
       {{"BoardId0/AI0", "Mode", "Bridge", 0}, {"BoardId0/AI0", "Excitation", "2.5 V", kTaken}}},
      {"a bridge excitation that limits the target",
       "KORVA-43xx-MULTI-4",
       {{"BoardId0/AI0", "Mode", "Bridge", 0}, {"BoardId0/AI0", "Excitation", "24 V", kTaken}}},
      {"a bridge excitation, then the widest range",
       "KORVA-43xx-MULTI-4",
       {{"BoardId0/AI0", "Mode", "Bridge", 0},
        {"BoardId0/AI0", "Excitation", "10 V", kTaken},
        {"BoardId0/AI0", "range", "1000 mV/V", kTaken}}},
  };
}

class SavedConfiguration : public ListedBoardHost, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(SavedConfiguration, LoadsBackAsSavedAfterARestart) {
  const SavedCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(startOn(c.board));
  // A reset first: the close stores the last configuration of a board
  // whose settings went through one.
  ASSERT_EQ(api().SetParam_i32(0, CMD_RESET_BOARD, 0), ERR_NONE);
  for (const Set& s : c.sets) expectSet(s);
  EXPECT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  const std::string saved = configurationAndItems();
  const std::string text = configuration().text;
  ASSERT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
  ASSERT_TRUE(std::filesystem::exists(dataFolder() / "SystemXML" / "Board0_Config.XML"));

  // Through "config" on a fresh start of the library.
  ASSERT_NO_FATAL_FAILURE(restart(true));
  EXPECT_LE(setText("BoardId0", "config", text), 0);
  EXPECT_EQ(configurationAndItems(), saved);
  EXPECT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);

  // Through "lastconfig", the file the close stored.
  ASSERT_NO_FATAL_FAILURE(restart(true));
  EXPECT_LE(setText("BoardId0", "lastconfig", ""), 0);
  EXPECT_EQ(configurationAndItems(), saved);
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedConfiguration, ::testing::ValuesIn(savedCases()), PrintedCaseName());

// Every listed board with each settable item of its acquisition section and
// of the first channel of each kind at the last of its listed values that
// it takes (in the channel's default mode; the first analog channel in each
// of its modes in turn): the configuration saved there loads back on the
// board opened afresh and reads as saved.
class ListedExtremes : public ListedBoardTest {
 protected:
  static void setLastListed(const std::string& target, const pugi::xml_node definitions) {
    for (const pugi::xml_node definition : definitions.children()) {
      if (definition.type() != pugi::node_element || std::string(definition.name()) == "Mode") continue;
      for (const std::string& value : listedValues(definition)) (void)setText(target, definition.name(), value);
    }
  }
  // The group's items, and those of its mode: `mode`, or the one it is in.
  static void setGroup(const std::string& target, const pugi::xml_node group, const std::string& mode) {
    setText(target, "Used", "True");
    if (!mode.empty()) (void)setText(target, "Mode", mode);
    setLastListed(target, group);
    const TextAnswer current = getText(target, "Mode", 1 << 12);
    for (const pugi::xml_node m : group.children("Mode"))
      if (current.result == 0 && current.text == m.attribute("Mode").value()) setLastListed(target, m);
  }
  static void expectLoadsBack() {
    // A load starts no acquisition: a start condition "Auto" is set as
    // "False".
    std::string saved = configurationAndItems();
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"<StartCondition>Auto<", "<StartCondition>False<"},
          {"StartCondition 0 Auto\n", "StartCondition 0 False\n"}})
      for (std::size_t at = saved.find(from); at != std::string::npos; at = saved.find(from, at))
        saved.replace(at, from.size(), to);
    const std::string text = configuration().text;
    ASSERT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    EXPECT_LE(setText("BoardId0", "config", text), 0);
    EXPECT_EQ(configurationAndItems(), saved);
    // The next configuration starts from the defaults.
    ASSERT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
};

TEST_P(ListedExtremes, TheSavedConfigurationLoadsBack) {
  const TextAnswer acquisition = getXml("BoardId0/BoardProperties", "AcquisitionProperties");
  ASSERT_EQ(acquisition.result, 0);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(acquisition.text.c_str()));
  const pugi::xml_node acqProp = document.document_element().child("AcqProp");
  const TextAnswer channels = getXml("BoardId0/BoardProperties", "ChannelProperties");
  pugi::xml_document channelDocument;
  std::map<std::string, pugi::xml_node> firstOfKind;
  if (channels.result == 0 && channelDocument.load_string(channels.text.c_str())) {
    for (const pugi::xml_node group : channelDocument.document_element().children()) {
      if (group.type() != pugi::node_element || std::string(group.name()).rfind("CounterSignalSources", 0) == 0)
        continue;
      pugi::xml_node& first = firstOfKind[groupKind(group.name())];
      if (!first || groupNumber(group.name()) < groupNumber(first.name())) first = group;
    }
  }
  std::vector<std::string> aiModes = {""};
  if (const auto ai = firstOfKind.find("AI"); ai != firstOfKind.end())
    for (const pugi::xml_node m : ai->second.children("Mode")) aiModes.push_back(m.attribute("Mode").value());
  for (const std::string& aiMode : aiModes) {
    SCOPED_TRACE("AI mode " + aiMode);
    if (aiMode.rfind("KAD", 0) == 0) continue;  // needs a simulated sensor on the channel
    if (acqProp) setLastListed("BoardId0/AcqProp", acqProp);
    for (const auto& [kind, group] : firstOfKind)
      setGroup(std::string("BoardId0/") + group.name(), group, kind == "AI" ? aiMode : "");
    ASSERT_NO_FATAL_FAILURE(expectLoadsBack());
  }
}

INSTANTIATE_TEST_SUITE_P(ListedBoards, ListedExtremes, ::testing::ValuesIn(listedKeys()), PrintedCaseName());

// A saved pair of CAN FD rates loads onto a board that holds another pair,
// where either rate alone would be refused beside the other's held value
// (the load sets the channel's mode first, which brings the defaults).
TEST_F(ListedBoardHost, ASavedCanFdRatePairLoadsOverAnother) {
  ASSERT_NO_FATAL_FAILURE(startOn("KORVA-CANFD-4"));
  const struct {
    const char* name;
    std::vector<Set> saved;
    std::vector<Set> held;
  } cases[] = {
      {"both rates raised",
       {{"BoardId0/CANFD0", "BaudRateHigh", "5000000 bit/s", 0}, {"BoardId0/CANFD0", "BaudRate", "1000000 bit/s", 0}},
       {{"BoardId0/CANFD0", "BaudRate", "125000 bit/s", 0}, {"BoardId0/CANFD0", "BaudRateHigh", "500000 bit/s", 0}}},
      {"both rates lowered",
       {{"BoardId0/CANFD0", "BaudRate", "125000 bit/s", 0}, {"BoardId0/CANFD0", "BaudRateHigh", "500000 bit/s", 0}},
       {{"BoardId0/CANFD0", "BaudRateHigh", "5000000 bit/s", 0}, {"BoardId0/CANFD0", "BaudRate", "1000000 bit/s", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Set& s : c.saved) expectSet(s);
    const std::string saved = configurationAndItems();
    const std::string text = configuration().text;
    for (const Set& s : c.held) expectSet(s);
    EXPECT_EQ(setText("BoardId0", "config", text), ERR_NONE);
    EXPECT_EQ(configurationAndItems(), saved);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
  }
}

// ---- the start ------------------------------------------------------------

struct TriggerStart {
  const char* operationMode;
  const char* edge;
  int started;      // what the start answers
  const char* log;  // the one line the log says why with
};

void PrintTo(const TriggerStart& c, std::ostream* os) { printCase(os, {c.operationMode, c.edge}); }

class ExternalTriggerStart : public ListedBoardHost, public ::testing::WithParamInterface<TriggerStart> {};

// The simulation fires no external trigger: the master's start fails, a
// board on its own starts armed and stays so, and the log says which.
TEST_P(ExternalTriggerStart, TellsWhatTheStartDidInTheLog) {
  const TriggerStart& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(startOn("KORVA-4130-LV"));
  // Started without the host's ring, as a board that only runs.
  ASSERT_EQ(setText("BoardId0/AcqProp", "DMABuffer0Enabled", "False"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AcqProp", "OperationMode", c.operationMode), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AcqProp", "ExtTrigger", c.edge), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), c.started);
  api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0);
  stop();
  const std::string log = developerLog();
  const std::vector<std::string> lines = linesWith(log, "the simulation gives no external trigger");
  ASSERT_EQ(lines.size(), 1u) << log;
  EXPECT_NE(lines[0].find(c.log), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ExternalTriggerStart,
    ::testing::Values(TriggerStart{"Master", "PosEdge", ERR_DAQ_CANNOT_START, "the acquisition does not start"},
                      TriggerStart{"Master", "NegEdge", ERR_DAQ_CANNOT_START, "the acquisition does not start"},
                      TriggerStart{"Slave", "PosEdge", ERR_NONE, "the acquisition starts armed and takes no samples"},
                      TriggerStart{"Slave", "NegEdge", ERR_NONE, "the acquisition starts armed and takes no samples"}),
    PrintedCaseName());

}  // namespace
}  // namespace korva_host
