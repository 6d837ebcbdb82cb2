// The configuration document writer over the real router and recording
// rows: what the property document's attributes, modes and signal names
// make of the two documents, the failed reads, and the board paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardSaveLoad.h"
#include "DataFolders.h"
#include "KorvaBoardMgr.h"
#include "config_rows.h"
#include "korva_test/captured_dev_log.h"
#include "xpugi/xpath.h"

namespace config_test {
namespace {

// Each element stands for one case of the writer. Config='Derived' and Config='FALSE' take an
// element and everything below it out, while Filter with Config='True' is read as an item itself.
// Timing and SystemTime only nest, so Year is asked under AcqProp/Timing/SystemTime. AI0 has two
// Mode elements, of which the answer to the mode read selects one, and a Signal's Name takes the
// element's place in the path.
constexpr const char* kWriterProperties =
    "<Properties><AcquisitionProperties><AcqProp>"
    "<SampleRate Unit='Hz'><Value>1</Value></SampleRate>"
    "<Hidden Config='Derived'><Inner><Value>1</Value></Inner></Hidden>"
    "<Off Config='FALSE'><Inner><Value>1</Value></Inner></Off>"
    "<Unknown><Value>x</Value></Unknown>"
    "<Timing><SystemTime><Year><Value>2024</Value></Year></SystemTime></Timing>"
    "</AcqProp></AcquisitionProperties>"
    "<ChannelProperties><AI0>"
    "<Mode Mode='Voltage'><Range Unit='V'><Value>10 V</Value></Range><Span Unit='V'><Value>1</Value></Span></Mode>"
    "<Mode Mode='Bridge'><Excitation Unit='V'><Value>5 V</Value></Excitation></Mode>"
    "<Used><Value>True</Value></Used>"
    "<Filter Config='True'><Cutoff><Value>1</Value></Cutoff></Filter>"
    "</AI0><CounterSignalSources><Signal Name='Input1'><Level><Value>TTL</Value></Level></Signal>"
    "</CounterSignalSources></ChannelProperties>"
    "<BoardInfo><BoardName>PXI 4130</BoardName><SerialNumber>42</SerialNumber>"
    "<BaseBoard><BaseModel>02000001</BaseModel><BaseVersion>01000</BaseVersion></BaseBoard>"
    "<ConPanel><ConModel>FFFFFFFF</ConModel></ConPanel></BoardInfo></Properties>";

class ConfigWriter : public ConfigDocumentTest {
 protected:
  void SetUp() override {
    ConfigDocumentTest::SetUp();
    RecordedRows& rows = recordedRows();
    // The answers differ from the document's own values where it matters: SampleRate is 1 there
    // and 1000 Hz here, so the expected text has to come from a read. The mode is answered in
    // lower case and must still select Mode='Voltage'. Span answers in mV/V against a Unit of V
    // and appears in neither expected document. Used answers PARAM_NOT_USED and is left out of the
    // configuration, yet the verbose result counts it as a good read.
    rows.values = {{"AcqProp/SampleRate", "1000 Hz"},
                   {"AcqProp/Timing/SystemTime/Year", "2024"},
                   {"AI0/Mode", "voltage"},
                   {"AI0/Range", "10 V"},
                   {"AI0/Span", "2 mV/V"},
                   {"AI0/Used", "PARAM_NOT_USED"},
                   {"AI0/Filter", "Bessel"},
                   {"CounterSignalSources/Input1/Level", "TTL"}};
    rows.getCodes = {{"AcqProp/Unknown", ERR_TARGET_UNKNOWN}};
  }
  std::string configText() { return text(getBoardMgr().part<BoardDocuments>(0)->getBoardConfigXML()); }
  std::string resultText() { return text(getBoardMgr().part<BoardDocuments>(0)->getConfigResultXML()); }
};

// Writes the same board once tersely and once verbosely. The configuration names the signal by its
// Name, Input1, while the result keeps the element name Signal, and the children of BaseBoard and
// ConPanel move up directly into BoardInfo.
TEST_F(ConfigWriter, AttributesModesAndSignalNamesShapeBothDocuments) {
  useBoards(1, kWriterProperties);
  const struct {
    bool verbose;
    const char* config;
    const char* result;
  } cases[] = {
      {false,
       "<Configuration><Acquisition><AcqProp><SampleRate Unit=\"Hz\">1000 Hz</SampleRate><Timing><SystemTime>"
       "<Year>2024</Year></SystemTime></Timing></AcqProp></Acquisition><Channel><AI0><Mode>voltage</Mode>"
       "<Range Unit=\"V\">10 V</Range><Filter>Bessel</Filter></AI0><CounterSignalSources><Input1>"
       "<Level>TTL</Level></Input1></CounterSignalSources></Channel><BoardInfo><BoardName>PXI 4130</BoardName>"
       "<SerialNumber>42</SerialNumber><BaseModel>02000001</BaseModel><BaseVersion>01000</BaseVersion>"
       "<ConModel>FFFFFFFF</ConModel></BoardInfo></Configuration>",
       // Terse: the groups with a failed read stay with every element below
       // them, the others go.
       "<Configuration><Acquisition><AcqProp><SampleRate/><Unknown>Error 100008, ERR_TARGET_UNKNOWN (100008)"
       "</Unknown></AcqProp></Acquisition><Channel><AI0><Mode/><Range/><Used/><Filter><Cutoff>Error 100008, "
       "ERR_TARGET_UNKNOWN (100008)</Cutoff></Filter></AI0></Channel></Configuration>"},
      {true, nullptr,
       "<Configuration><Acquisition><AcqProp><SampleRate>OK</SampleRate><Unknown>Error 100008, ERR_TARGET_UNKNOWN "
       "(100008)</Unknown><Timing><SystemTime><Year>OK</Year></SystemTime></Timing></AcqProp></Acquisition><Channel>"
       "<AI0><Mode>OK</Mode><Range>OK</Range><Used>OK</Used><Filter>OK</Filter></AI0><CounterSignalSources>"
       "<Signal><Level>OK</Level></Signal></CounterSignalSources></Channel></Configuration>"},
  };
  for (const auto& c : cases) {
    setVerbose(c.verbose);
    // Without this the second round would also count the first one's reads and find two of the
    // mode.
    recordedRows().gets.clear();
    // The failed read of Unknown shows in the result document but does not fail the write, which
    // still answers 0.
    EXPECT_EQ(BoardSaveParameters(0), 0);
    // The verbose case has a null configuration text, so that round compares the result document
    // only.
    if (c.config) {
      EXPECT_EQ(configText(), c.config) << c.verbose;
    }
    EXPECT_EQ(resultText(), c.result) << c.verbose;
    // The signal's level is read under its name; the mode once.
    int modeReads = 0, levelReads = 0;
    for (const RowCall& get : recordedRows().gets) {
      // Each comparison adds 1 or 0. The document has two Mode elements, yet the item may be asked
      // just once per write.
      modeReads += get.item == "Mode";
      levelReads += get.item == "Level" && get.where == "CounterSignalSources/Input1";
      EXPECT_NE(get.item, "Excitation") << "a setting of the other mode";
      EXPECT_NE(get.item, "Inner") << "below an excluded element";
    }
    EXPECT_EQ(modeReads, 1);
    EXPECT_EQ(levelReads, 1);
  }
}

TEST_F(ConfigWriter, AnUnknownPropertyIsLoggedAndAFailedModeKeepsItsSettingsOut) {
  useBoards(1, kWriterProperties);
  {
    korva_test::CapturedDevLog log(1);
    EXPECT_EQ(BoardSaveParameters(0), 0);
    EXPECT_NE(log.all().find("ProcessParamNode unknown prop:  std::string api_property_path = 'BoardId00/AcqProp', "
                             "std::string node_name = 'Unknown',"),
              std::string::npos)
        << log.all();
  }
  // A failed mode read: no "Mode" and no mode setting in the configuration,
  // the error in the result; the writer answers the mode's code.
  recordedRows().getCodes["AI0/Mode"] = 121112;
  // Unlike the unknown property above, a mode that cannot be read becomes the return value of the
  // whole write.
  EXPECT_EQ(BoardSaveParameters(0), 121112);
  const std::string config = configText();
  EXPECT_EQ(config.find("<Mode"), std::string::npos) << config;
  // Range belongs to the Voltage mode; with the mode unknown, the settings of neither mode may be
  // written.
  EXPECT_EQ(config.find("Range"), std::string::npos) << config;
  const std::string result = resultText();
  EXPECT_NE(result.find("<AI0><Mode>Error 121112"), std::string::npos) << result;
}

TEST_F(ConfigWriter, PathsAndTheLastFileCarryTheBoardNumber) {
  // Eight boards make 7 the highest index in use, so a writer that fell back to board 0 would be
  // noticed.
  useBoards(8, kWriterProperties);
  EXPECT_EQ(BoardSaveParameters(7), 0);
  // With no reads recorded the loop below would pass without checking anything.
  ASSERT_FALSE(recordedRows().gets.empty());
  for (const RowCall& get : recordedRows().gets) EXPECT_EQ(get.board, 7) << get.item;
  EXPECT_EQ(BoardSaveParameters(129), ERR_BOARD_NOT_FOUND);

  std::string folder;
  ASSERT_EQ(getSystemXMLFolder(folder), 0);
  const std::filesystem::path file = std::filesystem::path(folder) / "Board7_Config.XML";
  // The last file counts only if it parses and its BoardName is the board's own, PXI 4130 in
  // kWriterProperties. A trailing space in the file's name is tolerated, a different number is
  // not. A missing file, another board's file, one without BoardInfo and a truncated one all give
  // the same negated code.
  const struct {
    const char* content;  // null: no file
    int result;
    bool named;
  } cases[] = {
      {nullptr, -ERROR_LAST_CONFIG_NOT_FOUND, false},
      {"<Configuration><BoardInfo><BoardName>PXI 4130</BoardName></BoardInfo></Configuration>", 0, true},
      {"<Configuration><BoardInfo><BoardName>PXI 4130 </BoardName></BoardInfo></Configuration>", 0, true},
      {"<Configuration><BoardInfo><BoardName>PXI 4131</BoardName></BoardInfo></Configuration>",
       -ERROR_LAST_CONFIG_NOT_FOUND, false},
      {"<Configuration><Acquisition/></Configuration>", -ERROR_LAST_CONFIG_NOT_FOUND, false},
      {"<Configuration", -ERROR_LAST_CONFIG_NOT_FOUND, false},
  };
  for (const auto& c : cases) {
    // Removing a file that does not exist is no error here, so the first round needs no special
    // case.
    std::filesystem::remove(file);
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // it is looked up.
    if (c.content) std::ofstream(file) << c.content;
    // The old text shows that a failed lookup empties the caller's name instead of leaving it.
    std::string name = "stale";
    EXPECT_EQ(GetLastConfigFileName(7, name), c.result) << (c.content ? c.content : "no file");
    EXPECT_EQ(name, c.named ? file.string() : std::string()) << (c.content ? c.content : "no file");
  }
}

// Leading, doubled and trailing slashes yield no segment: "BoardId00//AI0/" gives two segments,
// and "/" gives none, just as the empty path does.
TEST(ConfigPaths, SplitPathDropsEmptySegments) {
  const struct {
    const char* path;
    std::vector<std::string> segments;
  } cases[] = {
      {"BoardId00//AI0/", {"BoardId00", "AI0"}},
      {"", {}},
      {"/", {}},
      {"a/b/c", {"a", "b", "c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitPath(c.path), c.segments) << c.path;
}

}  // namespace
}  // namespace config_test
