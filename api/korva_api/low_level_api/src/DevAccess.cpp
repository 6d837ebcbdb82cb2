// The public operations of the device access layer: each opens its trace
// scope, makes the checks every mode shares and hands the call to the table
// of the current device-access mode (DevAccessTable.h); the mode selection;
// the board reset walk; the installation of the modes' tables.
#include "DevAccess.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <utility>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "DevAccessTable.h"
#include "FunctionTraceScope.h"
#include "TraceArguments.h"
#include "signatures/DeviceAccessSignatures.h"

// Opens the operation's level-2 trace scope `trace`; its entry line prints
// only at LogKernelCalls.
#define DEV_TRACE(Signature, name, ...) \
  korva_trace::Signature trace(getDevLogger(), 2, __FILE__, __LINE__, name, __VA_ARGS__)

namespace {

// Must name the mode whose table g_accessTable starts with. setDeviceAccessMode returns early for
// the mode already set, so a pair that disagreed at load would stay that way until some other mode
// was chosen.
constexpr std::int32_t kModeAtLoad = DEVICE_ACCESS_DRIVER;

// The table installed for each of the modes 0, 1 and 2, by mode (null: none
// installed); the simulator installs its own.
constexpr std::int32_t kInstallableModes = 3;
constinit std::atomic<const DevAccessTable*> g_installedTables[kInstallableModes]{nullptr, &kDevAccessDriver,
                                                                                  &kDevAccessNoDevice};

bool installable(std::int32_t mode) { return mode >= 0 && mode < kInstallableModes; }

// The installed table of a mode, the not-installed one when it has none;
// any other value gets the unknown mode's table.
const DevAccessTable* tableOfMode(std::int32_t mode) {
  // The result is never null, which access() relies on when it dereferences unchecked. Mode 0
  // before any install gives kDevAccessNotInstalled; 3 or -1 gives kDevAccessUnknownMode.
  if (!installable(mode)) return &kDevAccessUnknownMode;
  const DevAccessTable* table = g_installedTables[mode].load();
  return table ? table : &kDevAccessNotInstalled;
}

// Both written only during wiring, discovery and simulation set-up (under
// the API lock), the table first; read on every call, also from polling
// threads. The tables are constants, so a relaxed load of the pointer
// suffices. At load the mode is the driver's, with its table.
std::atomic<std::int32_t> g_deviceAccessMode{kModeAtLoad};
constinit std::atomic<const DevAccessTable*> g_accessTable{&kDevAccessDriver};

// Loaded afresh by each operation, so a mode change takes effect at the next call, while a call
// already inside a table entry finishes with the old table.
const DevAccessTable& access() { return *g_accessTable.load(std::memory_order_relaxed); }

bool validBuffer(int buffer) { return buffer == 0 || buffer == 1; }

// The handle of a board index; false for an index outside the records.
bool boardHandle(int nBoardNo, plat::HANDLE& h) {
  // Checks the index alone: the handle is handed on as the record holds it, also when the board is
  // not open, and h stays unchanged on false.
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return false;
  h = g_boardProps[nBoardNo].hDevice;
  return true;
}

// An operation on one of a device's two synchronous rings: the table entry
// gets the handle, the buffer and the operation's further arguments.
template <class Entry, class... Args>
std::int32_t onRing(const char* name, Entry entry, plat::HANDLE hDevice, int buffer_select, Args... args) {
  // The scope opens before the check, so a refused buffer still passes through the trace. A buffer
  // other than 0 or 1 never reaches the table from here.
  DEV_TRACE(DevBufferTrace, name, hDevice, buffer_select);
  if (!validBuffer(buffer_select)) return ApiFailed;
  // entry points to a table member that holds a function pointer, so the function is looked up in
  // the table current at this call, not fixed by the caller.
  return (access().*entry)(hDevice, buffer_select, args...);
}

// The same on a ring of the board with index nBoardNo, through the handle
// in its record.
template <class Entry, class... Args>
std::int32_t onBoardRing(const char* name, Entry entry, int nBoardNo, int buffer_select, Args... args) {
  DEV_TRACE(DevBoardBufferTrace, name, nBoardNo, buffer_select);
  if (!validBuffer(buffer_select)) return ApiFailed;
  plat::HANDLE h = nullptr;
  if (!boardHandle(nBoardNo, h)) return ApiFailed;
  return (access().*entry)(h, buffer_select, args...);
}

// An operation on an asynchronous engine that takes no more than its index.
std::int32_t onEngine(const char* name, std::int32_t (*DevAccessTable::*entry)(plat::HANDLE, std::uint32_t),
                      plat::HANDLE hDevice, std::uint32_t asyncChannel) {
  DEV_TRACE(DevHandleTrace, name, hDevice);
  return (access().*entry)(hDevice, asyncChannel);
}

}  // namespace

