// Two processes on one board of the board driver: the library, through its
// exports, acquires on a 4130 LV carried by a legacy function (SIMMODE_OFF),
// while this test acts as another process's device library: it attaches to
// the device host the library loaded (the process's "kernel", shared by
// both), opens the board's device as another process and sends the
// driver's 32-byte request records. The sync context belongs to whoever
// configured it until that process lets it go.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <utility>

#include "driver_machine.h"
#include "other_process_on_the_driver.h"
#include "sim_support.h"

namespace korva_host {
namespace {

class SecondProcessOnTheDriver : public HostTest {
 protected:
  void startOnTheDriver() {
    writeDriverMachine(root(), driverDevice(kLegacyFunctionA, kSlot2Entry, 2));
    writeConfiguration(kBoardsOnTheDriver);
    const Start s = start();
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(s.boards, 1);
    ASSERT_NO_FATAL_FAILURE(openBoard());
  }
  // An open gives the board its defaults: the channel and rate again.
  void openBoard() {
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), ERR_NONE);
  }
  // The library's acquisition: ring, start, and scans arriving.
  void acquire() {
    ASSERT_LE(buildRingOfBoard0(1000, 4), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    const NumberAnswer waiting = scansBeyond(0);
    ASSERT_EQ(waiting.result, ERR_NONE);
    EXPECT_GT(waiting.value, 0) << "scans reach the library's ring";
  }
  // The scans waiting in the library's ring once they are more than
  // `count`, a poll fails, or the time-out ran out.
  static NumberAnswer scansBeyond(int32_t count) {
    constexpr auto kScansTimeout = std::chrono::seconds(10);
    const auto deadline = std::chrono::steady_clock::now() + kScansTimeout;
    NumberAnswer waiting{};
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      waiting = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
    } while (waiting.result == ERR_NONE && waiting.value <= count && std::chrono::steady_clock::now() < deadline);
    return waiting;
  }

  static constexpr uint32_t kUdelay = 0x2220FC, kWaitForTimer = 0x222108;
  // The longest waits the driver takes: a second either way.
  static constexpr uint32_t kLongestUdelayUs = 1000000, kLongestTimerMs = 1000;
  struct DiagnosticWait {
    uint32_t code, value;
  };
  // What a wait takes when it is waited out: a busy wait's value counts
  // microseconds, a timer wait's milliseconds.
  static std::chrono::microseconds waitedOut(const DiagnosticWait& w) {
    return w.code == kUdelay ? std::chrono::microseconds(w.value) : std::chrono::milliseconds(w.value);
  }
  // The other process sends the waits `rounds` times over: each is answered
  // with `result`, and all of them in less than half of what waiting them
  // out would take. That is 4 s at least, so the bound tells "waited" from
  // "did not" on any machine.
  void expectAnsweredWithoutWaiting(std::initializer_list<DiagnosticWait> waits, uint32_t result, int rounds) {
    std::chrono::microseconds total{0};
    for (const DiagnosticWait& w : waits) total += rounds * waitedOut(w);
    ASSERT_GE(total, std::chrono::seconds(4));
    const auto sent = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round)
      for (const DiagnosticWait& w : waits)
        EXPECT_EQ(other.send(w.code, kLayoutWords, {w.value}), result) << std::hex << w.code << " " << w.value;
    EXPECT_LT(std::chrono::steady_clock::now() - sent, total / 2);
  }

  OtherProcess other;
};

TEST_F(SecondProcessOnTheDriver, TheContextIsItsOwnersUntilTheOwnerLetsItGo) {
  ASSERT_NO_FATAL_FAILURE(startOnTheDriver());
  ASSERT_NO_FATAL_FAILURE(acquire());
  ASSERT_TRUE(other.attach());
  ASSERT_TRUE(other.told(kLegacyFunctionA)) << "the board the library runs on";
  ASSERT_TRUE(other.open(kLegacyFunctionA));

  // The library's process owns the running context: the other one may look
  // but not consume or configure.
  EXPECT_EQ(other.send(kSetFree, kLayoutBufferFlow, {0, 1}), kApiNotOwner);
  EXPECT_EQ(other.configureRing(), kApiNotOwner);
  EXPECT_EQ(other.send(kGetAvail, kLayoutBufferFlow, {0}), kApiSuccess);
  EXPECT_EQ(getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE).result, ERR_NONE) << "the library acquires on";

  // The library closes its board while acquiring: the context is free.
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
  ASSERT_EQ(other.configureRing(), kApiSuccess);
  ASSERT_EQ(other.send(kDmaStart, kLayoutBuffer, {0}), kApiSuccess);

  // Now the other process's running context keeps the library out, and
  // the library says so.
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  EXPECT_EQ(buildRingOfBoard0(1000, 4), ERR_HARDWARE_ALREADY_IN_USE) << "the driver refuses its ring";
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_HARDWARE_ALREADY_IN_USE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_HARDWARE_ALREADY_IN_USE);
  EXPECT_STREQ(api().ErrorConstantToString(ERR_HARDWARE_ALREADY_IN_USE), "ERR_HARDWARE_ALREADY_IN_USE (0x0001)");

  // That process ends with its context running (state 3): the end closes
  // its last handle, and the library configures and acquires again.
  other.detach();
  ASSERT_NO_FATAL_FAILURE(openBoard());
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
  ASSERT_NO_FATAL_FAILURE(acquire());
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
}

