// The CAN and CAN FD port readers: ports, modes, "Used", the mode property
// elements with their keyword groups, and the bit-timing lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AcqReaderTestSupport.h"
#include "BoardProp.h"
#include "ChannelPropCANReaders.h"
#include "PropBoard.h"
#include "korva_test/captured_dev_log.h"

namespace {

using acq_reader_test::acqValueTexts;
using acq_reader_test::dumpOfAcqProperty;
using acq_reader_test::ParsedAcqDocument;

// The model and the documents belong to one test, while the CAN and CANFD counts sit in the global
// record and are reset both before and after it.
class CanPortReader : public ::testing::Test {
 protected:
  void SetUp() override { resetCanCounts(); }
  void TearDown() override { resetCanCounts(); }
  static void resetCanCounts() {
    g_boardProps[0].FeatureInfo.Declared.CAN = 0;
    g_boardProps[0].FeatureInfo.Declared.CANFD = 0;
  }

  // Reads <element>inner</element> through reader with the number n.
  uint32_t readPort(uint32_t (*reader)(pugi::xml_node, Prop::Board*, int, int), const std::string& element, int n,
                    const std::string& inner, const std::string& attributes = "") {
    // The element name and n are passed separately, so a test can give a second element with
    // another spelling the same port number.
    const std::string text = "<" + element + attributes + ">" + inner + "</" + element + ">";
    docs_.push_back(std::make_unique<ParsedAcqDocument>(text.c_str()));
    EXPECT_TRUE(docs_.back()->loaded()) << text;
    return reader(docs_.back()->root(), &board_, n, 0);
  }
  // The name follows from n, and a negative n still gives a well-formed element name, such as
  // CAN-1.
  uint32_t readCan(int n, const std::string& inner, const std::string& attributes = "") {
    return readPort(ProcessChannelPropCAN, "CAN" + std::to_string(n), n, inner, attributes);
  }
  uint32_t readCanFd(int n, const std::string& inner, const std::string& attributes = "") {
    return readPort(ProcessChannelPropCANFD, "CANFD" + std::to_string(n), n, inner, attributes);
  }
  // Looks at port 0 only. The type tells CAN from CAN FD, since both kinds can have a port with
  // that number.
  const Prop::Property* modeProperty(uint32_t type, const char* key, const char* mode = "HighSpeed") const {
    return board_.findModeProperty(0, type, mode, key);
  }

  Prop::Board board_{0};
  std::vector<std::unique_ptr<ParsedAcqDocument>> docs_;
};

// Follows a port with repeated and unusable children, then the same port number again, an empty
// port and a negative number.
TEST_F(CanPortReader, PortsModesAndUsed) {
  korva_test::CapturedDevLog log(LogOnError);
  // Five Mode elements leave two modes: the second HighSpeed, the unmapped FastMode and the one
  // without a Mode attribute are left out. The answer is still 0.
  EXPECT_EQ(readCan(1,
                    "<Mode Mode='HighSpeed'><ListenOnly><ID0>True</ID0></ListenOnly></Mode>"
                    "<Mode Mode='HighSpeed'><Termination><ID0>True</ID0></Termination></Mode>"
                    "<Mode Mode='FastMode'/><Mode Mode='Auto'/><Mode/>"
                    "<Used a='x'><ID0>False</ID0><ID1>True</ID1></Used><Used><ID0>False</ID0></Used>",
                    " Default='highspeed'"),
            0u);
  // Port 1 has been read already, so this element is refused whatever its spelling and isn't
  // counted again.
  EXPECT_EQ(readPort(ProcessChannelPropCAN, "can1", 1, "<Mode Mode='HighSpeed'/>"), 0xFFFFFFFFu);
  EXPECT_EQ(readCan(2, ""), 0u);
  // A negative port number is refused before it reaches the count, which stays at 2.
  EXPECT_EQ(readCan(-1, ""), 0xFFFFFFFFu);
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.CAN, 2u) << "two CAN1 count once, the empty CAN2 counts";