const DevAccessTable& currentDevAccessTable() { return access(); }

std::int32_t getDeviceAccessMode() { return g_deviceAccessMode.load(std::memory_order_relaxed); }

void setDeviceAccessMode(std::int32_t newMode) {
  if (getDeviceAccessMode() == newMode) return;
  g_accessTable.store(tableOfMode(newMode));
  // A value outside 0 to 2 is stored too, so getDeviceAccessMode returns it while the calls go to
  // kDevAccessUnknownMode.
  g_deviceAccessMode.store(newMode);
}

// Swaps the table of one mode and returns the one before it, null if there was none, so a caller
// can put it back later. A null table uninstalls the mode, whose calls then go to
// kDevAccessNotInstalled. A mode outside 0 to 2 throws before anything changes.
const DevAccessTable* installDevAccessTable(std::int32_t mode, const DevAccessTable* table) {
  if (!installable(mode)) throw std::invalid_argument("No device-access table for mode " + std::to_string(mode));
  const DevAccessTable* previous = g_installedTables[mode].exchange(table);
  // Without this an install for the mode in use would have no effect, since setDeviceAccessMode
  // ignores a repeated mode.
  if (getDeviceAccessMode() == mode) g_accessTable.store(tableOfMode(mode));
  return previous;
}

// pDriverName reaches the trace and nothing else. The table entry works on the record itself and
// gets the open trace scope as well.
std::int32_t DevDeviceOpen(int device_no, const char* pDriverName, BOARD_PROP& record) {
  DEV_TRACE(DevDeviceOpenTrace, "DevDeviceOpen", device_no, pDriverName);
  return access().deviceOpen(trace, device_no, record);
}

std::int32_t DevDeviceClose(plat::HANDLE hDevice) {
  DEV_TRACE(DevHandleTrace, "DevDeviceClose", hDevice);
  return access().deviceClose(hDevice);
}

std::int32_t DevDeviceClose(BOARD_PROP& record) {
  // The flag is taken from the table before the close. Where it is set, the record's handle is
  // invalidated even if the close failed, so no later call through the record reuses it; otherwise
  // the record keeps the old value.
  const bool forgetHandle = access().closeStoresInvalidHandle;
  std::int32_t result = DevDeviceClose(record.hDevice);
  if (forgetHandle) record.hDevice = plat::INVALID_HANDLE_VALUE;
  return result;
}

