// The UART port reader: the port with its modes and port-level properties,
// and the twenty mode property elements with their keyword groups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AcqReaderTestSupport.h"
#include "BoardProp.h"
#include "ChannelPropUARTReaders.h"
#include "PropBoard.h"
#include "korva_test/captured_dev_log.h"

namespace {

using acq_reader_test::acqValueTexts;
using acq_reader_test::ParsedAcqDocument;

// Calls the port reader directly, without a section table, so a test can check its answer as well
// as what it stores in board_ and in the global UART count.
class UartPortReader : public ::testing::Test {
 protected:
  void SetUp() override { g_boardProps[0].FeatureInfo.Declared.UART = 0; }
  void TearDown() override { g_boardProps[0].FeatureInfo.Declared.UART = 0; }

  // The number goes into the element name and is also passed as an argument, since the reader is
  // handed the port number by its caller.
  uint32_t readUart(int n, const std::string& inner, const std::string& attributes = "") {
    const std::string element = "UART" + std::to_string(n);
    const std::string text = "<" + element + attributes + ">" + inner + "</" + element + ">";
    // Each document stays loaded until the fixture ends, also while later ones are read into the
    // same board.
    docs_.push_back(std::make_unique<ParsedAcqDocument>(text.c_str()));
    // A fatal assertion cannot be used here, because it returns without a value and this method
    // returns one.
    EXPECT_TRUE(docs_.back()->loaded()) << text;
    return ProcessChannelPropUART(docs_.back()->root(), &board_, n, 0);
  }
  const Prop::Property* nmeaProperty(const char* key) const {
    return board_.findModeProperty(0, Prop::kChannelUART, "NMEA", key);
  }

  Prop::Board board_{0};
  std::vector<std::unique_ptr<ParsedAcqDocument>> docs_;
};

TEST_F(UartPortReader, PortWithModesAndPortLevelProperties) {
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(readUart(0,
                     "<ReceiverType><ID0>tc20</ID0><ID1>oem719_100</ID1><ID2>cc2_receiver</ID2></ReceiverType>"
                     "<Used><ID0>False</ID0><ID1>True</ID1></Used>"
                     "<Mode Mode='Raw'/><Mode Mode='NMEA'/><Mode Mode='GPS'/><ReceiverType/><Used/>",
                     " Default='nmea'"),
            0u);
  // Port 0 exists by now, so the second read is refused as a whole and the count below stays at 1.
  EXPECT_EQ(readUart(0, ""), 0xFFFFFFFFu);
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.UART, 1u);

  const Prop::ChannelElement* port = board_.findChannelElement(0, Prop::kChannelUART);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->modes.size(), 2u);
  EXPECT_TRUE(port->hasMode("Raw") && port->hasMode("NMEA"));
  ASSERT_NE(port->attributes.find("Default"), nullptr);
  // Written as 'nmea' in the document and stored in the spelling of the matching mode.
  EXPECT_EQ(port->attributes.find("Default")->toString(), "NMEA");
  // tc20, oem719_100 and cc2_receiver map to 2, 6 and 7. The empty ReceiverType that follows is a
  // repeat and does not clear them.
  EXPECT_EQ(acqValueTexts(board_.findChannelProperty(0, Prop::kChannelUART, "ReceiverType")), "2,6,7");
  EXPECT_EQ(acqValueTexts(board_.findChannelProperty(0, Prop::kChannelUART, "Used")), "0,1");

  const std::string all = log.all();
  EXPECT_NE(all.find("Unmapable Value within XML:  const char* (pModeNode.value()) = 'GPS' (0x"), std::string::npos)
      << all;
  EXPECT_NE(all.find("Key already exists :  const char* Key = 'ReceiverType' (0x"), std::string::npos) << all;
  EXPECT_NE(all.find("Key already exists :  const char* Key = 'Used' (0x"), std::string::npos) << all;
}

// The key can differ from the element in case: GGA_UPDATERATE is looked up as gga_updaterate.
struct UartValueCase {
  const char* element;  // inside <Mode Mode='NMEA'>
  const char* key;
  const char* values;
};

