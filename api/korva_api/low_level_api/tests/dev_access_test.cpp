// Mode dispatch of the device access layer and the board reset walk.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "ApiLogSettings.h"
#include "DevAccess.h"
#include "DeviceEnum.h"
#include "lowlevel_fixture.h"

using namespace korva_test;

namespace {

const plat::HANDLE kInvalid = plat::INVALID_HANDLE_VALUE;

// Simulator entries that answer 512 and remember the last entry called.
class RecordingSim : public IfSimDeviceEntries {
 public:
  std::string last;
  std::int32_t answer = ApiSuccess;
  CanTxFrame lastFrame;
  std::int32_t note(const char* name) {
    last = name;
    return answer;
  }
  std::int32_t SimDevDeviceOpen(int) override { return note("open"); }
  std::int32_t SimDevDeviceClose(plat::HANDLE) override { return note("close"); }
  std::int32_t SimDevAcqStart(plat::HANDLE) override { return note("acqstart"); }
  std::int32_t SimDevFinishAcqStop(plat::HANDLE) override { return note("finish"); }
  std::int32_t SimDevDmaOpen(plat::HANDLE, int) override { return note("dmaopen"); }
  std::int32_t SimDevDmaStart(plat::HANDLE, int) override { return note("dmastart"); }
  std::int32_t SimDevDmaClose(plat::HANDLE, int) override { return note("dmaclose"); }
  std::int32_t SimDevDmaBufferInit(plat::HANDLE, int, std::uint64_t, std::uint32_t, std::uint32_t,
                                   std::uint32_t) override {
    return note("bufferinit");
  }
  std::int32_t SimDevDmaBufferGet(plat::HANDLE, int, std::uint64_t* a, std::uint32_t*, std::uint32_t*,
                                  std::uint32_t*) override {
    *a = 0x1234;
    return note("bufferget");
  }
  std::int32_t SimDevGetAvailSampleCount(plat::HANDLE, int, std::uint32_t*) override { return note("avail"); }
  std::int32_t SimDevWaitAvailSampleCount(plat::HANDLE, int, std::uint32_t*) override { return note("wait"); }
  std::int32_t SimDevSetFreeSampleCount(plat::HANDLE, int, std::uint32_t) override { return note("free"); }
  std::int32_t SimDevGetCurrentStartPos(plat::HANDLE, int, std::uint64_t*) override { return note("startpos"); }
  std::int32_t SimDevGetBufferFreeMem(plat::HANDLE, int, std::uint32_t*) override { return note("freemem"); }
  std::int32_t SimDevWaitBufferFreeMem(plat::HANDLE, int, std::uint32_t*) override { return note("waitfree"); }
  std::int32_t SimDevGetBufferCommitSamples(plat::HANDLE, int, std::uint32_t) override { return note("commit"); }
  std::int32_t SimDevGetBoardFreeMem(plat::HANDLE, int, std::uint32_t*) override { return note("boardfree"); }
  std::int32_t SimDevGetBoardMemSize(plat::HANDLE, int, std::uint32_t*) override { return note("boardsize"); }
  std::int32_t SimDevRegisterRead(plat::HANDLE, std::uint32_t, std::uint32_t, std::uint32_t* d) override {
    *d = 0x5A5A;
    return note("regread");
  }
  std::int32_t SimDevRegisterWrite(plat::HANDLE, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return note("regwrite");
  }
  std::int32_t SimDevReadByteI2C(plat::HANDLE, bool, std::uint8_t* b) override {
    *b = 0x42;
    return note("i2cread");
  }
  std::int32_t SimDevWriteByteI2C(plat::HANDLE, bool, bool, std::uint8_t) override { return note("i2cwrite"); }
  std::int32_t SimDevCanWrite(plat::HANDLE, std::uint32_t, const CanTxFrame& f) override {
    lastFrame = f;
    return note("canwrite");
  }
  std::int32_t SimDevAsyncOk(plat::HANDLE) override { return note("asyncok"); }
  std::int32_t SimDevAsyncRead(plat::HANDLE, std::uint32_t* first, std::uint32_t* count) override {
    *first = 3;
    *count = 9;
    return note("asyncread");
  }
  std::int32_t SimDevAsyncSetFreeSampleCount(plat::HANDLE, std::uint32_t) override { return note("consume"); }
  std::int32_t SimDevInitDma(plat::HANDLE, std::uint64_t, std::uint32_t, std::uint32_t) override {
    return note("initdma");
  }
  std::int32_t SimDevInitTxBuffer(plat::HANDLE, int, std::uint64_t, std::uint32_t, std::uint32_t) override {
    return note("inittx");
  }
  std::int32_t SimDevSetPropPxiCan(plat::HANDLE, int, const BOARD_CAN_CHANNEL_PROP_EX&) override {
    return note("setprop");
  }
  std::int32_t SimDevConfigureCanChannel(plat::HANDLE, int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t,
                                         std::uint32_t) override {
    return note("configure");
  }
  std::int32_t SimDevStartPxiCan(plat::HANDLE, int) override { return note("canstart"); }
  std::int32_t SimDevStopPxiCan(plat::HANDLE, int) override { return note("canstop"); }
  std::int32_t SimDevStartDmaUart(plat::HANDLE, std::uint32_t) override { return note("uartstart"); }
  std::int32_t SimDevCanTxCommitFrames(plat::HANDLE, int, std::uint32_t) override { return note("txcommit"); }
  std::int32_t SimDevCanTxGetFramesBuffAvail(plat::HANDLE, int, std::uint32_t*) override { return note("txavail"); }
  std::int32_t SimDevCanTxGetWritePtr(plat::HANDLE, int, std::uint64_t*) override { return note("txptr"); }
};

}  // namespace

