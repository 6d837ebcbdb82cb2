// A configuration whose boards the installed listing has no slot for (an
// enclosure it does not list, the listing's own default enclosure without
// user slots): the start shows those boards as orphans below the demo
// root, and each save as a user makes it still writes every one of them,
// in the enclosure and slot the file gave it, with the enclosure the file
// named, and says what the listing does not know. The next start shows the
// same system. A demo file loaded back keeps every board's simulation
// values, wherever the board is placed.
#include <QFileDialog>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "demo_window_fixture.h"
#include "korva_test/plat_root.h"
#include "xpugi/text.h"

namespace demo_window_test {
namespace {

namespace fs = std::filesystem;

struct PlacedBoard {
  int key;  // of korvanet_test::kBoardKeys
  int enclosure;
  int slot;
  const char* simType;  // empty: the entry has none
};

struct UnlistedCase {
  const char* name;
  std::vector<const char*> enclosures;  // EncName of each entry
  std::vector<PlacedBoard> boards;
  // The status line after Save Configuration.
  const char* status;
};

const UnlistedCase kCases[] = {
    {"AnEnclosureTheListingDoesNotList",
     {"0ABCDEF0"},
     {{0, 0, 2, "preinit"}, {1, 0, 3, ""}},
     "API configuration saved. Unknown to the installed listing, kept as the file gave them: enclosure 0 "
     "(0ABCDEF0), KORVA-4130-LV in slot 2 of enclosure 0, KORVA-4130-LV-L1B in slot 3 of enclosure 0."},
    // The node fixture's own configuration.
    {"TheDefaultEnclosureWithoutUserSlots",
     {"01FFFFF0"},
     {{0, 0, 2, ""}, {1, 0, 3, "preinit+marker"}},
     "API configuration saved. Unknown to the installed listing, kept as the file gave them: KORVA-4130-LV in "
     "slot 2 of enclosure 0, KORVA-4130-LV-L1B in slot 3 of enclosure 0."},
    // A listed rack first: the orphans of the second enclosure keep its
    // position, and the rack's board stays in its slot.
    {"AnUnlistedEnclosureBehindAListedRack",
     {"01000080", "0ABCDEF0"},
     {{0, 0, 4, ""}, {1, 1, 2, "preinit"}, {0, 1, 5, "auto"}},
     "API configuration saved. Unknown to the installed listing, kept as the file gave them: enclosure 1 "
     "(0ABCDEF0), KORVA-4130-LV-L1B in slot 2 of enclosure 1, KORVA-4130-LV in slot 5 of enclosure 1."},
    // A board entry of an enclosure the file does not have.
    {"ABoardOfAnEnclosureTheFileLacks",
     {"01000080"},
     {{0, 0, 2, ""}, {1, 1, 3, "preinit"}},
     "API configuration saved. Unknown to the installed listing, kept as the file gave them: KORVA-4130-LV-L1B in "
     "slot 3 of enclosure 1."},
};

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeConfiguration(const UnlistedCase& given) {
  std::ostringstream text;
  text << "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
          "<SimulatedEnclosures>";
  for (std::size_t e = 0; e < given.enclosures.size(); ++e)
    text << "<ID" << e << "><KEY EncName='" << given.enclosures[e] << "'/></ID" << e << ">";
  text << "</SimulatedEnclosures><SimulatedBoards>";
  for (std::size_t b = 0; b < given.boards.size(); ++b) {
    const PlacedBoard& board = given.boards[b];
    text << "<ID" << b << ">" << korvanet_test::kBoardKeys[board.key] << "<EncNumber>" << board.enclosure
         << "</EncNumber><SlotNumber>" << board.slot << "</SlotNumber>";
    if (*board.simType) text << "<SimType>" << board.simType << "</SimType>";
    text << "</ID" << b << ">";
  }
  text << "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";
  std::ofstream(fs::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml", std::ios::binary)
      << text.str();
}

// The simulation section holds the case's enclosures and boards, each board
// with its model, place and simulated type.
void expectEveryEntry(const UnlistedCase& given, const pugi::xml_node& simulation, const std::string& text) {
  int enclosures = 0;
  for (const pugi::xml_node& entry : simulation.child("SimulatedEnclosures").children())
    if (std::string_view(entry.name()).substr(0, 2) == "ID") ++enclosures;
  EXPECT_EQ(enclosures, static_cast<int>(given.enclosures.size())) << text;
  for (std::size_t e = 0; e < given.enclosures.size(); ++e) {
    const pugi::xml_node key =
        simulation.child("SimulatedEnclosures").child(("ID" + std::to_string(e)).c_str()).child("KEY");
    EXPECT_STREQ(key.attribute("EncName").value(), given.enclosures[e]) << "enclosure " << e << "\n" << text;
  }
  int boards = 0;
  for (const pugi::xml_node& entry : simulation.child("SimulatedBoards").children())
    if (std::string_view(entry.name()).substr(0, 2) == "ID") ++boards;
  EXPECT_EQ(boards, static_cast<int>(given.boards.size())) << text;
  for (std::size_t b = 0; b < given.boards.size(); ++b) {
    SCOPED_TRACE("board " + std::to_string(b));
    const PlacedBoard& board = given.boards[b];
    const pugi::xml_node entry = simulation.child("SimulatedBoards").child(("ID" + std::to_string(b)).c_str());
    pugi::xml_document wanted;
    ASSERT_TRUE(wanted.load_string(korvanet_test::kBoardKeys[board.key]));
    for (const char* attribute : {"BaseModel", "BaseVersion", "FeatureSet"})
      EXPECT_STREQ(entry.child("KEY").attribute(attribute).value(), wanted.first_child().attribute(attribute).value())
          << attribute << "\n"
          << text;
    EXPECT_EQ(xpugi::getChildText(entry.child("EncNumber")), std::to_string(board.enclosure)) << text;
    EXPECT_EQ(xpugi::getChildText(entry.child("SlotNumber")), std::to_string(board.slot)) << text;
    if (*board.simType) {
      EXPECT_EQ(xpugi::getChildText(entry.child("SimType")), board.simType) << text;
    }
  }
}

// The demo tree's rows as texts, depth first, to the boards' first level.
std::vector<std::string> rowsOf(CTreeViewModel& model, const QModelIndex& parent, int depth = 0) {
  std::vector<std::string> rows;
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex at = model.index(row, 0, parent);
    rows.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + at.data().toString().toStdString());
    if (depth < 1)
      for (const std::string& below : rowsOf(model, at, depth + 1)) rows.push_back(below);
  }
  return rows;
}

class UnlistedPlacesTest : public DemoWindowTest, public ::testing::WithParamInterface<UnlistedCase> {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    if (HasFatalFailure()) return;
    writeConfiguration(GetParam());
    other_ = korva_test::makeTempFolder("vema2explorer-unlisted");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(other_, ec);
    DemoWindowTest::TearDown();
  }
  fs::path configFile() const { return fs::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml"; }
  static pugi::xml_node simulationOf(const pugi::xml_document& saved) {
    return saved.child("vmpxi_api_config").child("Configuration").child("Simulation");
  }
  // Save Demo System to File into `file`; what it told.
  std::vector<std::string> saveDemoTo(const fs::path& file) {
    return throughFileDialog(*ui().action_Save_Demo_System_to_File, file);
  }
  // Load Demo System from File of `file`; what it told.
  std::vector<std::string> loadDemoFrom(const fs::path& file) {
    return throughFileDialog(*ui().action_Load_Demo_System_from_File, file);
  }
  fs::path other_;

 private:
  std::vector<std::string> throughFileDialog(QAction& action, const fs::path& file) {
    ModalAnswers answers;
    answers.then([file](QWidget* active) {
      auto* files = qobject_cast<QFileDialog*>(active);
      if (!files) return false;
      files->selectFile(QString::fromStdString(file.string()));
      QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
      return true;
    });
    action.trigger();
    EXPECT_TRUE(answers.allUsed());
    return answers.messages;
  }
};

TEST_P(UnlistedPlacesTest, EverySaveKeepsEveryBoardAndTheNextStartShowsThem) {
  const UnlistedCase& given = GetParam();
  ASSERT_NO_FATAL_FAILURE(start());
  const std::vector<std::string> before = rowsOf(tree(), QModelIndex());
  ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const std::string& row) {
    return row.find("Orphan") != std::string::npos;
  })) << ::testing::PrintToString(before);
  EXPECT_EQ(model().getBoardCount(exq::BRANCH_SIMULATION), static_cast<int>(given.boards.size()));

  {
    ModalAnswers answers;
    ui().action_Save_Configuration->trigger();
    EXPECT_EQ(answers.messages, std::vector<std::string>{});
  }
  EXPECT_EQ(ui().m_MainStatus->currentMessage().toStdString(), given.status);
  EXPECT_FALSE(window_->configurationChanged());
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(configFile().c_str())) << contents(configFile());
  expectEveryEntry(given, simulationOf(saved), contents(configFile()));

  // The demo file holds the same system.
  EXPECT_EQ(saveDemoTo(other_ / "demo.xml"), std::vector<std::string>{});
  pugi::xml_document demo;
  ASSERT_TRUE(demo.load_file((other_ / "demo.xml").c_str())) << contents(other_ / "demo.xml");
  expectEveryEntry(given, demo.child("Simulation"), contents(other_ / "demo.xml"));

  // That file loaded back is the same system, which saves to the same
  // entries.
  EXPECT_EQ(loadDemoFrom(other_ / "demo.xml"), std::vector<std::string>{});
  EXPECT_EQ(rowsOf(tree(), QModelIndex()), before);
  EXPECT_EQ(model().getBoardCount(exq::BRANCH_SIMULATION), static_cast<int>(given.boards.size()));
  EXPECT_EQ(saveDemoTo(other_ / "reloaded.xml"), std::vector<std::string>{});
  pugi::xml_document reloaded;
  ASSERT_TRUE(reloaded.load_file((other_ / "reloaded.xml").c_str())) << contents(other_ / "reloaded.xml");
  expectEveryEntry(given, reloaded.child("Simulation"), contents(other_ / "reloaded.xml"));

  // The next start reads the saved configuration: the same system, which
  // saves to the same entries again.
  remakeWindow();
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(rowsOf(tree(), QModelIndex()), before);
  EXPECT_EQ(model().getBoardCount(exq::BRANCH_SIMULATION), static_cast<int>(given.boards.size()));
  {
    ModalAnswers answers;
    ui().action_Save_Configuration->trigger();
    EXPECT_EQ(answers.messages, std::vector<std::string>{});
  }
  pugi::xml_document again;
  ASSERT_TRUE(again.load_file(configFile().c_str())) << contents(configFile());
  expectEveryEntry(given, simulationOf(again), contents(configFile()));
}

