// The board object: clearing, sample counters, scan descriptors by
// archetype, frame memory, result stores and register access.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <pugixml.hpp>

#include "ApiErrorCodes.h"
#include "E2PromXML.h"
#include "HwTestFacet.h"
#include "KorvaBoard.h"
#include "board_fixture.h"

namespace korva_test {
namespace {

// Exercises KorvaBoard through setters and getters, on boards taken from the fixture and on
// standalone objects where no bound record is needed. The board index links an object to its entry
// in g_boardProps: the sample rate written there decides the sample countdown, and the device
// opened on that record serves the register accesses. The channel result helpers are free
// functions that work on a store the board hands out. The simulated-mode flag is global and
// changes what a board answers, not what it stores.
class BoardObjectTest : public BoardFixture {};

TEST_F(BoardObjectTest, ANewBoardIsUnboundAndEmpty) {
  KorvaBoard board;
  EXPECT_EQ(board.getArchetype(), 0);
  EXPECT_EQ(board.getFpgaType(), FpgaType::Legacy);
  EXPECT_EQ(board.getRawBoard(), nullptr);
  EXPECT_EQ(board.getPropertiesXML(), nullptr);
  // These two documents exist from construction on, while the property document above is null
  // until one is set. Code that asks for the properties therefore needs a null test.
  ASSERT_NE(board.getBoardConfigXML(), nullptr);
  ASSERT_NE(board.getAITEDSExXML(), nullptr);
  EXPECT_FALSE(board.getAITEDSExXML()->document_element()) << "no root before the first clear";
  EXPECT_EQ(board.getBufferPosition(0) + board.getBufferPosition(1), 0u);
  EXPECT_EQ(board.getBaseModel(), 0u);
  EXPECT_FALSE(board.isBoardOpen());
  EXPECT_EQ(board.getDeviceHandle(), nullptr);
  EXPECT_EQ(getChannelResult(board.getModeCheckResults(), 0), nullptr);
}

TEST_F(BoardObjectTest, ClearResetsTheCountersAndUnbindsButKeepsTheIdentity) {
  KorvaBoard& b = board(3);
  // Has to be written before clear(), which works out the countdown from this entry: 10 x 5000 =
  // 50000.
  g_boardProps[3].SampleRateInfo[0].SampleRate = 5000.0f;
  b.setNames("PXI 4130", "4130_LV");
  b.setSerialNumber("0042ABCD");
  b.getSimulationInfo()->id.serialNumber = 77;
  b.setArchetype(16);
  b.setBufferPosition(0, 123);
  b.setBufferPosition(1, 456);
  setChannelResult(b.getSelfJustageResults(), 5, std::make_shared<BoardTestResult>());
  // Gives the TEDS document a root with channel data. If clear() only appended its own root, this
  // one would stay beside it and the sibling check below would fail.
  b.getAITEDSExXML()->append_child("AITEDSEx").append_child("AI0");

  b.clear();
  EXPECT_EQ(b.getBufferPosition(0), 0u);
  EXPECT_EQ(b.getBufferPosition(1), 0u);
  EXPECT_EQ(b.pendingSamples(), 50000) << "ten seconds' worth at 5000 samples/s";
  EXPECT_EQ(b.getRawBoard(), nullptr);
  EXPECT_EQ(b.getArchetype(), 0);
  EXPECT_EQ(getChannelResult(b.getSelfJustageResults(), 5), nullptr);
  pugi::xml_document& teds = *b.getAITEDSExXML();
  ASSERT_TRUE(teds.document_element());
  EXPECT_STREQ(teds.document_element().name(), "AITEDSEx");
  EXPECT_FALSE(teds.document_element().next_sibling()) << "exactly one root";
  EXPECT_FALSE(teds.document_element().first_child()) << "the old channel data is gone";
  EXPECT_EQ(b.getDisplayName(), "PXI 4130");
  EXPECT_EQ(b.getInternalName(), "4130_LV");
  EXPECT_EQ(b.getSerialNumber(), "0042ABCD");
  EXPECT_EQ(b.getSimulationInfo()->id.serialNumber, 77u);
}

TEST_F(BoardObjectTest, ClearLeavesTheDocumentsOthersHoldAsTheyWere) {
  KorvaBoard& first = board(1);
  KorvaBoard& second = board(2);
  auto merged = std::make_shared<pugi::xml_document>();
  merged->append_child("Board").append_child("Base").text().set("10");
  first.setMergedListingXML(merged);
  second.setMergedListingXML(merged);
  auto config = std::make_shared<pugi::xml_document>();
  config->append_child("Configuration").append_child("Acquisition");
  first.setBoardConfigXML(config);
  // The extra owner keeps the old configuration alive after the board has let go of it, so its
  // content can still be inspected.
  const std::shared_ptr<pugi::xml_document> held = first.getBoardConfigXMLShared();

  // clear() must let go of the documents and not empty them in place. Resetting the merge result
  // would wipe it for the second board too, and the held configuration would lose its Acquisition
  // node.
  first.clear();
  EXPECT_EQ(first.getMergedListingXML(), nullptr);
  EXPECT_STREQ(second.getMergedListingXML()->document_element().child_value("Base"), "10")
      << "a merge result the boards share stays whole";
  ASSERT_NE(first.getBoardConfigXML(), nullptr);
  // The pointer is not null because an empty document takes the old one's place, so presence has
  // to be asked through hasBoardConfigXML() and not by a null test.
  EXPECT_FALSE(first.hasBoardConfigXML()) << "the board's configuration is empty";
  EXPECT_TRUE(held->document_element().child("Acquisition")) << "a load holding the old one reads it as it was";
}

TEST_F(BoardObjectTest, TheCountdownTriggersARefreshOnlyWhenItRunsOut) {
  KorvaBoard& b = board(0);
  g_boardProps[0].SampleRateInfo[0].SampleRate = 1.0f;  // countdown 10
  b.setBufferPosition(0, 0);
  const struct {
    std::int32_t n;
    bool refresh;
    std::int64_t left;
  } steps[] = {{0, false, 10}, {-3, false, 10}, {10, false, 0}, {1, true, -1}};
  // The steps share one board, so their order matters: 0 and -3 leave the 10 alone, 10 brings it
  // to exactly 0 without a refresh, and one more sample brings it to -1, which asks for one.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.n);
    EXPECT_EQ(b.countDownSamples(step.n), step.refresh);
    EXPECT_EQ(b.pendingSamples(), step.left);
  }
}

TEST_F(BoardObjectTest, TheHardwareCountExtendsTheStoredCountAndNeverMovesItBack) {
  const struct {
    std::uint64_t stored;
    std::uint32_t hardware;
    std::uint64_t extended;
  } cases[] = {
      {0x1FFFFFFF0ull, 0x10, 0x200000010ull},  // the hardware count wrapped
      {0x100000010ull, 0x20, 0x100000020ull},
      {0x100000010ull, 0x10, 0x100000010ull},
  };
  // The hardware count supplies the low 32 bits. In the first row 0x10 is below the stored low
  // word 0xFFFFFFF0, so the upper part goes from 1 to 2. Equal low words, as in the last row, are
  // no wrap.
  for (const auto& c : cases) EXPECT_EQ(KorvaBoard::extendSampleCount(c.stored, c.hardware), c.extended);

  KorvaBoard& b = board(0);
  b.setBufferPosition(1, 1000);
  // The return value is the position after the call, so a refused lower value gives back the
  // stored 1000.
  EXPECT_EQ(b.raiseBufferPosition(1, 999), 1000u);
  EXPECT_EQ(b.raiseBufferPosition(1, 2000), 2000u);
  EXPECT_EQ(b.getBufferPosition(1), 2000u);
}

TEST_F(BoardObjectTest, SimulatedBoardsReportTheFixedSerialNumber) {
  g_simulatedMode = true;
  KorvaBoard& b = board(0);
  // The setter stores this text in simulated mode as well. The getter picks the fixed number at
  // the time of the call, which is why the text shows up once the mode is switched off.
  b.setSerialNumber("0042ABCD");
  EXPECT_EQ(b.getSerialNumber(), "12345678");
  g_simulatedMode = false;
  EXPECT_EQ(b.getSerialNumber(), "0042ABCD");
}

TEST_F(BoardObjectTest, ScanDescriptorPropertiesFallBackToOneEmptyList) {
  auto descriptor = std::make_shared<FakeScanDescriptor>(8);
  descriptor->entries["AI0"] = {ScanDescriptorData("AI0", 0, 0, 0, 24)};
  KorvaBoard b;
  b.setScanDescriptor(0, descriptor);
  ASSERT_EQ(b.getScanDescriptorProperty(0, "AI0").size(), 1u);
  EXPECT_EQ(b.getScanDescriptorProperty(0, "AI0")[0].getSize(), 24);
  // Comparing addresses shows that an unknown channel and an index without a descriptor give a
  // reference to the same list object, so callers can iterate over the answer without a special
  // case.
  EXPECT_EQ(&b.getScanDescriptorProperty(0, "AI1"), &b.getScanDescriptorProperty(1, "AI0"));
  EXPECT_TRUE(b.getScanDescriptorProperty(1, "AI0").empty());
}

TEST_F(BoardObjectTest, FrameMemoryIsKeptForTheSameGeometry) {
  KorvaBoard b;
  ASSERT_TRUE(b.AllocateDMA1BufferUART(100));
  void* first = b.dma1FrameMemory().address;
  EXPECT_EQ(b.dma1FrameMemory().sizeInBytes(), 800u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 4096, 0u) << "page-aligned";
  ASSERT_TRUE(b.AllocateDMA1BufferUART(100));
  EXPECT_EQ(b.dma1FrameMemory().address, first) << "allocated once";
  // The same 100 frames need 32 bytes each here against 8 for UART, so the kept 800 bytes do not
  // match and the area becomes 3200 bytes.
  ASSERT_TRUE(b.AllocateDMA1BufferCAN(100));
  EXPECT_EQ(b.dma1FrameMemory().sizeInBytes(), 3200u);
  b.dma1FrameMemory().releaseOwned();

  DmaFrameMemory huge;
  // 8 x 0x40000000 is 0x200000000, whose low 32 bits are 0. A size worked out in 32 bits would
  // pass as an empty request.
  EXPECT_FALSE(huge.allocate(8, 0x40000000u)) << "a frame area beyond 32 bits is refused";
  EXPECT_FALSE(huge.isAllocated());
}

TEST_F(BoardObjectTest, ResultStoresIgnoreSlotsOutsideTheirRange) {
  ChannelResultStore store;
  auto result = std::make_shared<BoardTestResult>();
  setChannelResult(store, 40, result);
  setChannelResult(store, -1, result);
  EXPECT_EQ(getChannelResult(store, 32), nullptr);
  EXPECT_EQ(getChannelResult(store, -1), nullptr);
  // Looks into the valid slots to show that a rejected write did not land elsewhere, for example
  // slot 40 wrapped round to 8.
  for (int i = 0; i < kChannelResultSlots; ++i) EXPECT_EQ(getChannelResult(store, i), nullptr);
  setChannelResult(store, 31, result);
  EXPECT_EQ(getChannelResult(store, 31), result);
}

TEST_F(BoardObjectTest, EmptyEEPromDocumentsResetTheHolders) {
  KorvaBoard b;
  auto document = std::make_shared<pugi::xml_document>();
  document->append_child("E2PromData");
  b.setBaseE2PromXML(document, E2PromSourceE2Prom);
  EXPECT_EQ(b.getBaseE2PromXMLSource(), E2PromSourceE2Prom);
  // The pointer is valid but the document has no root, which counts as no data: the holder goes
  // back to null and the source passed along is not kept.
  b.setBaseE2PromXML(std::make_shared<pugi::xml_document>(), E2PromSourceE2Prom);
  EXPECT_EQ(b.getBaseE2PromXML(), nullptr);
  EXPECT_EQ(b.getBaseE2PromXMLSource(), E2PromSourceUnknown);
  // The node getters have to cope with the null holder and answer an empty node.
  EXPECT_FALSE(b.getBaseCalNode());
  EXPECT_FALSE(b.getSelfCalNode());
}

TEST_F(BoardObjectTest, RegistersGoThroughTheBoardsDevice) {
  makeBoards(1);
  boards[0]->setReg(1, 0x20, 0xCAFE);
  KorvaBoard& b = board(0);
  std::uint32_t value = 0;
  EXPECT_EQ(b.readRegister(1, 0x20, value), ERR_GET_VALUE) << "no device open yet";
  // The device is opened on the record and not on the KorvaBoard. The same object then reaches the
  // registers without being bound again.
  ASSERT_EQ(DevDeviceOpen(0, "", g_boardProps[0]), ApiSuccess);
  EXPECT_EQ(b.readRegister(1, 0x20, value), 0);
  EXPECT_EQ(value, 0xCAFEu);
  EXPECT_EQ(b.writeRegister(1, 0x24, 7), 0);
  EXPECT_EQ(boards[0]->reg(1, 0x24), 7u);
  EXPECT_EQ(b.writeRegister(5, 0x24, 7), ERR_SET_VALUE) << "no such BAR";
  DevDeviceClose(g_boardProps[0]);
  EXPECT_EQ(KorvaBoard().writeRegister(1, 0, 0), ERR_SET_VALUE) << "an unbound board";
}

}  // namespace
}  // namespace korva_test
