/*
 * Turns each device call's handle into a board index and forwards the call to the simulator
 * object. The lookup yields the system and the index together, and most entries unpack that pair
 * and make one call on the system. A handle that matches no record becomes index -1, which some
 * entries refuse themselves and others hand on for the simulator to answer. Entries that report a
 * 32-bit count or size mostly let the simulator write a local and copy it out, so the caller may
 * pass a null pointer. Two entries also read the board's feature counts from g_boardProps, and
 * these must rule out -1 first.
 */
#include "system_sim/SimDevEntries.h"

#include <algorithm>
#include <cstdint>

#include "system_sim/SimulatorSingleton.h"

namespace sim {

namespace {

// The entries unpack this by position as [system, board], so the order of the members matters. The
// board is -1 when no record holds the handle.
struct Target {
  KorvaSystemSim& system;
  std::int32_t board;
};

// Resolves the handle afresh on every call; nothing is cached, so a record whose handle changes is
// seen by the next entry.
Target target(plat::HANDLE h) {
  KorvaSystemSim& system = systemSimulator();
  return {system, findBoardIndexByHandle(h)};
}

// The local copy that goes out whatever the answer.
template <class Call>
std::int32_t copiedOut(std::uint32_t* out, Call&& call) {
  // Starts at 0, so a call that fails without writing its output gives the caller 0 and not a
  // stale value. The call itself receives a valid pointer even when the caller passed null.
  std::uint32_t local = 0;
  const std::int32_t result = call(&local);
  if (out) *out = local;
  return result;
}

// There is no range check here, so callers must have ruled out board -1 before they index the
// records.
const BOARD_FEATURE_COUNTS& countsOf(std::int32_t board) { return g_boardProps[board].FeatureInfo.Board; }

}  // namespace

// Returns the index of the record that holds the handle, or -1. A null handle has the value 0,
// skips the direct test, and matches the first record whose own handle is null, if there is one.
std::int32_t findBoardIndexByHandle(plat::HANDLE handle) {
  // The smaller of the two counts bounds both the direct test and the walk. With a board count of
  // 0 neither runs and the answer is -1 for any handle.
  const std::int32_t count = std::min<std::int32_t>(g_boardCount, kBoardPropCount);
  // A simulated board's handle is its index plus one (the enclosure set-up
  // gives it), so that record is asked first: a bring-up moves every byte
  // of a board's bus through here, and a walk of all records per byte
  // made the start grow faster than the number of boards. Any other handle
  // (none, an invalid one) is looked for in board order.
  const std::intptr_t value = reinterpret_cast<std::intptr_t>(handle);
  // The range test has to stand before the array access, because it keeps value - 1 within
  // 0..count-1. The stored handle then confirms the match: with 4 boards, a handle of value 2
  // reads record 1 and is accepted only if that record holds the same handle.
  if (value >= 1 && value <= count && g_boardProps[value - 1].hDevice == handle)
    return static_cast<std::int32_t>(value - 1);
  for (std::int32_t i = 0; i < count; ++i) {
    if (g_boardProps[i].hDevice == handle) return i;
  }
  return -1;
}

// Opening takes a device number and not a handle, so there is no lookup and the number goes on
// unchanged.
std::int32_t SimDevEntries::SimDevDeviceOpen(int deviceNo) { return systemSimulator().openDevice(deviceNo); }

std::int32_t SimDevEntries::SimDevDeviceClose(plat::HANDLE h) {
  auto [system, board] = target(h);
  return system.closeDevice(board);
}

// Starting takes two steps. A board whose preparation fails is not started, and the caller gets
// the preparation's own result code.
std::int32_t SimDevEntries::SimDevAcqStart(plat::HANDLE h) {
  auto [system, board] = target(h);
  if (board < 0) return ApiFailed;
  const std::int32_t prepared = system.prepareAcquisition(board);
  if (prepared != ApiSuccess) return prepared;
  return system.startAcquisition(board);
}

std::int32_t SimDevEntries::SimDevFinishAcqStop(plat::HANDLE h) {
  auto [system, board] = target(h);
  return board < 0 ? ApiFailed : system.stopAcquisition(board);
}

std::int32_t SimDevEntries::SimDevDmaOpen(plat::HANDLE h, int buffer) {
  auto [system, board] = target(h);
  return system.dmaOpen(board, buffer);
}

std::int32_t SimDevEntries::SimDevDmaStart(plat::HANDLE h, int buffer) {
  auto [system, board] = target(h);
  return system.dmaStart(board, buffer);
}

std::int32_t SimDevEntries::SimDevDmaClose(plat::HANDLE h, int buffer) {
  auto [system, board] = target(h);
  return system.dmaClose(board, buffer);
}

// The address arrives as an integer and the simulator fills the memory behind it, so that memory
// must outlive the acquisition. The simulator's tests allocate scanSize * blockSize * blockCount
// bytes: 16-byte scans, 4 per block and 4 blocks make 256.
std::int32_t SimDevEntries::SimDevDmaBufferInit(plat::HANDLE h, int buffer, std::uint64_t address,
                                                std::uint32_t scanSize, std::uint32_t blockSize,
                                                std::uint32_t blockCount) {
  auto [system, board] = target(h);
  return system.initDmaBuffer(board, buffer, address, scanSize, blockSize, blockCount);
}

// The four output pointers go straight to the simulator without a local in between, unlike in the
// sample count entries.
std::int32_t SimDevEntries::SimDevDmaBufferGet(plat::HANDLE h, int buffer, std::uint64_t* address,
                                               std::uint32_t* scanSize, std::uint32_t* blockSize,
                                               std::uint32_t* blockCount) {
  auto [system, board] = target(h);
  return system.getDmaBuffer(board, buffer, address, scanSize, blockSize, blockCount);
}

std::int32_t SimDevEntries::SimDevGetAvailSampleCount(plat::HANDLE h, int buffer, std::uint32_t* count) {
  auto [system, board] = target(h);
  // The init-captures name system and board explicitly because C++17 does not let a lambda capture
  // structured bindings by themselves. The system is taken by reference and the index by copy.
  return copiedOut(count, [&, &system = system, board = board](std::uint32_t* local) {
    return system.availableSamples(board, buffer, local);
  });
}

std::int32_t SimDevEntries::SimDevWaitAvailSampleCount(plat::HANDLE h, int buffer, std::uint32_t* count) {
  auto [system, board] = target(h);
  // An unknown handle is answered before the wait is entered, with a count of 0.
  if (board < 0) {
    if (count) *count = 0;
    return ApiFailed;
  }
  return copiedOut(count, [&, &system = system, board = board](std::uint32_t* local) {
    return system.waitAvailableSamples(board, buffer, local);
  });
}

std::int32_t SimDevEntries::SimDevSetFreeSampleCount(plat::HANDLE h, int buffer, std::uint32_t count) {
  auto [system, board] = target(h);
  return system.freeSamples(board, buffer, count);
}

// Buffer 0 reports where the input ring is read and buffer 1 where the output ring is written. The
// position has 64 bits, so the 32-bit copy helper does not fit and its steps are repeated here.
std::int32_t SimDevEntries::SimDevGetCurrentStartPos(plat::HANDLE h, int buffer, std::uint64_t* position) {
  auto [system, board] = target(h);
  // For other buffer numbers the call succeeds but leaves the caller's position as it was.
  if (buffer != 0 && buffer != 1) return ApiSuccess;
  std::uint64_t local = 0;
  const std::int32_t result =
      buffer == 0 ? system.inputReadPosition(board, 0, &local) : system.outputWritePosition(board, 1, &local);
  if (position) *position = local;
  return result;
}

// By the board's record index, which is the simulated board's index (the
// entries above find it from the record's handle); without a simulator
// there is no quiet answer.
bool SimDevEntries::SimDevQuietRing(int board, int buffer, DevQuietRing& ring) noexcept {
  // The function is noexcept, so an exception that left it would end the program. Fetching the
  // simulator stands inside the try for that reason, and a failure there reads as "no quiet ring".
  try {
    return systemSimulator().quietRing(board, buffer, ring);
  } catch (...) {
    return false;
  }
}

std::int32_t SimDevEntries::SimDevGetBufferFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) {
  auto [system, board] = target(h);
  return copiedOut(free, [&, &system = system, board = board](std::uint32_t* local) {
    return system.bufferFreeSpace(board, buffer, local);
  });
}

