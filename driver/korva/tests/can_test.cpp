// The CAN back end of "async#0" through the device's queue, over the model
// of the SPI master and its four MCP2515 controllers in BAR 1: the SPI
// operation word, the transmit buffer's encoding of identifiers, the
// refusals that leave the bus alone, the mode switches with their retries
// and budgets, and the recovery of a controller that cannot stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board_fixture.h"
#include "korva/korva_async_dma.h"
#include "korva/korva_can.h"
#include "korva/korva_results.h"
#include "plat/memory.h"

namespace {

using korva::t_ioctl_data;
using korva_test::BoardFixture;
using pcisim::CanSpiMaster;

constexpr kos::ProcessId kCanOwner = 1;

class Can : public testing::Test {
 protected:
  void SetUp() override {
    board_.with_async_context = true;
    board_.start();
    file_ = board_.open(kCanOwner);
  }
  std::uint32_t send(std::uint32_t code, const t_ioctl_data& record, t_ioctl_data* answer = nullptr) {
    const BoardFixture::Answer a = board_.request(file_, code, record);
    EXPECT_EQ(a.status, kos::STATUS_SUCCESS) << korva::ioctl_name(code);
    if (answer) *answer = a.record;
    return a.record.result();
  }
  std::uint32_t channels(std::uint32_t count) {
    return send(korva::KORVA_ASYNC_SET_BACKEND_CAN, BoardFixture::record(5, {count, 0}));
  }
  std::uint32_t configure(std::uint8_t channel, std::uint8_t listen_only = 0, std::uint8_t loopback = 1,
                          std::uint8_t counter = 1) {
    t_ioctl_data r = BoardFixture::record(13, {0});
    r.bytes[12] = channel;
    r.bytes[13] = 0x01;  // CNF1..CNF3
    r.bytes[14] = 0xB8;
    r.bytes[15] = 0x05;
    r.bytes[16] = listen_only;
    r.bytes[17] = loopback;
    r.bytes[18] = counter;
    return send(korva::KORVA_ASYNC_CAN_CONFIGURE_CHANNEL, r);
  }
  std::uint32_t start(std::uint32_t channel) {
    return send(korva::KORVA_ASYNC_CAN_START_CHANNEL, BoardFixture::record(5, {channel, 0}));
  }
  std::uint32_t stop(std::uint32_t channel) {
    return send(korva::KORVA_ASYNC_CAN_STOP_CHANNEL, BoardFixture::record(5, {channel, 0}));
  }
  std::uint32_t send_frame(std::uint8_t channel, std::uint32_t id, std::uint8_t flags, std::uint8_t dlc) {
    t_ioctl_data r = BoardFixture::record(15, {0, id});
    r.bytes[16] = flags;
    r.bytes[17] = channel;
    r.bytes[18] = dlc;
    for (int i = 0; i < 8; ++i) r.bytes[19 + i] = static_cast<std::uint8_t>(0xA0 + i);
    return send(korva::KORVA_ASYNC_CAN_SEND_FRAME, r);
  }
  std::uint32_t read_register(std::uint32_t channel, std::uint32_t address, std::uint32_t* value = nullptr) {
    t_ioctl_data a;
    const std::uint32_t rc =
        send(korva::KORVA_ASYNC_CAN_MCP2515_READ_REGISTER, BoardFixture::record(5, {channel, address, 0}), &a);
    if (value) *value = a.u32(8);
    return rc;
  }
  std::uint32_t write_register(std::uint32_t channel, std::uint32_t address, std::uint32_t value) {
    return send(korva::KORVA_ASYNC_CAN_MCP2515_WRITE_REGISTER, BoardFixture::record(5, {channel, address, value, 0}));
  }
  CanSpiMaster& model() { return board_.bar1.can; }
  korva::t_can_backend* backend() { return board_.context()->async[0]->can; }
  // The writes to `address` of controller n since `from`.
  int writes_to(std::uint32_t n, std::uint8_t address, std::size_t from = 0) {
    int count = 0;
    for (std::size_t i = from; i < model().writeCount(); ++i) {
      const CanSpiMaster::Write w = model().writeAt(i);
      if (w.controller == n && w.address == address) ++count;
    }
    return count;
  }

