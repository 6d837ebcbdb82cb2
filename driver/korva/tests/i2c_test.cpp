// The I2C master against the model of the FPGA's core: the init sequence,
// bus selection, the byte operations with their poll budgets, and the bus
// owner that keeps one file's transfer together.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "korva/korva_i2c.h"
#include "korva/korva_results.h"

namespace {

using korva_test::BoardFixture;
using korva_test::FakeBar1;

class KorvaI2c : public testing::Test {
 protected:
  void SetUp() override {
    board_.start();
    a_ = board_.open(1);
    b_ = board_.open(2);
  }
  std::uint32_t send(kos::File* file, std::uint32_t code, std::uint32_t word = 0, std::uint32_t* out = nullptr) {
    const auto answer = board_.request(file, code, BoardFixture::record(5, {word}));
    EXPECT_EQ(answer.status, kos::STATUS_SUCCESS);
    if (out) *out = answer.record.u32(8);
    return answer.record.result();
  }
  BoardFixture board_;
  kos::File* a_ = nullptr;
  kos::File* b_ = nullptr;
};

const std::vector<std::uint32_t> kInit = {0x00000, 0x70000, 0x00000, 0x70100, 0x00100,
                                          0x70041, 0x00041, 0x702C0, 0x002C0};

TEST_F(KorvaI2c, EveryD0EntryInitialisesTheCore) {
  EXPECT_EQ(board_.bar1.bridge_commands, kInit);
  board_.bar1.bridge_commands.clear();
  ASSERT_EQ(kos::d0Exit(board_.device()), kos::STATUS_SUCCESS);
  ASSERT_EQ(kos::d0Entry(board_.device()), kos::STATUS_SUCCESS);
  EXPECT_EQ(board_.bar1.bridge_commands, kInit);
  EXPECT_TRUE(board_.bar1.control_writes.empty());  // the bus selection is not written again
}

TEST_F(KorvaI2c, SelectsClockSourcesUpTo12) {
  EXPECT_EQ(send(a_, korva::KORVA_I2C_SET_CLOCKSOURCE, 12), korva::ApiSuccess);
  EXPECT_EQ(send(a_, korva::KORVA_I2C_SET_CLOCKSOURCE, 0), korva::ApiSuccess);
  EXPECT_EQ(board_.bar1.control_writes, (std::vector<std::uint32_t>{0x08000000, 0x8000}));
  EXPECT_EQ(send(a_, korva::KORVA_I2C_SET_CLOCKSOURCE, 13), korva::ApiI2CInvalidClocksource);
  EXPECT_EQ(board_.bar1.control_writes.size(), 2u);
  EXPECT_TRUE(board_.trace.has("i2c txn: lock clk: cannot set clocksource (wanted to set to 13)"));
}

TEST_F(KorvaI2c, AWriteAndAReadWithTheirBridgeCommands) {
  board_.bar1.bridge_commands.clear();
  EXPECT_EQ(send(a_, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, 0xA1), korva::ApiSuccess);
  EXPECT_EQ(board_.bar1.bridge_commands, (std::vector<std::uint32_t>{0x703A1, 0x003A1, 0x70490, 0x00490, 0x60400}));
  board_.bar1.bridge_commands.clear();
  std::uint32_t byte = 0;
  board_.bar1.status_reads = 0;
  EXPECT_EQ(send(a_, korva::KORVA_I2C_READBYTE_NOSTARTSTOP, 0, &byte), korva::ApiSuccess);
  EXPECT_EQ(byte, 0x5Au);
  EXPECT_EQ(board_.bar1.status_reads, 1u);  // 0x81 at the first poll
  EXPECT_EQ(board_.bar1.bridge_commands, (std::vector<std::uint32_t>{0x70468, 0x00468, 0x60400, 0x00300, 0x60300}));
}

TEST_F(KorvaI2c, FailuresAfterTheirPollBudgets) {
  struct Case {
    const char* name;
    bool FakeBar1::*knob;
    std::uint32_t code;
    std::uint32_t result;
    std::uint32_t status_reads;
    std::uint64_t stalled_us;
  } cases[] = {
      // The transfer ends at the first poll, then 999 reads without acknowledge.
      {"no ack", &FakeBar1::no_ack, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, korva::ApiI2CNoAckSeen, 1000, 10 + 9990},
      // Nine stops, each waited for once.
      {"arbitration", &FakeBar1::arbitration_lost, korva::KORVA_I2C_WRITEBYTE_NOSTARTNOSTOP,
       korva::ApiI2CArbitrationLost, 10, 100},
      {"stuck 0x40", &FakeBar1::stuck_0x40, korva::KORVA_I2C_READBYTE_NOSTARTNOSTOP, korva::ApiI2CTimeout, 200,
       200 * 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board_.bar1.*c.knob = true;
    board_.bar1.status_reads = 0;
    const std::uint64_t stalled = board_.clock.stalledUs();
    EXPECT_EQ(send(a_, c.code, 0x42), c.result);
    EXPECT_EQ(board_.bar1.status_reads, c.status_reads);
    EXPECT_EQ(board_.clock.stalledUs() - stalled, c.stalled_us);
    board_.bar1.*c.knob = false;
  }
  EXPECT_TRUE(board_.trace.has("i2c/wb: sending 9 stop bits to recover from arbitration loss"));
  EXPECT_TRUE(board_.trace.has("i2c start failed: clock None(0), addr 0x42 (0x21+w)"));
  EXPECT_TRUE(board_.trace.has("i2c wb: read nostartnostop: timeout after 200 retries, interval 50 us"));
}

TEST_F(KorvaI2c, AStartHoldsTheBusForItsFileUntilTheStop) {
  ASSERT_EQ(send(a_, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, 0xA0), korva::ApiSuccess);
  const auto commands = board_.bar1.bridge_commands.size();
  EXPECT_EQ(send(b_, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, 0xA2), korva::ApiI2CBusNotOwned);
  EXPECT_EQ(send(b_, korva::KORVA_I2C_WRITEBYTE_NOSTARTNOSTOP, 0x01), korva::ApiI2CBusNotOwned);
  EXPECT_EQ(send(b_, korva::KORVA_I2C_READBYTE_NOSTARTSTOP), korva::ApiI2CBusNotOwned);
  EXPECT_EQ(send(b_, korva::KORVA_I2C_SET_CLOCKSOURCE, 3), korva::ApiI2CBusNotOwned);
  EXPECT_EQ(board_.bar1.bridge_commands.size(), commands);  // nothing of b reached the bus
  EXPECT_EQ(send(a_, korva::KORVA_I2C_WRITEBYTE_NOSTARTNOSTOP, 0x10), korva::ApiSuccess);
  EXPECT_EQ(send(a_, korva::KORVA_I2C_WRITEBYTE_NOSTARTSTOP, 0x20), korva::ApiSuccess);
  EXPECT_EQ(send(b_, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, 0xA2), korva::ApiSuccess);
  // A file that goes mid-transfer frees the bus.
  board_.close(b_);
  EXPECT_EQ(send(a_, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, 0xA0), korva::ApiSuccess);
}

TEST_F(KorvaI2c, AFailedStartDoesNotHoldTheBus) {
  board_.bar1.no_ack = true;
  EXPECT_EQ(send(a_, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, 0xA0), korva::ApiI2CNoAckSeen);
  board_.bar1.no_ack = false;
  EXPECT_EQ(send(b_, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, 0xA2), korva::ApiSuccess);
}

}  // namespace
