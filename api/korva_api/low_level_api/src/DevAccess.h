// The device access layer: every low-level board operation, dispatched by
// the process-wide device-access mode to the simulator (0), the board
// driver (1) or a fixed no-device answer (2), through the operations table
// installed for the mode (DevAccessTable.h). All answer driver result codes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ApiReturnCode.h"
#include "BoardProp.h"
#include "DevQuietRing.h"
#include "KorvaIoctl.h"
#include "plat/file.h"

inline constexpr std::int32_t DEVICE_ACCESS_SIMULATOR = 0;
inline constexpr std::int32_t DEVICE_ACCESS_DRIVER = 1;
inline constexpr std::int32_t DEVICE_ACCESS_NO_DEVICE = 2;

std::int32_t getDeviceAccessMode();
void setDeviceAccessMode(std::int32_t mode);

// The number of boards found or simulated.
extern std::int32_t g_boardCount;

// The layer's messages go to the developer log. The reset walk reads each
// board's type word and slot with the readers its caller hands in.

// The fields of an API CAN frame that DevCanWrite sends.
struct CanFrameFields {
  std::uint32_t port = 0;  // 0..3
  std::uint32_t id = 0;
  std::uint32_t length = 0;  // 0..8
  std::uint8_t data[8] = {};
  bool extended = false;
  bool remote = false;
};

struct CanFrameMemory {
  std::uint64_t address = 0;
  std::uint32_t frameWords = 0;  // size of one frame in 32-bit words
  std::uint32_t frameCount = 0;
};

std::int32_t DevDeviceOpen(int device_no, const char* pDriverName, BOARD_PROP& record);
std::int32_t DevDeviceClose(plat::HANDLE hDevice);
// Closes the record's device and stores the invalid handle in it (the
// simulated board keeps its handle), so a closed handle is never used again.
std::int32_t DevDeviceClose(BOARD_PROP& record);
// The reset walk over g_boardCount devices; compacts the records of the
// devices that opened and reset, sets g_boardCount to their number, and
// answers 512 only when every device opened and reset (else the first
// failure's code). While a device is open, `readType` fills the type word
// of its record (the description's reading of the FPGA identification,
// which lies above this layer; its answer is not checked), and for a board
// whose type word does not tell the slot `readSlot` reads it (the board's
// slot expander, whose chip code lies above this layer): true and the slot,
// or false and the record's slot stays.
using BoardTypeReader = int (*)(int board);
using BoardSlotReader = bool (*)(int board, int* slot);
std::int32_t DevPciBoardReset(BoardTypeReader readType, BoardSlotReader readSlot);
std::int32_t DevAcqStart(plat::HANDLE hDevice);
std::int32_t DevPrepareAcqStop(plat::HANDLE hDevice);
std::int32_t DevFinishAcqStop(plat::HANDLE hDevice);
std::int32_t DevDmaOpen(plat::HANDLE hDevice, int buffer_select);
std::int32_t DevDmaStart(plat::HANDLE hDevice, int buffer_select);
std::int32_t DevDmaClose(plat::HANDLE hDevice, int buffer_select);
std::int32_t DevClearBufferError(plat::HANDLE hDevice, int buffer_select);
std::int32_t devDmaBufferInit(plat::HANDLE hDevice, int buffer_select, std::uint64_t nBuffer, std::uint32_t scanSize,
                              std::uint32_t blockSize, std::uint32_t nBlockCount);
std::int32_t devDmaBufferGet(plat::HANDLE hDevice, int buffer_select, std::uint64_t* nBuffer, std::uint32_t* scanSize,
                             std::uint32_t* blockSize, std::uint32_t* nBlockCount);
