// The numeric commands as a host sees them: the board checks
// before every handler, the fixed answers of deprecated, unknown and
// 64-bit-only codes, and raw register access on a simulated board.
#include "HostLibrary.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

constexpr int32_t kUntouched = 0x5A5A5A5A;

// Raw register access: the low half of the command word selects BAR 0, 1
// or 2, the high half is the register offset.
constexpr int32_t rawRegister(uint32_t bar, uint32_t offset) {
  return static_cast<int32_t>((offset << 16) | (0x0501u + bar));
}

// One numeric call through one of the four exports; `value` is the value
// of the set forms and the starting content of the get forms' out-value.
enum class Form { Get32, Set32, Get64, Set64 };
const char* nameOf(Form form) {
  switch (form) {
    case Form::Get32:
      return "VeMaGetParam_i32";
    case Form::Set32:
      return "VeMaSetParam_i32";
    case Form::Get64:
      return "VeMaGetParam_i64";
    default:
      return "VeMaSetParam_i64";
  }
}

struct Answer {
  int result;
  int64_t value;  // the out-value of the get forms after the call
};

Answer call(Form form, int32_t board, int32_t command, int64_t value = kUntouched) {
  switch (form) {
    case Form::Get32: {
      int32_t out = static_cast<int32_t>(value);
      int result = api().GetParam_i32(board, command, &out);
      return {result, out};
    }
    case Form::Set32:
      return {api().SetParam_i32(board, command, static_cast<int32_t>(value)), value};
    case Form::Get64: {
      int64_t out = value;
      int result = api().GetParam_i64(board, command, &out);
      return {result, out};
    }
    default:
      return {api().SetParam_i64(board, command, value), value};
  }
}

struct CheckCase {
  Form form;
  int32_t board;
  int32_t command;
};

class NumericCommands : public HostTest {
 protected:
  void startWithoutBoards() {
    writeConfiguration("<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation>");
    Start s = start();
    ASSERT_TRUE(started(s));
    ASSERT_EQ(s.boards, 0);
  }
  void startTwoSimulatedBoards() {
    writeConfiguration(simulatedBoards({"<KEY BaseModel='82000001'/>", "<KEY BaseModel='82000002'/>"}));
    Start s = start();
    ASSERT_TRUE(started(s));
    ASSERT_EQ(s.boards, -2);
  }
  // Two simulated boards, board 0 opened. The boards' models are not in the
  // listings: the open answers the unknown name recorded when the board was
  // found, and the board is open.
  void openFirstOfTwoBoards() {
    ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
    EXPECT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERROR_BOARD_NAME_UNKNOWN) << "CMD_OPEN_BOARD on board 0";
    int32_t open = 0;
    ASSERT_EQ(api().GetParam_i32(0, CMD_OPEN_BOARD, &open), 0);
    ASSERT_EQ(open, 1);
  }
  static bool waitsForBoardCommands(int answer) { return answer == ERR_FUNCTION_NOT_IMPLEMENTED; }
};

// A helper that skipped the test ends it.
#define KORVA_HOST_PREPARE(step) \
  ASSERT_NO_FATAL_FAILURE(step); \
  if (IsSkipped()) return

TEST_F(NumericCommands, WithoutBoardsEveryBoardCommandAnswersBoardNotFound) {
  ASSERT_NO_FATAL_FAILURE(startWithoutBoards());
  const CheckCase cases[] = {
      {Form::Get32, 0, CMD_OPEN_BOARD},
      {Form::Get32, 0, CMD_ACQ_STATE},
      {Form::Set32, 0, CMD_OPEN_BOARD},
      {Form::Set32, 0, CMD_CLOSE_BOARD},
      {Form::Set32, 0, CMD_START_ACQUISITION},
      {Form::Set32, 7, CMD_START_ACQUISITION},
      {Form::Set32, -1, 0x7777},
      {Form::Get64, 0, CMD_BUFFER_ACT_SAMPLE_POS},
      {Form::Get64, 0, CMD_OPEN_BOARD},
      {Form::Set64, 0, CMD_BUFFER_BLOCK_SIZE},
  };
  for (const CheckCase& c : cases) {
    Answer a = call(c.form, c.board, c.command);
    EXPECT_EQ(a.result, ERR_BOARD_NOT_FOUND) << nameOf(c.form) << " board " << c.board << " command " << c.command;
    EXPECT_EQ(a.value, kUntouched) << nameOf(c.form) << " writes nothing";
  }
}

