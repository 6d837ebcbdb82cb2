// The board driver's request protocol: request codes and names, the fixed
// 32-byte request record with its layout tags, the classic CAN transmit
// frame, and the library's request wrappers (one per request it sends).
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "ApiReturnCode.h"
#include "plat/file.h"

// Device type 0x22, METHOD_BUFFERED, any access: request n has function
// number 0x801 + n.
constexpr std::uint32_t korvaRequestCode(std::uint32_t n) { return 0x222004u + 4u * n; }
inline constexpr std::uint32_t kKorvaRequestCount = 131;
inline constexpr std::uint32_t kKorvaRecordSize = 32;

// Requests the driver serves.
inline constexpr std::uint32_t KORVA_SAY_HELLO = korvaRequestCode(0);
inline constexpr std::uint32_t KORVA_I2C_SET_CLOCKSOURCE = korvaRequestCode(1);
inline constexpr std::uint32_t KORVA_I2C_WRITEBYTE_STARTNOSTOP = korvaRequestCode(2);
inline constexpr std::uint32_t KORVA_I2C_WRITEBYTE_NOSTARTNOSTOP = korvaRequestCode(3);
inline constexpr std::uint32_t KORVA_I2C_WRITEBYTE_NOSTARTSTOP = korvaRequestCode(4);
inline constexpr std::uint32_t KORVA_I2C_READBYTE_NOSTARTNOSTOP = korvaRequestCode(5);
inline constexpr std::uint32_t KORVA_I2C_READBYTE_NOSTARTSTOP = korvaRequestCode(6);
inline constexpr std::uint32_t KORVA_I2C_SET_HANGCHECK_TIMEOUT = korvaRequestCode(8);
inline constexpr std::uint32_t KORVA_BAR_SET = korvaRequestCode(9);
inline constexpr std::uint32_t KORVA_BAR_GET = korvaRequestCode(10);
inline constexpr std::uint32_t KORVA_PCI_BOARD_RESET = korvaRequestCode(11);
inline constexpr std::uint32_t KORVA_SYNC_DMA_BUFFER_INIT = korvaRequestCode(12);
inline constexpr std::uint32_t KORVA_SYNC_DMA_ALLOC = korvaRequestCode(13);
inline constexpr std::uint32_t KORVA_SYNC_DMA_PARTIAL_CLOSE = korvaRequestCode(14);
inline constexpr std::uint32_t KORVA_SYNC_DMA_START = korvaRequestCode(15);
inline constexpr std::uint32_t KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES = korvaRequestCode(21);
inline constexpr std::uint32_t KORVA_SYNC_BUFFER_SET_FREE_SAMPLES = korvaRequestCode(22);
inline constexpr std::uint32_t KORVA_SYNC_FINISH_ACQ_STOP = korvaRequestCode(26);
inline constexpr std::uint32_t KORVA_SYNC_BUFFER_GET_CUR_START_POS = korvaRequestCode(29);
inline constexpr std::uint32_t KORVA_SYNC_DMA_BUFFER_GET_EDITABLE = korvaRequestCode(33);
inline constexpr std::uint32_t KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES = korvaRequestCode(35);
inline constexpr std::uint32_t KORVA_SYNC_DMA_INJECT_HW_OVERFLOW = korvaRequestCode(42);
inline constexpr std::uint32_t KORVA_OS_TEST_UDELAY = korvaRequestCode(62);
inline constexpr std::uint32_t KORVA_OS_TEST_SPINLOCK_LOCK_UNLOCK = korvaRequestCode(63);
inline constexpr std::uint32_t KORVA_OS_TEST_MUTEX_LOCK_UNLOCK = korvaRequestCode(64);
inline constexpr std::uint32_t KORVA_OS_TEST_WAIT_FOR_TIMER = korvaRequestCode(65);
inline constexpr std::uint32_t KORVA_OS_TEST_USER_MEMORY_ACCESS = korvaRequestCode(68);
inline constexpr std::uint32_t KORVA_SYNC_DMA_BUFFER_GET_LIVE = korvaRequestCode(69);
inline constexpr std::uint32_t KORVA_SYNC_DMA_CLEAR_OVERFLOW = korvaRequestCode(70);
inline constexpr std::uint32_t KORVA_GET_VERSION_INFO_API_VERSION = korvaRequestCode(71);
inline constexpr std::uint32_t KORVA_GET_VERSION_INFO_DESCRIPTION = korvaRequestCode(72);
inline constexpr std::uint32_t KORVA_GET_VERSION_INFO_HG_REV = korvaRequestCode(75);
inline constexpr std::uint32_t KORVA_GET_VERSION_INFO_HG_HASH_SHORT = korvaRequestCode(77);
inline constexpr std::uint32_t KORVA_GET_VERSION_INFO_DKMS_VERSION = korvaRequestCode(78);
inline constexpr std::uint32_t KORVA_GET_PCI_LOCATION = korvaRequestCode(80);
inline constexpr std::uint32_t KORVA_INSERT_LOG_MARKER = korvaRequestCode(82);
inline constexpr std::uint32_t KORVA_SYNC_INJECT_THRESHOLD_IRQ = korvaRequestCode(88);
inline constexpr std::uint32_t KORVA_AVALON_WRITE_FIRMWARE_FLASH = korvaRequestCode(89);
inline constexpr std::uint32_t KORVA_AVALON_READ_FIRMWARE_FLASH = korvaRequestCode(90);
inline constexpr std::uint32_t KORVA_ASYNC_CONFIGURE_MEMORY = korvaRequestCode(91);
inline constexpr std::uint32_t KORVA_ASYNC_GET_MEMORY_CONFIGURATION = korvaRequestCode(92);
inline constexpr std::uint32_t KORVA_ASYNC_DMA_START = korvaRequestCode(93);
inline constexpr std::uint32_t KORVA_ASYNC_DMA_STOP = korvaRequestCode(94);
inline constexpr std::uint32_t KORVA_ASYNC_WAIT_FRAMES = korvaRequestCode(95);
inline constexpr std::uint32_t KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF = korvaRequestCode(96);
inline constexpr std::uint32_t KORVA_ASYNC_POLL_FRAMES = korvaRequestCode(97);
inline constexpr std::uint32_t KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF = korvaRequestCode(98);
inline constexpr std::uint32_t KORVA_ASYNC_CONSUME_FRAMES = korvaRequestCode(99);
inline constexpr std::uint32_t KORVA_ASYNC_SET_BACKEND_CAN = korvaRequestCode(100);
inline constexpr std::uint32_t KORVA_ASYNC_SET_BACKEND_UART = korvaRequestCode(101);
inline constexpr std::uint32_t KORVA_ASYNC_CAN_MCP2515_READ_REGISTER = korvaRequestCode(102);
inline constexpr std::uint32_t KORVA_ASYNC_CAN_MCP2515_WRITE_REGISTER = korvaRequestCode(103);
inline constexpr std::uint32_t KORVA_ASYNC_CAN_CONFIGURE_CHANNEL = korvaRequestCode(104);
inline constexpr std::uint32_t KORVA_ASYNC_CAN_GET_CHANNEL_CONFIGURATION = korvaRequestCode(105);
inline constexpr std::uint32_t KORVA_ASYNC_CAN_SEND_FRAME = korvaRequestCode(106);
inline constexpr std::uint32_t KORVA_ASYNC_CAN_START_CHANNEL = korvaRequestCode(107);
inline constexpr std::uint32_t KORVA_ASYNC_CAN_STOP_CHANNEL = korvaRequestCode(108);
inline constexpr std::uint32_t KORVA_ASYNC_UART_START = korvaRequestCode(112);
inline constexpr std::uint32_t KORVA_OS_TEST_CRASH = korvaRequestCode(115);
inline constexpr std::uint32_t KORVA_SYNC_BUFFER_GET_FREE_MEM = korvaRequestCode(116);
inline constexpr std::uint32_t KORVA_SYNC_BUFFER_WAIT_FREE_MEM = korvaRequestCode(117);
inline constexpr std::uint32_t KORVA_SYNC_BUFFER_COMMIT_SAMPLES = korvaRequestCode(118);
inline constexpr std::uint32_t KORVA_SYNC_DMA_COMPLETED_TEST = korvaRequestCode(119);
inline constexpr std::uint32_t KORVA_SYNC_BUFFER_GET_BOARD_MEM_FREE = korvaRequestCode(120);
inline constexpr std::uint32_t KORVA_SYNC_BUFFER_GET_BOARD_MEM_SIZE = korvaRequestCode(121);
inline constexpr std::uint32_t KORVA_ASYNC_SET_POLL_TIME_MS = korvaRequestCode(122);
inline constexpr std::uint32_t KORVA_ASYNC_CONFIGURE_TX_MEMORY = korvaRequestCode(123);
inline constexpr std::uint32_t KORVA_ASYNC_GET_TX_MEMORY_CONFIGURATION = korvaRequestCode(124);
inline constexpr std::uint32_t KORVA_ASYNC_CAN_TX_START = korvaRequestCode(125);
inline constexpr std::uint32_t KORVA_ASYNC_CAN_TX_STOP = korvaRequestCode(126);
inline constexpr std::uint32_t KORVA_ASYNC_CAN_TX_GET_FRAMES_BUFF_AVAIL = korvaRequestCode(127);
inline constexpr std::uint32_t KORVA_ASYNC_CAN_TX_COMMIT_FRAMES = korvaRequestCode(128);
inline constexpr std::uint32_t KORVA_ASYNC_CAN_TX_GET_WRITE_PTR = korvaRequestCode(129);
inline constexpr std::uint32_t KORVA_AVALON_SET_RAM_PARTITION = korvaRequestCode(130);

