// An Avalon board's own acquisition: scans laid out as the ADC enable mask
// says, one scan a packet into FIFO sync#0 by the machine clock, the
// simulator's generator samples in them.
#include <gtest/gtest.h>

#include <vector>

#include "avalon_fixture.h"
#include "generated_scans.h"

namespace pcisim::testing {
namespace {

using F = AvalonFifos;
constexpr std::uint64_t kMillisecond = AcqSource::kTicksPerSecond / 1000;

class PciAvalonAcquisition : public AvalonFixture {};

TEST_F(PciAvalonAcquisition, Sync0GetsOneScanAPacketAtTheAvalonLayout) {
  const struct {
    const char* name;
    std::uint32_t mask;    // BAR 1 0x8C: two bits a channel, 1 = 24 bits, 2 = 16, 3 = 32
    std::uint32_t packet;  // the driver's scan size
    std::vector<legacy_scan::AnalogSlot> slots;
  } cases[] = {
      {"AI0 and AI1 at 24 bits", 0x5, 8, {{0, 0, 24}, {1, 24, 24}}},
      {"AI1 and AI3 at 16 bits, counters behind", 0x88, 12, {{1, 0, 16}, {3, 16, 16}}},
      {"AI0 at 32 bits", 0x3, 4, {{0, 0, 32}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(loadAvalon(kAcc43xx));
    setBar1(AcqSource::kAdcEnable, c.mask);
    setBar1(AcqSource::kDivider, 20000 - 1);  // 10000 scans/s from 200 MHz
    startFifo(F::kSync0, 0, 0xFFE0000, c.packet);
    setBar1(AcqSource::kAdcControl, AcqSource::kAcqEnable);
    for (int i = 0; i < 10; ++i) machine.advance(10 * kMillisecond);
    AvalonFunction& board = avalon();
    const AcqSource::Stream& stream = board.board().acquisition().stream();
    EXPECT_EQ(stream.scanBytes, c.packet);
    EXPECT_EQ(stream.scansPerSecond, 10000u);
    EXPECT_EQ(stream.layout.slots, c.slots);
    // 100 ms: 1000 scans, none lost, none doubled, in board memory from 0.
    EXPECT_EQ(board.fifos().waiting(F::kSync0), 1000 * c.packet);
    EXPECT_EQ(board.scansLost(), 0u);
    std::vector<std::uint8_t> written(1000 * c.packet);
    board.fifos().readBoard(F::kSync0, 0, written.data(), written.size());
    AcqSource::Stream expected;
    expected.layout.slots = c.slots;
    expected.scanBytes = c.packet;
    expected.scansPerSecond = 10000;
    EXPECT_TRUE(written == generatedInOneGo(expected, 1000));
    setBar1(AcqSource::kAdcControl, 0);
    machine.advance(10 * kMillisecond);
    EXPECT_EQ(board.fifos().waiting(F::kSync0), 1000 * c.packet) << "stopped";
  }
}

TEST_F(PciAvalonAcquisition, ScansThatFindSync0FullAreLostWhole) {
  ASSERT_TRUE(loadAvalon(kAcc43xx));
  setBar1(AcqSource::kAdcEnable, 0x5);
  setBar1(AcqSource::kDivider, 20000 - 1);
  // A ring of 100 scans nobody empties: 99 fit, the rest of 100 ms is lost.
  startFifo(F::kSync0, 0, 100 * 8 - 1, 8);
  setBar1(AcqSource::kAdcControl, AcqSource::kAcqEnable);
  machine.advance(100 * kMillisecond);
  EXPECT_EQ(avalon().fifos().waiting(F::kSync0), 99u * 8);
  EXPECT_EQ(avalon().scansLost(), 1000u - 99);
  EXPECT_NE(avalon().fifos().pio(0).edges() & (1u << F::kOverflowBit[F::kSync0]), 0u);
}

}  // namespace
}  // namespace pcisim::testing
