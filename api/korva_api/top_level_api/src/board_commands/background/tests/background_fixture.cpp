/*
 * Builds and takes down the boards for the measurement tests, and answers their ring commands from
 * scripts. A command code reaches a row set in registerRingDoubles, whose function finds the
 * board's FakeRing through g_rings; the available query and the free also log to g_calls and use
 * up one scripted answer per call. A free under the lock calls HandleFreeSamplesCallback, which is
 * how a test's consumer gets its scans. Both globals point into the running fixture, so the rows
 * work only between SetUp and TearDown.
 */
#include "background_fixture.h"

#include <fmt/core.h>

#include "AcqStartStop.h"
#include "BackgroundMeasurement.h"
#include "BoardAdapters.h"
#include "BoardRegisters.h"
#include "NumericTableBuilder.h"
#include "korva_core/Seams.h"

namespace background_test {

// Resizing may move the memory, so addresses taken from start() before this call no longer hold.
// shape(4, 6) gives 24 zero bytes with the oldest unread scan at index 0.
void FakeRing::shape(std::uint64_t scanCount, std::int32_t strideBytes) {
  stride = strideBytes;
  memory.assign(scanCount * static_cast<std::uint64_t>(strideBytes), 0);
  readScan = 0;
}

namespace {

// The fixture's ring doubles and call list, which the rows below answer
// from and write.
FakeRing* g_rings = nullptr;
CallList* g_calls = nullptr;
FakeRing& ringOf(int b) { return g_rings[b]; }

int available(int b, int, int32_t* value) {
  g_calls->push_back(fmt::format("avail({})", b));
  FakeRing& ring = ringOf(b);
  if (ring.available.empty()) return *value = 0;
  const auto [result, count] = ring.available.front();
  ring.available.pop_front();
  *value = count;
  return result;
}

// The hook runs before the scripted result is looked at, so a consumer has seen the scans even
// when the free then fails. A scripted failure hides the hook's answer and leaves the read
// position alone; after a good free the hook's answer is the result.
int freeSamples(int b, int, int32_t n, bool locked) {
  g_calls->push_back(fmt::format("free({},{})", b, n));
  const int hook = locked ? background::HandleFreeSamplesCallback(b, n, locked) : 0;
  FakeRing& ring = ringOf(b);
  int result = 0;
  if (!ring.freeResults.empty()) {
    result = ring.freeResults.front();
    ring.freeResults.pop_front();
  }
  if (result != 0) return result;
  // Wraps at the ring's end: with 4 scans, position 3 and n = 2 give scan 1. A ring that was not
  // shaped has 0 scans, and the check keeps the modulo from dividing by zero.
  if (ring.scans() > 0) ring.readScan = (ring.readScan + static_cast<std::uint64_t>(n)) % ring.scans();
  return hook;
}

int startPointer(int b, int, int64_t* value) {
  *value = static_cast<int64_t>(ringOf(b).start());
  return ringOf(b).startResult;
}

int totalSize(int b, int, int32_t* value) {
  *value = static_cast<int32_t>(ringOf(b).memory.size());
  return ringOf(b).sizeResult;
}

int endPointer(int b, int, int64_t* value) {
  *value = static_cast<int64_t>(ringOf(b).start() + ringOf(b).memory.size());
  return ringOf(b).endResult;
}

int position(int b, int, int64_t* value) {
  FakeRing& ring = ringOf(b);
  *value = static_cast<int64_t>(ring.start() + ring.readScan * static_cast<std::uint64_t>(ring.stride));
  return ring.positionResult;
}

// The rows of the ring commands the measurement reaches, over the doubles
// above, with the codes and flags the ring commands register, and the stop
// command, which ends a running measurement.
void registerRingDoubles(korva_dispatch::NumericTableBuilder& b) {
  namespace kd = korva_dispatch;
  using kd::Out64;
  b.set(0x0005, [](const kd::SetCall& a) { return CmdStopAcq(a.board); });
  for (uint16_t code : {0x0025, 0x0606, 0x0626}) b.get(code, &kd::getRing<&available, 0>, true);
  for (uint16_t code : {0x0027, 0x0608, 0x0628}) b.set(code, &kd::ringValueLocked<&freeSamples, 0>);
  for (uint16_t code : {0x0028, 0x0604, 0x0624}) b.get(code, &kd::getRing<&totalSize, 0>);
  for (uint16_t code : {0x0020, 0x0602, 0x0622}) b.get64(code, &kd::ring64<&startPointer, 0>, Out64::Temporary);
  for (uint16_t code : {0x0021, 0x0603, 0x0623}) b.get64(code, &kd::ring64<&endPointer, 0>, Out64::Temporary);
  for (uint16_t code : {0x0026, 0x0607, 0x060A, 0x0627, 0x062A}) {
    b.get64(code, &kd::ring64<&position, 0>, Out64::Temporary);
  }
}

}  // namespace

void BackgroundFixture::SetUp() {
  BoardFixture::SetUp();
  // The numeric switch's board checks; its rows are those of
  // registerRingDoubles.
  korva_seams::boardAccess.refill(
      [access = korva_dispatch::makeRecordBoardAccess()]() -> korva_dispatch::IfBoardAccess& { return *access; });
  korva_seams::backgroundAcquisitionStopped.refill(&background::acquisitionStopped);
  releaseBoardMgr();
  createBoardMgr();
  makeBoards(kBoards);
  g_boardCount = kBoards;
  for (int b = 0; b < kBoards; ++b) {
    g_boardProps[b].DeviceIndex = b;
    ASSERT_TRUE(RtOpen(b));
  }

  g_rings = rings;
  g_calls = &calls;
  korva_dispatch::installNumericRows({&registerRingDoubles});
}

void BackgroundFixture::TearDown() {
  for (int b = 0; b < kBoards; ++b) {
    BackgroundMeasurementState& record = state(b);
    record.setFreeSamplesCallback(nullptr);
    record.setCompletion(nullptr, nullptr);
    record.setAbnormalTermination(nullptr, nullptr);
    record.setDrainFailureTermination(nullptr);
    record.clearOtherBoards();
    record.setDataAcq(nullptr);
    record.setLastError(0);
    RtClose(b);
  }
  // The rows go first, because they read through the two pointers cleared next.
  korva_dispatch::installNumericRows({});
  g_rings = nullptr;
  g_calls = nullptr;
  BoardFixture::TearDown();
}

}  // namespace background_test
