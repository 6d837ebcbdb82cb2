// The generic register transfers: byte order, the turn-round of reads,
// attempt budgets and what a failed read leaves in its output.
#include <gtest/gtest.h>

#include <functional>

#include "ApiErrorCodes.h"
#include "I2CBus.h"
#include "I2CRegisters.h"
#include "RepeatedLogLines.h"
#include "i2c_bus_fixture.h"

namespace i2c_test {
namespace {

using RegisterTransferTest = I2CBusFixture;

// Words travel low byte first in both directions: 0xABCD is sent as CD AB, and the bytes 34 12 are
// read as 0x1234. A read first writes the register number and a STOP, then starts again with the
// address plus one, 0x40 becoming 0x41.
TEST_F(RegisterTransferTest, TransfersOrderTheirBytesAndRetryWholeAttempts) {
  // The start values differ from anything a row reads, so a stored 0 and an untouched output can
  // be told apart. The rows capture both variables by reference.
  std::uint8_t byte = 0xEE;
  std::uint16_t word = 0xEEEE;
  const auto refuseAll = [](const BusByte&) { return true; };
  // Builds a row's final check. The count n is captured by value because the returned function
  // runs after this call has ended. Refused STARTs count as well, so a write that is never
  // acknowledged shows 11 although its log is empty.
  const auto starts = [this](int n) { return [this, n] { EXPECT_EQ(bus->starts(), n) << "attempts"; }; };
  // The unanswered 16-bit read is expected to select its bus 26 times, one more than the 25
  // refused selections of the 8-bit read without a bus.
  const std::vector<std::uint32_t> everyReadAttempt(26, 0x10000);
  const BusCase cases[] = {
      {"16-bit write, low byte first",
       [] { return i2c_generic::I2C_WriteReg16B(0, 0x40, 6, 0xABCD); },
       nullptr,
       {},
       ERR_NONE,
       "S 40 06 CD AB P",
       {},
       starts(1)},
      {"8-bit write",
       [] { return i2c_generic::I2C_WriteReg8B(0, 0x40, 3, 0x5A); },
       nullptr,
       {},
       ERR_NONE,
       "S 40 03 5A P",
       {},
       starts(1)},
      {"16-bit read, low byte first",
       [&] { return i2c_generic::I2C_ReadReg16B(0, 0x40, 2, &word, 0x10000); },
       nullptr,
       {0x34, 0x12},
       ERR_NONE,
       "S 40 02 P S 41 r34 r12 P",
       {0x10000},
       [&] { EXPECT_EQ(word, 0x1234); }},
      {"8-bit read",
       [&] { return i2c_generic::I2C_ReadReg8B(0, 0x70, 1, &byte, 0x10000); },
       nullptr,
       {0x9C},
       ERR_NONE,
       "S 70 01 P S 71 r9C P",
       {0x10000},
       [&] { EXPECT_EQ(byte, 0x9C); }},
      // The selection refuses the mask on each of the 25 attempts.
      {"8-bit read without a bus",
       [&] { return i2c_generic::I2C_ReadReg8B(0, 0x70, 1, &byte, 0); },
       nullptr,
       {},
       ERR_GET_VALUE,
       "",
       {},
       [&] { EXPECT_EQ(byte, 0) << "a failed 8-bit read stores 0"; }},
      {"16-bit read never answered",
       [&] { return i2c_generic::I2C_ReadReg16B(0, 0x40, 2, &word, 0x10000); },
       refuseAll,
       {},
       ERR_GET_VALUE,
       "",
       everyReadAttempt,
       [&] { EXPECT_EQ(word, 0xEEEE) << "left unchanged"; }},
      {"write never acknowledged",
       [] { return i2c_generic::I2C_WriteReg16B(0, 0x40, 6, 1); },
       refuseAll,
       {},
       ERR_SET_VALUE,
       "",
       {},
       starts(11)},
      {"write acknowledged at the third attempt",
       [] { return i2c_generic::I2C_WriteReg8B(0, 0x40, 6, 1); },
       refuseFirstStarts(2),
       {},
       ERR_NONE,
       "S 40 06 01 P",
       {},
       starts(3)},
      {"null 8-bit output",
       [] { return i2c_generic::I2C_ReadReg8B(0, 0x70, 1, nullptr, 0x10000); },
       nullptr,
       {},
       1,
       "",
       {},
       starts(0)},
      {"null 16-bit output",
       [] { return i2c_generic::I2C_ReadReg16B(0, 0x70, 1, nullptr, 0x10000); },
       nullptr,
       {},
       1,
       "",
       {},
       starts(0)},
  };
  for (const BusCase& c : cases) {
    // Earlier rows change these variables: the 16-bit read leaves 0x1234 in word, and the later
    // row that expects 0xEEEE would fail without the refill.
    byte = 0xEE;
    word = 0xEEEE;
    expectBusCase(c);
  }
}

TEST_F(RegisterTransferTest, AReadWithoutABusSelectsTwentyFiveTimesAndLogsOnce) {
  // The capture has to exist before the read, since it collects the records the read causes.
  korva_test::CapturedDevLog devLog(LogOnError);
  std::uint8_t byte = 0xEE;
  EXPECT_EQ(i2c_generic::I2C_ReadReg8B(0, 0x70, 1, &byte, 0), ERR_GET_VALUE);
  // The repeated refusal is written once and counted.
  korva_log_testing::writeRepeatedCounts();
  // Repeated lines are folded together, so counting records would give too few refusals; the loop
  // adds up the counts written in the text.
  int refusedMasks = 0, readFailures = 0;
  for (const auto& record : devLog.recordsAt(SpdLevel::err)) {
    if (record.text.find("ERROR_NOT_KNOWN") != std::string::npos) {
      // A record without the suffix stands for one refusal; one with it adds its number. The
      // marker is 11 characters long, so the number begins at + 11, and stoi stops at the first
      // character that is not a digit. A plain record and one repeated 24 times would make 25.
      const std::size_t at = record.text.find(" (repeated ");
      refusedMasks += at == std::string::npos ? 1 : std::stoi(record.text.substr(at + 11));
    }
    // The comparison adds 1 or 0. The read's own failure is expected once for the whole call, not
    // once per attempt.
    readFailures += record.text.find("ERR_GET_VALUE (0x0307)") != std::string::npos;
  }
  EXPECT_EQ(refusedMasks, 25) << "one refused selection per attempt";
  EXPECT_EQ(readFailures, 1);
  // The mask 0 is refused before the select register is written.
  EXPECT_TRUE(busSelectWrites().empty());
}

}  // namespace
}  // namespace i2c_test
