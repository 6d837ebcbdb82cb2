// Request table, CAN frame packing and the request wrappers.
#include "KorvaIoctl.h"

#include <cstdio>

#include "FailedDeviceWatch.h"
#include "NotOwnerWatch.h"
#include "plat/device_io.h"
#include "plat/memory.h"
#include "plat/system.h"

namespace {

// Row n belongs to the request code 0x222004 + 4 * n, so korvaRequestInfo finds a row by position
// alone and the order must not change: a removed request keeps its row, and a new one goes at the
// end. Rows with -1 and false stand for numbers that are not in use, some with an old name and
// some with a null one. Rows with the same number in the second column share a record layout; the
// rows with 4, for example, are sent by the wrappers here under KorvaLayoutBufferFlow.
const KorvaRequestInfo kRequests[kKorvaRequestCount] = {
    {"KORVA_SAY_HELLO", 0, true},                                          // 0
    {"KORVA_I2C_SET_CLOCKSOURCE", 5, true},                                // 1
    {"KORVA_I2C_WRITEBYTE_STARTNOSTOP", 5, true},                          // 2
    {"KORVA_I2C_WRITEBYTE_NOSTARTNOSTOP", 5, true},                        // 3
    {"KORVA_I2C_WRITEBYTE_NOSTARTSTOP", 5, true},                          // 4
    {"KORVA_I2C_READBYTE_NOSTARTNOSTOP", 5, true},                         // 5
    {"KORVA_I2C_READBYTE_NOSTARTSTOP", 5, true},                           // 6
    {"__KORVA_I2C_GET_BUS_OWNER__UNUSED", -1, false},                      // 7
    {"KORVA_I2C_SET_HANGCHECK_TIMEOUT", 5, true},                          // 8
    {"KORVA_BAR_SET", 2, true},                                            // 9
    {"KORVA_BAR_GET", 2, true},                                            // 10
    {"KORVA_PCI_BOARD_RESET", 1, true},                                    // 11
    {"KORVA_SYNC_DMA_BUFFER_INIT", 3, true},                               // 12
    {"KORVA_SYNC_DMA_ALLOC", 16, true},                                    // 13
    {"KORVA_SYNC_DMA_PARTIAL_CLOSE", 16, true},                            // 14
    {"KORVA_SYNC_DMA_START", 16, true},                                    // 15
    {"__KORVA_PARAM_GET__UNUSED", -1, false},                              // 16
    {"__KORVA_PARAM_SET__UNUSED", -1, false},                              // 17
    {"__KORVA_PARAM_GET_PTR__UNUSED", -1, false},                          // 18
    {"__KORVA_PARAM_SET_PTR__UNUSED", -1, false},                          // 19
    {nullptr, -1, false},                                                  // 20
    {"KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES", 4, true},                      // 21
    {"KORVA_SYNC_BUFFER_SET_FREE_SAMPLES", 4, true},                       // 22
    {"__KORVA_SYNC_INIT_ACQ_START__UNUSED", -1, false},                    // 23
    {"__KORVA_SYNC_ACQ_START__UNUSED", -1, false},                         // 24
    {"__KORVA_SYNC_ACQ_STOP__UNUSED", -1, false},                          // 25
    {"KORVA_SYNC_FINISH_ACQ_STOP", 16, true},                              // 26
    {"__KORVA_SYNC_GENERATE_ACQ_START_SIG__UNUSED", -1, false},            // 27
    {"__KORVA_SYNC_GENERATE_ACQ_STOP_SIG__UNUSED", -1, false},             // 28
    {"KORVA_SYNC_BUFFER_GET_CUR_START_POS", 4, true},                      // 29
    {"__KORVA_I2C_GET_CLOCKSOURCE_OWNER__UNUSED", -1, false},              // 30
    {"__KORVA_I2C_GET_SAVED_CLOCKSOURCE_OWNER__UNUSED", -1, false},        // 31
    {"__KORVA_SYNC_ACQ_SET_SELF_START__UNUSED", -1, false},                // 32
    {"KORVA_SYNC_DMA_BUFFER_GET_EDITABLE", 3, true},                       // 33
    {"__KORVA_SYNC_DMA_GET_OWNER__UNUSED", -1, false},                     // 34
    {"KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES", 4, true},                     // 35
    {"__KORVA_SYNC_ACQ_GET_SELF_START__UNUSED", -1, false},                // 36
    {"__KORVA_SYNC_DMA_SET_SCAN_SIZE__UNUSED", -1, false},                 // 37
    {"__KORVA_SYNC_DMA_SET_BLOCK_SIZE__UNUSED", -1, false},                // 38
    {"__KORVA_SYNC_DMA_SET_BLOCK_COUNT__UNUSED", -1, false},               // 39
    {"__KORVA_SYNC_DMA_FORCE_CLOSE__UNUSED", -1, false},                   // 40
    {"__KORVA_SYNC_DMA_IS_CLEAN__UNUSED", -1, false},                      // 41
    {"KORVA_SYNC_DMA_INJECT_HW_OVERFLOW", 16, true},                       // 42
    {nullptr, -1, false},                                                  // 43
    {nullptr, -1, false},                                                  // 44
    {"__KORVA_ASYNC_CONFIGURE_MEMORY__UNUSED", -1, false},                 // 45
    {"__KORVA_ASYNC_GET_MEMORY_CONFIGURATION__UNUSED", -1, false},         // 46
    {"__KORVA_ASYNC_DMA_START__UNUSED", -1, false},                        // 47
    {"__KORVA_ASYNC_DMA_STOP__UNUSED", -1, false},                         // 48
    {"__KORVA_ASYNC_WAIT_FRAMES__UNUSED", -1, false},                      // 49
    {"__KORVA_ASYNC_POLL_FRAMES__UNUSED", -1, false},                      // 50
    {"__KORVA_ASYNC_CONSUME_FRAMES__UNUSED", -1, false},                   // 51
    {"__KORVA_ASYNC_CAN_CONFIGURE_CHANNEL__UNUSED", -1, false},            // 52
    {"__KORVA_ASYNC_CAN_GET_CHANNEL_CONFIGURATION__UNUSED", -1, false},    // 53
    {"__KORVA_ASYNC_CAN_START_CHANNEL__UNUSED", -1, false},                // 54
    {"__KORVA_ASYNC_CAN_STOP_CHANNEL__UNUSED", -1, false},                 // 55
    {"__KORVA_ASYNC_CAN_MCP2515_READ_REGISTER__UNUSED", -1, false},        // 56
    {"__KORVA_ASYNC_CAN_MCP2515_WRITE_REGISTER__UNUSED", -1, false},       // 57
    {"__KORVA_ASYNC_UART_CONFIGURE__UNUSED", -1, false},                   // 58
    {"__KORVA_ASYNC_UART_GET_CONFIGURATION__UNUSED", -1, false},           // 59
    {"__KORVA_ASYNC_UART_WRITE_BYTE__UNUSED", -1, false},                  // 60
    {"__KORVA_ASYNC_UART_START__UNUSED", -1, false},                       // 61
    {"KORVA_OS_TEST_UDELAY", 5, true},                                     // 62
    {"KORVA_OS_TEST_SPINLOCK_LOCK_UNLOCK", 1, true},                       // 63
    {"KORVA_OS_TEST_MUTEX_LOCK_UNLOCK", 1, true},                          // 64
    {"KORVA_OS_TEST_WAIT_FOR_TIMER", 5, true},                             // 65
    {"__KORVA_OS_TEST_REMEMBER_THREAD_CONTEXT__UNUSED", -1, false},        // 66
    {"__KORVA_OS_TEST_GET_REMEMBERED_THREAD_CONTEXT__UNUSED", -1, false},  // 67
    {"KORVA_OS_TEST_USER_MEMORY_ACCESS", 5, true},                         // 68
    {"KORVA_SYNC_DMA_BUFFER_GET_LIVE", 3, true},                           // 69
    {"KORVA_SYNC_DMA_CLEAR_OVERFLOW", 16, true},                           // 70
    {"KORVA_GET_VERSION_INFO_API_VERSION", 10, true},                      // 71
    {"KORVA_GET_VERSION_INFO_DESCRIPTION", 10, true},                      // 72
    {"__KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF__UNUSED", -1, false},      // 73
    {"__KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF__UNUSED", -1, false},      // 74
    {"KORVA_GET_VERSION_INFO_HG_REV", 10, true},                           // 75
    {nullptr, -1, false},                                                  // 76
    {"KORVA_GET_VERSION_INFO_HG_HASH_SHORT", 10, true},                    // 77
    {"KORVA_GET_VERSION_INFO_DKMS_VERSION", 10, true},                     // 78
    {"__KORVA_ASYNC_CAN_SEND_FRAME__UNUSED", -1, false},                   // 79
    {"KORVA_GET_PCI_LOCATION", 5, true},                                   // 80
    {"__KORVA_ASYNC_GET_OWNER__UNUSED", -1, false},                        // 81
    {"KORVA_INSERT_LOG_MARKER", 5, true},                                  // 82
    {"__KORVA_ASYNC_SET_BACKEND_CAN__UNUSED", -1, false},                  // 83
    {"__KORVA_ASYNC_SET_BACKEND_UART__UNUSED", -1, false},                 // 84
    {"__KORVA_ASYNC_SET_BACKEND_FALSE__UNUSED", -1, false},                // 85
    {"__KORVA_ASYNC_SET_BACKEND_TRUE__UNUSED", -1, false},                 // 86
    {"__KORVA_ASYNC_START_BACKEND_AVALON_TEST__UNUSED", -1, false},        // 87
    {"KORVA_SYNC_INJECT_THRESHOLD_IRQ", 1, true},                          // 88
    {"KORVA_AVALON_WRITE_FIRMWARE_FLASH", 12, true},                       // 89
    {"KORVA_AVALON_READ_FIRMWARE_FLASH", 12, true},                        // 90
    {"KORVA_ASYNC_CONFIGURE_MEMORY", 5, true},                             // 91
    {"KORVA_ASYNC_GET_MEMORY_CONFIGURATION", 5, true},                     // 92
    {"KORVA_ASYNC_DMA_START", 5, true},                                    // 93
    {"KORVA_ASYNC_DMA_STOP", 5, true},                                     // 94
    {"KORVA_ASYNC_WAIT_FRAMES", 14, true},                                 // 95
    {"KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF", 14, true},                 // 96
    {"KORVA_ASYNC_POLL_FRAMES", 14, true},                                 // 97
    {"KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF", 14, true},                 // 98
    {"KORVA_ASYNC_CONSUME_FRAMES", 5, true},                               // 99
    {"KORVA_ASYNC_SET_BACKEND_CAN", 5, true},                              // 100
    {"KORVA_ASYNC_SET_BACKEND_UART", 5, true},                             // 101
    {"KORVA_ASYNC_CAN_MCP2515_READ_REGISTER", 5, true},                    // 102
    {"KORVA_ASYNC_CAN_MCP2515_WRITE_REGISTER", 5, true},                   // 103
    {"KORVA_ASYNC_CAN_CONFIGURE_CHANNEL", 13, true},                       // 104
    {"KORVA_ASYNC_CAN_GET_CHANNEL_CONFIGURATION", 13, true},               // 105
    {"KORVA_ASYNC_CAN_SEND_FRAME", 15, true},                              // 106
    {"KORVA_ASYNC_CAN_START_CHANNEL", 5, true},                            // 107
    {"KORVA_ASYNC_CAN_STOP_CHANNEL", 5, true},                             // 108
    {"__KORVA_ASYNC_V1_UART_CONFIGURE_UNUSED", -1, false},                 // 109
    {"__KORVA_ASYNC_UART_GET_CONFIGURATION_UNUSED", -1, false},            // 110
    {"__KORVA_ASYNC_UART_WRITE_BYTE_UNUSED", -1, false},                   // 111
    {"KORVA_ASYNC_UART_START", 5, true},                                   // 112
    {"__KORVA_ASYNC_UART_CONFIGURE_BAUD_UNUSED", -1, false},               // 113
    {"__KORVA_ASYNC_UART_CONFIGURE_COUNTER_UNUSED", -1, false},            // 114
    {"KORVA_OS_TEST_CRASH", 1, true},                                      // 115
    {"KORVA_SYNC_BUFFER_GET_FREE_MEM", 4, true},                           // 116
    {"KORVA_SYNC_BUFFER_WAIT_FREE_MEM", 4, true},                          // 117
    {"KORVA_SYNC_BUFFER_COMMIT_SAMPLES", 4, true},                         // 118
    {"KORVA_SYNC_DMA_COMPLETED_TEST", 4, true},                            // 119
    {"KORVA_SYNC_BUFFER_GET_BOARD_MEM_FREE", 4, true},                     // 120
    {"KORVA_SYNC_BUFFER_GET_BOARD_MEM_SIZE", 4, true},                     // 121
    {"KORVA_ASYNC_SET_POLL_TIME_MS", 4, true},                             // 122
    {"KORVA_ASYNC_CONFIGURE_TX_MEMORY", 5, true},                          // 123
    {"KORVA_ASYNC_GET_TX_MEMORY_CONFIGURATION", 5, true},                  // 124
    {"KORVA_ASYNC_CAN_TX_START", 5, true},                                 // 125
    {"KORVA_ASYNC_CAN_TX_STOP", 5, true},                                  // 126
    {"KORVA_ASYNC_CAN_TX_GET_FRAMES_BUFF_AVAIL", 5, true},                 // 127
    {"KORVA_ASYNC_CAN_TX_COMMIT_FRAMES", 5, true},                         // 128
    {"KORVA_ASYNC_CAN_TX_GET_WRITE_PTR", 5, true},                         // 129
    {"KORVA_AVALON_SET_RAM_PARTITION", 17, true},                          // 130
};

// Zeroed record with its tag, sent; the outputs are read by the caller only
// on 512.
// The refusals of this thread's requests as not the owner's (NotOwnerWatch):
// what another program owns, and the I2C bus while another program's
// transfer holds it.
thread_local std::uint64_t notOwnerRefusals = 0;

// The request wrappers of this file send through here, so that a failed call and the driver's own
// refusals are noted in one place. The record goes out and comes back in the same object: after
// the call the caller reads its answers from the record it filled.
std::int32_t transact(plat::HANDLE h, std::uint32_t code, KorvaRequestRecord& record) {
  // Two failures are kept apart. A call that did not go through gives ApiIoctlError and the
  // record's result is not looked at; a call that went through gives whatever result the driver
  // wrote into the record.
  if (!sendKorvaRequest(h, code, record)) {
    (void)plat::GetLastError();  // the system's reason is not passed on
    return ApiIoctlError;
  }
  // Both refusals count alike for NotOwnerWatch. The counter only grows, and the result still goes
  // back to the caller unchanged.
  if (record.result() == ApiNotOwner || record.result() == ApiI2CBusNotOwned) ++notOwnerRefusals;
  // Only the driver's answer ApiFailed is reported for this device handle; a call that did not go
  // through has already returned above and is not reported here.
  if (record.result() == ApiFailed) noteFailedRequest(h);
  return record.result();
}

// The tag tells which layout the record's fields follow, so it must match the request code the
// record is sent with. The fields themselves start at byte 8 in the layouts used here.
KorvaRequestRecord makeRecord(KorvaLayoutTag tag) {
  KorvaRequestRecord record;
  record.setTag(tag);
  return record;
}

// For requests that only send 32-bit fields and need nothing back but the result code. Each pair
// is a byte offset in the record and the value for it. The record is local and gone on return, so
// a request with an answer has to build its own record instead.
std::int32_t simple(plat::HANDLE h, std::uint32_t code, KorvaLayoutTag tag,
                    std::initializer_list<std::pair<std::size_t, std::uint32_t>> fields) {
  KorvaRequestRecord record = makeRecord(tag);
  // The offsets are written as given, so they must fit the layout of the tag: {{8, buffer}, {12,
  // count}} puts the buffer number in bytes 8 to 11 and the count in bytes 12 to 15. An empty list
  // sends the tag alone.
  for (auto [offset, value] : fields) record.setU32(offset, value);
  return transact(h, code, record);
}

// Buffer flow requests with one 32-bit answer at byte 12.
std::int32_t flowQuery(plat::HANDLE h, std::uint32_t code, std::uint32_t buffer, std::uint32_t* out) {
  KorvaRequestRecord record = makeRecord(KorvaLayoutBufferFlow);
  record.setU32(8, buffer);
  std::int32_t result = transact(h, code, record);
  // The output is written only on success, so a caller's variable keeps its old value when the
  // request fails. A null pointer asks for the result code only.
  if (result == ApiSuccess && out) *out = record.u32(12);
  return result;
}

}  // namespace

