// The board service commands through the exports: the timing state and
// time, the asynchronous polling period, the CAN bus faults, the discrete
// outputs, the identification LED, the peripheral EEPROM and the firmware
// write protection. Every one of them needs an open board; the checks a
// command makes of its own value show once a simulated board can be opened.
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int32_t kSecondDiscretGroup = CMD_DISCRET_GROUP32_SET + 1;

struct ServiceCall {
  bool get;
  int32_t command;
  int32_t value;  // the set form's value
};

const ServiceCall kServiceCalls[] = {
    {false, CMD_ASYNC_POLLING_TIME, 100},  {false, CMD_TIMING_STATE, 0},
    {true, CMD_TIMING_STATE, 0},           {true, CMD_TIMING_TIME, 0},
    {true, CMD_IS_BUS_FAULT_ALL, 0},       {false, CMD_DISCRET_STATE_SET, 1},
    {false, CMD_DISCRET_STATE_CLEAR, 1},   {false, CMD_DISCRET_GROUP32_SET, 0x0F},
    {false, kSecondDiscretGroup, 0x0F},    {false, CMD_IDLED_BOARD_ON, 1},
    {false, CMD_IDLED_BOARD_OFF, 0},       {false, CMD_BOARD_PERIPHERAL_EEPROM_WRITE, 0},
    {true, CMD_BOARD_FW_WRITE_PROTECT, 0}, {false, CMD_BOARD_FW_WRITE_PROTECT, 1},
};

// The result of one call; a get form's value must stay untouched.
int callService(int32_t board, const ServiceCall& call) {
  if (!call.get) return api().SetParam_i32(board, call.command, call.value);
  const NumberAnswer answer = getUntouched(board, call.command);
  EXPECT_EQ(answer.value, kUntouched) << "get " << call.command << " on board " << board;
  return answer.result;
}

class ServiceCommands : public HostTest {
 protected:
  void startTwoSimulatedBoards() {
    writeConfiguration(twoSimulatedBoards());
    Start s = start();
    ASSERT_TRUE(started(s));
    ASSERT_EQ(s.boards, -2);
  }
};

TEST_F(ServiceCommands, WithoutBoardsTheyAnswerBoardNotFound) {
  writeConfiguration("<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation>");
  ASSERT_TRUE(started(start()));
  for (const ServiceCall& call : kServiceCalls)
    EXPECT_EQ(callService(0, call), ERR_BOARD_NOT_FOUND) << (call.get ? "get " : "set ") << call.command;
}

TEST_F(ServiceCommands, OnBoardsThatAreNotOpenTheyAreRefused) {
  ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
  for (const ServiceCall& call : kServiceCalls) {
    for (int32_t board : {0, 1})
      EXPECT_EQ(callService(board, call), ERR_BOARD_NOT_OPEN)
          << (call.get ? "get " : "set ") << call.command << " board " << board;
    for (int32_t board : {2, 128, -1})
      EXPECT_EQ(callService(board, call), ERR_INVALID_BOARD_NO)
          << (call.get ? "get " : "set ") << call.command << " board " << board;
  }
}

TEST_F(ServiceCommands, OnAnOpenBoardTheyCheckTheirOwnValues) {
  ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
  // The boards' models are not in the listings: the open says so, and the
  // board is open.
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERROR_BOARD_NAME_UNKNOWN);
  const struct Case {
    int32_t command;
    int32_t value;
    int result;
  } cases[] = {
      {CMD_ASYNC_POLLING_TIME, 9, ERR_INVALID_VALUE},
      {CMD_ASYNC_POLLING_TIME, 1001, ERR_INVALID_VALUE},
      {CMD_BOARD_FW_WRITE_PROTECT, 2, ERR_PARAM_INVALID},
      {CMD_BOARD_PERIPHERAL_EEPROM_WRITE, -1, ERR_PARAM_INVALID},
  };
  for (const Case& c : cases)
    EXPECT_EQ(api().SetParam_i32(0, c.command, c.value), c.result) << c.command << " " << c.value;
  for (int32_t period : {10, 1000})
    EXPECT_NE(api().SetParam_i32(0, CMD_ASYNC_POLLING_TIME, period), ERR_INVALID_VALUE) << period;
}

// Every board has its CAN entry point; on a board whose CAN is not open
// (here a board without CAN channels) the bus-fault query says so and
// leaves the mask alone.
TEST_F(ServiceCommands, TheBusFaultQueryOfABoardWithoutOpenCanAnswersNotOpen) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  const NumberAnswer answer = getUntouched(0, CMD_IS_BUS_FAULT_ALL);
  EXPECT_EQ(answer.result, ERR_CAN_NOT_OPEN);
  EXPECT_EQ(answer.value, kUntouched);
}

}  // namespace
}  // namespace korva_host
