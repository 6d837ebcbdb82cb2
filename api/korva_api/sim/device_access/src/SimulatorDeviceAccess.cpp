// Device-access mode 0: the operations go to the simulator's device entries,
// which find the simulated board by its handle. An operation the simulator
// has no entry for answers 512.
#include "sim_device_access/SimulatorDeviceAccess.h"

#include <atomic>

#include "DevAccessTable.h"

namespace {
namespace simulator_access {

// The installed entries, and the pointer the operations read: written only
// while the library is wired or a test sets up, read on every call, also
// from polling threads.
std::shared_ptr<IfSimDeviceEntries> g_entriesOwner;
// This raw pointer owns nothing: it stays valid because g_entriesOwner holds the same object.
// Operations load it without touching a reference count, and a relaxed load is enough because
// installation does not run alongside them.
std::atomic<IfSimDeviceEntries*> g_entries{nullptr};

// The table is installed only with entries, so there are entries here.
IfSimDeviceEntries& entries() { return *g_entries.load(std::memory_order_relaxed); }

// The simulator counts the devices itself; the record keeps its handle.
std::int32_t deviceOpen(korva_trace::DevDeviceOpenTrace&, int deviceNo, BOARD_PROP&) {
  // The trace and the board record are left unwritten here. The entry gets just the device number,
  // and its answer goes back unchanged.
  return entries().SimDevDeviceOpen(deviceNo);
}
std::int32_t deviceClose(plat::HANDLE h) { return entries().SimDevDeviceClose(h); }

std::int32_t acqStart(plat::HANDLE h) { return entries().SimDevAcqStart(h); }
std::int32_t finishAcqStop(plat::HANDLE h) { return entries().SimDevFinishAcqStop(h); }

std::int32_t dmaOpen(plat::HANDLE h, int buffer) { return entries().SimDevDmaOpen(h, buffer); }
std::int32_t dmaStart(plat::HANDLE h, int buffer) { return entries().SimDevDmaStart(h, buffer); }
std::int32_t dmaClose(plat::HANDLE h, int buffer) { return entries().SimDevDmaClose(h, buffer); }

std::int32_t dmaBufferInit(plat::HANDLE h, int buffer, std::uint64_t address, std::uint32_t scanSize,
                           std::uint32_t blockSize, std::uint32_t blockCount) {
  return entries().SimDevDmaBufferInit(h, buffer, address, scanSize, blockSize, blockCount);
}

// Each output may be null: a caller that wants the address alone passes null for the other three.
// The entry still gets four valid pointers, because it writes to locals first.
std::int32_t dmaBufferGet(plat::HANDLE h, int buffer, std::uint64_t* address, std::uint32_t* scanSize,
                          std::uint32_t* blockSize, std::uint32_t* blockCount) {
  std::uint64_t a = 0;
  std::uint32_t scan = 0, block = 0, count = 0;
  std::int32_t result = entries().SimDevDmaBufferGet(h, buffer, &a, &scan, &block, &count);
  // Any answer other than 512 leaves the caller's variables as they were, even if the entry wrote
  // something before it failed.
  if (result == ApiSuccess) {
    if (address) *address = a;
    if (scanSize) *scanSize = scan;
    if (blockSize) *blockSize = block;
    if (blockCount) *blockCount = count;
  }
  return result;
}

// The count pointer goes straight to the entry, without the local copy that dmaBufferGet makes, so
// the entry decides what is written on a failure.
std::int32_t getAvailSampleCount(plat::HANDLE h, int buffer, std::uint32_t* count) {
  return entries().SimDevGetAvailSampleCount(h, buffer, count);
}
std::int32_t waitAvailSampleCount(plat::HANDLE h, int buffer, std::uint32_t* count) {
  return entries().SimDevWaitAvailSampleCount(h, buffer, count);
}
std::int32_t setFreeSampleCount(plat::HANDLE h, int buffer, std::uint32_t count) {
  return entries().SimDevSetFreeSampleCount(h, buffer, count);
}
std::int32_t getCurrentStartPos(plat::HANDLE h, int buffer, std::uint64_t* position) {
  return entries().SimDevGetCurrentStartPos(h, buffer, position);
}
std::int32_t getBufferFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) {
  return entries().SimDevGetBufferFreeMem(h, buffer, free);
}
std::int32_t waitBufferFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) {
  return entries().SimDevWaitBufferFreeMem(h, buffer, free);
}
std::int32_t getBufferCommitSamples(plat::HANDLE h, int buffer, std::uint32_t count) {
  return entries().SimDevGetBufferCommitSamples(h, buffer, count);
}
std::int32_t getBoardFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) {
  return entries().SimDevGetBoardFreeMem(h, buffer, free);
}
std::int32_t getBoardMemSize(plat::HANDLE h, int buffer, std::uint32_t* size) {
  return entries().SimDevGetBoardMemSize(h, buffer, size);
}