// Gives null for a code that is no request of this table; a row that is not in use is still
// returned, with its flag false and possibly a null name.
const KorvaRequestInfo* korvaRequestInfo(std::uint32_t code) {
  // The lower bound comes first because the subtraction is unsigned and would wrap to a large
  // number for a smaller code. Codes are four apart, so a code between two steps, such as
  // 0x222006, belongs to no row.
  if (code < 0x222004u || (code - 0x222004u) % 4 != 0) return nullptr;
  // For example 0x22200C is 8 above the base and gives row 2, KORVA_I2C_WRITEBYTE_STARTNOSTOP.
  std::uint32_t n = (code - 0x222004u) / 4;
  return n < kKorvaRequestCount ? &kRequests[n] : nullptr;
}

// Never null, so the result can go straight into a message. The fallback word covers both a code
// outside the table and a row without a name, such as row 20 (code 0x222054).
const char* korvaRequestName(std::uint32_t code) {
  const KorvaRequestInfo* info = korvaRequestInfo(code);
  return info && info->name ? info->name : "humbug";
}

// Builds the transmit frame: word 0 the identifier with its flags, word 4 the port and the length,
// bytes 12 to 19 the data, and bit 0 of byte 20 the frame flag. packCanSendRecord takes the same
// places apart again, so the two must be changed together.
std::optional<CanTxFrame> makeCanFrameRecord(std::uint32_t port, bool extended, bool remote, bool frameFlag,
                                             std::uint32_t id, std::uint32_t length, const std::uint8_t* data) {
  // Port 3 is the last one whose bit (28 + port) fits the 32-bit word, and eight bytes are all the
  // data area holds. Null data is accepted for a frame of length 0 only.
  if (port > 3 || length > 8 || (length && !data)) return std::nullopt;
  CanTxFrame frame;
  // A standard identifier sits in bits 18 to 28, an extended one in bits 0 to 28: standard 0x123
  // becomes 0x048C0000. Bits beyond the identifier's width are cut off, not refused, so standard
  // 0x800 becomes 0.
  std::uint32_t ident = extended ? ((id & 0x1FFFFFFFu) | kCanIdExtendedBit) : ((id & 0x7FFu) << 18);
  if (remote) ident |= kCanIdRemoteBit;
  frame.setWord(0, ident);
  // The port is one bit out of the top four and the length the four bits below them: port 2 with 8
  // bytes gives 0x40000000 | 0x08000000 = 0x48000000.
  frame.setWord(4, (1u << (28 + port)) | ((length & 0xFu) << 24));
  // The length test keeps memcpy from being called with a null pointer, which is not allowed even
  // for zero bytes.
  if (length) std::memcpy(frame.bytes.data() + 12, data, length);
  // Byte 20 is the first byte after the data area, so the flag does not collide with the eighth
  // data byte at byte 19.
  if (frameFlag) frame.bytes[20] |= 1;
  return frame;
}

