// The five I2C byte primitives on a recording bus double.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ApiErrorCodes.h"
#include "InternalI2C.h"
#include "dispatch_test_support.h"
#include "korva_core/DriverState.h"

namespace dispatch_test {
namespace {

// Runs the same checks over a table of primitives and compares the calls recorded in log, the
// value left in data and the captured log records. The fixture supplies board and log, and the
// tests set board->closed, board->i2cAnswer or g_boardCount before calling. The recorded calls
// accumulate, so a loop that compares them clears log before each call. The last test chains two
// primitives to show that their conditions add up to one transaction.
struct Primitive {
  const char* name;
  std::function<int(int board, int* data)> call;  // writes send 0x1A5
  const char* bus;                                // what reaches the bus on board 0
  bool dataRecord;                                // a failure also logs the data word
};

// 0x1A5 is wider than a byte on purpose: the bus gets only its low byte 0xA5, while the log record
// keeps the full word 0x000001A5.
const Primitive kPrimitives[] = {
    {"VemaI2C_ReadNoStartNoStop", VemaI2C_ReadNoStartNoStop, "i2cRead(0,false,false)", false},
    {"VemaI2C_ReadNoStartStop", VemaI2C_ReadNoStartStop, "i2cRead(0,false,true)", false},
    {"VemaI2C_WriteNoStartNoStop", [](int b, int*) { return VemaI2C_WriteNoStartNoStop(b, 0x1A5); },
     "i2cWrite(0,0xA5,false,false)", false},
    {"VemaI2C_WriteNoStartStop", [](int b, int*) { return VemaI2C_WriteNoStartStop(b, 0x1A5); },
     "i2cWrite(0,0xA5,false,true)", true},
    {"VemaI2C_WriteStartNoStop", [](int b, int*) { return VemaI2C_WriteStartNoStop(b, 0x1A5); },
     "i2cWrite(0,0xA5,true,false)", true},
};

using InternalI2CTest = DispatchFixture;

TEST_F(InternalI2CTest, EachPrimitivePutsItsConditionsOnTheBus) {
  for (const Primitive& p : kPrimitives) {
    log.clear();
    int data = -1;
    EXPECT_EQ(ERR_NONE, p.call(0, &data)) << p.name;
    EXPECT_EQ(p.bus, log.joined()) << p.name;
    // The write lambdas drop the pointer, so only the reads can fill data.
    if (std::string(p.name).find("Read") != std::string::npos) {
      EXPECT_EQ(0x5C, data) << p.name;
    }
  }
}

TEST_F(InternalI2CTest, ABoardThatCannotBeUsedKeepsTheBusQuiet) {
  board->closed = {1};
  struct Case {
    int boardCount;
    int board;
    int result;
  };
  // A count of 0 is reported before the index is judged, index 3 of 3 is one past the end, and
  // board 1 is in range but closed.
  const Case cases[] = {{0, 0, ERR_BOARD_NOT_FOUND}, {3, 3, ERR_INVALID_BOARD_NO}, {3, 1, ERR_BOARD_NOT_OPEN}};
  for (const Case& c : cases) {
    g_boardCount = c.boardCount;
    for (const Primitive& p : kPrimitives) {
      log.clear();
      int data = -1;
      EXPECT_EQ(c.result, p.call(c.board, &data)) << p.name;
      EXPECT_EQ("", log.joined()) << p.name;
      EXPECT_EQ(-1, data) << p.name;
    }
  }
}

TEST_F(InternalI2CTest, AFailedTransferAnswers776WithOneErrorRecord) {
  // The bus answer 530 is not handed on: the caller gets ERR_SET_VALUE, 776 or 0x0308.
  board->i2cAnswer = 530;
  for (int level : {LogOnError, LogDeveloperDebug}) {
    for (const Primitive& p : kPrimitives) {
      // A new capture per primitive keeps the count of one error record exact.
      CapturedDevLog devLog(level);
      int data = -1;
      EXPECT_EQ(ERR_SET_VALUE, p.call(0, &data)) << p.name;
      EXPECT_EQ(-1, data) << p.name;
      const auto errors = devLog.recordsAt(SpdLevel::err);
      ASSERT_EQ(1u, errors.size()) << p.name;
      EXPECT_NE(std::string::npos, errors[0].text.find("Entering " + std::string(p.name))) << errors[0].text;
      EXPECT_NE(std::string::npos, errors[0].text.find("ERR_SET_VALUE (0x0308)")) << errors[0].text;
      const auto debug = devLog.recordsAt(SpdLevel::debug);
      if (level == LogDeveloperDebug && p.dataRecord) {
        ASSERT_EQ(1u, debug.size()) << p.name;
        EXPECT_EQ(" uint32 nData = 0x000001A5,", debug[0].text);
      } else {
        EXPECT_TRUE(debug.empty()) << p.name;
      }
    }
  }
}

TEST_F(InternalI2CTest, TheTraceShowsTheWholeDataWord) {
  board->i2cAnswer = 530;
  CapturedDevLog devLog(LogOnError);
  VemaI2C_WriteNoStartNoStop(0, 0x1A5);
  const auto errors = devLog.recordsAt(SpdLevel::err);
  ASSERT_EQ(1u, errors.size());
  EXPECT_NE(std::string::npos, errors[0].text.find("uint32 nData = 0x000001A5,")) << errors[0].text;
}

TEST_F(InternalI2CTest, AOneByteReadTransaction) {
  int data = 0;
  // The write leaves out the stop and the read leaves out the start, so both bytes stay within one
  // start and stop pair.
  EXPECT_EQ(ERR_NONE, VemaI2C_WriteStartNoStop(0, 0x91));
  EXPECT_EQ(ERR_NONE, VemaI2C_ReadNoStartStop(0, &data));
  EXPECT_EQ("i2cWrite(0,0x91,true,false) i2cRead(0,false,true)", log.joined());
  EXPECT_EQ(0x5C, data);
}

}  // namespace
}  // namespace dispatch_test
