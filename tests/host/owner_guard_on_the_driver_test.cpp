// Another process on a board whose contexts the library runs, on every
// board model the board driver serves: a legacy 4130 LV and an Avalon
// 43xx ACC-4 acquiring, a CAN FD board with its frame contexts and its
// transmitter running. Each register write of the other process that would
// change what a running context does is refused with 803 and changes
// nothing; its reads are answered; the owner's acquisition or frames go on;
// once the owner let the board go, the other process's writes are taken.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "driver_machine.h"
#include "other_process_on_the_driver.h"
#include "sim_support.h"

namespace korva_host {
namespace {

// A write of the other process: the register's value as read, with `clear`
// cleared and `set` set.
struct GuardedWrite {
  uint32_t bar, offset, clear, set;
};

enum class Runs { Acquisition, Frames };

struct BoardModel {
  const char* name;
  const char* function;
  const char* entry;
  int dev;
  Runs runs;
  std::vector<GuardedWrite> writes;
};

const BoardModel kModels[] = {
    {"Legacy4130Lv",
     kLegacyFunctionA,
     kSlot2Entry,
     2,
     Runs::Acquisition,
     {
         {1, 0x7C, 0x100, 0},        // the acquisition enable off
         {1, 0x7C, 0xFFFFFFFF, 0},   // the whole ADC control word
         {1, 0x80, 0xFFFFFFFF, 0},   // the start counter
         {1, 0x68, 0xFFFFFFFF, 1},   // another clock division
         {1, 0x8C, 0xFFFFFFFF, 0},   // no converter
         {1, 0x08, 0, 0x100},        // an acquisition reset
         {0, 0x100, 0xFFFFFFFF, 0},  // the DMA engines' interrupts off
         {0, 0x000, 0xFFFFFFFF, 0},  // the DMA engines' control
     }},
    {"Avalon43xxAcc",
     kAvalonFunction,
     kAcc43xxEntry,
     2,
     Runs::Acquisition,
     {
         {1, 0x7C, 0x100, 0},        // the acquisition enable off
         {1, 0x7C, 0xFFFFFFFF, 0},   // the whole ADC control word
         {1, 0x80, 0xFFFFFFFF, 0},   // the start counter
         {1, 0x68, 0xFFFFFFFF, 1},   // another clock division
         {1, 0x8C, 0xFFFFFFFF, 0},   // no converter
         {2, 0x08, 0x1, 0},          // sync#0's FIFO: start bit cleared
         {2, 0x0C, 0xFFFFFFFF, 0},   // sync#0's FIFO: the driver's pointer
         {2, 0x108, 0xFFFFFFFF, 0},  // the first PIO's interrupt mask
         {0, 0x50, 0xFFFFFFFF, 0},   // the demultiplexer's enables
         {0, 0x4044, 0, 0x1},        // sync#0's DMA dispatcher: stop
         {1, 0x08, 0, 0x1111},       // a board reset
     }},
    {"AvalonCanFd",
     kAvalonFunction,
     kCanFdEntry,
     4,
     Runs::Frames,
     {
         {2, 0x28, 0x1, 0},               // async#0's FIFO: start bit cleared
         {2, 0x2C, 0xFFFFFFFF, 0},        // async#0's FIFO: the driver's pointer
         {2, 0x118, 0xFFFFFFFF, 0},       // the second PIO's interrupt mask
         {0, 0x50, 0xFFFFFFFF, 0},        // the demultiplexer's enables
         {0, 0x4084, 0, 0x1},             // async#0's DMA dispatcher: stop
         {1, 0x7074, 0xFFFFFFFF, 0x104},  // the CAN FD transmitter's buffer 0: stop
     }},
};

BOARD_CAN_FD_FRAME fdFrame(uint32_t id) {
  BOARD_CAN_FD_FRAME f{};
  f.Id = id;
  f.DataLength = 8;
  for (uint32_t i = 0; i < 8; ++i) f.Data[i] = static_cast<uint8_t>(id + i);
  return f;
}

class OwnerGuardOnTheDriver : public HostTest, public testing::WithParamInterface<BoardModel> {
 protected:
  void startOwner() {
    const BoardModel& m = GetParam();
    writeDriverMachine(root(), driverDevice(m.function, m.entry, m.dev));
    writeConfiguration(kBoardsOnTheDriver);
    const Start s = start();
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(s.boards, 1);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    if (m.runs == Runs::Acquisition) {
      ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
      ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), ERR_NONE);
      ASSERT_LE(buildRingOfBoard0(1000, 4), ERR_NONE);
      ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    } else {
      // The core hands its own frames back as received ones.
      ASSERT_EQ(setText("BoardId0/CANFD0", "TxSelfAcknowledge", "True"), ERR_NONE);
      ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CANFD, 100000), ERR_NONE);
      ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
      ASSERT_EQ(api().StartCAN(0, -1), ERR_NONE);
      ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    }
    ASSERT_NO_FATAL_FAILURE(expectTheOwnerRuns(1));
  }

  // Scans keep arriving, or `id`'s frames go out and come back.
  void expectTheOwnerRuns(uint32_t id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    if (GetParam().runs == Runs::Acquisition) {
      const NumberAnswer first = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
      ASSERT_EQ(first.result, ERR_NONE);
      NumberAnswer later = first;
      while (later.result == ERR_NONE && later.value <= first.value && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        later = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
      }
      ASSERT_EQ(later.result, ERR_NONE);
      EXPECT_GT(later.value, first.value) << "scans arrive";
      ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, later.value), ERR_NONE);
      return;
    }
    BOARD_CAN_FD_FRAME sent[3] = {fdFrame(id), fdFrame(id + 1), fdFrame(id + 2)};
    int32_t written = 0;
    ASSERT_EQ(api().WriteCANEx(0, sent, 3, &written), ERR_NONE);
    ASSERT_EQ(written, 3);
    std::vector<uint32_t> ids;
    while (ids.size() < 3 && std::chrono::steady_clock::now() < deadline) {
      BOARD_CAN_FD_FRAME records[16] = {};
      int32_t count = 0;
      ASSERT_EQ(api().ReadCANEx(0, records, 16, &count), WARNING_FUNCTION_DEPRECATED);
      for (int32_t i = 0; i < count; ++i)
        if (records[i].Id != 0xFFFFFFFFu) ids.push_back(records[i].Id);  // status records aside
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{id, id + 1, id + 2})) << "the frames go out and come back";
  }

  void stopOwner() {
    EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
    if (GetParam().runs == Runs::Frames) {
      EXPECT_EQ(api().StopCAN(0, -1), ERR_NONE);
      EXPECT_EQ(api().CloseCAN(0), ERR_NONE);
    }
    EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
  }

  OtherProcess other;
};