// Turns the frame's bit-packed words into the plain fields of the send request: channel at 8,
// identifier at 12, flags at 16, port at 17, length at 18 and data from 19. unpackCanSendRecord
// reads these same offsets.
void packCanSendRecord(std::uint32_t asyncChannel, const CanTxFrame& frame, KorvaRequestRecord& record) {
  // The caller's record is replaced as a whole, so nothing of an earlier request or its answer
  // stays in the bytes not set below, such as the data bytes past the length.
  record = KorvaRequestRecord{};
  record.setTag(KorvaLayoutCanFrame);
  record.setU32(8, asyncChannel);
  std::uint32_t ident = frame.word(0);
  bool extended = ident & kCanIdExtendedBit;
  // The identifier goes out right-aligned whichever kind it is: 0x048C0000 from a standard frame
  // becomes 0x123 again. Flag 1 in the next byte tells the two kinds apart.
  record.setU32(12, extended ? (ident & 0x1FFFFFFFu) : ((ident >> 18) & 0x7FFu));
  // Bit values 1 for extended, 2 for remote and 4 for the frame flag.
  std::uint8_t flags = (extended ? 1 : 0) | ((ident & kCanIdRemoteBit) ? 2 : 0) | ((frame.bytes[20] & 1) ? 4 : 0);
  record.setU8(16, flags);
  std::uint32_t portWord = frame.word(4);
  std::uint8_t port = 0;
  // Turns the one-hot port bits back into a number: 0x48000000 has bit 30 set and gives port 2.
  // With several bits set the highest wins, and with none the port is 0.
  for (std::uint8_t p = 0; p < 4; ++p)
    if (portWord & (1u << (28 + p))) port = p;
  record.setU8(17, port);
  std::uint8_t length = static_cast<std::uint8_t>((portWord >> 24) & 0xFu);
  // The four-bit length can say up to 15, while makeCanFrameRecord allows no more than 8. The
  // limit keeps the copy below from running past the frame's data bytes into the flag byte behind
  // them.
  if (length > 8) length = 8;  // the frame holds eight data bytes
  record.setU8(18, length);
  std::memcpy(record.bytes.data() + 19, frame.bytes.data() + 12, length);
}

