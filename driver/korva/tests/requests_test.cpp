// The request interface through the device's queue: record lengths, the
// data-type test, BAR access with its rules, unknown codes, the index
// checks and the CAN frame record.
#include <gtest/gtest.h>

#include <cstring>

#include "board_fixture.h"
#include "korva/korva_ioctl.h"
#include "korva/korva_results.h"
#include "plat/memory.h"

namespace {

using korva::t_ioctl_data;
using korva_test::BoardFixture;

class KorvaRequests : public testing::Test {
 protected:
  void SetUp() override {
    board_.start();
    file_ = board_.open(1);
  }
  // Requests go out on the file that SetUp opened, and the answer carries both the status of the
  // call and the record that came back. Many tests depend on that difference: a handler can refuse
  // through the record's result while the call itself succeeds.
  BoardFixture::Answer send(std::uint32_t code, const t_ioctl_data& record) {
    return board_.request(file_, code, record);
  }
  BoardFixture board_;
  kos::File* file_ = nullptr;
};

TEST_F(KorvaRequests, ARecordOfAnotherLengthRunsNoHandler) {
  // The buffers are one byte longer than the 32-byte record, so the 33-byte case stays within real
  // memory.
  std::uint8_t in[33] = {}, out[33] = {};
  std::size_t returned = 0;
  for (std::size_t length : {31u, 33u}) {
    // Clearing in each pass means that the lines checked after the loop come from the 33-byte pass
    // alone.
    board_.trace.lines.clear();
    // These calls do not go through the fixture's request(), so the test enters process 1 itself,
    // the number the file was opened with.
    kos::ProcessScope p(1);
    EXPECT_FALSE(kos::NT_SUCCESS(
        kos::deviceIoControl(file_, korva::KORVA_SAY_HELLO, in, length, out, sizeof(t_ioctl_data), &returned)));
    EXPECT_FALSE(board_.trace.has("ioctl: Seas oida!"));
  }
  EXPECT_TRUE(board_.trace.has("ioctl: input buffer size (33) is not what's expected (32) (command 2236420)"));
  // Here the input has the right length and only the output length is off by one. The trace has
  // not been cleared since the last pass, so the check below covers this call as well.
  EXPECT_EQ(kos::deviceIoControl(file_, korva::KORVA_SAY_HELLO, in, 32, out, 33, &returned), kos::STATUS_UNSUCCESSFUL);
  EXPECT_FALSE(board_.trace.has("ioctl: Seas oida!"));
}

TEST_F(KorvaRequests, SayHelloAnswersWhateverTheDataType) {
  // The other requests tested with a wrong data type fail the call. This one accepts 99, a number
  // that no other test here uses as a type.
  const auto a = send(korva::KORVA_SAY_HELLO, BoardFixture::record(99));
  EXPECT_EQ(a.status, kos::STATUS_SUCCESS);
  EXPECT_EQ(a.returned, 32u);
  EXPECT_EQ(a.record.result(), korva::ApiSuccess);
  EXPECT_TRUE(board_.trace.has("ioctl: Seas oida!"));
}

TEST_F(KorvaRequests, AWrongDataTypeFailsTheCallAndChangesNothing) {
  // The register is read first, so the test needs no assumption about its initial content, only
  // that it stays the same.
  const auto before = board_.bar1.read32(0x40);
  const auto a = send(korva::KORVA_BAR_SET, BoardFixture::record(5, {1, 0x40, 0x1234}));
  EXPECT_EQ(a.status, kos::STATUS_NOT_IMPLEMENTED);
  EXPECT_EQ(board_.bar1.read32(0x40), before);
  EXPECT_EQ(send(korva::KORVA_PCI_BOARD_RESET, BoardFixture::record(2)).status, kos::STATUS_NOT_IMPLEMENTED);
}

TEST_F(KorvaRequests, BarGetReadsTheRegisterAndChecksAlignmentRangeAndBar) {
  board_.bar1.write32(0x0C, 0x4130);
  // The arguments of a record start at byte 8 and take four bytes each: BAR at 8, offset at 12,
  // value at 16. The value read therefore comes back in u32(16).
  auto a = send(korva::KORVA_BAR_GET, BoardFixture::record(2, {1, 0x0C}));
  EXPECT_EQ(a.record.result(), korva::ApiSuccess);
  EXPECT_EQ(a.record.u32(16), 0x4130u);

  // Offset 6 is no multiple of 4. The third argument, 77, is there only to show that a refused
  // read leaves the value field alone.
  a = send(korva::KORVA_BAR_GET, BoardFixture::record(2, {1, 6, 77}));
  EXPECT_EQ(a.status, kos::STATUS_SUCCESS);
  EXPECT_EQ(a.record.result(), korva::ApiUnalignedBARAccess);
  EXPECT_EQ(a.record.u32(16), 77u);  // the record comes back as sent
  EXPECT_TRUE(board_.trace.has("ioctl: BAR get: barno 1, offset 6: 4 byte boundary violated"));

  a = send(korva::KORVA_BAR_GET, BoardFixture::record(2, {0, 0x1000}));
  EXPECT_EQ(a.status, kos::STATUS_SUCCESS);
  EXPECT_EQ(a.record.result(), korva::ApiInvalidRegister);

  // A bad offset is reported in the record while the call succeeds, but a BAR number that does not
  // exist fails the call itself.
  a = send(korva::KORVA_BAR_GET, BoardFixture::record(2, {9, 0}));
  EXPECT_EQ(a.status, kos::STATUS_NOT_IMPLEMENTED);
  EXPECT_TRUE(board_.trace.has("ioctl: cannot read from invalid BAR #9"));
}

TEST_F(KorvaRequests, BarSetWritesButLeavesTheHardwareAlonePastTheEnd) {
  EXPECT_EQ(send(korva::KORVA_BAR_SET, BoardFixture::record(2, {0, 0x20, 0xABCD})).record.result(), korva::ApiSuccess);
  EXPECT_EQ(board_.bar0.read32(0x20), 0xABCDu);
  // 0x1000 is the offset that the read test also finds to be outside BAR 0. The refusal is again a
  // result in the record and not a failed call.
  const auto a = send(korva::KORVA_BAR_SET, BoardFixture::record(2, {0, 0x1000, 1}));
  EXPECT_EQ(a.record.result(), korva::ApiInvalidRegister);
  EXPECT_EQ(send(korva::KORVA_BAR_SET, BoardFixture::record(2, {2, 0, 1})).status, kos::STATUS_NOT_IMPLEMENTED);
  EXPECT_TRUE(board_.trace.has("ioctl: cannot write to invalid BAR #2"));
}

// One write to the control register: the value sent, the value that must reach BAR 1, and the
// trace line that explains the difference.
struct ControlWrite {
  std::uint32_t value;
  std::uint32_t written;
  const char* line;
};

// Source n is selected by bit 15 + n, so bit 16 is source 1 and bit 27 is source 12. With
// 0x0FFF0000 all twelve bits are set, the lowest wins and only 0x10000 is written. A value with
// none of these bits, such as 1, goes to the register unchanged.
TEST_F(KorvaRequests, AWriteOfTheI2cControlRegisterSelectsTheLowestSetSource) {
  const ControlWrite cases[] = {
      {0x00010000, 0x10000, "ioctl: KORVA_BAR_SET: ATTENTION: setting clocksource 1 by I2C_CTRL_REG write of 10000"},
      {0x0FFF0000, 0x10000, "ioctl: KORVA_BAR_SET: ATTENTION: setting clocksource 1 by I2C_CTRL_REG write of fff0000"},
      {0x08000000, 0x08000000,
       "ioctl: KORVA_BAR_SET: ATTENTION: setting clocksource 12 by I2C_CTRL_REG write of 8000000"},
      {0x00000001, 0x1, "ioctl: KORVA_BAR_SET: ATTENTION: I2C_CTRL_REG write 1 passed plain through"}};
  for (const auto& c : cases) {
    // Starting each case with an empty list lets the comparison prove that exactly one control
    // write happened, not merely that the expected one was among several.
    board_.bar1.control_writes.clear();
    EXPECT_EQ(send(korva::KORVA_BAR_SET, BoardFixture::record(2, {1, 0x50, c.value})).record.result(),
              korva::ApiSuccess);
    EXPECT_EQ(board_.bar1.control_writes, (std::vector<std::uint32_t>{c.written})) << std::hex << c.value;
    EXPECT_TRUE(board_.trace.has(c.line)) << c.line;
  }
  // The last case passes 1 through without choosing a source, so the current source is still 12
  // from the case before it. Reordering the cases would change this number.
  EXPECT_EQ(board_.context()->requests.ioctl.i2c->clock->current, 12u);
}

// The trace prints codes in decimal: 0x222054 is 2236500. The second code shows that having a name
// is not enough, because a name marked unused is refused just like an unknown code.
TEST_F(KorvaRequests, ACodeWithoutHandlerFailsTheCallWithItsName) {
  const struct {
    std::uint32_t code;
    const char* line;
  } cases[] = {{0x222054, "ioctl: invalid command: 2236500 (humbug)"},
               {0x222044, "ioctl: invalid command: 2236484 (__KORVA_PARAM_GET__UNUSED)"},
               {0x222210, "ioctl: invalid command: 2236944 (humbug)"}};
  for (const auto& c : cases) {
    const auto a = send(c.code, BoardFixture::record(1));
    EXPECT_EQ(a.status, kos::STATUS_NOT_IMPLEMENTED);
    EXPECT_TRUE(board_.trace.has(c.line)) << c.line;
  }
}

TEST(KorvaIoctlNames, NameEveryCodeOfTheRangeButFour) {
  int named = 0;
  // Codes advance by 4 because the function number starts at bit 2. From 0x222004 to 0x22220C that
  // makes 131 codes, and the four without a name leave 127.
  for (std::uint32_t code = korva::IOCTL_FIRST; code <= korva::IOCTL_LAST; code += 4)
    named += std::strcmp(korva::ioctl_name(code), "humbug") != 0;
  EXPECT_EQ(named, 127);
  // The shift binds tighter than the or, so function 0x815 gives 0x220000 | 0x2054 = 0x222054.
  for (std::uint32_t function : {0x815u, 0x82Cu, 0x82Du, 0x84Du})
    EXPECT_STREQ(korva::ioctl_name(0x220000 | function << 2), "humbug");
  EXPECT_STREQ(korva::ioctl_name(0x222004), "KORVA_SAY_HELLO");
  EXPECT_STREQ(korva::ioctl_name(0x22220C), "KORVA_AVALON_SET_RAM_PARTITION");
  EXPECT_STREQ(korva::ioctl_name(0x2221CC), "__KORVA_ASYNC_UART_CONFIGURE_COUNTER_UNUSED");
  EXPECT_STREQ(korva::ioctl_name(0x222000), "humbug");
  // This code lies inside the range but between two steps of 4, so it must not be taken for a
  // neighbour.
  EXPECT_STREQ(korva::ioctl_name(0x222006), "humbug");
}

// The request table holds exactly the codes the driver handles: every code
// whose name does not mark it unused has its entry, no other code has one
// (the request layer refuses a code without an entry).
TEST(KorvaRequestTable, HoldsEveryHandledCodeAndNoOther) {
  // The loop begins one step before the first code and ends one step after the last, so an entry
  // just outside the range would be noticed too.
  for (std::uint32_t code = korva::IOCTL_FIRST - 4; code <= korva::IOCTL_LAST + 4; code += 4) {
    const char* name = korva::ioctl_name(code);
    // Two kinds of code count as not handled: those without a name and those whose name begins
    // with two underscores. A new handler therefore needs both a name without that prefix and a
    // table entry.
    const bool handled = std::strcmp(name, "humbug") != 0 && std::strncmp(name, "__", 2) != 0;
    const korva::t_request_entry* entry = korva::request_entry(code);
    EXPECT_EQ(entry != nullptr, handled) << std::hex << code << " " << name;
    if (entry) {
      EXPECT_EQ(entry->code, code);
    }
  }
  // The lookup must match the whole code. SAY_HELLO + 1 differs only in the low two bits and still
  // has no entry.
  EXPECT_EQ(korva::request_entry(korva::KORVA_SAY_HELLO + 1), nullptr);
}

// The answers are not uniform: starting, initialising and counting samples report the channel as
// unavailable, the completion test gives ApiFixmeError, and injecting the interrupt succeeds.
TEST_F(KorvaRequests, SynchronousRequestsWithoutTheirContextAnswer514) {
  EXPECT_EQ(send(korva::KORVA_SYNC_DMA_START, BoardFixture::record(16, {0})).record.result(),
            korva::ApiDmaChannelUnavailable);
  EXPECT_EQ(send(korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, BoardFixture::record(4, {2})).record.result(),
            korva::ApiDmaChannelUnavailable);
  auto init = BoardFixture::record(3);
  init.set_u32(28, 1);
  EXPECT_EQ(send(korva::KORVA_SYNC_DMA_BUFFER_INIT, init).record.result(), korva::ApiDmaChannelUnavailable);
  // The 5 and 6 are sent so that the zeros expected at bytes 12 and 16 prove that the handler
  // wrote them. With 1 as first argument the wait succeeds even here, while with 2 it does not.
  auto a = send(korva::KORVA_SYNC_BUFFER_WAIT_FREE_MEM, BoardFixture::record(4, {1, 5, 6}));
  EXPECT_EQ(a.record.result(), korva::ApiSuccess);
  EXPECT_EQ(a.record.u32(12), 0u);
  EXPECT_EQ(a.record.u32(16), 0u);
  EXPECT_EQ(send(korva::KORVA_SYNC_BUFFER_WAIT_FREE_MEM, BoardFixture::record(4, {2})).record.result(),
            korva::ApiDmaChannelUnavailable);
  EXPECT_EQ(send(korva::KORVA_SYNC_DMA_COMPLETED_TEST, BoardFixture::record(4, {0})).record.result(),
            korva::ApiFixmeError);
  EXPECT_EQ(send(korva::KORVA_SYNC_INJECT_THRESHOLD_IRQ, BoardFixture::record(1)).record.result(), korva::ApiSuccess);
  // The same request succeeded as a call with data type 16. With type 4 the call itself fails, so
  // no result about the channel is given.
  EXPECT_EQ(send(korva::KORVA_SYNC_DMA_START, BoardFixture::record(4, {0})).status, kos::STATUS_NOT_IMPLEMENTED);
}

TEST(KorvaAsyncRequests, ChecksArgumentsThenTheChannel) {
  BoardFixture board;
  // The flag has to be set before start(). The KorvaRequests fixture has already started its board
  // in SetUp, so this test builds one of its own.
  board.with_async_context = true;
  board.start();
  kos::File* file = board.open(1);
  auto send = [&](std::uint32_t code, const t_ioctl_data& r) { return board.request(file, code, r); };
  // Channel 2 is out of range, while channel 1 below is in range but absent. Both give the same
  // result, and only the trace line tells them apart.
  EXPECT_EQ(send(korva::KORVA_ASYNC_DMA_START, BoardFixture::record(5, {2})).record.result(),
            korva::ApiDmaChannelUnavailable);
  EXPECT_TRUE(board.trace.has("ioctl: async channel out of range: 2"));
  EXPECT_EQ(send(korva::KORVA_ASYNC_DMA_START, BoardFixture::record(5, {1})).record.result(),
            korva::ApiDmaChannelUnavailable);
  EXPECT_TRUE(board.trace.has("ioctl: no async channel at #1"));
  // Byte 18 is made invalid while the first argument is 5. The answer concerns the counter, not
  // the channel, which shows the order of the checks.
  auto config = BoardFixture::record(13, {5});
  config.bytes[18] = 3;
  EXPECT_EQ(send(korva::KORVA_ASYNC_CAN_CONFIGURE_CHANNEL, config).record.result(), korva::ApiCANBadCounter);
  // Register addresses run from 0 to 255, so 256 is the first one refused, and it fails the call
  // instead of setting a result.
  EXPECT_EQ(send(korva::KORVA_ASYNC_CAN_MCP2515_READ_REGISTER, BoardFixture::record(5, {0, 256, 0})).status,
            kos::STATUS_NOT_IMPLEMENTED);
  EXPECT_TRUE(board.trace.has("ioctl: MCP2515 read register: address out of range"));
  auto frame = BoardFixture::record(15, {0, 0x123});
  // A classic CAN frame carries at most 8 data bytes, so 9 is the smallest bad length.
  frame.bytes[18] = 9;
  EXPECT_EQ(send(korva::KORVA_ASYNC_CAN_SEND_FRAME, frame).record.result(), korva::ApiCANBadDLC);
  // CAN FD transmission is not on this board, whatever the data type.
  EXPECT_EQ(send(korva::KORVA_ASYNC_CAN_TX_START, BoardFixture::record(1)).record.result(),
            korva::ApiUnsupportedFunction);
  EXPECT_TRUE(board.trace.has("ioctl: talkin to can_fd_out on hardware without support"));
}

TEST(KorvaCanFrame, PlacesIdentifierChannelLengthDataAndFlags) {
  // Flag bit 0 picks the identifier form: without it an 11-bit identifier is shifted up by 18,
  // with it all 29 bits stay in place and 0x40000000 is added. Flag bit 1 adds 0x20000000. The top
  // nibble of word4 is one bit per channel and the next nibble is the length, so channel 3 with
  // length 8 gives 0x88000000.
  struct Case {
    std::uint8_t flags, channel, dlc;
    std::uint32_t id, word0, word4;
  } cases[] = {
      {0, 0, 2, 0x123, 0x123u << 18, 0x12000000},
      {1, 3, 8, 0x1ABCDEF1, 0x1ABCDEF1 | 0x40000000, 0x88000000},
      {2, 1, 0, 0x7FF, (0x7FFu << 18) | 0x20000000, 0x20000000},
  };
  for (const Case& c : cases) {
    auto r = BoardFixture::record(15, {0, c.id});
    // Bit 2 is set in every case and appears in neither expected word. Byte 20 of the frame is
    // expected to be 1 each time.
    r.bytes[16] = c.flags | 4;
    r.bytes[17] = c.channel;
    r.bytes[18] = c.dlc;
    // All eight data bytes are filled whatever the length, so the check below can show that bytes
    // beyond the length are not copied. With length 2 the frame holds A0 and A1 followed by six
    // zeros.
    for (int i = 0; i < 8; ++i) r.bytes[19 + i] = static_cast<std::uint8_t>(0xA0 + i);
    korva::t_can_frame f;
    ASSERT_EQ(korva::make_can_frame(&r, &f), korva::ApiSuccess);
    std::uint32_t w0, w4;
    std::memcpy(&w0, f.bytes, 4);
    std::memcpy(&w4, f.bytes + 4, 4);
    EXPECT_EQ(w0, c.word0);
    EXPECT_EQ(w4, c.word4);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f.bytes[12 + i], i < c.dlc ? 0xA0 + i : 0);
    EXPECT_EQ(f.bytes[20], 1);
  }
  auto r = BoardFixture::record(15);
  // Channels 0 to 3 fill the four bits of the top nibble, so 4 is the first that has no place.
  r.bytes[17] = 4;
  korva::t_can_frame f;
  EXPECT_EQ(korva::make_can_frame(&r, &f), korva::ApiCANBadChannel);
}

