// The descriptor chains of the Avalon DMA engines, read back as an engine
// reads them: from the start address along the next pointers, through the
// bus, up to the terminator.
#include "korva/av_desc_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "avalon_fakes.h"
#include "korva/av_dma_fatal.h"

namespace {

using korva_test::AvalonRig;

// Builds descriptor chains on one list owned by the fixture and checks their content, page layout,
// ring wraps, fatal cases and dump. The build functions write the chain, and the walkers then copy
// each descriptor out of the memory behind the fake bus address, so the tests compare what was
// stored and not just return values. A walk also records whether it stopped at the list's
// terminator, and tests read that flag after walking. Most tests rebuild the same list several
// times, which exercises page reuse as well.
struct Piece {
  std::uint32_t read, write, length;
  bool operator==(const Piece& o) const { return read == o.read && write == o.write && length == o.length; }
};
// Lets gtest print a mismatch in the notation of the tables below; std::dec is needed because hex
// stays set on the stream, so a length of 0x100 prints as 256.
std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << "{0x" << std::hex << p.read << ", 0x" << p.write << ", " << std::dec << p.length << "}";
}

class DescList : public testing::Test {
 protected:
  // The list keeps to the rig's transfer object and log, so rig_ is declared before list_, and
  // TearDown destroys the list while the rig still exists.
  void SetUp() override { korva::av_desc_list_init(&list_, &rig_.xfer, "engine", 1, &rig_.log); }
  void TearDown() override { korva::av_desc_list_destroy(&list_); }

  // The chain as the engine finds it: (bus address, descriptor).
  std::vector<std::pair<std::uint32_t, korva::av_msgdma_desc>> walk_msgdma() {
    std::vector<std::pair<std::uint32_t, korva::av_msgdma_desc>> chain;
    auto at = static_cast<std::uint32_t>(korva::av_desc_list_start(&list_));
    // The cap ends the walk if next pointers ever form a loop; the longest chain built here has
    // 253 descriptors.
    while (chain.size() < 10000) {
      korva::av_msgdma_desc d;
      std::memcpy(&d, rig_.fpga.bus.host(at), sizeof d);
      // The descriptor with zero control is not added to the chain, and its address stays in at.
      // The comparison after the loop thus tells the real terminator from a chain that breaks off
      // elsewhere.
      if (!d.control) break;
      chain.emplace_back(at, d);
      at = d.next;
    }
    terminator_reached_ = at == korva::av_desc_list_terminator(&list_);
    return chain;
  }
  // Walks the chain anew, so it also refreshes terminator_reached_.
  std::vector<Piece> msgdma_pieces() {
    std::vector<Piece> p;
    for (auto& [at, d] : walk_msgdma()) p.push_back({d.read_address, d.write_address, d.length});
    return p;
  }
  std::vector<Piece> sgdma_pieces() {
    std::vector<Piece> p;
    auto at = static_cast<std::uint32_t>(korva::av_desc_list_start(&list_));
    while (p.size() < 10000) {
      korva::av_sgdma_desc d;
      std::memcpy(&d, rig_.fpga.bus.host(at), sizeof d);
      // An SGDMA chain ends at the first descriptor not owned by the hardware, where the mSGDMA
      // walk looks for a zero control word.
      if (!(d.control & korva::SGDMA_DESC_OWNED_BY_HW)) break;
      EXPECT_EQ(d.zero0 | d.zero1 | d.zero2, 0u);
      p.push_back({d.read_address, d.write_address, d.bytes_to_transfer});
      at = d.next;
    }
    terminator_reached_ = at == korva::av_desc_list_terminator(&list_);
    return p;
  }
  // Elements start 64 KiB apart, so short ones are never contiguous; the 253rd starts at
  // 0x30FC0000, still within 32 bits.
  static std::vector<kos::ScatterGatherElement> elements(std::uint32_t n, std::uint32_t length) {
    std::vector<kos::ScatterGatherElement> e;
    for (std::uint32_t i = 0; i < n; ++i) e.push_back({0x30000000u + 0x10000u * i, length});
    return e;
  }
  // Returns the board position after the last piece. The default window is far larger than the
  // chains built with it (253 times 64 bytes is 16192), so layout tests meet no wrap. The list sg
  // points into e, which must live until the call returns.
  std::uint32_t build(const std::vector<kos::ScatterGatherElement>& e, std::uint32_t a = 0, std::uint32_t start = 0,
                      std::uint32_t end = 0x10000000, std::uint32_t direction = korva::AV_BOARD_TO_HOST) {
    const kos::ScatterGatherList sg{static_cast<std::uint32_t>(e.size()), e.data()};
    return korva::av_desc_list_build_msgdma(&list_, &sg, a, start, end, direction);
  }

