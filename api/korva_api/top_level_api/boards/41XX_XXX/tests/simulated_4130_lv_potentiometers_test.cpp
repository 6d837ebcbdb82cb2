// The potentiometers of the 4130 LV channels in the assembled library: what
// the low-voltage trims write reaches the simulated AD5245 on the channel's
// own bus, and the simulator's chip query of the string interface reads
// the wiper back there.
#include <gtest/gtest.h>

#include <cstdio>
#include <pugixml.hpp>
#include <string>

#include "BoardProp.h"
#include "I2CBus.h"
#include "LowVoltageTrims.h"
#include "simulated_library.h"

namespace {

using SimulatedPotentiometers = korva_test::SimulatedLibraryFixture;

// The wiper the simulator's query shows for the AD5245 at the 8-bit address
// on the bus the library names for the channel; -1 when the query fails or
// the answer holds no wiper.
int queriedWiper(int channel, unsigned address8) {
  char request[96];
  std::snprintf(request, sizeof request, "<i2c board=\"0\" address=\"0x%02x\" clock=\"%x\"/>", address8,
                I2C_GetChnClkSourceMask(channel));
  char answer[512] = {};
  if (VeMaGetParamStruct_str("driver/api/KorvaSystemSim", request, answer, sizeof answer) != 0) return -1;
  pugi::xml_document document;
  if (!document.load_string(answer)) return -1;
  const pugi::xml_node device = document.child("Device");
  if (std::string(device.attribute("PartNumber").value()) != "AD5245") return -1;
  const pugi::xml_node wiper = device.child("Wiper");
  return wiper ? wiper.text().as_int() : -1;
}

TEST_F(SimulatedPotentiometers, TheGainWiperSetByTheLibraryIsReadBackOnTheChannelsBus) {
  const int channels = static_cast<int>(g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI);
  ASSERT_EQ(channels, 8);
  for (int channel = 0; channel < channels; ++channel) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(queriedWiper(channel, 0x5A), 128) << "power-on mid-scale";
    const int wiper = 100 + 7 * channel;
    ASSERT_EQ(KorvaLV_SetGainPoti(0, channel, wiper), 0);
    EXPECT_EQ(queriedWiper(channel, 0x5A), wiper);
    EXPECT_EQ(queriedWiper(channel, 0x58), 128) << "the offset potentiometer is not touched";
  }
  // Each channel kept its own setting.
  for (int channel = 0; channel < channels; ++channel) EXPECT_EQ(queriedWiper(channel, 0x5A), 100 + 7 * channel);

  ASSERT_EQ(KorvaLV_SetOffsetPoti(0, 3, 77), 0);
  EXPECT_EQ(queriedWiper(3, 0x58), 77);
  EXPECT_EQ(queriedWiper(3, 0x5A), 121);
}

}  // namespace
