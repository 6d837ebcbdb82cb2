#include "board_commands_fixture.h"

#include <fmt/core.h>

#include "AcqBuffer.h"
#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "BoardRegisters.h"
#include "BoardRings.h"
#include "KorvaBackends.h"
#include "NumericDispatch.h"
#include "board_commands_wiring.h"
#include "korva_core/ApiLocks.h"
#include "korva_core/BoardGates.h"
#include "korva_core/Seams.h"

namespace board_commands_test {

int nextResult(std::deque<int>& script) {
  if (script.empty()) return 0;
  const int result = script.front();
  script.pop_front();
  return result;
}

int RecordingStartStop::startAcquisition(int board) {
  calls_.push_back(fmt::format("start({})", board));
  return nextResult(startResults);
}

int RecordingStartStop::stopAcquisition(int board) {
  calls_.push_back(fmt::format("stop({})", board));
  if (duringStop) duringStop();
  return nextResult(stopResults);
}

int RecordingStartStop::getAcqState(int) { return state; }

void BoardCommandsFixture::SetUp() {
  BoardFixture::SetUp();
  // The numeric switch's board access and the acquisition commands; the
  // doubles below replace what the tests watch.
  wireBoardAccess();
  wireAcquisitionCommands();
  namespace s = korva_seams;
  releaseBoardMgr();
  createBoardMgr();
  makeBoards(1);
  // The CAN proxy the life cycle gives a board when it binds its back ends.
  backends(0).setCANBackendProxy(canProxy);
  g_boardCount = 1;
  g_boardProps[0].DeviceIndex = 0;
  ASSERT_TRUE(RtOpen(0));
  makeBackends();

  // Every pass and channel update records itself with its arguments.
  const auto record = [this](const char* name) {
    return [this, name](int b, int32_t value) {
      calls.push_back(fmt::format("{}({},{:#x})", name, b, value));
      return nextResult(passResults[name]);
    };
  };
  const auto recordBoard = [this](const char* name) {
    return [this, name](int b) {
      calls.push_back(fmt::format("{}({})", name, b));
      return nextResult(passResults[name]);
    };
  };
  for (auto [seam, name] : {std::pair{&s::ParamUpdateChannelAI, "AI"},
                            {&s::ParamUpdateChannelARef, "ARef"},
                            {&s::ParamUpdateChannelCNT, "CNT"},
                            {&s::paramUpdateChannelDI, "DI"},
                            {&s::ParamUpdateChannelBdCNT, "BdCNT"},
                            {&s::ParamUpdateChannelUART, "UART"},
                            {&s::ParamUpdateAOPattern, "AOPattern"}})
    seam->fill(record(name));
  for (auto [seam, name] : {std::pair{&s::signalRoutingUpdateGroup, "routingGroup"},
                            {&s::signalRoutingUpdateSignal, "routingSignal"},
                            {&s::ParamUpdateChannelCAN, "CAN"},
                            {&s::ParamUpdateChannelCANFD, "CANFD"},
                            {&s::SetCalData, "calData"}})
    seam->refill(record(name));
  for (auto [seam, name] : {std::pair{&s::signalRoutingBoardTypeHook, "routingHook"},
                            {&s::ParamUpdateAcqExtFilter, "extFilter"},
                            {&s::updateClockPath, "clockPath"},
                            {&s::ParamUpdateAcqAdcCon, "adcControl"},
                            {&s::SetThresholdTriggerALLDAC, "thresholdDacs"}})
    seam->refill(recordBoard(name));
  // The board was made without the API lock: what the polls kept of the
  // last test's board is stale. The calls without the lock may read it, as
  // after the driver's start.
  korva_api::apiMutex().markChange();
  korva_api::openAllBoards();
}

void BoardCommandsFixture::TearDown() {
  korva_dma::devCloseDma(0);
  rings(0).setDmaBuffers({});
  g_boardProps[0].AcqRunning = false;
  RtClose(0);
  korva_dispatch::installNumericRows({});  // the seams go with the board fixture
  apiConfigState().forceUpdateAcquisition.fill(false);
  korva_api::retireAllBoards();
  BoardFixture::TearDown();
  korva_api::apiMutex().markChange();
}

void BoardCommandsFixture::makeBackends(bool withStartStop) {
  if (withStartStop) {
    backendFactories().startStopAcq.setDefault([this](int) { return startStop; });
  } else {
    backendFactories().startStopAcq.clear();
  }
  backends(0).getBackends()->createAll(0);
}

void BoardCommandsFixture::makeScanRings(std::int32_t size0, std::int32_t size1) {
  identity(0).setArchetype(16);  // an analog-output board: both rings carry scans
  for (int ring : {0, 1}) {
    const std::int32_t size = ring == 0 ? size0 : size1;
    rings(0).setScanDescriptor(ring, size != 0 ? std::make_shared<korva_test::FakeScanDescriptor>(size) : nullptr);
  }
  std::vector<std::shared_ptr<IfAcqBuffer>> buffers{std::make_shared<AcqBuffer>(), std::make_shared<AcqBuffer>()};
  for (const auto& ring : buffers) {
    ring->setBlockSize(4);
    ring->setBlockCount(8);
  }
  rings(0).setDmaBuffers(buffers);
}

int BoardCommandsFixture::set(int board, uint32_t code, int32_t value) {
  // Under the API lock, as the export frame holds it for such a call.
  std::lock_guard lock(korva_api::apiMutex());
  return InternalSetParam_i32(board, code, value, true);
}

int32_t BoardCommandsFixture::getNumber(uint32_t code) {
  int32_t value = -7;
  EXPECT_EQ(InternalGetParam_i32(0, code, &value), ERR_NONE);
  return value;
}

}  // namespace board_commands_test