std::int32_t registerRead(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset, std::uint32_t* data) {
  return entries().SimDevRegisterRead(h, bar, offset, data);
}
std::int32_t registerWrite(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset, std::uint32_t data) {
  return entries().SimDevRegisterWrite(h, bar, offset, data);
}

// The entry has no START argument and takes STOP before the byte, so the order differs from the
// table's. A read with STOP on handle 3 becomes SimDevReadByteI2C(3, true, &value).
std::int32_t readByteI2C(korva_trace::DevI2cByteTrace& trace, plat::HANDLE h, std::uint8_t* byte, bool start,
                         bool stop) {
  // A read that asks for START is refused before the simulator sees it, since the entry could not
  // be told about it.
  if (refuseI2cCombination(trace, start)) return ApiInvalidValue;
  std::uint8_t value = 0;
  std::int32_t result = entries().SimDevReadByteI2C(h, stop, &value);
  // The byte is handed over on 512 only, and a null pointer just discards it.
  if (result == ApiSuccess && byte) *byte = value;
  return result;
}

std::int32_t writeByteI2C(korva_trace::DevI2cByteTrace& trace, plat::HANDLE h, std::uint8_t byte, bool start,
                          bool stop) {
  // START and STOP on the same byte are refused. Either one alone, or neither, passes: 0x5C with
  // START reaches the entry as start true, stop false, byte 92.
  if (refuseI2cCombination(trace, start && stop)) return ApiInvalidValue;
  return entries().SimDevWriteByteI2C(h, start, stop, byte);
}

std::int32_t initDma(plat::HANDLE h, std::uint32_t asyncChannel, const CanFrameMemory& memory) {
  // The entry takes the frame size in bytes as 32 bits, and frameMemoryBytes gives no value when
  // it cannot supply one. The tests' frameMemory(4) yields 16 bytes, while frameMemory(0x40000000)
  // is refused, and then the entry is not called.
  std::optional<std::uint32_t> bytes = frameMemoryBytes(memory);
  if (!bytes) return ApiInvalidValue;
  return entries().SimDevInitDma(h, asyncChannel, memory.address, *bytes, memory.frameCount);
}

std::int32_t setUartBackend(plat::HANDLE h, std::uint32_t asyncChannel) {
  return entries().SimDevSetUartBackend(h, asyncChannel);
}

// Opening and closing an engine only checks that the board is simulated.
std::int32_t asyncOk(plat::HANDLE h, std::uint32_t) { return entries().SimDevAsyncOk(h); }