// The way back from a send record to a frame. The checks of makeCanFrameRecord apply, so a record
// with a port above 3 or a length above 8 gives no frame. The async channel at byte 8 is not part
// of a frame; a caller that needs it reads it from the record.
std::optional<CanTxFrame> unpackCanSendRecord(const KorvaRequestRecord& record) {
  std::uint8_t flags = record.u8(16);
  std::uint8_t data[8];
  // All eight bytes are taken whatever the length says, because the length has not been checked
  // yet at this point; makeCanFrameRecord then copies only as many as the length allows.
  std::memcpy(data, record.bytes.data() + 19, 8);
  return makeCanFrameRecord(record.u8(17), flags & 1, flags & 2, flags & 4, record.u32(12), record.u8(18), data);
}

// The return value says only whether the call went through; the driver's verdict is in the record
// and is looked at by transact.
bool sendKorvaRequest(plat::HANDLE device, std::uint32_t code, KorvaRequestRecord& record) {
  plat::DWORD returned = 0;
  // The one record is both input and output buffer at its full size, so an answer may overwrite
  // the fields that were sent. With no overlapped structure the call blocks until the request is
  // done, which is what makes the waiting requests wait. The returned byte count must have a place
  // to go but is not used.
  return plat::DeviceIoControl(device, code, record.bytes.data(), kKorvaRecordSize, record.bytes.data(),
                               kKorvaRecordSize, &returned, nullptr);
}

