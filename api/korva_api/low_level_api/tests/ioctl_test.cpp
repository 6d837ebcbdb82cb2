// The request record on the wire, the driver model's answers and the CAN
// frame repacking.
#include <gtest/gtest.h>

#include <cstring>

#include "KorvaIoctl.h"
#include "lowlevel_fixture.h"
#include "plat/device_io.h"
#include "plat/system.h"

using namespace korva_test;

class IoctlTest : public LowLevelFixture {
 protected:
  void SetUp() override {
    LowLevelFixture::SetUp();
    makeBoards(1);
    h = open(0);
    board = boards[0];
    board->clearRequests();
  }
  plat::HANDLE h = nullptr;
  std::shared_ptr<KorvaBoardModel> board;
};

TEST_F(IoctlTest, RegisterWriteSendsOneExactRecord) {
  ASSERT_EQ(DevRegisterWrite(h, 1, 0x7C, 0x12345678u), ApiSuccess);
  auto sent = board->requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, 0x222028u);
  EXPECT_EQ(sent[0].inputLength, 32u);
  EXPECT_EQ(sent[0].outputLength, 32u);
  KorvaRequestRecord expected;
  expected.setU32(4, 2);
  expected.setU32(8, 1);
  expected.setU32(12, 0x7C);
  expected.setU32(16, 0x12345678u);
  EXPECT_EQ(sent[0].input.bytes, expected.bytes);
  EXPECT_EQ(board->reg(1, 0x7C), 0x12345678u);
}

TEST_F(IoctlTest, RegisterReadWritesItsOutputOnlyOnSuccess) {
  board->setReg(1, 0x10, 0xCAFEF00Du);
  std::uint32_t data = 7;
  ASSERT_EQ(DevRegisterRead(h, 1, 0x10, &data), ApiSuccess);
  EXPECT_EQ(data, 0xCAFEF00Du);
  EXPECT_EQ(board->requests().back().code, 0x22202Cu);

  struct Case {
    const char* what;
    std::uint32_t bar, offset;
    std::int32_t expected;
  } cases[] = {
      {"misaligned offset", 1, 0x52, ApiUnalignedBARAccess},
      {"offset beyond the BAR", 1, 0x1000, ApiInvalidRegister},
      {"last register of the BAR", 1, 0xFFC, ApiSuccess},
      {"missing BAR fails the call", 3, 0, ApiIoctlError},
  };
  for (const Case& c : cases) {
    data = 7;
    std::int32_t result = DevRegisterRead(h, c.bar, c.offset, &data);
    EXPECT_EQ(result, c.expected) << c.what;
    if (result != ApiSuccess) {
      EXPECT_EQ(data, 7u) << c.what;
    }
  }

  board->failCall(KORVA_BAR_GET);
  data = 7;
  EXPECT_EQ(DevRegisterRead(h, 1, 0x10, &data), ApiIoctlError);
  EXPECT_EQ(data, 7u);
  board->clearInjections();
  board->answerWith(KORVA_BAR_GET, ApiFailed);
  EXPECT_EQ(DevRegisterRead(h, 1, 0x10, &data), ApiFailed);
  EXPECT_EQ(data, 7u);
}

TEST_F(IoctlTest, RefusedWritesLeaveTheRegisters) {
  EXPECT_EQ(DevRegisterWrite(h, 1, 0x52, 0xFFu), ApiUnalignedBARAccess);
  EXPECT_EQ(board->reg(1, 0x50), 0u);
  EXPECT_EQ(board->reg(1, 0x54), 0u);
  EXPECT_EQ(DevRegisterWrite(h, 1, 0xFFFFFFFCu, 1u), ApiInvalidRegister);
}

TEST_F(IoctlTest, I2cControlRegisterSelectsClockSourceInsteadOfWriting) {
  ASSERT_EQ(DevRegisterWrite(h, 1, 0x50, 1u << 18), ApiSuccess);
  EXPECT_EQ(board->i2cClockSource(), 3u);
  EXPECT_EQ(board->reg(1, 0x50), 0u);
  ASSERT_EQ(DevRegisterWrite(h, 1, 0x50, 0xABu), ApiSuccess);
  EXPECT_EQ(board->reg(1, 0x50), 0xABu);
}

