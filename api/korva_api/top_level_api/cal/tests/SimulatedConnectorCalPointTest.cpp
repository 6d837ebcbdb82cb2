// The connector-panel calibration point of a simulated 4130 LV in the
// assembled library, started in-process: which "Range" node of the
// connector board's calibration fits the channel's current properties, read
// through the library's own property reads, and what its gain and offset
// texts give.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "BoardFacetAccess.h"
#include "CalPoints.h"
#include "KorvaBoardMgr.h"
#include "simulated_library.h"

namespace {

// Each test builds a small calibration document around the channel's live "Mode" and "Range"
// texts, installs it on board 0 and then asks cal::GetCalPointInfoConnector for the point. The
// fixture reads the two texts in SetUp, once the library has started, so the nodes match whatever
// the simulated board reports.
constexpr int kConnectorChannel = 2;

class SimulatedConnectorCalPoint : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    korva_test::SimulatedLibraryFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // reads below would run on a library that did not start.
    if (HasFatalFailure()) return;
    mode_ = property("Mode");
    range_ = property("Range");
    ASSERT_FALSE(mode_.empty());
    ASSERT_FALSE(range_.empty());
  }
  static std::string property(const char* item) {
    const std::string target = "BoardId0/AI" + std::to_string(kConnectorChannel);
    char text[128] = {};
    // EXPECT, since a fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(VeMaGetParamStruct_str(target.c_str(), item, text, sizeof text), 0) << item;
    return text;
  }
  // The channel's connector calibration made of the given "Range" nodes.
  static void setConnectorCal(const std::string& ranges) {
    auto document = std::make_shared<pugi::xml_document>();
    // load_string parses a copy, so this local text may go while the board still holds the
    // document.
    const std::string text = "<ConE2Prom><ConCal><AI" + std::to_string(kConnectorChannel) + ">" + ranges + "</AI" +
                             std::to_string(kConnectorChannel) + "></ConCal></ConE2Prom>";
    ASSERT_TRUE(document->load_string(text.c_str())) << text;
    getBoardMgr().part<BoardFacetAccess>(0)->setConE2PromXML(document, 0);
  }
  // A "Range" node with the attributes and an ID child of that name.
  static std::string rangeNode(const std::string& attributes, const char* gain, const char* offset = "0.5",
                               const char* idName = "IDALL") {
    return "<Range " + attributes + "><" + idName + "><Gain>" + gain + "</Gain><Offset>" + offset + "</Offset></" +
           idName + "></Range>";
  }
  // The trailing blank lets attributes be joined with +. The value goes in unescaped, so it must
  // hold no single quote, ampersand or "<".
  static std::string attribute(const char* name, const std::string& value) {
    return std::string(name) + "='" + value + "' ";
  }
  static std::string upper(std::string text) {
    // toupper is undefined for negative values, which a plain char can hold.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }

  std::string mode_;
  std::string range_;
};

// The gain tells which node won: where two compete, the first carries 1.5 and the second 2.5. The
// gains and offsets are exact in binary, so EXPECT_EQ can compare them.
TEST_F(SimulatedConnectorCalPoint, TheNodeMatchingMostPropertiesWins) {
  const std::string mode = attribute("Mode", mode_);
  const struct Case {
    const char* name;
    std::string ranges;
    // Kept apart from the gain because 1.0 is expected both from a fitting node with an unreadable
    // gain and when no node fits.
    bool valid;
    double gain;
  } cases[] = {
      {"mode and range beat mode alone", rangeNode(mode, "1.5") + rangeNode(mode + attribute("Range", range_), "2.5"),
       true, 2.5},
      {"another range disqualifies the node",
       rangeNode(mode, "1.5") + rangeNode(mode + attribute("Range", "99 kV"), "2.5"), true, 1.5},
      {"equal scores: the first stays", rangeNode(mode, "1.5") + rangeNode(mode, "2.5"), true, 1.5},
      {"case and trailing blanks do not count",
       rangeNode(attribute("Mode", upper(mode_) + " \t") + attribute("Range", upper(range_)), "1.25"), true, 1.25},
      {"an unknown property and the unit are passed over",
       rangeNode(mode, "1.5") +
           rangeNode(mode + attribute("Range", range_) + attribute("NoSuchProperty", "x") + attribute("Unit", "zz"),
                     "2.5"),
       true, 2.5},
      {"a node without attributes fits with score 0", rangeNode("", "0.75"), true, 0.75},
      {"IDAILL serves as IDALL", rangeNode(mode, "1.5", "0.5", "idaill"), true, 1.5},
      {"a gain that is no number", rangeNode(mode, "abc"), true, 1.0},
      {"no node fits", rangeNode(attribute("Mode", "NoSuchMode"), "1.5"), false, 1.0},
      {"no ID child", rangeNode(mode, "1.5", "0.5", "ID0"), false, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setConnectorCal(c.ranges);
    // The gain and offset start at -1.0, which no case expects, so a lookup that left them
    // unwritten would fail.
    cal::CalPointInfo point{false, 7.0f, 3, -1.0, -1.0, -1.0};
    // The result is 0 even when no node fits; only point.valid tells the difference.
    EXPECT_EQ(cal::GetCalPointInfoConnector(0, kConnectorChannel, point), 0);
    EXPECT_EQ(point.valid, c.valid);
    EXPECT_EQ(point.gain, c.gain);
    // The offset stays as the text gives it, in single precision.
    EXPECT_EQ(point.offset, c.valid ? 0.5 : 0.0);
    EXPECT_EQ(point.value, 7.0f) << "the caller's value";
    EXPECT_EQ(point.id, 3) << "the caller's id";
  }
}

TEST_F(SimulatedConnectorCalPoint, AChannelWithoutConnectorCalibrationIsNeutral) {
  setConnectorCal(rangeNode(attribute("Mode", mode_), "1.5"));
  cal::CalPointInfo point;
  // The document holds an AI2 element only, so channel 3 finds nothing there.
  EXPECT_EQ(cal::GetCalPointInfoConnector(0, kConnectorChannel + 1, point), 0);
  EXPECT_FALSE(point.valid);
  EXPECT_EQ(point.gain, 1.0);
  EXPECT_EQ(point.offset, 0.0);
}

}  // namespace
