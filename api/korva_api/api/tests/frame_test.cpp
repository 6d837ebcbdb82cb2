// The export frames, driven in-process with doubles behind the internal
// table: copy rules, deprecated exports, the exception barrier, null
// pointers, the locked flag and the lock-free polling commands.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <stdexcept>
#include <thread>

#include "ApiErrorCodes.h"
#include "CommandCodes.h"
#include "korva_core/ApiLocks.h"
#include "korva_core/BoardGates.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "vmpxi_api.h"

namespace {
// Each test starts with every seam empty and leaves them so.
class FrameTest : public ::testing::Test {
 protected:
  // The board gates open, as the driver's start leaves them.
  void SetUp() override {
    korva_seams::clearAllSeams();
    korva_api::openAllBoards();
  }
  void TearDown() override {
    // Retiring the gates here mirrors the opening in SetUp, so a test that needs open gates must
    // use this fixture.
    korva_api::retireAllBoards();
    korva_seams::clearAllSeams();
    // TheLockedFlagFollowsTheLockDecision sets this flag, and
    // BufferFreeBeforeTheStartIsAnInternalException needs it false, so it is cleared here whatever
    // order the tests run in.
    korva_core::setDriverStarted(false);
  }
};

// Set g_value and g_result before calling an export whose seam holds answerValue.
std::string g_value;  // what the get double answers
int g_result = 0;

// The text is filled in even when g_result is an error, which lets a test check that copying out
// does not depend on the result.
int answerValue(const std::string&, const std::string&, std::string& value) {
  value = g_value;
  return g_result;
}

// No seam is refilled after SetUp emptied them, so these calls meet empty seams.
TEST_F(FrameTest, UnbuiltServicesAnswerNotImplemented) {
  int32_t v = 5;
  char buffer[16] = "x";
  EXPECT_EQ(VeMaGetParam_i32(0, CMD_OPEN_BOARD, &v), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(VeMaSetParamStruct_str(const_cast<char*>("BoardId0/AI0"), const_cast<char*>("Range"), buffer),
            ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(VeMaOpenCAN(0), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(VeMaOpenDmaUart(0), ERR_FUNCTION_NOT_IMPLEMENTED);
}

TEST_F(FrameTest, GetCopiesOutOnlyWhatFits) {
  korva_seams::getParamStruct_str.refill(&answerValue);
  korva_seams::getParamXML_str.refill(&answerValue);
  g_value = "abc";
  // A result other than 0 shows two things at once: the implementation's own result reaches the
  // caller, and the text is copied out although the result is an error.
  g_result = -5;
  // "abc" needs 4 bytes with its terminator. Size 3 is therefore one short: the buffer error
  // replaces the -5 and "old" stays whole, with no cut-off text. Size 4 is the exact fit.
  struct Case {
    uint32_t size;
    int expected;
    const char* buffer;
  } cases[] = {{0, ERROR_BUFFER_TOO_SMALL, "old"}, {3, ERROR_BUFFER_TOO_SMALL, "old"}, {4, -5, "abc"}, {16, -5, "abc"}};
  for (auto get :
       {&VeMaGetParamStruct_str, reinterpret_cast<decltype(&VeMaGetParamStruct_str)>(&VeMaGetParamXML_str)}) {
    for (const auto& c : cases) {
      char buffer[16] = "old";
      EXPECT_EQ(get("t", "i", buffer, c.size), c.expected) << c.size;
      EXPECT_STREQ(buffer, c.buffer) << c.size;
    }
  }
}

TEST_F(FrameTest, OnlyTheStructGetHandsTheBufferContentInAsInput) {
  // Static, so that the lambda can write it without a capture.
  static std::string seen;
  korva_seams::getParamStruct_str.refill([](const std::string&, const std::string&, std::string& value) {
    seen = value;
    return 0;
  });
  // The XML double passes its value on to the struct seam's double, so both exports record what
  // they were handed in the same variable.
  korva_seams::getParamXML_str.refill([](const std::string& t, const std::string& i, std::string& value) {
    return korva_seams::getParamStruct_str(t, i, value);
  });
  char buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};  // no terminator
  // With size 4 the export reads at most 3 characters as input and so hands in "abc". The bound
  // must come from the size, because a search for a terminator would run past the 8 characters of
  // the array.
  VeMaGetParamStruct_str("t", "i", buffer, 4);
  EXPECT_EQ(seen, "abc");
  // The XML value is output only: nothing of the buffer is handed in.
  char xml[6] = {'x', 0, 'y', 0, 0, 0};
  // The variable still holds "abc" from the struct get, so the check below also proves that this
  // call reached the double.
  VeMaGetParamXML_str(const_cast<char*>("t"), const_cast<char*>("i"), xml, 4);
  EXPECT_EQ(seen, "");
}

TEST_F(FrameTest, ExFormWithoutBufferReturnsTheResultAndWritesNothing) {
  korva_seams::getParamStructEx_str.refill(
      [](const std::string&, const std::string&, const std::string&, std::string& value) {
        value = "long answer";
        return -7;
      });
  // A null buffer of size 0 is accepted here and the -7 comes through, whereas
  // VeMaGetParamStruct_str refuses a null buffer passed with size 2 (NullPointersAreRefused).
  EXPECT_EQ(VeMaGetParamStructEx_str("t", "c", "a", nullptr, 0), -7);
  char small[4] = "old";
  // The answer needs 12 bytes with its terminator. Once a buffer is given, the size error takes
  // the place of the -7.
  EXPECT_EQ(VeMaGetParamStructEx_str("t", "c", "a", small, 4), ERROR_BUFFER_TOO_SMALL);
  EXPECT_STREQ(small, "old");
}

TEST_F(FrameTest, DeprecatedExports) {
  EXPECT_EQ(VeMaGetChannelPropCAN(), ERR_FUNCTION_DEPRECATED);
  EXPECT_EQ(VeMaSetChannelPropCAN(), ERR_FUNCTION_DEPRECATED);
  EXPECT_EQ(VeMaGetChannelPropDmaUart(), ERR_FUNCTION_DEPRECATED);
  EXPECT_EQ(VeMaSetChannelPropDmaUart(), ERR_FUNCTION_DEPRECATED);
  EXPECT_EQ(VeMaReadCANRawFrame(0, nullptr, nullptr), ERR_FUNCTION_DEPRECATED);
  EXPECT_EQ(VeMaReadCANRawFrameEx(0, nullptr, 5, nullptr), ERR_FUNCTION_DEPRECATED);

  static int readResult;
  korva_seams::readCAN.refill([](int, BOARD_CAN_FRAME*, int, int32_t*) { return readResult; });
  korva_seams::readCANEx.refill([](int, BOARD_CAN_FD_FRAME*, int, int32_t*) { return readResult; });
  for (int r : {0, 5, -3}) {
    readResult = r;
    // Only a plain success turns into the warning. 5 and -3 pass through unchanged, so the
    // deprecation never hides a real result.
    int expected = r == 0 ? WARNING_FUNCTION_DEPRECATED : r;
    EXPECT_EQ(VeMaReadCAN(0, nullptr, 0, nullptr), expected);
    EXPECT_EQ(VeMaReadCANEx(0, nullptr, 0, nullptr), expected);
  }
}

// With noreturn, the doubles below can end in fail() without a return statement. They spell out
// "-> int" because a body without a return would be deduced as void.
[[noreturn]] void fail() { throw std::runtime_error("injected"); }

TEST_F(FrameTest, NothingThrownEverLeavesAnExport) {
  korva_seams::getParam_i32.refill([](int, int, int32_t*) -> int { fail(); });
  korva_seams::setParam_i64.refill([](int, int, int64_t, bool) -> int { fail(); });
  korva_seams::getParamStruct_strLEN.refill([](const std::string&, const std::string&, int32_t*) -> int { fail(); });
  korva_seams::setParamXML_str.refill(
      [](const std::string&, const std::string&, const std::string&) -> int { fail(); });
  korva_seams::errorCntCAN.refill([](int, int, int32_t*) -> int { fail(); });
  korva_seams::readCAN.refill([](int, BOARD_CAN_FRAME*, int, int32_t*) -> int { fail(); });
  korva_seams::startDmaUart.refill([](int, int) -> int { fail(); });
  korva_seams::writeDmaUart.refill([](int, int, const BOARD_UART_FRAME*, uint32_t, int32_t*) -> int { fail(); });
  int32_t v = 0, len = 0;
  char text[] = "x";
  // A real record is needed: a null pointer would be refused with ERR_PARAM_INVALID before the
  // throwing double is reached.
  BOARD_UART_FRAME record{};
  EXPECT_EQ(VeMaGetParam_i32(0, CMD_OPEN_BOARD, &v), ERR_INTERNAL_EXCEPTION);
  EXPECT_EQ(VeMaSetParam_i64(0, CMD_OPEN_BOARD, 1), ERR_INTERNAL_EXCEPTION);
  EXPECT_EQ(VeMaGetParamStruct_strLEN("t", "i", &len), ERR_INTERNAL_EXCEPTION);
  EXPECT_EQ(VeMaSetParamXML_str(text, text, text), ERR_INTERNAL_EXCEPTION);
  EXPECT_EQ(VeMaErrorCntCAN(0, 0, &v), ERR_INTERNAL_EXCEPTION);
  EXPECT_EQ(VeMaReadCAN(0, nullptr, 1, &v), ERR_INTERNAL_EXCEPTION);
  EXPECT_EQ(VeMaStartDmaUart(0, 0), ERR_INTERNAL_EXCEPTION);
  EXPECT_EQ(VeMaWriteDmaUart(0, &record.Data, 1, &v), ERR_INTERNAL_EXCEPTION);
  // The locks were released on the way out.
  EXPECT_TRUE(korva_api::apiMutex().try_lock());
  // A successful try_lock takes the mutex, so it is given back at once and does not stay locked
  // for later tests.
  korva_api::apiMutex().unlock();
  EXPECT_TRUE(korva_api::canReadMutex().try_lock());
  korva_api::canReadMutex().unlock();
}

// The seams are empty here, so ERR_PARAM_INVALID instead of ERR_FUNCTION_NOT_IMPLEMENTED shows
// that the pointers are checked before the seam is called.
TEST_F(FrameTest, NullPointersAreRefused) {
  char text[] = "x";
  EXPECT_EQ(VeMaGetParam_i32(0, CMD_OPEN_BOARD, nullptr), ERR_PARAM_INVALID);
  EXPECT_EQ(VeMaGetParam_i64(0, CMD_OPEN_BOARD, nullptr), ERR_PARAM_INVALID);
  EXPECT_EQ(VeMaGetParamStruct_str(nullptr, "i", text, 2), ERR_PARAM_INVALID);
  EXPECT_EQ(VeMaGetParamStruct_str("t", "i", nullptr, 2), ERR_PARAM_INVALID);
  EXPECT_EQ(VeMaGetParamStruct_strLEN("t", "i", nullptr), ERR_PARAM_INVALID);
  EXPECT_EQ(VeMaGetParamXML_strLEN("t", nullptr, nullptr), ERR_PARAM_INVALID);
  EXPECT_EQ(VeMaSetParamStruct_str(text, text, nullptr), ERR_PARAM_INVALID);
  EXPECT_EQ(VeMaSetParamXML_str(nullptr, text, text), ERR_PARAM_INVALID);
  EXPECT_EQ(VeMaGetParamStructEx_str("t", nullptr, "a", text, 2), ERR_PARAM_INVALID);
  int32_t written = 0;
  EXPECT_EQ(VeMaWriteDmaUart(0, nullptr, 3, &written), ERR_PARAM_INVALID);
  EXPECT_EQ(VeMaDriverInit(nullptr), ERR_PARAM_INVALID);
}

TEST_F(FrameTest, UartWriteHandsOverExactlyTheCallersRecords) {
  static uint32_t seenCount;
  static int seenChannel;
  static uint8_t seenLast;
  korva_seams::writeDmaUart.refill(
      [](int, int channel, const BOARD_UART_FRAME* frames, uint32_t count, int32_t* written) {
        seenChannel = channel;
        seenCount = count;
        seenLast = frames[count - 1].Data;  // ASan catches any read past the records
        *written = static_cast<int32_t>(count);
        return 0;
      });
  // The heap block holds exactly three records, so index 3 would already lie outside it.
  auto records = std::make_unique<BOARD_UART_FRAME[]>(3);
  records[2].Data = 0x7E;
  int32_t written = -1;
  // The export takes the address of the first record's Data byte, but the double receives whole
  // BOARD_UART_FRAME records. The 4 does not arrive as the channel: the double sees channel 0.
  EXPECT_EQ(VeMaWriteDmaUart(4, &records[0].Data, 3, &written), 0);
  EXPECT_EQ(seenCount, 3u);
  EXPECT_EQ(seenChannel, 0);
  EXPECT_EQ(seenLast, 0x7E);
  EXPECT_EQ(written, 3);
  // Reset to -1 so that the 0 expected below must have been written by the refused call.
  written = -1;
  EXPECT_EQ(VeMaWriteDmaUart(4, nullptr, 3, &written), ERR_PARAM_INVALID);
  EXPECT_EQ(written, 0) << "the written count is set on every path";
}

TEST(NeedsApiLock, DecidesOnTheLowSixteenBits) {
  struct Case {
    // 0x10026 has a bit set above the low sixteen. Masked with 0xFFFF it leaves 0x0026, which
    // needs no lock.
    int32_t command;
    bool locks;
  } cases[] = {{CMD_BUFFER_ACT_SAMPLE_POS, false},
               {0x10026, false},
               {CMD_BUFFER_0_ACT_SAMPLE_POS, false},
               {0x0627, true},
               {CMD_CAN_OPEN, false},
               {CMD_UART_STOP, false},
               {CMD_ACQ_STATE, false},
               {CMD_OPEN_BOARD, true},
               {0x0628, true}};
  for (const auto& c : cases) EXPECT_EQ(korva_api::needsApiLock(0, c.command), c.locks) << std::hex << c.command;
}

TEST_F(FrameTest, BufferFreeBeforeTheStartIsAnInternalException) {
  // The started flag decides this test: for a buffer-free command the lock decision itself throws
  // while the flag is false.
  ASSERT_FALSE(korva_core::driverStarted());
  EXPECT_THROW(korva_api::needsApiLock(0, CMD_BUFFER_FREE_NO_SAMPLE), std::runtime_error);
  // The seam is empty, yet the answer is not ERR_FUNCTION_NOT_IMPLEMENTED: the lock decision is
  // made before the seam is called, and inside the exception barrier.
  EXPECT_EQ(VeMaSetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, 1), ERR_INTERNAL_EXCEPTION);
}

TEST_F(FrameTest, TheLockedFlagFollowsTheLockDecision) {
  // Starts at -1, which matches neither flag value, so a double that was never called cannot pass
  // for an answer.
  static std::atomic<int> lastLocked{-1};
  korva_seams::setParam_i32.refill([](int, int, int32_t, bool locked) {
    lastLocked = locked;
    return 0;
  });
  korva_seams::getParam_i64.refill([](int, int, int64_t*, bool locked) {
    lastLocked = locked;
    return 0;
  });
  VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0);
  EXPECT_EQ(lastLocked, 1);
  VeMaSetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, 0);
  EXPECT_EQ(lastLocked, 0);
  int64_t v = 0;
  VeMaGetParam_i64(0, CMD_BUFFER_0_WAIT_AVAIL_NO_SAMPLE, &v);
  EXPECT_EQ(lastLocked, 0);