std::int32_t devDmaBufferSize(plat::HANDLE hDevice, int buffer_select, std::uint32_t* buffer_size);
std::int32_t DevGetAvailSampleCount(int nBoardNo, int buffer_select, std::uint32_t* count);
std::int32_t DevWaitAvailSampleCount(int nBoardNo, int buffer_select, std::uint32_t* count);
std::int32_t DevSetFreeSampleCount(plat::HANDLE hDevice, int buffer_select, std::uint32_t count);
std::int32_t DevGetCurrentStartPos(plat::HANDLE hDevice, int buffer_select, std::uint64_t* position);
// The quiet answers of a ring of the board with index nBoardNo, as a read
// loop's poll between two blocks takes them: from what the mode's device
// published for this moment, without trace scope or device call. Empty
// when the mode's device has none for that ring; valid until the
// configuration changes (DevQuietRing.h).
DevQuietRing DevQuietRingOf(int nBoardNo, int buffer_select) noexcept;
// Its answers: DevQuietAccess.h.
std::int32_t DevGetBufferFreeMem(int nBoardNo, int buffer_select, std::uint32_t* free);
std::int32_t DevWaitBufferFreeMem(int nBoardNo, int buffer_select, std::uint32_t* free);
std::int32_t DevGetBufferCommitSamples(int nBoardNo, int buffer_select, std::uint32_t count);
std::int32_t DevGetBoardFreeMem(int nBoardNo, int buffer_select, std::uint32_t* free);
std::int32_t DevGetBoardMemSize(int nBoardNo, int buffer_select, std::uint32_t* size);
std::int32_t DevRegisterRead(plat::HANDLE hDevice, std::uint32_t barIndex, std::uint32_t offset, std::uint32_t* data);
std::int32_t DevRegisterWrite(plat::HANDLE hDevice, std::uint32_t barIndex, std::uint32_t offset, std::uint32_t data);
std::int32_t DevRegisterWrite(plat::HANDLE hDevice, std::uint32_t barIndex, std::uint32_t offset, std::uint8_t data);
std::int32_t DevReadByteI2C(plat::HANDLE hDevice, std::uint8_t* byte, bool bStart, bool bStop);
std::int32_t DevWriteByteI2C(plat::HANDLE hDevice, std::uint8_t byte, bool bStart, bool bStop);
std::int32_t DevGetDriverVersion(plat::HANDLE hDevice, std::string& text);
std::int32_t DevSetRamPartition(plat::HANDLE hDevice, std::uint32_t fpgaIndex, std::uint32_t start, std::uint32_t end);
std::int32_t devInitDma(plat::HANDLE hDevice, std::uint32_t asyncChannel, const CanFrameMemory& memory);
std::int32_t DevSetPXICanNumberOfChannels(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t nChannels);
std::int32_t DevSetPXIUARTBackend(plat::HANDLE hDevice, std::uint32_t asyncChannel);
std::int32_t DevOpenPxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel);
std::int32_t DevClosePxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel);
std::int32_t DevSetPropPxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel, int nChannelNo,
                              const BOARD_CAN_CHANNEL_PROP_EX& channelSettings);
std::int32_t DevStartPxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel, int nChannelNo);
std::int32_t DevStopPxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel, int nChannelNo);
// A frame whose port is above 3 or whose length is above 8 is not sent: 530.
std::int32_t DevCanWrite(plat::HANDLE hDevice, std::uint32_t asyncChannel, bool frameFlag, const CanFrameFields& frame);
std::int32_t DevOpenDmaUart(plat::HANDLE hDevice, std::uint32_t asyncChannel);
std::int32_t DevStartDmaUart(plat::HANDLE hDevice, std::uint32_t asyncChannel);
std::int32_t DevStopDmaUart(plat::HANDLE hDevice, std::uint32_t asyncChannel);
std::int32_t DevCloseDmaUart(plat::HANDLE hDevice);
std::int32_t DevSetAsyncPollTime(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t milliseconds);
std::int32_t _async_read(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t* firstFrame,
                         std::uint32_t* frameCount, std::uint32_t maxFrames);
std::int32_t _async_set_free_sample_count(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t frames);
std::int32_t devInitTxBuffer(plat::HANDLE hDevice, int nChannelNo, const CanFrameMemory& memory);
std::int32_t DevCanTxStart(plat::HANDLE hDevice, int nChannelNo);
std::int32_t DevCanTxStop(plat::HANDLE hDevice, int nChannelNo);
std::int32_t DevCanTxCommitFrames(plat::HANDLE hDevice, int nChannelNo, std::uint32_t frames);
std::int32_t DevCanTxGetFramesBuffAvail(plat::HANDLE hDevice, int nChannelNo, std::uint32_t* frames);
std::int32_t DevCanTxGetWritePtr(plat::HANDLE hDevice, int nChannelNo, std::uint64_t* address);
