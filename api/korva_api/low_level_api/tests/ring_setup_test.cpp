// Ring set-up and release of a board against the driver model: order of
// the driver requests, page-aligned memory, geometry checks, the Bresk
// set-up and the DMA configuration strategies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLogSettings.h"
#include "BreskAccess.h"
#include "DmaConfig.h"
#include "KorvaBoard.h"
#include "PropBoard.h"
#include "board_fixture.h"

namespace korva_test {
namespace {

// Runs ring set-up and release against the recording driver model and compares the exact order of
// requests, the memory each ring holds and the returned codes. The fixture opens board 0 and
// registers a fake data path; describedBoard then gives the board its description, back ends, scan
// descriptors and rings that have a geometry but no memory yet. devInitDma takes that memory and
// opens the rings, and devCloseDma closes them. The padded, differently cased path name below must
// still find the factory registered as AcqDataPath_Legacy, since a board without a data path
// cannot set up its rings.
constexpr const char* kDescription = R"(<BoardProperties><BoardSetup><BaseBoard>
  <Updater><AcqDataPathType> acqdatapath_LEGACY </AcqDataPathType></Updater>
</BaseBoard></BoardSetup></BoardProperties>)";

// scanSize and pathResult are inputs to describedBoard and the path factory, so a test sets them
// before it calls describedBoard.
class RingSetupTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    makeBoards(1);
    // The lambda holds a pointer to this fixture and reads pathResult when a path is created, not
    // when the type is registered.
    backendFactories().acqPath.registerType("AcqDataPath_Legacy",
                                            [this](int) { return std::make_shared<FakeAcqPath>(pathResult); });
    ASSERT_EQ(DevDeviceOpen(0, "", g_boardProps[0]), ApiSuccess);
    g_boardCount = 1;
  }
  void TearDown() override {
    // The rings are closed while the device is still open, because closing them sends requests
    // through it. The buffers are dropped next and the device handle goes last.
    korva_dma::devCloseDma(0);
    board(0).setDmaBuffers({});
    DevDeviceClose(g_boardProps[0]);
    BoardFixture::TearDown();
  }

  // A described board with two library rings of the given geometry.
  KorvaBoard& describedBoard(int archetype, std::uint32_t blockSize, std::uint32_t blockCount) {
    KorvaBoard& b = board(0);
    auto document = std::make_shared<pugi::xml_document>();
    document->load_string(kDescription);
    b.setPropertiesXML(document);
    b.setArchetype(archetype);
    // The back ends are created after the description is in place, since the description names the
    // data path.
    b.getBackends()->createAll(0);
    // As the scan layouts give them: two descriptors for archetype 16, none
    // for 13, one for the other archetypes used here.
    if (archetype != 13) b.setScanDescriptor(0, std::make_shared<FakeScanDescriptor>(scanSize));
    if (archetype == 16) b.setScanDescriptor(1, std::make_shared<FakeScanDescriptor>(scanSize));
    // The rings start without memory, so a test can tell from a null address that the set-up
    // refused before allocating.
    std::vector<std::shared_ptr<IfAcqBuffer>> rings{std::make_shared<AcqBuffer>(), std::make_shared<AcqBuffer>()};
    for (auto& ring : rings) {
      ring->setBlockSize(blockSize);
      ring->setBlockCount(blockCount);
    }
    b.setDmaBuffers(rings);
    // Earlier requests are forgotten, so requestCodes shows just what the test itself causes.
    boards[0]->clearRequests();
    return b;
  }

  std::vector<std::uint32_t> requestCodes() const {
    std::vector<std::uint32_t> codes;
    for (const auto& request : boards[0]->requests()) codes.push_back(request.code);
    return codes;
  }

  // Bytes per scan. A ring needs scan size times block size times block count: 16 * 4 * 8 = 512
  // bytes with the usual test values.
  std::int32_t scanSize = 16;
  // Result the fake data path is built with; a value other than 0 makes the ring set-up stop and
  // return it.
  int pathResult = 0;
};

