// Channel generators, synchronised starts, the timing and UART blocks and
// the simulated 1-Wire sensors.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <vector>

#include "ApiReturnCode.h"
#include "BoardProp.h"
#include "DevAccess.h"
#include "korva_core/Seams.h"
#include "sim_chips/SimChips.h"
#include "system_fixture.h"
#include "system_sim/BoardSampleGenerators.h"
#include "system_sim/InstallSystemSimulator.h"
#include "system_sim/KorvaTimingSim.h"
#include "system_sim/KorvaUARTSim.h"
#include "system_sim/OneWireList.h"

namespace sim::testing {
namespace {

// Describes one channel's place in a scan by its bit offset and width. In these tests type 0 is an
// analog input, 1 a counter, 2 a sub-counter and 3 a discrete channel.
SimScanEntry entry(std::int32_t type, std::uint32_t index, std::uint32_t offset, std::uint32_t bits = 32) {
  SimScanEntry e;
  e.type = type;
  e.index = index;
  e.bitOffset = offset;
  e.bitSize = bits;
  e.channelMask = 1;
  return e;
}

// Reads one 32-bit word of one scan: with 16-byte scans, scan 2 and word 1 start at byte 2 * 16 +
// 1 * 4 = 36. The copy avoids reading a byte buffer through a pointer of another type.
std::uint32_t wordAt(const std::vector<std::uint8_t>& ring, std::size_t scan, std::size_t word, std::size_t scanSize) {
  std::uint32_t value = 0;
  std::memcpy(&value, ring.data() + scan * scanSize + word * 4, 4);
  return value;
}

// The rows pin down an order of precedence. Mode 56 selects the stream generator although the
// input is shorted, so the mode is looked at before the signal. In mode 0 a shorted or calibration
// input gives a constant, and without such an input the channel number alone decides between the
// waveforms.
TEST(AnalogGeneratorChoice, ByModeSignalAndChannel) {
  struct Case {
    SimChannelUse use;
    std::int32_t channel;
    const char* name;
  } cases[] = {
      {{true, 0, {}, false}, 10, "TriangularAnalogSampleGenerator"},
      {{true, 52, {}, false}, 7, "KORVAAOConstantSampleGenerator"},
      {{true, 56, {SimAiInput::Shorted, 0.0}, false}, 1, "KORVAAOStreamSampleGenerator"},
      {{true, 0, {SimAiInput::Shorted, 0.0}, false}, 0, "ConstantSignalAnalogSampleGenerator"},
      {{true, 0, {SimAiInput::CalibrationSource, 0.75}, false}, 3, "ConstantSignalAnalogSampleGenerator"},
      {{true, 0, {}, false}, 9, "ModulatedAnalogSampleGenerator"},
      {{true, 0, {}, false}, 13, "SawtoothAnalogSampleGenerator"},
      {{true, 0, {}, false}, 31, "ImpulseTrainAnalogSampleGenerator"},
  };
  for (const Case& c : cases) EXPECT_STREQ(KorvaSystemSim::analogGeneratorName(c.use, c.channel), c.name) << c.channel;
}

// A board whose scan holds AI 10, AI 7, counter 4 and its sub-counter.
class GeneratorTest : public SystemSimTest {
 protected:
  // A scan of 16 bytes holds four 32-bit words, one for each channel entry. The ring holds 4
  // blocks of 4 scans, 256 bytes in all.
  static constexpr std::uint32_t kScanSize = 16, kBlock = 4, kBlocks = 4;
  // The layout and the channel uses are filled in before the simulator is installed on them. The
  // ring gets its final size before its address is handed over, because a later resize could move
  // the bytes away from under the simulator.
  void SetUp() override {
    SystemSimTest::SetUp();
    FakeBoard& board = directory->board(0);
    SimBoardScanLayout layout;
    // The offsets 0, 32, 64 and 96 give each channel a word of its own: AI 10 is word 0, AI 7 word
    // 1, the counter word 2 and the sub-counter word 3. The tests read the ring by these word
    // numbers.
    layout.entries = {entry(0, 10, 0, 24), entry(0, 7, 32), entry(1, 4, 64), entry(2, 4, 96)};
    layout.scanSize = kScanSize;
    board.host.layout[0] = layout;
    board.ai[10] = {true, 0, {}, false};
    // Mode 52 makes AI 7 a constant channel, so its word can be compared with an exact value.
    board.ai[7] = {true, 52, {}, false};
    board.counters[4] = {true, 0, {}, true};
    install(1);
    ring.assign(kScanSize * kBlock * kBlocks, 0);
    ASSERT_EQ(system->initDmaBuffer(0, 0, reinterpret_cast<std::uint64_t>(ring.data()), kScanSize, kBlock, kBlocks),
              ApiSuccess);
  }
  std::vector<std::uint8_t> ring;
};

TEST_F(GeneratorTest, ChannelsGetTheirGeneratorsAndParameters) {
  // Each channel has a 4-byte register, so channel 7 is at 1312 + 28 = 1340. The value written
  // here has to come back in word 1 of every generated scan.
  system->writeRegister(0, 1, 1312 + 4 * 7, 0x1234);
  ASSERT_EQ(system->prepareAcquisition(0), ApiSuccess);
  EXPECT_EQ(directory->board(0).configRewrites, 1);
  for (auto [index, type] : {std::pair{10u, 0u}, {7u, 0u}, {4u, 1u}, {4u, 2u}})
    EXPECT_TRUE(system->acq().hasChannelGenerator(0, index, type)) << index << "/" << type;
  // Channel 3 is not in the layout, so preparation must not have made a generator for it.
  EXPECT_FALSE(system->acq().hasChannelGenerator(0, 3, 0));

  ASSERT_EQ(system->startAcquisition(0), ApiSuccess);
  counter->advance(4000);  // 4 ms at 1000 scans per second: one block
  std::uint32_t available = 0;
  ASSERT_EQ(system->availableSamples(0, 0, &available), ApiSuccess);
  ASSERT_EQ(available, 4u);
  // Increment 5, divider 3: 0/3, 5/3, 10/3, 15/3; the sub-counter carries 80.
  const std::uint32_t counts[] = {0, 1, 3, 5};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(wordAt(ring, k, 1, kScanSize), 0x1234u) << k;  // the AO register read back
    EXPECT_EQ(wordAt(ring, k, 2, kScanSize), counts[k]) << k;
    // Only the lower 16 bits of the sub-counter's word are compared; the test makes no statement
    // about the upper half.
    EXPECT_EQ(wordAt(ring, k, 3, kScanSize) & 0xFFFFu, 80u) << k;
  }
}

// A refresh treats a channel that has gone out of use in two ways. With simType 1 the generator
// made during preparation stays, and with simType 0 it is removed. The call returns true both
// times, so the test has to ask for the generator itself as well.
TEST_F(GeneratorTest, RefreshKeepsPreinitialisedGenerators) {
  ASSERT_EQ(system->prepareAcquisition(0), ApiSuccess);
  directory->board(0).simType = 1;
  directory->board(0).ai.erase(10);
  EXPECT_TRUE(system->refreshChannelGenerator(0, 10, 0));
  EXPECT_TRUE(system->acq().hasChannelGenerator(0, 10, 0));
  // The index exists but not with type 1, so a refresh must match both and reports false here.
  EXPECT_FALSE(system->refreshChannelGenerator(0, 10, 1));
  directory->board(0).simType = 0;
  EXPECT_TRUE(system->refreshChannelGenerator(0, 10, 0));
  EXPECT_FALSE(system->acq().hasChannelGenerator(0, 10, 0));  // no longer used
}

// Sixteen discrete channels, one bit each, in bits 32..47 of an 8-byte
// scan. The digital generators work on the merged groups: each writes its
// group's unit with the digital output level of the group's channels.
TEST_F(SystemSimTest, DiscreteChannelsAreGeneratedByMergedGroups) {
  struct Case {
    std::int32_t packing;
    std::uint32_t word1;  // bits 32..63 of the scan
  };
  const Case cases[] = {
      {1, 0x0000A55Au},  // two 8-bit groups by channel index, one byte each
      {0, 0x0000A55Au},  // one 32-bit group by bit offset: the whole word
  };
  for (const Case& c : cases) {
    SimBoardScanLayout layout;
    // Channel n takes bit 32 + n, so channel 0 is bit 0 of the scan's second word and channel 15
    // is bit 15 of it.
    for (std::uint32_t channel = 0; channel < 16; ++channel)
      layout.entries.push_back(entry(3, channel, 32 + channel, 1));
    layout.scanSize = 8;
    layout.discretePacking = c.packing;
    directory->board(0).host.layout[0] = layout;
    install(1);
    std::vector<std::uint8_t> ring(8 * 4 * 4);
    ASSERT_EQ(system->initDmaBuffer(0, 0, reinterpret_cast<std::uint64_t>(ring.data()), 8, 4, 4), ApiSuccess);
    // Bit n of this level belongs to channel n. With two groups, channels 0..7 write 0x5A into
    // byte 4 of the scan and channels 8..15 write 0xA5 into byte 5, which reads back as the word
    // 0xA55A. The single group writes the same word at once, so both packings must agree.
    system->writeRegister(0, 1, kDigitalOutLow, 0xA55A);
    ASSERT_EQ(system->prepareAcquisition(0), ApiSuccess);
    const std::uint32_t groups = c.packing == 0 ? 1 : 2;
    // The descriptor shows the merge: sixteen entries went in, and one or two groups came out.
    EXPECT_EQ(system->acquisitionScanDescriptor(0, 0)->entries().size(), groups) << c.packing;
    ASSERT_EQ(system->startAcquisition(0), ApiSuccess);
    counter->advance(4000);  // one block of 4 scans
    std::uint32_t available = 0;
    ASSERT_EQ(system->availableSamples(0, 0, &available), ApiSuccess);
    ASSERT_EQ(available, 4u);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(wordAt(ring, k, 1, 8), c.word1) << "packing " << c.packing << ", scan " << k;
      // No channel lies in the first word, so a generator that wrote at the wrong offset would
      // show up here.
      EXPECT_EQ(wordAt(ring, k, 0, 8), 0u) << "packing " << c.packing << ", scan " << k;
    }
    // The ring is local to this pass, so the acquisition that fills it has to end before the ring
    // is destroyed.
    ASSERT_EQ(system->stopAcquisition(0), ApiSuccess);
  }
}