  AvalonRig rig_;
  korva::av_desc_list list_;
  bool terminator_reached_ = false;
};

TEST_F(DescList, ChainsFillPagesOf126DescriptorsAndOnlyTheLastAsksForAnInterrupt) {
  // The counts sit on both sides of the page limits: one descriptor, a full page, one more, two
  // full pages, one more.
  for (std::uint32_t n : {1u, 126u, 127u, 252u, 253u}) {
    SCOPED_TRACE(n);
    build(elements(n, 64));
    const auto chain = walk_msgdma();
    ASSERT_EQ(chain.size(), n);
    EXPECT_TRUE(terminator_reached_);
    // Descriptors lie 32 bytes apart after a 64-byte header, 126 a page:
    // the first of each page 64 bytes into it.
    std::set<std::uint32_t> pages;
    for (const auto& [at, d] : chain) pages.insert(at / 4096);
    // Rounds up: 126 gives 251 / 126 = 1 page, 127 gives 2 and 253 gives 3.
    EXPECT_EQ(pages.size(), (n + 125) / 126);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t slot = i % 126, at = chain[i].first;
      // Slot 125 starts at 64 + 4000 = 4064 and ends exactly at 4096, so a full page leaves no
      // gap.
      EXPECT_EQ(at % 4096, 64 + 32 * slot) << i;
      // Slot 0 has its predecessor on another page, or none at all when i is 0, where i - 1 would
      // wrap.
      if (slot) {
        EXPECT_EQ(at, chain[i - 1].first + 32) << i;
      }
      const std::uint32_t control = chain[i].second.control;
      EXPECT_EQ(control, 0xC0000000u | (i + 1 == n ? 0x4000u : 0u)) << i;
      EXPECT_EQ(chain[i].second.length, 64u);
    }
  }
}

TEST_F(DescList, AShorterChainReusesTheFirstPageAndLeavesTheLaterPagesAlone) {
  build(elements(130, 64));
  const auto long_chain = walk_msgdma();
  // Descriptor 126 is the first of the second page, so taking off the 64-byte header gives the
  // page's start.
  const std::uint32_t second_page = long_chain[126].first - 64;
  std::vector<std::uint8_t> before(rig_.fpga.bus.host(second_page), rig_.fpga.bus.host(second_page) + 4096);
  build(elements(3, 128));
  const auto short_chain = walk_msgdma();
  ASSERT_EQ(short_chain.size(), 3u);
  EXPECT_TRUE(terminator_reached_);
  EXPECT_EQ(short_chain[0].first, long_chain[0].first);
  // Only the page header's count may differ.
  std::vector<std::uint8_t> after(rig_.fpga.bus.host(second_page), rig_.fpga.bus.host(second_page) + 4096);
  EXPECT_TRUE(std::equal(before.begin() + 64, before.end(), after.begin() + 64));
  // A longer chain again takes the second page, not a third.
  build(elements(130, 64));
  EXPECT_EQ(walk_msgdma()[126].first, long_chain[126].first);
}