// Layout tags: which layout bytes 8..31 of the record follow.
enum KorvaLayoutTag : std::uint32_t {
  KorvaLayoutNone = 1,
  KorvaLayoutRegister = 2,
  KorvaLayoutRingSetup = 3,
  KorvaLayoutBufferFlow = 4,
  KorvaLayoutWords = 5,
  KorvaLayoutText = 10,
  KorvaLayoutFlash = 12,
  KorvaLayoutCanConfig = 13,
  KorvaLayoutFrames = 14,
  KorvaLayoutCanFrame = 15,
  KorvaLayoutBuffer = 16,
  KorvaLayoutRamPartition = 17,
};

struct KorvaRequestInfo {
  const char* name;  // null: the number has no name
  int tag;           // the tag the driver accepts; 0 any, -1 not served
  bool served;
};
// The request of a code, or null for a code outside the request range.
const KorvaRequestInfo* korvaRequestInfo(std::uint32_t code);
// The request's name for logs; "humbug" for a code without a name.
const char* korvaRequestName(std::uint32_t code);

// The record: 32 bytes, little-endian fields at fixed byte offsets.
// Byte 0 the driver's result, byte 4 the layout tag, 8..31 the arguments.
struct KorvaRequestRecord {
  std::array<std::uint8_t, kKorvaRecordSize> bytes{};