// --- synchronised start ----------------------------------------------------

class SyncTest : public SystemSimTest {
 protected:
  // Builds a group of two boards in which board 1 leads board 0. Roles and sync flags are set
  // before the simulator is installed, and both boards are then prepared, which leaves them armed.
  // The tests below start from that state.
  void SetUp() override {
    SystemSimTest::SetUp();
    for (int b : {0, 1}) directory->board(b).sync = 1;
    directory->board(0).role = 0;   // follower
    directory->board(1).role = 15;  // leader
    install(2);
    for (int b : {0, 1}) ASSERT_EQ(system->prepareAcquisition(b), ApiSuccess);
  }
  std::int32_t state(int b) { return system->getBoardSim(b).acquisitionStateMachine().state(); }
  // Reads the register in which a leader records the second its acquisition started.
  std::uint32_t startSeconds(int b) {
    std::uint32_t value = 0;
    system->readRegister(b, 1, 3088, &value);
    return value;
  }
};

// Only board 1 is started and stopped, yet both state machines follow: the start takes the armed
// follower to running, and the stop takes both back to idle.
TEST_F(SyncTest, LeaderStartsTheArmedFollowers) {
  ASSERT_EQ(state(0), KorvaAcqSM::kArmed);
  ASSERT_EQ(system->startAcquisition(1), ApiSuccess);
  EXPECT_EQ(state(0), KorvaAcqSM::kRunning);
  EXPECT_EQ(state(1), KorvaAcqSM::kRunning);
  EXPECT_EQ(system->acq().masterIndex(), 1u);
  EXPECT_EQ(system->acq().getBoard(0)->syncRole(), 1);
  // The value is 13:45:07 UTC on 1 March 2024, the same moment that the timing register test
  // expects from the simulated clock.
  EXPECT_EQ(startSeconds(1), 1709300707u);
  ASSERT_EQ(system->stopAcquisition(1), ApiSuccess);
  EXPECT_EQ(state(0), KorvaAcqSM::kIdle);
  EXPECT_EQ(state(1), KorvaAcqSM::kIdle);
}

