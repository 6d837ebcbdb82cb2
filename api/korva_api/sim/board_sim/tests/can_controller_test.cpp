// The classic and socket CAN controller models.
#include <gtest/gtest.h>

#include <cstring>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "board_sim/KorvaCANSim.h"

namespace {

BOARD_CAN_CHANNEL_PROP_EX settings(std::uint8_t cnf1, std::uint8_t cnf2, std::uint8_t cnf3, bool listenOnly,
                                   std::uint32_t mode) {
  BOARD_CAN_CHANNEL_PROP_EX s;
  s.ListenOnly = listenOnly ? 1 : 0;
  s.Cnf1 = cnf1, s.Cnf2 = cnf2, s.Cnf3 = cnf3;
  s.Mode = mode;
  return s;
}

// Prints without indentation or line breaks so that the result compares as one exact string. Bit n
// of the mask selects channel n. The model must hand back the very node it was given, which is
// checked on each use.
std::string describe(sim::IfKorvaCANSim& model, std::uint32_t mask) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("CANSim");
  EXPECT_EQ(model.describe(root, mask), root);
  std::ostringstream out;
  root.print(out, "", pugi::format_raw);
  return out.str();
}

TEST(ClassicCanSim, ConfiguredChannelDescribesItsBitTiming) {
  sim::KorvaCANSim model;
  ASSERT_TRUE(model.setChannelProperties(0, settings(0x03, 0xB8, 0x05, true, 2)));
  // The three bytes appear as two lowercase hex digits without a prefix, so 0xB8 becomes b8. The
  // Mode of the settings, here 2, comes out as the Counter.
  EXPECT_EQ(describe(model, 0x1),
            "<CANSim><CANSim Channel=\"0\" SimType=\"KorvaCANSim\"><CNF cnf1=\"03\" cnf2=\"b8\" cnf3=\"05\"/>"
            "<Counter>2</Counter><ListenOnly>true</ListenOnly></CANSim></CANSim>");
}

TEST(ClassicCanSim, RefusedSettingsChangeNothing) {
  sim::KorvaCANSim model;
  // Valid settings go in first, with values unlike the refused ones, so that even a partly applied
  // refusal would be noticed.
  ASSERT_TRUE(model.setChannelProperties(1, settings(1, 2, 3, true, 1)));
  struct Case {
    std::int32_t channel;
    // Channels run from 0 to 3, so 4 and -1 are refused. On the valid channel 1 the mode is at
    // fault: 3 is already too large.
    std::uint32_t mode;
  } refused[] = {{1, 3}, {4, 0}, {-1, 0}, {1, 0xFFFFFFFF}};
  for (const auto& c : refused) {
    EXPECT_FALSE(model.setChannelProperties(c.channel, settings(9, 9, 9, false, c.mode)))
        << c.channel << " mode " << c.mode;
  }
  EXPECT_EQ(model.channel(1).cnf1, 1);
  EXPECT_EQ(model.channel(1).syncCounter, 1u);
  EXPECT_EQ(model.channel(1).listenOnly, 1);
  for (std::int32_t channel : {4, -1}) {
    EXPECT_FALSE(model.startChannel(channel));
    EXPECT_FALSE(model.stopChannel(channel));
  }
}

// New settings also clear the started flag, so a channel has to be started again after each change
// of its settings.
TEST(ClassicCanSim, SettingsStopAStartedChannel) {
  sim::KorvaCANSim model;
  ASSERT_TRUE(model.startChannel(2));
  EXPECT_EQ(model.channel(2).started, 1);
  ASSERT_TRUE(model.setChannelProperties(2, settings(0, 0, 0, false, 0)));
  EXPECT_EQ(model.channel(2).started, 0);
  ASSERT_TRUE(model.startChannel(2));
  ASSERT_TRUE(model.stopChannel(2));
  EXPECT_EQ(model.channel(2).started, 0);
}

TEST(ClassicCanSim, MaskDescribesOnlyTheFourChannels) {
  sim::KorvaCANSim model;
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("CANSim");
  // Bits beyond the four channels are ignored rather than refused.
  model.describe(root, 0xFFFFFFFF);
  int n = 0;
  for (pugi::xml_node e : root.children("CANSim")) {
    EXPECT_EQ(e.attribute("Channel").as_int(), n++);
    EXPECT_STREQ(e.child("CNF").attribute("cnf2").value(), "00");
    EXPECT_STREQ(e.child_value("Counter"), "0");
    EXPECT_STREQ(e.child_value("ListenOnly"), "false");
  }
  // The loop checks numbering and order but would pass with no elements at all; this count rules
  // that out.
  EXPECT_EQ(n, 4);
}