  std::uint32_t u32(std::size_t offset) const {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[offset + i];
    return v;
  }
  void setU32(std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::uint8_t u8(std::size_t offset) const { return bytes[offset]; }
  void setU8(std::size_t offset, std::uint8_t v) { bytes[offset] = v; }
  // Two 32-bit halves, low half first.
  std::uint64_t u64(std::size_t offset) const {
    return u32(offset) | (static_cast<std::uint64_t>(u32(offset + 4)) << 32);
  }
  void setU64(std::size_t offset, std::uint64_t v) {
    setU32(offset, static_cast<std::uint32_t>(v));
    setU32(offset + 4, static_cast<std::uint32_t>(v >> 32));
  }
  std::int32_t result() const { return static_cast<std::int32_t>(u32(0)); }
  void setResult(std::int32_t r) { setU32(0, static_cast<std::uint32_t>(r)); }
  std::uint32_t tag() const { return u32(4); }
  void setTag(std::uint32_t t) { setU32(4, t); }
};
static_assert(sizeof(KorvaRequestRecord) == kKorvaRecordSize);

// The board's classic CAN transmit frame, 32 bytes:
// 0..3 identifier word (extended: bits 0..28 the id and bit 30; standard:
// bits 18..28; bit 29 remote), 4..7 port bit 28 + port and the length in
// bits 24..27, 8..11 time stamp (0), 12..19 data, 20 bit 0 the frame flag.
struct CanTxFrame {
  std::array<std::uint8_t, 32> bytes{};