// The only one of the three byte writes with an answer, a word at byte 12, and therefore the only
// one that keeps its own record instead of going through simple.
std::int32_t ioctlI2cWritebyteStartnostop(plat::HANDLE h, std::uint32_t data, std::uint32_t* word12) {
  KorvaRequestRecord record = makeRecord(KorvaLayoutWords);
  // Only the low eight bits are the byte to write; 0x1A0 is sent as 0xA0.
  record.setU32(8, data & 0xFFu);
  std::int32_t result = transact(h, KORVA_I2C_WRITEBYTE_STARTNOSTOP, record);
  if (result == ApiSuccess && word12) *word12 = record.u32(12);
  return result;
}

std::int32_t ioctlI2cWritebyteNostartnostop(plat::HANDLE h, std::uint32_t data) {
  return simple(h, KORVA_I2C_WRITEBYTE_NOSTARTNOSTOP, KorvaLayoutWords, {{8, data & 0xFFu}});
}

std::int32_t ioctlI2cWritebyteNostartstop(plat::HANDLE h, std::uint32_t data) {
  return simple(h, KORVA_I2C_WRITEBYTE_NOSTARTSTOP, KorvaLayoutWords, {{8, data & 0xFFu}});
}

// Shared by the two byte reads, which differ only in the request code. Nothing is sent but the
// tag; the byte read comes back in the low eight bits of the word at byte 8.
static std::int32_t i2cRead(plat::HANDLE h, std::uint32_t code, std::uint8_t* data) {
  KorvaRequestRecord record = makeRecord(KorvaLayoutWords);
  std::int32_t result = transact(h, code, record);
  if (result == ApiSuccess && data) *data = static_cast<std::uint8_t>(record.u32(8));
  return result;
}

std::int32_t ioctlI2cReadbyteNostartnostop(plat::HANDLE h, std::uint8_t* data) {
  return i2cRead(h, KORVA_I2C_READBYTE_NOSTARTNOSTOP, data);
}

std::int32_t ioctlI2cReadbyteNostartstop(plat::HANDLE h, std::uint8_t* data) {
  return i2cRead(h, KORVA_I2C_READBYTE_NOSTARTSTOP, data);
}

// Same layout as ioctlBarGet: bar at 8, offset at 12 and value at 16, the value being sent here
// and answered there.
std::int32_t ioctlBarSet(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset, std::uint32_t value) {
  return simple(h, KORVA_BAR_SET, KorvaLayoutRegister, {{8, bar}, {12, offset}, {16, value}});
}

std::int32_t ioctlBarGet(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset, std::uint32_t* value) {
  KorvaRequestRecord record = makeRecord(KorvaLayoutRegister);
  record.setU32(8, bar);
  record.setU32(12, offset);
  std::int32_t result = transact(h, KORVA_BAR_GET, record);
  // The value is reported through the pointer and not as the return value, so a register that
  // reads as any 32-bit number cannot be mistaken for a result code.
  if (result == ApiSuccess && value) *value = record.u32(16);
  return result;
}

// No fields at all: the handle alone selects the board.
std::int32_t ioctlPciBoardReset(plat::HANDLE h) { return simple(h, KORVA_PCI_BOARD_RESET, KorvaLayoutNone, {}); }

// Describes a ring to the driver by its address and sizes. The 64-bit address fills bytes 8 to 15,
// so the sizes start at 16 and the buffer number comes last at 28. ioctlSyncDmaBufferGetEditable
// reads the same places back.
std::int32_t ioctlSyncDmaBufferInit(plat::HANDLE h, std::uint64_t address, std::uint32_t scanSize,
                                    std::uint32_t blockSize, std::uint32_t blockCount, std::uint32_t buffer) {
  KorvaRequestRecord record = makeRecord(KorvaLayoutRingSetup);
  record.setU64(8, address);
  record.setU32(16, scanSize);
  record.setU32(20, blockSize);
  record.setU32(24, blockCount);
  record.setU32(28, buffer);
  return transact(h, KORVA_SYNC_DMA_BUFFER_INIT, record);
}

// This and the next four requests name only the buffer they act on; the buffer number is passed on
// as given.
std::int32_t ioctlSyncDmaAlloc(plat::HANDLE h, std::uint32_t buffer) {
  return simple(h, KORVA_SYNC_DMA_ALLOC, KorvaLayoutBuffer, {{8, buffer}});
}
std::int32_t ioctlSyncDmaPartialClose(plat::HANDLE h, std::uint32_t buffer) {
  return simple(h, KORVA_SYNC_DMA_PARTIAL_CLOSE, KorvaLayoutBuffer, {{8, buffer}});
}
std::int32_t ioctlSyncDmaStart(plat::HANDLE h, std::uint32_t buffer) {
  return simple(h, KORVA_SYNC_DMA_START, KorvaLayoutBuffer, {{8, buffer}});
}
std::int32_t ioctlSyncFinishAcqStop(plat::HANDLE h, std::uint32_t buffer) {
  return simple(h, KORVA_SYNC_FINISH_ACQ_STOP, KorvaLayoutBuffer, {{8, buffer}});
}
std::int32_t ioctlSyncDmaClearOverflow(plat::HANDLE h, std::uint32_t buffer) {
  return simple(h, KORVA_SYNC_DMA_CLEAR_OVERFLOW, KorvaLayoutBuffer, {{8, buffer}});
}

std::int32_t ioctlSyncBufferGetAvailSamples(plat::HANDLE h, std::uint32_t buffer, std::uint32_t* count) {
  return flowQuery(h, KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, buffer, count);
}