TEST_F(DescList, PiecesNeverCrossTheBoardRingsEnd) {
  constexpr std::uint32_t H = 0x30000000, G = 0x31000000;
  struct Case {
    const char* name;
    std::vector<kos::ScatterGatherElement> sg;
    std::uint32_t a, start, end, direction;
    std::vector<Piece> pieces;
    // The position the build must return. A transfer that ends exactly at 0x2000 returns 0x1000:
    // the end is never handed out as a position. With direction 0 the board is the read side, with
    // 1 the write side.
    std::uint32_t next;
  } cases[] = {
      {"inside the ring", {{H, 0x100}}, 0x1000, 0x1000, 0x2000, 0, {{0x1000, H, 0x100}}, 0x1100},
      {"across the ring end",
       {{H, 0x200}},
       0x1F00,
       0x1000,
       0x2000,
       0,
       {{0x1F00, H, 0x100}, {0x1000, H + 0x100, 0x100}},
       0x1100},
      {"ending at the ring end",
       {{H, 0x100}, {G, 0x100}},
       0x1E00,
       0x1000,
       0x2000,
       0,
       {{0x1E00, H, 0x100}, {0x1F00, G, 0x100}},
       0x1000},
      {"to the board",
       {{H, 0x300}},
       0x1F00,
       0x1000,
       0x2000,
       1,
       {{H, 0x1F00, 0x100}, {H + 0x100, 0x1000, 0x200}},
       0x1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For 0x200 bytes from 0x1F00, 0x100 fit before 0x2000, the other 0x100 go on at 0x1000, and
    // the next position is 0x1100.
    EXPECT_EQ(build(c.sg, c.a, c.start, c.end, c.direction), c.next);
    EXPECT_EQ(msgdma_pieces(), c.pieces);
    EXPECT_TRUE(terminator_reached_);
  }
  EXPECT_TRUE(rig_.board.trace.has("engine(list #1): msgdma descr wrap around"));
}

TEST_F(DescList, SgdmaPiecesAreAtMost0xFFFCBytesAndWrapAtTheRingEnd) {
  constexpr std::uint32_t H = 0x30000000;
  const kos::ScatterGatherElement one{H, 0x20000};
  const kos::ScatterGatherList sg{1, &one};
  // The first piece takes 0xFFFC bytes and reaches 0x1FFFC. Only 0x8004 remain up to 0x28000,
  // which cuts the second piece; the last 0x8000 start again at 0x10000 and end at 0x18000.
  EXPECT_EQ(korva::av_desc_list_build_sgdma(&list_, &sg, 0x10000, 0x10000, 0x28000), 0x18000u);
  EXPECT_EQ(sgdma_pieces(),
            (std::vector<Piece>{{0x10000, H, 0xFFFC}, {0x1FFFC, H + 0xFFFC, 0x8004}, {0x10000, H + 0x18000, 0x8000}}));
  EXPECT_TRUE(terminator_reached_);
}

TEST_F(DescList, ElementsTheEngineCannotAddressAreFatal) {
  struct Case {
    const char* name;
    kos::ScatterGatherElement element;
    std::uint32_t a;
    std::uint32_t code;
  } cases[] = {
      {"above 32 bits", {0x100000000ull, 64}, 0, korva::FATAL_AV_DESC_ADDRESS},
      {"length of all ones", {0x30000000, 0xFFFFFFFF}, 0, korva::FATAL_AV_DESC_LENGTH},
      {"start beyond the ring", {0x30000000, 64}, 0x2000, korva::FATAL_AV_DESC_PAST_RING_END},
  };
  // The third case starts at 0x2000, the window's end itself, which already counts as past the
  // ring.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kos::ScatterGatherList sg{1, &c.element};
    try {
      korva::av_desc_list_build_msgdma(&list_, &sg, c.a, 0x1000, 0x2000, 0);
      ADD_FAILURE() << "not fatal";
    } catch (const kos::FatalError& e) {
      EXPECT_EQ(e.code, c.code);
    }
  }
  // After a reset the list has no chain, and asking for its start address is fatal instead of
  // yielding a stale one.
  korva::av_desc_list_reset(&list_);
  EXPECT_THROW(korva::av_desc_list_start(&list_), kos::FatalError);
}

TEST_F(DescList, TheDumpNamesTheChainPageByPage) {
  korva::av_desc_list_dump(&list_, "AO DMA");
  EXPECT_TRUE(rig_.board.trace.has("AO DMA: empty"));
  // The second element follows 64 bytes after 0x100 on the board, hence the write address 0x140
  // expected below.
  build(elements(2, 64), 0x100, 0, 0x1000, 1);
  korva::av_desc_list_dump(&list_, "AO DMA");
  const auto& lines = rig_.board.trace.lines;
  const auto start = static_cast<std::uint32_t>(korva::av_desc_list_start(&list_));
  char first[160];
  std::snprintf(first, sizeof first, "AO DMA: start-addr: DMA@0x%x, terminator DMA@0x%x, engine(list #1)", start,
                static_cast<std::uint32_t>(korva::av_desc_list_terminator(&list_)));
  const long at = rig_.board.trace.find(first);
  // Must stop the test here, since a negative index would make the lookups below read outside the
  // log.
  ASSERT_GE(at, 0);
  // Searching backwards from position 0 can match only there, so this is a prefix test.
  EXPECT_EQ(lines[at + 1].rfind("   terminator: #666: read_address 0/0x0", 0), 0u) << lines[at + 1];
  EXPECT_NE(lines[at + 2].find(": 2 descs, next CPU@"), std::string::npos) << lines[at + 2];
  char second[160];
  std::snprintf(second, sizeof second,
                "engine(list #1)#1: read_address %u/0x%x, write_address 320/0x140, length 64, status 0x0, "
                "control 0xc0004000, nxferd 0, next 0x%x",
                0x30010000u, 0x30010000u, static_cast<std::uint32_t>(korva::av_desc_list_terminator(&list_)));
  EXPECT_EQ(lines[at + 4], std::string(second).substr(0, 127));  // log lines are cut
}

}  // namespace
