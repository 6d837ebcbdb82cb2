// The numeric commands through the four exports against a board double and
// recording handlers: which codes reach which handler with which arguments,
// the fixed answers, the board checks, and the bodies of the dispatch
// itself (raw registers, ring errors, the analog-reference words).
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "CommandCodes.h"
#include "NumericDispatch.h"
#include "NumericTableBuilder.h"
#include "dispatch_test_support.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "vmpxi_api.h"

namespace dispatch_test {
namespace {

// Checks the numeric dispatch against a table of expected call texts: a row of kRows states what
// set, get and their 64-bit forms do with one code, parse turns that text into an Expected, and
// run performs an export and returns the same type for comparison. The board-check tests walk the
// same table with boards that cannot be used, so a new row is covered there too. The remaining
// tests refill seams or install other rows for results that the table cannot express. Log, board
// double, seams and installed rows are shared state, so the order of steps within a test matters.
constexpr int kBoard = 1;
constexpr int32_t kValue = 77;
// This is 4294967296 + 77 = 4294967373. Its low 32 bits equal kValue, so a code served by a 32-bit
// handler shows 77 and one that takes the full width shows 4294967373.
constexpr int64_t kWideValue = (int64_t{1} << 32) + kValue;

// What one direction does with a code: the calls it makes (joined as the
// call log shows them) and its result. "-" alone: 772 without a call.
// "=N" alone: the fixed result N without a call. "calls=N": the calls,
// then result N (0 when not written).
struct Expected {
  std::string calls;
  int result = 0;
};

// Splits at the last equals sign. "SetARef0Mode(1,5) SetARef0Val(1,77)=-100017" gives both calls
// and the result -100017, "=600000" gives no calls and 600000, and a text without a result means
// 0. The number must be readable by std::stoi, which throws otherwise.
Expected parse(const std::string& text) {
  if (text == "-") return {"", ERR_INVALID_PARAM_ID};
  const auto equals = text.rfind('=');
  // A closing parenthesis after the equals sign means that the sign stands inside a call's
  // arguments, so the whole text is calls and the result is 0.
  if (equals == std::string::npos || text.find(')', equals) != std::string::npos) return {text, 0};
  return {text.substr(0, equals), std::stoi(text.substr(equals + 1))};
}

// The code is the low 16 bits of a command word. Where the raw register and MCU byte commands
// carry an offset in the upper half, a plain row code means offset 0.
struct Row {
  uint16_t code;
  const char* set;
  const char* get;
  const char* get64 = nullptr;  // null: as the 32-bit get
  const char* set64 = nullptr;  // null: as the 32-bit set
};

// Every code the dispatch knows by name, and the unnamed ones it serves.
const Row kRows[] = {
    {0x0001, "CmdOpenBoard(1,0x1,77)", "CmdGetOpenBoardState(1,0x1,p)"},
    {0x0002, "CmdCloseBoard(1,0x2,77,0)", "-"},
    {0x0003, "CmdResetBoard(1,0x3,77)", "-"},
    {0x0004, "CmdStartAcq(1,0x4,77)", "-"},
    {0x0005, "CmdStopAcq(1,0x5,77)", "-"},
    {0x000A, "-", "CmdGetBufferCurSampleCount(1,0,p)", "CmdGetBufferCurSampleCount64(1,0,p)"},
    {0x0010, "CmdUpdateParamAll(1,0x10,77,true)", "-"},
    {0x0011, "CmdUpdateParamAcqAll(1,0x11,77,true)", "-"},
    {0x0012, "CmdUpdateParamChnAll(1,0x12,77,true)", "-"},
    {0x0013, "CmdUpdateParamAcq(1,0x13,77,true)", "-"},
    {0x0014, "CmdUpdateParamMux(1,0x14,77)", "-"},
    {0x0015, "CmdUpdateParamIntsig(1,0x15,77)", "-"},
    {0x0016, "CmdUpdateParamIntsig(1,0x16,77)", "-"},
    {0x0017, "ParamUpdateChannelAI(1,77)", "-"},
    {0x0018, "ParamUpdateChannelCNT(1,77)", "-"},
    {0x0019, "paramUpdateChannelDI(1,77)", "-"},
    {0x001A, "ParamUpdateChannelBdCNT(1,77)", "-"},
    {0x001B, "CmdUpdateParamCAN(1,0x1B,77)", "-"},
    {0x001C, "CmdSetAsyncPollingTime(1,77)", "=-283014"},
    {0x001D, "=-147010", "-"},
    {0x001E, "CmdUpdateParamTiming(1,0x1E,77)", "-"},
    {0x001F, "CmdSetTimingState(1,0x1F,77)", "CmdGetTimingState(1,0x1F,p)"},
    {0x0020, "-", "=600000", "CmdGetBufferStartPointer(1,0,p)"},
    {0x0021, "-", "=600000", "CmdGetBufferEndPointer(1,0,p)"},
    {0x0022, "clearBufferError(1,0)", "-"},
    {0x0023, "CmdUpdateParamCANFD(1,0x23,77)", "-"},
    {0x0025, "-", "CmdGetNumAvailableSamples(1,0,p)"},
    {0x0026, "-", "=600000", "CmdGetBufferActSamplePos(1,0,p)"},
    {0x0027, "CmdSetFreeSamples(1,0,77,false)", "-"},
    {0x0028, "-", "CmdGetBufferTotalMemSize(1,0,p)"},
    {0x0029, "-", "CmdGetBufferOneBlockSize(1,0x29,p)"},
    {0x002A, "-", "CmdGetBufferOneScanSize(1,0,p)"},
    {0x0030, "-", "RtGetUartStatus(1,p)"},
    {0x0031, "-", "CmdWaitNumAvailableSamples(1,0,p)"},
    {0x0032, "-", "CmdGetAcqState(1,0x32,p)"},
    {0x0033, "ParamUpdateChannelARef(1,77)", "-"},
    {0x0034, "-", "CmdGetTimingTime(1,0x34,p)"},
    {0x0035, "CmdSetResetGPS(1,0x35,77)", "-"},
    {0x0036, "CmdUpdateParamFreqOutExtTrig(1,0x36,77)", "-"},
    {0x0037, "CmdUpdateParamFreqOutExtTrig(1,0x37,77)", "-"},
    {0x0038, "-", "CmdGetBusFaultAll(1,p)"},
    {0x0040, "-", "readRegister(1,0x1,0x1C)"},
    {0x0041, "CmdUpdateParamAcqSampleRate(1,0x41,77,true)", "-"},
    {0x0042, "CmdUpdateParamAcqBuffer(1,0x42,77,true)", "-"},
    {0x0050, "CmdDiscretStateSet(1,0x50,77)", "-"},
    {0x0051, "CmdDiscretStateClear(1,0x51,77,0)", "-"},
    {0x0052, "ParamUpdateChannelUART(1,77)", "-"},
    {0x0053, "ParamUpdateAOPattern(1,77)", "-"},
    {0x0054, "ParamUpdateAOConstValue(1)", "-"},
    {0x0055, "-", "-"},
    {0x0060, "CmdDiscretGroup32Set(1,0x60,77)", "-"},
    {0x0061, "CmdDiscretGroup32Set(1,0x61,77)", "-"},
    {0x0070, "CmdIDLEDBoard_On(1,0x70,77)", "-"},
    {0x0071, "CmdIDLEDBoard_Off(1,0x71,77)", "-"},
    {0x0072, "=100011", "-"},
    {0x0073, "=100011", "-"},
    {0x0102, "CmdSetBufferBlockSize(1,0,77)", "CmdGetBufferBlockSize(1,0,p)"},
    {0x0103, "CmdUpdateParamAcqSigRoute(1,0x103,77)", "-"},
    {0x0107, "CmdSetBufferBlockCount(1,0,77)", "CmdGetBufferBlockCount(1,0,p)"},
    {0x0201, "SetARef0Mode(1,5) SetARef0Val(1,77)=-100017", "=0"},
    {0x0202, "SetARef0Mode(1,77) SetARef0Val(1,9)=-100017", "=0"},
    {0x0205, "ParamUpdateIntCal(1)=-100017", "-"},
    {0x0301, "-", "=600000", "CmdGetBufferCurSampleCount64(1,0,p)"},
    {0x0302, "-", "GetADCDelay(1,p)"},
    {0x0303, "-", "=100011"},
    {0x0305, "ResetSelfCal(1) BaseEEProm2SelfCalEEProm(1)", "-"},
    {0x0350, "CmdWritePeripheralEEPROM(1,0x350,77)", "-"},
    {0x0360, "-", "CmdGetActSampleValueCount(1,p)"},
    {0x0361, "-", "-", "CmdGetActSampleValuePointer(1,p)"},
    {0x0362, "-", "-", "CmdGetNewSampleCallbackPointer(1,p)", "CmdSetNewSampleCallbackPointer(1,4294967373)"},
    {0x0363, "-", "-", "CmdGetNewSampleCallbackContext(1,p)", "CmdSetNewSampleCallbackContext(1,4294967373)"},
    {0x0401, "BaseEEProm2EEProm(1)", "-"},
    {0x0402, "ConEEProm2EEProm(1,true)", "-"},
    {0x0403, "BaseEEProm2SelfCalEEProm(1)", "-"},
    {0x0404, "loadEEPromDocumentFromFile(1)", "-"},
    {0x0405, "=0", "-"},
    {0x0406, "CmdBoardAiTEDSExRead(1,77)", "-"},
    {0x0407, "CmdBoardAiTEDSExWrite(1,77)", "-"},
    {0x0408, "CmdBoardAiTEDSExSynchronize(1,77)", "-"},
    {0x0409, "CmdSetFwWriteProtect(1,77)", "CmdGetFwWriteProtect(1,p)"},
    {0x040A, "CmdBoardAiTEDSExReadChain(1,77)", "-"},
    {0x0410, "dropConE2PromXML(1) setConModel(1,77) loadDefaultConEEPromXML(1)", "-"},
    {0x0411, "dropConE2PromXML(1) loadDefaultConEEPromXML(1)", "-"},
    {0x0412, "dropBaseAndSelfCalE2PromXML(1) setFeatureSet(1,77) loadDefaultsIntoBoard(1,false,true)", "-"},
    {0x0413, "dropBaseAndSelfCalE2PromXML(1) setConModel(1,77) loadDefaultsIntoBoard(1,false,true)", "-"},
    {0x0414, "BaseEEPromErase(1)", "-"},
    {0x0415, "ConEEPromErase(1)", "-"},
    {0x0420, "CmdReinitBoard(1,0x420,77)", "-"},
    {0x0430, "CmdUpdateResCMR(1,0x430,77)", "-"},
    {0x0431, "CmdUpdateCTRIMM(1,0x431,77)", "-"},
    {0x0432, "SetCalData(1,77)", "-"},
    {0x0433, "ARefSetCalPwm(1,77)", "-"},
    {0x0450, "CmdOpenBoardAll()", "-"},
    {0x0451, "CmdCloseBoardAll()", "-"},
    {0x0452, "CmdResetBoardAll()", "-"},
    {0x0460, "openCAN(1)", "-"},
    {0x0461, "closeCAN(1)", "-"},
    {0x0462, "startCAN(1,77)", "-"},
    {0x0463, "stopCAN(1,77)", "-"},
    {0x0470, "openDmaUart(1)", "-"},
    {0x0471, "closeDmaUart(1)", "-"},
    {0x0472, "startDmaUart(1,77)", "-"},
    {0x0473, "stopDmaUart(1,77)", "-"},
    {0x0483, "rescanChannelModules(1)", "-"},
    {0x0499, "DestroyBaseEEProm(1)", "-"},
    {0x0501, "writeRegister(1,0x0,0x0,0x4D)", "readRegister(1,0x0,0x0)"},
    {0x0502, "writeRegister(1,0x1,0x0,0x4D)", "readRegister(1,0x1,0x0)"},
    {0x0503, "writeRegister(1,0x2,0x0,0x4D)", "readRegister(1,0x2,0x0)"},
    {0x0510, "-", "readMcuByte(1,0x0,p)"},
    {0x0511, "-", "readMcuByte(1,0xFF0000,p)"},
    {0x0600, "CmdSetBufferBlockSize(1,0,77)", "CmdGetBufferBlockSize(1,0,p)"},
    {0x0601, "CmdSetBufferBlockCount(1,0,77)", "CmdGetBufferBlockCount(1,0,p)"},
    {0x0602, "-", "=600000", "CmdGetBufferStartPointer(1,0,p)"},
    {0x0603, "-", "=600000", "CmdGetBufferEndPointer(1,0,p)"},
    {0x0604, "-", "CmdGetBufferTotalMemSize(1,0,p)"},
    {0x0605, "clearBufferError(1,0)", "-"},
    {0x0606, "-", "CmdGetNumAvailableSamples(1,0,p)"},
    {0x0607, "-", "=600000", "CmdGetBufferActSamplePos(1,0,p)"},
    {0x0608, "CmdSetFreeSamples(1,0,77,false)", "-"},
    {0x0609, "-", "CmdGetBufferOneScanSize(1,0,p)"},
    {0x060A, "-", "=600000", "CmdGetBufferActSamplePos(1,0,p)"},
    {0x060B, "-", "CmdGetBufferAvailFreeMem(1,0,p)"},
    {0x060C, "-", "CmdGetBufferWaitAvailFreeMem(1,0,p)"},
    {0x060D, "CmdSetBufferCommitSamples(1,0,77)", "-"},
    {0x060E, "-", "CmdGetBufferCurSampleCount(1,0,p)", "CmdGetBufferCurSampleCount64(1,0,p)"},
    {0x060F, "-", "CmdWaitNumAvailableSamples(1,0,p)"},
    {0x0610, "-", "CmdGetBufferBoardMemSize(1,0,p)"},
    {0x0611, "-", "CmdGetBufferFreeBoardMemSize(1,0,p)"},
    {0x0612, "-", "CmdGetBufferNumSamplesInBoardMem(1,0,p)"},
    {0x0620, "CmdSetBufferBlockSize(1,1,77)", "CmdGetBufferBlockSize(1,1,p)"},
    {0x0621, "CmdSetBufferBlockCount(1,1,77)", "CmdGetBufferBlockCount(1,1,p)"},
    {0x0622, "-", "=600000", "CmdGetBufferStartPointer(1,1,p)"},
    {0x0623, "-", "=600000", "CmdGetBufferEndPointer(1,1,p)"},
    {0x0624, "-", "CmdGetBufferTotalMemSize(1,1,p)"},
    {0x0625, "clearBufferError(1,1)", "-"},
    {0x0626, "-", "CmdGetNumAvailableSamples(1,1,p)"},
    {0x0627, "-", "=600000", "CmdGetBufferActSamplePos(1,1,p)"},
    {0x0628, "CmdSetFreeSamples(1,1,77,true)", "-"},
    {0x0629, "-", "CmdGetBufferOneScanSize(1,1,p)"},
    {0x062A, "-", "=600000", "CmdGetBufferActSamplePos(1,1,p)"},
    {0x062B, "-", "CmdGetBufferAvailFreeMem(1,1,p)"},
    {0x062C, "-", "CmdGetBufferWaitAvailFreeMem(1,1,p)"},
    {0x062D, "CmdSetBufferCommitSamples(1,1,77)", "-"},
    {0x062E, "-", "CmdGetBufferCurSampleCount(1,1,p)", "CmdGetBufferCurSampleCount64(1,1,p)"},
    {0x062F, "-", "CmdWaitNumAvailableSamples(1,1,p)"},
    {0x0630, "-", "CmdGetBufferBoardMemSize(1,1,p)"},
    {0x0631, "-", "CmdGetBufferFreeBoardMemSize(1,1,p)"},
    {0x0632, "-", "CmdGetBufferNumSamplesInBoardMem(1,1,p)"},
    {0x0A01, "=-283015", "=-283015"},
};

class NumericDispatchTest : public DispatchFixture {
 protected:
  // Runs one export on a fresh board double and returns what it did.
  template <class Call>
  Expected run(Call&& call) {
    // Assigning new doubles resets their state (closed boards, registers, prepared answers) but
    // keeps the objects themselves, so existing pointers to them stay good. Anything a test sets
    // on the board before run is therefore gone when the call starts and has to be set inside the
    // callable.
    log.clear();
    *board = BoardDouble(log);
    *rebuild = RebuildDouble(log);
    // The call gets its own statement because log.joined() must be read after it; both in one
    // return expression would tie the result to the order of evaluation.
    const int result = call();
    return {log.joined(), result};
  }
};

// Both comparisons are non-fatal, so one wrong code reports its calls and its result together and
// the loop goes on to the next row.
void expectSame(const Expected& want, const Expected& got, uint16_t code, const char* direction) {
  EXPECT_EQ(want.calls, got.calls) << direction << " of 0x" << std::hex << code;
  EXPECT_EQ(want.result, got.result) << direction << " of 0x" << std::hex << code;
}

TEST_F(NumericDispatchTest, EveryCodeReachesItsHandlerThroughAllFourExports) {
  for (const Row& row : kRows) {
    int32_t value32 = 0;
    int64_t value64 = 0;
    expectSame(parse(row.set), run([&] { return setI32(kBoard, row.code, kValue); }), row.code, "set");
    // The wide value is sent even where no 64-bit text is given. For 0x0003 the expected text is
    // still CmdResetBoard(1,0x3,77), which shows that the upper half is cut off before the 32-bit
    // handler sees it.
    expectSame(parse(row.set64 ? row.set64 : row.set), run([&] { return setI64(kBoard, row.code, kWideValue); }),
               row.code, "set64");
    expectSame(parse(row.get), run([&] { return getI32(kBoard, row.code, &value32); }), row.code, "get");
    // Without a text of its own, the 64-bit get has to make the same call and give the same result
    // as the 32-bit one. 0x0607 differs: 600000 in 32 bits, a handler call in 64.
    expectSame(parse(row.get64 ? row.get64 : row.get), run([&] { return getI64(kBoard, row.code, &value64); }),
               row.code, "get64");
  }
}

TEST_F(NumericDispatchTest, TheTableCoversEveryNamedCode) {
  std::map<uint32_t, bool> listed;
  for (const Row& row : kRows) listed[row.code] = true;
  // The check runs one way: a named code without a row fails under its name, while a row whose
  // code has no name is allowed.
  for (const CommandNameEntry& entry : commandNameTable()) EXPECT_TRUE(listed.count(entry.word)) << entry.name;
}

// ---- board checks -------------------------------------------------------------

struct Outcome {
  int set, set64, get, get64;
};

// Since run resets the board double before each call, the condition under test has to live outside
// it, in g_boardCount or in the board number. A closed board cannot be tested through this helper
// and has its own loop below.
class BoardCheckTest : public NumericDispatchTest {
 protected:
  // Every code through every export on `boardNo`: the check result, and no
  // handler reached, but for the codes that `exempt` names per direction.
  void expectChecked(int boardNo, int check, bool (*exemptSet)(uint16_t), bool (*exemptGet)(uint16_t)) {
    for (const Row& row : kRows) {
      int32_t value32 = -1;
      int64_t value64 = -1;
      // These are the two rows with a set64 text of their own, so the 64-bit set comparison passes
      // over them.
      const bool set64Own = row.code == 0x0362 || row.code == 0x0363;
      Expected set = run([&] { return setI32(boardNo, row.code, kValue); });
      Expected set64 = run([&] { return setI64(boardNo, row.code, kValue); });
      Expected get = run([&] { return getI32(boardNo, row.code, &value32); });
      Expected get64 = run([&] { return getI64(boardNo, row.code, &value64); });
      const auto hex = [&] { return ::testing::Message() << "code 0x" << std::hex << row.code; };
      if (!exemptSet(row.code)) {
        // The board check comes before the code is looked up: a row marked "-" or one with a fixed
        // answer gives the check result here too. 0x0055 answers 256 without boards, not 772.
        EXPECT_EQ(check, set.result) << hex();
        EXPECT_EQ("", set.calls) << hex();
      } else {
        // An exempt code only has to reach some handler; which one is settled by the table test.
        EXPECT_NE("", set.calls) << hex();
      }
      if (!exemptSet(row.code) && !set64Own) {
        EXPECT_EQ(check, set64.result) << hex();
        EXPECT_EQ("", set64.calls) << hex();
      }
      if (!exemptGet(row.code)) {
        EXPECT_EQ(check, get.result) << hex();
        EXPECT_EQ("", get.calls) << hex();
        // The -1 must survive, because the check has to end the call before a zero-first code
        // clears the value.
        EXPECT_EQ(-1, value32) << hex();
      }
      // The 64-bit get takes no exemption, so it is compared for every row.
      EXPECT_EQ(check, get64.result) << hex();
      EXPECT_EQ(-1, value64) << hex();
    }
  }
};

// Both ends count: 0x0450, 0x0451 and 0x0452 are the open, close and reset commands for all
// boards, which take no board number.
bool allBoardsCode(uint16_t code) { return code >= 0x0450 && code <= 0x0452; }
// expectChecked calls its predicates without a null test, so a direction without exemptions still
// needs a function.
bool noGetExemption(uint16_t) { return false; }

TEST_F(BoardCheckTest, WithoutBoardsEveryCodeButTheAllBoardsCommandsAnswers256) {
  // Index 0 is also outside an empty range, yet the answer is 256 and not 768, so the empty count
  // has to be tested before the index.
  g_boardCount = 0;
  expectChecked(0, ERR_BOARD_NOT_FOUND, &allBoardsCode, &noGetExemption);
}

TEST_F(BoardCheckTest, AnIndexEqualToTheCountAnswers768) {
  // With three boards the valid indexes are 0 to 2, so 3 and -1 are the nearest wrong values on
  // either side.
  expectChecked(3, ERR_INVALID_BOARD_NO, &allBoardsCode, &noGetExemption);
  expectChecked(-1, ERR_INVALID_BOARD_NO, &allBoardsCode, &noGetExemption);
}

TEST_F(BoardCheckTest, AClosedBoardAnswers261ButToOpenCloseAndTheOpenStateQuery) {
  board->closed = {2};
  const auto check = [&](int boardNo) {
    for (const Row& row : kRows) {
      int32_t value32 = -1;
      int64_t value64 = -1;
      board->closed = {2};
      Expected set = run([&] {
        // This has to happen inside the callable: run has just replaced the double, and a board
        // closed earlier would be open again.
        board->closed = {2};
        return setI32(boardNo, row.code, kValue);
      });
      Expected get = run([&] {
        board->closed = {2};
        return getI32(boardNo, row.code, &value32);
      });
      Expected get64 = run([&] {
        board->closed = {2};
        return getI64(boardNo, row.code, &value64);
      });
      // Open and close must work on a closed board, and the commands for all boards do not look at
      // the board number. Everything else is refused, even a code that the dispatch does not know.
      const bool setExempt = row.code == 0x0001 || row.code == 0x0002 || allBoardsCode(row.code);
      EXPECT_EQ(setExempt ? 0 : ERR_BOARD_NOT_OPEN, set.result) << std::hex << row.code;
      EXPECT_EQ(row.code == 0x0001 ? 0 : ERR_BOARD_NOT_OPEN, get.result) << std::hex << row.code;
      // The open-state query is exempt in its 32-bit form only; the 64-bit get of 0x0001 is
      // refused like the other codes.
      EXPECT_EQ(ERR_BOARD_NOT_OPEN, get64.result) << std::hex << row.code;
      EXPECT_EQ(-1, value64);
    }
  };
  check(2);
}

// ---- fixed answers, out-values and flags ------------------------------------

TEST_F(NumericDispatchTest, UnregisteredHandlersAnswerNotImplementedNeverSuccess) {
  korva_seams::clearAllSeams();
  int32_t value = 0;
  for (uint16_t code : {0x0003, 0x0010, 0x0027, 0x0201, 0x0205, 0x0305, 0x0405, 0x0433, 0x0450, 0x0483}) {
    EXPECT_EQ(ERR_FUNCTION_NOT_IMPLEMENTED, setI32(kBoard, code, kValue)) << std::hex << code;
  }
  for (uint16_t code : {0x0025, 0x0510}) {
    EXPECT_EQ(ERR_FUNCTION_NOT_IMPLEMENTED, getI32(kBoard, code, &value)) << std::hex << code;
  }
  // 9 is the double's initial reference value, which the 0x0202 row shows as well. Had 0x0201
  // stored its word before finding the handlers missing, 77 would stand here.
  EXPECT_EQ(board->refValue, 9) << "a deprecated command without its handlers stores nothing";
  EXPECT_FALSE(korva_seams::unfilledSeams().empty());
  // The open state, which skips the open check, is the open commands' row:
  // without their rows the code is not served at all.
  korva_dispatch::installNumericRows({});
  // The marker makes a write visible: the 32-bit get of a code that is not served has to leave the
  // caller's value alone.
  value = kMarker32;
  EXPECT_EQ(ERR_INVALID_PARAM_ID, getI32(kBoard, 0x0001, &value));
  EXPECT_EQ(kMarker32, value);
}

int answersWithoutWriting(const korva_dispatch::GetCall&) { return 0; }
// The comma operator stores -5 and then yields 0 as the result. The negative number is needed for
// the widening check below.
int answersMinusFive(const korva_dispatch::GetCall& a) { return *a.value = -5, 0; }

TEST_F(NumericDispatchTest, OutValuesFollowTheTables) {
  struct Case {
    uint16_t code;
    int32_t want;  // the value after the call, from a start of -1
  };
  // Handlers write 4242; "zero first" codes see 0 before; fixed answers
  // leave the value or set it to 0.
  const Case cases[] = {{0x0032, kMarker32}, {0x0607, -1}, {0x001C, 0}, {0x0A01, 0}, {0x0303, -1}, {0x0055, -1}};
  // The results are ignored here, as the table test compares them. 0x001C and 0x0A01 set the value
  // to 0 although they answer an error, whereas 0x0607, 0x0303 and the unknown 0x0055 leave the
  // -1.
  for (const Case& c : cases) {
    int32_t value = -1;
    getI32(kBoard, c.code, &value);
    EXPECT_EQ(c.want, value) << std::hex << c.code;
  }

  // A handler that writes nothing shows the zero of the zero-first codes.
  korva_dispatch::installNumericRows({[](korva_dispatch::NumericTableBuilder& b) {
    // The third argument asks for zero first. Both codes get the same handler that writes nothing,
    // so 0 against -1 can come only from that flag.
    b.get(0x0606, &answersWithoutWriting, true);
    b.get(0x0604, &answersWithoutWriting);
  }});
  int32_t value = -1;
  getI32(kBoard, 0x0606, &value);
  EXPECT_EQ(0, value);
  value = -1;
  getI32(kBoard, 0x0604, &value);
  EXPECT_EQ(-1, value);
  // An installation replaces the earlier rows, so the recording rows must come back before 0x0607
  // can reach its 64-bit handler.
  korva_dispatch::installNumericRows({&registerRecordingRows});

  // 64 bits: through a temporary, directly, or widened from the 32-bit get.
  int64_t wide = -1;
  EXPECT_EQ(0, getI64(kBoard, 0x0607, &wide));
  EXPECT_EQ(kMarker64, wide);
  korva_dispatch::installNumericRows(
      {[](korva_dispatch::NumericTableBuilder& b) { b.get(0x0032, &answersMinusFive); }});
  EXPECT_EQ(0, getI64(kBoard, 0x0032, &wide));
  // Widening has to keep the sign: -5 taken as unsigned 32 bits would arrive as 4294967291.
  EXPECT_EQ(-5, wide);
  wide = -1;
  EXPECT_EQ(ERR_INVALID_PARAM_ID, getI64(kBoard, 0x0055, &wide));
  // An unknown code clears the 64-bit value, unlike the 32-bit get, which leaves it as it was.
  EXPECT_EQ(0, wide);
}

int ownerAnswer(const korva_dispatch::SetCall&) { return 0; }

TEST_F(NumericDispatchTest, ACodeRegisteredTwiceFailsLoudlyAndKeepsTheRowsBefore) {
  using korva_dispatch::NumericTableBuilder;
  // Three ways to collide: within one registrar, with rows added earlier in the same build, and
  // with a code that the dispatch keeps for itself.
  const korva_dispatch::NumericRowsRegistrar twice[] = {
      // Two owners of one code.
      [](NumericTableBuilder& b) {
        b.set(0x0608, &ownerAnswer);
        b.set(0x0608, &ownerAnswer);
      },
      // The code of a row the recording rows register too.
      [](NumericTableBuilder& b) {
        registerRecordingRows(b);
        b.get64(
            0x0362, [](int, int64_t*) { return 0; }, korva_dispatch::Out64::Direct);
      },
      // A code the dispatch serves itself.
      [](NumericTableBuilder& b) { b.set(0x0501, &ownerAnswer); },
  };
  for (auto registrar : twice) {
    try {
      korva_dispatch::installNumericRows({registrar});
      // Reached only if the installation did not throw. The failure is non-fatal, so the other
      // registrars are still tried.
      ADD_FAILURE() << "a code registered twice was accepted";
    } catch (const std::logic_error& e) {
      // The message has to carry the code in hex; the three codes 0x0608, 0x0362 and 0x0501 all
      // start with "0x0".
      EXPECT_NE(std::string(e.what()).find("0x0"), std::string::npos) << e.what();
    }
  }
  int32_t value = 0;
  log.clear();
  // After three failed installations the earlier rows still serve 0x0606, so a table that could
  // not be completed must not replace the one in use.
  EXPECT_EQ(0, getI32(kBoard, 0x0606, &value));
  EXPECT_EQ("CmdGetNumAvailableSamples(1,0,p)", log.joined());
}

TEST_F(NumericDispatchTest, ACodeNoOwnerRegisteredAnswersAsAnUnknownCode) {
  korva_dispatch::installNumericRows({});
  // 0x0055 is no command at all; the others lost their owner's row.
  for (uint16_t code : {0x0055, 0x0027, 0x0606, 0x0362}) {
    int32_t value32 = -1;
    int64_t value64 = -1;
    EXPECT_EQ(ERR_INVALID_PARAM_ID, setI32(kBoard, code, kValue)) << std::hex << code;
    EXPECT_EQ(ERR_INVALID_PARAM_ID, setI64(kBoard, code, kWideValue)) << std::hex << code;
    EXPECT_EQ(ERR_INVALID_PARAM_ID, getI32(kBoard, code, &value32)) << std::hex << code;
    EXPECT_EQ(-1, value32) << std::hex << code;
    EXPECT_EQ(ERR_INVALID_PARAM_ID, getI64(kBoard, code, &value64)) << std::hex << code;
    EXPECT_EQ(0, value64) << std::hex << code;
  }
  EXPECT_EQ("", log.joined());
}

TEST_F(NumericDispatchTest, TheLockedFlagReachesTheHandlersUnchanged) {
  for (bool locked : {false, true}) {
    log.clear();
    // The internal entry points are called directly because the caller chooses the flag there. The
    // values 1, 2 and 3 tell the three calls apart in the log.
    InternalSetParam_i32(kBoard, CMD_UPDATE_PARAM_ALL, 1, locked);
    InternalSetParam_i32(kBoard, CMD_BUFFER_1_FREE_NO_SAMPLE, 2, locked);
    InternalSetParam_i64(kBoard, CMD_UPDATE_PARAM_ACQ_BUFFER, 3, locked);
    const std::string flag = locked ? "true" : "false";
    EXPECT_EQ("CmdUpdateParamAll(1,0x10,1," + flag + ") CmdSetFreeSamples(1,1,2," + flag +
                  ") CmdUpdateParamAcqBuffer(1,0x42,3," + flag + ")",
              log.joined());
  }
  // Through the export the buffer-free command holds the lock only while a
  // background measurement runs on the board.
  korva_seams::backgroundMeasurementRegistered.refill([](int) { return true; });
  log.clear();
  // The table rows for this handler on buffer 0 expect false. The same command gives true here
  // because the refilled seam reports a running measurement.
  setI32(kBoard, CMD_BUFFER_FREE_NO_SAMPLE, 4);
  EXPECT_EQ("CmdSetFreeSamples(1,0,4,true)", log.joined());
}

TEST_F(NumericDispatchTest, AllBoardsCommandsReplaceTheBoardCheck) {
  g_boardCount = 0;
  log.answer = 17;
  // With no boards a checked command would answer 256, so 17 proves that the handler ran and that
  // its result came back unchanged.
  EXPECT_EQ(17, InternalSetParam_i32(0, CMD_CLOSE_BOARD_ALL, 0, true));
  EXPECT_EQ("CmdCloseBoardAll()", log.joined());
}

TEST_F(NumericDispatchTest, HandlerResultsPassThroughAndSelfCalResetReportsTheEEPromWrite) {
  // Every recording handler now answers 5, including the EEPROM step that follows the
  // self-calibration reset.
  log.answer = 5;
  EXPECT_EQ(5, setI32(kBoard, CMD_RESET_BOARD, 0));
  EXPECT_EQ(5, setI32(kBoard, CMD_ASYNC_POLLING_TIME, 0));
  // The reset succeeds, the EEPROM write fails.
  korva_seams::ResetSelfCal.refill([](int) { return 0; });
  // The second step still answers 5, but the caller gets the fixed write error instead. A failure
  // of the reset itself, 9 below, is returned as it is.
  EXPECT_EQ(ERROR_BASEEEPROM_WRITE_ERROR, setI32(kBoard, CMD_BOARD_RESET_SELFCAL, 0));
  korva_seams::ResetSelfCal.refill([](int) { return 9; });
  EXPECT_EQ(9, setI32(kBoard, CMD_BOARD_RESET_SELFCAL, 0));
  // No analog-reference updater; no timing updater.
  korva_seams::ARefSetCalPwm.refill([](int, int32_t) -> std::optional<int> { return std::nullopt; });
  EXPECT_EQ(ERR_INTERNAL_ERROR, setI32(kBoard, 0x0433, 1));
  korva_seams::readMcuByte.refill([](int, uint32_t, uint8_t*) -> std::optional<int> { return std::nullopt; });
  int32_t value = -1;
  EXPECT_EQ(0, getI32(kBoard, 0x0510, &value));
  EXPECT_EQ(-1, value);
  // An updater that reads the byte hands it over; a failed or refused read
  // leaves the value as it was.
  korva_seams::readMcuByte.refill([](int, uint32_t address, uint8_t* byte) -> std::optional<int> {
    // The upper half of the word is added to the base of the code: 0x00100511 is offset 0x10 on
    // base 0xFF0000, hence 0x00FF0010. 0x00200510 has base 0 and reads 0x0020.
    if (address == 0x00FF0010) {
      *byte = 0xA5;
      return 0;
    }
    *byte = 0x11;
    // The byte is already 0x11 when the error is returned, so the value staying at -1 shows that
    // the dispatch copies it only after a successful read.
    return address == 0x0020 ? ERROR_REGISTER_READ_FAILED : WARNING_FUNCTION_NOT_IMPLEMENTED;
  });
  EXPECT_EQ(0, getI32(kBoard, 0x00100511, &value));
  EXPECT_EQ(0xA5, value);
  value = -1;
  EXPECT_EQ(ERROR_REGISTER_READ_FAILED, getI32(kBoard, 0x00200510, &value));
  EXPECT_EQ(-1, value);
  EXPECT_EQ(WARNING_FUNCTION_NOT_IMPLEMENTED, getI32(kBoard, 0x00300510, &value));
  EXPECT_EQ(-1, value);
}

TEST_F(NumericDispatchTest, TheOlderReferenceCommandsKeepBothWords) {
  EXPECT_EQ(WARNING_FUNCTION_DEPRECATED, setI32(kBoard, CMD_INT_REF_VAL, 7));
  EXPECT_EQ(WARNING_FUNCTION_DEPRECATED, setI32(kBoard, CMD_REF_MODE, 2));
  // Each command sends both words and takes the other one from the board: the first pairs the
  // initial mode 5 with the new value 7, the second the new mode 2 with the stored 7.
  EXPECT_EQ("SetARef0Mode(1,5) SetARef0Val(1,7) SetARef0Mode(1,2) SetARef0Val(1,7)", log.joined());
  int32_t value = 0;
  EXPECT_EQ(0, getI32(kBoard, CMD_INT_REF_VAL, &value));
  EXPECT_EQ(7, value);
  EXPECT_EQ(0, getI32(kBoard, CMD_REF_MODE, &value));
  EXPECT_EQ(2, value);
}

// A helper's error reaches the host, the value's over the mode's; success
// and warnings still answer that the command is deprecated.
TEST_F(NumericDispatchTest, TheOlderReferenceCommandsAnswerAHelpersError) {
  // Static storage lets the lambdas read the current answers without a capture, so the seams are
  // filled once and the loop only changes the two numbers.
  static int modeAnswer = 0;
  static int valueAnswer = 0;
  korva_seams::SetARef0Mode.refill([](int, int32_t) { return modeAnswer; });
  korva_seams::SetARef0Val.refill([](int, int32_t) { return valueAnswer; });
  const struct {
    int mode;
    int value;
    int expected;
  } cases[] = {
      {0, 0, WARNING_FUNCTION_DEPRECATED},
      {-301211, 0, WARNING_FUNCTION_DEPRECATED},
      {0, -301211, WARNING_FUNCTION_DEPRECATED},
      {0, ERROR_INTCAL_REF_VAL_NOT_VALID, ERROR_INTCAL_REF_VAL_NOT_VALID},
      {ERROR_AREF_MODE_NOT_VALID, 0, ERROR_AREF_MODE_NOT_VALID},
      {ERROR_AREF_MODE_NOT_VALID, -301211, ERROR_AREF_MODE_NOT_VALID},
      {ERR_INTERNAL_ERROR, ERROR_INTCAL_REF_VAL_NOT_VALID, ERROR_INTCAL_REF_VAL_NOT_VALID},
  };
  // -301211 counts as a warning: alone it gives the deprecation answer, and beside a mode error it
  // does not hide that error. When both helpers fail, the value's error is returned.
  for (const auto& c : cases) {
    modeAnswer = c.mode;
    valueAnswer = c.value;
    EXPECT_EQ(c.expected, setI32(kBoard, CMD_INT_REF_VAL, 3)) << c.mode << " " << c.value;
    EXPECT_EQ(c.expected, setI32(kBoard, CMD_REF_MODE, 4)) << c.mode << " " << c.value;
  }
}

// ---- raw registers and ring errors ------------------------------------------

constexpr uint32_t rawWord(uint16_t code, uint32_t offset) { return offset << 16 | code; }

TEST_F(NumericDispatchTest, RawRegisterCommandsUseTheOffsetOfTheWholeWordInEveryDirection) {
  EXPECT_EQ(0, setI32(kBoard, rawWord(0x0502, 0x30), 11));
  // The register is 32 bits wide, so of 4294967301 only the low half, 5, is written.
  EXPECT_EQ(0, setI64(kBoard, rawWord(0x0502, 0x34), (int64_t{1} << 32) + 5));
  // The double keys its registers by region number in bits 24 and up, with the offset below, so
  // this preloads offset 0x38 of region 1.
  board->registers[1u << 24 | 0x38] = 0xCAFE;
  int32_t value = 0;
  int64_t wide = 0;
  EXPECT_EQ(0, getI32(kBoard, rawWord(0x0502, 0x30), &value));
  EXPECT_EQ(11, value);
  EXPECT_EQ(0, getI64(kBoard, rawWord(0x0502, 0x38), &wide));
  EXPECT_EQ(0xCAFE, wide);
  EXPECT_EQ(
      "writeRegister(1,0x1,0x30,0xB) writeRegister(1,0x1,0x34,0x5) readRegister(1,0x1,0x30) readRegister(1,0x1,0x38)",
      log.joined());
}

TEST_F(NumericDispatchTest, RawRegisterFailuresAndOffsetsOutsideTheRegionAreReported) {
  struct Case {
    uint32_t bar;
    uint32_t offset;
    bool fail;
    int setResult;
    int getResult;
  };
  // A register takes four bytes: one at 0xFFC ends at 0xFFF, while one at 0xFFD would reach
  // 0x1000. The region number picks the code, so region 2 becomes 0x0503.
  const Case cases[] = {
      {0, 0xFFC, false, 0, 0},                                     // last register of the region
      {0, 0xFFD, false, ERR_PARAM_INVALID, ERR_PARAM_INVALID},     // runs past the end
      {2, 0xFFFF, false, ERR_PARAM_INVALID, ERR_PARAM_INVALID},    // far outside
      {1, 0x10, true, ERR_SET_VALUE, ERROR_REGISTER_READ_FAILED},  // the device refuses
  };
  for (const Case& c : cases) {
    board->failRegisters = c.fail;
    log.clear();
    const uint32_t word = rawWord(static_cast<uint16_t>(0x0501 + c.bar), c.offset);
    EXPECT_EQ(c.setResult, setI32(kBoard, word, 1)) << std::hex << c.offset;
    int32_t value = -1;
    EXPECT_EQ(c.getResult, getI32(kBoard, word, &value)) << std::hex << c.offset;
    if (c.getResult != 0) {
      EXPECT_EQ(-1, value);
    }
    // A bad offset has to be rejected before the device is touched. A refusal by the device comes
    // later, so calls may be logged in that case.
    if (c.setResult == ERR_PARAM_INVALID) {
      EXPECT_EQ("", log.joined()) << "nothing touched";
    }
  }
}

TEST_F(NumericDispatchTest, AFailedRingErrorResetAnswers776WithItsText) {
  CapturedDevLog devLog(LogOnError);
  // The driver's own code 770 does not reach the caller; the export answers ERR_SET_VALUE for it.
  board->clearAnswer = 770;
  EXPECT_EQ(ERR_SET_VALUE, setI32(kBoard, CMD_BUFFER_1_CLEAR_ERROR, 0));
  const auto errors = devLog.recordsAt(SpdLevel::err);
  // This check is fatal because front() on an empty vector is undefined.
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(std::string::npos, errors.front().text.find(getErrorConstantText(ERR_SET_VALUE)));
  // The same command then succeeds, so the earlier failure leaves nothing behind that blocks a
  // later reset.
  board->clearAnswer = korva_dispatch::kDriverSuccess;
  EXPECT_EQ(0, setI32(kBoard, CMD_BUFFER_1_CLEAR_ERROR, 0));
}

}  // namespace
}  // namespace dispatch_test