using DevAccessTest = LowLevelFixture;

TEST_F(DevAccessTest, NoDeviceModeGivesFixedAnswers) {
  setDeviceAccessMode(DEVICE_ACCESS_NO_DEVICE);
  BOARD_PROP record;
  record.hDevice = kInvalid;
  ASSERT_EQ(DevDeviceOpen(0, "", record), ApiSuccess);
  EXPECT_EQ(record.hDevice, nullptr);
  plat::HANDLE zero = record.hDevice;
  std::uint32_t data = 7, free = 7;
  std::uint8_t byte = 9;
  std::uint64_t position = 0;
  std::string text = "old";
  CanFrameFields frame;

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
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(data, 7u);
  EXPECT_EQ(text, "");
}

TEST_F(DevAccessTest, UnknownModeAnswersSuccessWithoutEffectExceptOpenAndClose) {
  makeBoards(1);
  setDeviceAccessMode(7);
  BOARD_PROP record;
  record.hDevice = kInvalid;
  EXPECT_EQ(DevDeviceOpen(0, "", record), ApiFailed);
  EXPECT_EQ(record.hDevice, kInvalid);
  EXPECT_EQ(DevDeviceClose(kInvalid), ApiFailed);
  std::uint32_t data = 7;
  EXPECT_EQ(DevRegisterRead(kInvalid, 1, 0, &data), ApiSuccess);
  EXPECT_EQ(data, 7u);
  EXPECT_EQ(DevCanTxStart(kInvalid, 0), ApiSuccess);
  std::uint32_t first = 5, count = 5;
  EXPECT_EQ(_async_read(kInvalid, 0, &first, &count, 0), ApiSuccess);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(boards[0]->requests().empty());
}

TEST_F(DevAccessTest, BadBufferSelectorIsRefusedInEveryMode) {
  makeBoards(1);
  plat::HANDLE h = open(0);
  fillSimDeviceEntries(std::make_shared<RecordingSim>());
  for (std::int32_t mode : {0, 1, 2, 7}) {
    setDeviceAccessMode(mode);
    EXPECT_EQ(DevDmaOpen(h, 2), ApiFailed) << mode;
    EXPECT_EQ(DevDmaClose(h, -1), ApiFailed) << mode;
    std::uint32_t size = 1;
    EXPECT_EQ(devDmaBufferSize(h, 2, &size), ApiFailed) << mode;
  }
  EXPECT_TRUE(boards[0]->requests().empty());
}

TEST_F(DevAccessTest, DriverModeWithoutDeviceFailsTheCall) {
  std::uint32_t data = 7;
  EXPECT_EQ(getDeviceAccessMode(), DEVICE_ACCESS_DRIVER);
  EXPECT_EQ(DevRegisterRead(kInvalid, 1, 0, &data), ApiIoctlError);
  EXPECT_EQ(data, 7u);
}

