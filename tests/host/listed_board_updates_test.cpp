// Every board the installed listing describes, simulated, as a new user
// tries it through the exports: in each AI mode its entry offers, with
// every channel used (with the adapter a sensor-adapter mode wants), the
// whole update answers 0; the board reset answers 0 on every listed board;
// the open warns of no unknown strategy. A listing that leaves out an item
// its family reads shows here as a failed update.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

struct ListedBoard {
  const char* name;
  const char* key;
  const char* displayName;
  // Answers of a board whose family is not wholly built yet.
  int open = ERR_NONE;
  int reset = ERR_NONE;
  int afterReset = ERR_NONE;  // the update after the reset
  // The update's answer in the modes whose used channels are calibrated,
  // in "CAN" and in "ModeOff", which is not calibrated.
  int update = ERR_NONE;
  int canModeUpdate = ERR_NONE;
  int updateModeOff = ERR_NONE;
};

void PrintTo(const ListedBoard& b, std::ostream* os) { printCase(os, {b.name}); }

std::string key(const char* baseModel, const char* version, const char* features) {
  return std::string("<KEY BaseModel='") + baseModel + "' BaseVersion='" + version +
         "' ConModel='FFFFFFFF' FeatureSet='" + features + "'/>";
}

const ListedBoard kListedBoards[] = {
    {"4130 LV", "02000001|01000|00000000", "KORVA-4130-LV"},
    {"4130 LV L1B", "02000001|01100|00010000", "KORVA-4130-LV-L1B"},
    {"4312 dLV", "02000005|01000|00000000", "KORVA-4312-dLV"},
    {"4312 dLV 32", "0200000E|01000|00000000", "KORVA-4312-dLV-32"},
    {"43xx ACC 4", "0200000C|01000|00000000", "KORVA-43xx-ACC-4"},
    {"43xx ACC 8", "0200000D|01000|00000000", "KORVA-43xx-ACC-8"},
    {"43xx MULTI 4", "02000018|01000|00000000", "KORVA-43xx-MULTI-4"},
    {"43xx MULTI 8", "02000019|00008|00000000", "KORVA-43xx-MULTI-8"},
    {"43xx MULTI 4 HF", "0200001A|01000|00000600", "KORVA-43xx-MULTI-4-HF"},
    {"52xx LV ACC", "0200002A|01000|00000000", "KORVA-52xx-LV-ACC"},
    {"5212 MULTI", "02000024|01000|00000000", "KORVA-5212-MULTI"},
    {"5212 MULTI S1", "02000024|01100|00010000", "KORVA-5212-MULTI-S1"},
    {"CAN", "02000007|01000|00000000", "KORVA-CAN-4"},
    {"CAN FD", "02000008|01000|00000000", "KORVA-CANFD-4"},
    {"DI64", "02000006|01000|00000000", "KORVA-DI64"},
    {"CNT", "02000009|01000|00000000", "KORVA-CNT-6"},
    {"4340 POWER", "02000009|02000|00000000", "KORVA-4340-POWER"},
    {"4320M POWER 4 V2", "02000014|01000|00000000", "KORVA3-4320M-POWER-4-V2"},
    {"43xx SUB", "0200000F|01000|00000000", "KORVA-43xx-SUB"},
    {"5212 V", "02000016|01000|00000000", "KORVA-5212-V"},
    {"5212 dACC", "02000003|01000|00000000", "KORVA-5212-dACC"},
    {"5212 dSTG", "02000004|01000|00000000", "KORVA-5212-dSTG"},
    {"67xx AO 4", "02000040|01000|00000000", "KORVA-67xx-AO-4"},
    {"67xx AO 8", "02000041|01000|00000000", "KORVA-67xx-AO-8"},
    {"TIMING GNSS", "0200000A|01000|00000000", "KORVA-TIMING-GNSS"},
    {"TIMING 3", "0200000B|01000|00000000", "KORVA-TIMING-3"},
    {"Bresk IO", "02000030|01000|00000000", "KORVA-Bresk-IO"},
    {"CTRL V2", "8200000C|01000|00000000", "KORVA-CTRL-V2"},
    {"CTRL V2A", "8200000D|01000|00000000", "KORVA-CTRL-V2A"},
};