std::int32_t SimDevEntries::SimDevWaitBufferFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) {
  auto [system, board] = target(h);
  return copiedOut(free, [&, &system = system, board = board](std::uint32_t* local) {
    return system.waitBufferFreeSpace(board, buffer, local);
  });
}

// Samples are committed for buffer 1 alone. With another buffer number the call succeeds without
// effect, even when the handle is unknown.
std::int32_t SimDevEntries::SimDevGetBufferCommitSamples(plat::HANDLE h, int buffer, std::uint32_t count) {
  auto [system, board] = target(h);
  return buffer == 1 ? system.commitOutputSamples(board, buffer, count) : ApiSuccess;
}

std::int32_t SimDevEntries::SimDevGetBoardFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) {
  auto [system, board] = target(h);
  // This return comes before the copy helper, so for other buffers the caller's value is not even
  // zeroed. The simulator's call takes no buffer number; the parameter serves only as this filter.
  if (buffer != 1) return ApiSuccess;
  return copiedOut(free, [&, &system = system, board = board](std::uint32_t* local) {
    return system.boardMemoryFree(board, local);
  });
}

std::int32_t SimDevEntries::SimDevGetBoardMemSize(plat::HANDLE h, int buffer, std::uint32_t* size) {
  auto [system, board] = target(h);
  if (buffer != 1) return ApiSuccess;
  return copiedOut(size, [&, &system = system, board = board](std::uint32_t* local) {
    return system.boardMemorySize(board, local);
  });
}

