// The hardware, I2C and CAN check runs and their string items. Every run
// happens on the caller's thread inside the string export's API lock; the
// steps reach the other check items through the router on the same thread.
#include "HardwareChecks.h"

#include <fmt/format.h>
#include <strings.h>

#include <algorithm>
#include <initializer_list>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "HardwareChecksCommon.h"
#include "I2CBus.h"
#include "I2CRegisters.h"
#include "InternalI2C.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "PropertyTable.h"
#include "SavedBoardConfigs.h"
#include "korva_core/Seams.h"

namespace {

// Set while a hardware check runs: its I2C step must not save and restore
// the configuration the check itself saved.
bool g_hardwareCheckRunning = false;

bool isCon(const std::string& target) { return strcasecmp(target.c_str(), "Con") == 0; }

std::vector<int32_t> boardsOf(int BrdNo) {
  std::vector<int32_t> boards;
  expandBoardList(boards, BrdNo, 0);
  return boards;
}

int runI2CChecks(int BrdNo, int TargetNo, const std::string& Target) {
  for (int board : boardsOf(BrdNo)) {
    InternalSetParamStruct_str(fmt::format("BoardId{}", board), "i2ccheck", "");
    const int result = hwcheck::GenerateResultXML_HWCHECK(board, TargetNo, getTargetCode(Target));
    if (result != ERR_NONE) return result;
  }
  return ERR_NONE;
}

// The board RAM, data-transfer and geographic-address steps come with the
// next self-test issue; until then they pass without loading tests.
int executeCMDTests_BoardRam(int, int, const std::string&) { return ERR_NONE; }
int runDataTransferCheck(int, int, const std::string&) { return ERR_NONE; }
int executeCMDTests_GA_PIN(int, int, const std::string&) { return ERR_NONE; }

int runCANChecks(int BrdNo, int TargetNo, const std::string& Target) {
  if (isCon(Target)) return ERR_NONE;
  for (int board : boardsOf(BrdNo)) {
    InternalSetParamStruct_str(fmt::format("BoardId{}", board), "cancheck", "");
    const int result = hwcheck::GenerateResultXML_CAN(board, TargetNo, getTargetCode(Target));
    if (result != ERR_NONE) return result;
  }
  return ERR_NONE;
}

int startAIHardwareCheck(int BrdNo, int, const std::string& Target, const std::string& Val) {
  if (isCon(Target)) return ERR_NONE;
  const std::string target = BrdNo == kAllBoards ? "BoardIdAll/AiAll" : fmt::format("BoardId{}/AiAll", BrdNo);
  return InternalSetParamStruct_str(target, "hardwarecheck", Val);
}

constexpr std::uint32_t kBaseBoardBus = 0x4000000;
constexpr std::uint16_t kPotiBits = 0x3000;  // bits 12 and 13 of a channel's PCA9535
constexpr int kPca9535Base = 0x20;
constexpr int kPca9535OutputPort = 2;

int aiChannelCount(int board) {
  auto identity = getBoardMgr().part<BoardIdentity>(board);
  BOARD_PROP* record = identity ? identity->getRawBoard() : nullptr;
  return record ? static_cast<int>(record->FeatureInfo.Board.MaxChannelCountAI) : 0;
}

// The output port register pair of channel i's PCA9535: a read-modify-write
// starts from what the chip drives, not from its input pins.
int readPca9535Output(int board, int channel, std::uint16_t& word) {
  word = 0;
  return i2c_generic::I2C_ReadReg16B(board, (kPca9535Base | channel) * 2, kPca9535OutputPort, &word,
                                     static_cast<int>(kBaseBoardBus));
}

// The last failing code of the calls, or 0.
int lastFailure(std::initializer_list<int> codes) {
  int result = ERR_NONE;
  for (int code : codes)
    if (code != ERR_NONE) result = code;
  return result;
}

// The common-mode potentiometer procedure of the tests from position k
// on, one per AI channel: each channel's potentiometer is selected by its
// expander's bits 12 and 13 while its step writes the address and the
// command. Answers the next position of the walk.
std::size_t runCmrPotiTests(int board, std::vector<hwtest::I2CTest>& tests, std::size_t k) {
  hwtest::I2CTest& first = tests[k];
  if (first.I2C_steps.size() != 1) {
    first.I2CTest_result = ERR_INTERNAL_ERROR;
    return k + 1;
  }
  const int selected = I2C_SetChnClkSource(board, static_cast<int>(kBaseBoardBus));
  if (selected > 0) {
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(selected));
    first.I2C_steps.front().I2CStep_result = selected;
    first.combine();
    return k + 1;
  }
  if (selected < 0) KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(selected));
  const int channels = aiChannelCount(board);
  std::vector<std::uint16_t> saved(static_cast<std::size_t>(channels), 0);
  for (int i = 0; i < channels; ++i) {
    readPca9535Output(board, i, saved[static_cast<std::size_t>(i)]);
    i2c_generic::PCA9535::SetPCA9535OutputPort(board, i, kBaseBoardBus, saved[static_cast<std::size_t>(i)] & 0xCFFF);
  }
  std::size_t position = k;
  for (int i = 0; i < channels && position < tests.size(); ++i) {
    hwtest::I2CTest& test = tests[position];
    if (test.I2C_steps.size() != 1) {
      test.I2CTest_result = ERR_INTERNAL_ERROR;
      continue;
    }
    hwtest::I2CTestStep& step = test.I2C_steps.front();
    const std::uint16_t word = saved[static_cast<std::size_t>(i)];
    step.I2CStep_result =
        lastFailure({i2c_generic::PCA9535::SetPCA9535OutputPort(board, i, kBaseBoardBus, word | kPotiBits),
                     I2C_SetChnClkSource(board, step.I2C_scl),
                     VemaI2C_WriteStartNoStop(board, static_cast<std::uint32_t>(step.I2C_addr)),
                     VemaI2C_WriteNoStartStop(board, static_cast<std::uint32_t>(step.I2C_cmd))});
    test.combine();
    i2c_generic::PCA9535::SetPCA9535OutputPort(board, i, kBaseBoardBus, word & 0xCFFF);
    ++position;
  }
  return std::max(position, k + 1);
}

