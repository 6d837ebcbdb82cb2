// What a configuration load answers, through "config" on simulated boards
// of the installed listing: a setting the board refuses while it acquires
// is named in the answer and in the result document, never reported as
// done; a document the library wrote before it saved the set counter and
// digital levels (it wrote the effective threshold, which can lie beyond
// the threshold's range) loads as the level it stands for, with a warning.
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "listed_configuration.h"

namespace korva_host {
namespace {

class ConfigLoadHost : public HostTest {
 protected:
  void startOn(const char* displayName, bool verbose) {
    const ListedKey* key = listedBoard(displayName);
    ASSERT_NE(key, nullptr) << displayName << " is not listed";
    writeConfiguration(listedBoardConfiguration(*key) +
                       (verbose ? "<Misc><ResultType>Verbose</ResultType></Misc>" : ""));
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  // The text of the element at `path` of the last load's result document;
  // "(none)" when there is no such element.
  static std::string resultAt(const std::string& path) {
    const TextAnswer results = getText("BoardId0", "configresult", 1 << 22);
    pugi::xml_document document;
    if (results.result != 0 || !document.load_string(results.text.c_str())) return "(no result document)";
    const pugi::xml_node node = document.select_node(path.c_str()).node();
    return node ? node.child_value() : "(none)";
  }
};

// The board's configuration text with the element at `path` holding `text`.
std::string withElement(const std::string& configurationText, const std::string& path, const std::string& text) {
  pugi::xml_document document;
  if (!document.load_string(configurationText.c_str())) return {};
  pugi::xml_node node = document.select_node(path.c_str()).node();
  if (!node) return {};
  node.text().set(text.c_str());
  std::ostringstream out;
  document.save(out, "", pugi::format_raw);
  return out.str();
}

// ---- a load while the board acquires ---------------------------------------

TEST_F(ConfigLoadHost, ARateTheRunningBoardCannotTakeIsAnsweredAndTheRestApplied) {
  for (const bool verbose : {true, false}) {
    SCOPED_TRACE(verbose ? "verbose results" : "terse results");
    ASSERT_NO_FATAL_FAILURE(startOn("KORVA-4130-LV", verbose));
    // The start looks at the board alone: no DMA ring to wait for.
    ASSERT_EQ(setText("BoardId0/AcqProp", "DMABuffer0Enabled", "False"), 0);
    ASSERT_LE(setText("BoardId0/AcqProp", "SampleRate", "10000 Hz"), 0);
    ASSERT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
    const std::string rate = getText("BoardId0/AcqProp", "SampleRate").text;
    const std::string saved = configuration().text;
    std::string asked = withElement(saved, "/Configuration/Acquisition/AcqProp/SampleRate", "5000 Hz");
    asked = withElement(asked, "/Configuration/Channel/AI0/range", "1 V");
    ASSERT_FALSE(asked.empty()) << saved;

    ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), 0);
    EXPECT_EQ(setText("BoardId0", "config", asked), ERR_DAQ_ALREADY_STARTED);
    EXPECT_EQ(resultAt("/Results/Acquisition/AcqProp/SampleRate").rfind("Error 514, ", 0), 0u)
        << resultAt("/Results/Acquisition/AcqProp/SampleRate");
    EXPECT_EQ(getText("BoardId0/AI0", "Range").text, "1 V");
    EXPECT_EQ(getText("BoardId0/AcqProp", "SampleRate").text, rate);
    // The document as the board runs: nothing is refused.
    EXPECT_EQ(setText("BoardId0", "config", withElement(asked, "/Configuration/Acquisition/AcqProp/SampleRate", rate)),
              0);
    EXPECT_EQ(resultAt("/Results/Acquisition/AcqProp/SampleRate"), verbose ? "OK" : "(none)");