  BoardFixture board_;
  kos::File* file_ = nullptr;
};

TEST_F(Can, EveryRegisterAccessIsOneSpiOperationOnTheSelectedController) {
  ASSERT_EQ(channels(4), korva::ApiSuccess);
  for (std::uint32_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(write_register(n, 0x2A, 0x1C5), korva::ApiSuccess);
    // Write: the value's low byte in the data register, then address << 8,
    // instruction 3 and the controller's select bit.
    EXPECT_EQ(model().lastOperationWord(), 0x2A03u | 1u << (15 + n));
    EXPECT_EQ(model().read32(CanSpiMaster::kData), 0xC5u);
    EXPECT_EQ(model().reg(n, 0x2A), 0xC5);
    std::uint32_t value = 0;
    ASSERT_EQ(read_register(n, 0x2A, &value), korva::ApiSuccess);
    EXPECT_EQ(model().lastOperationWord(), 0x2A01u | 1u << (15 + n));
    EXPECT_EQ(value, 0xC5u);
  }
  EXPECT_EQ(model().operations(0), 2u);
}

TEST_F(Can, TheTransmitBufferCarriesIdentifierLengthAndData) {
  ASSERT_EQ(channels(2), korva::ApiSuccess);
  ASSERT_EQ(configure(1), korva::ApiSuccess);
  struct Case {
    std::uint32_t id;
    std::uint8_t flags, dlc;
    std::uint8_t sidh, sidl, eid8, eid0;
  } cases[] = {
      {0x123, 0, 2, 0x24, 0x60, 0, 0}, {0x12345678, 1, 8, 0x91, 0xA8, 0x56, 0x78},
      {0x7FF, 0, 0, 0xFF, 0xE0, 0, 0}, {0x1FFFFFFF, 1, 1, 0xFF, 0xEB, 0xFF, 0xFF},
      {0x555, 2, 3, 0xAA, 0xA0, 0, 0},  // a remote request
  };
  std::vector<pcisim::CanSentFrame> sent;
  model().setFrameSink([&](const pcisim::CanSentFrame& f) { sent.push_back(f); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    model().setReg(1, 0x33, 0);
    model().setReg(1, 0x34, 0);
    ASSERT_EQ(send_frame(1, c.id, c.flags, c.dlc), korva::ApiSuccess);
    EXPECT_EQ(model().reg(1, 0x31), c.sidh);
    EXPECT_EQ(model().reg(1, 0x32), c.sidl);
    EXPECT_EQ(model().reg(1, 0x33), c.eid8);
    EXPECT_EQ(model().reg(1, 0x34), c.eid0);
    EXPECT_EQ(model().reg(1, 0x35), c.dlc | (c.flags & 2 ? 0x40 : 0));
    for (int i = 0; i < c.dlc; ++i) EXPECT_EQ(model().reg(1, 0x36 + i), 0xA0 + i);
    EXPECT_EQ(model().reg(1, 0x30) & 0x08, 0);  // sent in loop-back mode
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().identifier, c.flags & 1 ? c.id & 0x1FFFFFFF : c.id);
    EXPECT_EQ(sent.back().extended, (c.flags & 1) != 0);
    EXPECT_EQ(sent.back().remote, (c.flags & 2) != 0);
    EXPECT_EQ(sent.back().controller, 1u);
  }
  EXPECT_EQ(sent.size(), 5u);
}

TEST_F(Can, RefusedRequestsLeaveTheBusAlone) {
  ASSERT_EQ(channels(2), korva::ApiSuccess);
  ASSERT_EQ(configure(0), korva::ApiSuccess);
  const std::size_t writes = model().writeCount();
  const std::uint32_t ops = model().operations(0) + model().operations(2);
  EXPECT_EQ(send_frame(0, 0x123, 0, 9), korva::ApiCANBadDLC);
  EXPECT_EQ(read_register(0, 0x80), korva::ApiCANBadMCP2515Address);
  EXPECT_EQ(write_register(0, 0xFF, 1), korva::ApiCANBadMCP2515Address);
  EXPECT_TRUE(board_.trace.has("MCP2515 #0: bad register address: 0x80"));
  // Two channels in use: channel 2 answers 774 for every operation.
  EXPECT_EQ(configure(2), korva::ApiCANBadChannel);
  EXPECT_EQ(send(korva::KORVA_ASYNC_CAN_GET_CHANNEL_CONFIGURATION, BoardFixture::record(13, {0, 2})),
            korva::ApiCANBadChannel);
  EXPECT_EQ(start(2), korva::ApiCANBadChannel);
  EXPECT_EQ(stop(2), korva::ApiCANBadChannel);
  EXPECT_EQ(send_frame(2, 0x123, 0, 1), korva::ApiCANBadChannel);
  EXPECT_EQ(read_register(2, 0x0E), korva::ApiCANBadChannel);
  EXPECT_EQ(write_register(2, 0x2A, 1), korva::ApiCANBadChannel);
  EXPECT_TRUE(board_.trace.has("invalid CAN channel: 2 (#configured channels: 2)"));
  EXPECT_EQ(channels(5), korva::ApiCANBadChannel);
  EXPECT_TRUE(board_.trace.has("set #channels to 5: only have 4 channels"));
  EXPECT_EQ(backend()->configured, 2u);
  EXPECT_EQ(model().writeCount(), writes);
  EXPECT_EQ(model().operations(0) + model().operations(2), ops);
  // A frame still waiting in the transmit buffer: 802 and nothing written.
  model().setReg(0, 0x30, 0x08);
  EXPECT_EQ(send_frame(0, 0x123, 0, 1), korva::ApiCANSendTimeout);
  EXPECT_EQ(model().writeCount(), writes);
  EXPECT_TRUE(board_.trace.has("MCP2515 #0: cannot send: transmission timed out"));
}

TEST_F(Can, ControllerStatesGateTheOperations) {
  ASSERT_EQ(channels(1), korva::ApiSuccess);
  EXPECT_EQ(start(0), korva::ApiCANBadState);  // never configured
  EXPECT_TRUE(board_.trace.has("MCP2515 #0: not yet configured"));
  EXPECT_EQ(send_frame(0, 0x1, 0, 0), korva::ApiCANBadState);
  EXPECT_EQ(send(korva::KORVA_ASYNC_CAN_GET_CHANNEL_CONFIGURATION, BoardFixture::record(13, {0, 0})),
            korva::ApiCANBadState);
  ASSERT_EQ(configure(0, 0, 1, 2), korva::ApiSuccess);
  t_ioctl_data a;
  ASSERT_EQ(send(korva::KORVA_ASYNC_CAN_GET_CHANNEL_CONFIGURATION, BoardFixture::record(13, {0, 0}), &a),
            korva::ApiSuccess);
  EXPECT_EQ(a.bytes[13], 0x01);
  EXPECT_EQ(a.bytes[14], 0xB8);
  EXPECT_EQ(a.bytes[15], 0x05);
  EXPECT_EQ(a.bytes[16], 0);
  EXPECT_EQ(a.bytes[17], 1);
  EXPECT_EQ(a.bytes[18], 2);
  EXPECT_EQ(model().reg(0, 0x60), 0x64);
  EXPECT_EQ(model().reg(0, 0x70), 0x60);
  EXPECT_EQ(model().reg(0, 0x2A), 0x01);
  ASSERT_EQ(start(0), korva::ApiSuccess);
  EXPECT_EQ(model().read32(CanSpiMaster::kControl), 1u | 2u << 8);  // enabled, counter 2
  EXPECT_EQ(model().reg(0, 0x0E) >> 5, 2);                          // loop-back
  EXPECT_EQ(model().reg(0, 0x2B), 0x80);
  EXPECT_EQ(model().reg(0, 0x0C), 0x0F);
  EXPECT_EQ(start(0), korva::ApiCANChannelAlreadyRunning);
  EXPECT_EQ(configure(0), korva::ApiCANChannelAlreadyRunning);
  // The controller itself refuses a configuration while it receives.
  EXPECT_EQ(korva::mcp_configure(&backend()->channels[0].mcp, backend()->channels[0].mcp.bit_timing, 0, 0),
            korva::ApiCANBadState);
  EXPECT_TRUE(board_.trace.has("MCP2515 #0: cannot configure - bad state: receiving"));
  ASSERT_EQ(stop(0), korva::ApiSuccess);
  EXPECT_EQ(model().read32(CanSpiMaster::kControl), 2u << 8);
  EXPECT_EQ(model().reg(0, 0x0E) >> 5, 4);  // left in configuration mode
  EXPECT_EQ(stop(0), korva::ApiSuccess);    // not running: nothing to do
}

TEST_F(Can, TheFirstSendOnANeverStartedChannelSwitchesToTheOperatingModeOnce) {
  ASSERT_EQ(channels(4), korva::ApiSuccess);
  struct Case {
    std::uint8_t channel, listen_only, loopback, mode;
  } cases[] = {{0, 1, 1, 3}, {1, 0, 1, 2}, {2, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    ASSERT_EQ(configure(c.channel, c.listen_only, c.loopback), korva::ApiSuccess);
    const std::size_t before = model().writeCount();
    ASSERT_EQ(send_frame(c.channel, 0x100, 4, 1), korva::ApiSuccess);
    EXPECT_EQ(writes_to(c.channel, 0x0F, before), 1);
    EXPECT_EQ(model().reg(c.channel, 0x0F), c.mode << 5 | 8);  // single shot asked by the frame
    EXPECT_EQ(backend()->channels[c.channel].mcp.state, korva::MCP_IDLE);
    const std::size_t second = model().writeCount();
    model().setReg(c.channel, 0x30, 0);  // a listen-only controller does not send
    ASSERT_EQ(send_frame(c.channel, 0x100, 0, 1), korva::ApiSuccess);
    EXPECT_EQ(writes_to(c.channel, 0x0F, second), 0);
  }
}

TEST_F(Can, AControllerThatNeverReachesAModeIsRetriedThenLeftStopped) {
  ASSERT_EQ(channels(2), korva::ApiSuccess);
  ASSERT_EQ(configure(1), korva::ApiSuccess);
  model().setKnobs({false, 1u << 1});
  const std::uint64_t stalled = board_.clock.stalledUs();
  const std::size_t before = model().writeCount();
  EXPECT_EQ(start(1), korva::ApiCANMCP2515SPITimeout);
  EXPECT_TRUE(board_.trace.has("MCP2515 #1: fatal: opmod switch to 2(loopback) failed after 10 retries: giving up"));
  EXPECT_TRUE(board_.trace.has("MCP2515 #1: opmod switch to 2(loopback) failed; retrying"));
  EXPECT_TRUE(board_.trace.has("MCP2515 #1: timeout (15000us) waiting for opmod 2(loopback)"));
  // Stuck in configuration mode: it gets there at once, then ten requests
  // of its operating mode.
  EXPECT_EQ(writes_to(1, 0x0F, before), 1 + 10);
  // 10 attempts of 50 reads, 300 us apart.
  EXPECT_GE(board_.clock.stalledUs() - stalled, 10u * 50u * 300u);
  EXPECT_FALSE(backend()->channels[1].running);
  EXPECT_EQ(model().read32(CanSpiMaster::kControl) & 2u, 0u);
}

TEST_F(Can, AnSpiMasterThatStaysBusyTimesOutWith778) {
  ASSERT_EQ(channels(1), korva::ApiSuccess);
  model().setKnobs({true, 0});
  const std::uint64_t stalled = board_.clock.stalledUs();
  EXPECT_EQ(read_register(0, 0x0E), korva::ApiCANMCP2515SPITimeout);
  EXPECT_TRUE(board_.trace.has("MCP2515 #0: MRF_OPADR timeout"));
  EXPECT_EQ(board_.clock.stalledUs() - stalled, 9999u * 100u);
  EXPECT_EQ(configure(0), korva::ApiCANMCP2515SPITimeout);
  EXPECT_EQ(start(0), korva::ApiCANBadState);
  EXPECT_FALSE(backend()->channels[0].running);
}

TEST_F(Can, AControllerThatCannotStopIsResetAndReconfigured) {
  ASSERT_EQ(channels(1), korva::ApiSuccess);
  ASSERT_EQ(configure(0, 0, 1, 1), korva::ApiSuccess);
  ASSERT_EQ(start(0), korva::ApiSuccess);
  backend()->channels[0].mcp.state = korva::MCP_IDLE;  // lost track of its reception
  const std::size_t before = model().writeCount();
  EXPECT_EQ(stop(0), korva::ApiSuccess);
  EXPECT_TRUE(board_.trace.has("MCP2515 #0: cannot stop receiving - bad state: idle"));
  EXPECT_TRUE(board_.trace.has("CAN #0: controller has been reset and reconfigured"));
  EXPECT_EQ(writes_to(0, 0x2A, before), 1);  // CNF1 written again
  EXPECT_EQ(backend()->channels[0].mcp.state, korva::MCP_CONFIGURED);
  EXPECT_FALSE(backend()->channels[0].running);
  EXPECT_EQ(model().read32(CanSpiMaster::kControl) & 1u, 0u);
  // A controller stuck in its operating mode cannot be recovered: the stop
  // answers the fault and the channel is off the bus all the same.
  ASSERT_EQ(start(0), korva::ApiSuccess);
  model().setKnobs({false, 1u});
  EXPECT_EQ(stop(0), korva::ApiCANMCP2515SPITimeout);
  EXPECT_TRUE(board_.trace.has("MCP2515 #0: pin reset failed"));
  EXPECT_FALSE(backend()->channels[0].running);
  EXPECT_EQ(model().read32(CanSpiMaster::kControl) & 1u, 0u);
}

TEST_F(Can, TheContextsStopAndOwnersEndStopTheChannels) {
  ASSERT_EQ(channels(2), korva::ApiSuccess);
  ASSERT_EQ(configure(0), korva::ApiSuccess);
  ASSERT_EQ(configure(1), korva::ApiSuccess);
  ASSERT_EQ(start(0), korva::ApiSuccess);
  ASSERT_EQ(start(1), korva::ApiSuccess);
  // A stop of the frame context without a session does not reach them.
  EXPECT_EQ(send(korva::KORVA_ASYNC_DMA_STOP, BoardFixture::record(5, {0})), korva::ApiUARTNotRunning);
  EXPECT_TRUE(backend()->channels[1].running);
  void* ring = plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  const auto address = reinterpret_cast<std::uint64_t>(ring);
  ASSERT_EQ(send(korva::KORVA_ASYNC_CONFIGURE_MEMORY,
                 BoardFixture::record(
                     5, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32), 32, 8, 0})),
            korva::ApiSuccess);
  ASSERT_EQ(send(korva::KORVA_ASYNC_DMA_START, BoardFixture::record(5, {0})), korva::ApiSuccess);
  EXPECT_EQ(send(korva::KORVA_ASYNC_DMA_STOP, BoardFixture::record(5, {0})), korva::ApiSuccess);
  EXPECT_FALSE(backend()->channels[0].running);
  EXPECT_FALSE(backend()->channels[1].running);
  // The owner's end resets the controllers.
  ASSERT_EQ(start(0), korva::ApiSuccess);
  ASSERT_EQ(send(korva::KORVA_ASYNC_CONFIGURE_MEMORY,
                 BoardFixture::record(
                     5, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32), 32, 8, 0})),
            korva::ApiSuccess);
  board_.close(file_);
  file_ = board_.open(kCanOwner);
  EXPECT_FALSE(backend()->channels[0].running);
  EXPECT_EQ(backend()->channels[0].mcp.state, korva::MCP_INIT);
  plat::VirtualFree(ring, 0, plat::MEM_RELEASE);
}

}  // namespace