// The library's stop clears the leader's acquisition enable before the
// device call: the leader's state machine is idle then, and its simulated
// acquisition must still end (else its rings could never be set up again).
TEST_F(SyncTest, TheStopOfALeaderThatWentIdleEndsItsAcquisition) {
  ASSERT_EQ(system->startAcquisition(1), ApiSuccess);
  // This asks the simulated acquisition, not the state machine. The two can differ, and the
  // register write below brings about just that difference.
  ASSERT_TRUE(system->acq().getBoard(1)->isRunning());
  system->writeRegister(1, 1, 0x7C, 0);
  ASSERT_EQ(state(1), KorvaAcqSM::kIdle);
  ASSERT_EQ(system->stopAcquisition(1), ApiSuccess);
  EXPECT_FALSE(system->acq().getBoard(1)->isRunning());
  EXPECT_FALSE(system->acq().getBoard(0)->isRunning()) << "the follower ran on the leader's time base";
}

TEST_F(SyncTest, CanFdLeaderWritesNoStartTime) {
  directory->board(1).host.archetypeValue = 20;
  // The register is seeded with 77 so that the 0 expected afterwards proves the start cleared it.
  // Without the seed, a start that never touched the register could look the same.
  system->writeRegister(1, 1, 3088, 77);
  ASSERT_EQ(system->startAcquisition(1), ApiSuccess);
  EXPECT_EQ(startSeconds(1), 0u);
}

// A refused start must have no side effect, so both boards are expected to be armed as they were
// before.
TEST_F(SyncTest, FollowerCannotStartTheGroup) {
  EXPECT_EQ(system->startAcquisition(0), ApiFailed);
  EXPECT_EQ(state(0), KorvaAcqSM::kArmed);
  EXPECT_EQ(state(1), KorvaAcqSM::kArmed);
}

