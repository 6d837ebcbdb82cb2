// Mode dispatch of the device access layer and the board reset walk.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "ApiLogSettings.h"
#include "DevAccess.h"
#include "DevAccessTable.h"
#include "DeviceEnum.h"
#include "dev_access_cases.h"
#include "korva_test/captured_dev_log.h"
#include "lowlevel_fixture.h"

using namespace korva_test;

namespace {

// A null handle and this value are different cases in the tests: the no-device table answers a
// register read on null with ApiIoctlError and on this one with ApiFixmeError. It also marks a
// record whose handle has been closed.
const plat::HANDLE kInvalid = plat::INVALID_HANDLE_VALUE;

}  // namespace

using DevAccessTest = LowLevelFixture;

// The handle the operations get is the one DevDeviceOpen stores in this mode, which is null. The
// outputs start with values no operation is expected to write, so the checks at the end can tell
// "left alone" from "cleared".
TEST_F(DevAccessTest, NoDeviceModeGivesFixedAnswers) {
  setDeviceAccessMode(DEVICE_ACCESS_NO_DEVICE);
  BOARD_PROP record;
  // Preset to something other than the expected null, so that the check after the open proves the
  // open wrote the field.
  record.hDevice = kInvalid;
  ASSERT_EQ(DevDeviceOpen(0, "", record), ApiSuccess);
  EXPECT_EQ(record.hDevice, nullptr);
  plat::HANDLE zero = record.hDevice;
  std::uint32_t data = 7, free = 7;
  std::uint8_t byte = 9;
  std::uint64_t position = 0;
  std::string text = "old";
  CanFrameFields frame;

  // The operations run while this array is being filled, in the order of the list, because braced
  // initialisers are evaluated from left to right. The loop afterwards just compares stored
  // results, so the output variables already hold the combined effect of the whole list by then.
  struct Case {
    const char* what;
    std::int32_t result;
    std::int32_t expected;
  } cases[] = {
      {"register read on handle 0", DevRegisterRead(zero, 1, 0, &data), ApiIoctlError},
      {"register read on the invalid handle", DevRegisterRead(kInvalid, 1, 0, &data), ApiFixmeError},
      {"register write", DevRegisterWrite(zero, 1, 0, 1u), ApiIoctlError},
      {"I2C read", DevReadByteI2C(zero, &byte, false, true), ApiSuccess},
      {"I2C write with start and stop", DevWriteByteI2C(zero, 1, true, true), ApiSuccess},
      {"CAN FD transmit start", DevCanTxStart(zero, 0), ApiUnsupportedFunction},
      {"CAN FD commit", DevCanTxCommitFrames(zero, 0, 1), ApiUnsupportedFunction},
      {"RAM partition", DevSetRamPartition(zero, 0, 0, 1), ApiUnsupportedFunction},
      {"prepare stop", DevPrepareAcqStop(zero), ApiIoctlError},
      {"finish stop", DevFinishAcqStop(zero), ApiIoctlError},
      {"DMA open", DevDmaOpen(zero, 0), ApiIoctlError},
      {"clear buffer error", DevClearBufferError(zero, 0), ApiSuccess},
      {"ring set-up, invalid handle", devDmaBufferInit(kInvalid, 0, 0, 1, 1, 1), ApiFixmeError},
      {"ring set-up", devDmaBufferInit(zero, 0, 0, 1, 1, 1), ApiIoctlError},
      {"available samples", DevGetAvailSampleCount(0, 0, &data), ApiIoctlError},
      {"start position", DevGetCurrentStartPos(zero, 0, &position), ApiIoctlError},
      {"buffer free memory", DevGetBufferFreeMem(0, 0, &free), ApiSuccess},
      {"board memory", DevGetBoardMemSize(0, 0, &free), ApiSuccess},
      {"CAN write", DevCanWrite(zero, 0, false, frame), ApiSuccess},
      {"CAN open", DevOpenPxiCan(zero, 0), ApiSuccess},
      {"UART open", DevOpenDmaUart(zero, 0), ApiSuccess},
      {"driver version", DevGetDriverVersion(zero, text), ApiIoctlError},
      {"close", DevDeviceClose(zero), ApiSuccess},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // The I2C read brought the byte from 9 to 0 and answered success. The failing register reads and
  // the sample count left data at 7, while the failing driver version call still emptied the text:
  // an error does not mean the same for each output.
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(data, 7u);
  EXPECT_EQ(text, "");
}

// A board is made although none should be reached: its empty request log at the end is the proof
// that no operation got through to the driver.
TEST_F(DevAccessTest, UnknownModeAnswersSuccessWithoutEffectExceptOpenAndClose) {
  makeBoards(1);
  setDeviceAccessMode(7);
  BOARD_PROP record;
  record.hDevice = kInvalid;
  EXPECT_EQ(DevDeviceOpen(0, "", record), ApiFailed);
  // The failed open leaves the record as it was; in the no-device mode the same call replaces the
  // handle with null.
  EXPECT_EQ(record.hDevice, kInvalid);
  EXPECT_EQ(DevDeviceClose(kInvalid), ApiFailed);
  std::uint32_t data = 7;
  EXPECT_EQ(DevRegisterRead(kInvalid, 1, 0, &data), ApiSuccess);
  EXPECT_EQ(data, 7u);
  EXPECT_EQ(DevCanTxStart(kInvalid, 0), ApiSuccess);
  // Both start at 5, and the count must come back as 0 although the mode's answer does nothing: a
  // caller that loops over the frames read then sees none, rather than the stale 5.
  std::uint32_t first = 5, count = 5;
  EXPECT_EQ(_async_read(kInvalid, 0, &first, &count, 0), ApiSuccess);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(boards[0]->requests().empty());
}

// Selectors 2 and -1 lie on either side of the values 0 and 1 that the other tests use. If the
// check came after the table was consulted, mode 7 would answer ApiSuccess and mode 0 would throw
// SeamNotFilled, so the common ApiFailed fixes the order.
TEST_F(DevAccessTest, BadBufferSelectorIsRefusedInEveryMode) {
  makeBoards(1);
  plat::HANDLE h = open(0);
  // The check comes before the mode's table: mode 0 has none installed here.
  for (std::int32_t mode : {0, 1, 2, 7}) {
    setDeviceAccessMode(mode);
    EXPECT_EQ(DevDmaOpen(h, 2), ApiFailed) << mode;
    EXPECT_EQ(DevDmaClose(h, -1), ApiFailed) << mode;
    std::uint32_t size = 1;
    EXPECT_EQ(devDmaBufferSize(h, 2, &size), ApiFailed) << mode;
  }
  // The log is not cleared after the open at the top, so this also requires that opening the board
  // leaves no request in it.
  EXPECT_TRUE(boards[0]->requests().empty());
}

// Shows the mode a test starts in, which other tests here rely on without setting it. The answer
// for the invalid handle differs by mode: ApiIoctlError here, ApiFixmeError without a device,
// ApiSuccess in an unknown mode.
TEST_F(DevAccessTest, DriverModeWithoutDeviceFailsTheCall) {
  std::uint32_t data = 7;
  EXPECT_EQ(getDeviceAccessMode(), DEVICE_ACCESS_DRIVER);
  EXPECT_EQ(DevRegisterRead(kInvalid, 1, 0, &data), ApiIoctlError);
  EXPECT_EQ(data, 7u);
}

// A mode whose table nobody installed (here the simulator's, which lies
// above this layer) answers every operation, also those another table
// answers without the device, with the one answer of a part that is not
// there, and logs the mode once.
TEST_F(DevAccessTest, AModeWithoutItsTableIsNotFilledAndLoggedOnce) {
  // Capturing starts before the mode is set, so the line is caught whether the switch itself or
  // the first operation writes it.
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
  // Tables are told apart by address, so this checks that the shared not-installed table is in
  // place and not a copy with the same entries.
  EXPECT_EQ(&currentDevAccessTable(), &kDevAccessNotInstalled);
  // An arbitrary value that is neither null nor the invalid handle, so no special rule for those
  // two can explain the outcome. It is never used as a real handle, since the calls throw first.
  const plat::HANDLE h = reinterpret_cast<plat::HANDLE>(1);
  std::uint32_t data = 7;
  std::string text = "x";
  BOARD_PROP record;
  // The calls are wrapped in lambdas because they throw. Results stored directly in the array, as
  // in the no-device test, would end the test at the first entry.
  const struct Case {
    const char* operation;
    std::function<std::int32_t()> call;
  } cases[] = {
      {"DevRegisterRead", [&] { return DevRegisterRead(h, 1, 0, &data); }},
      {"DevPrepareAcqStop", [&] { return DevPrepareAcqStop(h); }},
      {"DevGetDriverVersion", [&] { return DevGetDriverVersion(h, text); }},
      {"DevDeviceOpen", [&] { return DevDeviceOpen(0, "", record); }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached when the call returns instead of throwing. ADD_FAILURE records this and lets the
      // loop go on, so one run shows each operation that misbehaves.
      ADD_FAILURE() << c.operation << " answered without a table";
    } catch (const korva_seams::SeamNotFilled& e) {
      EXPECT_STREQ(e.seamName(), "simulator device access") << c.operation;
      EXPECT_EQ(e.code(), 100011) << c.operation;
    }
  }
  EXPECT_EQ(data, 7u);
  // With the no-device and the unknown-mode table DevGetDriverVersion leaves the text empty. Here
  // it keeps its "x", so the exception has to come before the text is cleared.
  EXPECT_EQ(text, "x");
  // Four operations failed above but one line is expected. Comparing the whole vector fixes the
  // number of lines as well as the wording.
  EXPECT_EQ(log.texts(), std::vector<std::string>{"Device access not installed: simulator (mode 0)"});
}

// In driver mode a read may not carry START, and a write may not carry START and STOP together.
// The remaining combinations map to one request code each, which the log checks in the order of
// the calls.
TEST_F(DevAccessTest, I2cStartRulesAndRequests) {
  makeBoards(1);
  plat::HANDLE h = open(0);
  auto board = boards[0];
  std::uint8_t byte = 9;
  EXPECT_EQ(DevReadByteI2C(h, &byte, true, false), ApiInvalidValue);
  EXPECT_EQ(DevWriteByteI2C(h, 0x55, true, true), ApiInvalidValue);
  // The two refused calls must not get as far as the device, or the bus would see half of a
  // transfer that the caller was told did not happen.
  EXPECT_TRUE(board->i2cLog().empty());

  // The bytes are queued before the first read and handed out in order: 0x21 to the read without
  // STOP, 0x22 to the one with it.
  board->queueI2cReadBytes({0x21, 0x22});
  // A typical transfer in pieces: START goes with the first byte written, the middle byte carries
  // neither flag, and STOP ends the write. The two reads then follow the same pattern, with STOP
  // on the last byte.
  ASSERT_EQ(DevWriteByteI2C(h, 0xA0, true, false), ApiSuccess);
  ASSERT_EQ(DevWriteByteI2C(h, 0x01, false, false), ApiSuccess);
  ASSERT_EQ(DevWriteByteI2C(h, 0x02, false, true), ApiSuccess);
  ASSERT_EQ(DevReadByteI2C(h, &byte, false, false), ApiSuccess);
  EXPECT_EQ(byte, 0x21);
  ASSERT_EQ(DevReadByteI2C(h, &byte, false, true), ApiSuccess);
  EXPECT_EQ(byte, 0x22);
  auto log = board->i2cLog();
  // An assertion rather than an expectation, because the lines below index up to log[4] and would
  // read past the end of a shorter log.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].code, KORVA_I2C_WRITEBYTE_STARTNOSTOP);
  EXPECT_EQ(log[1].code, KORVA_I2C_WRITEBYTE_NOSTARTNOSTOP);
  EXPECT_EQ(log[2].code, KORVA_I2C_WRITEBYTE_NOSTARTSTOP);
  EXPECT_EQ(log[3].code, KORVA_I2C_READBYTE_NOSTARTNOSTOP);
  EXPECT_EQ(log[4].code, KORVA_I2C_READBYTE_NOSTARTSTOP);

  board->failCall(KORVA_I2C_READBYTE_NOSTARTSTOP);
  // Byte still holds 0x22 from the last good read. A fresh value shows that a failed read leaves
  // the caller's variable alone.
  byte = 9;
  EXPECT_EQ(DevReadByteI2C(h, &byte, false, true), ApiIoctlError);
  EXPECT_EQ(byte, 9);
}

// Runs in driver mode and looks at the bytes that reach the board, for the channel settings and
// for one frame, along with the arguments that are refused before any request is sent.
TEST_F(DevAccessTest, CanChannelSettingsAndFrames) {
  makeBoards(1);
  plat::HANDLE h = open(0);
  auto board = boards[0];
  // Starts from an empty log, so the check after the refused settings speaks for that one call.
  board->clearRequests();
  BOARD_CAN_CHANNEL_PROP_EX settings;
  // Mode 3 is refused while mode 2 below is accepted. The answer is ApiCANBadCounter, not the
  // ApiInvalidValue that a bad port gets, so callers cannot treat the two refusals alike.
  settings.Mode = 3;
  EXPECT_EQ(DevSetPropPxiCan(h, 0, 1, settings), ApiCANBadCounter);
  EXPECT_TRUE(board->requests().empty());

  settings = {};
  settings.Cnf1 = 1;
  settings.Cnf2 = 2;
  settings.Cnf3 = 3;
  settings.ListenOnly = 1;
  settings.Flag2 = 1;
  settings.Mode = 2;
  ASSERT_EQ(DevSetPropPxiCan(h, 0, 1, settings), ApiSuccess);
  const KorvaRequestRecord sent = board->requests().back().input;
  // The settings travel as single bytes at fixed places: Cnf3 is byte 15, ListenOnly 16, Flag2 17
  // and Mode 18. The three Cnf values are given as 1, 2 and 3, so that one landing in the wrong
  // place is noticed.
  EXPECT_EQ(sent.tag(), 13u);
  EXPECT_EQ(sent.u8(12), 1);
  EXPECT_EQ(sent.u8(13), 1);
  EXPECT_EQ(sent.u8(15), 3);
  EXPECT_EQ(sent.u8(16), 1);
  EXPECT_EQ(sent.u8(17), 0) << "the second flag is cleared when the first is set";
  EXPECT_EQ(sent.u8(18), 2);

  CanFrameFields frame;
  frame.port = 2;
  frame.extended = true;
  frame.remote = true;
  frame.id = 0x1234567;
  frame.length = 3;
  frame.data[0] = 1;
  frame.data[1] = 2;
  frame.data[2] = 3;
  ASSERT_EQ(DevCanWrite(h, 1, false, frame), ApiSuccess);
  auto frames = board->sentCanFrames();
  ASSERT_EQ(frames.size(), 1u);
  // The identifier fills the low bits of the first word, with the extended and remote flags in
  // bits 30 and 29: 0x01234567 with 0x40000000 and 0x20000000 gives 0x61234567.
  EXPECT_EQ(frames[0].word(0), 0x1234567u | (1u << 30) | (1u << 29));
  // The length sits from bit 24 upwards in the second word, so length 3 gives 0x03000000, and
  // together with bit 30 the word is 0x43000000.
  EXPECT_EQ(frames[0].word(4), (1u << 30) | (3u << 24));
  // The payload starts at byte 12 of the record: data[0] is at 12 and data[2] at 14.
  EXPECT_EQ(frames[0].bytes[12], 1);
  EXPECT_EQ(frames[0].bytes[14], 3);

  frame.port = 4;
  // The log already holds earlier requests at this point, so its size is compared before and after
  // instead of being checked for empty.
  std::size_t before = board->requests().size();
  EXPECT_EQ(DevCanWrite(h, 1, false, frame), ApiInvalidValue);
  EXPECT_EQ(board->requests().size(), before);

  std::uint32_t avail = 5;
  // A null output is answered with ApiNullParam, before the question whether the board supports
  // the function comes up. With a valid pointer the call still fails, but the count is set to 0
  // first, so a caller that ignores the result sees no room for frames.
  EXPECT_EQ(DevCanTxGetFramesBuffAvail(h, 0, nullptr), ApiNullParam);
  EXPECT_EQ(DevCanTxGetFramesBuffAvail(h, 0, &avail), ApiUnsupportedFunction);
  EXPECT_EQ(avail, 0u);
}

// The walks below look only at the records and the devices: the type word
// stays as the record holds it.
namespace {
// Stands in for the callback that reads a board's type word. Returning 0 tells the walk that the
// reading succeeded, and since the record is not touched the walk goes on with the type word it
// finds there.
int leaveTypeUnread(int) { return 0; }
// Stands in for the slot reader. False means the slot could not be read, so the walk leaves the
// slot in the record unchanged and does not count this as a failure of the board.
bool leaveSlotUnread(int, int*) { return false; }
}  // namespace

// Three devices are walked and the middle one cannot be opened. The walk must go on to the third,
// move it up into the free record and still report the failure in its result.
TEST_F(DevAccessTest, ResetWalkCompactsTheRecordsAndReportsFailures) {
  makeBoards(3);
  driver->failOpen(boardInstance(1), plat::ERROR_ACCESS_DENIED);
  // The developer log has to be running at the kernel call level before the walk starts, since the
  // message about the failed open is read back from the file below.
  ASSERT_EQ(initApiLogging(), 0);
  setLogLevel(LogKernelCalls);
  // The count is both input and output of the walk: it goes in as the number of devices to try and
  // comes back as the number of records kept, here 3 and then 2.
  g_boardCount = 3;
  EXPECT_EQ(DevPciBoardReset(leaveTypeUnread, leaveSlotUnread), ApiInvalidDeviceInfo);
  // Logging is shut down before the file is read, so that the text is complete on disk, and the
  // level goes back to off so the test does not leave tracing switched on.
  shutdownApiLogging();
  setLogLevel(LogOff);
  EXPECT_EQ(g_boardCount, 2);
  // The records are now packed: record 0 holds device 0 and record 1 holds device 2. A position in
  // g_boardProps is therefore not a device index, and the record left over at the end is marked
  // with DeviceIndex -1.
  EXPECT_EQ(g_boardProps[0].DeviceIndex, 0);
  EXPECT_EQ(g_boardProps[1].DeviceIndex, 2);
  EXPECT_EQ(g_boardProps[2].DeviceIndex, -1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g_boardProps[i].hDevice, kInvalid) << "a closed handle is not kept";
    EXPECT_FALSE(g_boardProps[i].Opened);
  }
  // Both boards that opened get exactly one reset, so the failure between them neither stops the
  // walk nor makes it start again.
  EXPECT_EQ(boards[0]->resetCount(), 1);
  EXPECT_EQ(boards[2]->resetCount(), 1);
  // The failed open is reported in the developer log.
  std::ifstream in(root() / "PublicDocuments" / "Velmaris" / "Korva" / "LogFiles" / "VeMaKorva_Dev.log");
  std::string developer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t record = developer.find("open device:  char* the_msg = '");
  // The search result is the start of the substr below. substr throws when the start is beyond the
  // end, so a missing message has to end the test here, with the log as explanation.
  ASSERT_NE(record, std::string::npos) << developer;
  // The text's address: "(0x" and sixteen upper-case hexadecimal digits.
  const std::string line = developer.substr(record, developer.find('\n', record) - record);
  // Searched from the end of the line, because the message text itself comes earlier and might
  // contain the same characters.
  const std::size_t open = line.rfind(" (0x");
  ASSERT_NE(open, std::string::npos) << line;
  // Skips the four characters of " (0x" and takes 17: sixteen digits and the closing bracket. The
  // first character that is not an upper-case hexadecimal digit must then be at index 16, which
  // rules out shorter, longer and lower-case addresses.
  const std::string digits = line.substr(open + 4, 17);
  EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), 16u) << line;
  EXPECT_EQ(digits.back(), ')') << line;
}