std::int32_t SimDevEntries::SimDevRegisterRead(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset,
                                               std::uint32_t* data) {
  auto [system, board] = target(h);
  return copiedOut(data, [&, &system = system, board = board](std::uint32_t* local) {
    return system.readRegister(board, bar, offset, local);
  });
}

std::int32_t SimDevEntries::SimDevRegisterWrite(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset,
                                                std::uint32_t data) {
  auto [system, board] = target(h);
  return system.writeRegister(board, bar, offset, data);
}

std::int32_t SimDevEntries::SimDevReadByteI2C(plat::HANDLE h, bool stop, std::uint8_t* byte) {
  auto [system, board] = target(h);
  std::uint8_t local = 0;
  // The entry has no start parameter, so a fixed false goes in ahead of the stop flag.
  const std::int32_t result = system.i2cReadByte(board, false, stop, &local);
  // Unlike the entries that use the copy helper, a failed read leaves the caller's byte untouched.
  if (result == ApiSuccess && byte) *byte = local;
  return result;
}

std::int32_t SimDevEntries::SimDevWriteByteI2C(plat::HANDLE h, bool start, bool stop, std::uint8_t byte) {
  auto [system, board] = target(h);
  return system.i2cWriteByte(board, start, stop, byte);
}

std::int32_t SimDevEntries::SimDevCanWrite(plat::HANDLE h, std::uint32_t, const CanTxFrame& frame) {
  auto [system, board] = target(h);
  // This test must come before the feature counts are read, since they are indexed with the board.
  if (board < 0) return ApiFailed;
  if (countsOf(board).MaxChannelCountCAN == 0) return ApiSuccess;  // the frame goes nowhere
  return system.writeCANFrame(board, frame);
}

std::int32_t SimDevEntries::SimDevAsyncOk(plat::HANDLE h) {
  auto [system, board] = target(h);
  return system.checkBoard(board);
}

std::int32_t SimDevEntries::SimDevAsyncRead(plat::HANDLE h, std::uint32_t engine, std::uint32_t* firstFrame,
                                            std::uint32_t* frameCount) {
  auto [system, board] = target(h);
  // Both outputs are cleared before anything can return, so the early exits below report an empty
  // range of frames.
  if (firstFrame) *firstFrame = 0;
  if (frameCount) *frameCount = 0;
  if (board < 0) return ApiFailed;
  const BOARD_FEATURE_COUNTS& counts = countsOf(board);
  // A board without CAN, CAN FD and UART channels has no frames to offer. It answers success with
  // 0 frames and the simulator is not asked.
  if (counts.MaxChannelCountCAN == 0 && counts.MaxChannelCountCANFD == 0 && counts.MaxChannelCountUART == 0)
    return ApiSuccess;
  // The simulator's call also delivers an overflow value, which this entry has no parameter to
  // pass on.
  std::uint32_t start = 0, count = 0, overflow = 0;
  const std::int32_t result = system.readAsyncFrames(board, engine, &start, &count, &overflow);
  if (firstFrame) *firstFrame = start;
  if (frameCount) *frameCount = count;
  return result;
}