TEST_F(IoctlTest, WrongTagOrSizeFailsTheWholeCall) {
  KorvaRequestRecord record;
  record.setTag(KorvaLayoutBufferFlow);
  record.setU32(8, 0xAAu);
  KorvaRequestRecord sentCopy = record;
  EXPECT_FALSE(sendKorvaRequest(h, KORVA_I2C_SET_HANGCHECK_TIMEOUT, record));
  EXPECT_EQ(record.bytes, sentCopy.bytes) << "no record comes back from a failed call";

  record.setTag(KorvaLayoutWords);
  ASSERT_TRUE(sendKorvaRequest(h, KORVA_I2C_SET_HANGCHECK_TIMEOUT, record));
  EXPECT_EQ(record.result(), ApiFixmeError);

  KorvaRequestRecord in;
  in.setTag(KorvaLayoutRegister);
  unsigned char out[16] = {};
  plat::DWORD returned = 5;
  EXPECT_FALSE(plat::DeviceIoControl(h, KORVA_BAR_GET, in.bytes.data(), 32, out, sizeof out, &returned, nullptr));
  EXPECT_EQ(returned, 0u);

  KorvaRequestRecord unserved;
  unserved.setTag(KorvaLayoutNone);
  EXPECT_FALSE(sendKorvaRequest(h, korvaRequestCode(20), unserved));
}

TEST_F(IoctlTest, RequestTableNamesAndCodes) {
  EXPECT_EQ(KORVA_SAY_HELLO, 0x222004u);
  EXPECT_EQ(KORVA_BAR_GET, 0x22202Cu);
  EXPECT_EQ(KORVA_AVALON_SET_RAM_PARTITION, 0x22220Cu);
  EXPECT_STREQ(korvaRequestName(KORVA_ASYNC_CAN_SEND_FRAME), "KORVA_ASYNC_CAN_SEND_FRAME");
  EXPECT_STREQ(korvaRequestName(korvaRequestCode(7)), "__KORVA_I2C_GET_BUS_OWNER__UNUSED");
  EXPECT_FALSE(korvaRequestInfo(korvaRequestCode(7))->served);
  EXPECT_STREQ(korvaRequestName(korvaRequestCode(44)), "humbug");
  EXPECT_STREQ(korvaRequestName(korvaRequestCode(131)), "humbug");
  int served = 0;
  for (std::uint32_t n = 0; n < kKorvaRequestCount; ++n) served += korvaRequestInfo(korvaRequestCode(n))->served;
  EXPECT_EQ(served, 74);
}

TEST_F(IoctlTest, VersionTextNeedsRoomForTheWholeField) {
  char small[8] = {};
  EXPECT_EQ(ioctlGetVersionInfoApiVersion(h, small, sizeof small), ApiFixmeError);
  EXPECT_TRUE(board->requests().empty());
  board->setVersionText("1.2.3");
  std::string text = "old";
  EXPECT_EQ(DevGetDriverVersion(h, text), ApiSuccess);
  EXPECT_EQ(text, "1.2.3");
  board->setVersionText("a text of more than 23 chars");
  EXPECT_EQ(DevGetDriverVersion(h, text), ApiIoctlError);
  EXPECT_EQ(text, "");
}

TEST_F(IoctlTest, SyncRingOverflowAndFreeMemory) {
  void* ring = allocDmaMemory(4096);
  ASSERT_NE(ring, nullptr);
  ASSERT_EQ(devDmaBufferInit(h, 0, reinterpret_cast<std::uintptr_t>(ring), 16, 4, 2), ApiSuccess);
  ASSERT_EQ(DevDmaOpen(h, 0), ApiSuccess);
  ASSERT_EQ(DevDmaStart(h, 0), ApiSuccess);
  g_boardProps[0].hDevice = h;
  ASSERT_EQ(board->produceScans(0, 5), ApiSuccess);
  std::uint32_t count = 0;
  ASSERT_EQ(DevGetAvailSampleCount(0, 0, &count), ApiSuccess);
  EXPECT_EQ(count, 5u);
  ASSERT_EQ(DevSetFreeSampleCount(h, 0, 2), ApiSuccess);
  std::uint64_t start = 0;
  ASSERT_EQ(DevGetCurrentStartPos(h, 0, &start), ApiSuccess);
  EXPECT_EQ(start, reinterpret_cast<std::uintptr_t>(ring) + 2 * 16);

  EXPECT_EQ(board->produceScans(0, 6), ApiOverwrite);
  count = 99;
  EXPECT_EQ(DevGetAvailSampleCount(0, 0, &count), ApiOverwrite);
  EXPECT_EQ(count, 99u);
  std::uint32_t free = 99;
  EXPECT_EQ(DevWaitBufferFreeMem(0, 0, &free), ApiSuccess);
  EXPECT_EQ(free, 0u);
  ASSERT_EQ(DevClearBufferError(h, 0), ApiSuccess);
  EXPECT_EQ(DevGetAvailSampleCount(0, 0, &count), ApiSuccess);

  ASSERT_EQ(DevDmaClose(h, 0), ApiSuccess);
  EXPECT_TRUE(freeDmaMemory(ring));
}