// Outside a group, success does not mean that the board runs. With the role of a follower the
// start is accepted and the board stays armed, while a role without a value makes the start fail.
TEST_F(SyncTest, SingleBoardsStartOnlyAsLeader) {
  directory->board(0).sync = 0;
  EXPECT_EQ(system->startAcquisition(0), ApiSuccess);
  EXPECT_EQ(state(0), KorvaAcqSM::kArmed);  // not a leader: nothing runs
  directory->board(0).role.reset();
  EXPECT_EQ(system->startAcquisition(0), ApiFailed);  // the record does not say
}

// --- timing block --------------------------------------------------------------

TEST_F(SystemSimTest, TimingBusyBitEndsAfterTheBusyPeriod) {
  install(1);
  ASSERT_EQ(system->writeRegister(0, 1, 188, 1), ApiSuccess);
  std::uint32_t value = 0;
  system->readRegister(0, 1, 188, &value);
  EXPECT_EQ(value, 0x50001u);
  advanceClock(std::chrono::milliseconds(3000));
  system->readRegister(0, 1, 188, &value);
  EXPECT_EQ(value, 0x50000u);
}

TEST_F(SystemSimTest, TimingRegistersCarryTheTime) {
  install(1);
  std::uint32_t time = 0, year = 0, ms = 0, seconds = 0, nanoseconds = 0;
  system->readRegister(0, 1, 160, &time);
  system->readRegister(0, 1, 164, &year);
  system->readRegister(0, 1, 184, &ms);
  system->readRegister(0, 1, 3072, &seconds);
  system->readRegister(0, 1, 3080, &nanoseconds);
  // 13:45:07 on day 061 (1 March of a leap year).
  const std::uint32_t expected = 7u | 0u << 4 | 5u << 7 | 4u << 11 | 3u << 14 | 1u << 18 | 1u << 21 | 6u << 25;
  // The word holds one decimal digit per field, lowest first: seconds 7 and 0, minutes 5 and 4,
  // hours 3 and 1, then the day digits 1 and 6 from bit 21 on.
  EXPECT_EQ(time, expected);
  // The year is coded by decimal digits as well, so 24 reads as 0x24.
  EXPECT_EQ(year, 0x24u);
  // The milliseconds sit in the upper half of their register. They show the same quarter of a
  // second that the nanoseconds register gives as 250000000.
  EXPECT_EQ(ms, 250u << 16);
  EXPECT_EQ(seconds, 1709300707u);
  EXPECT_EQ(nanoseconds, 250000000u);
  // The shift by 21 drops the time of day and leaves the day digits. A result of exactly 1 shows
  // that the digits above the ones are zero.
  EXPECT_EQ(KorvaTimingSim::bcdTimeWord(std::chrono::system_clock::time_point{std::chrono::seconds{1767225600}}) >> 21,
            1u);  // 1 January 2026 is day 001
}

TEST_F(SystemSimTest, ThirdGenerationTimingBoardNeedsATimeSource) {
  FakeBoard& board = directory->board(0);
  board.host.archetypeValue = 12;
  board.internalName = "KORVA-TIMING-V3";
  install(1);
  // Without a time source the register behaves as plain storage, and the value written is read
  // back.
  system->writeRegister(0, 1, 160, 0x1234);
  std::uint32_t value = 0;
  system->readRegister(0, 1, 160, &value);
  EXPECT_EQ(value, 0x1234u);
  // The mode is changed on the board description after installation, and the very next read
  // answers differently. The simulator therefore has to look at the mode when the register is read
  // and not only when it is built.
  board.syncInputMode = 3;  // IRIG
  system->readRegister(0, 1, 160, &value);
  EXPECT_NE(value, 0x1234u);
}

// --- UART block ----------------------------------------------------------------

class FakeConnectorBlock : public IfUartDevice {
 public:
  // Bytes the simulator sends are recorded here in order, while the queue below holds the bytes it
  // will receive, front first. Tests fill and inspect both directly.
  std::vector<std::uint8_t> written;
  std::vector<std::uint8_t> queued;
  std::map<std::int32_t, std::shared_ptr<IfOWDevice>> plugged;
  std::int32_t readByte(std::uint8_t& out) override {
    // An empty queue is reported as a failure and the output stays untouched. The register test
    // relies on this to see what the UART shows when no byte is waiting.
    if (queued.empty()) return ApiFailed;
    out = queued.front();
    queued.erase(queued.begin());
    return ApiSuccess;
  }
  std::int32_t writeByte(std::uint8_t byte) override {
    written.push_back(byte);
    return ApiSuccess;
  }
  bool reset() override {
    ++resets;
    return true;
  }
  int resets = 0;
  bool hasOneWireChannels() const override { return true; }
  bool plugOneWireDevice(std::int32_t channel, std::shared_ptr<IfOWDevice> device) override {
    // A second device on the same channel replaces the first one in the map.
    plugged[channel] = std::move(device);
    return true;
  }
};