TEST_F(DevAccessTest, SimulatorModeGoesThroughTheInstalledEntries) {
  setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
  plat::HANDLE h = reinterpret_cast<plat::HANDLE>(1);
  std::uint32_t data = 0;
  try {
    DevRegisterRead(h, 1, 0, &data);
    FAIL() << "no simulator installed";
  } catch (const korva_seams::SeamNotFilled& e) {
    EXPECT_STREQ(e.seamName(), "simDeviceEntries");
  }
  // Entries that do not reach the simulator still answer.
  EXPECT_EQ(DevPrepareAcqStop(h), ApiSuccess);
  std::string text = "x";
  EXPECT_EQ(DevGetDriverVersion(h, text), ApiSuccess);
  EXPECT_EQ(text, "");

  auto sim = std::make_shared<RecordingSim>();
  fillSimDeviceEntries(sim);
  EXPECT_EQ(DevRegisterRead(h, 1, 0, &data), ApiSuccess);
  EXPECT_EQ(data, 0x5A5Au);
  EXPECT_EQ(sim->last, "regread");
  std::uint64_t address = 0;
  EXPECT_EQ(devDmaBufferGet(h, 0, &address, nullptr, nullptr, nullptr), ApiSuccess);
  EXPECT_EQ(address, 0x1234u);
  sim->answer = ApiFailed;
  address = 0;
  EXPECT_EQ(devDmaBufferGet(h, 0, &address, nullptr, nullptr, nullptr), ApiFailed);
  EXPECT_EQ(address, 0u) << "outputs are copied only on 512";
  sim->answer = ApiSuccess;

  std::uint32_t first = 0, count = 0;
  EXPECT_EQ(_async_read(h, 0, &first, &count, 5), ApiSuccess);
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(DevOpenPxiCan(h, 0), ApiSuccess);
  EXPECT_EQ(sim->last, "asyncok");

  CanFrameFields frame;
  frame.port = 1;
  frame.id = 0x123;
  frame.length = 2;
  frame.data[0] = 0xAB;
  EXPECT_EQ(DevCanWrite(h, 0, true, frame), ApiSuccess);
  EXPECT_EQ(sim->lastFrame.word(0), 0x123u << 18);
  EXPECT_EQ(sim->lastFrame.word(4), (1u << 29) | (2u << 24));
  EXPECT_EQ(sim->lastFrame.bytes[20], 1);

  BOARD_CAN_CHANNEL_PROP_EX settings;
  settings.Mode = 2;
  EXPECT_EQ(DevSetPropPxiCan(h, 0, 1, settings), ApiSuccess);
  EXPECT_EQ(sim->last, "configure");
}

TEST_F(DevAccessTest, I2cStartRulesAndRequests) {
  makeBoards(1);
  plat::HANDLE h = open(0);
  auto board = boards[0];
  std::uint8_t byte = 9;
  EXPECT_EQ(DevReadByteI2C(h, &byte, true, false), ApiInvalidValue);
  EXPECT_EQ(DevWriteByteI2C(h, 0x55, true, true), ApiInvalidValue);
  EXPECT_TRUE(board->i2cLog().empty());

  board->queueI2cReadBytes({0x21, 0x22});
  ASSERT_EQ(DevWriteByteI2C(h, 0xA0, true, false), ApiSuccess);
  ASSERT_EQ(DevWriteByteI2C(h, 0x01, false, false), ApiSuccess);
  ASSERT_EQ(DevWriteByteI2C(h, 0x02, false, true), ApiSuccess);
  ASSERT_EQ(DevReadByteI2C(h, &byte, false, false), ApiSuccess);
  EXPECT_EQ(byte, 0x21);
  ASSERT_EQ(DevReadByteI2C(h, &byte, false, true), ApiSuccess);
  EXPECT_EQ(byte, 0x22);
  auto log = board->i2cLog();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].code, KORVA_I2C_WRITEBYTE_STARTNOSTOP);
  EXPECT_EQ(log[1].code, KORVA_I2C_WRITEBYTE_NOSTARTNOSTOP);
  EXPECT_EQ(log[2].code, KORVA_I2C_WRITEBYTE_NOSTARTSTOP);
  EXPECT_EQ(log[3].code, KORVA_I2C_READBYTE_NOSTARTNOSTOP);
  EXPECT_EQ(log[4].code, KORVA_I2C_READBYTE_NOSTARTSTOP);

  board->failCall(KORVA_I2C_READBYTE_NOSTARTSTOP);
  byte = 9;
  EXPECT_EQ(DevReadByteI2C(h, &byte, false, true), ApiIoctlError);
  EXPECT_EQ(byte, 9);
}