// Here the board opens but fails the reset request itself. It loses its record just as one that
// cannot be opened, though the walk reports ApiIoctlError instead of ApiInvalidDeviceInfo.
TEST_F(DevAccessTest, ResetWalkSkipsABoardThatDoesNotAnswer) {
  makeBoards(2);
  boards[0]->failCall(KORVA_PCI_BOARD_RESET);
  g_boardCount = 2;
  EXPECT_EQ(DevPciBoardReset(leaveTypeUnread, leaveSlotUnread), ApiIoctlError);
  EXPECT_EQ(g_boardCount, 1);
  EXPECT_EQ(g_boardProps[0].DeviceIndex, 1);
  EXPECT_EQ(g_boardProps[0].hDevice, kInvalid);

  // The first walk moved device 1 into record 0 and lowered the count to 1. Records, injected
  // failure and count are all put back before the second walk; otherwise it would try one device
  // and prove nothing about the recovered board.
  for (auto& record : g_boardProps) initBoardProp(nullptr, record);
  boards[0]->clearInjections();
  g_boardCount = 2;
  EXPECT_EQ(DevPciBoardReset(leaveTypeUnread, leaveSlotUnread), ApiSuccess);
  EXPECT_EQ(g_boardCount, 2);
}

// For the two type words used here the walk finds the slot by reading a board register, a
// different one for each word, and does not ask the slot reader.
TEST_F(DevAccessTest, ResetWalkReadsTheSlotByTypeWord) {
  makeBoards(2);
  // Board 0 has the value 2 in the top four bits of register 0x40 and is expected to report slot 0
  // and segment 3, one more than the value read. Board 1 has 7 in register 0x14, which becomes its
  // slot, and its segment stays at -1.
  boards[0]->setReg(1, 0x40, 2u << 28);
  boards[1]->setReg(1, 0x14, 0x07);
  g_boardCount = 2;
  ASSERT_EQ(DevPciBoardReset(
                [](int board) {
                  // The type word is written into the record from inside the callback, because the
                  // walk chooses how to read the slot after this callback has run.
                  g_boardProps[board].TypeInfo.FPGAType = board == 0 ? 0x8200000Cu : 0x02000012u;
                  return 0;
                },
                [](int, int*) {
                  ADD_FAILURE() << "a type word that tells the slot needs no slot reader";
                  return false;
                }),
            ApiSuccess);
  EXPECT_EQ(g_boardProps[0].SystemInfo.SlotNo, 0);
  EXPECT_EQ(g_boardProps[0].SystemInfo.BoardInternalSegmentNo, 3);
  EXPECT_EQ(g_boardProps[1].SystemInfo.SlotNo, 7);
  EXPECT_EQ(g_boardProps[1].SystemInfo.BoardInternalSegmentNo, -1);
}

