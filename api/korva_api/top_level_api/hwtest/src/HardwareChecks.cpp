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
#include "ApiReturnCode.h"
#include "ApiStrCommands.h"
#include "BoardIdentity.h"
#include "BoardLifecycle.h"
#include "BoardProp.h"
#include "DevAccess.h"
#include "HardwareChecksBoardTests.h"
#include "HardwareChecksCommon.h"
#include "I2CBus.h"
#include "I2CRegisters.h"
#include "InternalI2C.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "PropertyTable.h"
#include "SavedBoardConfigs.h"
#include "korva_core/DriverState.h"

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

int runDataTransferCheck(int BrdNo, int, const std::string& Target) {
  if (isCon(Target)) return ERR_NONE;
  const std::string target = BrdNo == kAllBoards ? "BoardIdAll/Base" : fmt::format("BoardId{}/Base", BrdNo);
  const int configured = InternalSetParamStruct_str(target, "DataTransferCheck", "ConfigBrds");
  if (configured != ERR_NONE) return configured;
  return InternalSetParamStruct_str(target, "DataTransferCheck", "ExecuteBrds");
}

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
  return SetDataTransferCheck(target.nNo, subTarget.nNo, subTarget.text, value ? value : "", hwtest::libraryCalls());
}
int getDataTransferRow(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& out) {
  return GetDataTransferCheck(target.nNo, subTarget.nNo, subTarget.text, out);
}

constexpr std::uint32_t kWindowBaseRegister = 0x6FF0;
constexpr std::uint32_t kRamWindow = 0x7000;
constexpr std::uint32_t kGeographicAddressRegister = 0x14;

bool isAvalon(int board) {
  auto identity = getBoardMgr().part<BoardIdentity>(board);
  return identity && identity->getFpgaType() == FpgaType::Avalon;
}

plat::HANDLE deviceOf(int board) {
  auto identity = getBoardMgr().part<BoardIdentity>(board);
  return identity ? identity->getDeviceHandle() : nullptr;
}

// The board's register test of that name, loaded again from its
// definition, when its registers are to be read: only Avalon FPGAs have
// them ("NA" on the others); simulated boards pass without access.
CommandTest* registerTestToRun(int board, const char* name) {
  removeCommandTests(testListsOf(board).commandTests, name);
  loadBoardChecks(board, kCheckKindCommand, kCheckSideBase);
  CommandTest* test = findCommandTest(testListsOf(board).commandTests, name);
  if (!test) return nullptr;
  if (!isAvalon(board)) {
    test->state = 7;
    return nullptr;
  }
  test->state = 3;
  return g_simulatedMode ? nullptr : test;
}

bool writeWord(plat::HANDLE device, std::uint32_t offset, std::uint32_t value) {
  return DevRegisterWrite(device, 0, offset, value) == ApiSuccess;
}

