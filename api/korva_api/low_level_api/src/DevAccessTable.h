// The operations of one device-access mode. The public Dev* functions
// (DevAccess.cpp) open their trace scope, make the checks every mode shares
// (buffer selector, board index, null outputs) and hand the call to the
// table installed for the current mode, which setDeviceAccessMode picks
// once:
//   driver      DevAccessDriver.cpp      one request record per operation
//   no device   DevAccessNoDevice.cpp    fixed answers (Bresk modules)
//   simulator   installed by the simulator (sim/device_access), which lies
//               above this layer
//   any other   DevAccessUnknownMode.cpp 512 without effect, open/close 513
// A mode whose table is not installed gets DevAccessNotInstalled.cpp's.
// The tables are constant data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "DevAccess.h"
#include "signatures/DeviceAccessSignatures.h"

struct DevAccessTable {
  // Whether DevDeviceClose (record) stores the invalid handle in the record.
  bool closeStoresInvalidHandle;

  // Stores the opened device's handle in the record where the mode has one.
  std::int32_t (*deviceOpen)(korva_trace::DevDeviceOpenTrace& trace, int deviceNo, BOARD_PROP& record);
  std::int32_t (*deviceClose)(plat::HANDLE h);
  // The reset step of the board reset walk.
  std::int32_t (*pciBoardReset)(plat::HANDLE h);

  std::int32_t (*acqStart)(plat::HANDLE h);
  std::int32_t (*prepareAcqStop)(plat::HANDLE h);
  std::int32_t (*finishAcqStop)(plat::HANDLE h);

  // The synchronous rings; `buffer` is 0 or 1, checked before.
  std::int32_t (*dmaOpen)(plat::HANDLE h, int buffer);
  std::int32_t (*dmaStart)(plat::HANDLE h, int buffer);
  std::int32_t (*dmaClose)(plat::HANDLE h, int buffer);
  std::int32_t (*clearBufferError)(plat::HANDLE h, int buffer);
  std::int32_t (*dmaBufferInit)(plat::HANDLE h, int buffer, std::uint64_t address, std::uint32_t scanSize,
                                std::uint32_t blockSize, std::uint32_t blockCount);
  // The outputs (each may be null) are written only on 512.
  std::int32_t (*dmaBufferGet)(plat::HANDLE h, int buffer, std::uint64_t* address, std::uint32_t* scanSize,
                               std::uint32_t* blockSize, std::uint32_t* blockCount);
  // The size (may be null) holds 0 already.
  std::int32_t (*dmaBufferSize)(plat::HANDLE h, int buffer, std::uint32_t* size);

  // Buffer flow. The operations by board index get the handle of the
  // board's record; the outputs are passed on as the caller gave them.
  std::int32_t (*getAvailSampleCount)(plat::HANDLE h, int buffer, std::uint32_t* count);
  std::int32_t (*waitAvailSampleCount)(plat::HANDLE h, int buffer, std::uint32_t* count);
  std::int32_t (*setFreeSampleCount)(plat::HANDLE h, int buffer, std::uint32_t count);
  std::int32_t (*getCurrentStartPos)(plat::HANDLE h, int buffer, std::uint64_t* position);
  std::int32_t (*getBufferFreeMem)(plat::HANDLE h, int buffer, std::uint32_t* free);
  std::int32_t (*waitBufferFreeMem)(plat::HANDLE h, int buffer, std::uint32_t* free);
  std::int32_t (*getBufferCommitSamples)(plat::HANDLE h, int buffer, std::uint32_t count);
  std::int32_t (*getBoardFreeMem)(plat::HANDLE h, int buffer, std::uint32_t* free);
  std::int32_t (*getBoardMemSize)(plat::HANDLE h, int buffer, std::uint32_t* size);

  std::int32_t (*registerRead)(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset, std::uint32_t* data);
  std::int32_t (*registerWrite)(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset, std::uint32_t data);
  // The byte (may be null) is written only on 512. A refused START/STOP
  // combination is logged through the operation's scope.
  std::int32_t (*readByteI2C)(korva_trace::DevI2cByteTrace& trace, plat::HANDLE h, std::uint8_t* byte, bool start,
                              bool stop);
  std::int32_t (*writeByteI2C)(korva_trace::DevI2cByteTrace& trace, plat::HANDLE h, std::uint8_t byte, bool start,
                               bool stop);
  // `text` is a zeroed buffer of `length` bytes.
  std::int32_t (*driverVersion)(plat::HANDLE h, char* text, std::size_t length);
  std::int32_t (*setRamPartition)(plat::HANDLE h, std::uint32_t fpgaIndex, std::uint32_t start, std::uint32_t end);

