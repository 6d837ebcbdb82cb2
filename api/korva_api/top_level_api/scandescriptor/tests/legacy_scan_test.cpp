// The legacy boards' analog layout from their register image gives the
// library's scan descriptor's answers, so a simulated board's stream and
// the descriptor a host reads it by agree.
#include <map>

#include "LegacyScan.h"
#include "scan_fixture.h"

using scan_test::ScanBoard;

namespace {

struct Case {
  const char* name;
  std::uint32_t channels;
  std::uint32_t resolution;
  std::vector<int> used;
  // The converter enable bits (BAR1 0x8C bits 0..7) the AI pass writes.
  std::uint64_t enable;
};

TEST(LegacyScanTest, RegisterImageGivesTheDescriptorsAnalogEntries) {
  const Case cases[] = {
      {"4130 LV, all eight at 24 bits", 8, 24, {0, 1, 2, 3, 4, 5, 6, 7}, 0xFF},
      {"4130 LV, all eight at 16 bits: four pairs", 8, 16, {0, 1, 2, 3, 4, 5, 6, 7}, 0x0F},
      {"4130 LV, 1 and 6 at 24 bits", 8, 24, {1, 6}, 0x42},
      {"4130 LV, 1 and 6 at 16 bits: their partners fill the words", 8, 16, {1, 6}, 0x09},
      {"4130 LV, channel 3 alone at 32 bits", 8, 32, {3}, 0x08},
      {"a four-channel board, 0 and 3 at 16 bits", 4, 16, {0, 3}, 0x03},
      {"three channels at 16 bits: the last pair has no partner", 3, 16, {2}, 0x02},
      {"4130 LV (and its L1B variant), no channel", 8, 24, {}, 0x00},
      // The listing's other Cyclone III boards (CAN, counter, timing) have
      // no analog input: whatever the register holds, no analog part.
      {"CAN, counter and timing boards", 0, 24, {}, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanBoard b;
    b.record.FeatureInfo.Board.MaxChannelCountAI = c.channels;
    b.record.FeatureInfo.Board.MaxChannelCountCNT = 0;
    b.record.FeatureInfo.Board.MaxChannelCountDiscret = 0;
    b.resolution(c.resolution);
    std::uint64_t usedBits = 0;
    for (int u : c.used) {
      b.record.AiChnProp[u].Used = 1;
      usedBits |= std::uint64_t{1} << u;
    }
    EXPECT_EQ(legacy_scan::converterBits(usedBits, c.resolution), c.enable);
    ScanDescriptorCyclone3 d;
    ASSERT_EQ(d.update(b.board), 0);
    std::map<std::uint32_t, std::pair<std::int32_t, std::int32_t>> library;
    for (const auto& [name, list] : d.getEntryMap())
      for (const ScanDescriptorData& e : list)
        library[static_cast<std::uint32_t>(e.getIndex())] = {e.getOffset(), e.getSize()};

    // The board knows only the register image: every channel of an enabled
    // converter is streamed; the used ones are where the descriptor says.
    const legacy_scan::AnalogLayout stream = legacy_scan::analogLayout(c.enable, c.resolution, c.channels);
    std::size_t matched = 0;
    std::uint32_t end = 0;
    for (const legacy_scan::AnalogSlot& slot : stream.slots) {
      end = std::max(end, slot.bitOffset + slot.bitSize);
      const auto entry = library.find(slot.channel);
      if (entry == library.end()) {
        EXPECT_EQ(c.resolution, 16u) << "only a pair's partner is streamed without an entry: AI" << slot.channel;
        continue;
      }
      EXPECT_EQ(entry->second,
                std::make_pair(static_cast<std::int32_t>(slot.bitOffset), static_cast<std::int32_t>(slot.bitSize)))
          << "AI" << slot.channel;
      ++matched;
    }
    EXPECT_EQ(matched, library.size());
    EXPECT_EQ(stream.bits % 32, 0u);
    EXPECT_GE(stream.bits, end);
    // One word per enabled converter.
    EXPECT_EQ(stream.bits, 32u * static_cast<std::uint32_t>(__builtin_popcountll(c.enable)));
  }
}

TEST(LegacyScanTest, EnableBitsBeyondTheBoardAreIgnored) {
  const legacy_scan::AnalogLayout layout = legacy_scan::analogLayout(0xF0F, 24, 4);
  ASSERT_EQ(layout.slots.size(), 4u);
  EXPECT_EQ(layout.bits, 128u);
  EXPECT_EQ(legacy_scan::analogLayout(0x0C, 16, 4).bits, 0u);
  EXPECT_TRUE(legacy_scan::analogLayout(0xFF, 24, 0).slots.empty());
}

}  // namespace