void runBaseI2CTests(int board) {
  std::vector<hwtest::I2CTest>& tests = testListsOf(board).i2cTestsBase;
  for (std::size_t k = 0; k < tests.size();) {
    if (beginsNoCase(tests[k].I2C_name, "CMR Poti dACC")) {
      k = runCmrPotiTests(board, tests, k);
      continue;
    }
    tests[k++].execute(board);
  }
}

template <int (*Set)(int, int, std::string, std::string)>
int setRow(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  return Set(target.nNo, subTarget.nNo, subTarget.text, value ? value : "");
}
template <int (*Get)(int, int, std::string, std::string&)>
int getRow(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& out) {
  return Get(target.nNo, subTarget.nNo, subTarget.text, out);
}
int setDataTransferRow(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  return korva_seams::SetDataTransferCheck(target.nNo, subTarget.nNo, subTarget.text, value ? value : "");
}
int getDataTransferRow(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& out) {
  return korva_seams::GetDataTransferCheck(target.nNo, subTarget.nNo, subTarget.text, out);
}

}  // namespace

int SetHardwareCheck(int BrdNo, int TargetNo, std::string Target, std::string Val) {
  _mBoardConfig saved;
  const int pushed = PushBoardConfig(saved, BrdNo);
  if (pushed > 0) {
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(pushed));
    KORVA_LOG(LogDeveloperDebug, "was not able to store away current Board-Configurations - aborting");
    return pushed;
  }
  const std::vector<int32_t> boards = boardsOf(BrdNo);
  int result = ERR_NONE;
  bool acquiring = false;
  for (int board : boards) {
    auto identity = getBoardMgr().part<BoardIdentity>(board);
    acquiring = acquiring || (identity && identity->isAcqRunning());
  }
  if (acquiring) {
    result = ERR_COMMAND_NOT_ALLOWED;
  } else if (!Target.empty() && !beginsNoCase(Target, "Base") && !beginsNoCase(Target, "Con")) {
    result = ERR_TARGET_UNKNOWN;
  } else {
    g_hardwareCheckRunning = true;
    int step = ERR_NONE;
    if (strcasecmp(Val.c_str(), "ExcitationTest") != 0) {
      step = runI2CChecks(BrdNo, TargetNo, Target);
      if (step == ERR_NONE) step = executeCMDTests_BoardRam(BrdNo, TargetNo, Target);
      if (step == ERR_NONE) step = runDataTransferCheck(BrdNo, TargetNo, Target);
      if (step == ERR_NONE) step = executeCMDTests_GA_PIN(BrdNo, TargetNo, Target);
      if (step == ERR_NONE) step = runCANChecks(BrdNo, TargetNo, Target);
    }
    if (step == ERR_NONE && Target.empty()) step = startAIHardwareCheck(BrdNo, TargetNo, Target, Val);
    g_hardwareCheckRunning = false;
    for (int board : boards) {
      result = hwcheck::GenerateResultXML_HWCHECK(board, TargetNo, getTargetCode(Target));
      if (result != ERR_NONE) break;
    }
    // A failed RAM or address test left the board critical and closed; the
    // caller hears it even though the documents were written.
    if (result == ERR_NONE && step == ERR_HW_TEST_CRITICAL) result = step;
    if (boards.empty()) result = step != ERR_NONE ? ERR_HW_TEST : ERR_NONE;
  }
  if (!saved.empty()) PopBoardConfig(saved, kPopRestoreBuffer);
  return result;
}

