// The legacy function's own acquisition: the stream the register image
// describes, the simulator's generator samples in it, at the programmed
// rate, started and stopped through the acquisition enable.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "board_fixture.h"
#include "generated_scans.h"
#include "pcisim/AcqSource.h"

namespace {

using pcisim::AcqSource;
using pcisim::testing::generatedInOneGo;
constexpr std::uint64_t kSecond = AcqSource::kTicksPerSecond;

// A register image of a 4130 LV (archetype 1, eight channels) at 10000
// scans per second from the 200 MHz base clock.
std::map<std::uint32_t, std::uint32_t> image(std::uint32_t enable, bool sixteen, std::uint32_t skipper = 0) {
  return {{AcqSource::kAdcEnable, enable},
          {AcqSource::kAdcControl, sixteen ? AcqSource::kOutputMode16 : 0u},
          {AcqSource::kDivider, 20000 - 1},
          {0x144, skipper}};
}

AcqSource::ReadRegister reader(const std::map<std::uint32_t, std::uint32_t>& registers) {
  return [registers](std::uint32_t offset) {
    const auto it = registers.find(offset);
    return it == registers.end() ? 0u : it->second;
  };
}

TEST(PciAcqSource, TheRegisterImageGivesLayoutRateAndTheGeneratorsSamples) {
  const struct {
    const char* name;
    std::map<std::uint32_t, std::uint32_t> registers;
    std::uint32_t scanBytes, scansPerSecond;
    std::vector<std::uint32_t> channels;
  } cases[] = {
      {"channels 0 and 5 at 24 bits", image(0x21, false), 8, 10000, {0, 5}},
      {"pairs 0 and 2 at 16 bits", image(0x05, true), 8, 10000, {0, 1, 4, 5}},
      {"all eight, skipper keeps one in two", image(0xFF, false, 1), 32, 5000, {0, 1, 2, 3, 4, 5, 6, 7}},
      // 200 MHz / 3000 = 66666 remainder 2000: one period in two of the
      // cycle is a tick longer, which makes it exactly 3000.
      {"a divider with a cycle of longer periods",
       [] {
         auto r = image(0x01, false);
         r[AcqSource::kDivider] = 66666 - 1;
         r[AcqSource::kInterval] = 1;
         r[AcqSource::kDenominator] = 2;
         r[AcqSource::kNumerator] = 1;
         return r;
       }(),
       4,
       3000,
       {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AcqSource source(1, 8);
    ASSERT_TRUE(source.start(reader(c.registers)));
    EXPECT_EQ(source.stream().scanBytes, c.scanBytes);
    EXPECT_EQ(source.stream().scansPerSecond, c.scansPerSecond);
    std::vector<std::uint32_t> channels;
    for (const auto& slot : source.stream().layout.slots) channels.push_back(slot.channel);
    EXPECT_EQ(channels, c.channels);

    // 1.23 s in uneven steps, past the staging ring's end several times:
    // whole scans only, as many as the rate gives, the generators' values.
    std::vector<std::uint8_t> pushed;
    std::uint64_t t = 0;
    const std::uint64_t steps[] = {kSecond / 1000, 333 * kSecond / 1000, 7 * kSecond / 10, 196 * kSecond / 1000 - 1, 1};
    for (std::uint64_t step : steps) {
      t += step;
      source.runUntil(t, [&](const std::uint8_t* data, std::size_t n) {
        EXPECT_EQ(n % c.scanBytes, 0u);
        pushed.insert(pushed.end(), data, data + n);
      });
    }
    const std::uint64_t scans = 123ull * c.scansPerSecond / 100;
    EXPECT_EQ(source.scansDelivered(), scans);
    ASSERT_EQ(pushed.size(), scans * c.scanBytes);
    EXPECT_LT(std::count(pushed.begin(), pushed.end(), 0), static_cast<std::ptrdiff_t>(pushed.size() / 2))
        << "the generators wrote the scans";
    EXPECT_TRUE(pushed == generatedInOneGo(source.stream(), scans));
  }
}

TEST(PciAcqSource, NoConverterOrNoRateStreamsNothing) {
  AcqSource source(1, 8);
  EXPECT_FALSE(source.start(reader(image(0x00, false))));
  auto held = image(0x01, false);
  held[0x144] = AcqSource::kSkipperHold;
  EXPECT_FALSE(source.start(reader(held)));
  // The divider's register as a reset leaves it: the base clock itself.
  auto unprogrammed = image(0x01, false);
  unprogrammed[AcqSource::kDivider] = 0;
  EXPECT_FALSE(source.start(reader(unprogrammed)));
  EXPECT_EQ(source.stream().scansPerSecond, 200000000u);
  EXPECT_FALSE(source.running());
}

class PciBoardAcquisition : public pcisim::testing::MachineFixture {};

TEST_F(PciBoardAcquisition, TheEnableStartsTheStreamIntoTheFifoAndItsClearStopsIt) {
  ASSERT_TRUE(loadBoard());
  for (const auto& [offset, value] : image(0x03, false)) setBar1(offset, value);
  machine.advance(kSecond);  // time before the start produces nothing
  auto fifo = [&] { return function().withBoard([](pcisim::BoardModel* b) { return b->dma().fifoLevel(0); }); };
  EXPECT_EQ(fifo(), 0u);

  setBar1(0x7C, bar1(0x7C) | AcqSource::kAcqEnable);
  EXPECT_EQ((bar1(0x7C) >> 24) & 7, 3u) << "running";
  machine.advance(kSecond / 100);
  EXPECT_EQ(fifo(), 100u * 8);
  machine.advance(kSecond / 200);
  EXPECT_EQ(fifo(), 150u * 8);
  // The sample counter counts the scans written since the start.
  EXPECT_EQ(bar1(0x18), 150u);

  setBar1(0x7C, bar1(0x7C) & ~AcqSource::kAcqEnable);
  EXPECT_EQ((bar1(0x7C) >> 24) & 7, 0u) << "idle";
  machine.advance(kSecond);
  EXPECT_EQ(fifo(), 150u * 8);

  // Started again, the stream starts at the new start, and the
  // acquisition reset stops it as well.
  setBar1(0x7C, bar1(0x7C) | AcqSource::kAcqEnable);
  machine.advance(kSecond / 1000);
  EXPECT_EQ(fifo(), 160u * 8);
  EXPECT_EQ(bar1(0x18), 10u) << "counted from the new start";
  setBar1(0x08, 0x100);
  EXPECT_EQ((bar1(0x7C) >> 24) & 7, 0u) << "idle";
  machine.advance(kSecond);
  EXPECT_EQ(fifo(), 160u * 8);
  // That reset kept what the update wrote: a start streams again.
  EXPECT_EQ(function().board()->resetCount(), 0u);
  EXPECT_EQ(bar1(0x8C), 0x03u);
  setBar1(0x08, 0);
  setBar1(0x7C, bar1(0x7C) | AcqSource::kAcqEnable);
  machine.advance(kSecond / 1000);
  EXPECT_EQ(fifo(), 170u * 8);
  // A board reset stops it too.
  setBar1(0x08, 0x1111);
  machine.advance(kSecond);
  EXPECT_EQ(fifo(), 170u * 8);
  EXPECT_EQ(function().board()->resetCount(), 1u);
}

TEST_F(PciBoardAcquisition, AnEnableWithoutAnUpdateStreamsNothingAndStaysIdle) {
  ASSERT_TRUE(loadBoard());
  setBar1(0x7C, bar1(0x7C) | AcqSource::kAcqEnable);
  EXPECT_EQ((bar1(0x7C) >> 24) & 7, 0u);
  machine.advance(kSecond / 10);
  EXPECT_EQ(function().withBoard([](pcisim::BoardModel* b) { return b->dma().fifoLevel(0); }), 0u);
}

}  // namespace