std::int32_t SimDevEntries::SimDevAsyncSetFreeSampleCount(plat::HANDLE h, std::uint32_t engine, std::uint32_t frames) {
  auto [system, board] = target(h);
  if (board < 0) return ApiFailed;
  // The classic CAN reader frees what it read like every other reader: a
  // ring whose read position never moved would offer the same frames
  // again and lose the rest.
  return system.freeAsyncFrames(board, engine, frames);
}

std::int32_t SimDevEntries::SimDevInitDma(plat::HANDLE h, std::uint32_t engine, std::uint64_t address,
                                          std::uint32_t frameBytes, std::uint32_t frameCount) {
  auto [system, board] = target(h);
  return system.initAsyncFrameMemory(board, engine, address, frameBytes, frameCount);
}

std::int32_t SimDevEntries::SimDevSetUartBackend(plat::HANDLE h, std::uint32_t engine) {
  // The driver takes the selection on every device; a board without
  // message channels has no engine to change.
  auto [system, board] = target(h);
  system.setUartEngine(board, engine);
  return ApiSuccess;
}

std::int32_t SimDevEntries::SimDevInitTxBuffer(plat::HANDLE h, int channel, std::uint64_t address,
                                               std::uint32_t frameBytes, std::uint32_t frameCount) {
  auto [system, board] = target(h);
  return system.initTxBuffer(board, channel, address, frameBytes, frameCount);
}

std::int32_t SimDevEntries::SimDevSetPropPxiCan(plat::HANDLE h, int canChannel,
                                                const BOARD_CAN_CHANNEL_PROP_EX& settings) {
  auto [system, board] = target(h);
  return system.setCANChannelProperty(board, canChannel, settings);
}

std::int32_t SimDevEntries::SimDevConfigureCanChannel(plat::HANDLE h, int canChannel, std::uint8_t cnf1,
                                                      std::uint8_t cnf2, std::uint8_t cnf3, std::uint8_t flag1,
                                                      std::uint32_t mode) {
  auto [system, board] = target(h);
  UartChannelRecord record;
  record.config[0] = cnf1;
  record.config[1] = cnf2;
  record.config[2] = cnf3;
  // Any non-zero flag becomes 1, so 0x20 and 1 give the same record.
  record.flag = flag1 != 0 ? 1 : 0;
  record.mode = mode;
  // Configuring hands over a record marked as not started; starting is a separate entry.
  record.started = 0;
  return system.setUartChannelRecord(board, canChannel, record);
}

std::int32_t SimDevEntries::SimDevStartPxiCan(plat::HANDLE h, int canChannel) {
  auto [system, board] = target(h);
  return system.startCANChannel(board, canChannel);
}

std::int32_t SimDevEntries::SimDevStopPxiCan(plat::HANDLE h, int canChannel) {
  auto [system, board] = target(h);
  return system.stopCANChannel(board, canChannel);
}

std::int32_t SimDevEntries::SimDevStartDmaUart(plat::HANDLE h, std::uint32_t asyncChannel) {
  auto [system, board] = target(h);
  // The simulator takes a signed channel number, so a value above 2147483647 would arrive there as
  // a negative one.
  return system.startDmaUart(board, static_cast<std::int32_t>(asyncChannel));
}

std::int32_t SimDevEntries::SimDevCanTxCommitFrames(plat::HANDLE h, int channel, std::uint32_t frames) {
  auto [system, board] = target(h);
  return system.commitTxFrames(board, channel, frames);
}

std::int32_t SimDevEntries::SimDevCanTxGetFramesBuffAvail(plat::HANDLE h, int channel, std::uint32_t* frames) {
  auto [system, board] = target(h);
  return system.txFramesAvailable(board, channel, frames);
}

std::int32_t SimDevEntries::SimDevCanTxGetWritePtr(plat::HANDLE h, int channel, std::uint64_t* address) {
  auto [system, board] = target(h);
  return system.txWritePosition(board, channel, address);
}

}  // namespace sim