int SetI2CCheck(int BrdNo, int, std::string Target, std::string) {
  const bool base = Target.empty() || beginsNoCase(Target, "Base");
  const bool con = Target.empty() || beginsNoCase(Target, "Con");
  if (!base && !con) return ERR_TARGET_UNKNOWN;
  // The tests write trims and potentiometers; outside a hardware check the
  // configuration goes back (rewritten by the channel update) afterwards.
  _mBoardConfig saved;
  const bool standalone = !g_hardwareCheckRunning;
  if (standalone && PushBoardConfig(saved, BrdNo) > 0) saved.clear();
  for (int board : boardsOf(BrdNo)) {
    if (base) {
      clearBoardChecks(board, kCheckKindI2C, kCheckSideBase, "");
      loadBoardChecks(board, kCheckKindI2C, kCheckSideBase);
      runBaseI2CTests(board);
      hwcheck::GenerateResultXML_I2C(board, 0, 0);
    }
    if (con) {
      clearBoardChecks(board, kCheckKindI2C, kCheckSideCon, "");
      loadBoardChecks(board, kCheckKindI2C, kCheckSideCon);
      for (hwtest::I2CTest& test : testListsOf(board).i2cTestsCon) test.execute(board);
      hwcheck::GenerateResultXML_I2C(board, 0, 1);
    }
  }
  if (standalone && !saved.empty()) PopBoardConfig(saved, kPopUpdateChannels);
  return ERR_NONE;
}

int SetCANCheck(int, int, std::string, std::string) {
  // The CAN tests come with the next self-test issue: the CAN list stays
  // empty, so no board gets a new CAN document.
  return ERR_NONE;
}

int getHardwareCheckResult(int BrdNo, int TargetNo, const std::string& Target, std::string& out) {
  return GetHardwareCheck(BrdNo, TargetNo, Target, out);
}

void registerHardwareCheckProperties(PropertyTableBuilder& tables) {
  static constexpr Fanout kPass{kSelectorPassed, nullptr, kSelectorPassed, nullptr};
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec(&setDataTransferRow, kPass), callSpec(&getDataTransferRow, kPass), "datatransfercheck"},
      {callSpec(&setRow<SetHardwareCheck>, kPass), callSpec(&getRow<GetHardwareCheck>, kPass), "hardwarecheck"},
      {callSpec(&setRow<SetI2CCheck>, kPass), callSpec(&getRow<GetI2CCheck>, kPass), "i2ccheck"},
      {callSpec(&setRow<SetCANCheck>, kPass), callSpec(&getRow<GetCANCheck>, kPass), "cancheck"},
  };
  tables.add(TargetKind::BoardInfo, kRows);
  tables.add(TargetKind::Firmware, kRows);
}
