// Another process on a board whose contexts the library runs, on every
// board model the board driver serves: a legacy 4130 LV and an Avalon
// 43xx ACC-4 acquiring, a legacy CAN-4 with its frame context running, a
// CAN FD board with its frame contexts and its transmitter running. Each
// register write and each request of the other process that would change
// what the board runs is refused with 803 and changes nothing; its reads
// are answered; no argument ends the device host; the owner's acquisition
// or frames go on; once the owner let the board go, the other process's
// writes are taken.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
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

enum class Runs { Acquisition, ClassicFrames, Frames };

constexpr char kCan4Entry[] =
    "<KEY BaseModel='02000007' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";

struct BoardModel {
  const char* name;
  const char* function;
  const char* entry;
  int dev;
  Runs runs;
  std::vector<GuardedWrite> writes;
  std::vector<uint32_t> barBytes;  // the length of each BAR
};

constexpr uint32_t kLegacyBars[] = {0x1000, 0x10000};
constexpr uint32_t kAvalonBars[] = {0x8000, 0x10000, 0x1000, 0x2000000};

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
     },
     {std::begin(kLegacyBars), std::end(kLegacyBars)}},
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
         {3, 0x00, 0xFFFFFFFF, 0},   // the firmware flash's first word
         {3, 0x3C, 0xFFFFFFFF, 0},
     },
     {std::begin(kAvalonBars), std::end(kAvalonBars)}},
    {"LegacyCan4",
     kLegacyFunctionA,
     kCan4Entry,
     2,
     Runs::ClassicFrames,
     {
         {1, 0x6000, 0xFFFFFFFF, 0},  // the CAN controllers' SPI operation
         {1, 0x600C, 0xFFFFFFFF, 0},  // CAN channel 0's word
         {0, 0x000, 0xFFFFFFFF, 0},   // the DMA engines' control
         {1, 0x08, 0, 0x100},         // an acquisition reset
     },
     {std::begin(kLegacyBars), std::end(kLegacyBars)}},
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
         {1, 0x6000, 0xFFFFFFFF, 0},      // the CAN controllers' SPI operation
     },
     {std::begin(kAvalonBars), std::end(kAvalonBars)}},
};
const BoardModel& model(const char* name) {
  for (const BoardModel& m : kModels)
    if (std::string(m.name) == name) return m;
  return kModels[0];
}

BOARD_CAN_FRAME classicFrame(uint32_t id) {
  BOARD_CAN_FRAME f{};
  f.Port = 0;
  f.Id = id;
  f.DataLength = 2;
  f.Data[0] = static_cast<uint8_t>(id);
  f.Data[1] = static_cast<uint8_t>(id >> 8);
  return f;
}

BOARD_CAN_FD_FRAME fdFrame(uint32_t id) {
  BOARD_CAN_FD_FRAME f{};
  f.Id = id;
  f.DataLength = 8;
  for (uint32_t i = 0; i < 8; ++i) f.Data[i] = static_cast<uint8_t>(id + i);
  return f;
}

