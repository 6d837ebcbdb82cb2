// The bridge mode checks through the exports. A 4130 LV has no bridge
// inputs and no mode-check definitions: each run stores one document per
// channel that reads "NA Check", starts nothing and leaves the board as it
// was; while another self-measurement is registered no run starts.
#include <chrono>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "host_acquisition_frees.h"
#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

struct ModeCheckItem {
  const char* item;
  const char* root;
};
constexpr ModeCheckItem kItems[] = {{"modecheck", "ModeCheck"},
                                    {"CompletionVoltageMeasurement", "CompletionVoltageMeasurement"},
                                    {"LineResistanceMeasurement", "LineResistanceMeasurement"}};

class ModeChecksOn4130Lv : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(loggerSection("LogDeveloperDebug") + oneSimulated4130Lv());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    ASSERT_EQ(setText("BoardId0/AI0", "range", "2 V"), 0);
  }
};

int32_t acquisitionState() {
  int32_t state = -1;
  EXPECT_EQ(api().GetParam_i32(0, CMD_ACQ_STATE, &state), 0);
  return state;
}

std::vector<std::string> attributeNames(const pugi::xml_node& node) {
  std::vector<std::string> names;
  for (const pugi::xml_attribute a : node.attributes()) names.emplace_back(a.name());
  return names;
}

TEST_F(ModeChecksOn4130Lv, EveryChannelReadsNotApplicableAndTheBoardIsUntouched) {
  const std::string rangeBefore = getText("BoardId0/AI0", "range").text;
  for (const ModeCheckItem& c : kItems) {
    SCOPED_TRACE(c.item);
    ASSERT_EQ(setText("BoardId0/AI0", c.item, ""), 0);
    EXPECT_EQ(acquisitionState(), 0) << "no acquisition started";
    EXPECT_EQ(getText("BoardId0/AI0", "range").text, rangeBefore);

    const TextAnswer answer = getText("BoardId0/AI0", c.item, 1 << 20);
    ASSERT_EQ(answer.result, 0);
    EXPECT_EQ(answer.text.rfind("<?xml version=\"1.0\"?>", 0), 0u) << answer.text;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(answer.text.c_str())) << answer.text;
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), c.root);
    const pugi::xml_node board = root.child("BoardId0");
    ASSERT_TRUE(board) << answer.text;
    EXPECT_EQ(attributeNames(board), (std::vector<std::string>{"ID", "BrdName", "Slot", "SerialNumber", "Passed"}));
    EXPECT_STREQ(board.attribute("ID").value(), "BoardId0");
    EXPECT_STRNE(board.attribute("BrdName").value(), "");
    EXPECT_STREQ(board.attribute("Passed").value(), "NA");
    const pugi::xml_node check = board.first_child();
    EXPECT_STREQ(check.name(), "Check");
    EXPECT_STREQ(check.attribute("Target").value(), "AI0");
    EXPECT_STREQ(check.attribute("Type").value(), "Mode Check");
    EXPECT_STREQ(check.attribute("Passed").value(), "NA Check");
    EXPECT_FALSE(check.next_sibling()) << "only the channel asked for";
    EXPECT_FALSE(check.child("ID0"));
  }
}

TEST_F(ModeChecksOn4130Lv, AllChannelsOfAllBoardsAndBeyondTheBoards) {
  ASSERT_EQ(setText("BoardId0/AIAll", "modecheck", ""), 0);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(getText("BoardId0/AIAll", "modecheck", 1 << 20).text.c_str()));
  const pugi::xml_node board = doc.document_element().child("BoardId0");
  int checks = 0;
  for (const pugi::xml_node check : board.children("Check")) {
    EXPECT_STREQ(check.attribute("Target").value(), ("AI" + std::to_string(checks)).c_str());
    ++checks;
  }
  EXPECT_EQ(checks, 8);
  EXPECT_STREQ(board.attribute("Passed").value(), "NA");
  // Before any run of its class nothing is stored: a channel asked for
  // without a document has not passed.
  ASSERT_TRUE(doc.load_string(getText("BoardId0/AI0", "LineResistanceMeasurement", 1 << 20).text.c_str()));
  EXPECT_STREQ(doc.document_element().child("BoardId0").attribute("Passed").value(), "False")
      << "no line-resistance run yet";
}

TEST_F(ModeChecksOn4130Lv, AnotherRegisteredMeasurementRefusesTheRun) {
  const struct {
    const char* item;
    const char* value;
    const char* resultMark;  // what its answer holds once it is done
  } running[] = {{"amplifieroffset", "10 ms", "<Check"}, {"hardwarecheck", "", "<ID0"}};
  ASSERT_NO_FATAL_FAILURE(startHostAcquisition(0, 1));
  for (const auto& r : running) {
    SCOPED_TRACE(r.item);
    ASSERT_EQ(setText("BoardId0/AI0", r.item, r.value), 0);
    EXPECT_EQ(setText("BoardId0/AI0", "modecheck", ""), ERR_DAQ_ALREADY_STARTED);
    // The running check goes on with the host's frees.
    EXPECT_TRUE(freeUntil([&] {
      return getText("BoardId0/AI0", r.item, 1 << 20).text.find(r.resultMark) != std::string::npos;
    }));
  }
  EXPECT_EQ(setText("BoardId0/AI0", "modecheck", ""), 0) << "nothing left registered";
  api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0);
  stop();
  EXPECT_EQ(linesWith(developerLog(), "Tried to start a Mode-Check, while one is in progress").size(), 2u);
}

}  // namespace
}  // namespace korva_host
