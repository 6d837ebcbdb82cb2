// The layouts of modular network nodes (a cycle of sub-scans set by the
// channels' sample-rate dividers) and of CAN FD boards (board counter and
// discrete inputs only).
#include <functional>

#include "korva_test/captured_dev_log.h"
#include "scan_fixture.h"

using scan_test::ScanBoard;

namespace {

using Strings = std::vector<std::string>;

// "AI0@64/24#0" per entry and sub-entry ("CNT0.Counter/SubA@60/1#0"), in
// map order, each list in its order.
Strings renderWithPositions(const IfScanDescriptor& descriptor) {
  Strings out;
  // Entries and sub-entries share this form, so one string comparison checks offset, size and
  // position together.
  auto place = [](const ScanDescriptorData& e) {
    return "@" + std::to_string(e.getOffset()) + "/" + std::to_string(e.getSize()) + "#" + std::to_string(e.getPos());
  };
  // The map is ordered by name as text, which is why the expected lists put Discret13 before
  // Discret9.
  for (const auto& [name, list] : descriptor.getEntryMap()) {
    for (const ScanDescriptorData& e : list) {
      out.push_back(name + place(e));
      // The first entry holds the sub-values of all sub-scans, so those of CNT0's second sub-scan
      // print before the entry CNT0@128.
      for (const ScanDescriptorData& s : e.getSubEntries())
        out.push_back(name + "." + ScanDescriptorData::getTypeName(s.getChannelType()) + place(s));
    }
  }
  return out;
}

void divider(std::uint32_t& field, std::uint32_t value) { field = value; }

// Settings, the entries they give and the scan size in bytes.
struct LayoutCase {
  const char* name;
  // Changes a newly built board, so a case states just the settings that matter to it.
  std::function<void(ScanBoard&)> setup;
  Strings expected;
  std::int32_t scanBytes;
};

// The caller names the layout class, which must be default-constructible; the array length is
// deduced.
template <class Descriptor, std::size_t N>
void expectLayouts(const LayoutCase (&cases)[N]) {
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Board and descriptor are new for each case, so no setting or entry carries over to the next.
    ScanBoard b;
    c.setup(b);
    Descriptor d;
    // A failed ASSERT leaves this helper and skips the remaining cases, while a failed EXPECT lets
    // them run.
    ASSERT_EQ(d.update(b.board), 0);
    EXPECT_EQ(renderWithPositions(d), c.expected);
    EXPECT_EQ(d.getScanSize(), c.scanBytes);
  }
}

TEST(NodeLayoutTest, CounterAndTwoAnalogInputsOverATwoSubScanCycle) {
  // CNT0 value and sub-values every sub-scan (divider 1), AI0 every one,
  // AI1 every second (divider 2): the cycle has 2 sub-scans.
  ScanBoard b;
  b.resolution(24);
  b.counter(0, true, true);
  b.ai({0, 1});
  divider(b.record.CntChnProp[0].SampleRateDivider, 1);
  divider(b.record.AiChnProp[0].SampleRateDivider, 1);
  divider(b.record.AiChnProp[1].SampleRateDivider, 2);
  // Least common multiple of the used channels' dividers 1, 1 and 2.
  EXPECT_EQ(ScanDescriptorBRESK::cycleLength(b.board), 2u);
  ScanDescriptorBRESK d;
  ASSERT_EQ(d.update(b.board), 0);
  // Sub-scan 1: CNT0 0..31, its sub-values 32..63, AI0 64..87, AI1 88..111,
  // rounded to 128. Sub-scan 2: CNT0 128, sub-values 160, AI0 192..215,
  // rounded to 224 bits = 28 bytes.
  EXPECT_EQ(renderWithPositions(d),
            (Strings{"AI0@64/24#0", "AI0@192/24#0", "AI1@88/24#0", "CNT0@0/32#0", "CNT0.Counter/Sub@32/28#0",
                     "CNT0.Counter/SubA@60/1#0", "CNT0.Counter/SubB@61/1#0", "CNT0.Counter/SubZ@62/1#0",
                     "CNT0.Counter/Sub@160/28#1", "CNT0.Counter/SubA@188/1#1", "CNT0.Counter/SubB@189/1#1",
                     "CNT0.Counter/SubZ@190/1#1", "CNT0@128/32#0"}));
  EXPECT_EQ(d.getScanSize(), 28);
  // scanLayoutForSimulator passes this number on as discretePacking, so changing it also changes
  // what the simulator is told.
  EXPECT_EQ(d.getDescriptorKind(), 3);
  // The counter's document lists both sub-scans by offset.
  EXPECT_EQ(scanDescriptorListToXML(d.getChannelEntries("CNT0")),
            R"(<Channel type="Counter" index="0" name="CNT0"><Sample pos="0" offset="0" size="32" index="0"/>)"
            R"(<Sample subchannel="Counter/Sub" pos="0" offset="32" size="28" index="0"/>)"
            R"(<Sample subchannel="Counter/SubA" pos="0" offset="60" size="1" index="0"/>)"
            R"(<Sample subchannel="Counter/SubB" pos="0" offset="61" size="1" index="0"/>)"
            R"(<Sample subchannel="Counter/SubZ" pos="0" offset="62" size="1" index="0"/>)"
            R"(<Sample pos="1" offset="128" size="32" index="0"/>)"
            R"(<Sample subchannel="Counter/Sub" pos="1" offset="160" size="28" index="0"/>)"
            R"(<Sample subchannel="Counter/SubA" pos="1" offset="188" size="1" index="0"/>)"
            R"(<Sample subchannel="Counter/SubB" pos="1" offset="189" size="1" index="0"/>)"
            R"(<Sample subchannel="Counter/SubZ" pos="1" offset="190" size="1" index="0"/></Channel>)");
}

