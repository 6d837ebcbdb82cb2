// The layout the simulator writes its samples by: a board object's
// descriptor of a ring turned into the simulator's entries.
#include "board_sim/BoardSimHost.h"
#include "korva_core/Seams.h"
#include "scan_fixture.h"

namespace {

class SimLayoutTest : public scan_test::BoardManagerTest {
 protected:
  // Board 1 as a network node with its descriptor made the board object's
  // way.
  BoardRings& networkNode() {
    BoardIdentity& identity = *getBoardMgr().part<BoardIdentity>(1);
    BoardRings& rings = *getBoardMgr().part<BoardRings>(1);
    BOARD_PROP& record = *identity.getRawBoard();
    record.FeatureInfo.Board.MaxChannelCountAI = 4;
    record.FeatureInfo.Board.MaxChannelCountCNT = 1;
    record.FeatureInfo.Board.MaxChannelCountDiscret = 8;
    identity.setArchetype(18);
    std::shared_ptr<IfScanDescriptor> descriptor;
    EXPECT_EQ(makeScanDescriptor(ScanDescriptorKind::Bresk, 0, descriptor), 0);
    rings.setScanDescriptor(0, descriptor);
    return rings;
  }
  // What the board object's update of ring 0 does.
  static int updateRing0() {
    const auto rings = getBoardMgr().part<BoardRings>(1);
    return rings->getScanDescriptor(0)->update({*getBoardMgr().part<BoardIdentity>(1), *rings});
  }
};

struct Place {
  std::int32_t type;
  std::uint32_t index, offset, size, mask;
  bool operator==(const Place&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Place& p) {
  return os << "{" << p.type << ", " << p.index << ", " << p.offset << ", " << p.size << ", 0x" << std::hex << p.mask
            << std::dec << "}";
}

std::vector<Place> places(const sim::SimBoardScanLayout& layout) {
  std::vector<Place> out;
  for (const sim::SimScanEntry& e : layout.entries) {
    EXPECT_TRUE(e.subEntries.empty()) << "sub-values are entries of their own";
    out.push_back({e.type, e.index, e.bitOffset, e.bitSize, e.channelMask});
  }
  return out;
}

TEST_F(SimLayoutTest, EveryEntryWithASampleAtItsPlace) {
  BoardRings& rings = networkNode();
  ASSERT_NE(rings.getScanDescriptor(0), nullptr);
  ASSERT_EQ(rings.getScanDescriptor(0)->getDescriptorKind(), 3);
  BOARD_PROP& record = *getBoardMgr().part<BoardIdentity>(1)->getRawBoard();
  record.SampleRateInfo[0].Resolution = 24;
  record.AiChnProp[0].Used = 1;
  record.AiChnProp[1].Used = 1;
  record.CntChnProp[0].UsedSub = 1;
  record.DiChnProp[2].Used = 1;
  ASSERT_EQ(updateRing0(), 0);

  sim::SimBoardScanLayout layout;
  layout.scanSize = 99;
  ASSERT_EQ(scanLayoutForSimulator(1, 0, layout), 0);
  // CNT0 has only sub-values (0..31), AI0 32..55, AI1 56..79, Discret2 at
  // 80 + 2; 88 bits round to 96: 12 bytes. The masks are the bits within
  // each sample's 32-bit word; the grouping entry of CNT0 has no sample.
  EXPECT_EQ(places(layout), (std::vector<Place>{{0, 0, 32, 24, 0x00FFFFFFu},
                                                {0, 1, 56, 24, 0xFF000000u},
                                                {2, 0, 0, 28, 0x0FFFFFFFu},
                                                {7, 0, 28, 1, 0x10000000u},
                                                {8, 0, 29, 1, 0x20000000u},
                                                {9, 0, 30, 1, 0x40000000u},
                                                {3, 2, 82, 1, 0x00040000u}}));
  EXPECT_EQ(layout.discretePacking, 3);
  EXPECT_EQ(layout.scanSize, 12u);
}

TEST_F(SimLayoutTest, RingsWithoutDescriptorAndBoardsBeyondTheObjects) {
  networkNode();
  sim::SimBoardScanLayout layout;
  layout.entries.resize(2);
  EXPECT_EQ(scanLayoutForSimulator(1, 1, layout), 0) << "no analog-output ring on a network node";
  EXPECT_TRUE(layout.entries.empty());
  EXPECT_EQ(layout.scanSize, 0u);
  EXPECT_EQ(scanLayoutForSimulator(1, 5, layout), 0);
  EXPECT_EQ(scanLayoutForSimulator(129, 0, layout), 100010);
  EXPECT_EQ(scanLayoutForSimulator(-1, 0, layout), 100010);
}

}  // namespace
