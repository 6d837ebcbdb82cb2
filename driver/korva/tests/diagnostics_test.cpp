// The diagnostic requests and the board reset: version texts, PCI
// location, log marker, the OS tests and the refused crash.
#include <gtest/gtest.h>

#include <cstring>

#include "board_fixture.h"
#include "korva/korva_ioctl.h"
#include "korva/korva_results.h"
#include "plat/memory.h"

namespace {

using korva::t_ioctl_data;
using korva_test::BoardFixture;

class KorvaDiagnostics : public testing::Test {
 protected:
  void SetUp() override {
    board_.start();
    file_ = board_.open(1);
  }
  BoardFixture::Answer send(std::uint32_t code, const t_ioctl_data& record) {
    return board_.request(file_, code, record);
  }
  BoardFixture board_;
  kos::File* file_ = nullptr;
};

TEST_F(KorvaDiagnostics, VersionTextsFillTheTextField) {
  const struct {
    std::uint32_t code;
    const char* text;
  } cases[] = {{korva::KORVA_GET_VERSION_INFO_API_VERSION, "8.3.1.11034"},
               {korva::KORVA_GET_VERSION_INFO_DESCRIPTION, "VELMARIS KORVA Driver"},
               {korva::KORVA_GET_VERSION_INFO_HG_REV, "11034"},
               {korva::KORVA_GET_VERSION_INFO_DKMS_VERSION, "8.3.1.0"}};
  for (const auto& c : cases) {
    t_ioctl_data r = BoardFixture::record(10);
    std::memset(r.bytes + 8, 'x', 24);
    const auto a = send(c.code, r);
    EXPECT_EQ(a.record.result(), korva::ApiSuccess);
    EXPECT_STREQ(reinterpret_cast<const char*>(a.record.bytes + 8), c.text);
    EXPECT_EQ(a.record.bytes[31], 0);  // the rest is zero
  }
  const auto hash = send(korva::KORVA_GET_VERSION_INFO_HG_HASH_SHORT, BoardFixture::record(10));
  const char* text = reinterpret_cast<const char*>(hash.record.bytes + 8);
  EXPECT_EQ(std::strlen(text), 11u);
  EXPECT_EQ(std::strspn(text, "0123456789abcdef"), 11u);
}

TEST_F(KorvaDiagnostics, PciLocationSplitsBusAndAddress) {
  const auto a = send(korva::KORVA_GET_PCI_LOCATION, BoardFixture::record(5));
  EXPECT_EQ(a.record.result(), korva::ApiSuccess);
  EXPECT_EQ(a.record.u32(8), 0x12u);
  EXPECT_EQ(a.record.u32(12), 0x03u);
  EXPECT_EQ(a.record.u32(16), 5u);
  EXPECT_EQ(a.record.u32(20), 1u);
}

TEST_F(KorvaDiagnostics, LogMarkerAndCrash) {
  EXPECT_EQ(send(korva::KORVA_INSERT_LOG_MARKER, BoardFixture::record(5, {42})).record.result(), korva::ApiSuccess);
  EXPECT_TRUE(board_.trace.has("ioctl: ***LOG MARKER***: 42"));
  EXPECT_EQ(send(korva::KORVA_OS_TEST_CRASH, BoardFixture::record(1)).record.result(), korva::ApiUnsupportedFunction);
  EXPECT_FALSE(kos::deviceFailed(board_.device()));
  EXPECT_EQ(send(korva::KORVA_I2C_SET_HANGCHECK_TIMEOUT, BoardFixture::record(5)).record.result(),
            korva::ApiFixmeError);
}

class KorvaUserMemoryTest : public KorvaDiagnostics {
 protected:
  void SetUp() override {
    KorvaDiagnostics::SetUp();
    buffer_ = static_cast<std::uint8_t*>(
        plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE));
  }
  void TearDown() override { plat::VirtualFree(buffer_, 0, plat::MEM_RELEASE); }
  std::uint32_t test(std::uint64_t address, std::uint32_t length, std::uint32_t pattern) {
    return send(korva::KORVA_OS_TEST_USER_MEMORY_ACCESS,
                BoardFixture::record(5, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32),
                                         length, pattern}))
        .record.result();
  }
  std::uint8_t* buffer_ = nullptr;
};

TEST_F(KorvaUserMemoryTest, IncrementsEveryByteWhenAllMatchThePattern) {
  std::memset(buffer_, 0xFF, 16);
  EXPECT_EQ(test(reinterpret_cast<std::uint64_t>(buffer_), 16, 0xFF), korva::ApiSuccess);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(buffer_[i], 0x00) << i;
  EXPECT_EQ(buffer_[16], 0x00);  // past the range: untouched zero page
}

TEST_F(KorvaUserMemoryTest, ADifferentByteLeavesTheBufferUnchanged) {
  std::memset(buffer_, 0xFF, 16);
  buffer_[9] = 0x00;
  EXPECT_EQ(test(reinterpret_cast<std::uint64_t>(buffer_), 16, 0xFF), korva::ApiFailed);
  EXPECT_TRUE(board_.trace.has("t_os_test_user_memory_access(): [9]==0x0 != 0xff"));
  EXPECT_EQ(buffer_[0], 0xFF);
  EXPECT_EQ(buffer_[9], 0x00);
}

