// The CAN FD bring-up ("initKorvaCANFD", run through the init-function
// table as the board's init sequence runs it) on recorded BAR1 registers
// whose reset and busy bits clear themselves as the board's do, unless a
// case keeps one stuck: the writes step by step, the 201-read time-out of a
// stuck bit, and failed accesses that drop one channel out of one list only.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "InitFunctionTable.h"
#include "UpdateBoardFixture.h"
#include "korva_test/captured_dev_log.h"

namespace {

using Writes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

constexpr std::uint32_t core(std::uint32_t ch, std::uint32_t offset) { return 0x7000 + 0x1000 * ch + offset; }
constexpr std::uint32_t xcvr(std::uint32_t ch, std::uint32_t offset) { return 0x6300 + 0x20 * ch + offset; }

// Reads answer the stored value without its self-clearing bits (core reset
// bit 0, transceiver reset bit 0, busy bits 16 and 17), except on a stuck
// register; a read-select write starts a read (bit 17 of the access
// register). Reads are counted per register; writes fail by register or by
// register and value.
class CanFdRegisters : public update_test::RegisterEntries {
 public:
  std::int32_t SimDevRegisterRead(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset,
                                  std::uint32_t* value) override {
    const auto limit = readsBeforeFailure.find(offset);
    if (++reads[offset] > (limit == readsBeforeFailure.end() ? reads[offset] : limit->second)) return ApiFailed;
    const std::int32_t rc = RegisterEntries::SimDevRegisterRead(h, bar, offset, value);
    if (rc == ApiSuccess && !stuck.count(offset)) *value &= ~selfClearing(offset);
    return rc;
  }
  std::int32_t SimDevRegisterWrite(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset,
                                   std::uint32_t value) override {
    if (refused.count({offset, value})) return ApiFailed;
    const std::int32_t rc = RegisterEntries::SimDevRegisterWrite(h, bar, offset, value);
    for (std::uint32_t ch = 0; ch < 8; ++ch)
      if (rc == ApiSuccess && offset == xcvr(ch, 0x0C) && (value & 1)) values[xcvr(ch, 0x04)] |= 1u << 17;
    return rc;
  }
  static std::uint32_t selfClearing(std::uint32_t offset) {
    for (std::uint32_t ch = 0; ch < 8; ++ch) {
      if (offset == core(ch, 0x04) || offset == xcvr(ch, 0x08)) return 1;
      if (offset == xcvr(ch, 0x04)) return 0x30000;
    }
    return 0;
  }
  std::map<std::uint32_t, int> reads;
  std::set<std::uint32_t> stuck;
  std::map<std::uint32_t, int> readsBeforeFailure;            // the later reads fail
  std::set<std::pair<std::uint32_t, std::uint32_t>> refused;  // writes of exactly that value fail
};

class InitKorvaCanFdTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    auto entries = std::make_shared<CanFdRegisters>();
    fake = entries.get();
    registers = entries.get();
    sim::installSimulatorDeviceAccess(entries);
  }
  int run(std::uint32_t channels) {
    record().FeatureInfo.Board.MaxChannelCountCANFD = channels;
    const board_init::InitFunction init = board_init::getInitFunc("initKorvaCANFD");
    EXPECT_TRUE(init);
    return init ? init(0) : -1;
  }
  Writes writesTo(std::uint32_t offset) const {
    Writes found;
    for (const auto& w : fake->writes)
      if (w.first == offset) found.push_back(w);
    return found;
  }
  static std::vector<std::string> channelLines(const korva_test::CapturedDevLog& log) {
    std::vector<std::string> lines;
    for (const std::string& text : log.texts())
      if (text.find(" int channel = ") != std::string::npos) lines.push_back(text);
    return lines;
  }

  CanFdRegisters* fake = nullptr;
};

TEST_F(InitKorvaCanFdTest, NoChannelsTouchNothing) {
  EXPECT_EQ(run(0), ERR_NONE);
  EXPECT_TRUE(fake->writes.empty());
  EXPECT_TRUE(fake->reads.empty());
}

// Each step covers every channel before the next step begins.
TEST_F(InitKorvaCanFdTest, WritesComeStepByStep) {
  fake->values[xcvr(0, 0x04)] = 0xA5A50002;  // bit 16 set: it reads clear
  fake->values[xcvr(1, 0x04)] = 0x00000007;
  fake->values[core(0, 0x68)] = 0x00000001;
  fake->values[core(1, 0x68)] = 0x80000000;
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(run(2), ERR_NONE);
  const Writes expected = {
      {0x7004, 1},          {0x6308, 1},          {0x8004, 1},          {0x6328, 1},
      {0x630C, 1},          {0x632C, 1},          {0x6304, 0xA5A40005}, {0x6324, 0x00000005},
      {0x7004, 0x00000002}, {0x7068, 0x00010001}, {0x8004, 0x00000002}, {0x8068, 0x80010000},
  };
  EXPECT_EQ(fake->writes, expected);
  EXPECT_TRUE(channelLines(log).empty());
  EXPECT_TRUE(clock.sleeps.empty()) << "every bit was clear at its first read";
}

