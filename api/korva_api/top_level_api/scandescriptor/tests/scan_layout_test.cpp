// The scan layouts: where each channel's sample lies and how large a scan is.
#include <functional>

#include "scan_fixture.h"

using scan_test::render;
using scan_test::ScanBoard;

namespace {

using Strings = std::vector<std::string>;

// Both halves use the same settings, so the two packings can be compared sample by sample. They
// differ in the analog part, and that difference shifts everything behind it: the counter starts
// at bit 64 in one and at bit 48 in the other.
TEST(ScanLayoutTest, WorkedExamplesOfBothCores) {
  auto setup = [](ScanBoard& b) {
    b.resolution(24);
    b.ai({0, 2});
    b.counter(0, true, true);
    b.discrete({3, 5});
  };
  {
    // Each used 24-bit channel fills a 32-bit word and sits in its upper bits, so AI0 lies at 8
    // and AI2 at 32 + 8 = 40; unused AI1 takes no word. The sub-values end at bit 126, and the
    // discrete word begins at 128, which puts channel 3 at 131.
    SCOPED_TRACE("Cyclone III");
    ScanBoard b;
    setup(b);
    ScanDescriptorCyclone3 d;
    ASSERT_EQ(d.update(b.board), 0);
    EXPECT_EQ(render(d),
              (Strings{"AI0@8/24", "AI2@40/24", "CNT0@64/32", "CNT0.Counter/Sub@96/28", "CNT0.Counter/SubA@124/1",
                       "CNT0.Counter/SubB@125/1", "CNT0.Counter/SubZ@126/1", "Discret3@131/1", "Discret5@133/1"}));
    EXPECT_EQ(d.getDescriptorKind(), 0);
  }
  {
    // The 24-bit samples follow each other without gaps, at 0 and 24. The counter takes 48..79 and
    // its sub-values the word from 80, so the discrete samples start at 112 and channel 5 lies at
    // 117.
    SCOPED_TRACE("Avalon");
    ScanBoard b;
    setup(b);
    ScanDescriptorAvalon d(0, 0);
    ASSERT_EQ(d.update(b.board), 0);
    EXPECT_EQ(render(d),
              (Strings{"AI0@0/24", "AI2@24/24", "CNT0@48/32", "CNT0.Counter/Sub@80/28", "CNT0.Counter/SubA@108/1",
                       "CNT0.Counter/SubB@109/1", "CNT0.Counter/SubZ@110/1", "Discret3@115/1", "Discret5@117/1"}));
    EXPECT_EQ(d.getDescriptorKind(), 1);
  }
}

TEST(ScanLayoutTest, AnalogPackingCountersAndDiscreteGroups) {
  const struct {
    const char* name;
    bool cyclone;
    // Runs on a fresh ScanBoard, so a case names only what differs from the fixture's 8 analog, 2
    // counter and 64 discrete channels.
    std::function<void(ScanBoard&)> setup;
    Strings expected;
  } cases[] = {
      {"Cyclone III 16 bit, only AI1: the pair takes one word",
       true,
       [](ScanBoard& b) {
         // Channels pair up in a word, the even one in bits 0..15 and the odd one in 16..31. AI1
         // keeps the upper half although AI0 is unused, and the counter starts at the next word.
         b.resolution(16);
         b.record.FeatureInfo.Board.MaxChannelCountAI = 4;
         b.ai({1});
         b.counter(0, true, false);
       },
       {"AI1@16/16", "CNT0@32/32"}},
      {"Cyclone III 16 bit, AI0 and AI3",
       true,
       [](ScanBoard& b) {
         // AI3 is the upper half of the second pair's word, 32 + 16 = 48. The halves of unused AI1
         // and AI2 stay as gaps.
         b.resolution(16);
         b.record.FeatureInfo.Board.MaxChannelCountAI = 4;
         b.ai({0, 3});
         b.counter(0, true, false);
       },
       {"AI0@0/16", "AI3@48/16", "CNT0@64/32"}},
      {"Cyclone III 16 bit, odd channel count: the last pair's partner is unused",
       true,
       [](ScanBoard& b) {
         // Neither AI0 nor AI1 is used, so their pair takes no word and AI2 moves down to bit 0.
         b.resolution(16);
         b.record.FeatureInfo.Board.MaxChannelCountAI = 3;
         b.ai({2});
         b.counter(0, true, false);
       },
       {"AI2@0/16", "CNT0@32/32"}},
      {"Cyclone III, one used discrete bus fills one word: channel 40 alone",
       true,
       [](ScanBoard& b) {
         // A bus is 32 channels. Channel 40 is bit 8 of the second bus; the unused first bus takes
         // no word, so the sample lies at 32 + 8 behind the analog word. That it equals the
         // channel number is a coincidence.
         b.resolution(24);
         b.ai({0});
         b.discrete({40});
       },
       {"AI0@8/24", "Discret40@40/1"}},
      {"Cyclone III, two buses in two words",
       true,
       [](ScanBoard& b) {
         b.discrete({1, 33});
       },
       {"Discret1@1/1", "Discret33@33/1"}},
      {"Avalon 16 bit, AI0 and AI3",
       false,
       [](ScanBoard& b) {
         // Only used channels take room here, so AI3 directly follows AI0 instead of keeping a
         // place in a pair.
         b.resolution(16);
         b.ai({0, 3});
         b.counter(0, true, false);
       },
       {"AI0@0/16", "AI3@16/16", "CNT0@32/32"}},
      {"Avalon with an unknown resolution leaves the analog samples out",
       false,
       [](ScanBoard& b) {
         // The update still succeeds, and the skipped channels reserve no room: the counter starts
         // at bit 0.
         b.resolution(0x7FFFFC00u);
         b.ai({0, 1});
         b.counter(1, true, false);
       },
       {"CNT1@0/32"}},
      {"Avalon counter with only UsedSub groups its four sub-values",
       false,
       [](ScanBoard& b) { b.counter(1, false, true); },
       {"CNT1@0/0", "CNT1.Counter/Sub@0/28", "CNT1.Counter/SubA@28/1", "CNT1.Counter/SubB@29/1",
        "CNT1.Counter/SubZ@30/1"}},
      {"Avalon board counter value and sub-value",
       false,
       [](ScanBoard& b) {
         b.record.FeatureInfo.Board.MaxChannelCountBoardCNT = 1;
         b.record.BdCntChnProp.Used = 1;
         b.record.BdCntChnProp.UsedSub = 1;
         b.discrete({0});
       },
       {"BoardCNT0@0/32", "BoardCNT0.BoardCounter/Sub@32/32", "Discret0@64/1"}},
      {"Avalon discrete 0 and 9: second group's byte, bit 1",
       false,
       [](ScanBoard& b) {
         // Discrete channels come in groups of 8, one byte each. Channel 9 is bit 1 of the second
         // group, so it lies at 8 + 1 here, but at bit 1 in the next case, where the first group
         // is unused and takes no byte.
         b.discrete({0, 9});
       },
       {"Discret0@0/1", "Discret9@9/1"}},
      {"Avalon discrete 9 alone", false, [](ScanBoard& b) { b.discrete({9}); }, {"Discret9@1/1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The board owns the manager and releases it at the end of the pass, so no used flag carries
    // over into the next case.
    ScanBoard b;
    c.setup(b);
    std::unique_ptr<ScanDescriptorBase> d;
    if (c.cyclone) {
      d = std::make_unique<ScanDescriptorCyclone3>();
    } else {
      d = std::make_unique<ScanDescriptorAvalon>(0, 8);
    }
    ASSERT_EQ(d->update(b.board), 0);
    EXPECT_EQ(render(*d), c.expected);
  }
}

TEST(ScanLayoutTest, AvalonDiscreteHookReturnsTheBytesItTook) {
  // Deriving from the descriptor lets the test call the discrete step alone, with a start position
  // of its choice; the entries it adds are thrown away.
  struct Probe : ScanDescriptorAvalon {
    Probe() : ScanDescriptorAvalon(0, 8) {}
    std::int32_t discrete(const ScanDescriptorBoard& board, std::int32_t start) {
      ScanDescriptorMap map;
      return addDiscreteEntries(board, start, map);
    }
  };
  const struct {
    std::initializer_list<int> used;
    std::uint32_t channels;
    // The bit position behind the last group taken: from 100, two used groups give 116, one gives
    // 108 and none leaves 100.
    std::int32_t returned;
  } cases[] = {{{0, 9}, 64, 116}, {{9}, 64, 108}, {{}, 0, 100}};
  Probe probe;
  for (const auto& c : cases) {
    ScanBoard b;
    b.record.FeatureInfo.Board.MaxChannelCountDiscret = c.channels;
    b.discrete(c.used);
    EXPECT_EQ(probe.discrete(b.board, 100), c.returned);
  }
}

TEST(ScanLayoutTest, ScanSizeComesFromTheChannelConfiguration) {
  // 9 bytes over two entries of the block.
  ScanBoard b;
  BoardChannelConfig config;
  config.entries[0] = {1, 4};
  config.entries[3] = {5, 1};
  b.rings->setChannelConfig(config);
  ScanDescriptorAvalon avalon(0, 8);
  ScanDescriptorCyclone3 cyclone;
  avalon.update(b.board);
  cyclone.update(b.board);
  // Each configuration entry counts as the product of its two numbers, 1 * 4 + 5 * 1 = 9. Avalon
  // rounds this up to whole 32-bit words, while Cyclone III reports it as it is.
  EXPECT_EQ(avalon.getScanSize(), 12);
  EXPECT_EQ(cyclone.getScanSize(), 9);
}

TEST(ScanLayoutTest, EntriesBeyondTheScanSizeAreLeftOut) {
  // Settings changed after the last update pass: the ring holds 8 bytes, the
  // settings name three 32-bit samples and a counter.
  ScanBoard b;
  b.configureScanBytes(8);
  b.resolution(32);
  b.ai({0, 1, 2});
  b.counter(0, false, true);
  ScanDescriptorAvalon d(0, 8);
  ASSERT_EQ(d.update(b.board), 0);
  // 8 bytes are 64 bits. AI2 would need bits 64..95 and the counter would follow it, so both are
  // dropped, the counter's grouping entry included, and the update still answers 0.
  EXPECT_EQ(render(d), (Strings{"AI0@0/32", "AI1@32/32"}));
  EXPECT_EQ(d.getScanSize(), 8);
}

TEST(ScanLayoutTest, AnalogOutputBufferHoldsTheStreamOutputChannels) {
  ScanBoard b;
  // The output descriptor takes its sample width from rate block 1, not from block 0 as the input
  // layouts do.
  b.resolution(16, 1);
  b.ai({0, 2, 3, 5});
  // AI2 is used but does not get this mode, so it must be missing from the result and AI3 must
  // follow AI0 at bit 16.
  for (int c : {0, 3, 5}) b.record.AiChnProp[c].Mode = 56;
  ScanDescriptorAnalogOut1 d;
  ASSERT_EQ(d.update(b.board), 0);
  EXPECT_EQ(render(d), (Strings{"AI0@0/16", "AI3@16/16", "AI5@32/16"}));
  // Neither the 4096 bytes the fixture configures nor the 6 bytes the three samples span.
  EXPECT_EQ(d.getScanSize(), 12);
  EXPECT_EQ(d.getDirection(), 1);
  EXPECT_EQ(d.getDescriptorKind(), 2);
  ScanDescriptorAnalogOut0 in;
  EXPECT_EQ(in.getDirection(), 0);
  EXPECT_EQ(in.getDescriptorKind(), 1);
}

TEST(ScanLayoutTest, ARebuildReplacesTheEntriesAndMapOrderIsBytewise) {
  ScanBoard b;
  b.record.FeatureInfo.Board.MaxChannelCountAI = 12;
  b.resolution(16);
  b.ai({2, 10, 11});
  ScanDescriptorAvalon d(0, 8);
  d.update(b.board);
  // Offsets follow the channel number, but the map sorts by name, and "AI10" comes before "AI2" as
  // text.
  EXPECT_EQ(render(d), (Strings{"AI10@16/16", "AI11@32/16", "AI2@0/16"}));
  b.record.AiChnProp[10].Used = 0;
  d.update(b.board);
  EXPECT_EQ(render(d), (Strings{"AI11@16/16", "AI2@0/16"}));
  EXPECT_TRUE(d.hasChannel("AI2"));
  EXPECT_FALSE(d.hasChannel("AI10"));
  // Asking for an absent channel throws instead of giving an empty list, so hasChannel comes first
  // where a channel may be missing.
  EXPECT_THROW(d.getChannelEntries("AI10"), std::out_of_range);
}

TEST(ScanLayoutTest, EveryFamilyHasItsDescriptor) {
  std::shared_ptr<IfScanDescriptor> made;
  // The codes are not unique: Avalon and AnalogOut0 both answer 1, so a code alone does not tell
  // which kind was made.
  const std::pair<ScanDescriptorKind, int> kinds[] = {
      {ScanDescriptorKind::Cyclone3, 0},   {ScanDescriptorKind::Avalon, 1}, {ScanDescriptorKind::AnalogOut0, 1},
      {ScanDescriptorKind::AnalogOut1, 2}, {ScanDescriptorKind::Bresk, 3},  {ScanDescriptorKind::CanFd, 4}};
  for (const auto& [kind, code] : kinds) {
    ASSERT_EQ(makeScanDescriptor(kind, 0, made), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDescriptorKind(), code);
  }
}

}  // namespace