TEST_F(RingSetupTest, RingsAreHandedOverThenOpenedAndStartedInOrder) {
  KorvaBoard& b = describedBoard(16, 4, 8);  // two descriptors
  ASSERT_EQ(korva_dma::devInitDma(0), 0);
  // Both rings are handed over before the first one is opened; after that each ring is opened and
  // started before the next.
  EXPECT_EQ(requestCodes(),
            (std::vector<std::uint32_t>{KORVA_SYNC_DMA_BUFFER_INIT, KORVA_SYNC_DMA_BUFFER_INIT, KORVA_SYNC_DMA_ALLOC,
                                        KORVA_SYNC_DMA_START, KORVA_SYNC_DMA_ALLOC, KORVA_SYNC_DMA_START}));
  for (int ring = 0; ring < 2; ++ring) {
    SCOPED_TRACE(ring);
    auto buffer = b.getDmaBuffer(static_cast<std::size_t>(ring));
    EXPECT_EQ(buffer->size(), 16u * 4 * 8);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->address()) % 4096, 0u) << "page-aligned";
    EXPECT_TRUE(b.isDmaOpen(ring));
    EXPECT_TRUE(b.isAcqBufferActive(ring));
  }

  // The same geometry again: open rings are closed first and keep their
  // memory.
  void* kept = b.getDmaBuffer(0)->address();
  boards[0]->clearRequests();
  ASSERT_EQ(korva_dma::devInitDma(0), 0);
  auto codes = requestCodes();
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[0], KORVA_SYNC_DMA_PARTIAL_CLOSE);
  EXPECT_EQ(codes[1], KORVA_SYNC_DMA_PARTIAL_CLOSE);
  // The geometry still needs 512 bytes, so closing and reopening must not replace the memory.
  EXPECT_EQ(b.getDmaBuffer(0)->address(), kept);

  // A new geometry gets memory of its own size.
  korva_dma::devCloseDma(0);
  // Doubling the block count raises the need from 512 to 1024 bytes, so the old memory no longer
  // fits.
  b.getDmaBuffer(0)->setBlockCount(16);
  ASSERT_EQ(korva_dma::devInitDma(0), 0);
  EXPECT_EQ(b.getDmaBuffer(0)->size(), 16u * 4 * 16);

  // Release closes each open ring once.
  boards[0]->clearRequests();
  korva_dma::devCloseDma(0);
  // The second release finds no ring open and must send nothing, leaving two requests for two
  // rings instead of four.
  korva_dma::devCloseDma(0);
  EXPECT_EQ(requestCodes(), (std::vector<std::uint32_t>{KORVA_SYNC_DMA_PARTIAL_CLOSE, KORVA_SYNC_DMA_PARTIAL_CLOSE}));
  EXPECT_FALSE(b.isDmaOpen(0));
  EXPECT_FALSE(b.isDmaOpen(1));
}

TEST_F(RingSetupTest, ASetUpWhileTheBoardAcquiresKeepsTheRingsMemory) {
  KorvaBoard& b = describedBoard(16, 4, 8);
  ASSERT_EQ(korva_dma::devInitDma(0), 0);
  void* running = b.getDmaBuffer(0)->address();
  ASSERT_NE(running, nullptr);
  // The ring is filled with a known pattern of its full 512 bytes, so memory that was freed or
  // cleared would show up in the comparison.
  const std::vector<std::uint8_t> written(16 * 4 * 8, 0x5A);
  std::memcpy(running, written.data(), written.size());

  // A new geometry while acquiring: the driver still writes the old ring.
  b.setAcqRunning(true);
  b.getDmaBuffer(0)->setBlockCount(16);
  boards[0]->clearRequests();
  // The new count needs 1024 bytes but the ring has to keep its 512 while the board acquires, so
  // the set-up is refused instead of replacing the memory.
  EXPECT_EQ(korva_dma::devInitDma(0), ERR_BUFFER_INVALID_BLOCK_COUNT);
  EXPECT_EQ(b.getDmaBuffer(0)->address(), running);
  EXPECT_EQ(b.getDmaBuffer(0)->size(), 16u * 4 * 8);
  EXPECT_EQ(0, std::memcmp(running, written.data(), written.size())) << "the memory is still held, unchanged";
  for (std::uint32_t code : requestCodes()) EXPECT_NE(code, KORVA_SYNC_DMA_BUFFER_INIT);

  // Once the acquisition ended, the same set-up takes memory of the new size.
  b.setAcqRunning(false);
  ASSERT_EQ(korva_dma::devInitDma(0), 0);
  EXPECT_EQ(b.getDmaBuffer(0)->size(), 16u * 4 * 16);
}