// Walks the devices, resets them and packs those that succeed into the front of g_boardProps. i
// counts devices and a counts records; a moves on only after a full pass, so a device that fails
// leaves its record to the next one. With three devices of which device 1 does not open, device 0
// fills record 0, device 2 fills record 1 with DeviceIndex 2, and g_boardCount becomes 2. With no
// devices the result is ApiSuccess and the count 0.
std::int32_t DevPciBoardReset(BoardTypeReader readType, BoardSlotReader readSlot) {
  std::int32_t overall = ApiSuccess;
  // Keeps the first failure; later ones do not replace it, and the walk goes on.
  auto noteFailure = [&](std::int32_t result) {
    if (overall == ApiSuccess) overall = result;
  };
  int a = 0;
  // g_boardCount comes in as the number of devices to visit and is rewritten at the end as the
  // number of records kept, so the loop bound is taken once up front.
  const int devices = g_boardCount;
  for (int i = 0; i < devices && a < kBoardPropCount; ++i) {
    BOARD_PROP& record = g_boardProps[a];
    std::int32_t result = DevDeviceOpen(i, "", record);
    if (result != ApiSuccess) {
      noteFailure(result);
      continue;
    }
    {
      DEV_TRACE(DevHandleTrace, "DevPciBoardReset", record.hDevice);
      result = access().pciBoardReset(record.hDevice);
    }
    if (result != ApiSuccess) {
      noteFailure(result);
      // The device must be closed here: record a is opened again for the next device, and its
      // handle would be lost.
      record.Opened = false;
      DevDeviceClose(record);
      continue;
    }
    // Set before the readers run: they get only the record's index and have to find the open
    // device through the record.
    record.DeviceIndex = i;
    record.Opened = true;
    readType(a);

    std::uint32_t type = record.TypeInfo.FPGAType;
    if (type & 0x80000000u) {
      std::uint32_t reg = 0;
      // A failed read leaves slot and segment as the record had them and does not count as a
      // failure of the walk.
      if (DevRegisterRead(record.hDevice, 1, 0x40, &reg) == ApiSuccess) {
        record.SystemInfo.SlotNo = (type == 0x8200000Cu || type == 0x8200000Du) ? 0 : -1;
        // Bits 28 and 29 plus one give a segment from 1 to 4: 0x20000000 gives 2, hence segment 3.
        record.SystemInfo.BoardInternalSegmentNo = 1 + static_cast<int>((reg >> 28) & 0x3u);
      }
    } else if (type == 0x02000012u) {
      std::uint32_t reg = 0;
      if (DevRegisterRead(record.hDevice, 1, 0x14, &reg) != ApiSuccess) reg = 0;
      // The low five bits hold the slot, 0 to 31, used only while bits 5 to 7 are clear: 0x0B
      // gives slot 11, 0x2B gives -1. A failed read counts as 0.
      record.SystemInfo.SlotNo = (reg & 0xE0u) ? -1 : static_cast<int>(reg & 0x1Fu);
      record.SystemInfo.BoardInternalSegmentNo = -1;
    } else {
      int slot = -1;
      // When the reader returns false, both fields keep what they held.
      if (readSlot(a, &slot)) {
        record.SystemInfo.SlotNo = slot;
        record.SystemInfo.BoardInternalSegmentNo = -1;
      }
    }

    record.Opened = false;
    DevDeviceClose(record);
    ++a;
  }
  // Records from a on are not counted, though one may hold data of a device that failed. A failure
  // code can therefore come with a count above 0.
  g_boardCount = a;
  return overall;
}

std::int32_t DevAcqStart(plat::HANDLE hDevice) {
  DEV_TRACE(DevHandleTrace, "DevAcqStart", hDevice);
  return access().acqStart(hDevice);
}

std::int32_t DevPrepareAcqStop(plat::HANDLE hDevice) {
  DEV_TRACE(DevHandleTrace, "DevPrepareAcqStop", hDevice);
  return access().prepareAcqStop(hDevice);
}

std::int32_t DevFinishAcqStop(plat::HANDLE hDevice) {
  DEV_TRACE(DevHandleTrace, "DevFinishAcqStop", hDevice);
  return access().finishAcqStop(hDevice);
}

std::int32_t DevDmaOpen(plat::HANDLE hDevice, int buffer_select) {
  return onRing("DevDmaOpen", &DevAccessTable::dmaOpen, hDevice, buffer_select);
}

std::int32_t DevDmaStart(plat::HANDLE hDevice, int buffer_select) {
  return onRing("DevDmaStart", &DevAccessTable::dmaStart, hDevice, buffer_select);
}

std::int32_t DevDmaClose(plat::HANDLE hDevice, int buffer_select) {
  return onRing("DevDmaClose", &DevAccessTable::dmaClose, hDevice, buffer_select);
}

std::int32_t DevClearBufferError(plat::HANDLE hDevice, int buffer_select) {
  return onRing("DevClearBufferError", &DevAccessTable::clearBufferError, hDevice, buffer_select);
}

std::int32_t devDmaBufferInit(plat::HANDLE hDevice, int buffer_select, std::uint64_t nBuffer, std::uint32_t scanSize,
                              std::uint32_t blockSize, std::uint32_t nBlockCount) {
  // Opens its own scope, since the ring's address and block count are traced. scanSize and
  // blockSize are not, and none of the sizes is checked before the table entry gets them.
  DEV_TRACE(DevDmaBufferTrace, "devDmaBufferInit", hDevice, buffer_select, nBuffer, nBlockCount);
  if (!validBuffer(buffer_select)) return ApiFailed;
  return access().dmaBufferInit(hDevice, buffer_select, nBuffer, scanSize, blockSize, nBlockCount);
}

std::int32_t devDmaBufferGet(plat::HANDLE hDevice, int buffer_select, std::uint64_t* nBuffer, std::uint32_t* scanSize,
                             std::uint32_t* blockSize, std::uint32_t* nBlockCount) {
  // The address and block count are read on entry for the trace, so a caller sets them to
  // something first; a null pointer is traced as 0 and still passed on.
  DEV_TRACE(DevDmaBufferTrace, "devDmaBufferGet", hDevice, buffer_select, nBuffer ? *nBuffer : 0,
            nBlockCount ? *nBlockCount : 0);
  if (!validBuffer(buffer_select)) return ApiFailed;
  return access().dmaBufferGet(hDevice, buffer_select, nBuffer, scanSize, blockSize, nBlockCount);
}