  const Prop::ChannelElement* port = board_.findChannelElement(1, Prop::kChannelCAN);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->modes.size(), 2u);
  EXPECT_TRUE(port->hasMode("HighSpeed") && port->hasMode("Auto"));
  EXPECT_FALSE(port->hasMode("FastMode"));
  // Termination stands only in the second HighSpeed, so finding it would mean that a repeated mode
  // had been merged into the first.
  EXPECT_EQ(board_.findModeProperty(1, Prop::kChannelCAN, "HighSpeed", "Termination"), nullptr)
      << "the second HighSpeed is not read";
  EXPECT_EQ(acqValueTexts(board_.findModeProperty(1, Prop::kChannelCAN, "HighSpeed", "ListenOnly")), "1");
  ASSERT_NE(port->attributes.find("Default"), nullptr);
  // The attribute says "highspeed" and is stored in the spelling of the mode that was read.
  EXPECT_EQ(port->attributes.find("Default")->toString(), "HighSpeed");
  const Prop::Property* used = board_.findChannelProperty(1, Prop::kChannelCAN, "Used");
  // The second Used would give "0". For Used the first element wins, while mode properties are
  // replaced by a later element of the same name.
  EXPECT_EQ(acqValueTexts(used), "0,1") << "the first Used stays";
  EXPECT_NE(dumpOfAcqProperty(used).find("Attribute a = x"), std::string::npos) << dumpOfAcqProperty(used);
  ASSERT_NE(board_.findChannelElement(2, Prop::kChannelCAN), nullptr);
  EXPECT_TRUE(board_.findChannelElement(2, Prop::kChannelCAN)->modes.empty());

  const std::string all = log.all();
  // The searched text ends at "(0x", so the rest of the message isn't compared.
  EXPECT_NE(all.find("Unmapable Value within XML:  const char* (pModeNode.value()) = 'FastMode' (0x"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("Attribute 'Mode' not found"), std::string::npos) << all;
  EXPECT_NE(all.find("Key already exists :  const char* Key = 'Used' (0x"), std::string::npos) << all;
}

// One row: the elements inside the mode, the key to look up and the values as comma-separated text
// in document order.
struct CanValueCase {
  const char* element;  // inside <Mode Mode='HighSpeed'>
  const char* key;
  const char* values;
};