// The waiting form of ioctlSyncBufferGetAvailSamples, with the same fields and answer; the calling
// thread is held until the driver completes the request.
std::int32_t ioctlSyncBufferWaitAvailSamples(plat::HANDLE h, std::uint32_t buffer, std::uint32_t* count) {
  std::int32_t result = flowQuery(h, KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES, buffer, count);
  // An interrupted wait is written to stderr and still returned as ApiInterruptedSystemCall, so
  // the caller decides whether to wait again; the count is not written in that case.
  if (result == ApiInterruptedSystemCall)
    std::fprintf(stderr, "ioctl(KORVA_BUFFER_WAIT_AVAIL_SAMPLES)%s\n", plat::errorText(plat::GetLastError()).c_str());
  return result;
}

// The count goes into byte 12, the place where the queries of this layout get their answer.
std::int32_t ioctlSyncBufferSetFreeSamples(plat::HANDLE h, std::uint32_t buffer, std::uint32_t count) {
  return simple(h, KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, KorvaLayoutBufferFlow, {{8, buffer}, {12, count}});
}

// Cannot use flowQuery, since the position is 64 bits wide and fills bytes 12 to 19 of the same
// layout.
std::int32_t ioctlSyncBufferGetCurStartPos(plat::HANDLE h, std::uint32_t buffer, std::uint64_t* position) {
  KorvaRequestRecord record = makeRecord(KorvaLayoutBufferFlow);
  record.setU32(8, buffer);
  std::int32_t result = transact(h, KORVA_SYNC_BUFFER_GET_CUR_START_POS, record);
  if (result == ApiSuccess && position) *position = record.u64(12);
  return result;
}

std::int32_t ioctlSyncBufferGetFreeMem(plat::HANDLE h, std::uint32_t buffer, std::uint32_t* free) {
  return flowQuery(h, KORVA_SYNC_BUFFER_GET_FREE_MEM, buffer, free);
}
// The waiting form of ioctlSyncBufferGetFreeMem, which returns at once with the present figure;
// both use the same fields.
std::int32_t ioctlSyncBufferWaitFreeMem(plat::HANDLE h, std::uint32_t buffer, std::uint32_t* free) {
  return flowQuery(h, KORVA_SYNC_BUFFER_WAIT_FREE_MEM, buffer, free);
}
std::int32_t ioctlSyncBufferCommitSamples(plat::HANDLE h, std::uint32_t buffer, std::uint32_t count) {
  return simple(h, KORVA_SYNC_BUFFER_COMMIT_SAMPLES, KorvaLayoutBufferFlow, {{8, buffer}, {12, count}});
}
std::int32_t ioctlSyncBufferGetBoardMemFree(plat::HANDLE h, std::uint32_t buffer, std::uint32_t* free) {
  return flowQuery(h, KORVA_SYNC_BUFFER_GET_BOARD_MEM_FREE, buffer, free);
}
std::int32_t ioctlSyncBufferGetBoardMemSize(plat::HANDLE h, std::uint32_t buffer, std::uint32_t* size) {
  return flowQuery(h, KORVA_SYNC_BUFFER_GET_BOARD_MEM_SIZE, buffer, size);
}

std::int32_t ioctlSyncDmaBufferGetEditable(plat::HANDLE h, std::uint32_t buffer, std::uint64_t* address,
                                           std::uint32_t* scanSize, std::uint32_t* blockSize,
                                           std::uint32_t* blockCount) {
  KorvaRequestRecord record = makeRecord(KorvaLayoutRingSetup);
  // The buffer number is the only input and has to go to byte 28, its place in the ring layout,
  // not to byte 8 as in the flow requests; byte 8 is where the address comes back.
  record.setU32(28, buffer);
  std::int32_t result = transact(h, KORVA_SYNC_DMA_BUFFER_GET_EDITABLE, record);
  if (result != ApiSuccess) return result;
  // All outputs are written together or, on any other result, not at all. Each pointer may be null
  // on its own.
  if (address) *address = record.u64(8);
  if (scanSize) *scanSize = record.u32(16);
  if (blockSize) *blockSize = record.u32(20);
  if (blockCount) *blockCount = record.u32(24);
  return result;
}

// The text is 24 bytes at byte 8 of the record.
std::int32_t ioctlGetVersionInfoApiVersion(plat::HANDLE h, char* text, std::size_t length) {
  // A text area that is missing or shorter than 24 bytes is refused before anything is sent, since
  // the copy below always writes the full 24 bytes. In a longer area the bytes after them stay as
  // they were.
  if (!text || length < 24) return ApiFixmeError;
  KorvaRequestRecord record = makeRecord(KorvaLayoutText);
  std::int32_t result = transact(h, KORVA_GET_VERSION_INFO_API_VERSION, record);
  if (result == ApiSuccess) std::memcpy(text, record.bytes.data() + 8, 24);
  return result;
}

// The location comes back as four words from byte 8 on, in the order of the parameters. On failure
// none of them is written, and a null pointer skips its word.
std::int32_t ioctlGetPciLocation(plat::HANDLE h, std::uint32_t* busHigh, std::uint32_t* busLow, std::uint32_t* device,
                                 std::uint32_t* function) {
  KorvaRequestRecord record = makeRecord(KorvaLayoutWords);
  std::int32_t result = transact(h, KORVA_GET_PCI_LOCATION, record);
  if (result != ApiSuccess) return result;
  if (busHigh) *busHigh = record.u32(8);
  if (busLow) *busLow = record.u32(12);
  if (device) *device = record.u32(16);
  if (function) *function = record.u32(20);
  return result;
}

// Common part of flash write and read, where only the request code tells the direction. The
// pointer is const for both because this function itself never touches the memory behind it.
static std::int32_t flash(plat::HANDLE h, std::uint32_t code, const void* buffer, std::uint32_t flashOffset,
                          std::uint32_t byteCount) {
  KorvaRequestRecord record = makeRecord(KorvaLayoutFlash);
  // The record carries the buffer's address, not its contents, so the buffer must hold at least
  // byteCount bytes and stay valid until the call returns. The field is 64 bits wide whatever the
  // pointer size of the program.
  record.setU64(8, reinterpret_cast<std::uintptr_t>(buffer));
  record.setU32(16, flashOffset);
  record.setU32(20, byteCount);
  return transact(h, code, record);
}