TEST_F(SecondProcessOnTheDriver, AnotherProcessCannotChangeTheOwnersAcquisitionButMayReadIt) {
  ASSERT_NO_FATAL_FAILURE(startOnTheDriver());
  ASSERT_NO_FATAL_FAILURE(acquire());
  ASSERT_TRUE(other.attach());
  ASSERT_TRUE(other.open(kLegacyFunctionA));

  const auto [read, control] = other.readRegister(1, 0x7C);
  ASSERT_EQ(read, kApiSuccess) << "reads stay allowed";
  ASSERT_TRUE(control & 0x100) << "the acquisition runs";
  const struct {
    uint32_t bar, offset, value;
  } writes[] = {
      {1, 0x7C, control & ~0x100u},  // acquisition enable off
      {1, 0x08, 0x100},              // acquisition reset
      {1, 0x8C, 0},                  // no converter
      {1, 0x68, 1},                  // another clock division
      {0, 0x000, 0},                 // the DMA engines' control
  };
  for (const auto& w : writes) {
    const uint32_t before = other.readRegister(w.bar, w.offset).second;
    EXPECT_EQ(other.writeRegister(w.bar, w.offset, w.value), kApiNotOwner)
        << "BAR " << w.bar << " 0x" << std::hex << w.offset;
    EXPECT_EQ(other.readRegister(w.bar, w.offset).second, before) << "BAR " << w.bar << " 0x" << std::hex << w.offset;
  }

  // The owner's scans keep arriving.
  const NumberAnswer first = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
  ASSERT_EQ(first.result, ERR_NONE);
  const NumberAnswer later = scansBeyond(first.value);
  ASSERT_EQ(later.result, ERR_NONE);
  EXPECT_GT(later.value, first.value);
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
}

// Another process's diagnostic wait is refused at once while the owner
// acquires, and accepted again once the owner let the board go.
TEST_F(SecondProcessOnTheDriver, AnotherProcessesDiagnosticWaitIsRefusedWhileTheOwnerAcquires) {
  ASSERT_NO_FATAL_FAILURE(startOnTheDriver());
  ASSERT_NO_FATAL_FAILURE(acquire());
  ASSERT_TRUE(other.attach());
  ASSERT_TRUE(other.open(kLegacyFunctionA));
  expectAnsweredWithoutWaiting(
      {{kUdelay, kLongestUdelayUs}, {kWaitForTimer, kLongestTimerMs}, {kUdelay, 0}, {kWaitForTimer, 1}}, kApiNotOwner,
      2);
  const NumberAnswer waiting = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
  EXPECT_EQ(waiting.result, ERR_NONE) << "the owner's ring runs on";

  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
  EXPECT_EQ(other.send(kUdelay, kLayoutWords, {1000}), kApiSuccess) << "nobody owns the board";
  EXPECT_EQ(other.send(kWaitForTimer, kLayoutWords, {1}), kApiSuccess);
}

