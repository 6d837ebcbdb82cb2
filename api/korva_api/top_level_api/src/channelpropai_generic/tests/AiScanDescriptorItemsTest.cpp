// The AI scan descriptor items over a descriptor with fixed entries: which
// channels reach the document, in which version, and what is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AiScanDescriptorItems.h"
#include "ApiErrorCodes.h"
#include "BoardIdentity.h"
#include "BoardRings.h"
#include "OneAiBoard.h"
#include "ScanDescriptors.h"
#include "korva_core/Seams.h"

namespace ai_scan_items_test {

// Holds the entries a test gives it; a rebuild keeps them.
class ListedDescriptor final : public ScanDescriptorBase {
 public:
  explicit ListedDescriptor(ScanDescriptorMap entries) : ScanDescriptorBase(0), listed_(std::move(entries)) {}
  int getDescriptorKind() const override { return 1; }

 protected:
  // Control reaches this through update(). The entries are copied out rather than moved, so
  // listed_ stays filled for the next call.
  int updateScanDescriptor(const ScanDescriptorBoard&, ScanDescriptorMap& entries) override {
    entries = listed_;
    // The size is given as 16 and comes out as scan_size="128" in kHead, whose unit is bits: 16 *
    // 8 = 128.
    setScanSize(16);
    return 0;
  }

 private:
  ScanDescriptorMap listed_;
};

TargetInfo target(int n) {
  TargetInfo t;
  t.nNo = n;
  return t;
}

class AiScanDescriptorItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korva_ai_test::openOneAiBoard(std::make_shared<Prop::Board>(0));
    // Twelve declared inputs make channels 0 to 11 valid, so channel 12 is the first one
    // RefusedTargets can use as missing.
    g_boardProps[0].FeatureInfo.Declared.AI = 12;
  }
  void TearDown() override { korva_ai_test::closeOneAiBoard(); }
  // Returns void because ASSERT_EQ needs that. Archetype and FPGA type are set before update(),
  // which gets the identity and the rings as its input; setting them later would leave the
  // descriptor built from other values.
  void install(ScanDescriptorMap entries, FpgaType fpga = FpgaType::Legacy) {
    BoardIdentity& identity = *getBoardMgr().partAt<BoardIdentity>(0);
    BoardRings& rings = *getBoardMgr().partAt<BoardRings>(0);
    identity.setArchetype(19);
    identity.setFpgaType(fpga);
    rings.setScanDescriptor(0, std::make_shared<ListedDescriptor>(std::move(entries)));
    ASSERT_EQ(rings.getScanDescriptor(0)->update(ScanDescriptorBoard{identity, rings}), 0);
  }
  // The version comes first here but last in the tested call. Channel 100000 stands for all
  // channels.
  int get(int version, int channel, std::string& value, int board = 0) {
    return GetChannelAIScanDescriptorGeneric_Str(target(board), target(channel), "", value, version);
  }
};

const char* const kHead =
    R"(<?xml version="1.0" ?><ScanDescriptor><BoardId0><ScanDescription version="3" scan_size="128" )"
    R"(byte_order="little_endian" unit="bit">)";
const char* const kTail = "</ScanDescription></BoardId0></ScanDescriptor>";

TEST_F(AiScanDescriptorItemsTest, AllChannelsGiveOneDocumentInChannelOrder) {
  // As text "AI10" sorts before "AI2", so the expected document, with index 2 first, shows that
  // the order follows the channel number and not the name.
  install({{"AI2", {ScanDescriptorData("AI2", 0, 2, 0, 16)}}, {"AI10", {ScanDescriptorData("AI10", 0, 10, 16, 16)}}});
  std::string value;
  ASSERT_EQ(get(3, 100000, value), 0);
  // Appended in place: the sum of temporaries trips a false -Warray-bounds
  // of g++ 12 at -O2.
  std::string expected = kHead;
  expected +=
      R"(<Channel type="Analog" index="2" name="AI2"><Sample pos="0" offset="0" size="16" index="2"/></Channel>)"
      R"(<Channel type="Analog" index="10" name="AI10"><Sample pos="0" offset="16" size="16" index="10"/></Channel>)";
  expected += kTail;
  EXPECT_EQ(value, expected);
  // A channel outside the scan adds nothing; none at all gives no document.
  value = "x";
  // Channel 5 is one of the twelve but has no entry. That counts as success, and the "x" left in
  // value is replaced by an empty string.
  ASSERT_EQ(get(2, 5, value), 0);
  EXPECT_EQ(value, "");
}