INSTANTIATE_TEST_SUITE_P(Configurations, UnlistedPlacesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UnlistedCase>& info) { return info.param.name; });

// A board's simulation values as a demo file gives them, in each place a
// board can have: Load Demo System from File keeps every one, and each
// save writes it back as the file had it.
struct GivenValues {
  const char* place;
  PlacedBoard board;  // simType is the file's
  const char* canDataFile;
  const char* nmeaDataFile;
  const char* connectorBlock;
};

const GivenValues kGivenValues[] = {
    {"a slot of a listed rack", {0, 0, 2, "preinit"}, "/data/rack-2.can", "/data/rack-2.nmea", "XK27R"},
    {"another slot of that rack", {1, 0, 4, "preinit+marker"}, "/data/rack-4.can", "/data/rack-4.nmea", "TOLVA-27R"},
    {"an enclosure the listing does not list",
     {1, 1, 2, "preinit"},
     "/data/unlisted.can",
     "/data/unlisted.nmea",
     "TOLVA-27R"},
    {"the default enclosure without user slots",
     {0, 2, 3, "preinit+marker"},
     "/data/default.can",
     "/data/default.nmea",
     "XK27R"},
    {"an enclosure the file lacks", {1, 3, 2, "preinit"}, "/data/lacking.can", "/data/lacking.nmea", "XK27R"},
};