std::int32_t devDmaBufferSize(plat::HANDLE hDevice, int buffer_select, std::uint32_t* buffer_size) {
  DEV_TRACE(DevDmaBufferSizeTrace, "devDmaBufferSize", hDevice, buffer_select, buffer_size ? *buffer_size : 0);
  if (!validBuffer(buffer_select)) return ApiFailed;
  // Cleared after the trace has taken the old value, so a table entry that fails without writing
  // leaves 0. A refused buffer leaves the caller's value alone.
  if (buffer_size) *buffer_size = 0;
  return access().dmaBufferSize(hDevice, buffer_select, buffer_size);
}

std::int32_t DevGetAvailSampleCount(int nBoardNo, int buffer_select, std::uint32_t* count) {
  return onBoardRing("DevGetAvailSampleCount", &DevAccessTable::getAvailSampleCount, nBoardNo, buffer_select, count);
}

std::int32_t DevWaitAvailSampleCount(int nBoardNo, int buffer_select, std::uint32_t* count) {
  return onBoardRing("DevWaitAvailSampleCount", &DevAccessTable::waitAvailSampleCount, nBoardNo, buffer_select, count);
}

std::int32_t DevGetBufferFreeMem(int nBoardNo, int buffer_select, std::uint32_t* free) {
  return onBoardRing("DevGetBufferFreeMem", &DevAccessTable::getBufferFreeMem, nBoardNo, buffer_select, free);
}

std::int32_t DevWaitBufferFreeMem(int nBoardNo, int buffer_select, std::uint32_t* free) {
  return onBoardRing("DevWaitBufferFreeMem", &DevAccessTable::waitBufferFreeMem, nBoardNo, buffer_select, free);
}

std::int32_t DevGetBoardFreeMem(int nBoardNo, int buffer_select, std::uint32_t* free) {
  return onBoardRing("DevGetBoardFreeMem", &DevAccessTable::getBoardFreeMem, nBoardNo, buffer_select, free);
}

std::int32_t DevGetBoardMemSize(int nBoardNo, int buffer_select, std::uint32_t* size) {
  return onBoardRing("DevGetBoardMemSize", &DevAccessTable::getBoardMemSize, nBoardNo, buffer_select, size);
}

std::int32_t DevGetBufferCommitSamples(int nBoardNo, int buffer_select, std::uint32_t count) {
  return onBoardRing("DevGetBufferCommitSamples", &DevAccessTable::getBufferCommitSamples, nBoardNo, buffer_select,
                     count);
}

std::int32_t DevSetFreeSampleCount(plat::HANDLE hDevice, int buffer_select, std::uint32_t count) {
  return onRing("DevSetFreeSampleCount", &DevAccessTable::setFreeSampleCount, hDevice, buffer_select, count);
}

std::int32_t DevGetCurrentStartPos(plat::HANDLE hDevice, int buffer_select, std::uint64_t* position) {
  return onRing("DevGetCurrentStartPos", &DevAccessTable::getCurrentStartPos, hDevice, buffer_select, position);
}

// Finds a ring without opening a trace scope. A default-constructed result covers each way of
// having none: a table without a quietRing entry, a bad buffer or board index, or a lookup that
// returns false.
DevQuietRing DevQuietRingOf(int nBoardNo, int buffer_select) noexcept {
  DevQuietRing ring;
  const auto find = access().quietRing;
  if (!find || !validBuffer(buffer_select) || nBoardNo < 0 || nBoardNo >= kBoardPropCount ||
      !find(nBoardNo, buffer_select, ring))
    return {};
  return ring;
}

std::int32_t DevRegisterRead(plat::HANDLE hDevice, std::uint32_t barIndex, std::uint32_t offset, std::uint32_t* data) {
  DEV_TRACE(DevRegisterReadTrace, "DevRegisterRead", hDevice, barIndex, offset);
  // data may be read again for the trace even when this fails, so a caller starts it with a known
  // value, as DevPciBoardReset does with 0.
  std::int32_t result = access().registerRead(hDevice, barIndex, offset, data);
  // What the output holds afterwards, also after a failed read.
  if (isLogWritten(LogKernelCalls)) {
    if (data)
      KORVA_TRACE_LOG(trace, LogKernelCalls, "       DevRegisterRead() =  uint32 *data = 0x{:08X},", *data);
    else
      KORVA_TRACE_LOG(trace, LogKernelCalls, "       DevRegisterRead() =  uint32 *data = {},",
                      korva_trace::kNotAvailable);
  }
  return result;
}