class UartTest : public SystemSimTest {
 protected:
  void SetUp() override {
    SystemSimTest::SetUp();
    // The seam hands out the one block owned by this fixture, so a test can inspect the very
    // object the simulator talks to. Each request is noted in variants, which shows how often a
    // block was asked for.
    korva_seams::makeSimConnectorBlock.refill([this](int variant, std::shared_ptr<IfUartDevice>& model) {
      variants.push_back(variant);
      model = block;
      return 0;
    });
  }
  void TearDown() override {
    // The installed function holds a pointer to this fixture, so it must be removed before the
    // fixture is gone.
    korva_seams::makeSimConnectorBlock.clear();
    SystemSimTest::TearDown();
  }
  std::shared_ptr<FakeConnectorBlock> block = std::make_shared<FakeConnectorBlock>();
  std::vector<int> variants;
};

TEST_F(UartTest, ConnectorBlockSitsBehindTheRegisterUart) {
  directory->board(0).host.archetypeValue = 2;
  directory->board(0).connectorBlock = "XK27R";
  install(1);
  // Two resets in a row are needed: they show that the block is created by the first one and kept
  // by the second, and that the register callbacks are not registered twice.
  system->resetBoard(0);
  system->resetBoard(0);
  EXPECT_EQ(variants, std::vector<int>{0});  // installed once, kept across resets
  const int resetsBefore = block->resets;
  system->resetBoard(0);
  EXPECT_EQ(block->resets, resetsBefore + 1) << "a peripheral reset resets the block's interpreter";
  std::uint32_t value = 0;
  system->readRegister(0, 2, 196, &value);
  // With nothing queued the data register reads 0x20000000, and with a byte queued it reads just
  // that byte. A reader can tell the two cases apart by the upper bits.
  EXPECT_EQ(value, 0x20000000u);
  block->queued = {0x5A};
  system->readRegister(0, 2, 196, &value);
  EXPECT_EQ(value, 0x5Au);
  system->readRegister(0, 2, 328, &value);
  EXPECT_EQ(value, 96u);
  // Only the low byte goes out, so 0x1C3 arrives as 0xC3. The comparison covers the whole list, so
  // a byte sent twice would fail as well.
  system->writeRegister(0, 2, 324, 0x1C3);
  EXPECT_EQ(block->written, std::vector<std::uint8_t>{0xC3});  // one callback after two resets
}

// The connector block is named as before, but with archetype 7 none is requested. The register at
// 196 then just returns the 3 written to it.
TEST_F(UartTest, OtherBoardsKeepPlainRegisters) {
  directory->board(0).host.archetypeValue = 7;
  directory->board(0).connectorBlock = "XK27R";
  install(1);
  system->resetBoard(0);
  system->writeRegister(0, 2, 196, 3);
  std::uint32_t value = 0;
  system->readRegister(0, 2, 196, &value);
  EXPECT_EQ(value, 3u);
  EXPECT_TRUE(variants.empty());
}

// --- 1-Wire sensors ------------------------------------------------------------

TEST(OneWireList, SplitsOnlyOutsideDocuments) {
  const auto entries =
      splitOneWireList("  DS2431 ,DS2433(0A0B0C0D0E0F)|<TEDSData a='1,2|3'><!-- , --><X>a,b|c</X></TEDSData>, ,DS2406");
  // Spaces around an item are trimmed and the blank item between two commas is dropped, which
  // leaves three entries. Commas and bars inside the document, its attribute and its XML comment
  // do not split it, and it belongs to the item in front of the bar.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].type, "DS2431");
  EXPECT_FALSE(entries[0].hasDocument);
  EXPECT_EQ(entries[1].type, "DS2433(0A0B0C0D0E0F)");
  EXPECT_EQ(entries[1].document, "<TEDSData a='1,2|3'><!-- , --><X>a,b|c</X></TEDSData>");
  EXPECT_EQ(entries[2].type, "DS2406");
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(decodeHexBytes("0aFf", bytes));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x0A, 0xFF}));
  // Two digits make a byte, so an odd number of digits is refused, as is a character that is not a
  // hexadecimal digit.
  EXPECT_FALSE(decodeHexBytes("0aF", bytes));
  EXPECT_FALSE(decodeHexBytes("0g", bytes));
}