TEST_F(UartPortReader, ModePropertiesReadTheirGroups) {
  // The same word can mean different things by group: Auto is 2 for SBAS but the large automatic
  // marker for PositionSmoothing. A word outside the group is dropped, so Enabled vanishes from
  // zda_updaterate and leaves "2". A repeated gsv_msg is replaced, and the later Disabled gives
  // "0".
  const UartValueCase cases[] = {
      {"<gga_msg><ID0>Disabled</ID0><ID1>Enabled</ID1><ID2>NoConfig</ID2></gga_msg>", "gga_msg", "0,1,65535"},
      {"<GGA_UPDATERATE><ID0>1</ID0><ID1>5</ID1><ID2>NoConfig</ID2></GGA_UPDATERATE>", "gga_updaterate", "1,5,65535"},
      {"<vtg_msg><ID0>Enabled</ID0></vtg_msg>", "vtg_msg", "1"},
      {"<zda_updaterate><ID0>Enabled</ID0><ID1>2</ID1></zda_updaterate>", "zda_updaterate", "2"},
      {"<SBAS><ID0>Auto</ID0><ID1>EGNOS</ID1></SBAS>", "SBAS", "2,5"},
      {"<PositionSmoothing><ID0>Auto</ID0><ID1>Glide</ID1></PositionSmoothing>", "PositionSmoothing", "2147480576,3"},
      {"<ReceiverDynamic><ID0>NoConfig</ID0><ID1>Automotive</ID1></ReceiverDynamic>", "ReceiverDynamic", "65535,2"},
      {"<VelocityType><ID0>Doppler</ID0></VelocityType>", "VelocityType", "2"},
      {"<BaudRate><ID0>9600</ID0><ID1>115200</ID1><ID2>Fast</ID2></BaudRate>", "BaudRate", "9600,115200"},
      {"<SyncCounter><ID0>1 MHzCount</ID0><ID1>10 MHzcount</ID1></SyncCounter>", "SyncCounter", "2,4"},
      {"<gsv_msg><ID0>Enabled</ID0></gsv_msg><gsv_msg><ID0>Disabled</ID0></gsv_msg>", "gsv_msg", "0"},
  };
  for (const UartValueCase& c : cases) {
    // One capture per row, so the messages checked for BaudRate cannot come from another row.
    korva_test::CapturedDevLog log(LogOnError);
    // UART0 is used in every row and a port that exists is refused, so the board has to be emptied
    // first.
    board_.clear();
    g_boardProps[0].FeatureInfo.Declared.UART = 0;
    ASSERT_EQ(readUart(0, std::string("<Mode Mode='NMEA'>") + c.element + "</Mode>"), 0u) << c.element;
    EXPECT_EQ(acqValueTexts(nmeaProperty(c.key)), c.values) << c.element;
    // Fast is neither a known word nor a number. Both failed attempts are logged and the value is
    // left out, while 9600 and 115200 stay.
    if (std::string(c.key) == "BaudRate") {
      EXPECT_NE(log.all().find("Unmappable Value in XML:  std::string value_to_map = 'Fast',"), std::string::npos)
          << log.all();
      EXPECT_NE(log.all().find("uint32 conversion failed for:  std::string value_to_map = 'Fast',"), std::string::npos)
          << log.all();
    }
  }
}

// Port, mode, Used and single-property readers each take the board themselves, so each is checked
// for its own answer to null.
TEST_F(UartPortReader, ANullBoardReadsNothing) {
  ParsedAcqDocument doc("<UART0><Mode Mode='NMEA'><SBAS/></Mode></UART0>");
  const pugi::xml_node mode = doc.root().first_child();
  EXPECT_EQ(ProcessChannelPropUART(doc.root(), nullptr, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessChannelPropUARTMode(mode, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessChannelPropUARTUsed(mode, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessChannelPropUART<2>(mode.first_child(), nullptr, 0, "NMEA"), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessChannelPropUARTBaudRate(mode.first_child(), nullptr, 0, "NMEA"), 0xFFFFFFFFu);
}

}  // namespace