const UnlistedCase kEveryPlace = [] {
  UnlistedCase places{"EveryPlace", {"01000080", "0ABCDEF0", "01FFFFF0"}, {}, ""};
  for (const GivenValues& given : kGivenValues)
    places.boards.push_back({given.board.key, given.board.enclosure, given.board.slot, ""});
  return places;
}();

// The value's name with its text in the row.
std::vector<std::pair<const char*, const char*>> valuesOf(const GivenValues& given) {
  return {{"SimType", given.board.simType},
          {"CANDataFile", given.canDataFile},
          {"NMEADataFile", given.nmeaDataFile},
          {"ConnectorBlock", given.connectorBlock}};
}

// The board entry of that place (null when there is none).
pugi::xml_node entryAt(const pugi::xml_node& simulation, const PlacedBoard& board) {
  for (const pugi::xml_node& entry : simulation.child("SimulatedBoards").children())
    if (xpugi::getChildText(entry.child("EncNumber")) == std::to_string(board.enclosure) &&
        xpugi::getChildText(entry.child("SlotNumber")) == std::to_string(board.slot))
      return entry;
  return {};
}

void expectGivenValues(const pugi::xml_node& simulation, const std::string& text) {
  for (const GivenValues& given : kGivenValues) {
    SCOPED_TRACE(given.place);
    const pugi::xml_node entry = entryAt(simulation, given.board);
    ASSERT_TRUE(entry) << text;
    for (const auto& [name, value] : valuesOf(given))
      EXPECT_EQ(xpugi::getChildText(entry.child(name)), value) << name << "\n" << text;
  }
}