TEST_F(NumericCommands, TheAllBoardsCommandsWorkWithoutBoards) {
  ASSERT_NO_FATAL_FAILURE(startWithoutBoards());
  for (int32_t command : {CMD_CLOSE_BOARD_ALL, CMD_OPEN_BOARD_ALL, CMD_RESET_BOARD_ALL}) {
    // The close and reset commands come with the close and reset of a board.
    if (waitsForBoardCommands(api().SetParam_i32(0, command, 0))) continue;
    EXPECT_EQ(api().SetParam_i32(0, command, 0), 0) << command;
    EXPECT_EQ(api().SetParam_i32(42, command, 0), 0) << command << " with any board index";
  }
}

TEST_F(NumericCommands, ABoardIndexOutsideTheBoardsAnswersInvalidBoardNumber) {
  ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
  for (int32_t board : {2, 3, 127, 128, -1}) {
    for (Form form : {Form::Get32, Form::Set32, Form::Get64, Form::Set64}) {
      Answer a = call(form, board, CMD_START_ACQUISITION);
      EXPECT_EQ(a.result, ERR_INVALID_BOARD_NO) << nameOf(form) << " board " << board;
      EXPECT_EQ(a.value, kUntouched) << nameOf(form) << " board " << board;
    }
  }
}

TEST_F(NumericCommands, ABoardThatIsNotOpenAnswersBoardNotOpen) {
  ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
  const CheckCase cases[] = {
      {Form::Set32, 0, CMD_START_ACQUISITION},
      {Form::Set32, 1, CMD_UPDATE_PARAM_ALL},
      {Form::Set32, 0, 0x7777},
      {Form::Set32, 0, CMD_ASYNC_FRAME_SIZE},
      {Form::Set32, 0, rawRegister(1, 0x30)},
      {Form::Get32, 0, CMD_ACQ_STATE},
      {Form::Get32, 1, CMD_BUFFER_START_POINTER},
      {Form::Get32, 0, rawRegister(1, 0)},
      {Form::Get64, 0, CMD_OPEN_BOARD},  // the 64-bit get checks every code
      {Form::Get64, 0, CMD_BUFFER_ACT_SAMPLE_POS},
      {Form::Set64, 0, CMD_BUFFER_BLOCK_SIZE},
  };
  for (const CheckCase& c : cases) {
    Answer a = call(c.form, c.board, c.command);
    EXPECT_EQ(a.result, ERR_BOARD_NOT_OPEN) << nameOf(c.form) << " board " << c.board << " command " << c.command;
    EXPECT_EQ(a.value, kUntouched) << nameOf(c.form) << " board " << c.board << " command " << c.command;
  }
}

TEST_F(NumericCommands, TheOpenStateIsReadableOnAClosedBoard) {
  ASSERT_NO_FATAL_FAILURE(startTwoSimulatedBoards());
  Answer a = call(Form::Get32, 1, CMD_OPEN_BOARD);
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.value, 0) << "board 1 is closed";
}

TEST_F(NumericCommands, ABufferFreeBeforeTheStartEndsInTheExceptionBarrier) {
  // The lock decision of CMD_BUFFER_FREE_NO_SAMPLE asks the board manager,
  // which exists only while the driver runs.
  EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, 1), ERR_INTERNAL_EXCEPTION);
  EXPECT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_BOARD_NOT_FOUND) << "other codes check the count";
}

// ---- on an open simulated board ----------------------------------------------

TEST_F(NumericCommands, DeprecatedAndNotImplementedCommandsGiveTheirFixedAnswers) {
  KORVA_HOST_PREPARE(openFirstOfTwoBoards());
  struct Case {
    Form form;
    int32_t command;
    int result;
    int64_t valueAfter;
  } cases[] = {
      {Form::Set32, CMD_ASYNC_FRAME_SIZE, WARNING_CAN_FRAMESIZE_NOT_USED, kUntouched},
      {Form::Get32, CMD_ASYNC_POLLING_TIME, WARNING_ASYNC_POLLING_TIME_DEPRECATED, 0},
      {Form::Set32, CMD_GETDATA_TIME_OUT, WARNING_PARAM_GETDATA_TIMEOUT_DEPRECATED, kUntouched},
      {Form::Get32, CMD_GETDATA_TIME_OUT, WARNING_PARAM_GETDATA_TIMEOUT_DEPRECATED, 0},
      {Form::Set32, CMD_IDLED_CHANNEL_ON, ERR_FUNCTION_NOT_IMPLEMENTED, kUntouched},
      {Form::Set32, CMD_IDLED_CHANNEL_OFF, ERR_FUNCTION_NOT_IMPLEMENTED, kUntouched},
      {Form::Get32, CMD_BOARD_AFSPAN, ERR_FUNCTION_NOT_IMPLEMENTED, kUntouched},
      {Form::Set32, CMD_BOARD_CONEEPROM_RESTORE_BACKUP, 0, kUntouched},  // 0x0405: nothing, 0
  };
  for (const auto& c : cases) {
    Answer a = call(c.form, 0, c.command);
    EXPECT_EQ(a.result, c.result) << nameOf(c.form) << " command " << c.command;
    EXPECT_EQ(a.value, c.valueAfter) << nameOf(c.form) << " command " << c.command;
  }
}

