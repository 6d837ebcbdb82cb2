// A board opened by RtOpen over the board driver model, whose I2C master is
// a recording bus: every byte the primitives move is logged per board
// ("S" a START, "40" a byte written, "r34" a byte read, "P" a STOP), a
// script decides which bytes the chips refuse, and read bytes come from a
// queue. The bus-select register is the driver model's, with its failure
// injection. Waits run on a manual clock.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BoardAccess.h"
#include "I2CAccess.h"
#include "ManualWaitClock.h"
#include "board_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace i2c_test {

// One byte on the bus as the recorder sees it.
struct BusByte {
  bool read = false;
  bool start = false;
  bool stop = false;
  std::uint8_t byte = 0;  // written, or about to be read
  int starts = 0;         // STARTs seen so far on the board, this one included
};

class BusRecorder : public korva_dispatch::IfBoardAccess {
 public:
  // The log of a board, tokens joined by blanks.
  std::string log(int board = 0) const;
  void clear() { logs_.clear(), starts_.clear(); }
  // Number of STARTs seen on the board (each begins an attempt or a read).
  int starts(int board = 0) const;

  // True refuses the byte (no acknowledge): the primitive fails and nothing
  // is logged for it.
  std::function<bool(const BusByte&)> refuse;
  // What the chips answer, in order; 0xFF (the idle bus) when empty.
  std::deque<std::uint8_t> reads;

  bool isOpen(int board) override;
  uint64_t barSize(int, uint32_t) override { return 0; }
  int32_t readRegister(int, uint32_t, uint32_t, uint32_t*) override { return 0; }
  int32_t writeRegister(int, uint32_t, uint32_t, uint32_t) override { return 0; }
  int32_t clearBufferError(int, int) override { return 0; }
  int32_t readByteI2C(int board, uint8_t* byte, bool start, bool stop) override;
  int32_t writeByteI2C(int board, uint8_t byte, bool start, bool stop) override;
  int32_t referenceValue(int) override { return 0; }
  void setReferenceValue(int, int32_t) override {}
  int32_t referenceMode(int) override { return 0; }
  void setReferenceMode(int, int32_t) override {}

 private:
  int32_t record(int board, BusByte event);
  std::map<int, std::vector<std::string>> logs_;
  std::map<int, int> starts_;
};

// Refuses the first `count` START bytes: the first `count` attempts fail at
// their address byte.
std::function<bool(const BusByte&)> refuseFirstStarts(int count);

// A board's I2C transport that records its calls ("writeByte(18,0x10000,0xB4)")
// and answers from scripts.
class RecordingTransport : public i2c::IfI2CAccess {
 public:
  std::vector<std::string> calls;
  // Results by call, in order; 0 when the queue is empty.
  std::deque<int> results;
  // Bytes readByte delivers (the last one repeats); the word readCommandWord
  // delivers.
  std::deque<std::uint8_t> bytes{0};
  std::uint16_t word = 0;
  // Called after every call (tests move the clock with it).
  std::function<void()> afterCall;

  int readCommandWord(std::uint8_t address7, std::uint32_t busMask, std::uint8_t command, std::uint16_t& out) override;
  int readByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t& out) override;
  using i2c::IfI2CAccess::writeByte;
  using i2c::IfI2CAccess::writeCommandByte;
  int writeByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t byte, int& attempts) override;
  int writeCommandByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t command, std::uint8_t value,
                       int& attempts) override;
  int getType() const override { return i2c::kI2CAccessKorvaLegacy; }
  int count(const std::string& name) const;

 private:
  int answer(std::string call);
};

// One row of a transfer table: the call, how the chips answer, and what
// must reach the bus.
struct BusCase {
  const char* name;
  std::function<int()> call;
  std::function<bool(const BusByte&)> refuse;
  std::deque<std::uint8_t> reads;
  int result;
  std::string log;
  std::vector<std::uint32_t> selections;  // bus-select writes
  std::function<void()> check;            // of the outputs
};

class I2CBusFixture : public korva_test::BoardFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Gives board 0 a transport (through its back ends) or none.
  void installTransport();
  // Runs the row on a fresh bus and checks result, bus log and selections.
  void expectBusCase(const BusCase& c);
  // The values the bus-select register was written with, in order.
  std::vector<std::uint32_t> busSelectWrites() const;

  std::shared_ptr<BusRecorder> bus = std::make_shared<BusRecorder>();
  std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
  korva_test::ManualWaitClock clock;
};

}  // namespace i2c_test