// Keeps the whole settings block in the simulated board, then configures
// the simulated channel.
std::int32_t setPropPxiCan(plat::HANDLE h, std::uint32_t, int canChannel, const BOARD_CAN_CHANNEL_PROP_EX& s) {
  // The mode is checked before either entry runs, so refused settings are neither kept nor
  // applied. The tests pass mode 2 and see mode 3 answered with ApiCANBadCounter.
  if (!validCanChannelMode(s)) return ApiCANBadCounter;
  // The pointer is loaded once, so both calls below go to the same simulator object.
  IfSimDeviceEntries& sim = entries();
  std::int32_t result = sim.SimDevSetPropPxiCan(h, canChannel, s);
  // If the board did not keep the settings, the channel is not configured from them, and the
  // caller gets the first entry's code.
  if (result != ApiSuccess) return result;
  // ListenOnly travels as the entry's flag1 argument. The answer of this second call is the answer
  // of the whole operation, so settings may be kept although configuring failed.
  return sim.SimDevConfigureCanChannel(h, canChannel, s.Cnf1, s.Cnf2, s.Cnf3, s.ListenOnly, s.Mode);
}

// The asynchronous channel is dropped here and in stopPxiCan: the simulator finds the CAN channel
// by the board handle and canChannel alone.
std::int32_t startPxiCan(plat::HANDLE h, std::uint32_t, int canChannel) {
  return entries().SimDevStartPxiCan(h, canChannel);
}
std::int32_t stopPxiCan(plat::HANDLE h, std::uint32_t, int canChannel) {
  return entries().SimDevStopPxiCan(h, canChannel);
}

std::int32_t canWrite(plat::HANDLE h, std::uint32_t asyncChannel, bool frameFlag, const CanFrameFields& frame) {
  // The simulator takes a finished transmit record, not separate fields. canTxFrameOf gives none
  // for a frame it cannot express, such as port 4 in the tests, and nothing is then sent.
  std::optional<CanTxFrame> record = canTxFrameOf(frameFlag, frame);
  if (!record) return ApiInvalidValue;
  return entries().SimDevCanWrite(h, asyncChannel, *record);
}

std::int32_t startDmaUart(plat::HANDLE h, std::uint32_t asyncChannel) {
  return entries().SimDevStartDmaUart(h, asyncChannel);
}

std::int32_t asyncRead(plat::HANDLE h, std::uint32_t asyncChannel, std::uint32_t* firstFrame,
                       std::uint32_t* frameCount) {
  // The frame count is passed on as the entry reports it. A caller's limit is applied above this
  // table: _async_read with a limit of 5 turns a reported 9 into 5.
  return entries().SimDevAsyncRead(h, asyncChannel, firstFrame, frameCount);
}
std::int32_t asyncSetFreeSampleCount(plat::HANDLE h, std::uint32_t asyncChannel, std::uint32_t frames) {
  return entries().SimDevAsyncSetFreeSampleCount(h, asyncChannel, frames);
}

std::int32_t initTxBuffer(plat::HANDLE h, int canFdChannel, const CanFrameMemory& memory) {
  std::optional<std::uint32_t> bytes = frameMemoryBytes(memory);
  // The size rule of initDma holds here too, but the memory belongs to a CAN FD transmit channel
  // and not to an asynchronous engine.
  if (!bytes) return ApiInvalidValue;
  return entries().SimDevInitTxBuffer(h, canFdChannel, memory.address, *bytes, memory.frameCount);
}

std::int32_t canTxCommitFrames(plat::HANDLE h, int canFdChannel, std::uint32_t frames) {
  return entries().SimDevCanTxCommitFrames(h, canFdChannel, frames);
}
std::int32_t canTxGetFramesBuffAvail(plat::HANDLE h, int canFdChannel, std::uint32_t* frames) {
  return entries().SimDevCanTxGetFramesBuffAvail(h, canFdChannel, frames);
}
std::int32_t canTxGetWritePtr(plat::HANDLE h, int canFdChannel, std::uint64_t* address) {
  return entries().SimDevCanTxGetWritePtr(h, canFdChannel, address);
}

// Unlike the operations by handle, this one names the board by index. An entries class that does
// not override SimDevQuietRing answers false, which sends the caller back to the ordinary calls.
bool quietRing(int board, int buffer, DevQuietRing& ring) noexcept {
  return entries().SimDevQuietRing(board, buffer, ring);
}