TEST_F(RingSetupTest, ABoardWithoutScanDescriptorsOpensNoRing) {
  // Having no scan descriptor counts as having nothing to set up: the call succeeds and the driver
  // hears nothing.
  KorvaBoard& b = describedBoard(13, 4, 8);
  EXPECT_EQ(korva_dma::devInitDma(0), 0);
  EXPECT_TRUE(requestCodes().empty());
  EXPECT_FALSE(b.isDmaOpen(0));
}

TEST_F(RingSetupTest, ABoardWithoutRingObjectsIsRefusedWithoutARequest) {
  KorvaBoard& b = describedBoard(13, 4, 8);
  // The same archetype succeeds when ring objects are present, so the missing objects alone cause
  // the error.
  b.setDmaBuffers({});
  EXPECT_EQ(korva_dma::devInitDma(0), ERR_BUFFER_NOT_ASSIGNED);
  EXPECT_TRUE(requestCodes().empty());
  EXPECT_FALSE(b.isDmaOpen(0));
}

TEST_F(RingSetupTest, GeometryThatDoesNotFitIsRefusedBeforeAnyMemoryIsTaken) {
  // Set before describedBoard, which passes the value to the fake descriptor on construction.
  scanSize = 0x10000;
  KorvaBoard& b = describedBoard(1, 0x10000, 2);  // 8 GiB: would wrap to 0 in 32 bits
  EXPECT_EQ(korva_dma::devInitDma(0), ERR_BUFFER_INVALID_BLOCK_COUNT);
  EXPECT_EQ(b.getDmaBuffer(0)->address(), nullptr);
  EXPECT_TRUE(requestCodes().empty()) << "nothing reaches the driver";
  EXPECT_FALSE(b.isDmaOpen(0));
}

TEST_F(RingSetupTest, ABreskRingInLibraryMemoryIsLimitedByDroppingBlocks) {
  // The reduced count is checked against the ring's "BlockCount" range.
  struct Case {
    const char* progMin;
    std::int32_t expected;
    std::uint32_t blockCount;
  } cases[] = {{"2", 0, 80u}, {"81", ERR_SET_VALUE, 100u}};
  // One block takes 1024 scans of 1024 bytes, so 100 blocks need 100 MiB and are cut to 80, or
  // 83886080 bytes. A minimum of 2 admits 80; a minimum of 81 does not, and the ring then keeps
  // its count of 100.
  for (const Case& c : cases) {
    scanSize = 1024;
    KorvaBoard& b = describedBoard(1, 1024, 100);  // 100 blocks of 1 MiB
    auto model = std::make_shared<Prop::Board>(0);
    Prop::Property& blockCount = model->sections["DMABuffer0"].properties.getOrCreate("BlockCount");
    blockCount.attributes.set("ProgMin", Prop::ValueVariant(c.progMin));
    blockCount.attributes.set("ProgMax", Prop::ValueVariant("1024"));
    b.setPropBoard(model);
    // The limit is tested through korva_dma::devInitDma, so the base model in the record is what
    // marks the board as a Bresk one.
    g_boardProps[0].TypeInfo.BaseModel = kBreskBaseModel;
    EXPECT_EQ(korva_dma::devInitDma(0), c.expected) << c.progMin;
    EXPECT_EQ(b.getDmaBuffer(0)->blockCount(), c.blockCount) << c.progMin;
    if (c.expected == 0) {
      EXPECT_EQ(b.getDmaBuffer(0)->size(), 83886080u);
    }
    korva_dma::devCloseDma(0);
    b.setPropBoard(nullptr);
  }
}