TEST_F(DevAccessTest, CanChannelSettingsAndFrames) {
  makeBoards(1);
  plat::HANDLE h = open(0);
  auto board = boards[0];
  board->clearRequests();
  BOARD_CAN_CHANNEL_PROP_EX settings;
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
  EXPECT_EQ(frames[0].word(0), 0x1234567u | (1u << 30) | (1u << 29));
  EXPECT_EQ(frames[0].word(4), (1u << 30) | (3u << 24));
  EXPECT_EQ(frames[0].bytes[12], 1);
  EXPECT_EQ(frames[0].bytes[14], 3);

  frame.port = 4;
  std::size_t before = board->requests().size();
  EXPECT_EQ(DevCanWrite(h, 1, false, frame), ApiInvalidValue);
  EXPECT_EQ(board->requests().size(), before);

  std::uint32_t avail = 5;
  EXPECT_EQ(DevCanTxGetFramesBuffAvail(h, 0, nullptr), ApiNullParam);
  EXPECT_EQ(DevCanTxGetFramesBuffAvail(h, 0, &avail), ApiUnsupportedFunction);
  EXPECT_EQ(avail, 0u);
}

// The walks below look only at the records and the devices: the type word
// stays as the record holds it.
namespace {
int leaveTypeUnread(int) { return 0; }
}  // namespace

TEST_F(DevAccessTest, ResetWalkCompactsTheRecordsAndReportsFailures) {
  makeBoards(3);
  driver->failOpen(boardInstance(1), plat::ERROR_ACCESS_DENIED);
  ASSERT_EQ(initApiLogging(), 0);
  setLogLevel(LogKernelCalls);
  g_boardCount = 3;
  EXPECT_EQ(DevPciBoardReset(leaveTypeUnread), ApiInvalidDeviceInfo);
  shutdownApiLogging();
  setLogLevel(LogOff);
  EXPECT_EQ(g_boardCount, 2);
  EXPECT_EQ(g_boardProps[0].DeviceIndex, 0);
  EXPECT_EQ(g_boardProps[1].DeviceIndex, 2);
  EXPECT_EQ(g_boardProps[2].DeviceIndex, -1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g_boardProps[i].hDevice, kInvalid) << "a closed handle is not kept";
    EXPECT_FALSE(g_boardProps[i].Opened);
  }
  EXPECT_EQ(boards[0]->resetCount(), 1);
  EXPECT_EQ(boards[2]->resetCount(), 1);
  // The failed open is reported in the developer log.
  std::ifstream in(root() / "PublicDocuments" / "Velmaris" / "Korva" / "LogFiles" / "VeMaKorva_Dev.log");
  std::string developer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t record = developer.find("open device:  char* the_msg = '");
  ASSERT_NE(record, std::string::npos) << developer;
  // The text's address: "(0x" and sixteen upper-case hexadecimal digits.
  const std::string line = developer.substr(record, developer.find('\n', record) - record);
  const std::size_t open = line.rfind(" (0x");
  ASSERT_NE(open, std::string::npos) << line;
  const std::string digits = line.substr(open + 4, 17);
  EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), 16u) << line;
  EXPECT_EQ(digits.back(), ')') << line;
}

TEST_F(DevAccessTest, ResetWalkSkipsABoardThatDoesNotAnswer) {
  makeBoards(2);
  boards[0]->failCall(KORVA_PCI_BOARD_RESET);
  g_boardCount = 2;
  EXPECT_EQ(DevPciBoardReset(leaveTypeUnread), ApiIoctlError);
  EXPECT_EQ(g_boardCount, 1);
  EXPECT_EQ(g_boardProps[0].DeviceIndex, 1);
  EXPECT_EQ(g_boardProps[0].hDevice, kInvalid);

  for (auto& record : g_boardProps) initBoardProp(nullptr, record);
  boards[0]->clearInjections();
  g_boardCount = 2;
  EXPECT_EQ(DevPciBoardReset(leaveTypeUnread), ApiSuccess);
  EXPECT_EQ(g_boardCount, 2);
}

TEST_F(DevAccessTest, ResetWalkReadsTheSlotByTypeWord) {
  makeBoards(2);
  boards[0]->setReg(1, 0x40, 2u << 28);
  boards[1]->setReg(1, 0x14, 0x07);
  g_boardCount = 2;
  ASSERT_EQ(DevPciBoardReset([](int board) {
              g_boardProps[board].TypeInfo.FPGAType = board == 0 ? 0x8200000Cu : 0x02000012u;
              return 0;
            }),
            ApiSuccess);
  EXPECT_EQ(g_boardProps[0].SystemInfo.SlotNo, 0);
  EXPECT_EQ(g_boardProps[0].SystemInfo.BoardInternalSegmentNo, 3);
  EXPECT_EQ(g_boardProps[1].SystemInfo.SlotNo, 7);
  EXPECT_EQ(g_boardProps[1].SystemInfo.BoardInternalSegmentNo, -1);
}