// "model|version|features" as the simulated board's key.
std::string simulatedKey(const ListedBoard& b) {
  const std::string k = b.key;
  const std::size_t first = k.find('|');
  const std::size_t second = k.find('|', first + 1);
  return key(k.substr(0, first).c_str(), k.substr(first + 1, second - first - 1).c_str(), k.substr(second + 1).c_str());
}

struct Listing {
  pugi::xml_document document;
  bool loaded = false;
};

const Listing& builtListing() {
  static Listing listing;
  if (!listing.loaded) {
    const std::filesystem::path file = std::filesystem::path(libraryPath()).parent_path() / "BoardListing.xml";
    listing.loaded = static_cast<bool>(listing.document.load_file(file.c_str()));
  }
  return listing;
}

// One block of AI channels of a listing entry and the modes it offers; a
// block count that is no number (a variable) spans every channel.
struct AiBlock {
  int first = 0;
  int count = -1;
  std::vector<std::string> modes;
};

// The AI blocks of the listing's entry of the board (by its display name),
// in listing order.
std::vector<AiBlock> aiBlocksOf(const std::string& displayName) {
  std::vector<AiBlock> blocks;
  const pugi::xml_node root = builtListing().document.document_element();
  std::string type;
  for (const pugi::xml_node k : root.child("Key2Name").children("KEY"))
    if (displayName == k.child_value("DisplayName")) type = k.child_value("Type");
  for (const pugi::xml_node board : root.child("Listing").children("Board")) {
    if (type != board.attribute("BoardName").value()) continue;
    for (const pugi::xpath_node& found : board.select_nodes(".//ChannelProperties/AI")) {
      const pugi::xml_node ai = found.node();
      AiBlock block;
      block.first = ai.attribute("BlockStart").as_int(0);
      const std::string count = ai.attribute("BlockCnt").value();
      if (!count.empty() && std::isdigit(static_cast<unsigned char>(count[0]))) block.count = std::stoi(count);
      for (const pugi::xml_node mode : ai.children("Mode")) block.modes.push_back(mode.attribute("Mode").value());
      if (!block.modes.empty()) blocks.push_back(block);
    }
  }
  return blocks;
}

// Every key of the built listing has its row above: a board added to a
// listing is tried here too.
TEST(ListedBoardTable, NamesEveryListedBoard) {
  ASSERT_TRUE(builtListing().loaded);
  const pugi::xml_node root = builtListing().document.document_element();
  int keys = 0;
  for (const pugi::xml_node k : root.child("Key2Name").children("KEY")) {
    ++keys;
    const std::string wanted = std::string(k.attribute("BaseModel").value()) + "|" +
                               k.attribute("BaseVersion").value() + "|" + k.attribute("FeatureSet").value();
    bool found = false;
    for (const ListedBoard& b : kListedBoards)
      found = found || (wanted == b.key && b.displayName == std::string(k.child_value("DisplayName")));
    EXPECT_TRUE(found) << wanted << " " << k.child_value("DisplayName");
  }
  EXPECT_EQ(keys, static_cast<int>(std::size(kListedBoards)));
}

class ListedBoardUpdates : public HostTest, public ::testing::WithParamInterface<ListedBoard> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(
        simulatedBoards({simulatedKey(GetParam()) + "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                        simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
    // What these cases check are answers, not times: the simulated buses
    // run unpaced and the settle waits are skipped.
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), GetParam().open);
    ASSERT_EQ(getText("BoardId0", "boardname").text, GetParam().displayName);
  }
};

TEST_P(ListedBoardUpdates, EveryAiModeUpdatesWithEveryChannelUsed) {
  const std::vector<AiBlock> blocks = aiBlocksOf(GetParam().displayName);
  if (blocks.empty()) GTEST_SKIP() << "no AI channels";
  const int channels = std::stoi(getText("BoardId0/ai", "channels").text);
  ASSERT_GT(channels, 0);
  ASSERT_EQ(setText("BoardId0/AIALL", "Used", "True"), ERR_NONE);
  for (const AiBlock& block : blocks) {
    const int last = block.count < 0 ? channels : std::min(channels, block.first + block.count);
    for (const std::string& mode : block.modes) {
      SCOPED_TRACE(mode);
      for (int c = block.first; c < last; ++c) {
        // A sensor-adapter mode wants its adapter on the channel: the
        // simulator's adapter of the mode's name, plugged in first.
        if (mode.rfind("KAD", 0) == 0) {
          ASSERT_EQ(setText(kSystemSim1Wire, "BoardId0/AI" + std::to_string(c), mode), ERR_NONE) << "AI" << c;
        }
        EXPECT_LE(setText("BoardId0/AI" + std::to_string(c), "Mode", mode), 0) << "AI" << c;
      }
      EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), mode == "CAN"       ? GetParam().canModeUpdate
                                                                : mode == "ModeOff" ? GetParam().updateModeOff
                                                                                    : GetParam().update);
    }
  }
}