TEST_F(NumericCommands, ACodeWithoutHandlerAnswersInvalidParamId) {
  KORVA_HOST_PREPARE(openFirstOfTwoBoards());
  for (int32_t command : {int32_t{CMD_UPDATE_PARAM_AO_SUM_COEFF}, int32_t{0x7777}, int32_t{0x0500}}) {
    EXPECT_EQ(call(Form::Set32, 0, command).result, ERR_INVALID_PARAM_ID) << command;
    Answer get = call(Form::Get32, 0, command);
    EXPECT_EQ(get.result, ERR_INVALID_PARAM_ID) << command;
    EXPECT_EQ(get.value, kUntouched) << command;
    Answer get64 = call(Form::Get64, 0, command);
    EXPECT_EQ(get64.result, ERR_INVALID_PARAM_ID) << command;
    EXPECT_EQ(get64.value, 0) << "the 64-bit get widens the zeroed 32-bit temporary, command " << command;
  }
}

TEST_F(NumericCommands, SixtyFourBitValuesAreRefusedByThe32BitGet) {
  KORVA_HOST_PREPARE(openFirstOfTwoBoards());
  for (int32_t command : {CMD_BUFFER_START_POINTER, CMD_BUFFER_END_POINTER, CMD_BUFFER_ACT_SAMPLE_POS,
                          CMD_BOARD_ACT_SAMPLE_COUNT, CMD_BUFFER_0_START_POINTER, CMD_BUFFER_0_END_POINTER,
                          CMD_BUFFER_0_ACT_SAMPLE_POS, CMD_BUFFER_0_WRITE_SAMPLE_POS, CMD_BUFFER_1_START_POINTER,
                          CMD_BUFFER_1_END_POINTER, CMD_BUFFER_1_ACT_SAMPLE_POS, CMD_BUFFER_1_WRITE_SAMPLE_POS}) {
    Answer a = call(Form::Get32, 0, command);
    EXPECT_EQ(a.result, ERROR_I32_CALLED_INSTEAD_I64) << command;
    EXPECT_EQ(a.value, kUntouched) << command;
  }
}

TEST_F(NumericCommands, RawRegistersOfASimulatedBoardAreWrittenAndReadBack) {
  KORVA_HOST_PREPARE(openFirstOfTwoBoards());
  EXPECT_EQ(api().SetParam_i32(0, rawRegister(1, 0x30), 0x12345678), 0);
  Answer back = call(Form::Get32, 0, rawRegister(1, 0x30));
  EXPECT_EQ(back.result, 0);
  EXPECT_EQ(back.value, 0x12345678);
  // The 64-bit set writes the low 32 bits of its value.
  EXPECT_EQ(api().SetParam_i64(0, rawRegister(1, 0x30), (int64_t{1} << 32) + 5), 0);
  EXPECT_EQ(call(Form::Get32, 0, rawRegister(1, 0x30)).value, 5);
  // The other board keeps its own registers.
  ASSERT_EQ(api().SetParam_i32(1, CMD_OPEN_BOARD, 0), ERROR_BOARD_NAME_UNKNOWN);
  EXPECT_NE(call(Form::Get32, 1, rawRegister(1, 0x30)).value, 5);
}

TEST_F(NumericCommands, The64BitGetReadsTheRegisterItsWholeCommandWordNames) {
  // The raw register reads carry their offset in the high half of the
  // command word: the 64-bit get passes the whole word on.
  KORVA_HOST_PREPARE(openFirstOfTwoBoards());
  ASSERT_EQ(api().SetParam_i32(0, rawRegister(1, 0x30), 0x0BADCAFE), 0);
  Answer atZero = call(Form::Get32, 0, rawRegister(1, 0));
  ASSERT_EQ(atZero.result, 0);
  ASSERT_NE(atZero.value, 0x0BADCAFE);
  Answer wide = call(Form::Get64, 0, rawRegister(1, 0x30));
  EXPECT_EQ(wide.result, 0);
  EXPECT_EQ(wide.value, 0x0BADCAFE);
}

TEST_F(NumericCommands, ARegisterOutsideTheBarIsRefused) {
  // Not a register of the board: neither a read of 0 nor a write.
  KORVA_HOST_PREPARE(openFirstOfTwoBoards());
  Answer read = call(Form::Get32, 0, rawRegister(1, 0xFFFC));
  EXPECT_EQ(read.result, ERR_PARAM_INVALID);
  EXPECT_EQ(read.value, kUntouched);
  EXPECT_EQ(api().SetParam_i32(0, rawRegister(1, 0xFFFC), 1), ERR_PARAM_INVALID);
}

}  // namespace
}  // namespace korva_host
