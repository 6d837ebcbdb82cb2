// The 1-Wire ROM search over a simulated line of devices, bit by bit and
// with the bridge's triplet.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <vector>

#include "OneWireSearch.h"

namespace i2c_test {
namespace {

using RomCode = std::array<std::uint8_t, 8>;

// A line on which every device answers each search bit with its own bit
// and its complement (wired-AND), and drops out when the master writes
// the other direction.
class SimulatedOneWireLine : public teds::IfTEDSHWConnection {
 public:
  SimulatedOneWireLine(std::vector<RomCode> devices, bool triplet) : devices_(std::move(devices)), triplet_(triplet) {}

  // Lets a test prove that a call left the line alone.
  int resets = 0;
  bool presence = true;

  // Brings every device back and returns to the first bit, as each search pass needs. A missing
  // presence pulse or an empty line is reported as an error code.
  int resetBus() override {
    ++resets;
    active_.assign(devices_.size(), true);
    bit_ = 0;
    half_ = 0;
    return presence && !devices_.empty() ? 0 : 200001;
  }
  int readByte(std::uint8_t&) override { return 0; }
  int writeByte(std::uint8_t) override { return 0; }
  int readBit(std::uint8_t& bit) override {
    // The first read of a position gives the bit, the next one its complement. writeBit starts the
    // pair again for the following position.
    bit = half_++ == 0 ? wiredAnd(false) : wiredAnd(true);
    return 0;
  }
  int writeBit(std::uint8_t bit) override {
    // A device that has dropped out stays out until the next reset, even if later bits match.
    for (std::size_t i = 0; i < devices_.size(); ++i) active_[i] = active_[i] && bitOf(i) == bit;
    ++bit_;
    half_ = 0;
    return 0;
  }
  bool supportsTriplet() override { return triplet_; }
  int triplet(std::uint8_t direction, std::uint8_t& status) override {
    const std::uint8_t first = wiredAnd(false), second = wiredAnd(true);
    // Differing answers mean that all active devices agree, so their bit is taken. Otherwise the
    // caller's direction is used. If all have a 1, first is 1 and second 0, and the status is 0x20
    // | 0x80 = 0xA0.
    const std::uint8_t taken = first != second ? first : direction;
    status = static_cast<std::uint8_t>(first << 5 | second << 6 | taken << 7);
    // Two ones mean that no device answered, so the position does not advance.
    if (!(first && second)) writeBit(taken);
    return 0;
  }
  int writeConfig(std::uint8_t) override { return 0; }
  int detect1WNodeDevice() override { return 2; }
  int checkLine() override { return 0; }

