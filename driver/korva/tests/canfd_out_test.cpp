// The CAN FD transmitter through the device's queue, on the Avalon parts'
// fakes: frames handed over one per transmit interrupt from the
// application's ring (also across its end), a commit that does not fit,
// the refusals by buffer id, frame size and state, what each TX_Status
// allows, the owner rules and the owner's end.
#include "canfd_fixture.h"

namespace {

using korva::t_ioctl_data;
using korva_test::BoardFixture;
using korva_test::CanFdOut;
using korva_test::Frame;
using korva_test::kFrames;
using korva_test::kOther;
using korva_test::kOwner;

TEST_F(CanFdOut, FramesCommittedWhileTheBufferIsBusyGoOnePerTransmitInterruptAlsoAcrossTheRingsEnd) {
  ASSERT_EQ(configure(owner_, 0), korva::ApiSuccess);
  ASSERT_EQ(start(0), korva::ApiSuccess);
  std::vector<Frame> expected{put(0, 0, 1)};
  ASSERT_EQ(commit(0, 1), korva::ApiSuccess);
  EXPECT_EQ(sent(0), expected);  // the buffer was ready: at once
  for (std::uint32_t slot = 1; slot <= 3; ++slot) expected.push_back(put(0, slot, slot + 1));
  ASSERT_EQ(commit(0, 3), korva::ApiSuccess);
  EXPECT_EQ(sent(0).size(), 1u);
  EXPECT_EQ(space(0), 1u);
  for (std::size_t n = 2; n <= 4; ++n) {
    transmit_interrupt(0);
    EXPECT_EQ(sent(0).size(), n);
  }
  transmit_interrupt(0);  // nothing left: the buffer stays ready
  EXPECT_EQ(sent(0), expected);
  EXPECT_EQ(space(0), kFrames);
  // The next frame is written at the ring's start again and goes at once.
  EXPECT_EQ(write_ptr(0), ring(0));
  expected.push_back(put(0, 0, 9));
  ASSERT_EQ(commit(0, 1), korva::ApiSuccess);
  EXPECT_EQ(sent(0), expected);
}

TEST_F(CanFdOut, ACommitOfMoreThanFitsAnswers544AndLeavesTheRingAsItWas) {
  ASSERT_EQ(configure(owner_, 0), korva::ApiSuccess);
  ASSERT_EQ(start(0), korva::ApiSuccess);
  put(0, 0, 1);
  ASSERT_EQ(commit(0, 1), korva::ApiSuccess);  // sent; the ring is empty again, the buffer busy
  ASSERT_EQ(commit(0, 2), korva::ApiSuccess);
  EXPECT_EQ(commit(0, 3), korva::ApiOverwrite);
  EXPECT_EQ(space(0), 2u);
  EXPECT_EQ(write_ptr(0), ring(0) + 3 * 80);
  EXPECT_EQ(commit(0, 2), korva::ApiSuccess);  // exactly what fits
  EXPECT_EQ(space(0), 0u);
  EXPECT_EQ(sent(0).size(), 1u);
}

TEST_F(CanFdOut, RequestsRefusedByBufferIdFrameSizeAndState) {
  ASSERT_EQ(configure(owner_, 0), korva::ApiSuccess);
  ASSERT_EQ(start(0), korva::ApiSuccess);
  struct Case {
    const char* what;
    std::uint32_t code;
    t_ioctl_data record;
    std::uint32_t result;
  };
  using korva::ApiMemoryError;
  const Case cases[] = {
      {"configure buffer 4", korva::KORVA_ASYNC_CONFIGURE_TX_MEMORY, configure_record(4, ring(1), 80, kFrames),
       ApiMemoryError},
      {"configuration of buffer 4", korva::KORVA_ASYNC_GET_TX_MEMORY_CONFIGURATION,
       BoardFixture::record(5, {0, 0, 0, 0, 4}), ApiMemoryError},
      {"write pointer of buffer 4", korva::KORVA_ASYNC_CAN_TX_GET_WRITE_PTR, BoardFixture::record(5, {0, 0, 0, 0, 4}),
       ApiMemoryError},
      {"start buffer 4", korva::KORVA_ASYNC_CAN_TX_START, BoardFixture::record(5, {4}), ApiMemoryError},
      {"stop buffer 4", korva::KORVA_ASYNC_CAN_TX_STOP, BoardFixture::record(5, {4}), ApiMemoryError},
      {"space of buffer 4", korva::KORVA_ASYNC_CAN_TX_GET_FRAMES_BUFF_AVAIL, BoardFixture::record(5, {4}),
       ApiMemoryError},
      {"commit to buffer 4", korva::KORVA_ASYNC_CAN_TX_COMMIT_FRAMES, BoardFixture::record(5, {4, 1}), ApiMemoryError},
      // The FPGA moves 80 bytes a frame whatever the ring's frame size.
      {"frame size 64", korva::KORVA_ASYNC_CONFIGURE_TX_MEMORY, configure_record(1, ring(1), 64, kFrames),
       ApiMemoryError},
      {"frame size 0", korva::KORVA_ASYNC_CONFIGURE_TX_MEMORY, configure_record(1, ring(1), 0, kFrames),
       ApiMemoryError},
      {"one frame", korva::KORVA_ASYNC_CONFIGURE_TX_MEMORY, configure_record(1, ring(1), 80, 1), ApiMemoryError},
      {"address 0", korva::KORVA_ASYNC_CONFIGURE_TX_MEMORY, configure_record(1, 0, 80, kFrames), ApiMemoryError},
      {"configure while a buffer sends", korva::KORVA_ASYNC_CONFIGURE_TX_MEMORY,
       configure_record(1, ring(1), 80, kFrames), korva::ApiFailed},
      {"a second start", korva::KORVA_ASYNC_CAN_TX_START, BoardFixture::record(5, {0}), korva::ApiCanOutAlreadyRunning},
      {"start an unconfigured buffer", korva::KORVA_ASYNC_CAN_TX_START, BoardFixture::record(5, {2}),
       korva::ApiCanOutBufferNotInitialized},
      {"stop a buffer not started", korva::KORVA_ASYNC_CAN_TX_STOP, BoardFixture::record(5, {2}),
       korva::ApiCanOutBufferNotInitialized},
      {"space of an unconfigured buffer", korva::KORVA_ASYNC_CAN_TX_GET_FRAMES_BUFF_AVAIL, BoardFixture::record(5, {3}),
       korva::ApiCanOutBufferNotInitialized},
      {"commit to an unconfigured buffer", korva::KORVA_ASYNC_CAN_TX_COMMIT_FRAMES, BoardFixture::record(5, {3, 1}),
       ApiMemoryError},
  };
  put(0, 0, 5);
  for (const Case& c : cases) EXPECT_EQ(send(owner_, c.code, c.record), c.result) << c.what;
  // None of them touched buffer 0: its ring still takes its four frames and
  // the first goes out.
  EXPECT_EQ(space(0), kFrames);
  EXPECT_EQ(commit(0, 1), korva::ApiSuccess);
  EXPECT_EQ(sent(0).size(), 1u);
  const t_ioctl_data config =
      send_record(owner_, korva::KORVA_ASYNC_GET_TX_MEMORY_CONFIGURATION, BoardFixture::record(5, {0, 0, 0, 0, 1}));
  EXPECT_EQ(config.u64(8), 0u);  // buffer 1 was never configured
}

TEST_F(CanFdOut, TxStatusDecidesWhetherAFrameIsHandedOverAndAnUnknownOneStopsThatBufferOnly) {
  struct Case {
    std::uint32_t raw;
    bool sends;
  };
  // Codes 4, 6, 7, 8 take a frame; 1..3 are the buffer's busy states, the
  // rest the FPGA does not define. Bits above 3 are not the code.
  const Case cases[] = {{0x4, true},  {0x6, true},  {0x7, true},  {0x8, true},  {0xF4, true}, {0x1, false},
                        {0x2, false}, {0x3, false}, {0x0, false}, {0x5, false}, {0x9, false}, {0xF, false}};
  ASSERT_EQ(configure(owner_, 0), korva::ApiSuccess);
  ASSERT_EQ(configure(owner_, 1), korva::ApiSuccess);
  ASSERT_EQ(start(1), korva::ApiSuccess);
  for (const Case& c : cases) {
    // A second apart: lines of one kind within a second are counted.
    board_.clock.advanceUs(1'000'000);
    ASSERT_EQ(start(0), korva::ApiSuccess);
    bars_->bar1.sent.clear();
    bars_->bar1.commands.clear();
    bars_->bar1.tx_status = c.raw;
    put(0, 0, c.raw);
    EXPECT_EQ(commit(0, 1), c.sends ? korva::ApiSuccess : korva::ApiCanIntError) << c.raw;
    EXPECT_EQ(sent(0).size(), c.sends ? 1u : 0u) << c.raw;
    if (!c.sends) {
      EXPECT_EQ(bars_->bar1.commands, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0x104}})) << c.raw;
      // Stopped: nothing more is taken, nor sent at the next interrupt.
      bars_->bar1.tx_status = 0x4;
      EXPECT_EQ(commit(0, 1), korva::ApiCanIntError) << c.raw;
      transmit_interrupt(0);
      EXPECT_TRUE(sent(0).empty()) << c.raw;
      // The other buffer still sends.
      put(1, 0, 7);
      transmit_interrupt(1);
      EXPECT_EQ(commit(1, 1), korva::ApiSuccess);
      EXPECT_EQ(sent(1).size(), 1u) << c.raw;
      EXPECT_EQ(bars_->bar1.commands.back(), (std::pair<std::uint32_t, std::uint32_t>{1, 0x102}));
    }
    ASSERT_EQ(op(owner_, korva::KORVA_ASYNC_CAN_TX_STOP, 0), korva::ApiSuccess) << c.raw;
  }
  EXPECT_TRUE(board_.trace.has("TX_Status register returne unknown value: 0x5 (raw: 0x5)"));
  // An unknown code at a transmit interrupt stops the buffer the same way.
  bars_->bar1.tx_status = 0x4;
  ASSERT_EQ(start(0), korva::ApiSuccess);
  put(0, 0, 1);
  put(0, 1, 2);
  ASSERT_EQ(commit(0, 2), korva::ApiSuccess);
  bars_->bar1.tx_status = 0xC;
  transmit_interrupt(0);
  EXPECT_EQ(sent(0).size(), 1u);
  EXPECT_EQ(commit(0, 1), korva::ApiCanIntError);
}