TEST_F(AiScanDescriptorItemsTest, RefusedTargets) {
  install({{"AI0", {ScanDescriptorData("AI0", 0, 0, 8, 24)}}});
  for (int version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    std::string value = "kept";
    // The selectors 100001 as channel and 100010 as board are refused in each version before value
    // is touched.
    EXPECT_EQ(get(version, 100001, value), ERR_TARGET_UNKNOWN);
    EXPECT_EQ(get(version, 0, value, 100010), ERR_TARGET_UNKNOWN);
    EXPECT_EQ(value, "kept");
    // A channel the board does not have is refused with the expander's code.
    EXPECT_EQ(get(version, 12, value), 120012);
    EXPECT_EQ(get(version, 0, value, 200), ERR_BOARD_NOT_FOUND);
  }
}

TEST_F(AiScanDescriptorItemsTest, VersionOneOfA24BitSampleOnAvalonIsRefused) {
  install({{"AI0", {ScanDescriptorData("AI0", 0, 0, 8, 24)}}}, FpgaType::Avalon);
  std::string value = "x";
  // Unlike a refused target, this refusal empties value. Versions 2 and 3 accept the same entry
  // and report its offset 8 unchanged.
  EXPECT_EQ(get(1, 0, value), ERROR_RESOLUTIONAI_NOT_IMPLEMENTED);
  EXPECT_EQ(value, "");
  ASSERT_EQ(get(2, 0, value), 0);
  EXPECT_NE(value.find(R"(<Sample offset="8" size="24"/>)"), std::string::npos) << value;
  ASSERT_EQ(get(3, 0, value), 0);
  EXPECT_NE(value.find(R"(offset="8")"), std::string::npos) << value;
}

TEST_F(AiScanDescriptorItemsTest, VersionOneMovesA24BitSampleElsewhere) {
  // The FPGA type stays at the default Legacy. The entry covers bits 8 to 31; version 1 reports it
  // from offset 0 with the size still 24.
  install({{"AI0", {ScanDescriptorData("AI0", 0, 0, 8, 24)}}});
  std::string value;
  ASSERT_EQ(get(1, 0, value), 0);
  EXPECT_NE(value.find(R"(<Sample offset="0" size="24"/>)"), std::string::npos) << value;
}

TEST_F(AiScanDescriptorItemsTest, TwoEntriesUnderOneNameNeedVersionThree) {
  // The entries are given with offset 32 first and offset 0 second. Version 3 writes them by
  // rising offset, while pos keeps the place in the given list, so pos 1 comes before pos 0.
  install({{"AI1", {ScanDescriptorData("AI1", 0, 1, 32, 16), ScanDescriptorData("AI1", 0, 1, 0, 16)}}});
  for (int version : {1, 2}) {
    std::string value = "kept";
    EXPECT_EQ(get(version, 1, value), ERR_INTERNAL_ERROR);
    EXPECT_EQ(value, "kept");
  }
  std::string value;
  ASSERT_EQ(get(3, 1, value), 0);
  EXPECT_NE(value.find(R"(<Sample pos="1" offset="0" size="16" index="1"/><Sample pos="0" offset="32")"),
            std::string::npos)
      << value;
}

}  // namespace ai_scan_items_test