// Static storage lets installDevAccessTable keep the address. The designated initializers must
// follow the member order of DevAccessTable, so a new operation has to go in at the matching
// place. Operations without a simulator entry get answerWith<ApiSuccess>, which keeps them
// callable.
constexpr DevAccessTable kTable{
    .closeStoresInvalidHandle = false,
    .deviceOpen = deviceOpen,
    .deviceClose = deviceClose,
    .pciBoardReset = answerWith<ApiSuccess>,
    .acqStart = acqStart,
    .prepareAcqStop = answerWith<ApiSuccess>,
    .finishAcqStop = finishAcqStop,
    .dmaOpen = dmaOpen,
    .dmaStart = dmaStart,
    .dmaClose = dmaClose,
    .clearBufferError = answerWith<ApiSuccess>,
    .dmaBufferInit = dmaBufferInit,
    .dmaBufferGet = dmaBufferGet,
    .dmaBufferSize = answerWith<ApiSuccess>,
    .getAvailSampleCount = getAvailSampleCount,
    .waitAvailSampleCount = waitAvailSampleCount,
    .setFreeSampleCount = setFreeSampleCount,
    .getCurrentStartPos = getCurrentStartPos,
    .getBufferFreeMem = getBufferFreeMem,
    .waitBufferFreeMem = waitBufferFreeMem,
    .getBufferCommitSamples = getBufferCommitSamples,
    .getBoardFreeMem = getBoardFreeMem,
    .getBoardMemSize = getBoardMemSize,
    .registerRead = registerRead,
    .registerWrite = registerWrite,
    .readByteI2C = readByteI2C,
    .writeByteI2C = writeByteI2C,
    .driverVersion = answerWith<ApiSuccess>,
    .setRamPartition = answerWith<ApiSuccess>,
    .initDma = initDma,
    .setCanBackend = answerWith<ApiSuccess>,
    .setUartBackend = setUartBackend,
    .openPxiCan = asyncOk,
    .closePxiCan = asyncOk,
    .setPropPxiCan = setPropPxiCan,
    .startPxiCan = startPxiCan,
    .stopPxiCan = stopPxiCan,
    .canWrite = canWrite,
    .openDmaUart = asyncOk,
    .startDmaUart = startDmaUart,
    .stopDmaUart = asyncOk,
    .setAsyncPollTime = answerWith<ApiSuccess>,
    .asyncRead = asyncRead,
    .asyncSetFreeSampleCount = asyncSetFreeSampleCount,
    .initTxBuffer = initTxBuffer,
    .canTxStart = answerWith<ApiSuccess>,
    .canTxStop = answerWith<ApiSuccess>,
    .canTxCommitFrames = canTxCommitFrames,
    .canTxGetFramesBuffAvail = canTxGetFramesBuffAvail,
    .canTxGetWritePtr = canTxGetWritePtr,
    .quietRing = quietRing,
};

}  // namespace simulator_access
}  // namespace

namespace sim {

void installSimulatorDeviceAccess(std::shared_ptr<IfSimDeviceEntries> entries) {
  using namespace simulator_access;
  // The table never runs without entries: they come first and go last.
  if (entries) {
    // When entries are replaced, the table may already be installed, and this store alone
    // redirects its operations. The old object is still owned at this point, so the pointer does
    // not dangle in between.
    g_entries.store(entries.get());
    installDevAccessTable(DEVICE_ACCESS_SIMULATOR, &kTable);
  } else {
    installDevAccessTable(DEVICE_ACCESS_SIMULATOR, nullptr);
    g_entries.store(nullptr);
  }
  // Ownership changes last: the previous entries are released here, after g_entries has stopped
  // pointing to them. With null this empties the owner, and the old entries die if nobody else
  // holds them.
  g_entriesOwner = std::move(entries);
}

}  // namespace sim
