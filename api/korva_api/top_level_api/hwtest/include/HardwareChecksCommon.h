// The per-board test lists of the board checks, the command test, the I2C
// test and the CAN test, built from the "Variable/HardwareCheck" elements of
// a board's property document, the library calls the board tests make, and
// the check result documents kept in the board's hardware-check result
// store.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "HwTestFacet.h"

struct BOARD_CAN_FRAME;

namespace hwtest {

// Every board test.
class IfTest {
 public:
  virtual ~IfTest() = default;
  virtual int execute(int board) = 0;
};

// One write of an I2C check: one or two bytes to a device on a bus.
struct I2CTestStep {
  explicit I2CTestStep(const pugi::xml_node& node);
  // Runs the write on the board's I2C transport.
  void execute(int board_no);

  std::int32_t I2C_scl = 0;
  std::int32_t I2C_addr = 0;  // 8-bit write address
  std::int32_t I2C_cmd = 0;
  std::int32_t I2C_cmdlen = 0;  // hexadecimal digits of "CMD": 2 or 4
  std::int32_t I2C_resp = 0;
  std::int32_t I2CStep_result = 100010;
  std::int32_t I2C_tries = -1;
  // False when "Adress", "CMD" or "SCLSource" is given but is no
  // "0x"-prefixed hexadecimal number: the step then fails before the bus is
  // touched (address 0 is the general call, a short "CMD" would write the
  // wrong bytes).
  bool valid = true;
};

// A named sequence of I2C writes; stops at the first failing step.
class I2CTest : public IfTest {
 public:
  explicit I2CTest(const pugi::xml_node& node);
  int execute(int board_no) override;
  // The check's result and tries from its steps.
  void combine();

  std::string I2C_name;
  std::vector<I2CTestStep> I2C_steps;
  std::int32_t I2CTest_result = 100010;
  std::int32_t I2C_tries_needed = -1;
};

// One result item "ID<first + i>" per check.
void appendI2CTestResults(const std::vector<I2CTest>& checks, pugi::xml_node parent, unsigned first);
bool allI2CTestsPassed(const std::vector<I2CTest>& checks);

// The library calls the board tests make; the library's own form calls the
// internal command, property and CAN entry points (numeric sets with the
// API lock held).
class CheckCalls {
 public:
  virtual ~CheckCalls() = default;
  virtual int getI32(int board, std::uint32_t command, std::int32_t* value) = 0;
  virtual int getPtr(int board, std::uint32_t command, void** value) = 0;
  virtual int setI32(int board, std::uint32_t command, std::int32_t value) = 0;
  virtual int setText(const std::string& target, const std::string& item, const std::string& value) = 0;
  virtual int getText(const std::string& target, const std::string& item, std::string& value) = 0;
  virtual int openCAN(int board) = 0;
  virtual int startCAN(int board, int channel) = 0;
  virtual int writeCAN(int board, const BOARD_CAN_FRAME* frames, int count, std::int32_t* written) = 0;
  virtual int readCAN(int board, BOARD_CAN_FRAME* frames, int capacity, std::int32_t* read) = 0;
  virtual int stopCAN(int board, int channel) = 0;
  virtual int closeCAN(int board) = 0;
  // The transceiver's answer on a CAN channel of the board.
  virtual int readTransceiverId(int board, int channel, std::string& answer) = 0;
  // Whether the host has the board's CAN frame channel open.
  virtual bool isCANOpen(int board) = 0;
};
CheckCalls& libraryCalls();

// One step of a CAN check.
struct CANTestStep {
  CANTestStep(const pugi::xml_node& node, int channel);
  // Runs the step by its test name (any case): "CAN_Loopback",
  // "CAN_TransceiverCommunication"; another name fails with 100010.
  void execute(int board_no, CheckCalls& calls);
  // 0 when frames with the sent identifiers and data came back on the
  // channel; 514 while the board acquires; 310003 when none came back;
  // else the last failing call's code of the last attempt.
  int test_CANLoopback(int board_no, CheckCalls& calls);
  // 0 when the transceiver's answer holds the expected text (any case);
  // 310003 when it does not or the answer could not be read.
  int test_CANTransceiverCommunication(int board_no, CheckCalls& calls);