// Any other type word: the slot comes from the reader handed in, for the
// record's own board; a board whose slot cannot be read keeps its record's.
TEST_F(DevAccessTest, ResetWalkReadsOtherSlotsWithTheGivenReader) {
  makeBoards(2);
  g_boardCount = 2;
  // A value that neither the reader nor a register supplies in this test, so a slot that still
  // reads 99 afterwards was certainly not written.
  for (auto& record : g_boardProps) record.SystemInfo.SlotNo = 99;
  ASSERT_EQ(DevPciBoardReset(leaveTypeUnread,
                             [](int board, int* slot) {
                               // Returns without setting the slot. The walk must look at the
                               // result and not at the variable, or board 1 would get whatever
                               // that variable happens to hold; it also still has to answer
                               // ApiSuccess.
                               if (board == 1) return false;
                               *slot = 12;
                               return true;
                             }),
            ApiSuccess);
  EXPECT_EQ(g_boardProps[0].SystemInfo.SlotNo, 12);
  EXPECT_EQ(g_boardProps[0].SystemInfo.BoardInternalSegmentNo, -1);
  EXPECT_EQ(g_boardProps[1].SystemInfo.SlotNo, 99);
}

// DevDeviceClose has one form taking a handle and one taking a record. The record form is checked
// here: besides closing, it overwrites the stored handle, so the record cannot be used again by
// mistake.
TEST_F(DevAccessTest, ClosingARecordStoresTheInvalidHandle) {
  makeBoards(1);
  BOARD_PROP record;
  ASSERT_EQ(DevDeviceOpen(0, "", record), ApiSuccess);
  // Copied before the close, which replaces the handle in the record. The copy is needed at the
  // end to show that the device itself was closed and not merely forgotten.
  plat::HANDLE h = record.hDevice;
  ASSERT_NE(h, kInvalid);
  EXPECT_EQ(DevDeviceClose(record), ApiSuccess);
  EXPECT_EQ(record.hDevice, kInvalid);
  std::uint32_t data = 0;
  EXPECT_EQ(DevRegisterRead(h, 1, 0, &data), ApiIoctlError) << "the old handle is closed";
}