std::int32_t DevRegisterWrite(plat::HANDLE hDevice, std::uint32_t barIndex, std::uint32_t offset, std::uint32_t data) {
  DEV_TRACE(DevRegisterWriteTrace, "DevRegisterWrite", hDevice, barIndex, offset, data);
  return access().registerWrite(hDevice, barIndex, offset, data);
}

// One scope: the 32-bit form opens it for both.
std::int32_t DevRegisterWrite(plat::HANDLE hDevice, std::uint32_t barIndex, std::uint32_t offset, std::uint8_t data) {
  // The cast picks the 32-bit overload; without it the call would choose this one again and never
  // end. 0xAB is written as the 32-bit value 0x000000AB.
  return DevRegisterWrite(hDevice, barIndex, offset, static_cast<std::uint32_t>(data));
}

std::int32_t DevReadByteI2C(plat::HANDLE hDevice, std::uint8_t* byte, bool bStart, bool bStop) {
  DEV_TRACE(DevI2cByteTrace, "DevReadByteI2C", hDevice, bStart, bStop);
  return access().readByteI2C(trace, hDevice, byte, bStart, bStop);
}

std::int32_t DevWriteByteI2C(plat::HANDLE hDevice, std::uint8_t byte, bool bStart, bool bStop) {
  DEV_TRACE(DevI2cByteTrace, "DevWriteByteI2C", hDevice, bStart, bStop);
  return access().writeByteI2C(trace, hDevice, byte, bStart, bStop);
}

std::int32_t DevGetDriverVersion(plat::HANDLE hDevice, std::string& text) {
  DEV_TRACE(DevHandleTrace, "DevGetDriverVersion", hDevice);
  char buffer[128] = {};
  std::int32_t result = access().driverVersion(hDevice, buffer, sizeof buffer);
  // Ends the text even if the entry filled all 128 bytes, so at most 127 characters come back.
  // text is replaced on failure too, by an empty string when nothing was written.
  buffer[sizeof buffer - 1] = '\0';
  text = buffer;
  return result;
}

std::int32_t DevSetRamPartition(plat::HANDLE hDevice, std::uint32_t fpgaIndex, std::uint32_t start, std::uint32_t end) {
  return access().setRamPartition(hDevice, fpgaIndex, start, end);
}

std::int32_t devInitDma(plat::HANDLE hDevice, std::uint32_t asyncChannel, const CanFrameMemory& memory) {
  DEV_TRACE(DevHandleTrace, "devInitDma", hDevice);
  return access().initDma(hDevice, asyncChannel, memory);
}

std::int32_t DevSetPXICanNumberOfChannels(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t nChannels) {
  DEV_TRACE(DevHandleTrace, "DevSetPXICanNumberOfChannels", hDevice);
  // The table member is called setCanBackend; a mode's implementation is found under that name.
  return access().setCanBackend(hDevice, asyncChannel, nChannels);
}

std::int32_t DevSetPXIUARTBackend(plat::HANDLE hDevice, std::uint32_t asyncChannel) {
  return onEngine("DevSetPXIUARTBackend", &DevAccessTable::setUartBackend, hDevice, asyncChannel);
}

std::int32_t DevOpenPxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel) {
  return onEngine("DevOpenPxiCan", &DevAccessTable::openPxiCan, hDevice, asyncChannel);
}

std::int32_t DevClosePxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel) {
  return onEngine("DevClosePxiCan", &DevAccessTable::closePxiCan, hDevice, asyncChannel);
}

std::int32_t DevOpenDmaUart(plat::HANDLE hDevice, std::uint32_t asyncChannel) {
  return onEngine("DevOpenDmaUart", &DevAccessTable::openDmaUart, hDevice, asyncChannel);
}

std::int32_t DevStartDmaUart(plat::HANDLE hDevice, std::uint32_t asyncChannel) {
  return onEngine("DevStartDmaUart", &DevAccessTable::startDmaUart, hDevice, asyncChannel);
}

std::int32_t DevStopDmaUart(plat::HANDLE hDevice, std::uint32_t asyncChannel) {
  return onEngine("DevStopDmaUart", &DevAccessTable::stopDmaUart, hDevice, asyncChannel);
}

