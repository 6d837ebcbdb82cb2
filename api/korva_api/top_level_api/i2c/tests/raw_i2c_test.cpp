// The raw I2C items of the "i2c" target on a board's bus.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "I2CBus.h"
#include "KorvaIoctl.h"
#include "RawI2CCommands.h"
#include "i2c_bus_fixture.h"

namespace i2c_test {
namespace {

using RawI2CTest = I2CBusFixture;

// Refuses the n-th byte written (1-based) of a call.
std::function<bool(const BusByte&)> refuseWrittenByte(int n) {
  // The count lives behind a shared pointer because std::function copies its callable: all copies
  // made while the case is stored then advance one number. The count is not reset, so each
  // returned function serves a single call.
  auto seen = std::make_shared<int>(0);
  // Bytes read are passed before the increment, so they do not advance the count. Equality refuses
  // one byte and lets later ones through. With n = 2 and the word 1234, the 12 is accepted and the
  // 34 refused, which leaves "12" in the log.
  return [seen, n](const BusByte& b) { return !b.read && ++*seen == n; };
}

// Runs the call with board 0 marked as not open.
int onClosedBoard(const std::function<int()>& call) {
  g_boardProps[0].Opened = false;
  // The result is held back so that the flag, which is global, is set again before returning;
  // otherwise the later rows of a table would also run on a closed board.
  const int rc = call();
  g_boardProps[0].Opened = true;
  return rc;
}

// Each row gives a name, the call, the refusal of bytes, the bytes to be read, the expected code,
// the expected bus log, the expected bus selections and an optional further check. In the log S is
// a START, P a STOP and plain pairs of digits are bytes written. Refused bytes do not appear
// there.
TEST_F(RawI2CTest, SetItemsParseHexadecimalAndDriveTheBus) {
  const auto refuseAll = [](const BusByte&) { return true; };
  // The code for a refused byte belongs to the item: with the same second byte refused,
  // SetWordNoStop_str answers ERR_GET_VALUE and SetWordStop_str ERR_SET_VALUE. The i2cchannel_ctrl
  // items select the bus anew on each attempt, so the number of selections shows the number of
  // attempts: 11 when nothing is acknowledged, 3 when the first two STARTs are refused.
  const BusCase cases[] = {
      {"ctrlbytestop",
       [] { return SetCtrlByteStop_str(0, 0, "90 1F"); },
       nullptr,
       {},
       ERR_NONE,
       "S 90 1F P",
       {},
       nullptr},
      {"ctrlwordnostop",
       [] { return SetCtrlWordNoStop_str(0, 0, "91 ABCD"); },
       nullptr,
       {},
       ERR_NONE,
       "S 91 AB CD",
       {},
       nullptr},
      {"wordstop, high byte first",
       [] { return SetWordStop_str(0, 0, "1234"); },
       nullptr,
       {},
       ERR_NONE,
       "12 34 P",
       {},
       nullptr},
      {"i2cchannel", [] { return SetI2CChannel_str(0, 0, "20000"); }, nullptr, {}, ERR_NONE, "", {0x20000}, nullptr},
      {"i2cchannel, no hexadecimal number",
       [] { return SetI2CChannel_str(0, 0, "zz"); },
       nullptr,
       {},
       kI2CBusMaskInvalid,
       "",
       {},
       nullptr},
      {"bytestop, no hexadecimal number",
       [] { return SetByteStop_str(0, 0, "zz"); },
       nullptr,
       {},
       ERR_PARAM_INVALID,
       "",
       {},
       nullptr},
      {"ctrlbytestop, one number only",
       [] { return SetCtrlByteStop_str(0, 0, "90"); },
       nullptr,
       {},
       ERR_PARAM_INVALID,
       "",
       {},
       nullptr},
      {"null text", [] { return SetByteStop_str(0, 0, nullptr); }, nullptr, {}, ERR_PARAM_INVALID, "", {}, nullptr},
      {"wordnostop, second write refused",
       [] { return SetWordNoStop_str(0, 0, "1234"); },
       refuseWrittenByte(2),
       {},
       ERR_GET_VALUE,
       "12",
       {},
       nullptr},
      {"wordstop, second write refused",
       [] { return SetWordStop_str(0, 0, "1234"); },
       refuseWrittenByte(2),
       {},
       ERR_SET_VALUE,
       "12",
       {},
       nullptr},
      {"bytenostop refused: the primitive's code",
       [] { return SetByteNoStop_str(0, 0, "5A"); },
       refuseAll,
       {},
       ERR_SET_VALUE,
       "",
       {},
       nullptr},
      {"i2cchannel_ctrlbytestop on a dead bus: 11 selections, 776",
       [] { return SetClkCtrlByteStop_str(0, 0, "20000 40 01"); },
       refuseAll,
       {},
       ERR_SET_VALUE,
       "",
       std::vector<std::uint32_t>(11, 0x20000),
       nullptr},
      {"i2cchannel_ctrlwordstop after two refusals",
       [] { return SetClkCtrlWordStop_str(0, 0, "4000000 40 0102"); },
       refuseFirstStarts(2),
       {},
       ERR_NONE,
       "S 40 01 02 P",
       std::vector<std::uint32_t>(3, 0x4000000),
       nullptr},
      // A board the primitives refuse fails an item of several actions like
      // any failed write; the retried items try all their attempts.
      {"ctrlbytestop on a closed board",
       [] { return onClosedBoard([] { return SetCtrlByteStop_str(0, 0, "90 1F"); }); },
       nullptr,
       {},
       ERR_SET_VALUE,
       "",
       {},
       nullptr},
      {"wordnostop beyond the boards",
       [] { return SetWordNoStop_str(1, 0, "1234"); },
       nullptr,
       {},
       ERR_GET_VALUE,
       "",
       {},
       nullptr},
      {"i2cchannel_ctrlwordstop on a closed board: eleven attempts",
       [] { return onClosedBoard([] { return SetClkCtrlWordStop_str(0, 0, "4000000 40 0102"); }); },
       nullptr,
       {},
       ERR_SET_VALUE,
       "",
       std::vector<std::uint32_t>(11, 0x4000000),
       nullptr},
      {"board -1",
       [] { return SetCtrlByteStop_str(-1, 0, "90 1F"); },
       nullptr,
       {},
       ERR_BOARD_NOT_FOUND,
       "",
       {},
       nullptr},
      {"board 129",
       [] { return SetClkCtrlByteStop_str(129, 0, "20000 40 01"); },
       nullptr,
       {},
       ERR_BOARD_NOT_FOUND,
       "",
       {},
       nullptr},
  };
  for (const BusCase& c : cases) expectBusCase(c);
}

// Digits are written in the order the bytes arrive, two for each byte: AB then 0C gives "AB0C",
// with the leading zero kept. A row that expects "before" requires the call to leave its output
// alone.
TEST_F(RawI2CTest, GetItemsFormatWhatTheyRead) {
  // The refusal is a plain flag here because the loop builds the predicate. The closed-board row
  // offers two readable bytes, so its failure comes from the board and not from a lack of data.
  const struct Case {
    const char* name;
    std::function<int(std::string&)> call;
    std::deque<std::uint8_t> reads;
    bool refuse;
    int result;
    std::string text;
    std::string log;
  } cases[] = {
      {"wordstop",
       [](std::string& v) { return GetWordStop_str(0, 0, v); },
       {0xAB, 0x0C},
       false,
       ERR_NONE,
       "AB0C",
       "rAB r0C P"},
      {"bytenostop", [](std::string& v) { return GetByteNoStop_str(0, 0, v); }, {0x07}, false, ERR_NONE, "07", "r07"},
      {"a failed read keeps the text",
       [](std::string& v) { return GetWordNoStop_str(0, 0, v); },
       {},
       true,
       ERR_GET_VALUE,
       "before",
       ""},
      {"a closed board",
       [](std::string& v) { return onClosedBoard([&] { return GetWordStop_str(0, 0, v); }); },
       {0xAB, 0x0C},
       false,
       ERR_GET_VALUE,
       "before",
       ""},
      {"board 129",
       [](std::string& v) { return GetByteStop_str(129, 0, v); },
       {},
       false,
       ERR_BOARD_NOT_FOUND,
       "before",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is compared as a whole, so it has to be empty before the row's call.
    bus->clear();
    bus->reads = c.reads;
    // Both branches need one type: the empty std::function supplies it, the lambda converts to it,
    // and the empty one means that no byte is refused.
    bus->refuse = c.refuse ? [](const BusByte&) { return true; } : std::function<bool(const BusByte&)>();
    std::string value = "before";
    EXPECT_EQ(c.call(value), c.result);
    EXPECT_EQ(value, c.text);
    EXPECT_EQ(bus->log(), c.log);
  }
  // The bus-select register reads as eight digits; an unreadable register
  // answers 775 and keeps the text.
  std::string value = "before";
  // The mask 0x4000000 has seven digits, so the expected "04000000" shows the padding to eight.
  boards[0]->setReg(1, 0x50, 0x4000000);
  EXPECT_EQ(GetI2CChannel_str(0, 0, value), ERR_NONE);
  EXPECT_EQ(value, "04000000");
  // One injected failure covers the next register read. The register still holds its mask, so the
  // error comes from the failed read alone.
  boards[0]->failNextCalls(KORVA_BAR_GET, 1);
  // The successful read has replaced the text, so the start value is put back before checking that
  // a failure keeps it.
  value = "before";
  EXPECT_EQ(GetI2CChannel_str(0, 0, value), ERR_GET_VALUE);
  EXPECT_EQ(value, "before");
}

}  // namespace
}  // namespace i2c_test