std::int32_t ioctlAvalonWriteFirmwareFlash(plat::HANDLE h, const void* buffer, std::uint32_t flashOffset,
                                           std::uint32_t byteCount) {
  return flash(h, KORVA_AVALON_WRITE_FIRMWARE_FLASH, buffer, flashOffset, byteCount);
}

// The bytes read arrive in the caller's buffer through the address in the record, so there is
// nothing to copy out here.
std::int32_t ioctlAvalonReadFirmwareFlash(plat::HANDLE h, void* buffer, std::uint32_t flashOffset,
                                          std::uint32_t byteCount) {
  return flash(h, KORVA_AVALON_READ_FIRMWARE_FLASH, buffer, flashOffset, byteCount);
}

// Shared by the receive and the transmit frame memory, which differ only in the request code and
// in what the channel number counts. Address at 8, frame size at 16, frame count at 20 and channel
// at 24.
static std::int32_t frameMemory(plat::HANDLE h, std::uint32_t code, std::uint64_t address, std::uint32_t frameBytes,
                                std::uint32_t frameCount, std::uint32_t channel) {
  KorvaRequestRecord record = makeRecord(KorvaLayoutWords);
  record.setU64(8, address);
  record.setU32(16, frameBytes);
  record.setU32(20, frameCount);
  record.setU32(24, channel);
  return transact(h, code, record);
}

std::int32_t ioctlAsyncConfigureMemory(plat::HANDLE h, std::uint64_t address, std::uint32_t frameBytes,
                                       std::uint32_t frameCount, std::uint32_t asyncChannel) {
  return frameMemory(h, KORVA_ASYNC_CONFIGURE_MEMORY, address, frameBytes, frameCount, asyncChannel);
}

std::int32_t ioctlAsyncDmaStart(plat::HANDLE h, std::uint32_t asyncChannel) {
  return simple(h, KORVA_ASYNC_DMA_START, KorvaLayoutWords, {{8, asyncChannel}});
}
std::int32_t ioctlAsyncDmaStop(plat::HANDLE h, std::uint32_t asyncChannel) {
  return simple(h, KORVA_ASYNC_DMA_STOP, KorvaLayoutWords, {{8, asyncChannel}});
}

// One function for four requests: wait chooses between waiting for frames and asking once, wrap
// between the plain request and its NOWRAP_RINGBUF form. The answer tells where the frames are and
// how many; the frames themselves are not copied. ioctlAsyncConsumeFrames is the separate request
// that takes a frame count back.
std::int32_t ioctlAsyncPollFrames(plat::HANDLE h, std::uint32_t asyncChannel, std::uint64_t* firstAddress,
                                  std::uint32_t* firstIndex, std::uint32_t* frameCount, bool wait, bool wrap) {
  // For example wait = false and wrap = false gives KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF.
  std::uint32_t code = wait ? (wrap ? KORVA_ASYNC_WAIT_FRAMES : KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF)
                            : (wrap ? KORVA_ASYNC_POLL_FRAMES : KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF);
  KorvaRequestRecord record = makeRecord(KorvaLayoutFrames);
  // Only the low eight bits of the channel are sent, unlike in the other async requests, which
  // pass the whole number.
  record.setU32(8, asyncChannel & 0xFFu);
  std::int32_t result = transact(h, code, record);
  if (result != ApiSuccess) return result;
  if (firstAddress) *firstAddress = record.u64(12);
  if (firstIndex) *firstIndex = record.u32(20);
  if (frameCount) *frameCount = record.u32(24);
  return result;
}

// The frame count comes first, at byte 8, and the channel at 12. ioctlAsyncCanTxCommitFrames has
// the two the other way round, and as both are plain 32-bit numbers the compiler does not notice a
// swap.
std::int32_t ioctlAsyncConsumeFrames(plat::HANDLE h, std::uint32_t frames, std::uint32_t asyncChannel) {
  return simple(h, KORVA_ASYNC_CONSUME_FRAMES, KorvaLayoutWords, {{8, frames}, {12, asyncChannel}});
}
// canChannels is sent at byte 8 and the async channel at 12; the UART form has no such number and
// puts the async channel at 8.
std::int32_t ioctlAsyncSetBackendCan(plat::HANDLE h, std::uint32_t canChannels, std::uint32_t asyncChannel) {
  return simple(h, KORVA_ASYNC_SET_BACKEND_CAN, KorvaLayoutWords, {{8, canChannels}, {12, asyncChannel}});
}
std::int32_t ioctlAsyncSetBackendUart(plat::HANDLE h, std::uint32_t asyncChannel) {
  return simple(h, KORVA_ASYNC_SET_BACKEND_UART, KorvaLayoutWords, {{8, asyncChannel}});
}

// Apart from the async channel the settings are single bytes packed one after another from byte 12
// to 18, in parameter order, and passed on without being interpreted.
std::int32_t ioctlAsyncCanConfigureChannel(plat::HANDLE h, std::uint32_t asyncChannel, std::uint8_t canChannel,
                                           std::uint8_t cnf1, std::uint8_t cnf2, std::uint8_t cnf3, std::uint8_t flag1,
                                           std::uint8_t flag2, std::uint8_t mode) {
  KorvaRequestRecord record = makeRecord(KorvaLayoutCanConfig);
  record.setU32(8, asyncChannel);
  record.setU8(12, canChannel);
  record.setU8(13, cnf1);
  record.setU8(14, cnf2);
  record.setU8(15, cnf3);
  record.setU8(16, flag1);
  record.setU8(17, flag2);
  record.setU8(18, mode);
  return transact(h, KORVA_ASYNC_CAN_CONFIGURE_CHANNEL, record);
}