// Each element accepts its own words. OnPoll gives 1 for StatusMessages but is dropped for
// Loopback, where the plain number 7 is taken. True is dropped for BaudRate, while Off has a value
// there. Keys use the known spelling, so termination is found as Termination.
TEST_F(CanPortReader, ModePropertiesReadTheirGroups) {
  const CanValueCase cases[] = {
      {"<ListenOnly><ID0>False</ID0><ID1>True</ID1></ListenOnly>", "ListenOnly", "0,1"},
      {"<termination><ID0>TRUE</ID0></termination>", "Termination", "1"},
      {"<PhyLayer><ID0>HighSpeed</ID0></PhyLayer>", "PhyLayer", "0"},
      {"<SyncCounter><ID0>SampleCount</ID0><ID1>10 MHzCount</ID1></SyncCounter>", "SyncCounter", "1,2"},
      {"<StatusMessages><ID0>False</ID0><ID1>OnPoll</ID1></StatusMessages>", "StatusMessages", "0,1"},
      {"<TxSelfAcknowledge><ID0>Auto</ID0></TxSelfAcknowledge>", "TxSelfAcknowledge", "2147480576"},
      {"<Loopback><ID0>OnPoll</ID0><ID1>7</ID1></Loopback>", "Loopback", "7"},
      {"<Loopback><ID0>True</ID0></Loopback><Loopback x='2'><ID0>False</ID0></Loopback>", "Loopback", "0"},
      {"<BaudRate><ID0>500000</ID0><ID1>True</ID1><ID2>Off</ID2></BaudRate>", "BaudRate", "500000,2.14748006e+09"},
  };
  for (const CanValueCase& c : cases) {
    // Port 0 is read anew in every row and would be refused if the model still held it from the
    // row before.
    board_.clear();
    resetCanCounts();
    ASSERT_EQ(readCan(0, std::string("<Mode Mode='HighSpeed'>") + c.element + "</Mode>"), 0u) << c.element;
    const Prop::Property* property = modeProperty(Prop::kChannelCAN, c.key);
    EXPECT_EQ(acqValueTexts(property), c.values) << c.element;
  }
  board_.clear();
  readCan(0, "<Mode Mode='HighSpeed'><BaudRate><ID0>500000</ID0></BaudRate></Mode>");
  const Prop::Property* rate = modeProperty(Prop::kChannelCAN, "BaudRate");
  ASSERT_NE(rate, nullptr);
  ASSERT_EQ(rate->values.size(), 1u);
  // The text of a whole float is the same as that of an integer, "500000" for both, so only the
  // tag shows that the rate is stored as a float.
  EXPECT_TRUE(rate->values[0].value.tag() == Prop::ValueVariant::Float);
  EXPECT_EQ(rate->values[0].value.asFloat(), 500000.0f);

  board_.clear();
  readCan(0,
          "<Mode Mode='HighSpeed'><Loopback a='1'><ID0>True</ID0><Setting Variable='v'/></Loopback>"
          "<Loopback b='2'><ID0>False</ID0></Loopback></Mode>");
  // A replacement is complete: the attribute a of the first Loopback must be gone, not joined with
  // b of the second.
  const std::string loopback = dumpOfAcqProperty(modeProperty(Prop::kChannelCAN, "Loopback"));
  EXPECT_EQ(loopback.find("Attribute a"), std::string::npos) << "only the second Loopback stays: " << loopback;
  EXPECT_NE(loopback.find("Attribute b = 2"), std::string::npos) << loopback;
}

