/*
 * Drives one simulated board through its public calls, with a fake system supplying the answers a
 * real host and acquisition would give. The fixture initialises the board against that system,
 * which makes the fake acquisition create the rings the tests then hold. A test sets fields of the
 * host, the acquisition or a ring, calls the board, and compares return codes, output arguments
 * and the calls the fakes recorded. Board and test share those fakes, so a changed field counts
 * from the next call on. Order matters in the calls too: registers need an open device, and a
 * start needs a preparation.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "ApiReturnCode.h"
#include "board_sim/KorvaBoardSim.h"
#include "fake_system.h"

namespace {

class BoardSimTest : public ::testing::Test {
 protected:
  // The rings exist only once init has asked the fake acquisition for them, so they are fetched
  // last, in the order of their creation. A failed ASSERT leaves SetUp at once and the ring
  // pointers stay null.
  void SetUp() override {
    system.host.archetypeValue = 11;
    ASSERT_TRUE(board.init(2, &system));
    ring0 = system.acq.rings.at(0);
    ring1 = system.acq.rings.at(1);
  }
  // Declared before the board, so it is destroyed after it: the board is given its address in
  // init.
  sim::testing::FakeSystem system;
  sim::KorvaBoardSim board;
  std::shared_ptr<sim::testing::FakeRing> ring0, ring1;
};

// A null system is answered with false. A missing board manager is different: the fake's boardHost
// throws, and init lets the exception reach the caller.
TEST(BoardSimInit, NeedsTheSystemAndItsBoardManager) {
  sim::KorvaBoardSim board;
  EXPECT_FALSE(board.init(0, nullptr));
  sim::testing::FakeSystem system;
  system.hasBoardManager = false;
  EXPECT_THROW(board.init(0, &system), std::runtime_error);
}

TEST_F(BoardSimTest, RegistersNeedAnOpenDeviceAndHoldTheIdentity) {
  // 0xAA is a marker: a refused read must leave the caller's value untouched.
  std::uint32_t value = 0xAA;
  EXPECT_EQ(board.readRegister(1, 0, &value), ApiFailed);
  EXPECT_EQ(board.writeRegister(1, 0x10, 1), ApiFailed);
  EXPECT_EQ(value, 0xAAu);
  board.setOpen(true);
  struct Expect {
    // The first three values are the identity preset in FakeHost, read at 0x00, 0x04 and 0x0C. The
    // other two offsets must be readable and hold 0.
    std::uint32_t offset, value;
  } identity[] = {{0x00, 0x4130}, {0x04, 0x0102}, {0x0C, 0x5}, {0x08, 0}, {0x7C, 0}};
  for (const auto& e : identity) {
    EXPECT_EQ(board.readRegister(1, e.offset, &value), ApiSuccess);
    EXPECT_EQ(value, e.value) << e.offset;
  }
  // Outside the register file: the read is refused and the output kept.
  value = 0xAA;
  EXPECT_EQ(board.readRegister(0, 0, &value), ApiInvalidRegister);
  EXPECT_EQ(board.readRegister(1, 0xB000, &value), ApiInvalidRegister);
  EXPECT_EQ(value, 0xAAu);
  // Unlike the read, a write to the same offset outside the file reports success.
  EXPECT_EQ(board.writeRegister(1, 0xB000, 1), ApiSuccess);

  // The register answers with bit 0 inverted: 0x12 (binary 10010) reads as 0x13, and 0x13 reads as
  // 0x12.
  struct Echo {
    std::uint32_t written, read;
  } echoes[] = {{0x12, 0x13}, {0x13, 0x12}};
  for (const auto& e : echoes) {
    board.writeRegister(1, 0x40B0, e.written);
    board.readRegister(1, 0x40B0, &value);
    EXPECT_EQ(value, e.read);
  }
}

TEST_F(BoardSimTest, LibraryStartStopThroughRegistersAndCalls) {
  board.setOpen(true);
  std::uint32_t value = 0;
  EXPECT_EQ(board.startAcquisition(), ApiFailed);  // from idle
  EXPECT_EQ(board.prepareAcquisition(), ApiSuccess);
  board.readRegister(1, 0x7C, &value);
  // The mask keeps bits 24 to 26, the state field: 1 after the preparation, 3 while running, 0
  // when idle again.
  EXPECT_EQ(value & 0x07000000, 0x01000000u);
  EXPECT_EQ(board.startAcquisition(), ApiSuccess);
  EXPECT_TRUE(system.host.running);
  EXPECT_EQ(system.acq.starts, 1);
  board.readRegister(1, 0x7C, &value);
  EXPECT_EQ(value & 0x07000000, 0x03000000u);
  EXPECT_EQ(board.stopAcquisition(), ApiSuccess);
  EXPECT_FALSE(system.host.running);
  board.readRegister(1, 0x7C, &value);
  EXPECT_EQ(value & 0x07000000, 0u);

  // External clock: the simulated acquisition is prepared first.
  system.host.extClk = 1;
  // The failure comes from the fake's prepareBoard. It must not block a retry: the next
  // preparation succeeds and the start after it is accepted.
  system.acq.prepareOk = false;
  EXPECT_EQ(board.prepareAcquisition(), ApiFailed);
  system.acq.prepareOk = true;
  EXPECT_EQ(board.prepareAcquisition(), ApiSuccess);
  EXPECT_EQ(board.startAllAcquisitions({0, 3}), ApiSuccess);
  EXPECT_EQ(system.acq.startAlls, 1);
  EXPECT_EQ(system.acq.followers, (std::vector<std::int32_t>{0, 3}));  // only its group follows
  EXPECT_EQ(board.stopAllAcquisitions(), ApiSuccess);
  EXPECT_EQ(system.acq.stopAlls, 1);
  EXPECT_EQ(system.acq.stoppedMaster, 2);  // the group of this board
}

// The library's stop clears the acquisition enable (0x7C bit 8) and waits
// for the idle state before it finishes the stop with the device call.
TEST_F(BoardSimTest, ClearingTheAcquisitionEnableEndsTheAcquisition) {
  board.setOpen(true);
  std::uint32_t value = 0;
  // Besides returning the state field, this leaves the whole register word in value, which the
  // check of the low bits below relies on.
  const auto state = [&] {
    board.readRegister(1, 0x7C, &value);
    return value & 0x07000000;
  };
  board.writeRegister(1, 0x7C, 0x100);
  EXPECT_EQ(state(), 0u) << "enabling alone does not start";
  ASSERT_EQ(board.prepareAcquisition(), ApiSuccess);
  ASSERT_EQ(board.startAcquisition(), ApiSuccess);
  board.writeRegister(1, 0x7C, 0x100 | 0x10);
  EXPECT_EQ(state(), 0x03000000u) << "other bits written with the enable kept";
  board.writeRegister(1, 0x7C, 0x10);
  EXPECT_EQ(state(), 0u);
  EXPECT_EQ(value & 0xFF, 0x10u) << "the written bits stay";
  // The stop call is still accepted although the register write has already brought the state back
  // to idle.
  EXPECT_EQ(board.stopAcquisition(), ApiSuccess);
  EXPECT_FALSE(system.host.running);

  // Armed but not started yet: the cleared enable disarms.
  ASSERT_EQ(board.prepareAcquisition(), ApiSuccess);
  board.writeRegister(1, 0x7C, 0);
  EXPECT_EQ(state(), 0u);
  EXPECT_EQ(board.startAcquisition(), ApiFailed) << "no longer armed";
}

TEST_F(BoardSimTest, DmaBuffers) {
  // Four times eight times two gives 64 bytes. They start as 0xFF so that the clearing of the ring
  // shows up in the memory.
  std::vector<std::uint8_t> memory(4 * 8 * 2, 0xFF);
  const auto address = reinterpret_cast<std::uint64_t>(memory.data());
  // Only buffers 0 and 1 can be set up. Opening or closing buffer 0 before its set-up fails with
  // two different codes.
  EXPECT_EQ(board.initDmaBuffer(2, address, 4, 8, 2), ApiFailed);
  EXPECT_EQ(board.openDma(0), ApiMemoryError);
  EXPECT_EQ(board.closeDma(0), ApiFixmeError);

  EXPECT_EQ(board.initDmaBuffer(0, 0, 4, 8, 2), ApiSuccess);  // geometry only
  EXPECT_FALSE(system.acq.attached);
  EXPECT_EQ(board.initDmaBuffer(0, address, 4, 8, 2), ApiSuccess);
  EXPECT_EQ(system.acq.attached, ring0);
  EXPECT_EQ(memory[5], 0);
  system.acq.acquiring = true;
  // While the acquisition runs, the fake's setUpRings returns false without calling the set-up
  // function, so block size 8 survives the attempt to make it 4.
  EXPECT_EQ(board.initDmaBuffer(0, address, 4, 4, 2), ApiFailed);
  EXPECT_EQ(ring0->blockSize(), 8u);  // the running ring is left as it is
  system.acq.acquiring = false;
  // 0x10000 * 0x10000 * 2 is 2^33, which is 0 in 32 bits; the ring sees that the two products
  // differ and refuses.
  EXPECT_EQ(board.initDmaBuffer(1, 0, 0x10000, 0x10000, 2), ApiFailed);  // 32-bit overflow

  EXPECT_EQ(board.openDma(0), ApiSuccess);
  EXPECT_EQ(board.startDma(0), ApiSuccess);
  EXPECT_EQ(board.closeDma(0), ApiSuccess);
  EXPECT_EQ(board.openDma(1), ApiSuccess);
  EXPECT_EQ(board.openDma(5), ApiFailed);

  std::uint64_t a = 0;
  std::uint32_t s = 0, b = 0, c = 0;
  EXPECT_EQ(board.getDmaBuffer(0, &a, &s, &b, &c), ApiSuccess);
  EXPECT_EQ(a, address);
  EXPECT_EQ(s * b * c, 64u);
  // With 64 bytes in the ring, 1296 gives its start, 1297 the address just past its end and 1299
  // its size.
  struct Info {
    std::uint32_t code;
    std::int32_t result;
    std::uint64_t value;
  } infos[] = {{1296, ApiSuccess, address},
               {1297, ApiSuccess, address + 64},
               {1299, ApiSuccess, 64},
               {517, ApiSuccess, 0},
               {516, ApiFixmeError, 0}};
  for (const auto& i : infos) {
    // The marker 99 shows that the output is written in each case: the refused code 516 leaves 0
    // there, not 99.
    std::uint64_t v = 99;
    EXPECT_EQ(board.getBufferInfo(i.code, &v), i.result) << i.code;
    EXPECT_EQ(v, i.value) << i.code;
  }
}

TEST_F(BoardSimTest, SampleCountsAndWaits) {
  std::uint32_t count = 7;
  EXPECT_EQ(board.getAvailSampleCount(0, &count), ApiSuccess);
  EXPECT_EQ(count, 0u);  // idle
  board.prepareAcquisition();
  board.startAcquisitionState();
  system.acq.available = 12;
  EXPECT_EQ(board.getAvailSampleCount(0, &count), ApiSuccess);
  EXPECT_EQ(count, 12u);
  count = 7;
  // Buffer 1 has no sample count even while running. The call fails, yet it sets the count to 0
  // instead of leaving the 7.
  EXPECT_EQ(board.getAvailSampleCount(1, &count), ApiFailed);
  EXPECT_EQ(count, 0u);
  struct Status {
    std::int32_t status, result;
  } statuses[] = {{0, ApiSuccess}, {1, ApiOverwrite}, {2, ApiFixmeError}};
  // Once the fake cannot deliver a count, its status decides the result: 0 is success, 1 an
  // overwrite and 2 the general error. The wait maps the status the same way when polling fails.
  system.acq.readable = false;
  for (const auto& s : statuses) {
    system.acq.statusValue = s.status;
    EXPECT_EQ(board.getAvailSampleCount(0, &count), s.result) << s.status;
    system.acq.canPoll = false;
    EXPECT_EQ(board.waitAvailSampleCount(0, &count), s.result) << s.status;
    EXPECT_EQ(count, 0u);
    system.acq.canPoll = true;
  }
  system.acq.readable = true;
  system.acq.statusValue = 0;

  count = 5;
  // Waiting on buffer 1 succeeds with 0, whereas asking for its count fails.
  EXPECT_EQ(board.waitAvailSampleCount(1, &count), ApiSuccess);
  EXPECT_EQ(count, 0u);
  board.initDmaBuffer(0, 0, 4, 10, 2);
  // Ten generated samples fill the block of 10, so the wait can end. The count it returns is the
  // 12 available, not the 10 generated.
  system.acq.generated = 10;
  EXPECT_EQ(board.waitAvailSampleCount(0, &count), ApiSuccess);
  EXPECT_EQ(count, 12u);

  // A rate of 0 does not stall the wait: 19 pauses of 1 ms.
  system.host.rate.rateHz = 0;
  system.acq.generated = 0;
  EXPECT_EQ(board.waitAvailSampleCount(0, &count), ApiSuccess);
  // A wait that runs out reports 0 even though the fake still has 12 available.
  EXPECT_EQ(count, 0u);

  EXPECT_EQ(board.setFreeSampleCount(0, 3), ApiSuccess);
  EXPECT_EQ(system.acq.freed, 3u);
  EXPECT_EQ(board.setFreeSampleCount(1, 3), ApiFailed);
}

TEST_F(BoardSimTest, FreeMemory) {
  std::uint32_t free = 1;
  // Buffer 1 has no geometry yet, so the wait fails; after the set-up it reports the free scans of
  // its ring.
  EXPECT_EQ(board.waitBufferFreeMem(1, &free), ApiFailed);
  board.initDmaBuffer(1, 0, 4, 8, 2);
  ring1->freeScanCount = 8;
  free = 0;
  EXPECT_EQ(board.waitBufferFreeMem(1, &free), ApiSuccess);
  EXPECT_EQ(free, 8u);
  system.host.running = true;
  EXPECT_EQ(board.getBufferFreeMem(1, &free), ApiOverwrite);
  // During a run the result depends on the third ring the board created, not on ring1. Rings start
  // out empty, which gives ApiOverwrite; as soon as this one holds data the call succeeds.
  system.acq.rings.at(2)->empty = false;
  EXPECT_EQ(board.getBufferFreeMem(1, &free), ApiSuccess);
}

TEST_F(BoardSimTest, ElapsedSamplesOfTheTimeBase) {
  EXPECT_EQ(board.elapsedSamples(1000000), 0u);
  // The ticks span 32500000 at 10 MHz, that is 3.25 s. At 1000000 samples per second this makes
  // 3250000; at a thousand times the rate the result no longer fits a signed 32-bit integer.
  // Without a time base the answer is 0, and a tick frequency of 0 throws.
  system.acq.base = sim::IfSimAcquisition::TimeBase{100, 100 + 3 * 10000000ull + 2500000, 10000000};
  EXPECT_EQ(board.elapsedSamples(1000000), 3250000u);
  EXPECT_EQ(board.elapsedSamples(1000000000), 3250000000u);
  system.acq.base->tickFrequency = 0;
  EXPECT_THROW(board.elapsedSamples(1), std::runtime_error);
}

TEST_F(BoardSimTest, ScanDescriptorsMergeDiscreteEntries) {
  sim::SimBoardScanLayout layout;
  layout.scanSize = 16;
  layout.discretePacking = 0;
  // The entries are deliberately out of order and one is nested. The result is sorted by bit
  // position, and the nested entry at bit 96 becomes a sample of its own. The one-bit entries at
  // 32 and 33 merge into a single 32-bit sample at 32 with mask 0x1 | 0x2 = 0x3.
  layout.entries = {
      {1, 64, 24, 0x1, 0, {{2, 96, 8, 0x0, 0, {}}}},
      {3, 33, 1, 0x2, 1, {}},
      {3, 32, 1, 0x1, 0, {}},
      {1, 0, 24, 0x4, 2, {}},
  };
  system.host.layout[0] = layout;
  EXPECT_TRUE(board.prepareScanDescriptors());
  const auto& d = board.scanDescriptor(0);
  EXPECT_EQ(d.scanSize, 16u);
  EXPECT_EQ(d.samples, (std::vector<sim::SimScanSample>{
                           {1, 2, 0, 24, 0x4}, {3, 0, 32, 32, 0x3, true}, {1, 0, 64, 24, 0x1}, {2, 0, 96, 8, 0}}));
  EXPECT_TRUE(board.scanDescriptor(1).samples.empty());

  // Packing 2: discrete entries give no sample.
  layout.discretePacking = 2;
  system.host.layout[0] = layout;
  board.prepareScanDescriptors();
  EXPECT_EQ(board.scanDescriptor(0).samples.size(), 3u);
}

TEST_F(BoardSimTest, PeripheralsOfARefusedBoardAndTheStateDump) {
  // The archetype and channel count change after init, so the reset has to ask the host again:
  // nine channels are refused for this archetype, two are accepted.
  system.host.archetypeValue = 1;
  system.host.aiChannels = 9;
  EXPECT_EQ(board.resetPeripherals(), ApiInvalidChannelNo);
  system.host.aiChannels = 2;
  EXPECT_EQ(board.resetPeripherals(), ApiSuccess);
  board.resetRegisters();
  board.setOpen(true);
  // A write to 0x50 reaches the I2C block, which reports the written value as its clock source.
  board.writeRegister(1, 0x50, 0x4000000);
  EXPECT_EQ(board.i2c().clockSource(), 0x4000000u);
  pugi::xml_document doc;
  board.describeState(doc);
  EXPECT_TRUE(doc.child("BAR").find_child_by_attribute("Register", "Offset", "0x0050"));
  EXPECT_TRUE(doc.child("I2C").child("Bus"));
  EXPECT_EQ(board.applySimBehaviour(0, {"x"}), 0);
}

}  // namespace
