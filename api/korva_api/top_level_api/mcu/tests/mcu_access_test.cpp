// The boot-loader protocol: what each operation puts on the UART, the
// acknowledge waits, block splitting, and the board kinds the
// description names.
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "mcu_fixture.h"

namespace mcu_test {
namespace {

using mcu_access::kUartByte;
using mcu_access::kUartEmpty;

// A UART whose answers are scripted; when the script is empty it is silent
// for the whole wait. Records the wait of every read.
struct ScriptedUart : mcu_access::IfMCUUartAccess, mcu_access::IfMCUSetBaudrate {
  struct Answer {
    int rc, status;
    std::uint8_t byte;
  };
  std::deque<Answer> answers;
  std::vector<std::uint32_t> waits;
  int rateResult = 0;
  korva_test::ManualWaitClock* clock = nullptr;

  int writeByte(std::uint8_t) override { return 0; }
  int readByte(std::uint8_t& byte, std::uint32_t waitMs, int& status) override {
    waits.push_back(waitMs);
    if (answers.empty()) {
      clock->now += std::int64_t{waitMs} * 1000000;
      status = kUartEmpty;
      return waitMs == 0 ? 0 : ERR_INTERNAL_ERROR;
    }
    const Answer a = answers.front();
    answers.pop_front();
    status = a.status;
    byte = a.byte;
    return a.rc;
  }
  int setBaudrate(std::uint32_t) override { return rateResult; }
};

using McuAccessTest = McuBoardFixture;

TEST_F(McuAccessTest, AcknowledgeWaitsPollInTenthsAndStopAtARefusal) {
  struct Case {
    const char* name;
    std::uint32_t timeout;
    std::deque<ScriptedUart::Answer> answers;
    int result;
    std::uint32_t wait;      // of every read
    std::int64_t elapsedMs;  // at the end
  };
  const Case cases[] = {
      {"500 ms of silence", 500, {}, ERR_INTERNAL_ERROR, 50, 500},
      {"60 s of silence", 60000, {}, ERR_INTERNAL_ERROR, 6000, 60000},
      {"5 ms of silence", 5, {}, ERR_INTERNAL_ERROR, 5, 5},
      {"noise, then the acknowledge", 500, {{0, kUartByte, 0x00}, {0, 3, 0x79}, {0, kUartByte, 0x79}}, ERR_NONE, 50, 0},
      {"a refusal ends the wait", 60000, {{0, kUartByte, 0x1F}}, ERR_INTERNAL_ERROR, 6000, 0},
      {"a failed register read", 500, {{ERR_INTERNAL_ERROR, 0, 0}}, ERR_INTERNAL_ERROR, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto uart = std::make_shared<ScriptedUart>();
    uart->clock = &clock;
    uart->answers = c.answers;
    mcu_access::MCUAccessStm32 access(0, nullptr, uart, uart);
    clock.now = 0;
    EXPECT_EQ(access.waitForAck(c.timeout), c.result);
    for (std::uint32_t w : uart->waits) EXPECT_EQ(w, c.wait);
    EXPECT_EQ(clock.elapsedMs(), c.elapsedMs);
  }
  auto failing = std::make_shared<ScriptedUart>();
  failing->rateResult = ERR_SET_VALUE;
  try {
    mcu_access::MCUAccessStm32 access(0, nullptr, failing, failing);
    ADD_FAILURE() << "constructed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unable to configure communication");
  }
}

TEST_F(McuAccessTest, MemoryOperationsSpeakTheBootLoaderProtocol) {
  describe("MCU_STM32_PTP_TIMING_V3");
  auto access = makeAccess();
  ASSERT_NE(access, nullptr);
  auto* stm32 = dynamic_cast<mcu_access::MCUAccessStm32*>(access.get());
  ASSERT_NE(stm32, nullptr);
  std::vector<std::uint8_t> image(601);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> read;
  struct Case {
    const char* name;
    std::function<int()> call;
    int result;
    std::vector<std::uint8_t> sent;  // empty: checked below
    bool traffic;
  };
  const Case cases[] = {
      {"read 256 bytes",
       [&] { return access->readData(0x08000000, 256, read); },
       ERR_NONE,
       {0x11, 0xEE, 0x08, 0x00, 0x00, 0x00, 0x08, 0xFF, 0x00},
       true},
      {"read 4 bytes at 0x1FFF7800",
       [&] { return access->readData(0x1FFF7800, 4, read); },
       ERR_NONE,
       {0x11, 0xEE, 0x1F, 0xFF, 0x78, 0x00, 0x98, 0x03, 0xFC},
       true},
      // Refused before the command: the boot loader is not left waiting.
      {"read 0 bytes", [&] { return access->readData(0x08000000, 0, read); }, ERR_INTERNAL_ERROR, {}, false},
      {"read 257 bytes", [&] { return access->readData(0x08000000, 257, read); }, ERR_INTERNAL_ERROR, {}, false},
      {"write nothing", [&] { return access->writeData(0x08000000, {}); }, ERR_NONE, {}, false},
      {"block of 257 bytes",
       [&] { return stm32->writeDataBlock(0x08000000, std::vector<std::uint8_t>(257)); },
       ERR_INTERNAL_ERROR,
       {},
       false},
      {"erase", [&] { return access->eraseFlash(); }, ERR_NONE, {0x44, 0xBB, 0xFF, 0xFF, 0x00}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startBootLoader();
    peer->queueOutput({0x55, 0xAA});  // left over: cleared before a read
    for (std::uint32_t i = 0; i < 256; ++i) peer->memory[0x08000000 + i] = static_cast<std::uint8_t>(i ^ 0x5A);
    read.clear();
    EXPECT_EQ(c.call(), c.result);
    if (c.traffic) {
      EXPECT_EQ(peer->received, c.sent);
    } else {
      EXPECT_TRUE(peer->received.empty());
    }
  }
  startBootLoader();
  for (std::uint32_t i = 0; i < 256; ++i) peer->memory[0x08000000 + i] = static_cast<std::uint8_t>(i ^ 0x5A);
  ASSERT_EQ(access->readData(0x08000000, 256, read), ERR_NONE);
  ASSERT_EQ(read.size(), 256u);
  for (std::size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], static_cast<std::uint8_t>(i ^ 0x5A)) << i;
}

TEST_F(McuAccessTest, WritesGoInBlocksOf256OfExactlyTheBytesGiven) {
  describe("MCU_STM32_PTP_CC2");
  auto access = makeAccess();
  ASSERT_NE(access, nullptr);
  struct Case {
    std::size_t size;
    std::vector<std::pair<std::uint32_t, std::size_t>> blocks;  // address, length
  };
  const Case cases[] = {
      {600, {{0x08000000, 256}, {0x08000100, 256}, {0x08000200, 88}}},
      {601, {{0x08000000, 256}, {0x08000100, 256}, {0x08000200, 89}}},
      {1, {{0x08000000, 1}}},
      {3, {{0x08000000, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    startBootLoader();
    peer->writes.clear();
    std::vector<std::uint8_t> image(c.size);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 1);
    EXPECT_EQ(access->writeData(0x08000000, image), ERR_NONE);
    ASSERT_EQ(peer->writes.size(), c.blocks.size());
    std::vector<std::uint8_t> written;
    for (std::size_t b = 0; b < c.blocks.size(); ++b) {
      EXPECT_EQ(peer->writes[b].address, c.blocks[b].first);
      EXPECT_EQ(peer->writes[b].bytes.size(), c.blocks[b].second);
      written.insert(written.end(), peer->writes[b].bytes.begin(), peer->writes[b].bytes.end());
    }
    EXPECT_EQ(written, image);
  }
}

TEST_F(McuAccessTest, RefusedCommandsEndTheirWaitsAtOnce) {
  describe("MCU_STM32_PTP_CC2");
  auto access = makeAccess();
  ASSERT_NE(access, nullptr);
  struct Case {
    const char* name;
    std::uint8_t refused;
    std::function<int()> call;
    int commands;  // opcodes sent
  };
  const Case cases[] = {
      {"Write Memory", 0x31, [&] { return access->writeData(0x08000000, std::vector<std::uint8_t>(8, 1)); }, 5},
      {"Extended Erase", 0x44, [&] { return access->eraseFlash(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startBootLoader();
    peer->refusedCommands = {c.refused};
    clock.now = 0;
    EXPECT_EQ(c.call(), ERR_INTERNAL_ERROR);
    EXPECT_EQ(std::count(peer->received.begin(), peer->received.end(), c.refused), c.commands);
    EXPECT_LT(clock.elapsedMs(), 500) << "no acknowledge wait ran into its time-out";
    EXPECT_TRUE(peer->writes.empty());
    EXPECT_EQ(peer->erases, 0);
  }
}

TEST_F(McuAccessTest, TheDescriptionNamesTheBoardKind) {
  struct Case {
    const char* mcuType;
    bool made;
    std::vector<std::string> rateWrites;  // application framing, at construction
  };
  const Case cases[] = {
      {"MCU_STM32_PTP_TIMING_V3", true, {"1:344=0", "1:344=0"}},
      {"mcu_stm32_ptp_cc2", true, {"2:D0=7", "2:D0=7"}},
      {"Mcu_Stm32_Ptp_Cc2", true, {"2:D0=7", "2:D0=7"}},
      {"MCU_NONE", false, {}},
      {"MCU_STM32_OTHER", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mcuType);
    describe(c.mcuType);
    EXPECT_EQ(makeAccess() != nullptr, c.made);
    EXPECT_EQ(registers.writes, c.rateWrites);
  }
  auto document = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(document->load_string("<BoardProperties><BoardSetup><BaseBoard/></BoardSetup></BoardProperties>"));
  getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(document);
  EXPECT_EQ(makeAccess(), nullptr) << "no McuType";
  EXPECT_EQ(mcu_access::createMCUAccess(129), nullptr);
}

}  // namespace
}  // namespace mcu_test