TEST_P(OwnerGuardOnTheDriver, AnotherProcessesWritesThatChangeARunningContextAreRefusedAndChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(startOwner());
  ASSERT_TRUE(other.attach());
  ASSERT_TRUE(other.open(GetParam().function));

  for (const GuardedWrite& w : GetParam().writes) {
    SCOPED_TRACE("BAR " + std::to_string(w.bar) + " +" + std::to_string(w.offset));
    const auto [read, before] = other.readRegister(w.bar, w.offset);
    ASSERT_EQ(read, kApiSuccess) << "reads stay allowed";
    EXPECT_EQ(other.writeRegister(w.bar, w.offset, (before & ~w.clear) | w.set), kApiNotOwner);
    EXPECT_EQ(other.readRegister(w.bar, w.offset).second, before);
  }
  ASSERT_NO_FATAL_FAILURE(expectTheOwnerRuns(0x100));

  // The owner lets the board go: the other process's writes are taken (the
  // value it read, which changes nothing).
  stopOwner();
  const GuardedWrite& w = GetParam().writes.front();
  const uint32_t value = other.readRegister(w.bar, w.offset).second;
  EXPECT_EQ(other.writeRegister(w.bar, w.offset, value), kApiSuccess);
  other.detach();
  stop();
}

INSTANTIATE_TEST_SUITE_P(BoardModels, OwnerGuardOnTheDriver, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<BoardModel>& info) { return info.param.name; });

// The firmware flash of an Avalon board whose acquisition the library
// runs: another process may neither write an image (the firmware would
// change under the acquisition) nor read one (a whole image holds the
// board's control queue for most of a second, overrunning the owner's
// ring); once the owner let the board go, both are served.
class FlashOfAnOwnedBoard : public HostTest {
 protected:
  static constexpr uint32_t kWriteFlash = 0x222168, kReadFlash = 0x22216C, kLayoutFlash = 12;
  static constexpr uint32_t kBytes = 4096;

  uint32_t flash(uint32_t code) {
    const auto at = reinterpret_cast<uint64_t>(other.ring());
    return other.send(code, kLayoutFlash, {static_cast<uint32_t>(at), static_cast<uint32_t>(at >> 32), 0, kBytes});
  }
  std::vector<uint8_t> flashImage() {
    std::fill(other.ring(), other.ring() + kBytes, 0xEE);
    EXPECT_EQ(flash(kReadFlash), kApiSuccess);
    return {other.ring(), other.ring() + kBytes};
  }

  OtherProcess other;
};

TEST_F(FlashOfAnOwnedBoard, AnotherProcessesFlashRequestsAreRefusedAndWriteNothingWhileTheOwnerAcquires) {
  writeDriverMachine(root(), driverDevice(kAvalonFunction, kAcc43xxEntry, 2));
  writeConfiguration(kBoardsOnTheDriver);
  ASSERT_EQ(start().boards, 1);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), ERR_NONE);
  ASSERT_TRUE(other.attach());
  ASSERT_TRUE(other.open(kAvalonFunction));
  const std::vector<uint8_t> image = flashImage();

  ASSERT_LE(buildRingOfBoard0(1000, 4), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  // An image that differs from the flash's in every byte.
  for (uint32_t i = 0; i < kBytes; ++i) other.ring()[i] = static_cast<uint8_t>(image[i] ^ 0xFF);
  const std::vector<uint8_t> written(other.ring(), other.ring() + kBytes);
  EXPECT_EQ(flash(kWriteFlash), kApiNotOwner);
  EXPECT_EQ(flash(kReadFlash), kApiNotOwner);
  EXPECT_EQ(std::vector<uint8_t>(other.ring(), other.ring() + kBytes), written)
      << "the refused read put nothing into the buffer";
  // The count grows a block (a tenth of a second here) at a time, and a
  // loaded machine may deliver the first one late: wait for it, bounded.
  const NumberAnswer first = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
  NumberAnswer later = first;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (later.result == ERR_NONE && later.value <= first.value && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    later = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
  }
  ASSERT_EQ(later.result, ERR_NONE);
  EXPECT_GT(later.value, first.value) << "the owner acquires on";

  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
  EXPECT_EQ(flashImage(), image) << "the refused write wrote nothing";
  other.detach();
  stop();
}

}  // namespace
}  // namespace korva_host