TEST(NodeLayoutTest, LayoutsOfSettings) {
  const LayoutCase cases[] = {
      {"nothing used: one empty sub-scan", [](ScanBoard&) {}, {}, 0},
      {"board counter before counter, then 16-bit analog packed",
       [](ScanBoard& b) {
         // The board counter fills 0..31 and its sub-value 32..63, CNT1 follows at 64..95, and the
         // two 16-bit samples share the word from 96, so the scan ends at 128 bits = 16 bytes.
         b.record.FeatureInfo.Board.MaxChannelCountBoardCNT = 1;
         b.record.BdCntChnProp.Used = 1;
         b.record.BdCntChnProp.UsedSub = 1;
         b.counter(1, true, false);
         b.resolution(16);
         b.ai({2, 5});
       },
       {"AI2@96/16#0", "AI5@112/16#0", "BoardCNT0@0/32#0", "BoardCNT0.BoardCounter/Sub@32/32#0", "CNT1@64/32#0"},
       16},
      {"counter with only sub-values every third sub-scan",
       [](ScanBoard& b) {
         // With the value unused, an entry of size 0 remains to carry the sub-values. They take 28
         // + 1 + 1 + 1 = 31 bits, which round up to one word.
         b.counter(0, false, true);
         divider(b.record.CntChnProp[0].SampleRateDivider, 3);
       },
       // Sub-scan 1 places the sub-values at 0; sub-scans 2 and 3 are empty
       // and stay on 32.
       {"CNT0@0/0#0", "CNT0.Counter/Sub@0/28#0", "CNT0.Counter/SubA@28/1#0", "CNT0.Counter/SubB@29/1#0",
        "CNT0.Counter/SubZ@30/1#0"},
       4},
      {"a divider of 0 samples every sub-scan and sets no cycle",
       [](ScanBoard& b) {
         b.resolution(16);
         b.ai({0, 1});
         // sampledInSubScan tests for 0 before it takes the remainder; dividing by this value
         // would be undefined.
         divider(b.record.AiChnProp[0].SampleRateDivider, 0);
         divider(b.record.AiChnProp[1].SampleRateDivider, 2);
       },
       // Sub-scan 1: AI0 0, AI1 16 -> 32; sub-scan 2: AI0 32 -> 48 -> 64.
       {"AI0@0/16#0", "AI0@32/16#0", "AI1@16/16#0"},
       8},
      {"the not-supported marker is no divider either",
       [](ScanBoard& b) {
         b.resolution(32);
         b.ai({0});
         b.discrete({3});
         // Read as a number, the marker would lie far beyond the accepted cycle length and the
         // update would fail. As no divider it leaves one sub-scan: AI0 in 0..31, channel 3 at 32
         // + 3.
         divider(b.record.AiChnProp[0].SampleRateDivider, 0x7FFFFC00u);
         divider(b.record.DiChnProp[3].SampleRateDivider, 0x7FFFFC00u);
       },
       {"AI0@0/32#0", "Discret3@35/1#0"},
       8},
      {"unused channels set no cycle",
       [](ScanBoard& b) {
         b.resolution(32);
         b.ai({0});
         // AI1 and CNT0 are not used. If their dividers 7 and 5 counted, the cycle would have 35
         // sub-scans and AI0 an entry in each.
         divider(b.record.AiChnProp[1].SampleRateDivider, 7);
         divider(b.record.CntChnProp[0].SampleRateDivider, 5);
       },
       {"AI0@0/32#0"},
       4},
      {"an unknown analog width gives the samples no place",
       [](ScanBoard& b) {
         // 12 is none of the widths isSampleWidth accepts, so the analog inputs get no entry and
         // use up no bits: the discrete input still starts at 0.
         b.resolution(12);
         b.ai({0, 1});
         b.discrete({0});
       },
       {"Discret0@0/1#0"},
       4},
      {"discrete channels of a later sub-scan follow that sub-scan's start",
       [](ScanBoard& b) {
         // Channel 2 keeps its own bit in the second sub-scan, 32 + 2 = 34; it does not move up
         // into the place channel 1 leaves free.
         b.discrete({1, 2});
         divider(b.record.DiChnProp[1].SampleRateDivider, 2);
       },
       // Sub-scan 1: both in byte 0; sub-scan 2 from 32: only channel 2.
       {"Discret1@1/1#0", "Discret2@2/1#0", "Discret2@34/1#0"},
       8},
  };
  expectLayouts<ScanDescriptorBRESK>(cases);
}