  // A registered background measurement makes the buffer-free command lock.
  korva_core::setDriverStarted(true);
  // Only board 3 counts as registered, so the two calls below show that the decision is made per
  // board: 3 locks and 2 does not.
  korva_seams::backgroundMeasurementRegistered.refill([](int board) { return board == 3; });
  VeMaSetParam_i32(3, CMD_BUFFER_FREE_NO_SAMPLE, 0);
  EXPECT_EQ(lastLocked, 1);
  VeMaSetParam_i32(2, CMD_BUFFER_0_FREE_NO_SAMPLE, 0);
  EXPECT_EQ(lastLocked, 0);

  // While a board's objects go or are made (its gate retired) its polls
  // wait for the lock; the other boards' do not.
  {
    // The retirement lasts as long as this object. Its end at the closing brace opens the gate
    // again, which the last call of the test checks.
    const korva_api::BoardRetirement retirement(2);
    VeMaSetParam_i32(2, CMD_BUFFER_0_FREE_NO_SAMPLE, 0);
    EXPECT_EQ(lastLocked, 1);
    VeMaGetParam_i64(2, CMD_BUFFER_0_WAIT_AVAIL_NO_SAMPLE, &v);
    EXPECT_EQ(lastLocked, 1);
    VeMaSetParam_i32(1, CMD_BUFFER_0_FREE_NO_SAMPLE, 0);
    EXPECT_EQ(lastLocked, 0);
  }
  VeMaSetParam_i32(2, CMD_BUFFER_0_FREE_NO_SAMPLE, 0);
  EXPECT_EQ(lastLocked, 0);
}