  std::uint32_t word(std::size_t offset) const {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
  }
  void setWord(std::size_t offset, std::uint32_t v) { std::memcpy(bytes.data() + offset, &v, 4); }
};
static_assert(sizeof(CanTxFrame) == 32);

inline constexpr std::uint32_t kCanIdExtendedBit = 1u << 30;
inline constexpr std::uint32_t kCanIdRemoteBit = 1u << 29;

// Builds the transmit frame; null for a port above 3 or a length above 8,
// which the frame cannot carry.
std::optional<CanTxFrame> makeCanFrameRecord(std::uint32_t port, bool extended, bool remote, bool frameFlag,
                                             std::uint32_t id, std::uint32_t length, const std::uint8_t* data);

// The tag 15 send layout of a transmit frame (the CAN send wrapper's
// repacking) and the driver's way back.
void packCanSendRecord(std::uint32_t asyncChannel, const CanTxFrame& frame, KorvaRequestRecord& record);
std::optional<CanTxFrame> unpackCanSendRecord(const KorvaRequestRecord& record);

// Sends one record; false when the device-control call itself fails.
bool sendKorvaRequest(plat::HANDLE device, std::uint32_t code, KorvaRequestRecord& record);

// Request wrappers. Each answers the driver's result, 770 when the call
// fails, and writes its outputs only on 512.
std::int32_t ioctlI2cWritebyteStartnostop(plat::HANDLE h, std::uint32_t data, std::uint32_t* word12 = nullptr);
std::int32_t ioctlI2cWritebyteNostartnostop(plat::HANDLE h, std::uint32_t data);
std::int32_t ioctlI2cWritebyteNostartstop(plat::HANDLE h, std::uint32_t data);
std::int32_t ioctlI2cReadbyteNostartnostop(plat::HANDLE h, std::uint8_t* data);
std::int32_t ioctlI2cReadbyteNostartstop(plat::HANDLE h, std::uint8_t* data);
std::int32_t ioctlBarSet(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset, std::uint32_t value);
std::int32_t ioctlBarGet(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset, std::uint32_t* value);
std::int32_t ioctlPciBoardReset(plat::HANDLE h);
std::int32_t ioctlSyncDmaBufferInit(plat::HANDLE h, std::uint64_t address, std::uint32_t scanSize,
                                    std::uint32_t blockSize, std::uint32_t blockCount, std::uint32_t buffer);
std::int32_t ioctlSyncDmaAlloc(plat::HANDLE h, std::uint32_t buffer);
std::int32_t ioctlSyncDmaPartialClose(plat::HANDLE h, std::uint32_t buffer);
std::int32_t ioctlSyncDmaStart(plat::HANDLE h, std::uint32_t buffer);
std::int32_t ioctlSyncFinishAcqStop(plat::HANDLE h, std::uint32_t buffer);
std::int32_t ioctlSyncDmaClearOverflow(plat::HANDLE h, std::uint32_t buffer);
std::int32_t ioctlSyncBufferGetAvailSamples(plat::HANDLE h, std::uint32_t buffer, std::uint32_t* count);
std::int32_t ioctlSyncBufferWaitAvailSamples(plat::HANDLE h, std::uint32_t buffer, std::uint32_t* count);
std::int32_t ioctlSyncBufferSetFreeSamples(plat::HANDLE h, std::uint32_t buffer, std::uint32_t count);
std::int32_t ioctlSyncBufferGetCurStartPos(plat::HANDLE h, std::uint32_t buffer, std::uint64_t* position);
std::int32_t ioctlSyncBufferGetFreeMem(plat::HANDLE h, std::uint32_t buffer, std::uint32_t* free);
std::int32_t ioctlSyncBufferWaitFreeMem(plat::HANDLE h, std::uint32_t buffer, std::uint32_t* free);
std::int32_t ioctlSyncBufferCommitSamples(plat::HANDLE h, std::uint32_t buffer, std::uint32_t count);
std::int32_t ioctlSyncBufferGetBoardMemFree(plat::HANDLE h, std::uint32_t buffer, std::uint32_t* free);
std::int32_t ioctlSyncBufferGetBoardMemSize(plat::HANDLE h, std::uint32_t buffer, std::uint32_t* size);
std::int32_t ioctlSyncDmaBufferGetEditable(plat::HANDLE h, std::uint32_t buffer, std::uint64_t* address,
                                           std::uint32_t* scanSize, std::uint32_t* blockSize,
                                           std::uint32_t* blockCount);
// `length` below 24 answers 772 without sending; on 512 the 24 text bytes
// are copied.
std::int32_t ioctlGetVersionInfoApiVersion(plat::HANDLE h, char* text, std::size_t length);
std::int32_t ioctlGetPciLocation(plat::HANDLE h, std::uint32_t* busHigh, std::uint32_t* busLow, std::uint32_t* device,
                                 std::uint32_t* function);
std::int32_t ioctlAvalonWriteFirmwareFlash(plat::HANDLE h, const void* buffer, std::uint32_t flashOffset,
                                           std::uint32_t byteCount);
std::int32_t ioctlAvalonReadFirmwareFlash(plat::HANDLE h, void* buffer, std::uint32_t flashOffset,
                                          std::uint32_t byteCount);
std::int32_t ioctlAsyncConfigureMemory(plat::HANDLE h, std::uint64_t address, std::uint32_t frameBytes,
                                       std::uint32_t frameCount, std::uint32_t asyncChannel);
std::int32_t ioctlAsyncDmaStart(plat::HANDLE h, std::uint32_t asyncChannel);
std::int32_t ioctlAsyncDmaStop(plat::HANDLE h, std::uint32_t asyncChannel);
// The frame poll: wait and wrap choose among the four poll and wait requests.
std::int32_t ioctlAsyncPollFrames(plat::HANDLE h, std::uint32_t asyncChannel, std::uint64_t* firstAddress,
                                  std::uint32_t* firstIndex, std::uint32_t* frameCount, bool wait, bool wrap);
std::int32_t ioctlAsyncConsumeFrames(plat::HANDLE h, std::uint32_t frames, std::uint32_t asyncChannel);
std::int32_t ioctlAsyncSetBackendCan(plat::HANDLE h, std::uint32_t canChannels, std::uint32_t asyncChannel);
std::int32_t ioctlAsyncSetBackendUart(plat::HANDLE h, std::uint32_t asyncChannel);
std::int32_t ioctlAsyncCanConfigureChannel(plat::HANDLE h, std::uint32_t asyncChannel, std::uint8_t canChannel,
                                           std::uint8_t cnf1, std::uint8_t cnf2, std::uint8_t cnf3, std::uint8_t flag1,
                                           std::uint8_t flag2, std::uint8_t mode);
std::int32_t ioctlAsyncCanSendFrame(plat::HANDLE h, std::uint32_t asyncChannel, const CanTxFrame& frame);
std::int32_t ioctlAsyncCanStartChannel(plat::HANDLE h, std::uint32_t canChannel, std::uint32_t asyncChannel);
std::int32_t ioctlAsyncCanStopChannel(plat::HANDLE h, std::uint32_t canChannel, std::uint32_t asyncChannel);
std::int32_t ioctlAsyncUartStart(plat::HANDLE h, std::uint32_t asyncChannel);
std::int32_t ioctlAsyncSetPollTimeMs(plat::HANDLE h, std::uint32_t asyncChannel, std::uint32_t milliseconds);
std::int32_t ioctlAsyncConfigureTxMemory(plat::HANDLE h, std::uint64_t address, std::uint32_t frameBytes,
                                         std::uint32_t frameCount, std::uint32_t canFdChannel);
std::int32_t ioctlAsyncCanTxStart(plat::HANDLE h, std::uint32_t canFdChannel);
std::int32_t ioctlAsyncCanTxStop(plat::HANDLE h, std::uint32_t canFdChannel);
std::int32_t ioctlAsyncCanTxGetFramesBuffAvail(plat::HANDLE h, std::uint32_t canFdChannel, std::uint32_t* frames);
std::int32_t ioctlAsyncCanTxCommitFrames(plat::HANDLE h, std::uint32_t canFdChannel, std::uint32_t frames);
std::int32_t ioctlAsyncCanTxGetWritePtr(plat::HANDLE h, std::uint32_t canFdChannel, std::uint64_t* address);
std::int32_t ioctlAvalonSetRamPartition(plat::HANDLE h, std::uint32_t fpgaIndex, std::uint32_t start,
                                        std::uint32_t end);

// Flash and ring memory: page-aligned, zeroed, released whole.
void* allocDmaMemory(std::size_t bytes);
bool freeDmaMemory(void* address);