// Calls the discrete step directly with a chosen sub-scan and start bit, so the test sees the
// offset it returns before update() rounds it to a word.
struct NodeProbe : ScanDescriptorBRESK {
  std::int32_t discrete(const ScanDescriptorBoard& board, std::uint32_t subScan, std::int32_t offset,
                        ScanDescriptorMap& map) {
    return addDiscretEntries(board, subScan, offset, map);
  }
};

TEST(NodeLayoutTest, DiscreteHookPlacesGroupsAndReturnsPastItsEntries) {
  const struct {
    // These are used channels without dividers of their own; the call below asks for sub-scan 1,
    // which contains every channel.
    std::initializer_list<int> used;
    Strings offsets;  // "Discret<i>@<bit>" from 100
    // The bit at which the next part would start, counted like the offsets from 100 and not from
    // 0.
    std::int32_t returned;
  } cases[] = {
      // Channel 0 at 100; channels 9, 13 a byte on: 109, 113; 8 + 4 + 8 bits.
      {{0, 9, 13}, {"Discret0@100", "Discret13@113", "Discret9@109"}, 120},
      // No earlier group placed a channel: channel 9 at bit 1; a nibble.
      {{9}, {"Discret9@101"}, 104},
      // 12..15 at 104..107, 16..19 a byte on at 108..111: the three ranges
      // alone would end at 108, inside the entries.
      {{12, 13, 14, 15, 16, 17, 18, 19},
       {"Discret12@104", "Discret13@105", "Discret14@106", "Discret15@107", "Discret16@108", "Discret17@109",
        "Discret18@110", "Discret19@111"},
       112},
      {{}, {}, 100},
  };
  for (const auto& c : cases) {
    ScanBoard b;
    b.discrete(c.used);
    NodeProbe probe;
    ScanDescriptorMap map;
    // Starting at 100, which is no word boundary, shows that groups are placed relative to the
    // given offset.
    const std::int32_t returned = probe.discrete(b.board, 1, 100, map);
    Strings offsets;
    // One call covers one sub-scan, so each name holds a single entry and front() is enough.
    for (const auto& [name, list] : map) offsets.push_back(name + "@" + std::to_string(list.front().getOffset()));
    EXPECT_EQ(offsets, c.offsets);
    EXPECT_EQ(returned, c.returned);
    // Starts at 100 so that the case without channels still compares against the unchanged offset.
    std::int32_t end = 100;
    // A discrete entry is one bit wide, so it ends one past its offset.
    for (const auto& [name, list] : map) end = std::max(end, list.front().getOffset() + 1);
    EXPECT_GE(returned, end) << "what follows would overlap the last entry";
  }
}