std::int32_t DevSetPropPxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel, int nChannelNo,
                              const BOARD_CAN_CHANNEL_PROP_EX& s) {
  DEV_TRACE(DevCanChannelTrace, "DevSetPropPxiCan", hDevice, nChannelNo);
  return access().setPropPxiCan(hDevice, asyncChannel, nChannelNo, s);
}

std::int32_t DevStartPxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel, int nChannelNo) {
  DEV_TRACE(DevCanChannelTrace, "DevStartPxiCan", hDevice, nChannelNo);
  return access().startPxiCan(hDevice, asyncChannel, nChannelNo);
}

std::int32_t DevStopPxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel, int nChannelNo) {
  DEV_TRACE(DevCanChannelTrace, "DevStopPxiCan", hDevice, nChannelNo);
  return access().stopPxiCan(hDevice, asyncChannel, nChannelNo);
}

std::int32_t DevCanWrite(plat::HANDLE hDevice, std::uint32_t asyncChannel, bool frameFlag,
                         const CanFrameFields& frame) {
  DEV_TRACE(DevHandleTrace, "DevCanWrite", hDevice);
  return access().canWrite(hDevice, asyncChannel, frameFlag, frame);
}

std::int32_t DevCloseDmaUart(plat::HANDLE hDevice) {
  DEV_TRACE(DevHandleTrace, "DevCloseDmaUart", hDevice);
  return ApiSuccess;
}

std::int32_t DevSetAsyncPollTime(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t milliseconds) {
  return access().setAsyncPollTime(hDevice, asyncChannel, milliseconds);
}

std::int32_t _async_read(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t* firstFrame,
                         std::uint32_t* frameCount, std::uint32_t maxFrames) {
  DEV_TRACE(DevHandleTrace, "_async_read", hDevice);
  // Local outputs keep the caller's variables untouched when the read fails, and let either
  // pointer be null.
  std::uint32_t first = 0, count = 0;
  std::int32_t result = access().asyncRead(hDevice, asyncChannel, &first, &count);
  if (result == ApiSuccess) {
    // 0 means no limit: of 10 frames, maxFrames 4 reports 4 and maxFrames 0 reports 10. The table
    // entry is not told of the limit; the cut is made to the reported count alone.
    if (maxFrames != 0 && maxFrames < count) count = maxFrames;
    if (firstFrame) *firstFrame = first;
    if (frameCount) *frameCount = count;
  }
  return result;
}

std::int32_t _async_set_free_sample_count(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t frames) {
  DEV_TRACE(DevHandleTrace, "_async_set_free_sample_count", hDevice);
  return access().asyncSetFreeSampleCount(hDevice, asyncChannel, frames);
}

std::int32_t devInitTxBuffer(plat::HANDLE hDevice, int nChannelNo, const CanFrameMemory& memory) {
  DEV_TRACE(DevHandleTrace, "devInitTxBuffer", hDevice);
  return access().initTxBuffer(hDevice, nChannelNo, memory);
}

// The transmit calls from here on name a channel by nChannelNo alone, without an engine index, and
// open no trace scope here.
std::int32_t DevCanTxStart(plat::HANDLE hDevice, int nChannelNo) { return access().canTxStart(hDevice, nChannelNo); }

std::int32_t DevCanTxStop(plat::HANDLE hDevice, int nChannelNo) { return access().canTxStop(hDevice, nChannelNo); }

std::int32_t DevCanTxCommitFrames(plat::HANDLE hDevice, int nChannelNo, std::uint32_t frames) {
  return access().canTxCommitFrames(hDevice, nChannelNo, frames);
}

std::int32_t DevCanTxGetFramesBuffAvail(plat::HANDLE hDevice, int nChannelNo, std::uint32_t* frames) {
  // A null pointer is refused before the table is asked, and the output starts at 0, so an entry
  // that fails without writing does not leave an old count to be taken for free room.
  if (!frames) return ApiNullParam;
  *frames = 0;
  return access().canTxGetFramesBuffAvail(hDevice, nChannelNo, frames);
}

std::int32_t DevCanTxGetWritePtr(plat::HANDLE hDevice, int nChannelNo, std::uint64_t* address) {
  // Same order as for the frame count: after a failure the address is 0 unless the table entry
  // wrote it.
  if (!address) return ApiNullParam;
  *address = 0;
  return access().canTxGetWritePtr(hDevice, nChannelNo, address);
}