TEST_F(KorvaUserMemoryTest, MemoryThatCannotBeLockedAnswers772) {
  std::uint8_t stack[16] = {};
  EXPECT_EQ(test(reinterpret_cast<std::uint64_t>(stack), 16, 0), korva::ApiFixmeError);
  EXPECT_EQ(stack[0], 0);
  EXPECT_EQ(test(reinterpret_cast<std::uint64_t>(buffer_), 0, 0), korva::ApiFixmeError);
}

TEST_F(KorvaDiagnostics, ATimerTestAnswersAfterItsTimerFired) {
  const std::uint64_t before = board_.clock.nowUs();
  EXPECT_EQ(send(korva::KORVA_OS_TEST_WAIT_FOR_TIMER, BoardFixture::record(5, {10})).record.result(),
            korva::ApiSuccess);
  EXPECT_EQ(board_.clock.nowUs() - before, 10000u);
  const long expired = board_.trace.find("os_test: timer expired");
  EXPECT_GE(expired, 0);
  // The predicate ran before the wait and once after the expiry.
  EXPECT_GT(board_.trace.find("os_test: cond-func"), -1);
  EXPECT_EQ(board_.trace.lines.back(), "os_test: cond-func");
}

TEST_F(KorvaDiagnostics, AnAlertedTimerTestStopsItsTimerAndAnswers784) {
  kos::alertThread(kos::currentThread());
  EXPECT_EQ(send(korva::KORVA_OS_TEST_WAIT_FOR_TIMER, BoardFixture::record(5, {10})).record.result(),
            korva::ApiInterruptedSystemCall);
  EXPECT_FALSE(board_.trace.has("os_test: timer expired"));
  board_.clock.advanceUs(20000);
  EXPECT_FALSE(board_.trace.has("os_test: timer expired"));
  // The next test waits as usual.
  EXPECT_EQ(send(korva::KORVA_OS_TEST_WAIT_FOR_TIMER, BoardFixture::record(5, {1})).record.result(), korva::ApiSuccess);
}

TEST_F(KorvaDiagnostics, TheOtherOsTests) {
  const std::uint64_t stalled = board_.clock.stalledUs();
  EXPECT_EQ(send(korva::KORVA_OS_TEST_UDELAY, BoardFixture::record(5, {250})).record.result(), korva::ApiSuccess);
  EXPECT_EQ(board_.clock.stalledUs() - stalled, 250u);
  EXPECT_TRUE(board_.trace.has("t_os_test_udelay: 250"));
  EXPECT_EQ(send(korva::KORVA_OS_TEST_SPINLOCK_LOCK_UNLOCK, BoardFixture::record(1)).record.result(),
            korva::ApiSuccess);
  EXPECT_EQ(send(korva::KORVA_OS_TEST_MUTEX_LOCK_UNLOCK, BoardFixture::record(1)).record.result(), korva::ApiSuccess);
}

TEST_F(KorvaDiagnostics, AResetIsRefusedWhileAnotherHandleIsOpen) {
  board_.bar1.reset_writes.clear();
  kos::File* second = board_.open(2);
  EXPECT_EQ(send(korva::KORVA_PCI_BOARD_RESET, BoardFixture::record(1)).record.result(), korva::ApiDeviceInUse);
  EXPECT_TRUE(board_.trace.has("board is open multiple (2) times"));
  EXPECT_TRUE(board_.trace.has("board reset failed: device in use"));
  EXPECT_TRUE(board_.bar1.reset_writes.empty());
  board_.close(second);
  const std::uint32_t resets = board_.post_resets;
  EXPECT_EQ(send(korva::KORVA_PCI_BOARD_RESET, BoardFixture::record(1)).record.result(), korva::ApiSuccess);
  EXPECT_EQ(board_.bar1.reset_writes, (std::vector<std::uint32_t>{0x1111}));
  EXPECT_EQ(board_.bar1.read32(0x08) & 0x1111, 0u);
  EXPECT_EQ(board_.post_resets, resets + 1);
}

TEST_F(KorvaDiagnostics, AResetIsRefusedWhileAProcessOwnsAContext) {
  korva::t_owner record;
  static const korva::t_owner_ops ops = {nullptr, nullptr, [](korva::t_owner* o) { korva::owner_release(o); }};
  record.ops = &ops;
  korva::owner_registry_add(&board_.context()->owners, &record);
  {
    kos::ProcessScope p(1);
    korva::owner_claim_or_check(&record);
  }
  EXPECT_EQ(send(korva::KORVA_PCI_BOARD_RESET, BoardFixture::record(1)).record.result(), korva::ApiDeviceInUse);
  EXPECT_TRUE(board_.trace.has("there are owners"));
  {
    kos::ProcessScope p(1);
    korva::owner_release(&record);
  }
  korva::owner_registry_remove(&board_.context()->owners, &record);
}

}  // namespace
