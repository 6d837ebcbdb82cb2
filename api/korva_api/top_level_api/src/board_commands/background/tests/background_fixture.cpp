#include "background_fixture.h"

#include <fmt/core.h>

#include "AcqStartStop.h"
#include "BackgroundMeasurement.h"
#include "BoardAdapters.h"
#include "BoardRegisters.h"
#include "korva_core/Seams.h"

namespace background_test {

void FakeRing::shape(std::uint64_t scanCount, std::int32_t strideBytes) {
  stride = strideBytes;
  memory.assign(scanCount * static_cast<std::uint64_t>(strideBytes), 0);
  readScan = 0;
}

void BackgroundFixture::SetUp() {
  BoardFixture::SetUp();
  // The numeric switch's board checks and its stop command, which ends a
  // running measurement; the ring commands the measurement reaches are the
  // doubles below.
  korva_seams::boardAccess.refill([access = korva_dispatch::makeRecordBoardAccess()] { return access; });
  korva_seams::CmdStopAcq.refill([](int board, uint32_t, int32_t) { return CmdStopAcq(board); });
  korva_seams::backgroundAcquisitionStopped.refill(&background::acquisitionStopped);
  releaseBoardMgr();
  createBoardMgr();
  makeBoards(kBoards);
  g_boardCount = kBoards;
  for (int b = 0; b < kBoards; ++b) {
    g_boardProps[b].DeviceIndex = b;
    ASSERT_TRUE(RtOpen(b));
  }

  namespace s = korva_seams;
  const auto ringOf = [this](int b) -> FakeRing& { return rings[b]; };
  s::CmdGetNumAvailableSamples.refill([this, ringOf](int b, int, int32_t* value) {
    calls.push_back(fmt::format("avail({})", b));
    FakeRing& ring = ringOf(b);
    if (ring.available.empty()) return *value = 0;
    const auto [result, count] = ring.available.front();
    ring.available.pop_front();
    *value = count;
    return result;
  });
  s::CmdSetFreeSamples.refill([this, ringOf](int b, int, int32_t n, bool locked) {
    calls.push_back(fmt::format("free({},{})", b, n));
    const int hook = locked ? background::HandleFreeSamplesCallback(b, n, locked) : 0;
    FakeRing& ring = ringOf(b);
    int result = 0;
    if (!ring.freeResults.empty()) {
      result = ring.freeResults.front();
      ring.freeResults.pop_front();
    }
    if (result != 0) return result;
    if (ring.scans() > 0) ring.readScan = (ring.readScan + static_cast<std::uint64_t>(n)) % ring.scans();
    return hook;
  });
  s::CmdGetBufferStartPointer.refill([ringOf](int b, int, int64_t* value) {
    *value = static_cast<int64_t>(ringOf(b).start());
    return ringOf(b).startResult;
  });
  s::CmdGetBufferTotalMemSize.refill([ringOf](int b, int, int32_t* value) {
    *value = static_cast<int32_t>(ringOf(b).memory.size());
    return ringOf(b).sizeResult;
  });
  s::CmdGetBufferEndPointer.refill([ringOf](int b, int, int64_t* value) {
    *value = static_cast<int64_t>(ringOf(b).start() + ringOf(b).memory.size());
    return ringOf(b).endResult;
  });
  s::CmdGetBufferActSamplePos.refill([ringOf](int b, int, int64_t* value) {
    FakeRing& ring = ringOf(b);
    *value = static_cast<int64_t>(ring.start() + ring.readScan * static_cast<std::uint64_t>(ring.stride));
    return ring.positionResult;
  });
  s::terminateBoard.refill([this](int b, bool flag) {
    calls.push_back(fmt::format("terminate({}{})", b, flag ? ",all" : ""));
    return 0;
  });
}

void BackgroundFixture::TearDown() {
  for (int b = 0; b < kBoards; ++b) {
    BackgroundMeasurementState& record = state(b);
    record.setFreeSamplesCallback(nullptr);
    record.setCompletion(nullptr, nullptr);
    record.setAbnormalTermination(nullptr, nullptr);
    record.clearOtherBoards();
    record.setDataAcq(nullptr);
    record.setLastError(0);
    RtClose(b);
  }
  BoardFixture::TearDown();
}

}  // namespace background_test