TEST_F(IoctlTest, FramePollStopsAtTheRingEndAndOwnerIsChecked) {
  void* ring = allocDmaMemory(8 * 32);
  ASSERT_EQ(devInitDma(h, 0, CanFrameMemory{reinterpret_cast<std::uintptr_t>(ring), 8, 8}), ApiSuccess);
  ASSERT_EQ(DevOpenPxiCan(h, 0), ApiSuccess);
  ASSERT_EQ(board->produceFrames(0, 5), ApiSuccess);
  ASSERT_EQ(_async_set_free_sample_count(h, 0, 5), ApiSuccess);
  ASSERT_EQ(board->produceFrames(0, 6), ApiSuccess);  // frames 5..7, then 0..2

  std::uint32_t first = 99, count = 99;
  ASSERT_EQ(_async_read(h, 0, &first, &count, 0), ApiSuccess);
  EXPECT_EQ(first, 5u);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(_async_set_free_sample_count(h, 0, 3), ApiSuccess);
  ASSERT_EQ(_async_read(h, 0, &first, &count, 0), ApiSuccess);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(_async_read(h, 0, &first, &count, 2), ApiSuccess);
  EXPECT_EQ(count, 2u);

  {
    plat::ScopedCallerProcess other(plat::GetCurrentProcessId() + 1);
    EXPECT_EQ(_async_read(h, 0, &first, &count, 0), ApiNotOwner);
    EXPECT_EQ(devInitDma(h, 0, CanFrameMemory{reinterpret_cast<std::uintptr_t>(ring), 8, 8}), ApiNotOwner);
  }
  EXPECT_EQ(devInitDma(h, 2, CanFrameMemory{reinterpret_cast<std::uintptr_t>(ring), 8, 8}), ApiDmaChannelUnavailable);
  EXPECT_EQ(devInitDma(h, 0, CanFrameMemory{reinterpret_cast<std::uintptr_t>(ring), 8, 8}), ApiFailed)
      << "the engine runs";
  ASSERT_EQ(DevClosePxiCan(h, 0), ApiSuccess);
  EXPECT_EQ(devInitDma(h, 0, CanFrameMemory{reinterpret_cast<std::uintptr_t>(ring), 8, 1}), ApiMemoryError);
  freeDmaMemory(ring);
}

TEST(CanFrameRecord, PacksIdentifierPortAndLength) {
  const std::uint8_t data[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  struct Case {
    const char* what;
    std::uint32_t port;
    bool extended, remote, flag;
    std::uint32_t id, length;
    std::uint32_t identWord, portWord;
  } cases[] = {
      {"extended remote on port 2", 2, true, true, false, 0x1ABCDEF5u, 3, 0x1ABCDEF5u | (1u << 30) | (1u << 29),
       (1u << 30) | (3u << 24)},
      {"standard 0x7FF", 0, false, false, false, 0x7FFu, 0, 0x7FFu << 18, 1u << 28},
      {"standard id is masked to 11 bits", 3, false, false, true, 0xFFFu, 8, 0x7FFu << 18, (1u << 31) | (8u << 24)},
      {"extended id is masked to 29 bits", 1, true, false, false, 0xFFFFFFFFu, 1, 0x1FFFFFFFu | (1u << 30),
       (1u << 29) | (1u << 24)},
  };
  for (const Case& c : cases) {
    auto frame = makeCanFrameRecord(c.port, c.extended, c.remote, c.flag, c.id, c.length, data);
    ASSERT_TRUE(frame) << c.what;
    EXPECT_EQ(frame->word(0), c.identWord) << c.what;
    EXPECT_EQ(frame->word(4), c.portWord) << c.what;
    EXPECT_EQ(frame->word(8), 0u) << c.what;
    EXPECT_EQ(std::memcmp(frame->bytes.data() + 12, data, c.length), 0) << c.what;
    for (std::size_t b = 12 + c.length; b < 20; ++b) EXPECT_EQ(frame->bytes[b], 0) << c.what;
    EXPECT_EQ(frame->bytes[20], c.flag ? 1 : 0) << c.what;

    KorvaRequestRecord record;
    packCanSendRecord(1, *frame, record);
    EXPECT_EQ(record.tag(), 15u);
    EXPECT_EQ(record.u32(8), 1u);
    EXPECT_EQ(record.u32(12), c.id & (c.extended ? 0x1FFFFFFFu : 0x7FFu)) << c.what;
    EXPECT_EQ(record.u8(16), (c.extended ? 1 : 0) | (c.remote ? 2 : 0) | (c.flag ? 4 : 0)) << c.what;
    EXPECT_EQ(record.u8(17), c.port) << c.what;
    EXPECT_EQ(record.u8(18), c.length) << c.what;
    EXPECT_EQ(std::memcmp(record.bytes.data() + 19, data, c.length), 0) << c.what;
    for (std::size_t b = 19 + c.length; b < 32; ++b) EXPECT_EQ(record.bytes[b], 0) << c.what;
    auto rebuilt = unpackCanSendRecord(record);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->bytes, frame->bytes) << c.what;
  }
  EXPECT_FALSE(makeCanFrameRecord(4, false, false, false, 1, 0, data));
  EXPECT_FALSE(makeCanFrameRecord(0, false, false, false, 1, 9, data));
}