  // The asynchronous engines (CAN and UART frame channels).
  std::int32_t (*initDma)(plat::HANDLE h, std::uint32_t asyncChannel, const CanFrameMemory& memory);
  std::int32_t (*setCanBackend)(plat::HANDLE h, std::uint32_t asyncChannel, std::uint32_t canChannels);
  std::int32_t (*setUartBackend)(plat::HANDLE h, std::uint32_t asyncChannel);
  std::int32_t (*openPxiCan)(plat::HANDLE h, std::uint32_t asyncChannel);
  std::int32_t (*closePxiCan)(plat::HANDLE h, std::uint32_t asyncChannel);
  std::int32_t (*setPropPxiCan)(plat::HANDLE h, std::uint32_t asyncChannel, int canChannel,
                                const BOARD_CAN_CHANNEL_PROP_EX& settings);
  std::int32_t (*startPxiCan)(plat::HANDLE h, std::uint32_t asyncChannel, int canChannel);
  std::int32_t (*stopPxiCan)(plat::HANDLE h, std::uint32_t asyncChannel, int canChannel);
  std::int32_t (*canWrite)(plat::HANDLE h, std::uint32_t asyncChannel, bool frameFlag, const CanFrameFields& frame);
  std::int32_t (*openDmaUart)(plat::HANDLE h, std::uint32_t asyncChannel);
  std::int32_t (*startDmaUart)(plat::HANDLE h, std::uint32_t asyncChannel);
  std::int32_t (*stopDmaUart)(plat::HANDLE h, std::uint32_t asyncChannel);
  std::int32_t (*setAsyncPollTime)(plat::HANDLE h, std::uint32_t asyncChannel, std::uint32_t milliseconds);
  // The first unread frame and the number of readable frames; both hold 0
  // on entry.
  std::int32_t (*asyncRead)(plat::HANDLE h, std::uint32_t asyncChannel, std::uint32_t* firstFrame,
                            std::uint32_t* frameCount);
  std::int32_t (*asyncSetFreeSampleCount)(plat::HANDLE h, std::uint32_t asyncChannel, std::uint32_t frames);

  // The CAN FD transmit rings; the outputs are non-null and hold 0.
  std::int32_t (*initTxBuffer)(plat::HANDLE h, int canFdChannel, const CanFrameMemory& memory);
  std::int32_t (*canTxStart)(plat::HANDLE h, int canFdChannel);
  std::int32_t (*canTxStop)(plat::HANDLE h, int canFdChannel);
  std::int32_t (*canTxCommitFrames)(plat::HANDLE h, int canFdChannel, std::uint32_t frames);
  std::int32_t (*canTxGetFramesBuffAvail)(plat::HANDLE h, int canFdChannel, std::uint32_t* frames);
  std::int32_t (*canTxGetWritePtr)(plat::HANDLE h, int canFdChannel, std::uint64_t* address);

  // The quiet answers of a ring of the board with that index (whose record
  // holds the handle the calls above get): true and the ring's answers when
  // the device has them, false when the caller must always make the calls.
  // Null in the modes without such answers.
  bool (*quietRing)(int board, int buffer, DevQuietRing& ring) noexcept;
};

extern const DevAccessTable kDevAccessDriver;
extern const DevAccessTable kDevAccessNoDevice;
extern const DevAccessTable kDevAccessUnknownMode;
// Every operation of a mode whose table is not installed logs
// "Device access not installed: <mode>" once per mode and throws
// korva_seams::SeamNotFilled naming the mode's access ("simulator device
// access"), which the exports answer with 100011 as for an unfilled seam.
extern const DevAccessTable kDevAccessNotInstalled;

// Installs the table of device-access mode 0, 1 or 2 (null takes it out)
// and hands back the one it held; the driver and no-device tables are
// installed at load. Installing for the current mode takes effect at once.
// Called while the library is wired or set up (tests), not while
// operations run; std::invalid_argument for another mode.
const DevAccessTable* installDevAccessTable(std::int32_t mode, const DevAccessTable* table);

// The table of the current device-access mode.
const DevAccessTable& currentDevAccessTable();

// An operation that answers `Code` without effect; its arguments follow
// from the table entry it fills (`.acqStart = answerWith<ApiSuccess>`).
template <std::int32_t Code, class... Args>
std::int32_t answerWith(Args...) {
  return Code;
}

// The argument rules of the modes that reach a board (driver and
// simulator); without a board nothing is checked.

// A read may not create a START, a write not both a START and a STOP:
// true (answer 530) for such a `refused` combination, which is logged.
inline bool refuseI2cCombination(korva_trace::DevI2cByteTrace& trace, bool refused) {
  if (refused) KORVA_TRACE_LOG(trace, LogOnError, "Invalid combination of bStart and bStop");
  return refused;
}

// Frame memory sizes travel in bytes; a frame of 2^30 words or more cannot
// (empty: 530).
inline std::optional<std::uint32_t> frameMemoryBytes(const CanFrameMemory& memory) {
  if (memory.frameWords > 0x3FFFFFFFu) return std::nullopt;
  return memory.frameWords * 4u;
}

// The CAN channel modes 0, 1 and 2; any other is refused with 775.
inline bool validCanChannelMode(const BOARD_CAN_CHANNEL_PROP_EX& settings) { return settings.Mode <= 2; }

// The transmit frame of an API frame; empty (530) for a port above 3 or a
// length above 8.
inline std::optional<CanTxFrame> canTxFrameOf(bool frameFlag, const CanFrameFields& frame) {
  return makeCanFrameRecord(frame.port, frame.extended, frame.remote, frameFlag, frame.id, frame.length, frame.data);
}