namespace {

// Reads the developer log in one piece. If the file does not exist the stream yields no characters
// and the result is an empty string, which counts as "no line found" in the trace test.
std::string devLogTextOfDeviceTests(const std::filesystem::path& root) {
  std::ifstream in(root / "PublicDocuments" / "Velmaris" / "Korva" / "LogFiles" / "VeMaKorva_Dev.log");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds an address the way the trace writes it, with sixteen upper-case digits padded by zeros:
// 0x1A4 becomes 0x00000000000001A4. That is 18 characters, so the buffer of 32 is large enough.
std::string addressTextOfDeviceTests(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
  return text;
}

}  // namespace

// At LogKernelCalls every device operation writes its entry and exit lines,
// and a register read the value it read; one level up nothing of it shows.
TEST_F(DevAccessTest, DeviceOperationsAreTracedAtTheKernelCallLevelOnly) {
  // The same operations run once per level. Register 0x10 gets a known value first, so the traced
  // result of the read can be predicted.
  makeBoards(1);
  boards[0]->setReg(1, 0x10, 0xCAFE);
  for (int level : {LogKernelCalls, LogFuncCalls}) {
    SCOPED_TRACE(level);
    // Removes the files of the previous round. Without this the second round would find the lines
    // written by the first and fail at the level where nothing should show.
    std::filesystem::remove_all(root() / "PublicDocuments" / "Velmaris" / "Korva" / "LogFiles");
    ASSERT_EQ(initApiLogging(), 0);
    setLogLevel(level);
    BOARD_PROP record;
    ASSERT_EQ(DevDeviceOpen(0, "", record), ApiSuccess);
    // Taken while the device is open, because closing the record replaces the handle and the
    // expected lines need the address that was in use.
    const std::string handle = addressTextOfDeviceTests(record.hDevice);
    std::uint32_t value = 0;
    EXPECT_EQ(DevRegisterRead(record.hDevice, 1, 0x10, &value), ApiSuccess);
    EXPECT_EQ(DevRegisterWrite(record.hDevice, 1, 0x18, 0xABu), ApiSuccess);
    DevDmaOpen(record.hDevice, 1);  // traced whatever the driver answers
    EXPECT_EQ(DevDeviceClose(record), ApiSuccess);
    shutdownApiLogging();
    setLogLevel(LogOff);

    const std::string log = devLogTextOfDeviceTests(root());
    // The parameters are printed in different styles: the bar index and the buffer selector as
    // plain numbers, offsets and data as eight hexadecimal digits. So 0xCAFE appears as 0x0000CAFE
    // and offset 0x18 as 0x00000018.
    const std::string expected[] = {
        "Entering DevDeviceOpen( int device_no = 0, const char* pDriverName = '' (",
        "Entering DevRegisterRead( void* hDevice = " + handle + ", uint32 barIndex = 1, uint32 offset = 0x00000010,)",
        "       DevRegisterRead() =  uint32 *data = 0x0000CAFE,",
        "... exiting DevRegisterRead.",
        "Entering DevRegisterWrite( void* hDevice = " + handle +
            ", uint32 barIndex = 1, uint32 offset = 0x00000018, uint32 data = 0x000000AB,)",
        "Entering DevDmaOpen( void* hDevice = " + handle + ", int buffer_select = 1,)",
        "Entering DevDeviceClose( void* hDevice = " + handle + ",)",
    };
    // One comparison covers both rounds: whether the line was found must equal whether the level
    // is LogKernelCalls. The line has to be present in the first round and absent in the second.
    for (const std::string& line : expected)
      EXPECT_EQ(log.find(line) != std::string::npos, level == LogKernelCalls) << line << "\n" << log;
  }
}

// The record names the device by the path it was opened by, cut to the
// name field.
TEST_F(DevAccessTest, AnOpenedDeviceIsNamedByItsPath) {
  makeBoards(1);
  BOARD_PROP record;
  ASSERT_EQ(DevDeviceOpen(0, "", record), ApiSuccess);
  // The test does not close this handle itself, so it is added to the fixture's list of opened
  // ones.
  opened.push_back(record.hDevice);
  // The length is bounded by the field, so the reading stops there even if the name were stored
  // without a terminating zero.
  const std::string name(record.DeviceName, strnlen(record.DeviceName, sizeof record.DeviceName));
  // The path is longer than the field, so the name fills it except for the last byte, which is
  // kept for the terminating zero.
  EXPECT_EQ(name.size(), sizeof record.DeviceName - 1);
  // Searching backwards from position 0 can match nowhere but at the start, which makes this a
  // prefix test. Unescaped, the prefix is \\?\PCI#VEN_1172.
  EXPECT_EQ(name.rfind("\\\\?\\PCI#VEN_1172", 0), 0u) << name;

  BOARD_PROP missing;
  // One board exists, so index 5 finds no device. The name must stay empty on this path, so that a
  // record never names a device that was not opened.
  EXPECT_EQ(DevDeviceOpen(5, "", missing), ApiInvalidDeviceInfo);
  EXPECT_EQ(missing.DeviceName[0], '\0');
}

namespace {

// The outputs of the fixed-answer cases, each holding kUntouched before a
// case, and a record holding the opened board's handle.
constexpr std::uint64_t kUntouched = 0xA5;
// Says which member of CaseOutputs a case looks at, so that cases with outputs of different types
// fit in one table. None is for operations that return nothing but their result.
enum class Output { None, Word, Wide, Byte, Text, Handle };

// One set of output variables shared by the whole case table. The cases write into it through
// references, and read() turns the chosen member into a 64-bit number that can be compared with
// the expected one.
struct CaseOutputs {
  std::uint32_t word = 0;
  std::uint64_t wide = 0;
  std::uint8_t byte = 0;
  std::string text;
  BOARD_PROP record;