 private:
  // Bits leave lowest first: position 12 is bit 4 of byte 1.
  std::uint8_t bitOf(std::size_t device) const { return devices_[device][bit_ / 8] >> (bit_ % 8) & 1; }
  // The bit (or its complement) of all active devices, 1 when none answers.
  std::uint8_t wiredAnd(bool complement) const {
    // The idle line is high and a single 0 pulls it down, so devices that disagree give 0 for both
    // the bit and its complement.
    std::uint8_t line = 1;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
      if (active_[i]) line &= complement ? bitOf(i) ^ 1 : bitOf(i);
    }
    return line;
  }
  std::vector<RomCode> devices_;
  std::vector<bool> active_;
  int bit_ = 0, half_ = 0;
  bool triplet_;
};

// A code with its CRC in byte 7 (computed bit by bit, independently of
// the searcher's).
RomCode withCrc(RomCode code) {
  std::uint8_t crc = 0;
  for (int i = 0; i < 7; ++i) {
    std::uint8_t byte = code[static_cast<std::size_t>(i)];
    for (int b = 0; b < 8; ++b) {
      const bool mix = ((crc ^ byte) & 1) != 0;
      crc = static_cast<std::uint8_t>(crc >> 1);
      // 0x8C is the 1-Wire CRC polynomial in its reflected form, matching the shift to the right.
      if (mix) crc ^= 0x8C;
      byte = static_cast<std::uint8_t>(byte >> 1);
    }
  }
  code[7] = crc;
  return code;
}

RomCode found(const i2c_generic::OWSearch& searcher) {
  RomCode code{};
  const std::vector<std::uint8_t> bytes = searcher.getRomCodes();
  EXPECT_EQ(bytes.size(), 8u);
  // A result of the wrong length has already failed the check above. The bound keeps the copy
  // inside both arrays.
  std::copy_n(bytes.begin(), std::min<std::size_t>(8, bytes.size()), code.begin());
  return code;
}

// The parameter chooses between single-bit reads and the triplet, and both must give the same
// results.
class OneWireSearchTest : public ::testing::TestWithParam<bool> {};

TEST_P(OneWireSearchTest, EveryDeviceIsFoundOnceInBranchOrder) {
  const bool triplet = GetParam();
  // Bit 5 (search bit 5, bit 4 of byte 0) is the first that differs.
  const RomCode zeroBranch = withCrc({0x28, 1, 2, 3, 4, 5, 6, 0});
  const RomCode oneBranch = withCrc({0x38, 1, 2, 3, 4, 5, 6, 0});
  const struct Case {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"two codes differing first at bit 5",
       [&] {
         // The device with the 1 comes first in the list, so finding the other one first shows
         // that the order comes from the search.
         SimulatedOneWireLine line({oneBranch, zeroBranch}, triplet);
         i2c_generic::OWSearch searcher(line);
         ASSERT_TRUE(searcher.search());
         EXPECT_EQ(found(searcher), zeroBranch);
         // 0x28 and 0x38 differ in bit 4, which is position 5 counted from 1. The first pass took
         // the 0 there, and next() returns to it for the 1.
         EXPECT_EQ(searcher.lastDiscrepancy(), 5);
         EXPECT_FALSE(searcher.lastDeviceFlag());
         ASSERT_TRUE(searcher.next());
         EXPECT_EQ(found(searcher), oneBranch);
         EXPECT_TRUE(searcher.lastDeviceFlag());
         const int resets = line.resets;
         EXPECT_FALSE(searcher.next());
         EXPECT_EQ(line.resets, resets) << "the line is not touched after the last device";
         EXPECT_TRUE(searcher.lastDeviceFlag());
         EXPECT_EQ(found(searcher), oneBranch);
         // A new search() forgets the finished walk and begins again with the first device.
         ASSERT_TRUE(searcher.search());
         EXPECT_EQ(found(searcher), zeroBranch);
       }},
      {"a disturbed code: false, the state cleared",
       [&] {
         RomCode bad = zeroBranch;
         // One flipped CRC bit leaves a code the line delivers without trouble, so only the
         // checksum can reject it.
         bad[7] ^= 0x01;
         SimulatedOneWireLine line({bad}, triplet);
         i2c_generic::OWSearch searcher(line);
         EXPECT_FALSE(searcher.search());
         EXPECT_EQ(searcher.lastDiscrepancy(), 0);
         EXPECT_FALSE(searcher.lastDeviceFlag());
         EXPECT_EQ(searcher.getRomCodes(), std::vector<std::uint8_t>(8, 0));
       }},
      {"no presence pulse, and a family code of 0",
       [&] {
         SimulatedOneWireLine silent({zeroBranch}, triplet);
         silent.presence = false;
         i2c_generic::OWSearch quiet(silent);
         EXPECT_FALSE(quiet.search());
         // The checksum is valid here, so the refusal comes from the zero family code.
         SimulatedOneWireLine line({withCrc({0, 9, 9, 9, 9, 9, 9, 0})}, triplet);
         i2c_generic::OWSearch searcher(line);
         EXPECT_FALSE(searcher.search());
       }},
      {"random lines of 1 to 8 devices: each found once",
       [&] {
         std::mt19937 random(20261217);
         for (int round = 0; round < 40; ++round) {
           std::set<RomCode> codes;
           const std::size_t count = 1 + random() % 8;
           while (codes.size() < count) {
             RomCode code{};
             for (auto& byte : code) byte = static_cast<std::uint8_t>(random());
             // A family code of 0 would be rejected by the searcher, so the random codes avoid it.
             if (code[0] == 0) code[0] = 1;
             codes.insert(withCrc(code));
           }
           std::vector<RomCode> devices(codes.begin(), codes.end());
           std::shuffle(devices.begin(), devices.end(), random);
           SimulatedOneWireLine line(devices, triplet);
           i2c_generic::OWSearch searcher(line);
           // Keeps repeated finds: the set comparison shows a missing or foreign code, the size
           // comparison one that was found twice.
           std::multiset<RomCode> seen;
           for (bool more = searcher.search(); more; more = searcher.next()) seen.insert(found(searcher));
           EXPECT_EQ(std::set<RomCode>(seen.begin(), seen.end()), codes) << "round " << round;
           EXPECT_EQ(seen.size(), codes.size()) << "round " << round;
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

INSTANTIATE_TEST_SUITE_P(LegacyAndTriplet, OneWireSearchTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Triplet" : "Legacy"; });

}  // namespace
}  // namespace i2c_test