// A stuck bit is a time-out after 201 reads and 200 pauses of 1 ms, for its
// channel alone; that channel still gets the steps of the other lists.
TEST_F(InitKorvaCanFdTest, AStuckTransceiverResetTimesOutItsChannelOnly) {
  fake->stuck = {xcvr(2, 0x08)};
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(run(4), ERR_INTERNAL_ERROR);
  EXPECT_EQ(channelLines(log), std::vector<std::string>{"Reached SPI timeout limit while trying to reset "
                                                        "transceiver for channel:  int channel = 2,"});
  EXPECT_EQ(fake->reads[xcvr(2, 0x08)], 201);
  EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>(200, 1));
  for (std::uint32_t ch = 0; ch < 4; ++ch) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(writesTo(xcvr(ch, 0x0C)).size(), 1u) << "read-select";
    EXPECT_EQ(writesTo(xcvr(ch, 0x04)).size(), 1u) << "transceiver setting";
    EXPECT_EQ(writesTo(core(ch, 0x68)).size(), 1u) << "core configuration";
  }
}

// The blocks of a ninth channel would lie in the information block.
TEST_F(InitKorvaCanFdTest, ACountBeyondTheRegisterLayoutTouchesNothing) {
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(run(9), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(fake->writes.empty());
  EXPECT_NE(log.all().find("Condition channels <= kMaxCanFDChannels failed"), std::string::npos) << log.all();
}

TEST_F(InitKorvaCanFdTest, AFailedAccessDropsItsChannelFromThatListOnly) {
  const struct Case {
    const char* name;
    std::set<std::uint32_t> failWrites;
    std::map<std::uint32_t, int> readsBeforeFailure;
    std::set<std::uint32_t> stuck;
    std::set<std::pair<std::uint32_t, std::uint32_t>> refused;
    std::string line;                    // the one channel line
    std::vector<std::uint32_t> written;  // registers the failure does not keep from being written
    std::vector<std::uint32_t> spared;   // registers it keeps from being written (again)
  } cases[] = {
      {"core register 0x68 of channel 0",
       {core(0, 0x68)},
       {},
       {},
       {},
       "Writing to register failed for channel:  int channel = 0,",
       {core(1, 0x68), core(0, 0x04), core(1, 0x04), xcvr(0, 0x04)},
       {}},
      {"core reset of channel 1: no core configuration",
       {core(1, 0x04)},
       {},
       {},
       {},
       "Writing to register failed for channel:  int channel = 1,",
       {xcvr(1, 0x08), xcvr(1, 0x0C), xcvr(1, 0x04), core(0, 0x68)},
       {core(1, 0x68)}},
      {"mode settings of channel 0: register 0x68 still set",
       {},
       {},
       {},
       {{core(0, 0x04), 0x2}},
       "Error while waiting for modifying mode settings register of channel:  int channel = 0,",
       {core(0, 0x68), core(1, 0x68)},
       {}},
      {"transceiver access of channel 0 unreadable after its read wait: nothing guessed written",
       {},
       {{xcvr(0, 0x04), 1}},
       {},
       {},
       "Reading register failed for channel:  int channel = 0,",
       {xcvr(0, 0x0C), xcvr(1, 0x04), core(0, 0x68)},
       {xcvr(0, 0x04)}},
      {"read busy of channel 1 stuck: no transceiver setting",
       {},
       {},
       {xcvr(1, 0x04)},
       {},
       "Reached SPI timeout limit while waiting for ip core to be ready for read operation:  int channel = 1,",
       {xcvr(0, 0x04), core(1, 0x04), core(1, 0x68)},
       {xcvr(1, 0x04)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake->writes.clear();
    fake->values.clear();
    fake->failWrites = c.failWrites;
    fake->reads.clear();
    fake->readsBeforeFailure = c.readsBeforeFailure;
    fake->stuck = c.stuck;
    fake->refused = c.refused;
    korva_test::CapturedDevLog log(LogOnError);
    EXPECT_EQ(run(2), ERR_INTERNAL_ERROR);
    EXPECT_EQ(channelLines(log), std::vector<std::string>{c.line});
    for (std::uint32_t offset : c.written) EXPECT_TRUE(fake->written(offset)) << std::hex << offset;
    for (std::uint32_t offset : c.spared) EXPECT_FALSE(fake->written(offset)) << std::hex << offset;
  }
}

}  // namespace