// No makeRecord here: packCanSendRecord resets the record and sets its tag itself.
std::int32_t ioctlAsyncCanSendFrame(plat::HANDLE h, std::uint32_t asyncChannel, const CanTxFrame& frame) {
  KorvaRequestRecord record;
  packCanSendRecord(asyncChannel, frame, record);
  return transact(h, KORVA_ASYNC_CAN_SEND_FRAME, record);
}

// The CAN channel goes to byte 8 and the async channel it belongs to goes to 12, in start and stop
// alike.
std::int32_t ioctlAsyncCanStartChannel(plat::HANDLE h, std::uint32_t canChannel, std::uint32_t asyncChannel) {
  return simple(h, KORVA_ASYNC_CAN_START_CHANNEL, KorvaLayoutWords, {{8, canChannel}, {12, asyncChannel}});
}
std::int32_t ioctlAsyncCanStopChannel(plat::HANDLE h, std::uint32_t canChannel, std::uint32_t asyncChannel) {
  return simple(h, KORVA_ASYNC_CAN_STOP_CHANNEL, KorvaLayoutWords, {{8, canChannel}, {12, asyncChannel}});
}
std::int32_t ioctlAsyncUartStart(plat::HANDLE h, std::uint32_t asyncChannel) {
  return simple(h, KORVA_ASYNC_UART_START, KorvaLayoutWords, {{8, asyncChannel}});
}
// Goes out under the buffer flow layout, not the word layout of the other async settings, with the
// async channel in the place of the buffer number.
std::int32_t ioctlAsyncSetPollTimeMs(plat::HANDLE h, std::uint32_t asyncChannel, std::uint32_t milliseconds) {
  return simple(h, KORVA_ASYNC_SET_POLL_TIME_MS, KorvaLayoutBufferFlow, {{8, asyncChannel}, {12, milliseconds}});
}

std::int32_t ioctlAsyncConfigureTxMemory(plat::HANDLE h, std::uint64_t address, std::uint32_t frameBytes,
                                         std::uint32_t frameCount, std::uint32_t canFdChannel) {
  return frameMemory(h, KORVA_ASYNC_CONFIGURE_TX_MEMORY, address, frameBytes, frameCount, canFdChannel);
}
std::int32_t ioctlAsyncCanTxStart(plat::HANDLE h, std::uint32_t canFdChannel) {
  return simple(h, KORVA_ASYNC_CAN_TX_START, KorvaLayoutWords, {{8, canFdChannel}});
}
std::int32_t ioctlAsyncCanTxStop(plat::HANDLE h, std::uint32_t canFdChannel) {
  return simple(h, KORVA_ASYNC_CAN_TX_STOP, KorvaLayoutWords, {{8, canFdChannel}});
}

// Byte 8 is used twice: it carries the channel out and the number of frames back, so the channel
// is no longer in the record after a successful call.
std::int32_t ioctlAsyncCanTxGetFramesBuffAvail(plat::HANDLE h, std::uint32_t canFdChannel, std::uint32_t* frames) {
  KorvaRequestRecord record = makeRecord(KorvaLayoutWords);
  record.setU32(8, canFdChannel);
  std::int32_t result = transact(h, KORVA_ASYNC_CAN_TX_GET_FRAMES_BUFF_AVAIL, record);
  if (result == ApiSuccess && frames) *frames = record.u32(8);
  return result;
}

std::int32_t ioctlAsyncCanTxCommitFrames(plat::HANDLE h, std::uint32_t canFdChannel, std::uint32_t frames) {
  return simple(h, KORVA_ASYNC_CAN_TX_COMMIT_FRAMES, KorvaLayoutWords, {{8, canFdChannel}, {12, frames}});
}

// The channel goes to byte 24, where frameMemory also puts it, because the 64-bit answer takes
// bytes 8 to 15.
std::int32_t ioctlAsyncCanTxGetWritePtr(plat::HANDLE h, std::uint32_t canFdChannel, std::uint64_t* address) {
  KorvaRequestRecord record = makeRecord(KorvaLayoutWords);
  record.setU32(24, canFdChannel);
  std::int32_t result = transact(h, KORVA_ASYNC_CAN_TX_GET_WRITE_PTR, record);
  if (result == ApiSuccess && address) *address = record.u64(8);
  return result;
}

// The only request here with the RAM partition layout; index, start and end are passed on as
// given.
std::int32_t ioctlAvalonSetRamPartition(plat::HANDLE h, std::uint32_t fpgaIndex, std::uint32_t start,
                                        std::uint32_t end) {
  return simple(h, KORVA_AVALON_SET_RAM_PARTITION, KorvaLayoutRamPartition, {{8, fpgaIndex}, {12, start}, {16, end}});
}

// Reserves and commits in one step, so the whole range is usable at once. VirtualAlloc gives
// zeroed, page-aligned memory, or null on failure, which the caller has to check. The memory
// belongs to the caller and is given back with freeDmaMemory.
void* allocDmaMemory(std::size_t bytes) {
  return plat::VirtualAlloc(nullptr, bytes, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
}

// A release takes size 0 and frees the whole reservation, so the address must be exactly the one
// allocDmaMemory returned, not one inside the block.
bool freeDmaMemory(void* address) { return plat::VirtualFree(address, 0, plat::MEM_RELEASE); }

// Remembers the count at its start instead of resetting it, so watches may be nested without
// disturbing each other. The counter is one per thread: a watch sees only requests sent by the
// thread that created it, and must be asked on that same thread.
NotOwnerWatch::NotOwnerWatch() : start_(notOwnerRefusals) {}
// True once at least one request since the watch began was refused with ApiNotOwner or
// ApiI2CBusNotOwned, even if later requests succeeded.
bool NotOwnerWatch::refusedAsNotOwner() const { return notOwnerRefusals != start_; }
