// A board function's registers: identity from the entry, the EEPROM file
// seeded from the listing's defaults and kept, and the self-clearing reset
// request of BAR 1 0x08.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <pugixml.hpp>

#include "E2PromImage.h"
#include "board_fixture.h"
#include "board_sim/KorvaBoardSim.h"
#include "sim_chips/Eeprom24LC.h"

namespace pcisim {
namespace {

class BoardFunction : public testing::MachineFixture {
 protected:
  std::vector<std::uint8_t> eepromFile() {
    std::ifstream file(function().board()->eepromFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path eepromPath() const { return root() / "hw" / testing::kLegacyInstance / "eeprom.bin"; }
};

TEST_F(BoardFunction, ShowsTheEntrysIdentityInBar1) {
  ASSERT_TRUE(loadBoard(std::string(testing::kPlain4130) + "<FWRevision>0x00030201</FWRevision>"));
  EXPECT_EQ(bar1(0x00), 0x02000001u);
  EXPECT_EQ(bar1(0x04), 0x00030201u);
  EXPECT_EQ(bar1(0x0C), 0u);
}

TEST_F(BoardFunction, AnAbsentEepromFileIsSeededWithTheListingsDefaultOfTheKey) {
  ASSERT_TRUE(loadBoard("<KEY BaseModel='02000001' ConModel='FFFFFFFF' FeatureSet='00010000'/>"));
  ASSERT_EQ(function().board()->eepromFile(), eepromPath());
  const std::vector<std::uint8_t> bytes = eepromFile();
  ASSERT_EQ(bytes.size(), 2 * BoardModel::kEepromChipBytes);

  std::vector<std::string> documents;
  std::string error;
  ASSERT_TRUE(e2prom_image::decode(bytes, documents, error)) << error;
  // A version 2 image, as the library writes a whole one: the whole
  // document, then the self-calibration parts alone.
  ASSERT_EQ(documents.size(), 2u);
  pugi::xml_document base, selfCal;
  ASSERT_TRUE(base.load_string(documents[0].c_str()));
  ASSERT_TRUE(selfCal.load_string(documents[1].c_str()));
  EXPECT_STREQ(selfCal.document_element().name(), base.document_element().name());
  EXPECT_STREQ(selfCal.document_element().first_element_by_path("BoardInfo/SelfCal").child_value("FeatureSet"),
               "00010000");
  EXPECT_FALSE(selfCal.document_element().child("BoardFeatures"));
  pugi::xml_node info = base.document_element().child("BoardInfo");
  EXPECT_STREQ(info.child_value("BaseModel"), "02000001");
  // The KEY's base version picks the L1B variant's own default, and the
  // entry's feature set goes into it as a simulated board's does.
  EXPECT_STREQ(info.child_value("BaseVersion"), "01100");
  EXPECT_STREQ(info.child("SelfCal").child_value("FeatureSet"), "00010000");
  // Every self-calibration record of the whole document is in the part.
  EXPECT_EQ(std::distance(selfCal.document_element().children("SelfCal").begin(),
                          selfCal.document_element().children("SelfCal").end()),
            std::distance(base.document_element().children("SelfCal").begin(),
                          base.document_element().children("SelfCal").end()));
  // Stored resolved, as the library stores a default: no import is left.
  EXPECT_FALSE(base.find_node([](pugi::xml_node n) { return std::string_view(n.name()) == "ImportFrom"; }));
  EXPECT_TRUE(base.document_element().child("BoardFeatures").first_child());
  // No connector board: its memory stays erased.
  for (std::size_t i = BoardModel::kEepromChipBytes; i < bytes.size(); i += 1024) ASSERT_EQ(bytes[i], 0xFF) << i;

  // The chip on the EEPROM bus holds the file's bytes.
  auto chip = std::dynamic_pointer_cast<I2CDevice_24LCXX>(
      function().board()->registerModel().i2c().devicesOnKey(BoardModel::kBaseEepromBus).front());
  ASSERT_TRUE(chip);
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(chip->memoryByte(i), bytes[i]) << i;
}

TEST_F(BoardFunction, AnExistingEepromFileIsKeptAndAWrongOneRefused) {
  std::filesystem::create_directories(eepromPath().parent_path());
  std::vector<std::uint8_t> mine(2 * BoardModel::kEepromChipBytes, 0xA5);
  std::ofstream(eepromPath(), std::ios::binary).write(reinterpret_cast<const char*>(mine.data()), mine.size());
  ASSERT_TRUE(loadBoard());
  EXPECT_EQ(eepromFile(), mine);
  auto chip = std::dynamic_pointer_cast<I2CDevice_24LCXX>(
      function().board()->registerModel().i2c().devicesOnKey(BoardModel::kConnectorEepromBus).front());
  EXPECT_EQ(chip->memoryByte(0x7FFF), 0xA5);

  std::ofstream(eepromPath(), std::ios::binary | std::ios::trunc) << "short";
  std::string error;
  EXPECT_FALSE(machine.load(KORVA_LISTING_FOLDER, error));
  EXPECT_NE(error.find("holds 5 bytes"), std::string::npos) << error;
}

TEST_F(BoardFunction, TheResetRequestBitsClearThemselvesAfterTheReset) {
  ASSERT_TRUE(loadBoard());
  setBar1(0x08, 0x0002);
  EXPECT_EQ(bar1(0x08), 0x0002u);
  EXPECT_EQ(function().board()->resetCount(), 0u) << "no request bit, no reset";

  for (std::uint32_t request : {0x1111u, 0x0001u, 0x1000u}) {
    const std::uint32_t before = function().board()->resetCount();
    setBar1(0x08, request | 0x0002);
    EXPECT_EQ(bar1(0x08), 0x0002u) << std::hex << request;
    EXPECT_EQ(function().board()->resetCount(), before + 1);
  }
  // The board's logic restarts; its identity and its chips stay.
  EXPECT_EQ(bar1(0x00), 0x02000001u);
  EXPECT_EQ(function().board()->registerModel().i2c().devicesOnKey(BoardModel::kBaseEepromBus).size(), 1u);
}

// BAR 0: the engines take their start and stop bits at once and show
// whether they run in their on bits, which a write cannot set; the engine
// reset clears itself; other registers hold what was written.
TEST_F(BoardFunction, Bar0EnginesTakeStartAndStopAtOnce) {
  ASSERT_TRUE(loadBoard());
  auto bar0 = [&](std::uint32_t offset) {
    std::uint32_t value = 0;
    EXPECT_TRUE(function().read32(0, offset, value));
    return value;
  };
  struct Step {
    std::uint32_t offset, written, reads;
  } steps[] = {
      {0x000, 0x300, 0x300},      // neither engine runs
      {0x000, 0x301, 0x308},      // DMA#0 starts
      {0x000, 0x318, 0x388},      // DMA#1 starts, DMA#0's on bit is kept
      {0x000, 0x088, 0x088},      // on bits written as they read: no change
      {0x000, 0x0A2, 0x000},      // both stop in one write
      {0x000, 0x088, 0x000},      // an on bit cannot be written
      {0x000, 0x30000, 0x30000},  // reset bits stay until written back
      {0x208, 0x1, 0x0},          // engine reset done at once
      {0x208, 0x6, 0x6},          //   its other bits are plain
      {0x100, 0x8000002C, 0x8000002C},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(function().write32(0, s.offset, s.written));
    EXPECT_EQ(bar0(s.offset), s.reads) << std::hex << s.offset << " <- " << s.written;
  }
}

// The driver's way to the EEPROM: source 10 selects the EEPROM bus, the
// core sends the address, a repeated start reads the image's tag back.
TEST_F(BoardFunction, TheEepromReadsThroughTheI2cCore) {
  ASSERT_TRUE(loadBoard());
  initCore();
  selectSource(10);
  EXPECT_EQ(command(0x90, 0xA0), 0x41);  // start, device address, write
  EXPECT_EQ(command(0x10, 0x00), 0x41);  // address high
  EXPECT_EQ(command(0x10, 0x00), 0x41);  // address low
  EXPECT_EQ(command(0x90, 0xA1), 0x41);  // repeated start, read
  std::string tag;
  for (int i = 0; i < 12; ++i) {
    const std::uint8_t last = i == 11;
    EXPECT_EQ(command(last ? 0x68 : 0x20), last ? 0x81 : 0x41);
    tag += static_cast<char>(readCore(3));
  }
  EXPECT_EQ(tag, "VELMARIS-PXI");
}

TEST_F(BoardFunction, BytesWrittenThroughTheCoreReachTheFileAfterTheStop) {
  ASSERT_TRUE(loadBoard());
  initCore();
  selectSource(10);
  command(0x90, 0xA0);
  command(0x10, 0x3F);
  command(0x10, 0xF0);
  command(0x10, 0x5A);
  EXPECT_NE(eepromFile()[0x3FF0], 0x5A) << "the transfer has not ended yet";
  EXPECT_EQ(command(0x50, 0x6B), 0x01);  // last byte and stop: bus free
  const std::vector<std::uint8_t> bytes = eepromFile();
  EXPECT_EQ(bytes[0x3FF0], 0x5A);
  EXPECT_EQ(bytes[0x3FF1], 0x6B);
}

}  // namespace
}  // namespace pcisim