// Every pattern is written before any is read back, so an address line
// that aliases two words shows as a wrong value; the window base goes back
// to 0 afterwards.
bool ramPatternsHold(plat::HANDLE device) {
  const std::array<RamTestEntry, 28> table = ramTestTable();
  bool held = true;
  for (const RamTestEntry& entry : table) {
    if (!writeWord(device, kWindowBaseRegister, entry.windowBase) || !writeWord(device, entry.reg, entry.crc32_value)) {
      held = false;
      break;
    }
  }
  for (std::size_t i = 0; held && i < table.size(); ++i) {
    const RamTestEntry& entry = table[i];
    std::uint32_t value = 0;
    if (!writeWord(device, kWindowBaseRegister, entry.windowBase) ||
        DevRegisterRead(device, 0, entry.reg, &value) != ApiSuccess) {
      held = false;
    } else if (value != entry.crc32_value) {
      KORVA_LOG(LogDeveloperDebug,
                " crc comparison error  uint32 entry.address = {}, uint32 entry.crc32_value = {}, uint32 reg_value = "
                "{},",
                static_cast<std::int32_t>(entry.address), static_cast<std::int32_t>(entry.crc32_value),
                static_cast<std::int32_t>(value));
      held = false;
    }
  }
  writeWord(device, kWindowBaseRegister, 0);
  return held;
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

int SetCANCheck(int BrdNo, int TargetNo, std::string Target, std::string Val) {
  return SetCANCheck(BrdNo, TargetNo, Target, Val, hwtest::libraryCalls());
}

int SetCANCheck(int BrdNo, int, const std::string&, const std::string&, hwtest::CheckCalls& calls) {
  const std::vector<int32_t> boards = boardsOf(BrdNo);
  // The loopback test stops and closes the board's CAN: a host's CAN
  // session is not ended under it.
  // A refused run still renews the lists: its checks show as not passed
  // instead of repeating the last run's results.
  for (int board : boards) {
    if (calls.isCANOpen(board)) {
      KORVA_LOG(LogOnError, "{}", getErrorConstantText(ERR_DAQ_ALREADY_STARTED));
      for (int other : boards) {
        clearBoardChecks(other, kCheckKindCAN, kCheckSideBase, "");
        loadBoardChecks(other, kCheckKindCAN, kCheckSideBase);
      }
      return ERR_DAQ_ALREADY_STARTED;
    }
  }
  // Outside a hardware check the test's acquisition, buffer and channel
  // settings go back afterwards.
  _mBoardConfig saved;
  const bool standalone = !g_hardwareCheckRunning;
  if (standalone && PushBoardConfig(saved, BrdNo) > 0) saved.clear();
  for (int board : boards) {
    clearBoardChecks(board, kCheckKindCAN, kCheckSideBase, "");
    loadBoardChecks(board, kCheckKindCAN, kCheckSideBase);
    std::vector<hwtest::CANTest>& tests = testListsOf(board).canTests;
    if (tests.empty()) continue;
    for (hwtest::CANTest& test : tests) test.execute(board, calls);
    hwcheck::GenerateResultXML_CAN(board, 0, 0);
  }
  if (standalone && !saved.empty()) PopBoardConfig(saved, kPopUpdateAll | kPopRestoreBuffer);
  return ERR_NONE;
}

std::uint32_t crc32OfAddress(std::uint32_t address) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (int shift = 24; shift >= 0; shift -= 8) {
    crc ^= (address >> shift) & 0xFFu;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::array<RamTestEntry, 28> ramTestTable() {
  std::array<RamTestEntry, 28> table{};
  table[0] = {0, crc32OfAddress(0), 0, kRamWindow};
  // The address lines inside the 4 KB window, then the window moved along
  // the higher ones.
  for (std::size_t i = 1; i <= 10; ++i) {
    const std::uint32_t address = 4u << (i - 1);
    table[i] = {address, crc32OfAddress(address), 0, kRamWindow + address};
  }
  for (std::size_t i = 11; i < table.size(); ++i) {
    const std::uint32_t address = 0x1000u << (i - 11);
    table[i] = {address, crc32OfAddress(address), address, kRamWindow};
  }
  return table;
}

int executeCMDTests_BoardRam(int BrdNo, int, const std::string& Target) {
  if (isCon(Target)) return ERR_NONE;
  int result = ERR_NONE;
  for (int board : boardsOf(BrdNo)) {
    CommandTest* test = registerTestToRun(board, "BoardRamCheck");
    if (!test) continue;
    if (ramPatternsHold(deviceOf(board))) continue;
    test->state = 4;
    result = ERR_HW_TEST_CRITICAL;
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(ERR_HW_TEST_CRITICAL));
    if (std::shared_ptr<KorvaBoard> object = getBoardMgr().getBoard(board))
      board_lifecycle::markHWTestCritical(*object);
  }
  return result;
}

int executeCMDTests_GA_PIN(int BrdNo, int, const std::string& Target) {
  if (isCon(Target)) return ERR_NONE;
  for (int board : boardsOf(BrdNo)) {
    CommandTest* test = registerTestToRun(board, "GA_PIN_Check");
    if (!test) continue;
    std::uint32_t value = 0;
    if (DevRegisterRead(deviceOf(board), 0, kGeographicAddressRegister, &value) != ApiSuccess) {
      test->state = 4;
      KORVA_LOG(LogOnError, "{}", getErrorConstantText(ERR_HW_TEST_CRITICAL));
      return ERR_HW_TEST_CRITICAL;
    }
    // Slot addresses lie in 0..31; bits above the pin byte are not the pins.
    if ((value & 0xE0u) != 0) test->state = 4;
  }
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