    // The rate was not kept for later: a new start runs at the old one.
    ASSERT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), 0);
    EXPECT_EQ(getText("BoardId0/AcqProp", "SampleRate").text, rate);
    ASSERT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
    // Stopped, the same document loads whole.
    EXPECT_EQ(setText("BoardId0", "config", asked), 0);
    EXPECT_EQ(getText("BoardId0/AcqProp", "SampleRate").text, "5000");
    stop();
  }
}

// ---- documents the library wrote before ------------------------------------

struct EffectiveLevelCase {
  const char* name;
  const char* group;
  const char* threshold;  // the items as the document names them
  const char* retrigger;
  std::vector<std::pair<const char*, const char*>> sets;  // item, value, in order
  int warning;                                            // of the load
};

void PrintTo(const EffectiveLevelCase& c, std::ostream* os) { printCase(os, {c.name}); }

class EffectiveLevelDocument : public ConfigLoadHost, public ::testing::WithParamInterface<EffectiveLevelCase> {};

// The levels set as a host sets them; the earlier writer put the threshold
// the getter reads into the document. Loaded over a board holding another
// threshold, the levels read back as before and the document the board
// writes now is the one it wrote before the load.
TEST_P(EffectiveLevelDocument, LoadsAsTheLevelItStandsForWithAWarning) {
  const EffectiveLevelCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(startOn("KORVA-CNT-6", false));
  const std::string target = std::string("BoardId0/") + c.group;
  for (const auto& [item, value] : c.sets) ASSERT_LE(setText(target, item, value), 0) << item << " " << value;
  const std::string effective = getText(target, c.threshold).text;
  const std::string retrigger = getText(target, c.retrigger).text;
  const std::string saved = configuration().text;
  const std::string thresholdPath = std::string("/Channel/") + c.group + "/" + c.threshold;
  const std::string earlier = withElement(saved, "/Configuration" + thresholdPath, effective);
  ASSERT_FALSE(earlier.empty()) << saved;
  ASSERT_NE(earlier, saved) << "the writer stores the effective level again";

  ASSERT_LE(setText(target, c.retrigger, "1 V"), 0);
  ASSERT_LE(setText(target, c.threshold, "6 V"), 0);
  EXPECT_EQ(setText("BoardId0", "config", earlier), c.warning);
  const std::string text = resultAt("/Results" + thresholdPath);
  EXPECT_EQ(text.rfind("Warning " + std::to_string(c.warning) + ", ", 0), 0u) << text;
  EXPECT_EQ(getText(target, c.threshold).text, effective);
  EXPECT_EQ(getText(target, c.retrigger).text, retrigger);
  EXPECT_EQ(configuration().text, saved);
  EXPECT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  // A host's own set of that level is still refused: only a load takes it.
  EXPECT_GT(setText(target, c.threshold, effective), 0);
  stop();
}

INSTANTIATE_TEST_SUITE_P(Levels, EffectiveLevelDocument,
                         ::testing::Values(EffectiveLevelCase{"counter_at_equal_negative_levels",
                                                              "CNT0",
                                                              "Threshold",
                                                              "ReTrigger",
                                                              {{"Threshold", "-10 V"}, {"ReTrigger", "-10 V"}},
                                                              WARNING_CNT_THRESHOLD_ADJUSTED},
                                           EffectiveLevelCase{"board_counter_at_equal_negative_levels",
                                                              "BoardCNT0",
                                                              "Threshold",
                                                              "ReTrigger",
                                                              {{"Threshold", "-10 V"}, {"ReTrigger", "-10 V"}},
                                                              WARNING_BOARDCNT_THRESHOLD_ADJUSTED},
                                           EffectiveLevelCase{"digital_retrigger_at_its_maximum",
                                                              "Discret0",
                                                              "threshold",
                                                              "retrigger",
                                                              {{"retrigger", "24 V"}},
                                                              WARNING_DI_THRESHOLD_ADJUSTED}),
                         PrintedCaseName());

}  // namespace
}  // namespace korva_host
