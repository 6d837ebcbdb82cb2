// The TEDS access of the 4130 LV in the assembled library, on the simulated
// board: the access its listing chooses, the identification of one chip and
// of a chain through the routed DS2482 bridge, a channel mode without TEDS
// support, and the stop seam emptying the bad-page list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "KorvaBackends.h"
#include "TEDSHWAccess.h"
#include "TEDSHWAccess_4130lv.h"
#include "korva_core/Seams.h"
#include "simulated_library.h"

namespace {

constexpr char kOneWire[] = "driver/api/KorvaSystemSim/1WireDevice";

// The ROM codes of the two DS2431 (family 0x2D, the serial number least
// significant byte first, the CRC-8 of the seven bytes before it).
const rompagedata_t kFirst = {0x2D, 0x3C, 0x2B, 0x1A, 0x00, 0x00, 0x00, 0xEC};
const rompagedata_t kSecond = {0x2D, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0};

class SimulatedTeds : public korva_test::SimulatedLibraryFixture {
 protected:
  static std::shared_ptr<teds::IfTEDSHWAccess> access() {
    return getBoardMgr().part<BoardBackendAccess>(0)->getBackends()->getTEDSHWAccess();
  }
  static int plug(std::string channel, std::string devices) {
    std::string target = kOneWire;
    return VeMaSetParamStruct_str(target.data(), channel.data(), devices.data());
  }
};

TEST_F(SimulatedTeds, TheListingChoosesThe4130Access) {
  const auto chosen = std::dynamic_pointer_cast<teds::TEDSHWAccess_4130lv>(access());
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->getDS2482Address(0, 5), std::make_pair(0x30, 0x8000000));
}

TEST_F(SimulatedTeds, OneChipIsIdentifiedOnItsChannel) {
  ASSERT_EQ(plug("BoardId0/AI2", "DS2431(0000001A2B3C)"), 0);
  TEDSData record;
  ASSERT_EQ(access()->identifyTEDS(record, 0, 2), 0);
  EXPECT_EQ(record.getTEDSType(), TEDSTYPE_DS2431);
  EXPECT_EQ(record.getSerialNumber(), 0x1A2B3Cu);
  EXPECT_EQ(record.getROMCodeRaw(), kFirst);

  // The neighbour channel's line is empty.
  TEDSData untouched;
  EXPECT_EQ(access()->identifyTEDS(untouched, 0, 3), WARNING_TEDS_NOT_FOUND);
  EXPECT_EQ(untouched.getTEDSType(), TEDSTYPE_NONE);
  // A channel the board does not describe has no mode listing TEDS support.
  EXPECT_EQ(access()->identifyTEDS(untouched, 0, 8), ERROR_TEDS_NOT_SUPPORTED);
}

TEST_F(SimulatedTeds, AChainIsFoundByTheSearch) {
  ASSERT_EQ(plug("BoardId0/AI6", "DS2431(0000001A2B3C),DS2431(000000000001)"), 0);
  TEDSData record;
  EXPECT_EQ(access()->identifyTEDS(record, 0, 6), ERROR_TEDS_CRC);
  std::vector<std::shared_ptr<TEDSData>> chain;
  ASSERT_EQ(access()->identifyTEDSChain(chain, 0, 6), 0);
  ASSERT_EQ(chain.size(), 2u);
  // The codes first differ in bit 0 of byte 1; the 0 branch comes first.
  EXPECT_EQ(chain[0]->getROMCodeRaw(), kFirst);
  EXPECT_EQ(chain[1]->getROMCodeRaw(), kSecond);

  EXPECT_EQ(access()->identifyTEDSChain(chain, 0, 7), WARNING_TEDS_NOT_FOUND);
  EXPECT_TRUE(chain.empty());
}

// The stop command calls the seam for a board with a TEDS access (its own
// tests show that); the wiring empties the list there.
TEST_F(SimulatedTeds, TheStopSeamEmptiesTheBadPageList) {
  const auto common = std::dynamic_pointer_cast<teds::TEDSHWAccessCommon>(access());
  ASSERT_NE(common, nullptr);
  common->addPageCRC(0x12345678);
  EXPECT_EQ(korva_seams::clearTedsFoundSensors(0), 0);
  EXPECT_TRUE(common->pageCRCs().empty());
}

}  // namespace