class DemoFileValuesTest : public UnlistedPlacesTest {};

TEST_P(DemoFileValuesTest, ALoadedDemoFileKeepsEveryBoardsSimulationValues) {
  ASSERT_NO_FATAL_FAILURE(start());
  // A demo file as the window writes it, given the values.
  const fs::path given = other_ / "given.xml";
  ASSERT_EQ(saveDemoTo(given), std::vector<std::string>{});
  pugi::xml_document file;
  ASSERT_TRUE(file.load_file(given.c_str())) << contents(given);
  for (const GivenValues& row : kGivenValues) {
    pugi::xml_node entry = entryAt(file.child("Simulation"), row.board);
    ASSERT_TRUE(entry) << row.place << "\n" << contents(given);
    for (const auto& [name, value] : valuesOf(row)) {
      if (!entry.child(name)) entry.append_child(name);
      xpugi::setText(entry.child(name), value);
    }
  }
  ASSERT_TRUE(file.save_file(given.c_str()));

  EXPECT_EQ(loadDemoFrom(given), std::vector<std::string>{});
  EXPECT_EQ(model().getBoardCount(exq::BRANCH_SIMULATION), static_cast<int>(std::size(kGivenValues)));
  const fs::path saved = other_ / "saved.xml";
  EXPECT_EQ(saveDemoTo(saved), std::vector<std::string>{});
  pugi::xml_document demo;
  ASSERT_TRUE(demo.load_file(saved.c_str())) << contents(saved);
  expectGivenValues(demo.child("Simulation"), contents(saved));
  {
    ModalAnswers answers;
    ui().action_Save_Configuration->trigger();
    EXPECT_EQ(answers.messages, std::vector<std::string>{});
  }
  pugi::xml_document configuration;
  ASSERT_TRUE(configuration.load_file(configFile().c_str())) << contents(configFile());
  expectGivenValues(simulationOf(configuration), contents(configFile()));
}

INSTANTIATE_TEST_SUITE_P(Files, DemoFileValuesTest, ::testing::Values(kEveryPlace),
                         [](const ::testing::TestParamInfo<UnlistedCase>& info) { return info.param.name; });

// A configuration with a board model the installed listing does not know,
// in a listed rack or in an enclosure the listing does not list: the device
// library does not start, and Save Configuration says why it writes
// nothing, and leaves the file as it was.
class UnknownModelTest : public UnlistedPlacesTest {};

TEST_P(UnknownModelTest, SaveConfigurationNamesWhyItWritesNothing) {
  const std::string held = std::string("<vmpxi_api_config><Configuration><Simulation>") +
                           "<SimulationMode>SIMMODE_FORCE</SimulationMode><SimulatedEnclosures><ID0><KEY EncName='" +
                           GetParam().enclosures.front() +
                           "'/></ID0></SimulatedEnclosures><SimulatedBoards><ID0>"
                           "<KEY BaseModel='0DEADBE1' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                           "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber></ID0></SimulatedBoards></Simulation>"
                           "</Configuration></vmpxi_api_config>\n";
  std::ofstream(configFile(), std::ios::binary) << held;
  ASSERT_NO_FATAL_FAILURE(start());
  {
    ModalAnswers answers;
    ui().action_Save_Configuration->trigger();
    EXPECT_EQ(answers.messages,
              std::vector<std::string>{"System|The API configuration was not saved.\nthere is no configuration file to "
                                       "write: the device library did not start in SIMMODE_FORCE: "
                                       "ERROR_BOARD_NAME_UNKNOWN (100012)."});
  }
  EXPECT_EQ(ui().m_MainStatus->currentMessage().toStdString(), "API configuration not saved.");
  EXPECT_EQ(contents(configFile()), held);
}

const UnlistedCase kUnknownModelPlaces[] = {
    {"InAListedRack", {"01000080"}, {}, ""},
    {"InAnEnclosureTheListingDoesNotList", {"0ABCDEF0"}, {}, ""},
};

INSTANTIATE_TEST_SUITE_P(Configurations, UnknownModelTest, ::testing::ValuesIn(kUnknownModelPlaces),
                         [](const ::testing::TestParamInfo<UnlistedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace demo_window_test
