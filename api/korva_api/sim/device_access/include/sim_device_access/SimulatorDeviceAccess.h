// Device-access mode 0: the simulator's operations table over its device
// entries, which find the simulated board by its handle. The library's
// wiring installs it once with the system simulator's entries; until then
// the mode has no table (DevAccessTable.h).
#pragma once
#include <cstdint>
#include <memory>

#include "DevAccess.h"

// The simulator entries behind the table's operations.
class IfSimDeviceEntries {
 public:
  virtual ~IfSimDeviceEntries() = default;
  virtual std::int32_t SimDevDeviceOpen(int deviceNo) = 0;
  virtual std::int32_t SimDevDeviceClose(plat::HANDLE h) = 0;
  virtual std::int32_t SimDevAcqStart(plat::HANDLE h) = 0;
  virtual std::int32_t SimDevFinishAcqStop(plat::HANDLE h) = 0;
  virtual std::int32_t SimDevDmaOpen(plat::HANDLE h, int buffer) = 0;
  virtual std::int32_t SimDevDmaStart(plat::HANDLE h, int buffer) = 0;
  virtual std::int32_t SimDevDmaClose(plat::HANDLE h, int buffer) = 0;
  virtual std::int32_t SimDevDmaBufferInit(plat::HANDLE h, int buffer, std::uint64_t address, std::uint32_t scanSize,
                                           std::uint32_t blockSize, std::uint32_t blockCount) = 0;
  virtual std::int32_t SimDevDmaBufferGet(plat::HANDLE h, int buffer, std::uint64_t* address, std::uint32_t* scanSize,
                                          std::uint32_t* blockSize, std::uint32_t* blockCount) = 0;
  virtual std::int32_t SimDevGetAvailSampleCount(plat::HANDLE h, int buffer, std::uint32_t* count) = 0;
  virtual std::int32_t SimDevWaitAvailSampleCount(plat::HANDLE h, int buffer, std::uint32_t* count) = 0;
  virtual std::int32_t SimDevSetFreeSampleCount(plat::HANDLE h, int buffer, std::uint32_t count) = 0;
  virtual std::int32_t SimDevGetCurrentStartPos(plat::HANDLE h, int buffer, std::uint64_t* position) = 0;
  // The quiet answers of a ring by board index (DevQuietRing.h): the
  // answers of the three entries above when the simulator has them without
  // a lock or a clock read; false when the caller must always make the
  // entries' calls.
  virtual bool SimDevQuietRing(int board, int buffer, DevQuietRing& ring) noexcept {
    (void)board, (void)buffer, (void)ring;
    return false;
  }
  virtual std::int32_t SimDevGetBufferFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) = 0;
  virtual std::int32_t SimDevWaitBufferFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) = 0;
  virtual std::int32_t SimDevGetBufferCommitSamples(plat::HANDLE h, int buffer, std::uint32_t count) = 0;
  virtual std::int32_t SimDevGetBoardFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) = 0;
  virtual std::int32_t SimDevGetBoardMemSize(plat::HANDLE h, int buffer, std::uint32_t* size) = 0;
  virtual std::int32_t SimDevRegisterRead(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset,
                                          std::uint32_t* data) = 0;
  virtual std::int32_t SimDevRegisterWrite(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset,
                                           std::uint32_t data) = 0;
  virtual std::int32_t SimDevReadByteI2C(plat::HANDLE h, bool stop, std::uint8_t* byte) = 0;
  virtual std::int32_t SimDevWriteByteI2C(plat::HANDLE h, bool start, bool stop, std::uint8_t byte) = 0;
  virtual std::int32_t SimDevCanWrite(plat::HANDLE h, std::uint32_t asyncChannel, const CanTxFrame& frame) = 0;
  virtual std::int32_t SimDevAsyncOk(plat::HANDLE h) = 0;
  // The asynchronous engine `engine` of the board: engine 0 is its frame
  // engine; another engine that SimDevSetUartBackend named carries the
  // board's DMA-UART alone.
  virtual std::int32_t SimDevAsyncRead(plat::HANDLE h, std::uint32_t engine, std::uint32_t* firstFrame,
                                       std::uint32_t* frameCount) = 0;
  virtual std::int32_t SimDevAsyncSetFreeSampleCount(plat::HANDLE h, std::uint32_t engine, std::uint32_t frames) = 0;
  virtual std::int32_t SimDevInitDma(plat::HANDLE h, std::uint32_t engine, std::uint64_t address,
                                     std::uint32_t frameBytes, std::uint32_t frameCount) = 0;
  // Makes the engine the board's DMA-UART engine.
  virtual std::int32_t SimDevSetUartBackend(plat::HANDLE h, std::uint32_t engine) = 0;
  virtual std::int32_t SimDevInitTxBuffer(plat::HANDLE h, int channel, std::uint64_t address, std::uint32_t frameBytes,
                                          std::uint32_t frameCount) = 0;
  // Keeps the whole settings block, then configures the simulated channel.
  virtual std::int32_t SimDevSetPropPxiCan(plat::HANDLE h, int canChannel,
                                           const BOARD_CAN_CHANNEL_PROP_EX& settings) = 0;
  virtual std::int32_t SimDevConfigureCanChannel(plat::HANDLE h, int canChannel, std::uint8_t cnf1, std::uint8_t cnf2,
                                                 std::uint8_t cnf3, std::uint8_t flag1, std::uint32_t mode) = 0;
  virtual std::int32_t SimDevStartPxiCan(plat::HANDLE h, int canChannel) = 0;
  virtual std::int32_t SimDevStopPxiCan(plat::HANDLE h, int canChannel) = 0;
  virtual std::int32_t SimDevStartDmaUart(plat::HANDLE h, std::uint32_t asyncChannel) = 0;
  virtual std::int32_t SimDevCanTxCommitFrames(plat::HANDLE h, int channel, std::uint32_t frames) = 0;
  virtual std::int32_t SimDevCanTxGetFramesBuffAvail(plat::HANDLE h, int channel, std::uint32_t* frames) = 0;
  virtual std::int32_t SimDevCanTxGetWritePtr(plat::HANDLE h, int channel, std::uint64_t* address) = 0;
};

namespace sim {

// Installs the simulator's table for mode 0 over `entries`, which it keeps
// alive; null takes the table out again. Called while the library is wired
// or a test sets up, not while device operations run.
void installSimulatorDeviceAccess(std::shared_ptr<IfSimDeviceEntries> entries);

}  // namespace sim