// The rows follow the order of the set-up steps. The first two fail before a ring is handed over,
// the others during or after the hand-over, and each step has its own code.
TEST_F(RingSetupTest, FailuresStopTheSetUpWithTheirCodes) {
  const struct {
    const char* what;
    std::uint32_t failing;  // request whose call fails, 0 none
    int pathResult;
    bool openFirst;
    int expected;
    bool anyBufferInit;
  } cases[] = {
      {"close of an open ring", KORVA_SYNC_DMA_PARTIAL_CLOSE, 0, true, ERR_INVALID_IOCTL, false},
      {"data path", 0, ERR_INTERNAL_ERROR, false, ERR_INTERNAL_ERROR, false},
      {"hand-over", KORVA_SYNC_DMA_BUFFER_INIT, 0, false, ERR_BUFFER_INVALID_BLOCK_COUNT, true},
      {"open", KORVA_SYNC_DMA_ALLOC, 0, false, ERR_DMA_CANNOT_OPEN, true},
      {"start", KORVA_SYNC_DMA_START, 0, false, ERR_DMA_CANNOT_START, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pathResult = c.pathResult;
    KorvaBoard& b = describedBoard(1, 4, 8);
    // The mark is set without opening the ring in the driver; it is enough to make the set-up
    // begin with a close request.
    if (c.openFirst) b.setDmaOpen(0, true);
    boards[0]->clearInjections();
    if (c.failing) boards[0]->failCall(c.failing);
    EXPECT_EQ(korva_dma::devInitDma(0), c.expected);
    auto codes = requestCodes();
    bool handedOver = std::find(codes.begin(), codes.end(), KORVA_SYNC_DMA_BUFFER_INIT) != codes.end();
    EXPECT_EQ(handedOver, c.anyBufferInit);
    // A ring whose close failed is still open in the driver; any other
    // failed ring is not counted open.
    EXPECT_EQ(b.isDmaOpen(0), c.openFirst);
    // The injected failure is removed before the release, so that the close succeeds and no ring
    // stays marked open for the next row.
    boards[0]->clearInjections();
    korva_dma::devCloseDma(0);
  }
}

TEST_F(RingSetupTest, ABoardWithoutADataPathCannotSetUpItsRings) {
  // This removes the path type registered in set-up and must come before describedBoard creates
  // the back ends.
  resetBackendFactories();
  describedBoard(1, 4, 8);
  EXPECT_EQ(korva_dma::devInitDma(0), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(requestCodes().empty());
}

TEST_F(RingSetupTest, ABreskModuleUsesTheGeometryItsDriverAccepts) {
  KorvaBoard& b = describedBoard(18, 4, 8);
  // The test owns this page, which takes the place of driver memory, and frees it after the board
  // has let go of the ring.
  void* driverMemory = korva::Allocator::allocate(4096);
  auto ring = std::make_shared<MMAPBuffer>(0, 4096);
  ring->setBase(driverMemory);
  ring->setBlockSize(4);
  ring->setBlockCount(8);
  b.setDmaBuffers({ring, std::make_shared<MMAPBuffer>(1, 4096)});

  EXPECT_EQ(bresk_dma::devInitDma(0), 0);
  // The hand-over is followed by a request that reads the geometry back before the ring is opened.
  // Archetype 18 has one scan descriptor, so a single ring takes part.
  EXPECT_EQ(requestCodes(), (std::vector<std::uint32_t>{KORVA_SYNC_DMA_BUFFER_INIT, KORVA_SYNC_DMA_BUFFER_GET_EDITABLE,
                                                        KORVA_SYNC_DMA_ALLOC, KORVA_SYNC_DMA_START}))
      << "ring 1 is never used";
  EXPECT_EQ(ring->address(), driverMemory);
  // The ring was created over 4096 bytes, and after the set-up its size is the 512 bytes the
  // geometry needs.
  EXPECT_EQ(ring->size(), 16u * 4 * 8);
  EXPECT_TRUE(b.isDmaOpen(0));
  EXPECT_FALSE(b.isDmaOpen(1));

  korva_dma::devCloseDma(0);
  b.setDmaBuffers({std::make_shared<AcqBuffer>()});
  EXPECT_EQ(bresk_dma::devInitDma(0), ERR_BUFFER_NOT_ASSIGNED) << "library memory cannot be a module's ring";
  b.setDmaBuffers({});
  korva::Allocator::deallocate(driverMemory);
}

// Each transfer answers 100011 with an error line (not a critical one) that
// carries its traced arguments.
TEST_F(RingSetupTest, BreskTransfersAreNotImplemented) {
  ASSERT_EQ(initApiLogging(), 0);
  setLogLevel(LogOnError);
  EXPECT_EQ(bresk::read_byte_data(0x20, 3), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(bresk::read_word_data(0x20, 3, 1), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(bresk::write_byte(0x20, 3, 1), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(bresk::write_command_byte(0x20, 3, 1, 2), ERR_FUNCTION_NOT_IMPLEMENTED);
  // Logging is shut down before the file is read, so that pending lines have reached it.
  shutdownApiLogging();
  setLogLevel(LogOff);
  std::ifstream in(root() / "PublicDocuments" / "Velmaris" / "Korva" / "LogFiles" / "VeMaKorva_Dev.log");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const char* entries[] = {
      "Entering bresk::read_byte_data( uint32 dev_addr = 0x20, int file = 3,) : ",
      "Entering bresk::read_word_data( uint32 dev_addr = 0x20, int file = 3, uint32 command = 0x01,) : ",
      "Entering bresk::write_byte( uint32 dev_addr = 0x20, int file = 3, uint32 command = 0x01,) : ",
      "Entering bresk::write_command_byte( uint32 dev_addr = 0x20, int file = 3, uint32 command = 0x01,"
      " uint32 byte_value = 0x02,) : ",
  };
  for (const char* entry : entries) {
    const std::size_t at = log.find(std::string(entry) + "ERR_FUNCTION_NOT_IMPLEMENTED (100011)");
    ASSERT_NE(at, std::string::npos) << entry << "\n" << log;
    // For an entry on the first line rfind finds no line break and returns npos; adding 1 wraps it
    // to 0, the start of the log.
    const std::size_t lineStart = log.rfind('\n', at) + 1;
    // The search stops at the entry, so a level mark from another line cannot satisfy it.
    EXPECT_NE(log.substr(lineStart, at - lineStart).find(" [E] "), std::string::npos) << log.substr(lineStart, 120);
  }
}

TEST_F(RingSetupTest, TheDmaConfigurationFollowsBaseModelAndSimulation) {
  EXPECT_EQ(createDmaConfig(-1), nullptr);
  EXPECT_EQ(createDmaConfig(129), nullptr);
  // 128 is the highest index accepted, and 129 the first one refused.
  EXPECT_NE(std::dynamic_pointer_cast<dma::KorvaDmaConfig>(createDmaConfig(128)), nullptr);
  g_boardProps[0].TypeInfo.BaseModel = kBreskBaseModel;
  EXPECT_NE(std::dynamic_pointer_cast<dma::BreskDmaConfig>(createDmaConfig(0)), nullptr);
  // The base model is still the Bresk one here, so the changed result shows that simulation takes
  // precedence over it.
  g_simulatedMode = true;
  EXPECT_NE(std::dynamic_pointer_cast<dma::KorvaDmaConfig>(createDmaConfig(0)), nullptr)
      << "a simulated module gets the set-up the simulator serves";
}

}  // namespace
}  // namespace korva_test
