// The simulator entries of the device access layer: each turns the device
// handle into a board index and calls the system simulator singleton.
#pragma once
#include <cstdint>

#include "sim_device_access/SimulatorDeviceAccess.h"

namespace sim {

// The first record 0 .. g_boardCount-1 holding the handle; -1 for none.
std::int32_t findBoardIndexByHandle(plat::HANDLE handle);

// The class declares no data of its own, so the one instance that simulatorDeviceEntries hands out
// can serve the whole process; state lives in the board records and in the simulator. Because each
// method is marked override, a signature changed here but not in the interface stops the build.
class SimDevEntries final : public IfSimDeviceEntries {
 public:
  // Takes a device number instead of a handle, so the handle search does not apply to it.
  std::int32_t SimDevDeviceOpen(int deviceNo) override;
  std::int32_t SimDevDeviceClose(plat::HANDLE h) override;
  // An unknown handle is refused (513) by the start, stop and wait entries.
  std::int32_t SimDevAcqStart(plat::HANDLE h) override;
  std::int32_t SimDevFinishAcqStop(plat::HANDLE h) override;
  std::int32_t SimDevDmaOpen(plat::HANDLE h, int buffer) override;
  std::int32_t SimDevDmaStart(plat::HANDLE h, int buffer) override;
  std::int32_t SimDevDmaClose(plat::HANDLE h, int buffer) override;
  std::int32_t SimDevDmaBufferInit(plat::HANDLE h, int buffer, std::uint64_t address, std::uint32_t scanSize,
                                   std::uint32_t blockSize, std::uint32_t blockCount) override;
  // Four values come back through pointers: the ring's address, the scan size, the block size and
  // the block count. For the virtual board the simulator refuses a null pointer among them and
  // otherwise reports zeros.
  std::int32_t SimDevDmaBufferGet(plat::HANDLE h, int buffer, std::uint64_t* address, std::uint32_t* scanSize,
                                  std::uint32_t* blockSize, std::uint32_t* blockCount) override;
  std::int32_t SimDevGetAvailSampleCount(plat::HANDLE h, int buffer, std::uint32_t* count) override;
  std::int32_t SimDevWaitAvailSampleCount(plat::HANDLE h, int buffer, std::uint32_t* count) override;
  std::int32_t SimDevSetFreeSampleCount(plat::HANDLE h, int buffer, std::uint32_t count) override;
  // The simulator gives positions as host addresses held in 64-bit integers, so a caller turns the
  // value back into a pointer and does not use it as an index into the ring.
  std::int32_t SimDevGetCurrentStartPos(plat::HANDLE h, int buffer, std::uint64_t* position) override;
  // Takes the board index directly, so no handle has to be looked up. Being noexcept it can report
  // a refusal only by false, and the simulator's quietRing answers false for a buffer other than
  // 0.
  bool SimDevQuietRing(int board, int buffer, DevQuietRing& ring) noexcept override;
  std::int32_t SimDevGetBufferFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) override;
  std::int32_t SimDevWaitBufferFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) override;
  // The count is passed by value, so in spite of its name the call hands samples over and returns
  // nothing but its result code.
  std::int32_t SimDevGetBufferCommitSamples(plat::HANDLE h, int buffer, std::uint32_t count) override;
  std::int32_t SimDevGetBoardFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) override;
  std::int32_t SimDevGetBoardMemSize(plat::HANDLE h, int buffer, std::uint32_t* size) override;
  std::int32_t SimDevRegisterRead(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset,
                                  std::uint32_t* data) override;
  std::int32_t SimDevRegisterWrite(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset,
                                   std::uint32_t data) override;
  // There is no start flag here, although the simulator's i2cReadByte expects both a start and a
  // stop flag.
  std::int32_t SimDevReadByteI2C(plat::HANDLE h, bool stop, std::uint8_t* byte) override;
  std::int32_t SimDevWriteByteI2C(plat::HANDLE h, bool start, bool stop, std::uint8_t byte) override;
  std::int32_t SimDevCanWrite(plat::HANDLE h, std::uint32_t asyncChannel, const CanTxFrame& frame) override;
  std::int32_t SimDevAsyncOk(plat::HANDLE h) override;
  // The simulator's readAsyncFrames also reports an overflow, for which this signature has no
  // parameter.
  std::int32_t SimDevAsyncRead(plat::HANDLE h, std::uint32_t engine, std::uint32_t* firstFrame,
                               std::uint32_t* frameCount) override;
  std::int32_t SimDevAsyncSetFreeSampleCount(plat::HANDLE h, std::uint32_t engine, std::uint32_t frames) override;
  std::int32_t SimDevInitDma(plat::HANDLE h, std::uint32_t engine, std::uint64_t address, std::uint32_t frameBytes,
                             std::uint32_t frameCount) override;
  // The simulator's setUartEngine returns nothing, so the result of this entry cannot come from
  // that call.
  std::int32_t SimDevSetUartBackend(plat::HANDLE h, std::uint32_t engine) override;
  std::int32_t SimDevInitTxBuffer(plat::HANDLE h, int channel, std::uint64_t address, std::uint32_t frameBytes,
                                  std::uint32_t frameCount) override;
  std::int32_t SimDevSetPropPxiCan(plat::HANDLE h, int canChannel, const BOARD_CAN_CHANNEL_PROP_EX& settings) override;
  std::int32_t SimDevConfigureCanChannel(plat::HANDLE h, int canChannel, std::uint8_t cnf1, std::uint8_t cnf2,
                                         std::uint8_t cnf3, std::uint8_t flag1, std::uint32_t mode) override;
  std::int32_t SimDevStartPxiCan(plat::HANDLE h, int canChannel) override;
  std::int32_t SimDevStopPxiCan(plat::HANDLE h, int canChannel) override;
  // The channel is unsigned here but signed in the simulator's startDmaUart, which refuses
  // negative channels when it falls back to the UART block.
  std::int32_t SimDevStartDmaUart(plat::HANDLE h, std::uint32_t asyncChannel) override;
  std::int32_t SimDevCanTxCommitFrames(plat::HANDLE h, int channel, std::uint32_t frames) override;
  std::int32_t SimDevCanTxGetFramesBuffAvail(plat::HANDLE h, int channel, std::uint32_t* frames) override;
  std::int32_t SimDevCanTxGetWritePtr(plat::HANDLE h, int channel, std::uint64_t* address) override;
};

}  // namespace sim