// The library's process owns the board's contexts: an acquisition, or frames
// that go out and come back.
class OwnerOnTheDriver : public HostTest {
 protected:
  void startLibrary(const BoardModel& m) {
    writeDriverMachine(root(), driverDevice(m.function, m.entry, m.dev));
    writeConfiguration(kBoardsOnTheDriver);
    const Start s = start();
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(s.boards, 1);
  }
  void startOwner(const BoardModel& m) {
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    if (m.runs == Runs::Acquisition) {
      ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
      ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), ERR_NONE);
      ASSERT_LE(buildRingOfBoard0(1000, 4), ERR_NONE);
      ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    } else if (m.runs == Runs::ClassicFrames) {
      ASSERT_EQ(setText("BoardId0/CANall", "Used", "True"), ERR_NONE);
      ASSERT_EQ(setText("BoardId0/CANall", "Loopback", "True"), ERR_NONE);
      ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CAN, 100000), ERR_NONE);
      ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
      ASSERT_EQ(api().StartCAN(0, -1), ERR_NONE);
      ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    } else {
      // The core hands its own frames back as received ones.
      ASSERT_EQ(setText("BoardId0/CANFD0", "TxSelfAcknowledge", "True"), ERR_NONE);
      ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CANFD, 100000), ERR_NONE);
      ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
      ASSERT_EQ(api().StartCAN(0, -1), ERR_NONE);
      ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    }
    ASSERT_NO_FATAL_FAILURE(expectTheOwnerRuns(m, 1));
  }
  void startOwnerOn(const BoardModel& m) {
    ASSERT_NO_FATAL_FAILURE(startLibrary(m));
    ASSERT_NO_FATAL_FAILURE(startOwner(m));
  }

  // Scans keep arriving, or `id`'s frames go out and come back.
  void expectTheOwnerRuns(const BoardModel& m, uint32_t id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    if (m.runs == Runs::Acquisition) {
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
    int32_t written = 0;
    std::vector<uint32_t> ids;
    if (m.runs == Runs::ClassicFrames) {
      BOARD_CAN_FRAME sent[3] = {classicFrame(id), classicFrame(id + 1), classicFrame(id + 2)};
      ASSERT_EQ(api().WriteCAN(0, sent, 3, &written), ERR_NONE);
      ASSERT_EQ(written, 3);
      while (ids.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        BOARD_CAN_FD_FRAME_NG records[16] = {};
        int32_t count = 0;
        ASSERT_EQ(api().ReadCANNg(0, records, 16, &count), ERR_NONE);
        for (int32_t i = 0; i < count; ++i)
          if (records[i].Id != 0xFFFFFFFFu) ids.push_back(records[i].Id);  // status records aside
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    } else {
      BOARD_CAN_FD_FRAME sent[3] = {fdFrame(id), fdFrame(id + 1), fdFrame(id + 2)};
      ASSERT_EQ(api().WriteCANEx(0, sent, 3, &written), ERR_NONE);
      ASSERT_EQ(written, 3);
      while (ids.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        BOARD_CAN_FD_FRAME records[16] = {};
        int32_t count = 0;
        ASSERT_EQ(api().ReadCANEx(0, records, 16, &count), WARNING_FUNCTION_DEPRECATED);
        for (int32_t i = 0; i < count; ++i)
          if (records[i].Id != 0xFFFFFFFFu) ids.push_back(records[i].Id);  // status records aside
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{id, id + 1, id + 2})) << "the frames go out and come back";
  }

  void stopOwner(const BoardModel& m) {
    EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
    if (m.runs != Runs::Acquisition) {
      EXPECT_EQ(api().StopCAN(0, -1), ERR_NONE);
      EXPECT_EQ(api().CloseCAN(0), ERR_NONE);
    }
    EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
  }

  OtherProcess other;
};

// The library consumes its scans on a thread of its own while the other
// process walks the driver: every poll answers, the count keeps growing.
class ScanConsumer {
 public:
  ScanConsumer()
      : thread_([this] {
          while (!stop_) {
            const NumberAnswer n = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
            if (n.result != ERR_NONE) {
              failure_ = n.result;
              return;
            }
            if (n.value > 0 && api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, n.value) == ERR_NONE) scans_ += n.value;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~ScanConsumer() { finish(); }
  ScanConsumer(const ScanConsumer&) = delete;
  ScanConsumer& operator=(const ScanConsumer&) = delete;
  // The scans consumed; the first failed poll's answer in `failure`. With
  // `someScans`, it first lets the consumer run until it consumed a scan
  // (or a poll failed, or the time-out ran out).
  int64_t finish(int32_t* failure = nullptr, bool someScans = false) {
    const auto deadline = std::chrono::steady_clock::now() + kScansTimeout;
    while (someScans && scans_ == 0 && failure_ == ERR_NONE && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (failure) *failure = failure_;
    return scans_;
  }

 private:
  static constexpr auto kScansTimeout = std::chrono::seconds(10);
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> scans_{0};
  std::atomic<int32_t> failure_{ERR_NONE};
  std::thread thread_;
};

class OwnerGuardOnTheDriver : public OwnerOnTheDriver, public testing::WithParamInterface<BoardModel> {
 protected:
  void startOwner() { ASSERT_NO_FATAL_FAILURE(startOwnerOn(GetParam())); }
  void expectTheOwnerRuns(uint32_t id) { OwnerOnTheDriver::expectTheOwnerRuns(GetParam(), id); }
  void stopOwner() { OwnerOnTheDriver::stopOwner(GetParam()); }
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

// The requests that only read, by the request interface's tables; every
// other request changes a context or the board.
bool readsOnly(uint32_t code) {
  static const std::set<uint32_t> kQueries = {
      0x222004,                                          // say hello
      0x22202C,                                          // BAR get
      0x222058, 0x222078, 0x222088, 0x222090,            // available samples, start position, editable, wait
      0x222118,                                          // live parameters
      0x222120, 0x222124, 0x222130, 0x222138,            // version texts
      0x22213C, 0x222144, 0x22214C,                      // version, PCI location, log marker
      0x222164,                                          // threshold interrupt test (does nothing)
      0x222174, 0x2221A8,                                // frame memory, CAN channel configuration
      0x2221D4, 0x2221D8, 0x2221E0, 0x2221E4, 0x2221E8,  // free memory, its wait, completion test, board memory
      0x2221F4, 0x222200, 0x222208,                      // CAN FD memory, space, write pointer
  };
  return kQueries.count(code) != 0;
}

// What a change of another process may answer while the library runs the
// board: 803, a refusal at the system level (0: no such code, another data
// type, no such BAR) or an argument's own code (no such context 514, an
// unaligned or absent register 807/521, a value out of range 513/530, a CAN
// channel, counter, register address or length 774/775/776/801, no CAN FD
// transmitter 518). Never a success.
bool changesNothing(uint32_t answer) {
  static const std::set<uint32_t> kAnswers = {0, 803, 513, 514, 518, 521, 530, 774, 775, 776, 801, 807};
  return kAnswers.count(answer) != 0;
}

std::string recordText(uint32_t code, uint32_t type, const std::vector<uint32_t>& words) {
  std::ostringstream o;
  o << std::hex << "0x" << code << " type " << std::dec << type << " words" << std::hex;
  for (uint32_t w : words) o << " 0x" << w;
  return o.str();
}

// Every code of the request range and the codes around it, with every data
// type, and records of zero, one, edge and maximum arguments (a poll period
// and a RAM partition in range among them).
template <class Answered>
void walkRequests(OtherProcess& process, Answered&& answered) {
  constexpr uint32_t kTypes[] = {1, 2, 3, 4, 5, 10, 12, 13, 14, 15, 16, 17};
  constexpr uint32_t kMax = 0xFFFFFFFF;
  const std::vector<std::vector<uint32_t>> records = {
      {0, 0, 0, 0, 0, 0},
      {1, 1, 1, 1, 1, 1},
      {0, kMax, kMax, kMax, kMax, kMax},
      {kMax, kMax, kMax, kMax, kMax, kMax},
      {0, 0x1000, 0x2000, 0x3C, 0x10, 0x40},
      {1, 9, 1001, 256, 3, 0x01010101},
      {2, 0x10, 0, 0xFF, 0x09040403, 8},
      {0, 10, 0, 8, 0, 0},
  };
  for (uint32_t code = 0x222000; code <= 0x222210; code += 4)
    for (uint32_t type : kTypes)
      for (const std::vector<uint32_t>& words : records) answered(code, type, words, process.send(code, type, words));
}

// From a second process, while the library runs the board: every code of
// the request range and the codes around it, with every data type, and
// records of zero, one, edge and maximum arguments; then a write of every
// word of every BAR (BAR 3, the firmware flash, in its first 4 KiB, a word
// of every 64 KiB and its registers from 16 MiB). The device host lives,
// the owner's scans or frames keep coming, no change is taken.
TEST_P(OwnerGuardOnTheDriver, AWalkOfEveryRequestAndEveryRegisterChangesNothingTheOwnerRuns) {
  const BoardModel& m = GetParam();
  ASSERT_NO_FATAL_FAILURE(startOwner());
  ASSERT_TRUE(other.attach());
  ASSERT_TRUE(other.open(m.function));
  auto consumer = m.runs == Runs::Acquisition ? std::make_unique<ScanConsumer>() : nullptr;

  struct CodeAnswers {
    bool accepted = false, notOwner = false, onlyUnsupported = true;
  };
  std::map<uint32_t, CodeAnswers> seen;
  std::vector<std::string> taken;
  walkRequests(other, [&](uint32_t code, uint32_t type, const std::vector<uint32_t>& words, uint32_t answer) {
    CodeAnswers& a = seen[code];
    a.accepted |= answer != 0;
    a.notOwner |= answer == kApiNotOwner;
    a.onlyUnsupported &= answer == 0 || answer == 518;
    if (!readsOnly(code) && !changesNothing(answer))
      taken.push_back(recordText(code, type, words) + " answered " + std::to_string(answer));
  });
  EXPECT_TRUE(taken.empty()) << taken.size() << " changes answered otherwise, the first: " << taken.front();
  for (const auto& [code, a] : seen) {
    if (readsOnly(code) || !a.accepted || a.onlyUnsupported) continue;
    EXPECT_TRUE(a.notOwner) << std::hex << "0x" << code << " is the owner's, but never answered 803";
  }
  EXPECT_FALSE(seen[0x222028].onlyUnsupported) << "BAR set is handled";

  // Every register: the complement of its value is refused and not
  // written.
  std::vector<std::string> changed;
  for (uint32_t bar = 0; bar < m.barBytes.size(); ++bar) {
    std::vector<uint32_t> offsets;
    const uint32_t length = m.barBytes[bar];
    if (bar < 3) {
      for (uint32_t at = 0; at < length; at += 4) offsets.push_back(at);
    } else {
      for (uint32_t at = 0; at < 0x1000; at += 4) offsets.push_back(at);
      for (uint32_t at = 0x10000; at < length; at += 0x10000) offsets.push_back(at);
      for (uint32_t at = 0x1000000; at < 0x1001000; at += 4) offsets.push_back(at);
    }
    for (uint32_t at : offsets) {
      const auto [read, value] = other.readRegister(bar, at);
      if (read != kApiSuccess) continue;  // a hole of the BAR
      const uint32_t answer = other.writeRegister(bar, at, ~value);
      const uint32_t after = other.readRegister(bar, at).second;
      // A register the board itself moves (a DMA engine's status) may
      // differ from the value read; one that holds the written value took
      // the write.
      if (answer != kApiNotOwner || after == ~value) {
        std::ostringstream o;
        o << "BAR " << bar << " +0x" << std::hex << at << ": " << std::dec << answer << ", 0x" << std::hex << value
          << " -> 0x" << after;
        changed.push_back(o.str());
        if (after == ~value) other.writeRegister(bar, at, value);
      }
    }
    EXPECT_EQ(other.readRegister(bar, length).first, 521u) << "BAR " << bar << " ends where the walk ends";
  }
  EXPECT_TRUE(changed.empty()) << changed.size() << " register writes not refused, the first: " << changed.front();
  EXPECT_EQ(other.send(0x222028, kLayoutBar, {static_cast<uint32_t>(m.barBytes.size()), 0, 0}), 0u)
      << "a BAR the board does not have";

  if (consumer) {
    int32_t failure = ERR_NONE;
    const int64_t scans = consumer->finish(&failure, true);
    EXPECT_EQ(failure, ERR_NONE) << "every poll of the owner answered";
    EXPECT_GT(scans, 0) << "the owner's scans kept coming";
  }
  ASSERT_NO_FATAL_FAILURE(expectTheOwnerRuns(0x200));
  stopOwner();
  other.detach();
  stop();
}

// The same walk while nobody owns the board: each request reaches its
// handler, and no argument ends the device host. Then the library sets the
// board up again (a reset puts back what the walk configured) and runs it.
TEST_P(OwnerGuardOnTheDriver, AWalkOfEveryRequestOnABoardNobodyOwnsEndsNothing) {
  const BoardModel& m = GetParam();
  ASSERT_NO_FATAL_FAILURE(startLibrary(m));
  ASSERT_TRUE(other.attach());
  ASSERT_TRUE(other.open(m.function));
  int answered = 0;
  walkRequests(other,
               [&](uint32_t, uint32_t, const std::vector<uint32_t>&, uint32_t answer) { answered += answer != 0; });
  EXPECT_GT(answered, 0);
  other.detach();  // the end of the process lets go of what it configured
  ASSERT_NO_FATAL_FAILURE(startOwner());
  stopOwner();
  stop();
}

INSTANTIATE_TEST_SUITE_P(BoardModels, OwnerGuardOnTheDriver, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<BoardModel>& info) { return info.param.name; });

// One request of another process, sent before the library sets the board
// up or while it runs it, that once ended the device host, stopped the
// owner or rewrote the firmware flash. Each answers with a code that
// changes nothing; the owner runs on for half a second and after it (a
// poll timer fires every 100 ms), a register it named holds its value, and
// the owner's next run starts and runs.
struct ForeignRequest {
  const char* name;
  const char* model;
  bool beforeTheOwner;
  uint32_t code, layout;
  std::vector<uint32_t> words;
  uint32_t answer;
};

constexpr uint32_t kSetPollTime = 0x2221EC, kSetRamPartition = 0x22220C, kLayoutRamPartition = 17;

const ForeignRequest kForeignRequests[] = {
    {"PollTimeOfZeroOnARunningCanContext", "LegacyCan4", false, kSetPollTime, kLayoutBufferFlow, {0, 0, 0}, 513},
    {"PollTimeOfZeroOnARunningCanFdContext", "AvalonCanFd", false, kSetPollTime, kLayoutBufferFlow, {0, 0, 0}, 513},
    {"PollTimeOfZeroBeforeTheOwnerSetsUpCan", "LegacyCan4", true, kSetPollTime, kLayoutBufferFlow, {0, 0, 0}, 513},
    {"PollTimeOfZeroBeforeTheOwnerSetsUpCanFd", "AvalonCanFd", true, kSetPollTime, kLayoutBufferFlow, {0, 0, 0}, 513},
    {"PollTimeAboveItsRangeBeforeTheOwnerSetsUp", "AvalonCanFd", true, kSetPollTime, kLayoutBufferFlow, {0, 0, 1}, 513},
    {"APollTimeInRangeOfAnotherProcess", "LegacyCan4", false, kSetPollTime, kLayoutBufferFlow, {0, 20, 0}, 803},
    {"RamPartitionOfTheOwnersFifo",
     "Avalon43xxAcc",
     false,
     kSetRamPartition,
     kLayoutRamPartition,
     {0, 0x1000, 0x2000},
     803},
    {"RamPartitionOfAFrameFifo", "AvalonCanFd", false, kSetRamPartition, kLayoutRamPartition, {2, 0x1000, 0x2000}, 803},
    {"FlashWordZeroThroughBar3", "Avalon43xxAcc", false, kBarSet, kLayoutBar, {3, 0x0, 0}, 803},
    {"FlashWord3CThroughBar3", "Avalon43xxAcc", false, kBarSet, kLayoutBar, {3, 0x3C, 0}, 803},
};

class ForeignRequestOnTheDriver : public OwnerOnTheDriver, public testing::WithParamInterface<ForeignRequest> {};

TEST_P(ForeignRequestOnTheDriver, ChangesNothingAndTheOwnerRunsOn) {
  const ForeignRequest& r = GetParam();
  const BoardModel& m = model(r.model);
  ASSERT_NO_FATAL_FAILURE(startLibrary(m));
  ASSERT_TRUE(other.attach());
  ASSERT_TRUE(other.open(m.function));
  const bool bar = r.code == kBarSet;
  const uint32_t before = bar ? other.readRegister(r.words[0], r.words[1]).second : 0;
  if (r.beforeTheOwner) {
    EXPECT_EQ(other.send(r.code, r.layout, r.words), r.answer);
  }
  ASSERT_NO_FATAL_FAILURE(startOwner(m));
  std::unique_ptr<ScanConsumer> consumer;
  if (m.runs == Runs::Acquisition) consumer = std::make_unique<ScanConsumer>();
  if (!r.beforeTheOwner) {
    EXPECT_EQ(other.send(r.code, r.layout, r.words), r.answer);
  }
  // Half a second of the owner's work: frames out and back (each arms the
  // poll timer again), or scans.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  for (uint32_t n = 0; std::chrono::steady_clock::now() < until; ++n) {
    if (m.runs == Runs::Acquisition)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    else
      ASSERT_NO_FATAL_FAILURE(expectTheOwnerRuns(m, 0x400 + 0x10 * (n % 0x30)));  // standard identifiers
  }
  if (bar) {
    EXPECT_EQ(other.readRegister(r.words[0], r.words[1]).second, before) << "the register holds its value";
  }
  if (consumer) {
    int32_t failure = ERR_NONE;
    EXPECT_GT(consumer->finish(&failure, true), 0) << "the owner's scans keep coming";
    EXPECT_EQ(failure, ERR_NONE);
  }
  ASSERT_NO_FATAL_FAILURE(expectTheOwnerRuns(m, 0x300));
  // The owner's next run starts with what the board kept.
  stopOwner(m);
  ASSERT_NO_FATAL_FAILURE(startOwner(m));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_NO_FATAL_FAILURE(expectTheOwnerRuns(m, 0x310));
  stopOwner(m);
  other.detach();
  stop();
}

INSTANTIATE_TEST_SUITE_P(Rows, ForeignRequestOnTheDriver, testing::ValuesIn(kForeignRequests),
                         [](const testing::TestParamInfo<ForeignRequest>& info) { return info.param.name; });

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

// Before the library owns a context of the board, another program writes
// or reads whole 4 MiB images of the flash back to back: the library's
// open, settings, ring and start run beside the flood, not each behind an
// image (that took 38 s for writes, 62 s for reads), and once the library
// owns the board the flood's requests are refused.
TEST_F(FlashOfAnOwnedBoard, AnotherProgramsFlashImagesBackToBackHoldUpNoSetUp) {
  writeDriverMachine(root(), driverDevice(kAvalonFunction, kAcc43xxEntry, 2));
  writeConfiguration(kBoardsOnTheDriver);
  ASSERT_EQ(start().boards, 1);
  constexpr uint32_t kImage = 4u << 20;
  OtherProcess flooder(1, kImage);
  ASSERT_TRUE(flooder.attach());
  ASSERT_TRUE(flooder.open(kAvalonFunction));
  const auto at = reinterpret_cast<uint64_t>(flooder.ring());
  const std::vector<uint32_t> image = {static_cast<uint32_t>(at), static_cast<uint32_t>(at >> 32), 0, kImage};
  for (const uint32_t code : {kReadFlash, kWriteFlash}) {
    SCOPED_TRACE(code == kWriteFlash ? "writes" : "reads");
    std::atomic<bool> setUp{false};
    std::atomic<int> served{0};
    std::thread flood([&] {
      while (!setUp) {
        const uint32_t answer = flooder.send(code, kLayoutFlash, image);
        if (answer == kApiSuccess)
          ++served;
        else if (answer != kApiNotOwner)
          ADD_FAILURE() << answer;
      }
    });
    while (served == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // an image moves
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    EXPECT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
    EXPECT_EQ(setText("BoardId0/AI0", "Used", "True"), ERR_NONE);
    EXPECT_LE(buildRingOfBoard0(1000, 4), ERR_NONE);
    EXPECT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    const auto took = std::chrono::steady_clock::now() - begun;
    const int servedMeanwhile = served;
    setUp = true;
    flood.join();
    // Alone the set-up takes well under a second; with each of its requests
    // behind a whole image it took kBehindTheImages: half of that holds on
    // any machine.
    constexpr auto kBehindTheImages = std::chrono::seconds(38);  // writes; reads took 62 s
    EXPECT_LT(took, kBehindTheImages / 2);
    RecordProperty(code == kWriteFlash ? "setUpBesideWritesMs" : "setUpBesideReadsMs",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_GE(servedMeanwhile, 1) << "the flood ran beside the set-up";
    EXPECT_EQ(flooder.send(code, kLayoutFlash, image), kApiNotOwner) << "the owned board refuses the flood";
    EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
    EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
  }
  flooder.detach();
  stop();
}

}  // namespace
}  // namespace korva_host