// Another process runs I2C transfers back to back on the board the library
// sets up: where the driver refuses the library's transfers because the
// other one holds the bus, the update answers that the board is in use by
// another program, as for a context the other process owns, not that a
// value could not be set.
TEST_F(SecondProcessOnTheDriver, AnotherProcessesI2cTransfersMakeAnUpdateAnswerThatTheBoardIsInUse) {
  ASSERT_NO_FATAL_FAILURE(startOnTheDriver());
  ASSERT_TRUE(other.attach());
  ASSERT_TRUE(other.open(kLegacyFunctionA));
  constexpr uint32_t kSetClock = 0x222008, kWriteStart = 0x22200C, kWriteStop = 0x222014;
  constexpr uint32_t kEepromClock = 10, kEepromWrite = 0xA0;
  ASSERT_EQ(other.send(kSetClock, kLayoutWords, {kEepromClock}), kApiSuccess);
  std::atomic<bool> updated{false};
  std::thread transfers([&] {
    while (!updated) {
      other.send(kWriteStart, kLayoutWords, {kEepromWrite});
      other.send(kWriteStop, kLayoutWords, {0});
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int result = api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
  updated = true;
  transfers.join();
  EXPECT_TRUE(result == ERR_NONE || result == ERR_HARDWARE_ALREADY_IN_USE) << result;
  // With the other process's transfers over, the update goes through.
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
}

// Another process began an I2C transfer before the library owned the
// board: its transfer runs to its stop, which lets the bus go, and only
// then are its transfers refused; the library's update goes through.
TEST_F(SecondProcessOnTheDriver, AnI2cTransferBegunBeforeTheBoardWasOwnedRunsToItsStop) {
  ASSERT_NO_FATAL_FAILURE(startOnTheDriver());
  ASSERT_TRUE(other.attach());
  ASSERT_TRUE(other.open(kLegacyFunctionA));
  constexpr uint32_t kSetClock = 0x222008, kWriteStart = 0x22200C, kWriteStop = 0x222014;
  constexpr uint32_t kEepromClock = 10, kEepromWrite = 0xA0;
  ASSERT_EQ(other.send(kSetClock, kLayoutWords, {kEepromClock}), kApiSuccess);
  ASSERT_EQ(other.send(kWriteStart, kLayoutWords, {kEepromWrite}), kApiSuccess);
  ASSERT_LE(buildRingOfBoard0(1000, 4), ERR_NONE) << "the library owns the board's context";
  EXPECT_EQ(other.send(kWriteStop, kLayoutWords, {0}), kApiSuccess) << "the transfer ends";
  EXPECT_EQ(other.send(kWriteStart, kLayoutWords, {kEepromWrite}), kApiNotOwner) << "no new one begins";
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE) << "the bus is free";
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
}

// The driver holds the pages it locked, as a kernel does: the board's DMA
// goes on into them after the program released its own view of the ring.
TEST_F(SecondProcessOnTheDriver, ARingReleasedWhileTheBoardStreamsKeepsTheProgramRunning) {
  ASSERT_NO_FATAL_FAILURE(startOnTheDriver());
  ASSERT_NO_FATAL_FAILURE(acquire());
  int64_t start = 0;
  int32_t bytes = 0;
  ASSERT_EQ(api().GetParam_i64(0, CMD_BUFFER_START_POINTER, &start), ERR_NONE);
  ASSERT_EQ(api().GetParam_i32(0, CMD_BUFFER_TOTAL_MEM_SIZE, &bytes), ERR_NONE);
  ASSERT_GT(bytes, 0);
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t first = static_cast<uintptr_t>(start) & ~(page - 1);
  const uintptr_t end = (static_cast<uintptr_t>(start) + static_cast<uintptr_t>(bytes) + page - 1) & ~(page - 1);
  ASSERT_EQ(::munmap(reinterpret_cast<void*>(first), end - first), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the board writes on
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
}

// The diagnostic requests of a board another process runs on.
class DiagnosticsOnTheDriver : public SecondProcessOnTheDriver {
 protected:
  void SetUp() override {
    SecondProcessOnTheDriver::SetUp();
    ASSERT_NO_FATAL_FAILURE(startOnTheDriver());
    ASSERT_TRUE(other.attach());
    ASSERT_TRUE(other.open(kLegacyFunctionA));
  }
  static constexpr uint32_t kUserMemoryAccess = 0x222114, kReadFirmwareFlash = 0x22216C;
  static constexpr uint32_t kLayoutFlash = 12, kApiMemoryError = 769, kApiInvalidValue = 530, kApiFixmeError = 772;
};

// The other process floods the board with `wait` from a thread of its own,
// until told to stop or `cap` waits are done.
class WaitFlood {
 public:
  WaitFlood(OtherProcess& process, uint32_t code, uint32_t value, int cap)
      : thread_([this, &process, code, value, cap] {
          for (int i = 0; i < cap && !stop_; ++i) {
            EXPECT_EQ(process.send(code, kLayoutWords, {value}), kApiSuccess) << i;
            ++done_;
          }
          over_ = true;
        }) {}
  ~WaitFlood() { end(); }
  WaitFlood(const WaitFlood&) = delete;
  WaitFlood& operator=(const WaitFlood&) = delete;
  void end() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int done() const { return done_; }
  bool over() const { return over_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> done_{0};
  std::atomic<bool> over_{false};
  std::thread thread_;
};

TEST_F(DiagnosticsOnTheDriver, AWaitAboveTheLimitIsRefusedWithoutWaitingAndAReadIsServedBetweenTheLongestWaits) {
  // Just above the limit, twice over; then the largest words.
  expectAnsweredWithoutWaiting({{kWaitForTimer, kLongestTimerMs + 1}, {kUdelay, kLongestUdelayUs + 1}},
                               kApiInvalidValue, 2);
  expectAnsweredWithoutWaiting({{kWaitForTimer, 0xFFFFFFFF}, {kUdelay, 0xFFFFFFFF}}, kApiInvalidValue, 1);
  if (HasFailure()) return;

  // The longest waits allowed, back to back from one thread: a register
  // read of another thread, sent once the first wait runs, is answered
  // while the waits still come, not after all of them.
  constexpr int kCap = 20;
  for (const auto& c : {std::pair{kWaitForTimer, kLongestTimerMs}, std::pair{kUdelay, kLongestUdelayUs}}) {
    SCOPED_TRACE(std::to_string(c.first));
    WaitFlood flood(other, c.first, c.second, kCap);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(other.readRegister(1, 0x7C).first, kApiSuccess);
    EXPECT_FALSE(flood.over()) << flood.done() << " waits done before the read was served";
    flood.end();
  }
}

// One process sends diagnostic waits back to back from one thread: each
// request of a third process sent meanwhile is served beside the waits, at
// the latest after the wait in progress, never after the flood.
TEST_F(DiagnosticsOnTheDriver, AThirdProcessIsServedBetweenTheWaitsOfAnotherOnesFlood) {
  OtherProcess third(1);
  ASSERT_TRUE(third.attach());
  ASSERT_TRUE(third.open(kLegacyFunctionA));
  constexpr uint32_t kWaitUs = 150000;
  // The flood runs until the reads are done: a read served only after it
  // would find it over.
  constexpr int kCap = 60;
  WaitFlood flood(other, kUdelay, kWaitUs, kCap);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the flood holds the board
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(third.readRegister(1, 0x7C).first, kApiSuccess);
    EXPECT_FALSE(flood.over()) << i << ": " << flood.done() << " waits done before the read was served";
  }
  flood.end();
}

// Before the library owns a context (its board open, its settings made),
// another process sends the longest diagnostic waits back to back: the
// waits hold up none of the update's requests, which would otherwise each
// wait behind one.
TEST_F(DiagnosticsOnTheDriver, AnotherProcessesWaitsHoldUpNoneOfTheRequestsOfAnUpdate) {
  // Held up, the update would take the whole flood: half of it tells the
  // two apart on any machine.
  constexpr int kWaits = 12;
  for (const DiagnosticWait& w :
       {DiagnosticWait{kUdelay, kLongestUdelayUs}, DiagnosticWait{kWaitForTimer, kLongestTimerMs}}) {
    SCOPED_TRACE(std::to_string(w.code));
    WaitFlood flood(other, w.code, w.value, kWaits);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a wait runs
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, kWaits * waitedOut(w) / 2);
    flood.end();
    // The update made the library the owner: it lets the board go for the
    // next kind of wait.
    EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
    ASSERT_NO_FATAL_FAILURE(openBoard());
  }
}

// The addresses a hostile caller may send: null, the first page, the top
// of the address space.
TEST_F(DiagnosticsOnTheDriver, AnyUserAddressIsAnsweredInTheRecord) {
  for (const uint64_t address : {uint64_t{0}, uint64_t{0x10}, uint64_t{0x510}, uint64_t{0xFFF}, uint64_t{0x1000},
                                 uint64_t{0xFFFFFFFFFFFFF000}, uint64_t{0xFFFFFFFFFFFFFFF0}}) {
    const auto low = static_cast<uint32_t>(address), high = static_cast<uint32_t>(address >> 32);
    EXPECT_EQ(other.send(kUserMemoryAccess, kLayoutWords, {low, high, 16, 0}), kApiFixmeError) << std::hex << address;
    EXPECT_EQ(other.send(kReadFirmwareFlash, kLayoutFlash, {low, high, 0, 16}), kApiMemoryError) << std::hex << address;
  }
  // The process's own memory is reached.
  std::memset(other.ring(), 0xFF, 16);
  const auto ring = reinterpret_cast<uint64_t>(other.ring());
  EXPECT_EQ(other.send(kUserMemoryAccess, kLayoutWords,
                       {static_cast<uint32_t>(ring), static_cast<uint32_t>(ring >> 32), 16, 0xFF}),
            kApiSuccess);
  EXPECT_EQ(other.ring()[15], 0);
}

}  // namespace
}  // namespace korva_host