TEST(SocketCanSim, InterfacesAppearOnceASetterNamesThem) {
  sim::SocketCanSim model;
  EXPECT_EQ(describe(model, 0xFFFFFFFF), "<CANSim/>");

  // The numbers agree with each other: 1 + 6 + 7 + 2 = 16 quanta of 125 ns last 2000 ns, which is
  // 500000 bit/s, and the sample point after 14 of 16 quanta is 87.5 %, written as 875.
  sim::SocketCanBitTiming nominal{500000, 875, 125, 6, 7, 2, 1, 10};
  // Without data timing the call fails, and it must not create the interface on the way: can3
  // stays out of the description.
  EXPECT_EQ(model.setBitTiming("can3", &nominal, nullptr), -1);
  EXPECT_EQ(describe(model, 0x8), "<CANSim/>");

  // Naming can1 here is enough to create it. Everything not yet set is described as 0 or false,
  // and state 2 reads as down.
  EXPECT_EQ(model.setIfState("can1", 2), 0);
  EXPECT_EQ(describe(model, 0x2),
            "<CANSim><CANSim Channel=\"1\" SimType=\"SocketCANSim\">"
            "<BitTiming bitrate=\"0\" samplepoint=\"0\" tq=\"0\" brp=\"0\" prop_seg=\"0\" phase_seg1=\"0\" "
            "phase_seg2=\"0\"/>"
            "<DataSegmentBitTiming bitrate=\"0\" samplepoint=\"0\" tq=\"0\" brp=\"0\" prop_seg=\"0\" "
            "phase_seg1=\"0\" phase_seg2=\"0\"/>"
            "<ListenOnly>false</ListenOnly><LoopBack>false</LoopBack><OneShotMode>false</OneShotMode>"
            "<IfState>down</IfState></CANSim></CANSim>");

  sim::SocketCanBitTiming data{2000000, 750, 25, 1, 2, 1, 1, 2};
  // This fills in the interface that the state call created. Both timings are stored apart, as the
  // different phase_seg1 and brp values show.
  ASSERT_EQ(model.setBitTiming("can1", &nominal, &data), 0);
  model.setLoopBack("can1", 0x101);
  model.setIfState("can1", 0x201);
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("CANSim");
  model.describe(root, 0x2);
  pugi::xml_node e = root.child("CANSim");
  EXPECT_EQ(e.child("BitTiming").attribute("bitrate").as_uint(), 500000u);
  EXPECT_EQ(e.child("BitTiming").attribute("brp").as_uint(), 10u);
  EXPECT_EQ(e.child("DataSegmentBitTiming").attribute("phase_seg1").as_uint(), 2u);
  EXPECT_STREQ(e.child_value("LoopBack"), "true");
  EXPECT_STREQ(e.child_value("IfState"), "up");  // the low 8 bits of 0x201

  model.setIfState("vcan0", 1);  // stored, never described
  EXPECT_EQ(model.interfaces().count("vcan0"), 1u);
}

TEST(SocketCanSim, ConstantsAndChannelOperations) {
  sim::SocketCanSim model;
  sim::SocketCanBitTimingConst c{};
  // The getter fills in the limits only; a name the caller put there beforehand must survive.
  std::strcpy(c.name, "keep");
  ASSERT_EQ(model.getBitTimingConst("can0", &c), 0);
  EXPECT_STREQ(c.name, "keep");
  EXPECT_EQ(c.tseg1Max, 256u);
  EXPECT_EQ(c.brpMax, 512u);
  // The same structure is reused, so the smaller limits prove that the data phase overwrites those
  // of the nominal phase.
  ASSERT_EQ(model.getDataBitTimingConst("can0", &c), 0);
  EXPECT_EQ(c.tseg2Max, 16u);
  EXPECT_EQ(c.sjwMax, 16u);
  std::uint32_t clock = 0;
  ASSERT_EQ(model.getClock("can0", &clock), 0);
  EXPECT_EQ(clock, 80000000u);
  // Getters answer for any name without creating an interface; only setters do that.
  EXPECT_TRUE(model.interfaces().empty());
  // Calls by channel number are refused by this model, which is configured by interface name.
  EXPECT_FALSE(model.setChannelProperties(0, {}));
  EXPECT_FALSE(model.startChannel(0));
  EXPECT_FALSE(model.stopChannel(0));
}

}  // namespace