  void reset(plat::HANDLE h) {
    // The same marker serves all three number widths, since 0xA5 is 165 and still fits in the
    // single byte. A marker above 255 would be cut there and no longer compare equal.
    word = kUntouched;
    wide = kUntouched;
    byte = kUntouched;
    // The text cannot hold the number marker. Its length is what gets compared, so an untouched
    // text reads as 3 and a cleared one as 0.
    text = "old";
    record.hDevice = h;
  }
  // A text by its length, a handle by its value.
  std::uint64_t read(Output output) const {
    switch (output) {
      case Output::Word:
        return word;
      case Output::Wide:
        return wide;
      case Output::Byte:
        return byte;
      case Output::Text:
        return text.size();
      case Output::Handle:
        return reinterpret_cast<std::uintptr_t>(record.hDevice);
      case Output::None:
        break;
    }
    // For None this returns the marker, which is also the default expected output of a case. Cases
    // without an output therefore pass the output check without special treatment in the loop.
    return kUntouched;
  }
};

}  // namespace

// The two tables that reach no board: no device (mode 2) and a mode value
// the layer does not know (here 7). Every operation answers from its
// table, on an opened board's handle (and by board index through a record
// holding it) as on the invalid handle; the outputs hold what the
// operations set before the mode's answer. Only the poll time reaches the
// driver, in mode 2; the simulator is never asked (mode 0 has no table
// here, so asking it would throw).
TEST_F(DevAccessTest, TablesWithoutABoardAnswerEveryOperation) {
  makeBoards(1);
  const plat::HANDLE h = open(0);
  // Some operations take a board index instead of a handle. They are called with index 0, so
  // record 0 has to hold the opened board for them to be tested on the same handle as the others.
  g_boardProps[0].hDevice = h;
  const std::uint64_t handle = reinterpret_cast<std::uintptr_t>(h);
  const std::uint64_t invalid = reinterpret_cast<std::uintptr_t>(kInvalid);
  // Set to a code that neither table gives by itself, so ApiOverwrite coming back from the poll
  // time call can be nothing but the driver's own answer passed through.
  boards[0]->answerWith(KORVA_ASYNC_SET_POLL_TIME_MS, ApiOverwrite);
  CaseOutputs out;
  // The names are references to the members of out, bound in the order the members are declared.
  // Reordering CaseOutputs would change what each name means, while the lambdas would keep writing
  // through them.
  auto& [word, wide, byte, text, record] = out;

  struct Answer {
    std::int32_t result;
    // The default expects the output to be left alone. A case states a second value just when the
    // operation writes something, such as {ApiIoctlError, 0} for a count that is zeroed although
    // the call fails.
    std::uint64_t output = kUntouched;
  };
  // The expected answers of both modes stand side by side. For the register read on the invalid
  // handle that is ApiFixmeError without a device and ApiSuccess in an unknown mode, with the word
  // untouched in both.
  const struct Case {
    const char* operation;
    std::function<std::int32_t()> call;
    Output output;
    Answer noDevice, unknownMode;
  } cases[] = {
      {"DevDeviceOpen",
       [&] { return DevDeviceOpen(0, "", record); },
       Output::Handle,
       {ApiSuccess, 0},
       {ApiFailed, handle}},
      {"DevDeviceClose", [&] { return DevDeviceClose(h); }, Output::None, {ApiSuccess}, {ApiFailed}},
      {"DevDeviceClose (record)",
       [&] { return DevDeviceClose(record); },
       Output::Handle,
       {ApiSuccess, invalid},
       {ApiFailed, handle}},
      {"DevAcqStart", [&] { return DevAcqStart(h); }, Output::None, {ApiSuccess}, {ApiSuccess}},
      {"DevPrepareAcqStop", [&] { return DevPrepareAcqStop(h); }, Output::None, {ApiIoctlError}, {ApiSuccess}},
      {"DevFinishAcqStop", [&] { return DevFinishAcqStop(h); }, Output::None, {ApiIoctlError}, {ApiSuccess}},
      {"DevDmaOpen", [&] { return DevDmaOpen(h, 0); }, Output::None, {ApiIoctlError}, {ApiSuccess}},
      {"DevDmaStart", [&] { return DevDmaStart(h, 1); }, Output::None, {ApiIoctlError}, {ApiSuccess}},
      {"DevDmaClose", [&] { return DevDmaClose(h, 0); }, Output::None, {ApiIoctlError}, {ApiSuccess}},
      {"DevClearBufferError", [&] { return DevClearBufferError(h, 0); }, Output::None, {ApiSuccess}, {ApiSuccess}},
      {"devDmaBufferInit",
       [&] { return devDmaBufferInit(h, 0, 0x10000, 4, 4, 4); },
       Output::None,
       {ApiIoctlError},
       {ApiSuccess}},
      {"devDmaBufferInit, invalid handle",
       [&] { return devDmaBufferInit(kInvalid, 0, 0x10000, 4, 4, 4); },
       Output::None,
       {ApiFixmeError},
       {ApiSuccess}},
      {"devDmaBufferGet",
       [&] { return devDmaBufferGet(h, 0, &wide, nullptr, nullptr, nullptr); },
       Output::Wide,
       {ApiIoctlError},
       {ApiSuccess}},
      {"devDmaBufferGet, invalid handle",
       [&] { return devDmaBufferGet(kInvalid, 0, &wide, nullptr, nullptr, nullptr); },
       Output::Wide,
       {ApiFixmeError},
       {ApiSuccess}},
      {"devDmaBufferSize",
       [&] { return devDmaBufferSize(h, 0, &word); },
       Output::Word,
       {ApiIoctlError, 0},
       {ApiSuccess, 0}},
      {"devDmaBufferSize, invalid handle",
       [&] { return devDmaBufferSize(kInvalid, 0, &word); },
       Output::Word,
       {ApiFixmeError, 0},
       {ApiSuccess, 0}},
      {"DevGetAvailSampleCount",
       [&] { return DevGetAvailSampleCount(0, 0, &word); },
       Output::Word,
       {ApiIoctlError},
       {ApiSuccess}},
      {"DevWaitAvailSampleCount",
       [&] { return DevWaitAvailSampleCount(0, 1, &word); },
       Output::Word,
       {ApiIoctlError},
       {ApiSuccess}},
      {"DevSetFreeSampleCount",
       [&] { return DevSetFreeSampleCount(h, 0, 1); },
       Output::None,
       {ApiIoctlError},
       {ApiSuccess}},
      {"DevGetCurrentStartPos",
       [&] { return DevGetCurrentStartPos(h, 0, &wide); },
       Output::Wide,
       {ApiIoctlError},
       {ApiSuccess}},
      {"DevGetBufferFreeMem",
       [&] { return DevGetBufferFreeMem(0, 0, &word); },
       Output::Word,
       {ApiSuccess},
       {ApiSuccess}},
      {"DevWaitBufferFreeMem",
       [&] { return DevWaitBufferFreeMem(0, 0, &word); },
       Output::Word,
       {ApiSuccess},
       {ApiSuccess}},
      {"DevGetBufferCommitSamples",
       [&] { return DevGetBufferCommitSamples(0, 1, 5); },
       Output::None,
       {ApiSuccess},
       {ApiSuccess}},
      {"DevGetBoardFreeMem", [&] { return DevGetBoardFreeMem(0, 1, &word); }, Output::Word, {ApiSuccess}, {ApiSuccess}},
      {"DevGetBoardMemSize", [&] { return DevGetBoardMemSize(0, 1, &word); }, Output::Word, {ApiSuccess}, {ApiSuccess}},
      {"DevRegisterRead", [&] { return DevRegisterRead(h, 1, 0, &word); }, Output::Word, {ApiIoctlError}, {ApiSuccess}},
      {"DevRegisterRead, invalid handle",
       [&] { return DevRegisterRead(kInvalid, 1, 0, &word); },
       Output::Word,
       {ApiFixmeError},
       {ApiSuccess}},
      {"DevRegisterWrite", [&] { return DevRegisterWrite(h, 1, 0, 1u); }, Output::None, {ApiIoctlError}, {ApiSuccess}},
      {"DevRegisterWrite, invalid handle",
       [&] { return DevRegisterWrite(kInvalid, 1, 0, 1u); },
       Output::None,
       {ApiFixmeError},
       {ApiSuccess}},
      {"DevRegisterWrite (byte)",
       [&] { return DevRegisterWrite(h, 1, 0, std::uint8_t{1}); },
       Output::None,
       {ApiIoctlError},
       {ApiSuccess}},
      {"DevReadByteI2C",
       [&] { return DevReadByteI2C(h, &byte, false, true); },
       Output::Byte,
       {ApiSuccess, 0},
       {ApiSuccess}},
      {"DevReadByteI2C with START",
       [&] { return DevReadByteI2C(h, &byte, true, false); },
       Output::Byte,
       {ApiSuccess, 0},
       {ApiSuccess}},
      {"DevWriteByteI2C with START and STOP",
       [&] { return DevWriteByteI2C(h, 1, true, true); },
       Output::None,
       {ApiSuccess},
       {ApiSuccess}},
      {"DevGetDriverVersion",
       [&] { return DevGetDriverVersion(h, text); },
       Output::Text,
       {ApiIoctlError, 0},
       {ApiSuccess, 0}},
      {"DevGetDriverVersion, invalid handle",
       [&] { return DevGetDriverVersion(kInvalid, text); },
       Output::Text,
       {ApiFixmeError, 0},
       {ApiSuccess, 0}},
      {"DevSetRamPartition",
       [&] { return DevSetRamPartition(h, 0, 0, 1); },
       Output::None,
       {ApiUnsupportedFunction},
       {ApiSuccess}},
      {"devInitDma, frame too large",
       [&] { return devInitDma(h, 0, frameMemory(0x40000000)); },
       Output::None,
       {ApiSuccess},
       {ApiSuccess}},
      {"DevSetPXICanNumberOfChannels",
       [&] { return DevSetPXICanNumberOfChannels(h, 0, 4); },
       Output::None,
       {ApiSuccess},
       {ApiSuccess}},
      {"DevSetPXIUARTBackend", [&] { return DevSetPXIUARTBackend(h, 0); }, Output::None, {ApiSuccess}, {ApiSuccess}},
      {"DevOpenPxiCan", [&] { return DevOpenPxiCan(h, 0); }, Output::None, {ApiSuccess}, {ApiSuccess}},
      {"DevClosePxiCan", [&] { return DevClosePxiCan(h, 0); }, Output::None, {ApiSuccess}, {ApiSuccess}},
      {"DevSetPropPxiCan, mode 3",
       [&] { return DevSetPropPxiCan(h, 0, 1, canSettings(3)); },
       Output::None,
       {ApiSuccess},
       {ApiSuccess}},
      {"DevStartPxiCan", [&] { return DevStartPxiCan(h, 0, 1); }, Output::None, {ApiSuccess}, {ApiSuccess}},
      {"DevStopPxiCan", [&] { return DevStopPxiCan(h, 0, 1); }, Output::None, {ApiSuccess}, {ApiSuccess}},
      {"DevCanWrite, port 4",
       [&] { return DevCanWrite(h, 0, false, canFrame(4)); },
       Output::None,
       {ApiSuccess},
       {ApiSuccess}},
      {"DevOpenDmaUart", [&] { return DevOpenDmaUart(h, 1); }, Output::None, {ApiSuccess}, {ApiSuccess}},
      {"DevStartDmaUart", [&] { return DevStartDmaUart(h, 1); }, Output::None, {ApiSuccess}, {ApiSuccess}},
      {"DevStopDmaUart", [&] { return DevStopDmaUart(h, 1); }, Output::None, {ApiSuccess}, {ApiSuccess}},
      {"DevCloseDmaUart", [&] { return DevCloseDmaUart(h); }, Output::None, {ApiSuccess}, {ApiSuccess}},
      {"DevSetAsyncPollTime (the driver's answer in mode 2)",
       [&] { return DevSetAsyncPollTime(h, 0, 10); },
       Output::None,
       {ApiOverwrite},
       {ApiSuccess}},
      {"_async_read: no frames",
       [&] { return _async_read(h, 0, nullptr, &word, 0); },
       Output::Word,
       {ApiSuccess, 0},
       {ApiSuccess, 0}},
      {"_async_set_free_sample_count",
       [&] { return _async_set_free_sample_count(h, 0, 1); },
       Output::None,
       {ApiSuccess},
       {ApiSuccess}},
      {"devInitTxBuffer, frame too large",
       [&] { return devInitTxBuffer(h, 0, frameMemory(0x40000000)); },
       Output::None,
       {ApiSuccess},
       {ApiSuccess}},
      {"DevCanTxStart", [&] { return DevCanTxStart(h, 0); }, Output::None, {ApiUnsupportedFunction}, {ApiSuccess}},
      {"DevCanTxStop", [&] { return DevCanTxStop(h, 0); }, Output::None, {ApiUnsupportedFunction}, {ApiSuccess}},
      {"DevCanTxCommitFrames",
       [&] { return DevCanTxCommitFrames(h, 0, 1); },
       Output::None,
       {ApiUnsupportedFunction},
       {ApiSuccess}},
      {"DevCanTxGetFramesBuffAvail",
       [&] { return DevCanTxGetFramesBuffAvail(h, 0, &word); },
       Output::Word,
       {ApiUnsupportedFunction, 0},
       {ApiSuccess, 0}},
      {"DevCanTxGetWritePtr",
       [&] { return DevCanTxGetWritePtr(h, 0, &wide); },
       Output::Wide,
       {ApiUnsupportedFunction, 0},
       {ApiSuccess, 0}},
  };
  for (std::int32_t mode : {DEVICE_ACCESS_NO_DEVICE, 7}) {
    SCOPED_TRACE(mode);
    // Cleared for each mode, so the request count after the loop belongs to that mode alone.
    boards[0]->clearRequests();
    setDeviceAccessMode(mode);
    // The order also says something about closing: the poll time case comes after both close cases
    // and still gets the driver's answer on the same handle, so a close in mode 2 does not close
    // the real device.
    for (const Case& c : cases) {
      const Answer& expected = mode == DEVICE_ACCESS_NO_DEVICE ? c.noDevice : c.unknownMode;
      // Needed before each case, since the cases change the shared record: opening without a
      // device stores null in it and closing the record stores the invalid handle.
      out.reset(h);
      EXPECT_EQ(c.call(), expected.result) << c.operation;
      EXPECT_EQ(out.read(c.output), expected.output) << c.operation;
    }
    const auto requests = boards[0]->requests();
    // The one request in mode 2 is the poll time. An assertion is used because the lines below
    // index the list, and the test for empty skips them in mode 7, where nothing is sent.
    ASSERT_EQ(requests.size(), mode == DEVICE_ACCESS_NO_DEVICE ? 1u : 0u);
    if (!requests.empty()) {
      EXPECT_EQ(requests[0].code, KORVA_ASYNC_SET_POLL_TIME_MS);
    }
  }
}

// The reset walk without a device accepts every device; with a mode value
// the layer does not know it accepts none.
TEST_F(DevAccessTest, ResetWalkWithoutABoard) {
  // No board is made here, so what the walk accepts depends on the mode alone.
  const struct {
    std::int32_t mode;
    std::int32_t result;
    int boards;
  } cases[] = {{DEVICE_ACCESS_NO_DEVICE, ApiSuccess, 2}, {7, ApiFailed, 0}};
  for (const auto& c : cases) {
    setDeviceAccessMode(c.mode);
    // Set again in each round, since the walk writes its own count back: it stays at 2 without a
    // device and drops to 0 in the unknown mode.
    g_boardCount = 2;
    EXPECT_EQ(DevPciBoardReset([](int) { return 0; }, leaveSlotUnread), c.result) << c.mode;
    EXPECT_EQ(g_boardCount, c.boards) << c.mode;
  }
}

// In driver mode each operation sends the one request a direct call of its
// request wrapper with the operation's arguments sends, and answers what
// the driver answered; the operations without a request answer 512 and
// send none.
TEST_F(DevAccessTest, DriverTableSendsOneRequestPerOperation) {
  makeBoards(1);
  const plat::HANDLE h = open(0);
  // The handle goes into record 2, and the operations that take a board index are called with 2.
  // An operation that ignored its index and used record 0 would not reach this board.
  g_boardProps[2].hDevice = h;
  auto board = boards[0];
  std::uint32_t word = 0, count = 0;
  std::uint64_t wide = 0;
  std::uint8_t byte = 0;
  std::string text;
  char version[128] = {};
  std::uint64_t address = 0;
  // The model for the DevCanWrite case, built separately from the same fields. The bytes sent by
  // the operation for canFrame(1) with its flag set to true must equal this record.
  const CanTxFrame frame = *makeCanFrameRecord(1, false, false, true, 0x12, 1, canFrame(1).data);
  // These settings carry 5 in Flag2 while the wrapper call in the table passes 0 in that place, so
  // the case checks again that the second flag is dropped when ListenOnly is set.
  const BOARD_CAN_CHANNEL_PROP_EX settings = canSettings(2);

  // The frame memory cases show a limit: 4 frame words are sent as 16, four bytes per word. With
  // 0x40000000 words the product is 0x100000000, one more than 32 bits can hold, and the operation
  // refuses with ApiInvalidValue and sends nothing.
  const struct Case {
    const char* operation;
    std::uint32_t code;  // 0: no request
    std::function<std::int32_t()> call;
    // Left null in the cases with code 0. The loop tests the code before calling it, so a case
    // with a code must supply a wrapper.
    std::function<std::int32_t()> wrapper;  // the request the operation sends
    std::int32_t result = ApiSuccess;       // when it sends none
  } cases[] = {
      {"DevAcqStart", 0, [&] { return DevAcqStart(h); }, nullptr},
      {"DevPrepareAcqStop", 0, [&] { return DevPrepareAcqStop(h); }, nullptr},
      {"DevFinishAcqStop", KORVA_SYNC_FINISH_ACQ_STOP, [&] { return DevFinishAcqStop(h); },
       [&] { return ioctlSyncFinishAcqStop(h, 0); }},
      {"DevDmaOpen", KORVA_SYNC_DMA_ALLOC, [&] { return DevDmaOpen(h, 1); }, [&] { return ioctlSyncDmaAlloc(h, 1); }},
      {"DevDmaStart", KORVA_SYNC_DMA_START, [&] { return DevDmaStart(h, 1); }, [&] { return ioctlSyncDmaStart(h, 1); }},
      {"DevDmaClose", KORVA_SYNC_DMA_PARTIAL_CLOSE, [&] { return DevDmaClose(h, 1); },
       [&] { return ioctlSyncDmaPartialClose(h, 1); }},
      {"DevClearBufferError", KORVA_SYNC_DMA_CLEAR_OVERFLOW, [&] { return DevClearBufferError(h, 1); },
       [&] { return ioctlSyncDmaClearOverflow(h, 1); }},
      {"devDmaBufferInit", KORVA_SYNC_DMA_BUFFER_INIT, [&] { return devDmaBufferInit(h, 1, 0x4000, 16, 32, 8); },
       [&] { return ioctlSyncDmaBufferInit(h, 0x4000, 16, 32, 8, 1); }},
      {"devDmaBufferGet", KORVA_SYNC_DMA_BUFFER_GET_EDITABLE,
       [&] { return devDmaBufferGet(h, 1, &wide, &word, nullptr, nullptr); },
       [&] { return ioctlSyncDmaBufferGetEditable(h, 1, &wide, &word, nullptr, nullptr); }},
      {"devDmaBufferSize", 0, [&] { return devDmaBufferSize(h, 1, &word); }, nullptr},
      {"DevGetAvailSampleCount", KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES,
       [&] { return DevGetAvailSampleCount(2, 1, &word); },
       [&] { return ioctlSyncBufferGetAvailSamples(h, 1, &word); }},
      {"DevWaitAvailSampleCount", KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES,
       [&] { return DevWaitAvailSampleCount(2, 1, &word); },
       [&] { return ioctlSyncBufferWaitAvailSamples(h, 1, &word); }},
      {"DevSetFreeSampleCount", KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, [&] { return DevSetFreeSampleCount(h, 1, 77); },
       [&] { return ioctlSyncBufferSetFreeSamples(h, 1, 77); }},
      {"DevGetCurrentStartPos", KORVA_SYNC_BUFFER_GET_CUR_START_POS, [&] { return DevGetCurrentStartPos(h, 1, &wide); },
       [&] { return ioctlSyncBufferGetCurStartPos(h, 1, &wide); }},
      {"DevGetBufferFreeMem", KORVA_SYNC_BUFFER_GET_FREE_MEM, [&] { return DevGetBufferFreeMem(2, 1, &word); },
       [&] { return ioctlSyncBufferGetFreeMem(h, 1, &word); }},
      {"DevWaitBufferFreeMem", KORVA_SYNC_BUFFER_WAIT_FREE_MEM, [&] { return DevWaitBufferFreeMem(2, 1, &word); },
       [&] { return ioctlSyncBufferWaitFreeMem(h, 1, &word); }},
      {"DevGetBufferCommitSamples", KORVA_SYNC_BUFFER_COMMIT_SAMPLES,
       [&] { return DevGetBufferCommitSamples(2, 1, 12); }, [&] { return ioctlSyncBufferCommitSamples(h, 1, 12); }},
      {"DevGetBoardFreeMem", KORVA_SYNC_BUFFER_GET_BOARD_MEM_FREE, [&] { return DevGetBoardFreeMem(2, 1, &word); },
       [&] { return ioctlSyncBufferGetBoardMemFree(h, 1, &word); }},
      {"DevGetBoardMemSize", KORVA_SYNC_BUFFER_GET_BOARD_MEM_SIZE, [&] { return DevGetBoardMemSize(2, 1, &word); },
       [&] { return ioctlSyncBufferGetBoardMemSize(h, 1, &word); }},
      {"DevRegisterRead", KORVA_BAR_GET, [&] { return DevRegisterRead(h, 1, 0x40, &word); },
       [&] { return ioctlBarGet(h, 1, 0x40, &word); }},
      {"DevRegisterWrite", KORVA_BAR_SET, [&] { return DevRegisterWrite(h, 1, 0x44, 0xABCDu); },
       [&] { return ioctlBarSet(h, 1, 0x44, 0xABCD); }},
      {"DevRegisterWrite (byte)", KORVA_BAR_SET, [&] { return DevRegisterWrite(h, 1, 0x48, std::uint8_t{0xAB}); },
       [&] { return ioctlBarSet(h, 1, 0x48, 0xAB); }},
      {"DevReadByteI2C", KORVA_I2C_READBYTE_NOSTARTNOSTOP, [&] { return DevReadByteI2C(h, &byte, false, false); },
       [&] { return ioctlI2cReadbyteNostartnostop(h, &byte); }},
      {"DevReadByteI2C with STOP", KORVA_I2C_READBYTE_NOSTARTSTOP,
       [&] { return DevReadByteI2C(h, &byte, false, true); }, [&] { return ioctlI2cReadbyteNostartstop(h, &byte); }},
      {"DevReadByteI2C with START", 0, [&] { return DevReadByteI2C(h, &byte, true, true); }, nullptr, ApiInvalidValue},
      {"DevWriteByteI2C", KORVA_I2C_WRITEBYTE_NOSTARTNOSTOP, [&] { return DevWriteByteI2C(h, 0x5C, false, false); },
       [&] { return ioctlI2cWritebyteNostartnostop(h, 0x5C); }},
      {"DevWriteByteI2C with START", KORVA_I2C_WRITEBYTE_STARTNOSTOP,
       [&] { return DevWriteByteI2C(h, 0x5C, true, false); }, [&] { return ioctlI2cWritebyteStartnostop(h, 0x5C); }},
      {"DevWriteByteI2C with STOP", KORVA_I2C_WRITEBYTE_NOSTARTSTOP,
       [&] { return DevWriteByteI2C(h, 0x5C, false, true); }, [&] { return ioctlI2cWritebyteNostartstop(h, 0x5C); }},
      {"DevWriteByteI2C with START and STOP", 0, [&] { return DevWriteByteI2C(h, 0x5C, true, true); }, nullptr,
       ApiInvalidValue},
      {"DevGetDriverVersion", KORVA_GET_VERSION_INFO_API_VERSION, [&] { return DevGetDriverVersion(h, text); },
       [&] { return ioctlGetVersionInfoApiVersion(h, version, sizeof version); }},
      {"DevSetRamPartition", KORVA_AVALON_SET_RAM_PARTITION, [&] { return DevSetRamPartition(h, 1, 2, 3); },
       [&] { return ioctlAvalonSetRamPartition(h, 1, 2, 3); }},
      {"devInitDma", KORVA_ASYNC_CONFIGURE_MEMORY, [&] { return devInitDma(h, 1, frameMemory(4)); },
       [&] { return ioctlAsyncConfigureMemory(h, 0x10000, 16, 8, 1); }},
      {"devInitDma, frame too large", 0, [&] { return devInitDma(h, 1, frameMemory(0x40000000)); }, nullptr,
       ApiInvalidValue},
      {"DevSetPXICanNumberOfChannels", KORVA_ASYNC_SET_BACKEND_CAN,
       [&] { return DevSetPXICanNumberOfChannels(h, 1, 4); }, [&] { return ioctlAsyncSetBackendCan(h, 4, 1); }},
      {"DevSetPXIUARTBackend", KORVA_ASYNC_SET_BACKEND_UART, [&] { return DevSetPXIUARTBackend(h, 1); },
       [&] { return ioctlAsyncSetBackendUart(h, 1); }},
      {"DevOpenPxiCan", KORVA_ASYNC_DMA_START, [&] { return DevOpenPxiCan(h, 1); },
       [&] { return ioctlAsyncDmaStart(h, 1); }},
      {"DevClosePxiCan", KORVA_ASYNC_DMA_STOP, [&] { return DevClosePxiCan(h, 1); },
       [&] { return ioctlAsyncDmaStop(h, 1); }},
      {"DevSetPropPxiCan", KORVA_ASYNC_CAN_CONFIGURE_CHANNEL, [&] { return DevSetPropPxiCan(h, 1, 2, settings); },
       [&] { return ioctlAsyncCanConfigureChannel(h, 1, 2, 10, 20, 30, 1, 0, 2); }},
      {"DevSetPropPxiCan, mode 3", 0, [&] { return DevSetPropPxiCan(h, 1, 2, canSettings(3)); }, nullptr,
       ApiCANBadCounter},
      {"DevStartPxiCan", KORVA_ASYNC_CAN_START_CHANNEL, [&] { return DevStartPxiCan(h, 1, 2); },
       [&] { return ioctlAsyncCanStartChannel(h, 2, 1); }},
      {"DevStopPxiCan", KORVA_ASYNC_CAN_STOP_CHANNEL, [&] { return DevStopPxiCan(h, 1, 2); },
       [&] { return ioctlAsyncCanStopChannel(h, 2, 1); }},
      {"DevCanWrite", KORVA_ASYNC_CAN_SEND_FRAME, [&] { return DevCanWrite(h, 1, true, canFrame(1)); },
       [&] { return ioctlAsyncCanSendFrame(h, 1, frame); }},
      {"DevCanWrite, port 4", 0, [&] { return DevCanWrite(h, 1, true, canFrame(4)); }, nullptr, ApiInvalidValue},
      {"DevOpenDmaUart", KORVA_ASYNC_UART_START, [&] { return DevOpenDmaUart(h, 1); },
       [&] { return ioctlAsyncUartStart(h, 1); }},
      {"DevStartDmaUart", KORVA_ASYNC_DMA_START, [&] { return DevStartDmaUart(h, 1); },
       [&] { return ioctlAsyncDmaStart(h, 1); }},
      {"DevStopDmaUart", KORVA_ASYNC_DMA_STOP, [&] { return DevStopDmaUart(h, 1); },
       [&] { return ioctlAsyncDmaStop(h, 1); }},
      {"DevCloseDmaUart", 0, [&] { return DevCloseDmaUart(h); }, nullptr},
      {"DevSetAsyncPollTime", KORVA_ASYNC_SET_POLL_TIME_MS, [&] { return DevSetAsyncPollTime(h, 1, 10); },
       [&] { return ioctlAsyncSetPollTimeMs(h, 1, 10); }},
      {"_async_read", KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF, [&] { return _async_read(h, 1, &word, &count, 0); },
       [&] { return ioctlAsyncPollFrames(h, 1, &address, &word, &count, false, false); }},
      {"_async_set_free_sample_count", KORVA_ASYNC_CONSUME_FRAMES,
       [&] { return _async_set_free_sample_count(h, 1, 9); }, [&] { return ioctlAsyncConsumeFrames(h, 9, 1); }},
      {"devInitTxBuffer", KORVA_ASYNC_CONFIGURE_TX_MEMORY, [&] { return devInitTxBuffer(h, 2, frameMemory(4)); },
       [&] { return ioctlAsyncConfigureTxMemory(h, 0x10000, 16, 8, 2); }},
      {"DevCanTxStart", KORVA_ASYNC_CAN_TX_START, [&] { return DevCanTxStart(h, 2); },
       [&] { return ioctlAsyncCanTxStart(h, 2); }},
      {"DevCanTxStop", KORVA_ASYNC_CAN_TX_STOP, [&] { return DevCanTxStop(h, 2); },
       [&] { return ioctlAsyncCanTxStop(h, 2); }},
      {"DevCanTxCommitFrames", KORVA_ASYNC_CAN_TX_COMMIT_FRAMES, [&] { return DevCanTxCommitFrames(h, 2, 6); },
       [&] { return ioctlAsyncCanTxCommitFrames(h, 2, 6); }},
      {"DevCanTxGetFramesBuffAvail", KORVA_ASYNC_CAN_TX_GET_FRAMES_BUFF_AVAIL,
       [&] { return DevCanTxGetFramesBuffAvail(h, 2, &word); },
       [&] { return ioctlAsyncCanTxGetFramesBuffAvail(h, 2, &word); }},
      {"DevCanTxGetWritePtr", KORVA_ASYNC_CAN_TX_GET_WRITE_PTR, [&] { return DevCanTxGetWritePtr(h, 2, &wide); },
       [&] { return ioctlAsyncCanTxGetWritePtr(h, 2, &wide); }},
  };
  for (const Case& c : cases) {
    // Requests and injected answers are both cleared, so neither can carry over from the case
    // before.
    board->clearRequests();
    board->clearInjections();
    std::vector<RecordedRequest> expected;
    if (c.code) {
      // The answer is set once and serves both calls, first the wrapper's and then the
      // operation's. Clearing the requests between the two does not remove it.
      board->answerWith(c.code, ApiOverwrite);
      // Called for the request it leaves in the log, which becomes the model; its result is not
      // needed. The log is copied before it is cleared for the operation itself.
      c.wrapper();
      expected = board->requests();
      board->clearRequests();
    }
    const std::int32_t result = c.call();
    const std::vector<RecordedRequest> sent = board->requests();
    // Compares one with one, or none with none for the cases without a request. It must hold
    // before sent[0] is read below.
    ASSERT_EQ(sent.size(), expected.size()) << c.operation;
    if (c.code) {
      EXPECT_EQ(sent[0].code, c.code) << c.operation;
      // Comparing the raw bytes also catches arguments passed in the wrong order.
      // DevStartPxiCan(h, 1, 2), for example, has to send what ioctlAsyncCanStartChannel(h, 2, 1)
      // sends, with the two numbers exchanged.
      EXPECT_EQ(sent[0].input.bytes, expected[0].input.bytes) << c.operation;
      // ApiOverwrite must come back unchanged: the driver table passes on what the driver answered
      // and does not turn it into a general error.
      EXPECT_EQ(result, ApiOverwrite) << c.operation;
    } else {
      EXPECT_EQ(result, c.result) << c.operation;
    }
  }
}

// Setting the mode chooses its installed table once; a value the layer does
// not know chooses the table of unknown modes, and the mode reads back as
// set.
TEST_F(DevAccessTest, SettingTheModeChoosesItsTable) {
  makeBoards(1);
  const plat::HANDLE h = open(0);
  // A copy of the unknown-mode table with one entry changed. The changed register read makes the
  // two distinguishable by behaviour as well as by address.
  DevAccessTable simulatorStandIn = kDevAccessUnknownMode;
  simulatorStandIn.registerRead = answerWith<ApiOverwrite>;
  installDevAccessTable(DEVICE_ACCESS_SIMULATOR, &simulatorStandIn);
  // Each row checks the mode read back, the table chosen and the answer of a real operation, so a
  // mode that is stored but does not switch the table would be noticed.
  const struct {
    std::int32_t mode;
    const DevAccessTable* table;
    std::int32_t registerRead;  // a register read on the opened board's handle
  } cases[] = {
      {DEVICE_ACCESS_SIMULATOR, &simulatorStandIn, ApiOverwrite},
      {DEVICE_ACCESS_NO_DEVICE, &kDevAccessNoDevice, ApiIoctlError},
      {7, &kDevAccessUnknownMode, ApiSuccess},
      {-1, &kDevAccessUnknownMode, ApiSuccess},
      {DEVICE_ACCESS_DRIVER, &kDevAccessDriver, ApiSuccess},
      {DEVICE_ACCESS_DRIVER, &kDevAccessDriver, ApiSuccess},  // setting it again keeps it
  };
  EXPECT_EQ(&currentDevAccessTable(), &kDevAccessDriver);
  for (const auto& c : cases) {
    setDeviceAccessMode(c.mode);
    EXPECT_EQ(getDeviceAccessMode(), c.mode);
    EXPECT_EQ(&currentDevAccessTable(), c.table) << c.mode;
    std::uint32_t data = 0;
    EXPECT_EQ(DevRegisterRead(h, 1, 0, &data), c.registerRead) << c.mode;
  }
  // Two of the six rows use driver mode and send one read each. The reads in the other rows, made
  // on the same open handle, must not add to the count.
  EXPECT_EQ(boards[0]->requests().size(), 2u) << "the driver mode's two reads";
  // The installed table is a local variable, so it has to be taken out before the test ends, or
  // the layer would keep a pointer to a dead object. Other tests also expect mode 0 to have no
  // table.
  installDevAccessTable(DEVICE_ACCESS_SIMULATOR, nullptr);
}

// A table installed for the current mode takes over at once and hands back
// the one it replaces; taking it out leaves the mode without a table. Only
// the modes 0, 1 and 2 have tables to install.
TEST_F(DevAccessTest, InstallingATableForTheCurrentModeTakesOverAtOnce) {
  // Differs from the driver table in the answer to DevAcqStart, which is ApiSuccess there and
  // ApiOverwrite here, so a single call shows which of the two is in use.
  DevAccessTable standIn = kDevAccessUnknownMode;
  standIn.acqStart = answerWith<ApiOverwrite>;
  const plat::HANDLE h = reinterpret_cast<plat::HANDLE>(1);
  // No mode is set in this test: the table is installed for the driver mode that is already
  // current, and the next call must use it without another setDeviceAccessMode.
  EXPECT_EQ(installDevAccessTable(DEVICE_ACCESS_DRIVER, &standIn), &kDevAccessDriver);
  EXPECT_EQ(DevAcqStart(h), ApiOverwrite);
  EXPECT_EQ(installDevAccessTable(DEVICE_ACCESS_DRIVER, nullptr), &standIn);
  // Installing null does not leave a null table in use. The current table becomes the
  // not-installed one, so the next operation throws SeamNotFilled instead of following a null
  // pointer.
  EXPECT_EQ(&currentDevAccessTable(), &kDevAccessNotInstalled);
  EXPECT_THROW(DevAcqStart(h), korva_seams::SeamNotFilled);
  // The value handed back is null, meaning the place was empty, and not the address of the
  // not-installed table. This call also puts the driver table back, which is needed because
  // standIn is a local variable and later tests start in driver mode.
  EXPECT_EQ(installDevAccessTable(DEVICE_ACCESS_DRIVER, &kDevAccessDriver), nullptr);
  EXPECT_EQ(&currentDevAccessTable(), &kDevAccessDriver);
  // The values 7 and -1 are accepted by setDeviceAccessMode, which gives them the unknown-mode
  // table, but they have no place of their own where a table could be installed, so here they
  // throw.
  EXPECT_THROW(installDevAccessTable(7, &standIn), std::invalid_argument);
  EXPECT_THROW(installDevAccessTable(-1, &standIn), std::invalid_argument);
}