// A string call holds apiMutex inside its implementation until released;
// polling commands on another thread must not wait for it.
std::mutex gateMutex;
std::condition_variable gateChanged;
// Both flags are plain bools guarded by gateMutex: the double sets inside, the test sets release.
bool inside = false, release = false;

TEST_F(FrameTest, PollingCommandsRunBesideAHeldApiLock) {
  korva_seams::setParamStruct_str.refill([](const std::string&, const std::string&, const std::string&) {
    std::unique_lock lock(gateMutex);
    inside = true;
    gateChanged.notify_all();
    // The wait gives up gateMutex while it sleeps, so the test can set release, but the export's
    // apiMutex stays held. The predicate also covers wake-ups that come without a release.
    gateChanged.wait(lock, [] { return release; });
    return 0;
  });
  static std::atomic<int> polls{0};
  korva_seams::getParam_i32.refill([](int, int, int32_t* v) {
    *v = ++polls;
    return 0;
  });
  char text[] = "x";
  std::thread holder([&] { VeMaSetParamStruct_str(text, text, text); });
  {
    std::unique_lock lock(gateMutex);
    // Polling starts only once the double is known to be inside. Earlier polls might run before
    // apiMutex is taken and would prove nothing.
    gateChanged.wait(lock, [] { return inside; });
  }
  // A command here that did wait for apiMutex would hang the test instead of failing it, because
  // release is set further down.
  for (int command :
       {CMD_BUFFER_AVAIL_NO_SAMPLE, CMD_BUFFER_ACT_SAMPLE_POS, CMD_ACQ_STATE, CMD_BUFFER_0_WAIT_AVAIL_NO_SAMPLE}) {
    int32_t v = 0;
    EXPECT_EQ(VeMaGetParam_i32(0, command, &v), 0);
  }
  EXPECT_EQ(polls.load(), 4);
  // A locked command waits until the holder is done.
  auto locked = std::async(std::launch::async, [] {
    int32_t v = 0;
    return VeMaGetParam_i32(0, CMD_OPEN_BOARD, &v);
  });
  // The 50 ms without a result show that the call is blocked. A short time is enough because the
  // double itself returns at once.
  EXPECT_EQ(locked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  {
    std::lock_guard lock(gateMutex);
    // Set under gateMutex so that the change cannot slip in between the double's check of the flag
    // and its going to sleep, which would lose the notification.
    release = true;
  }
  gateChanged.notify_all();
  // Joined before text, which the thread uses by reference, goes out of scope.
  holder.join();
  EXPECT_EQ(locked.get(), 0);
}

}  // namespace