  std::int32_t CANStep_result = 100010;
  std::string CANStep_test;
  std::string CANStep_expected_response;
  std::int32_t m_can_chan = 0;
};

// A named sequence of CAN steps on one CAN channel; stops at the first
// failing step.
class CANTest : public IfTest {
 public:
  CANTest(int channel, const pugi::xml_node& node);
  int execute(int board_no) override { return execute(board_no, libraryCalls()); }
  int execute(int board_no, CheckCalls& calls);
  void combine();
  std::string getChannelName() const;

  std::int32_t CAN_chan = 0;
  std::string CAN_name;
  std::vector<CANTestStep> CAN_steps;
  std::int32_t CANTest_result = 100010;
};

// One result item "ID<first + i>" per check.
void appendCANTestResults(const std::vector<CANTest>& checks, pugi::xml_node parent, unsigned first);
bool allCANTestsPassed(const std::vector<CANTest>& checks);

// The loopback test's frames: 9, identifiers 33 to 41, data "12345678".
inline constexpr int kLoopbackFrames = 9;
inline constexpr std::uint32_t kLoopbackFirstId = 33;

}  // namespace hwtest

// A test that a dedicated routine performs (the board RAM test, the
// geographic-address test, the data-transfer test): a named record of
// settings and a result.
class CommandTest : public hwtest::IfTest {
 public:
  explicit CommandTest(const pugi::xml_node& element);
  int execute(int) override { return 0; }
  std::string getCMD() const;
  // "Size": decimal, or "0x" and hexadecimal digits; 10000 when missing,
  // unreadable or 0.
  std::uint32_t getSize() const;
  bool isValid() const { return !device.empty() && attributes.count("CMD") != 0; }

  std::string device;
  int state = 2;
  std::map<std::string, std::string> attributes;
};

// A board's test lists.
struct Brd_Test {
  std::string boardName;
  std::vector<hwtest::I2CTest> i2cTestsBase;
  std::vector<hwtest::I2CTest> i2cTestsCon;
  std::vector<CommandTest> commandTests;
  std::vector<hwtest::CANTest> canTests;
};
inline constexpr int kTestBoards = 129;
Brd_Test& testListsOf(int board);

inline constexpr int kCheckKindCAN = 0;
inline constexpr int kCheckKindCommand = 1;
inline constexpr int kCheckKindI2C = 2;
inline constexpr int kCheckSideBase = 0;
inline constexpr int kCheckSideCon = 1;

// Appends the checks of one kind and side from the board's property
// document; 0, or 100008 (no "Variable", no definition, unknown side,
// connector checks other than I2C).
int loadBoardChecks(int board, int kind, int side);
// Empties one list; for command tests with a filter removes only those of
// that "CMD". 0, or 100008 for an unknown side.
int clearBoardChecks(int board, int kind, int side, const std::string& filter);
// "CMD" compared ignoring case.
CommandTest* findCommandTest(std::vector<CommandTest>& tests, const std::string& name);
void removeCommandTests(std::vector<CommandTest>& tests, const std::string& name);
// "BASE" 0, "CON" 1 (whole text, any case), "" 2, anything else 3.
int getTargetCode(const std::string& target);

// The slots of a board's hardware-check result store.
enum CheckSlot {
  kHwCheckBase = 0,
  kI2CCheckBase = 1,
  kDataTransferCheck = 2,
  kHwCheckCon = 3,
  kI2CCheckCon = 4,
  kCanCheck = 5,
  kAiCheckFirst = kAiCheckFirstSlot
};
// The stored document of a slot, or null.
std::shared_ptr<CheckDocument> storedCheck(int board, int slot);
// The AI range check's document of a channel (slot kAiCheckFirst + channel
// of the board's AI result store), or null.
std::shared_ptr<CheckDocument> storedRangeCheck(int board, int channel);

namespace hwcheck {
int GenerateResultXML_HWCHECK(int board, int TargetNo, int code);
int GenerateResultXML_I2C(int board, int TargetNo, int code);
int GenerateResultXML_CAN(int board, int TargetNo, int code);
}  // namespace hwcheck

// The "Check" element with Target, Type, Test, Date, Time and the two
// board temperatures ("False" when unreadable).
void addCheckResultHeader(int board, pugi::xml_node node, const std::string& target, const std::string& type,
                          const std::string& test);
// The "Passed" text of a board's checks for a target.
std::string getHardwareCheckPassed(int board, int channel, const std::string& target);
// Whether the text begins with the prefix, ignoring case.
bool beginsNoCase(const std::string& text, const char* prefix);
// Whether the query, relative to the "Variable" element of the board's
// property document, selects anything.
bool definesChecks(int board, const char* query);
