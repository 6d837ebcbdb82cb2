/*
 * Stands up board 0 so that ring commands can run through the numeric switch as they do in the
 * library. SetUp installs the switch's rows, points the background seams at recorders, gives both
 * rings their block limits and the board a legacy data path, and only then makes the back ends.
 * Tests go on from there in a fixed order: describeRings, buildRings, startAcquisition, where
 * buildRings already includes the describing step. The board records and the switch's rows are
 * global, so TearDown puts back what was changed.
 */
#include "ring_fixture.h"

#include <fmt/core.h>

#include "AcqBuffer.h"
#include "ApiErrorCodes.h"
#include "BoardCommandNumericRows.h"
#include "BoardDocuments.h"
#include "KorvaBackends.h"
#include "NumericDispatch.h"
#include "NumericTableBuilder.h"
#include "PropBoard.h"
#include "RingCommands.h"
#include "RingNumericRows.h"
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

}  // namespace

void RingFixture::SetUp() {
  BoardCommandsFixture::SetUp();
  // The rows of the numeric switch, as the library installs them.
  korva_dispatch::installNumericRows({&registerBoardCommandNumericRows, &registerRingNumericRows});
  namespace s = korva_seams;
  s::backgroundAcquisitionError.refill([this](int board, int code) {
    background.push_back(fmt::format("error({},{})", board, code));
    return 0;
  });
  // hookResult is read at each call, so a test can change the answer after SetUp has run.
  s::freeSamplesHook.refill([this](int board, int32_t count, bool lockHeld) {
    background.push_back(fmt::format("hook({},{},{})", board, count, lockHeld));
    return hookResult;
  });
  auto model = std::make_shared<Prop::Board>(0);
  const std::string max = std::to_string(kBlockCountMax);
  // Block settings outside these limits are refused with ERR_SET_VALUE, so both ring sections need
  // them before describeRings can set a size or count.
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
  korva_dispatch::installNumericRows({});
  // g_boardProps outlives the fixture; a flag or sample rate left here would change the
  // not-assigned answers and the pending counter of the next test.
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
  // A failed ASSERT leaves only the function it stands in, so without this wrapper the build would
  // go on with rings that were not described.
  ASSERT_NO_FATAL_FAILURE(describeRings(scanSize, blockSize, blockCount));
  g_boardProps[0].AcqProp.syncDmaEnabled = 1;
  ASSERT_EQ(set(0, 0x0042, 0), ERR_NONE);
}

void RingFixture::startAcquisition() {
  // The back end has to report the running state before the start command is sent, since running()
  // is checked right after it.
  startStop->state = 3;
  ASSERT_EQ(set(0, 0x0004, 0), ERR_NONE);
  ASSERT_TRUE(running());
}

RingFixture::Answer RingFixture::get32(std::uint32_t code) {
  // The preset -7 tells a command that wrote 0 from one that left its output alone.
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
  // The last argument says the API lock is not held, so a free sent this way runs no free-samples
  // hook.
  return InternalSetParam_i32(0, code, value, false);
}

}  // namespace ring_commands_test