TEST_F(CanFdOut, TheTransmitterBelongsToItsOwnerUntilTheOwnerGoes) {
  ASSERT_EQ(configure(owner_, 0), korva::ApiSuccess);
  ASSERT_EQ(configure(owner_, 1), korva::ApiSuccess);
  EXPECT_EQ(configure(other_, 2), korva::ApiNotOwner);
  EXPECT_EQ(start(0, other_), korva::ApiNotOwner);
  ASSERT_EQ(start(0), korva::ApiSuccess);
  ASSERT_EQ(start(1), korva::ApiSuccess);
  EXPECT_EQ(commit(0, 1, other_), korva::ApiNotOwner);
  EXPECT_EQ(space(0, other_), std::uint64_t{1} << 31 | korva::ApiNotOwner);
  EXPECT_EQ(op(other_, korva::KORVA_ASYNC_CAN_TX_STOP, 0), korva::ApiNotOwner);
  // Anyone may read the configuration.
  const t_ioctl_data config =
      send_record(other_, korva::KORVA_ASYNC_GET_TX_MEMORY_CONFIGURATION, BoardFixture::record(5, {0, 0, 0, 0, 1}));
  EXPECT_EQ(config.result(), korva::ApiSuccess);
  EXPECT_EQ(config.u64(8), ring(1));
  EXPECT_EQ(config.u32(16), 80u);
  EXPECT_EQ(config.u32(20), kFrames);
  // A stop of one buffer makes the transmitter configurable again while
  // the other one keeps sending.
  ASSERT_EQ(op(owner_, korva::KORVA_ASYNC_CAN_TX_STOP, 0), korva::ApiSuccess);
  EXPECT_EQ(configure(owner_, 2), korva::ApiSuccess);
  put(1, 0, 3);
  EXPECT_EQ(commit(1, 1), korva::ApiSuccess);
  EXPECT_EQ(sent(1).size(), 1u);
  // The owner's last handle goes: buffer 1 is stopped, every buffer
  // forgotten, and the other process may take the transmitter.
  board_.close(owner_);
  owner_ = board_.open(kOwner);
  EXPECT_EQ(bars_->bar1.commands.back(), (std::pair<std::uint32_t, std::uint32_t>{1, 0x104}));
  EXPECT_EQ(pio_->users[1], nullptr);
  EXPECT_EQ(configure(other_, 3), korva::ApiSuccess);
  EXPECT_EQ(configure(owner_, 3), korva::ApiNotOwner);
  const t_ioctl_data forgotten =
      send_record(other_, korva::KORVA_ASYNC_GET_TX_MEMORY_CONFIGURATION, BoardFixture::record(5, {0, 0, 0, 0, 1}));
  EXPECT_EQ(forgotten.u64(8), 0u);
  board_.close(other_);
  other_ = board_.open(kOther);
}

}  // namespace