// Through the API property on two boards: board 0 with a 1-Wire bridge on
// each TEDS channel (archetype 3), board 1 with neither bridge nor
// connector block.
class OneWireApiTest : public SystemSimTest {
 protected:
  void SetUp() override {
    SystemSimTest::SetUp();
    directory->board(0).host.archetypeValue = 3;
    install(2);
    system->resetBoard(0);
    // The two boards as the board checks of the property see them: the
    // board count and the per-board records.
    savedBoardCount = g_boardCount;
    g_boardCount = 2;
    for (int board = 0; board < 2; ++board) {
      g_boardProps[board].UpdateState.BoardPresent = 1;
      // Eight analog inputs make 0 to 7 the valid channel numbers, which is why AI9 is refused
      // further down.
      g_boardProps[board].FeatureInfo.Board.MaxChannelCountAI = 8;
    }
  }
  void TearDown() override {
    // The board records and the count are globals that outlive the fixture, so they are put back
    // for the tests that follow. The records are reset to their default contents, and the count to
    // the value saved in SetUp.
    for (int board = 0; board < 2; ++board) g_boardProps[board] = BOARD_PROP{};
    g_boardCount = savedBoardCount;
    SystemSimTest::TearDown();
  }
  std::int32_t savedBoardCount = 0;
  // The part of every device on the channel's bridge slot, by the family
  // code of the ROM the bridge lists.
  std::vector<std::string> devicesOn(int channel) {
    // One bridge serves several channels, so the lookup returns the bridge together with the
    // channel's slot on it. The bridge is then described as XML and only the devices below that
    // slot are read.
    const auto entry = system->getBoardSim(0).i2c().getOneWireMaster(static_cast<std::uint32_t>(channel));
    pugi::xml_document doc;
    const pugi::xml_node bridge = std::dynamic_pointer_cast<IfI2CDevice>(entry.master)->describe(doc);
    const std::map<std::string, std::string> parts{
        {"12", "DS2406"}, {"14", "DS2430A"}, {"2D", "DS2431"}, {"23", "DS2433"}};
    std::vector<std::string> names;
    for (pugi::xml_node device :
         bridge.find_child_by_attribute("OneWireChannel", "Index", std::to_string(entry.channel).c_str())
             .children("OneWireDevice"))
      names.push_back(parts.at(std::string(device.attribute("ROM").value()).substr(0, 2)));
    return names;
  }
  const std::string teds = "<TEDSData><MemoryRegion Name='EEPROM'><Data>0102A0ff</Data></MemoryRegion></TEDSData>";
};

TEST_F(OneWireApiTest, ListsPlugDevicesIntoTheChannelsBridge) {
  EXPECT_EQ(setSystemSim1WireDevice("BoardId0/AI1", ""), 0);  // nothing plugged: already detached
  EXPECT_EQ(setSystemSim1WireDevice("BoardId0/AI1", "DS2431"), 0);
  EXPECT_EQ(devicesOn(1), std::vector<std::string>{"DS2431"});
  // A second list replaces the first device rather than adding to it.
  EXPECT_EQ(setSystemSim1WireDevice("BoardId0/AI1", "  DS2431 , DS2433|" + teds), 0);
  EXPECT_EQ(devicesOn(1), (std::vector<std::string>{"DS2431", "DS2433"}));
}

// A TEDS document's bytes land in checksummed pages of the memory: read
// back with Skip ROM and Read Memory, the page sums to 0 modulo 256.
TEST_F(OneWireApiTest, TheTedsDocumentFillsTheFirstPage) {
  EXPECT_EQ(setSystemSim1WireDevice("BoardId0/AI2", "DS2431|" + teds), 0);
  const auto entry = system->getBoardSim(0).i2c().getOneWireMaster(2);
  const auto memory = entry.master->device(static_cast<std::uint64_t>(entry.channel));
  ASSERT_TRUE(memory);
  ASSERT_TRUE(memory->resetPulse());
  // After the two commands come the low and the high byte of the start address, here 0. The reset
  // pulse has to come first, since it begins the exchange with the device.
  for (std::uint8_t b : {0xCC, 0xF0, 0x00, 0x00}) ASSERT_EQ(memory->writeByte(b), ApiSuccess);
  std::vector<std::uint8_t> page(32, 0xFF);
  for (auto& b : page) ASSERT_EQ(memory->readByte(&b), ApiSuccess);
  // The data starts at byte 1, which leaves byte 0 to balance the sum. The fifth value compared
  // lies past the four bytes of the document and shows that the page goes on with 0.
  EXPECT_EQ(std::vector<std::uint8_t>(page.begin() + 1, page.begin() + 6),
            (std::vector<std::uint8_t>{0x01, 0x02, 0xA0, 0xFF, 0x00}));
  unsigned sum = 0;
  for (std::uint8_t b : page) sum += b;
  // The four data bytes add up to 1 + 2 + 160 + 255 = 418, which is 162 modulo 256. If the rest of
  // the page is zero, byte 0 must therefore be 94.
  EXPECT_EQ(sum % 256, 0u);
}

// A slot that holds two devices still takes the next list, which replaces
// them all; an empty list clears it.
TEST_F(OneWireApiTest, ANewListReplacesEveryDeviceOfTheSlot) {
  // The steps share one slot and nothing is cleared between them, so each one has to remove what
  // the step before left behind. The devices are expected in the order of the list, not sorted.
  struct Step {
    std::string value;
    std::vector<std::string> devices;
  };
  const Step steps[] = {
      {"DS2431, DS2433|" + teds, {"DS2431", "DS2433"}},
      {"DS2406", {"DS2406"}},
      {"DS2433, DS2431", {"DS2433", "DS2431"}},
      {"DS2431, DS2406, DS2433", {"DS2431", "DS2406", "DS2433"}},
      {"", {}},
      {"DS2433, DS2431", {"DS2433", "DS2431"}},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(setSystemSim1WireDevice("BoardId0/AI3", step.value), 0) << step.value;
    EXPECT_EQ(devicesOn(3), step.devices) << step.value;
  }
  EXPECT_EQ(devicesOn(2), std::vector<std::string>{});  // the neighbouring slot is untouched
}

