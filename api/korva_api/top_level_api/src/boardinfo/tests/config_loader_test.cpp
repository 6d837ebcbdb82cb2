// Applying a configuration document over the real router and recording
// rows: the order of the settings, a failed mode, the start condition,
// settings refused while running, and the passes that set again what the
// board reads back differently.
#include <gtest/gtest.h>

#include <algorithm>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardSaveLoad.h"
#include "KorvaBoardMgr.h"
#include "TargetInfo.h"
#include "config_rows.h"
#include "xpugi/text.h"

namespace config_test {
namespace {

// Declares the items that the board has. The range of AI0 lies inside its mode here but directly
// under the channel in the request, whereas AI1 has a range without a mode; both shapes have to be
// found.
constexpr const char* kLoaderProperties =
    "<Properties><AcquisitionProperties>"
    "<IntSig0><Source><Value>A</Value></Source></IntSig0>"
    "<AcqProp><SampleRate Unit='Hz'><Value>1</Value></SampleRate><StartCondition><Value>Auto</Value>"
    "</StartCondition><Timing><SystemTime><Year><Value>0</Value></Year></SystemTime></Timing></AcqProp>"
    "</AcquisitionProperties><ChannelProperties>"
    "<AI0><Excitation Unit='V'><Value>1</Value></Excitation><Mode Mode='Voltage'><Range Unit='V'><Value>1</Value>"
    "</Range></Mode></AI0>"
    "<AI1><Range Unit='V'><Value>1</Value></Range></AI1>"
    "</ChannelProperties><BoardInfo><BoardName>PXI 4130</BoardName></BoardInfo></Properties>";

// The configuration the writer makes of the board as the rows start.
constexpr const char* kRequest =
    "<Configuration><Acquisition><IntSig0><Source>A</Source></IntSig0><AcqProp>"
    "<SampleRate Unit='Hz'>1000 Hz</SampleRate><StartCondition>auto</StartCondition>"
    "<Timing><SystemTime><Year>2024</Year></SystemTime></Timing></AcqProp></Acquisition>"
    "<Channel><AI0><Excitation Unit='V'>5 V</Excitation><Range Unit='V'>10 V</Range><Mode>Voltage</Mode></AI0>"
    "<AI1><Range Unit='V'>1 V</Range></AI1></Channel>"
    "<BoardInfo><BoardName>PXI 4130</BoardName></BoardInfo></Configuration>";

// Each test presets what the recording rows answer, loads one document into board 0 and compares
// the recorded sets with the result document.
class ConfigLoader : public ConfigDocumentTest {
 protected:
  void SetUp() override {
    ConfigDocumentTest::SetUp();
    useBoards(1, kLoaderProperties);
  }
  // Only the list of sets is cleared, so codes, stored values and hooks that a test prepared
  // before the call stay in force, and the counts afterwards belong to this load alone. The
  // document is handed to the board first because BoardLoadParameters receives nothing but the
  // board number.
  int load(const std::string& request) {
    auto document = std::make_shared<pugi::xml_document>();
    EXPECT_TRUE(document->load_string(request.c_str()));
    getBoardMgr().part<BoardDocuments>(0)->setBoardConfigXML(document);
    recordedRows().sets.clear();
    return BoardLoadParameters(0);
  }
  static std::string results() { return text(getBoardMgr().part<BoardDocuments>(0)->getConfigResultXML()); }
  static std::string resultAt(const char* path) { return xpugi::getChildText(selectNode(path)); }
  // Takes an XPath expression and gives an empty node when the board has no result document yet.
  static pugi::xml_node selectNode(const char* path) {
    const pugi::xml_document* document = getBoardMgr().part<BoardDocuments>(0)->getConfigResultXML();
    return document ? document->select_node(path).node() : pugi::xml_node();
  }
};

// An entry that is absent gets the position order.size(), which is behind every entry found. The
// caller therefore first asserts that the earlier entry is really there.
std::size_t positionOf(const std::vector<std::string>& order, const std::string& entry) {
  return static_cast<std::size_t>(std::find(order.begin(), order.end(), entry) - order.begin());
}

// In the request IntSig0 stands before AcqProp, and the excitation and range stand before the
// mode. The recorded order has to be the reverse, so the test fails if the loader simply follows
// the document.
TEST_F(ConfigLoader, ModeAndAcqPropComeFirstAndTheStartConditionAutoIsFalse) {
  setVerbose(true);
  EXPECT_EQ(load(kRequest), 0) << results();
  const std::vector<std::string> order = recordedRows().setOrder();
  const struct {
    const char* before;
    const char* after;
  } pairs[] = {
      {"AcqProp/SampleRate=1000 Hz", "IntSig0/Source=A"},
      {"AcqProp/Timing/SystemTime/Year=2024", "IntSig0/Source=A"},
      {"AI0/Mode=Voltage", "AI0/Excitation=5 V"},
      {"AI0/Mode=Voltage", "AI0/Range=10 V"},
  };
  for (const auto& p : pairs) {
    ASSERT_LT(positionOf(order, p.before), order.size()) << p.before;
    EXPECT_LT(positionOf(order, p.before), positionOf(order, p.after)) << p.before << " / " << p.after;
  }
  // The request says "auto", yet the row receives "False".
  EXPECT_EQ(recordedRows().setsOf("AcqProp/StartCondition"), std::vector<std::string>{"False"});
  // The recording row reads back exactly what was set, so no further pass repeats the mode.
  EXPECT_EQ(recordedRows().setsOf("AI0/Mode").size(), 1u);
  // Verbose: every setting "OK"; the mode's element beside its channel.
  EXPECT_EQ(results(),
            "<Results><Acquisition><AcqProp><SampleRate>OK</SampleRate><StartCondition>OK</StartCondition><Timing>"
            "<SystemTime><Year>OK</Year></SystemTime></Timing></AcqProp><IntSig0><Source>OK</Source></IntSig0>"
            "</Acquisition><Channel><AI0><Excitation>OK</Excitation><Range>OK</Range></AI0><Mode>OK</Mode><AI1>"
            "<Range>OK</Range></AI1></Channel></Results>");
}

// A row with a positive code records the call but stores nothing, so it reads back empty and
// differs from the request in every pass. That gives six sets: the first one and five repeats.
// Other settings are not held back by it, except those of a channel whose mode failed, which are
// never set.
TEST_F(ConfigLoader, FailuresAreRecordedBesideWhatStillApplies) {
  const struct {
    const char* name;
    std::map<std::string, int> setCodes;
    int result;
    std::vector<std::pair<std::string, std::size_t>> setCounts;
    std::vector<std::pair<const char*, std::string>> texts;  // result path, text
  } cases[] = {
      {"a failed mode keeps the channel's settings out",
       {{"AI0/Mode", 121112}},
       121112,
       // Set again in each pass, and still no setting of the channel.
       {{"AI0/Mode", 6}, {"AI0/Range", 0}, {"AI0/Excitation", 0}, {"AI1/Range", 1}},
       {{"/Results/Channel/AI0/following-sibling::Mode",
         "Error 121112, " + std::string(getErrorConstantText(121112))}}},
      {"refused while running and read back otherwise is named in all passes",
       {{"AcqProp/SampleRate", ERR_DAQ_ALREADY_STARTED}},
       ERR_DAQ_ALREADY_STARTED,
       {{"AcqProp/SampleRate", 6}},
       {{"/Results/Acquisition/AcqProp/SampleRate", "Error 514, " + std::string(getErrorConstantText(514))}}},

      {"a setting that always fails is set six times",
       {{"AI1/Range", ERR_PARAM_INVALID}},
       ERR_PARAM_INVALID,
       {{"AI1/Range", 6}, {"AI0/Range", 1}},
       {{"/Results/Channel/AI1/Range", "Error 100007, ERR_PARAM_INVALID (100007)"}}},
  };
  for (const auto& c : cases) {
    setVerbose(true);
    // Starts each case from empty rows. Values kept from the case before would read back as
    // requested and change the number of sets.
    recordedRows() = RecordedRows{};
    recordedRows().setCodes = c.setCodes;
    EXPECT_EQ(load(kRequest), c.result) << c.name;
    for (const auto& [key, count] : c.setCounts) EXPECT_EQ(recordedRows().setsOf(key).size(), count) << c.name << key;
    for (const auto& [path, expected] : c.texts) EXPECT_EQ(resultAt(path), expected) << c.name << " " << path;
  }
  // Terse: the failed mode's channel and its mode stay, the rest goes.
  setVerbose(false);
  // The codes are set after the reset because the reset would wipe them; load() itself keeps them.
  recordedRows() = RecordedRows{};
  recordedRows().setCodes = {{"AI0/Mode", 121112}};
  load(kRequest);
  EXPECT_EQ(results(), "<Results><Acquisition/><Channel><AI0/><Mode>Error 121112, " +
                           std::string(getErrorConstantText(121112)) + "</Mode></Channel></Results>");
}

// A setting refused while the board acquires that the board holds already
// is done: 0 and "OK" (verbose), or (terse) no text and no group left of
// it, set once.
TEST_F(ConfigLoader, ARefusalWhileRunningOfWhatTheBoardHoldsIsNoRefusal) {
  for (const bool verbose : {true, false}) {
    setVerbose(verbose);
    recordedRows() = RecordedRows{};
    // The row refuses the set but reads back "1 V", which is what the request asks for. Without
    // this preset it would read back empty, and the refusal would count as an error as in the test
    // above.
    recordedRows().values["AI1/Range"] = "1 V";
    recordedRows().setCodes = {{"AI1/Range", ERR_DAQ_ALREADY_STARTED}};
    EXPECT_EQ(load(kRequest), 0) << verbose;
    EXPECT_EQ(recordedRows().setsOf("AI1/Range").size(), 1u) << verbose;
    if (verbose) {
      EXPECT_EQ(resultAt("/Results/Channel/AI1/Range"), "OK") << results();
    } else {
      // Both sections stay although nothing in them failed, and so does the empty mode element,
      // while the channels are gone.
      EXPECT_EQ(results(), "<Results><Acquisition/><Channel><Mode/></Channel></Results>");
    }
  }
}

// The map "stored" makes a row keep another value than the one it was given: AI0 is asked for "10
// V" and reads back "9 V". Such a setting is accepted, so it is set once more and not six times,
// and its text stays "OK". A request without the unit attribute leads to the same single repeat
// even though the value was taken as it is.
TEST_F(ConfigLoader, WhatReadsBackDifferentlyIsSetAgain) {
  const struct {
    const char* name;
    std::string request;
    std::map<std::string, std::string> stored;
    std::map<std::string, int> setCodes;
    std::vector<std::pair<std::string, std::size_t>> setCounts;
    std::vector<std::pair<const char*, const char*>> texts;
    // The target kind that every set of "Year" must carry; 0 skips this check.
    int kindOfYearRetry;
  } cases[] = {
      {"without units every setting is set twice",
       "<Configuration><Acquisition><AcqProp><SampleRate>1000 Hz</SampleRate></AcqProp></Acquisition><Channel><AI1>"
       "<Range>1 V</Range></AI1></Channel></Configuration>",
       {},
       {},
       {{"AcqProp/SampleRate", 2}, {"AI1/Range", 2}},
       {{"/Results/Channel/AI1/Range", "OK"}},
       0},
      {"an adjusted value is set once more and marked, after an earlier error too",
       kRequest,
       {{"AI0/Range", "9 V"}},
       {{"AcqProp/SampleRate", ERR_PARAM_INVALID}},
       {{"AI0/Range", 2}},
       {{"/Results/Channel/AI0/Range", "OK"},
        {"/Results/Acquisition/AcqProp/SampleRate", "Error 100007, ERR_PARAM_INVALID (100007)"}},
       0},
      {"a deep setting is set again under its whole path",
       kRequest,
       {{"AcqProp/Timing/SystemTime/Year", "2025"}},
       {},
       {{"AcqProp/Timing/SystemTime/Year", 2}},
       {{"/Results/Acquisition/AcqProp/Timing/SystemTime/Year", "OK"}},
       TargetKind::AcqSystemTime},
  };
  for (const auto& c : cases) {
    setVerbose(true);
    recordedRows() = RecordedRows{};
    recordedRows().stored = c.stored;
    recordedRows().setCodes = c.setCodes;
    load(c.request);
    for (const auto& [key, count] : c.setCounts) EXPECT_EQ(recordedRows().setsOf(key).size(), count) << c.name << key;
    for (const auto& [path, expected] : c.texts) EXPECT_EQ(resultAt(path), expected) << c.name << " " << path;
    // A repeat sent to a shortened path would reach a row of another kind, so the kind is compared
    // for each call and not just the count.
    if (c.kindOfYearRetry) {
      int retries = 0;
      for (const RowCall& set : recordedRows().sets) {
        if (set.item != "Year") continue;
        EXPECT_EQ(set.kind, c.kindOfYearRetry) << c.name;
        ++retries;
      }
      // The counter includes the first set, so 2 means one set and one repeat.
      EXPECT_EQ(retries, 2) << c.name;
    }
  }
}

TEST_F(ConfigLoader, AModeSetAgainGoesBeforeTheSettingsItResets) {
  // The mode reads back in other case and the excitation without its unit,
  // so both are set again; the mode resets the excitation.
  RecordedRows& rows = recordedRows();
  // These presets outlast load(), which clears only the recorded sets.
  rows.stored = {{"AI0/Mode", "voltage"}};
  // The hook runs after each successful set of the mode and puts the excitation back to "1 V",
  // like a board whose mode change resets its channel.
  rows.afterSet = {{"AI0/Mode", [] { recordedRows().values["AI0/Excitation"] = "1 V"; }}};
  load(
      "<Configuration><Acquisition/><Channel><AI0><Excitation>5 V</Excitation><Mode>Voltage</Mode></AI0>"
      "</Channel></Configuration>");
  EXPECT_EQ(rows.setsOf("AI0/Excitation").size(), 2u);
  // The sequence has to be mode, "5 V", mode, "5 V". If the repeated mode came after the repeated
  // excitation, the hook would have the last word and "1 V" would remain.
  EXPECT_EQ(rows.values["AI0/Excitation"], "5 V");
}

// Both sections must be present, though Acquisition may be empty. The second case shows that the
// work is not undone or checked beforehand: the source of IntSig0 is set once, and only then does
// the missing Channel section end the load with an error.
TEST_F(ConfigLoader, DocumentsWithoutTheirSectionsApplyNothing) {
  const struct {
    const char* request;
    int result;
    std::size_t sets;
  } cases[] = {
      {"<Configuration><BoardInfo><BoardName>PXI 4130</BoardName></BoardInfo></Configuration>", ERR_INTERNAL_ERROR, 0},
      {"<Configuration><Acquisition><IntSig0><Source>A</Source></IntSig0></Acquisition></Configuration>",
       ERR_INTERNAL_ERROR, 1},
      {"<Configuration><Acquisition/><Channel><AI1><Range Unit='V'>1 V</Range></AI1></Channel></Configuration>", 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(load(c.request), c.result) << c.request;
    EXPECT_EQ(recordedRows().sets.size(), c.sets) << c.request;
  }
  // No document at all counts as nothing to do and gives 0, unlike a document that lacks a
  // section.
  getBoardMgr().part<BoardDocuments>(0)->setBoardConfigXML(nullptr);
  EXPECT_EQ(BoardLoadParameters(0), 0);
  EXPECT_EQ(BoardLoadParameters(129), ERR_BOARD_NOT_FOUND);
}

}  // namespace
}  // namespace config_test
