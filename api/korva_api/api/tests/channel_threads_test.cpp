// The CAN and DMA-UART exports take their own locks, not the API lock: a
// host reads its CAN frames on one thread while another stops and starts
// the driver, closes and opens the board, or resets it. Each answer is a
// CAN call's own, or what the same export answers for a board that is gone
// or not open; a call that read the board's record, its back ends or its
// simulated device while they were made or freed is a ThreadSanitizer
// report. One simulated KORVA-CAN-4 with its channel 0 looped back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "DocumentCache.h"
#include "api_configuration.h"
#include "korva_test/first_fault.h"
#include "korva_test/plat_root.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

// Named, not anonymous: the unity build joins this file with the other
// thread tests, which have helpers of the same names.
namespace channel_threads {

constexpr int kCycles = 6;

int setText(const std::string& target, const std::string& item, const std::string& value) {
  std::string t = target, i = item, v = value;
  return VeMaSetParamStruct_str(t.data(), i.data(), v.data());
}

std::string canBoardConfiguration() {
  return "<vmpxi_api_config><Configuration><Logger><LogLevel>LogOnError</LogLevel></Logger>"
         "<Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
         "<SimulatedEnclosures><ID0><KEY EncName='01FFFFF0'/></ID0></SimulatedEnclosures><SimulatedBoards>"
         "<ID0><KEY BaseModel='02000007' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
         "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber></ID0>"
         "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";
}

// The answers of a CAN call besides success: the channel's own refusals
// and those of a board that is gone, not open or without the function.
bool channelAnswer(int result) {
  return result <= ERR_NONE || result == ERR_CAN_NOT_OPEN || result == ERR_CAN_NOT_STARTED ||
         result == ERR_BOARD_NOT_FOUND || result == ERR_INVALID_BOARD_NO || result == ERR_BOARD_NOT_OPEN ||
         result == ERR_NOT_SUPPORTED_FUNCTION || result == ERR_UART_NOT_OPEN || result == ERR_UART_NOT_STARTED ||
         result == ERR_INVALID_IOCTL;
}

// A close or reset of this board: every step runs, and the board-specific
// step of the reset, which this family does not have in the library yet,
// says so.
bool takenDown(int result) { return result <= ERR_NONE || result == ERR_FUNCTION_NOT_IMPLEMENTED; }

class ChannelCallsBesideRestarts : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    korva_test::PlatRootFixture::SetUp();
    ASSERT_TRUE(korva_test::writeApiConfiguration(canBoardConfiguration()));
    DocumentCache::CreateInstance(KORVA_LISTING_FOLDER);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(arm());
  }
  void TearDown() override {
    VeMaDriverDeInit();
    korva_test::PlatRootFixture::TearDown();
  }

  // No bus pacing or settle waits: the cycles are many.
  static void start() {
    ASSERT_EQ(setText("driver/api/config/i2c_sim", "limit_speed", "false"), 0);
    ASSERT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
    std::int32_t boards = 0;
    ASSERT_EQ(VeMaDriverInit(&boards), 0);
    ASSERT_EQ(boards, -1);
  }
  static void open() {
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/CAN0", "Loopback", "True"), ERR_NONE);
  }
  // The channels opened and started with the acquisition running, so
  // that frames flow.
  static void arm() {
    ASSERT_EQ(VeMaOpenCAN(0), ERR_NONE);
    ASSERT_EQ(VeMaStartCAN(0, -1), ERR_NONE);
    ASSERT_LE(VeMaSetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  }

  // The reader beside `cycle` run kCycles times; each cycle waits until
  // the reader has read from the started channels again.
  static void race(const std::function<void()>& cycle) {
    korva_test::FirstFault faults;
    std::atomic<int> startedReads{0};
    std::thread reader([&] {
      std::uint8_t byte = 0;
      while (!faults.stopped()) {
        BOARD_CAN_FD_FRAME_NG frames[8] = {};
        BOARD_CAN_FRAME sent = {};
        sent.Id = 0x123;
        int32_t count = -1, written = -1, errors = -1, uartCount = -1;
        const int write = VeMaWriteCAN(0, &sent, 1, &written);
        const int read = VeMaReadCANNg(0, frames, 8, &count);
        const int errorCount = VeMaErrorCntCAN(0, 0, &errors);
        const int uart = VeMaReadDmaUart(0, &byte, 0, &uartCount);
        const std::string answers = "write " + std::to_string(write) + ", read " + std::to_string(read) + "/" +
                                    std::to_string(count) + ", errors " + std::to_string(errorCount) + ", uart " +
                                    std::to_string(uart);
        if (!channelAnswer(write) || !channelAnswer(read) || !channelAnswer(errorCount) || !channelAnswer(uart) ||
            count < 0 || count > 8)
          return faults.report(answers);
        if (read == ERR_NONE) startedReads.fetch_add(1);
      }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int cycles = 0;
    for (; cycles < kCycles && !faults.stopped() && std::chrono::steady_clock::now() < deadline; ++cycles) {
      cycle();
      if (::testing::Test::HasFatalFailure()) break;
      startedReads.store(0);
      while (startedReads.load() < 3 && !faults.stopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
      // A reader that never read again does not count the cycle.
      if (startedReads.load() < 3) break;
    }
    faults.stop();
    reader.join();
    EXPECT_EQ(faults.text(), "");
    EXPECT_EQ(cycles, kCycles);
  }
};

TEST_F(ChannelCallsBesideRestarts, EveryCanCallAnswersWhileTheDriverStopsAndStarts) {
  race([] {
    ASSERT_EQ(VeMaDriverDeInit(), 0);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(arm());
  });
}

TEST_F(ChannelCallsBesideRestarts, EveryCanCallAnswersWhileTheBoardIsClosedAndOpenedAgain) {
  race([] {
    ASSERT_PRED1(takenDown, VeMaSetParam_i32(0, CMD_CLOSE_BOARD, 0));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(arm());
  });
}

TEST_F(ChannelCallsBesideRestarts, EveryCanCallAnswersWhileTheBoardIsResetAndArmedAgain) {
  race([] {
    ASSERT_PRED1(takenDown, VeMaSetParam_i32(0, CMD_RESET_BOARD, 0));
    ASSERT_NO_FATAL_FAILURE(arm());
  });
}

}  // namespace channel_threads