// The codes show how far a request got. 100007 stands for a command or data that cannot be parsed,
// 100030 for a board that does not exist, and 120012 for a channel or device that was refused
// later. The last two rows have no slash and go to the policy setting instead.
TEST_F(OneWireApiTest, RefusalsLeaveTheChannelAlone) {
  struct Case {
    const char* cmd;
    std::string mode;
    int result;
  } cases[] = {
      {"BoardId0/AI2", "DS2431|<TEDSData/>", 120012},
      {"BoardId0/AI2", "DS2431|<TEDSData", 120012},
      {"BoardId0/AI2", "DS9999", 120012},
      {"BoardId0/AI2", "DS2431|<TEDSData><MemoryRegion Name='EEPROM'><Data>0A1</Data></MemoryRegion></TEDSData>",
       100007},
      {"BoardId0/AI2", "DS2431|<TEDSData><MemoryRegion Name='EEPROM'><Data>zz</Data></MemoryRegion></TEDSData>",
       100007},
      {"BoardId0/AI2", "kad-br-acc", 120012},  // adapter names compare exactly
      {"BoardId0/AI9", "DS2431", 120012},      // beyond the board's AI channels
      {"BoardId1/AI2", "DS2431", 120012},      // no 1-Wire master, no connector block
      {"BoardId1/AI2", "", 120012},
      {"BoardId5/AI2", "DS2431", 100030},
      {"BoardId0/CNT2", "DS2431", 100007},
      {"SET_UNKNOWN_POLICY", "X", 100007},
      {"SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_AUTO", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(setSystemSim1WireDevice(c.cmd, c.mode), c.result) << c.cmd << " " << c.mode;
  // Most rows aim at the same channel, so one look at the end shows that none of the refusals left
  // a device behind.
  EXPECT_TRUE(devicesOn(2).empty());
}

TEST_F(OneWireApiTest, ConnectorBlockServesBoardsWithoutABridge) {
  auto block = std::make_shared<FakeConnectorBlock>();
  korva_seams::makeSimConnectorBlock.refill([block](int, std::shared_ptr<IfUartDevice>& model) {
    model = block;
    return 0;
  });
  directory->board(1).host.archetypeValue = 2;
  directory->board(1).connectorBlock = "TOLVA-27R";
  // The block is fetched during this reset, so the seam must be filled beforehand and can be
  // cleared straight after. The fixture's TearDown does not clear it.
  system->resetBoard(1);
  korva_seams::makeSimConnectorBlock.clear();
  EXPECT_EQ(setSystemSim1WireDevice("BoardId1/AI3", "DS2431|" + teds), 0);
  // Looking up channel 3 in the map yields a null pointer if nothing was plugged, and the
  // assertion that follows catches that case.
  const auto plugged = std::dynamic_pointer_cast<korva_api_sim::onewire::BaseDevice>(block->plugged[3]);
  ASSERT_TRUE(plugged);
  EXPECT_EQ(plugged->rom()[0], 0x2D);  // a DS2431
}

// The AI model the simulator can be told: a gain deviation in percent on
// the calibration-source level of one channel or all, clamped to full
// scale, kept until the boards are rebuilt.
TEST_F(SystemSimTest, TheCalibrationSourceLevelFollowsTheGainDeviation) {
  install(1);
  const SimAiInput source{SimAiInput::CalibrationSource, 0.75};
  const SimAiInput shorted{SimAiInput::Shorted, 0.0};
  EXPECT_DOUBLE_EQ(system->constantInputLevel(0, 3, source), 0.75);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string("<AI gain_deviation='0.5'/>"));
  EXPECT_EQ(system->setAiBehaviour(0, 3, document.first_child()), 0);
  // Half a percent on 0.75 gives 0.75375. The next two checks show that the neighbouring channel
  // and a shorted input keep their levels.
  EXPECT_DOUBLE_EQ(system->constantInputLevel(0, 3, source), 0.75 * 1.005);
  EXPECT_DOUBLE_EQ(system->constantInputLevel(0, 2, source), 0.75);
  EXPECT_EQ(system->constantInputLevel(0, 3, shorted), 0.0);
  ASSERT_TRUE(document.load_string("<AI gain_deviation='50'/>"));
  // Channel -1 addresses all channels. With 50 percent, 0.75 would become 1.125 and is held at
  // 1.0; the negative source is held at -1.0 in the same way.
  EXPECT_EQ(system->setAiBehaviour(0, -1, document.first_child()), 0);
  EXPECT_DOUBLE_EQ(system->constantInputLevel(0, 2, source), 1.0);
  EXPECT_DOUBLE_EQ(system->constantInputLevel(0, 7, SimAiInput{SimAiInput::CalibrationSource, -0.75}), -1.0);
  for (const char* refused : {"<AI gain_deviation='x'/>", "<AI gain_deviation=''/>", "<AI/>",
                              "<CANFD gain_deviation='1'/>", "<AI gain_deviation='inf'/>"}) {
    ASSERT_TRUE(document.load_string(refused));
    EXPECT_EQ(system->setAiBehaviour(0, 1, document.first_child()), kAiBehaviourRefused) << refused;
  }
  ASSERT_TRUE(document.load_string("<AI gain_deviation='1'/>"));
  // The text is valid this time, so the refusal comes from the channel number 8 alone.
  EXPECT_EQ(system->setAiBehaviour(0, 8, document.first_child()), kAiBehaviourRefused);
  // The 50 percent set for all channels are still in force here. Installing anew must drop them,
  // and the level returns to 0.75.
  install(1);
  EXPECT_DOUBLE_EQ(system->constantInputLevel(0, 3, source), 0.75);
}

// A bridge channel's completion reads half the excitation less the drop
// over its sense lines at the current of two bridge resistances in series;
// the line-drop input reads that drop, negative; both in mV/V over the
// full scale.
TEST_F(SystemSimTest, TheBridgeInputsFollowTheLineResistance) {
  install(1);
  // Builds an input from its kind, excitation, bridge resistance and full scale, the values from
  // which the expected levels below are worked out.
  const auto bridge = [](SimAiInput::Kind kind, double volts, double ohms, double fullScale) {
    SimAiInput input;
    input.kind = kind;
    input.excitationVolts = volts;
    input.bridgeOhms = ohms;
    input.fullScale = fullScale;
    return input;
  };
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string("<AI line_resistance='0.5'/>"));
  // Only channel 2 gets a line resistance. Channel 1 stays without one, so its rows give the
  // undisturbed values: half the excitation is 500 mV/V, or 0.5 of a full scale of 1000, and the
  // drop is 0.
  ASSERT_EQ(system->setAiBehaviour(0, 2, document.first_child()), 0);
  const struct {
    std::int32_t channel;
    SimAiInput input;
    double level;
  } cases[] = {
      {1, bridge(SimAiInput::BridgeCompletion, 5, 350, 1000), 0.5},
      {1, bridge(SimAiInput::BridgeLineDrop, 5, 350, 100), 0.0},
      // 5 V / 700 Ohm = 1/140 A; over 0.5 Ohm 1/280 V = 5/7 mV/V of 5 V.
      {2, bridge(SimAiInput::BridgeCompletion, 5, 350, 1000), (500.0 - 5.0 / 7.0) / 1000.0},
      {2, bridge(SimAiInput::BridgeLineDrop, 5, 350, 100), -(5.0 / 7.0) / 100.0},
      {2, bridge(SimAiInput::BridgeCompletion, 5, 350, 100), 1.0},
      {2, bridge(SimAiInput::BridgeCompletion, 0, 350, 1000), 0.0},
      {2, bridge(SimAiInput::BridgeCompletion, 5, 0, 1000), 0.0},
      {2, SimAiInput{SimAiInput::ExcitationMonitor, 0.5}, 0.5},
  };
  // The later rows cover the edges. At a full scale of 100 the completion would reach almost 5 and
  // is held at 1.0. An excitation or a bridge resistance of 0 gives level 0, and the excitation
  // monitor keeps its own level despite the line resistance.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.channel) + " " + ::testing::PrintToString(c.input.kind) + " " +
                 ::testing::PrintToString(c.input.fullScale));
    EXPECT_NEAR(system->constantInputLevel(0, c.channel, c.input), c.level, 1e-12);
  }
  // A model read whole or not at all.
  for (const char* refused : {"<AI line_resistance='-0.5'/>", "<AI line_resistance='0.5' colour='red'/>",
                              "<AI gain_deviation='1' line_resistance='x'/>"}) {
    ASSERT_TRUE(document.load_string(refused));
    EXPECT_EQ(system->setAiBehaviour(0, 1, document.first_child()), kAiBehaviourRefused) << refused;
  }
  // The last refused text held a valid gain of 1 percent next to an unreadable resistance. Had the
  // gain been stored, this level would read 0.505; it stays at 0.5 because a refusal changes
  // nothing.
  EXPECT_DOUBLE_EQ(system->constantInputLevel(0, 1, SimAiInput{SimAiInput::CalibrationSource, 0.5}), 0.5);
  EXPECT_DOUBLE_EQ(system->constantInputLevel(0, 1, bridge(SimAiInput::BridgeCompletion, 5, 350, 1000)), 0.5);
}

}  // namespace
}  // namespace sim::testing