TEST_F(DevAccessTest, ClosingARecordStoresTheInvalidHandle) {
  makeBoards(1);
  BOARD_PROP record;
  ASSERT_EQ(DevDeviceOpen(0, "", record), ApiSuccess);
  plat::HANDLE h = record.hDevice;
  ASSERT_NE(h, kInvalid);
  EXPECT_EQ(DevDeviceClose(record), ApiSuccess);
  EXPECT_EQ(record.hDevice, kInvalid);
  std::uint32_t data = 0;
  EXPECT_EQ(DevRegisterRead(h, 1, 0, &data), ApiIoctlError) << "the old handle is closed";
}

namespace korva_test {
namespace {

TEST_F(DevAccessTest, SlotNumberComesFromTheExpander) {
  int slot = -1;
  EXPECT_FALSE(DevGetSlotNumber(0, &slot)) << "without the expander code nothing is read";
  EXPECT_EQ(slot, -1);
  korva_seams::initPCA9554.fill([](int, int hwAddress, std::uint32_t clock, std::uint8_t conf, std::uint8_t) {
    return hwAddress == 2 && clock == 0x4000000u && conf == 0x1F ? 0 : 100010;
  });
  int answer = 0;
  korva_seams::getPCA9554.fill([&answer](int, int, std::uint32_t, int, std::uint8_t* input) {
    *input = 0xE5;
    return answer;
  });
  const struct {
    int answer;
    bool read;
    int slot;
  } cases[] = {{0, true, 5}, {-100011, true, 5}, {100102, false, -1}};
  for (const auto& c : cases) {
    slot = -1;
    answer = c.answer;
    EXPECT_EQ(DevGetSlotNumber(0, &slot), c.read) << c.answer;
    EXPECT_EQ(slot, c.slot) << c.answer;
  }
}

}  // namespace
}  // namespace korva_test

namespace {

std::string devLogTextOfDeviceTests(const std::filesystem::path& root) {
  std::ifstream in(root / "PublicDocuments" / "Velmaris" / "Korva" / "LogFiles" / "VeMaKorva_Dev.log");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string addressTextOfDeviceTests(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
  return text;
}

}  // namespace

// At LogKernelCalls every device operation writes its entry and exit lines,
// and a register read the value it read; one level up nothing of it shows.
TEST_F(DevAccessTest, DeviceOperationsAreTracedAtTheKernelCallLevelOnly) {
  makeBoards(1);
  boards[0]->setReg(1, 0x10, 0xCAFE);
  for (int level : {LogKernelCalls, LogFuncCalls}) {
    SCOPED_TRACE(level);
    std::filesystem::remove_all(root() / "PublicDocuments" / "Velmaris" / "Korva" / "LogFiles");
    ASSERT_EQ(initApiLogging(), 0);
    setLogLevel(level);
    BOARD_PROP record;
    ASSERT_EQ(DevDeviceOpen(0, "", record), ApiSuccess);
    const std::string handle = addressTextOfDeviceTests(record.hDevice);
    std::uint32_t value = 0;
    EXPECT_EQ(DevRegisterRead(record.hDevice, 1, 0x10, &value), ApiSuccess);
    EXPECT_EQ(DevRegisterWrite(record.hDevice, 1, 0x18, 0xABu), ApiSuccess);
    DevDmaOpen(record.hDevice, 1);  // traced whatever the driver answers
    EXPECT_EQ(DevDeviceClose(record), ApiSuccess);
    shutdownApiLogging();
    setLogLevel(LogOff);

    const std::string log = devLogTextOfDeviceTests(root());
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
  opened.push_back(record.hDevice);
  const std::string name(record.DeviceName, strnlen(record.DeviceName, sizeof record.DeviceName));
  EXPECT_EQ(name.size(), sizeof record.DeviceName - 1);
  EXPECT_EQ(name.rfind("\\\\?\\PCI#VEN_1172", 0), 0u) << name;

  BOARD_PROP missing;
  EXPECT_EQ(DevDeviceOpen(5, "", missing), ApiInvalidDeviceInfo);
  EXPECT_EQ(missing.DeviceName[0], '\0');
}