TEST(NodeLayoutTest, CycleLengthIsTheLeastCommonMultipleWithinTheBound) {
  const struct {
    std::initializer_list<std::uint32_t> aiDividers;  // AI0, AI1, ... used
    std::uint64_t cycle;                              // 0: beyond the bound
  } cases[] = {
      {{}, 1},
      {{1, 2}, 2},
      {{4, 6}, 12},        // 4 = 2^2, 6 = 2 * 3: 2^2 * 3
      {{4, 6, 10}, 60},    // and 5
      {{64, 4096}, 4096},  // the longest cycle accepted
      {{4096, 3}, 0},      // 12288
      {{65536}, 0},        // one divider beyond the bound
      {{0x7FFFFFFFu, 0x7FFFFFFEu}, 0},
  };
  // Without used channels the cycle is 1, not 0, because 0 reports a cycle beyond the bound. The
  // last case uses values near the not-supported marker but not equal to it, so they count as real
  // dividers.
  for (const auto& c : cases) {
    ScanBoard b;
    b.resolution(16);
    int i = 0;
    for (std::uint32_t d : c.aiDividers) {
      // Marks channel i as used before its divider is set, since dividers of unused channels do
      // not count. Earlier channels stay used, otherwise 4 and 6 could not give 12.
      b.ai({i});
      b.record.AiChnProp[i++].SampleRateDivider = d;
    }
    EXPECT_EQ(ScanDescriptorBRESK::cycleLength(b.board), c.cycle) << "dividers of " << i << " channels";
  }
}

TEST(NodeLayoutTest, ACycleBeyondTheBoundFailsTheUpdateAndIsLogged) {
  ScanBoard b;
  b.resolution(32);
  b.ai({0, 1});
  ScanDescriptorBRESK d;
  // A good update comes first, giving two 32-bit samples in 8 bytes, so the empty map and zero
  // size checked later show that the failing update cleared them.
  ASSERT_EQ(d.update(b.board), 0);
  ASSERT_EQ(d.getScanSize(), 8);
  b.record.AiChnProp[0].SampleRateDivider = 4096;
  // Each divider alone is within the bound. 4096 and 4095 share no factor, so the cycle would be
  // their product, 16773120.
  b.record.AiChnProp[1].SampleRateDivider = 4095;
  // Capturing starts after the good update, so the text found below comes from the failing one.
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(d.update(b.board), 100010);
  // A failed update must not leave the earlier layout behind, or a host would read samples at
  // places that no longer match the settings.
  EXPECT_TRUE(d.getEntryMap().empty());
  EXPECT_EQ(d.getScanSize(), 0);
  EXPECT_NE(log.all().find("more than 4096 sub-scans"), std::string::npos) << log.all();
}

TEST(CanFdLayoutTest, BoardCounterAndDiscreteBytes) {
  const LayoutCase cases[] = {
      // Two used groups: 0 in byte 0, 9 and 13 in byte 1.
      {"discrete 0, 9, 13",
       [](ScanBoard& b) {
         // The groups of channels 0..7 and 8..15 take one byte each. The 16 bits round up to one
         // word: (16 + 31) / 32 * 4 = 4 bytes.
         b.discrete({0, 9, 13});
       },
       {"Discret0@0/1#0", "Discret13@13/1#0", "Discret9@9/1#0"},
       4},
      {"discrete 9 alone", [](ScanBoard& b) { b.discrete({9}); }, {"Discret9@1/1#0"}, 4},
      {"analog inputs and counters have no place",
       [](ScanBoard& b) {
         // The analog and counter steps of this layout return the offset unchanged, so the used
         // channels add nothing and the size stays (0 + 31) / 32 * 4 = 0.
         b.resolution(24);
         b.ai({0});
         b.counter(0, true, true);
       },
       {},
       0},
      {"board counter value and sub-value, then discrete",
       [](ScanBoard& b) {
         // boardCounterCount is limited by this field; at 0 the board counter would be left out
         // even with Used set.
         b.record.FeatureInfo.Board.MaxChannelCountBoardCNT = 1;
         b.record.BdCntChnProp.Used = 1;
         b.record.BdCntChnProp.UsedSub = 1;
         // Channel 33 is bit 1 of its group, and unused groups before it take no byte, so it lies
         // at 64 + 1 = 65. The byte ends at 72, which rounds up to three words = 12 bytes.
         b.discrete({33});
       },
       {"BoardCNT0@0/32#0", "BoardCNT0.BoardCounter/Sub@32/32#0", "Discret33@65/1#0"},
       12},
  };
  expectLayouts<ScanDescriptorCanFd>(cases);
  EXPECT_EQ(ScanDescriptorCanFd().getDescriptorKind(), 4);
}

}  // namespace
