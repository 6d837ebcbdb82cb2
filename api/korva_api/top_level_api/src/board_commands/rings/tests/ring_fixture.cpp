#include "ring_fixture.h"

#include <fmt/core.h>

#include "AcqBuffer.h"
#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "KorvaBackends.h"
#include "NumericDispatch.h"
#include "PropBoard.h"
#include "RingCommands.h"
#include "korva_core/Seams.h"

namespace ring_commands_test {
namespace {

constexpr const char* kLegacyDataPath = R"(<BoardProperties><BoardSetup><BaseBoard>
  <Updater><AcqDataPathType> acqdatapath_LEGACY </AcqDataPathType></Updater>
</BaseBoard></BoardSetup></BoardProperties>)";

void allowRange(Prop::PropertyMap& ring, const char* name, const char* min, const char* max) {
  ring.getOrCreate(name).attributes.set("ProgMin", Prop::ValueVariant(min));
  ring.getOrCreate(name).attributes.set("ProgMax", Prop::ValueVariant(max));
}

// Its 64-bit rows hand out signed values; the handlers write the
// addresses and counts unsigned.
// The ring commands of the numeric switch, as the library fills them.
void wireRingCommands() {
  namespace s = korva_seams;
  using Out64 = int (*)(int, int, uint64_t*);
  const auto unsigned64 = [](Out64 handler) {
    return [handler](int board, int ring, int64_t* value) {
      return handler(board, ring, reinterpret_cast<uint64_t*>(value));
    };
  };
  s::CmdGetBufferBlockSize.refill(&CmdGetBufferBlockSize);
  s::CmdGetBufferBlockCount.refill(&CmdGetBufferBlockCount);
  s::CmdSetBufferBlockSize.refill(&CmdSetBufferBlockSize);
  s::CmdSetBufferBlockCount.refill(&CmdSetBufferBlockCount);
  s::CmdGetBufferStartPointer.refill(unsigned64(&CmdGetBufferStartPointer));
  s::CmdGetBufferEndPointer.refill(unsigned64(&CmdGetBufferEndPointer));
  s::CmdGetBufferTotalMemSize.refill(&CmdGetBufferTotalMemSize);
  s::CmdGetBufferOneScanSize.refill(&CmdGetBufferOneScanSize);
  s::CmdGetBufferOneBlockSize.refill(
      [](int board, uint32_t, int32_t* value) { return CmdGetBufferOneBlockSize(board, value); });
  s::CmdGetBufferActSamplePos.refill(unsigned64(&CmdGetBufferActSamplePos));
  s::CmdGetNumAvailableSamples.refill(&CmdGetNumAvailableSamples);
  s::CmdWaitNumAvailableSamples.refill(&CmdWaitNumAvailableSamples);
  s::CmdSetFreeSamples.refill(&CmdSetFreeSamples);
  s::CmdSetBufferCommitSamples.refill(&CmdSetBufferCommitSamples);
  s::CmdGetBufferAvailFreeMem.refill(&CmdGetBufferAvailFreeMem);
  s::CmdGetBufferWaitAvailFreeMem.refill(&CmdGetBufferWaitAvailFreeMem);
  s::CmdGetBufferBoardMemSize.refill(&CmdGetBufferBoardMemSize);
  s::CmdGetBufferFreeBoardMemSize.refill(&CmdGetBufferFreeBoardMemSize);
  s::CmdGetBufferNumSamplesInBoardMem.refill(&CmdGetBufferNumSamplesInBoardMem);
  s::CmdGetBufferCurSampleCount.refill(&CmdGetBufferCurSampleCount);
  s::CmdGetBufferCurSampleCount64.refill(unsigned64(&CmdGetBufferCurSampleCount64));
  s::CmdGetActSampleValueCount.refill(&CmdGetActSampleValueCount);
  s::CmdGetActSampleValuePointer.refill(
      [](int board, int64_t* value) { return CmdGetActSampleValuePointer(board, reinterpret_cast<uint64_t*>(value)); });
  s::CmdGetNewSampleCallbackPointer.refill([](int board, int64_t* value) {
    return CmdGetNewSampleCallbackPointer(board, reinterpret_cast<uint64_t*>(value));
  });
  s::CmdGetNewSampleCallbackContext.refill([](int board, int64_t* value) {
    return CmdGetNewSampleCallbackContext(board, reinterpret_cast<uint64_t*>(value));
  });
  s::CmdSetNewSampleCallbackPointer.refill(
      [](int board, int64_t value) { return CmdSetNewSampleCallbackPointer(board, static_cast<uint64_t>(value)); });
  s::CmdSetNewSampleCallbackContext.refill(
      [](int board, int64_t value) { return CmdSetNewSampleCallbackContext(board, static_cast<uint64_t>(value)); });
}

}  // namespace