TEST_P(ListedBoardUpdates, TheResetAnswersZero) {
  EXPECT_EQ(api().SetParam_i32(0, CMD_RESET_BOARD, 0), GetParam().reset);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), GetParam().afterReset) << "after the reset";
}

INSTANTIATE_TEST_SUITE_P(Boards, ListedBoardUpdates, ::testing::ValuesIn(kListedBoards), PrintedCaseName());

class ListedBoardOpenLog : public HostTest, public ::testing::WithParamInterface<ListedBoard> {};

// The strategies a listed board's description names are all known to the
// library: its open warns of no unknown type, whichever slots read the key,
// and meets no item of the description that no handler reads.
TEST_P(ListedBoardOpenLog, TheOpenNamesNoUnknownStrategy) {
  writeConfiguration(loggerSection("LogOnWarning") + simulatedBoards({simulatedKey(GetParam())}));
  ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), GetParam().open);
  stop();
  const std::string log = developerLog();
  ASSERT_NE(log.find("DriverInit() Start"), std::string::npos) << "the developer log was written";
  EXPECT_EQ(linesWith(log, "unknown type"), std::vector<std::string>{}) << log;
  // The default configuration the open writes reads every item the
  // description lists.
  EXPECT_EQ(linesWith(log, "unknown prop"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Boards, ListedBoardOpenLog, ::testing::ValuesIn(kListedBoards), PrintedCaseName());

// One listed board, simulated, started and open.
class OneListedBoard : public HostTest {
 protected:
  void open(const ListedBoard& board) {
    writeConfiguration(simulatedBoards({simulatedKey(board)}));
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  static const ListedBoard& listed(const char* name) {
    for (const ListedBoard& b : kListedBoards)
      if (std::string(name) == b.name) return b;
    throw std::out_of_range(name);
  }
};

// The correction limit goes to BAR1 0xAC in steps of the board's 80 MHz
// clock (12.5 ns).
TEST_F(OneListedBoard, TheGnssTimingBoardWritesItsCorrectionLimit) {
  ASSERT_NO_FATAL_FAILURE(open(listed("TIMING GNSS")));
  const struct {
    const char* limit;
    uint32_t steps;
  } cases[] = {{"1 us", 80}, {"250 ns", 20}, {"25 ns", 2}, {"0 sec", 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(setText("BoardId0/AcqProp/Timing", "CorrLimit", c.limit), ERR_NONE) << c.limit;
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), ERR_NONE) << c.limit;
    EXPECT_EQ(simulatedBar1Register(0xAC), c.steps) << c.limit;
  }
}

// The TIMING-3 takes the timing v3 updater its description names.
TEST_F(OneListedBoard, TheTiming3UpdatesThroughTheV3Updater) {
  ASSERT_NO_FATAL_FAILURE(open(listed("TIMING 3")));
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
}

// A platinum sensor's spans are kept as set, off-centre ones included.
TEST_F(OneListedBoard, RtdSpansKeepTheirEnds) {
  ASSERT_NO_FATAL_FAILURE(open(listed("43xx MULTI 4")));
  ASSERT_EQ(setText("BoardId0/AI0", "Mode", "RTD-Temperature"), ERR_NONE);
  for (const char* span : {"-200..850 degC", "-50..150 degC", "0..100 degC"}) {
    EXPECT_LE(setText("BoardId0/AI0", "Range", span), 0) << span;
    EXPECT_EQ(getText("BoardId0/AI0", "Range").text, span);
  }
}

}  // namespace
}  // namespace korva_host
