// Frame lines of a simulated board's CAN data file.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ApiLog.h"
#include "CanFrameText.h"
#include "korva_test/captured_dev_log.h"

namespace {

using korva_test::CapturedDevLog;

SIMULATION_CAN_FRAME parsed(const std::string& line) {
  SIMULATION_CAN_FRAME frame;
  EXPECT_TRUE(sim::parseCan(frame, line)) << line;
  return frame;
}

std::vector<std::uint8_t> dataOf(const SIMULATION_CAN_FRAME& f) { return {f.data, f.data + f.length}; }

std::string byteLine(int count) {
  std::string line = "0x1 0";
  for (int i = 0; i < count; ++i) line += " " + std::to_string(i % 10);
  return line;
}

TEST(CanFrameText, ValidLinesGiveTheirFields) {
  const auto plain = parsed("0x123 0.5 11 22 33");
  EXPECT_EQ(plain.id, 0x123u);
  EXPECT_DOUBLE_EQ(plain.timeStamp, 0.5);
  EXPECT_EQ(dataOf(plain), (std::vector<std::uint8_t>{0x11, 0x22, 0x33}));
  EXPECT_EQ(plain.isExtended, 0);
  EXPECT_EQ(plain.isCanFd, 0);

  const auto extended = parsed("0X1FFFFFFF* 12,25 aA");
  EXPECT_EQ(extended.id, 0x1FFFFFFFu);
  EXPECT_EQ(extended.isExtended, 1);
  EXPECT_DOUBLE_EQ(extended.timeStamp, 12.25);
  EXPECT_EQ(dataOf(extended), std::vector<std::uint8_t>{0xAA});

  const auto fd = parsed("0x7ff*~ 3");
  EXPECT_EQ(fd.isExtended, 1);
  EXPECT_EQ(fd.isCanFd, 1);
  EXPECT_DOUBLE_EQ(fd.timeStamp, 3.0);
  EXPECT_EQ(fd.length, 0);

  EXPECT_EQ(dataOf(parsed("0x10 1 A")), std::vector<std::uint8_t>{0x0A});
  EXPECT_EQ(dataOf(parsed("0x10\t1.\t\t0f  5")), (std::vector<std::uint8_t>{0x0F, 0x05}));
  EXPECT_DOUBLE_EQ(parsed("0x10 2. 1").timeStamp, 2.0);
  EXPECT_EQ(parsed("0xffffffff~ 0").id, 0xFFFFFFFFu);

  const auto full = parsed(byteLine(64));
  EXPECT_EQ(full.length, 64);
  EXPECT_EQ(full.data[63], 3);
}

TEST(CanFrameText, ParsingRewritesTheWholeRecord) {
  SIMULATION_CAN_FRAME frame = parsed("0x7ff*~ 3 1 2 3 4");
  ASSERT_TRUE(sim::parseCan(frame, "0x5 1 9"));
  EXPECT_EQ(frame.isExtended, 0);
  EXPECT_EQ(frame.isCanFd, 0);
  EXPECT_EQ(dataOf(frame), std::vector<std::uint8_t>{9});
  EXPECT_EQ(frame.data[1], 0);
}

TEST(CanFrameText, MalformedLinesAreRejectedAndLeaveTheRecord) {
  const char* rejected[] = {
      "0x10 1 ABC",     // three hex digits in one byte
      "0x10 1 A ",      // blank at the end
      " 0x10 1 A",      // blank at the start
      "123 0.5",        // no 0x prefix
      "0x123456789 1",  // nine id digits
      "0x10~* 1",       // marks in the wrong order
      "0x10 .5",        // separator first
      "0x10 1.5.2",     // second separator
      "0x10 * 1",       // blank before the star
      "0x10 -1",        // sign
      "0x10 1e3",       // exponent
      "0x 1",           // no id digit
      "0x10",           // no time
      "0x10 1 G",       // no hex data
      "0x10 1 1\n",     // line end left on
      "",
  };
  SIMULATION_CAN_FRAME before = parsed("0x321* 7.25 de ad");
  for (const char* line : rejected) {
    SIMULATION_CAN_FRAME frame = before;
    EXPECT_FALSE(sim::parseCan(frame, line)) << '"' << line << '"';
    EXPECT_EQ(std::memcmp(&frame, &before, sizeof frame), 0) << line;
  }
  SIMULATION_CAN_FRAME frame;
  EXPECT_FALSE(sim::parseCan(frame, byteLine(65)));
}

TEST(CanFrameText, RejectionIsReportedAtDeveloperDebugOnly) {
  SIMULATION_CAN_FRAME frame;
  {
    CapturedDevLog log(LogDeveloperDebug);
    EXPECT_FALSE(sim::parseCan(frame, "0x10 1 ABC"));
    EXPECT_NE(log.all().find("Unable to CAN-Parse line  std::string line = '0x10 1 ABC',"), std::string::npos)
        << log.all();
  }
  {
    CapturedDevLog log(LogCommand);
    EXPECT_FALSE(sim::parseCan(frame, "0x10 1 ABC"));
    EXPECT_EQ(log.all().find("Unable to CAN-Parse"), std::string::npos);
  }
}

TEST(CanFrameText, OutOfRangeTimeStampIsReportedAsSuch) {
  CapturedDevLog log(LogDeveloperDebug);
  SIMULATION_CAN_FRAME frame;
  const std::string huge(400, '9');
  EXPECT_FALSE(sim::parseCan(frame, "0x1 " + huge));
  EXPECT_NE(log.all().find("Unable to CAN-Parse Timestamp  std::string timestamp_str = '" + huge), std::string::npos);
}

}  // namespace