// A timing list stores each CANBitTimingParameters child as XML text, not as a number. The unknown
// sibling Other is skipped, which leaves three values.
TEST_F(CanPortReader, CanFdPortsHaveBitTimingLists) {
  EXPECT_EQ(readCanFd(0,
                      "<Mode Mode='HighSpeed'>"
                      "<BitTiming x='1'><CANBitTimingParameters SamplePoint='87.5' BTL='16' TSeg1='13' TSeg2='2'/>"
                      "<CANBitTimingParameters SamplePoint=\"80\" BTL=\"10\"/><Other/>"
                      "<CANBitTimingParameters a='&lt;'/></BitTiming>"
                      "<BitTimingHigh><canbittimingparameters SamplePoint='75'/></BitTimingHigh>"
                      "<BaudRateHigh><ID0>1000000</ID0><ID1>2000000</ID1></BaudRateHigh>"
                      "<TxSelfAcknowledge><ID0>True</ID0></TxSelfAcknowledge>"
                      "</Mode>"),
            0u);
  // CAN0 and CANFD0 share the number 0 but not the kind, so neither read refuses the other and
  // each raises its own count.
  EXPECT_EQ(readCan(0, "<Mode Mode='HighSpeed'/>"), 0u);
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.CANFD, 1u);
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.CAN, 1u);
  EXPECT_NE(board_.findChannelElement(0, Prop::kChannelCAN), nullptr);
  // The CAN port has a HighSpeed mode too, so a mix-up of the two kinds would show here as a
  // BitTiming in the wrong port.
  EXPECT_EQ(board_.findModeProperty(0, Prop::kChannelCAN, "HighSpeed", "BitTiming"), nullptr);

  const Prop::Property* timing = modeProperty(Prop::kChannelCANFD, "BitTiming");
  ASSERT_NE(timing, nullptr);
  EXPECT_TRUE(timing->attributes.empty());
  ASSERT_EQ(timing->values.size(), 3u);
  // The text is written anew from the parsed element: attributes keep their order, and the single
  // quotes of the document become double quotes.
  EXPECT_EQ(timing->values[0].value.toString(),
            "<CANBitTimingParameters SamplePoint=\"87.5\" BTL=\"16\" TSeg1=\"13\" TSeg2=\"2\"/>");
  EXPECT_EQ(timing->values[1].value.toString(), "<CANBitTimingParameters SamplePoint=\"80\" BTL=\"10\"/>");
  // The parser turns the entity into a plain "<", and writing the element escapes it again, so the
  // stored text is still valid XML.
  EXPECT_EQ(timing->values[2].value.toString(), "<CANBitTimingParameters a=\"&lt;\"/>");
  for (const Prop::IDElement& element : timing->values) {
    // The parameters are found only inside the text. They aren't also kept as attributes of the
    // value.
    EXPECT_TRUE(element.value.isText());
    EXPECT_TRUE(element.attributes.empty());
  }
  const Prop::Property* high = modeProperty(Prop::kChannelCANFD, "BitTimingHigh");
  ASSERT_NE(high, nullptr);
  // The child is written in lower case and isn't taken, so its name is matched exactly, unlike the
  // names of the mode's own elements. The property itself exists with an empty list.
  EXPECT_TRUE(high->values.empty());
  EXPECT_EQ(acqValueTexts(modeProperty(Prop::kChannelCANFD, "BaudRateHigh")), "1000000,2000000");
  EXPECT_TRUE(modeProperty(Prop::kChannelCANFD, "BaudRateHigh")->values[1].value.tag() == Prop::ValueVariant::Float);
  EXPECT_EQ(acqValueTexts(modeProperty(Prop::kChannelCANFD, "TxSelfAcknowledge")), "1");

  board_.clear();
  readCanFd(1,
            "<Mode Mode='HighSpeed'><BitTiming><CANBitTimingParameters A='1'/><CANBitTimingParameters A='2'/>"
            "</BitTiming><BitTiming><CANBitTimingParameters A='3'/></BitTiming></Mode>");
  // The first BitTiming held two entries. Just A="3" remains, so the later list takes the place of
  // the earlier one and isn't appended to it.
  EXPECT_EQ(acqValueTexts(board_.findModeProperty(1, Prop::kChannelCANFD, "HighSpeed", "BitTiming")),
            "<CANBitTimingParameters A=\"3\"/>")
      << "the second BitTiming replaces the first";
}

TEST_F(CanPortReader, DeveloperDebugTellsWhichPortReaderRuns) {
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  readCan(0, "");
  readCanFd(0, "");
  // The line break is part of the search because this text is also the beginning of the CANFD
  // message. Without it, the CANFD message alone would satisfy the check.
  EXPECT_NE(log.all().find("Inside ProcessChannelPropCAN\n"), std::string::npos) << log.all();
  EXPECT_NE(log.all().find("Inside ProcessChannelPropCANFD"), std::string::npos) << log.all();
}

// Calls the readers at port, mode, Used, timing and value level directly, since each one has to
// check the board itself.
TEST_F(CanPortReader, ANullBoardReadsNothing) {
  ParsedAcqDocument doc("<CANFD0><Mode Mode='HighSpeed'><BitTiming/></Mode></CANFD0>");
  const pugi::xml_node mode = doc.root().first_child();
  EXPECT_EQ(ProcessChannelPropCAN(doc.root(), nullptr, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessChannelPropCANFD(doc.root(), nullptr, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessChannelPropCANMode(mode, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessChannelPropCANFDUsed(mode, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessChannelPropCANFDTiming(mode.first_child(), nullptr, 0, "HighSpeed"), 0xFFFFFFFFu);
  EXPECT_EQ(genericProcessChannelProp_DW(mode, nullptr, 0, "HighSpeed", "Loopback", 4, 0x70000), 0xFFFFFFFFu);
  EXPECT_EQ(genericProcessChannelProp_F(mode, nullptr, 0, "HighSpeed", "BaudRate", 4), 0xFFFFFFFFu);
  // The refused CANFD port must not have been counted: the null check comes before the record is
  // touched.
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.CANFD, 0u);
}

}  // namespace