TEST_F(KorvaRequests, FlashAndRamPartitionAreNotOnTheLegacyBoard) {
  void* buffer = plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  const auto address = reinterpret_cast<std::uint64_t>(buffer);
  // The 64-bit address travels as two 32-bit arguments, low half first, followed by offset 64 and
  // size 256.
  auto r = BoardFixture::record(
      12, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32), 64, 256});
  EXPECT_EQ(send(korva::KORVA_AVALON_WRITE_FIRMWARE_FLASH, r).record.result(), korva::ApiUnsupportedFunction);
  EXPECT_TRUE(board_.trace.has("not supported: write firmware flash (offset 64, size 256)"));
  // An array on the stack is not memory from VirtualAlloc. The answer is a memory error and not
  // the unsupported function, so the buffer is examined before the board's abilities are.
  std::uint8_t stack[8];
  const auto bad = reinterpret_cast<std::uint64_t>(stack);
  r = BoardFixture::record(12, {static_cast<std::uint32_t>(bad), static_cast<std::uint32_t>(bad >> 32), 0, 8});
  EXPECT_EQ(send(korva::KORVA_AVALON_READ_FIRMWARE_FLASH, r).record.result(), korva::ApiMemoryError);
  EXPECT_EQ(send(korva::KORVA_AVALON_SET_RAM_PARTITION, BoardFixture::record(17, {0, 0, 100})).record.result(),
            korva::ApiUnsupportedFunction);
  // With MEM_RELEASE the size must be 0, because the whole reservation is freed.
  plat::VirtualFree(buffer, 0, plat::MEM_RELEASE);
}

}  // namespace