void RingFixture::SetUp() {
  BoardCommandsFixture::SetUp();
  wireRingCommands();
  namespace s = korva_seams;
  s::backgroundAcquisitionError.refill([this](int board, int code) {
    background.push_back(fmt::format("error({},{})", board, code));
    return 0;
  });
  s::freeSamplesHook.refill([this](int board, int32_t count, bool lockHeld) {
    background.push_back(fmt::format("hook({},{},{})", board, count, lockHeld));
    return hookResult;
  });
  auto model = std::make_shared<Prop::Board>(0);
  const std::string max = std::to_string(kBlockCountMax);
  for (const char* section : {"DMABuffer0", "DMABuffer1"}) {
    Prop::PropertyMap& ring = model->sections[section].properties;
    allowRange(ring, "BlockSize", "1", "4096");
    allowRange(ring, "BlockCount", "2", max.c_str());
  }
  documents(0).setPropBoard(model);
  auto document = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(document->load_string(kLegacyDataPath));
  documents(0).setPropertiesXML(document);
  backendFactories().acqPath.registerType("AcqDataPath_Legacy",
                                          [](int) { return std::make_shared<korva_test::FakeAcqPath>(0); });
  makeBackends();
}

void RingFixture::TearDown() {
  g_boardProps[0].AcqProp.syncDmaEnabled = 0;
  g_boardProps[0].SampleRateInfo[0] = {};
  BoardCommandsFixture::TearDown();
}

void RingFixture::describeRings(std::int32_t scanSize, std::int32_t blockSize, std::int32_t blockCount) {
  makeScanRings(scanSize, scanSize);
  ASSERT_EQ(set(0, 0x0102, blockSize), ERR_NONE);
  ASSERT_EQ(set(0, 0x0107, blockCount), ERR_NONE);
  ASSERT_EQ(set(0, 0x0620, blockSize), ERR_NONE);
  ASSERT_EQ(set(0, 0x0621, blockCount), ERR_NONE);
}

void RingFixture::buildRings(std::int32_t scanSize, std::int32_t blockSize, std::int32_t blockCount) {
  ASSERT_NO_FATAL_FAILURE(describeRings(scanSize, blockSize, blockCount));
  g_boardProps[0].AcqProp.syncDmaEnabled = 1;
  ASSERT_EQ(set(0, 0x0042, 0), ERR_NONE);
}

void RingFixture::startAcquisition() {
  startStop->state = 3;
  ASSERT_EQ(set(0, 0x0004, 0), ERR_NONE);
  ASSERT_TRUE(running());
}

RingFixture::Answer RingFixture::get32(std::uint32_t code) {
  Answer answer{0, -7};
  answer.result = InternalGetParam_i32(0, code, &answer.value);
  return answer;
}

RingFixture::Answer64 RingFixture::get64(std::uint32_t code) {
  Answer64 answer{0, -7};
  answer.result = InternalGetParam_i64(0, code, &answer.value, false);
  return answer;
}

int RingFixture::setUnlocked(std::uint32_t code, std::int32_t value) {
  return InternalSetParam_i32(0, code, value, false);
}

}  // namespace ring_commands_test
