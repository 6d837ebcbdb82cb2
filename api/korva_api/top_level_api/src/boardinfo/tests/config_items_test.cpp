// The configuration items through the real router: the file items, the
// last configuration file and what a refused document leaves on the board.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardDocuments.h"
#include "BoardSaveLoad.h"
#include "DataFolders.h"
#include "KorvaBoardMgr.h"
#include "boardInfoSystemInfo.h"
#include "config_rows.h"
#include "default_config_support.h"
#include "korva_core/Seams.h"

namespace config_test {
namespace {

// What one get through the router leaves behind: its code, and the caller's text after the call.
struct TextAnswerOf {
  int result;
  std::string text;
};

// Sends items to "BoardId0" through the router and looks at the files that result in the log and
// system folders.
class ConfigItems : public ConfigDocumentTest {
 protected:
  void SetUp() override {
    ConfigDocumentTest::SetUp();
    useOneItemsBoard();
    std::string folder;
    ASSERT_EQ(getLogFilesFolder(folder), 0);
    // The path is copied before the same string is filled with the second folder.
    logFiles_ = folder;
    ASSERT_EQ(getSystemXMLFolder(folder), 0);
    lastFile_ = std::filesystem::path(folder) / "Board0_Config.XML";
  }
  // The text works in both directions: it carries the input, such as a file name, into the call
  // and the answer out of it. An item that leaves the text alone therefore returns the input.
  static TextAnswerOf get(const char* item, const std::string& input = {}) {
    TextAnswerOf answer{0, input};
    answer.result = InternalGetParamStruct_str("BoardId0", item, answer.text);
    return answer;
  }
  void TearDown() override {
    // Cleared before the base fixture releases the board manager, so that nothing put into this
    // seam stays for the next test.
    korva_seams::ResetBoardLogical.clear();
    ConfigDocumentTest::TearDown();
  }
  std::filesystem::path logFiles_;
  std::filesystem::path lastFile_;
};

TEST_F(ConfigItems, FileItemsWriteWhatTheBoardHolds) {
  // Nothing written yet: no results to save, and no file.
  EXPECT_EQ(get("configresultfile", "r").result, ERROR_CONFIG_RESULT_NULL);
  EXPECT_FALSE(std::filesystem::exists(logFiles_ / "r.xml"));

  // The order matters: the result item was refused above, and it succeeds only after the default
  // item has run.
  const struct {
    const char* item;
    const char* file;
  } cases[] = {
      {"defaultconfigfile", "d"},
      {"configresultfile", "r"},
  };
  for (const auto& c : cases) {
    const TextAnswerOf answer = get(c.item, c.file);
    EXPECT_EQ(answer.result, 0) << c.item;
    EXPECT_EQ(answer.text, "") << c.item;
    EXPECT_TRUE(std::filesystem::exists(logFiles_ / (std::string(c.file) + ".xml"))) << c.item;
  }
  // Here the file name has its own argument, so the value stays as it came, whereas the plain
  // getter above empties the text that carried the name.
  std::string value = "keep";
  EXPECT_EQ(InternalGetParamStructEx_str("BoardId0", "configfile", "c", value), 0);
  EXPECT_EQ(value, "keep");
  std::ifstream written(logFiles_ / "c.xml");
  std::string content((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the file and leaves the rest open.
  EXPECT_EQ(content.rfind("<Configuration><Acquisition><AcqProp><SampleRate Unit=\"Hz\">1000 Hz</SampleRate>", 0), 0u)
      << content;
}

TEST_F(ConfigItems, RefusedDocumentsAndTheLastFile) {
  // Gives the board a document first; without it the expected "still there" of the first two cases
  // could not hold.
  ASSERT_EQ(get("config").result, 0);
  const std::filesystem::path notXml = root() / "not.xml";
  std::ofstream(notXml) << "no document";
  // A missing file and unparsable text leave the earlier document in place, but a file that exists
  // and does not parse leaves the board without one. That case has to stay last, since the other
  // two need the document.
  const struct {
    const char* item;
    std::string value;
    int result;
    bool documentAfter;
  } cases[] = {
      {"configfile", (root() / "nosuch.xml").string(), ERROR_CONFIG_FILE_NOT_FOUND, true},
      {"config", "<a", ERR_INTERNAL_ERROR, true},
      {"configfile", notXml.string(), ERR_INTERNAL_ERROR, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InternalSetParamStruct_str("BoardId0", c.item, c.value), c.result) << c.value;
    EXPECT_EQ(getBoardMgr().part<BoardDocuments>(0)->hasBoardConfigXML(), c.documentAfter) << c.value;
  }
  EXPECT_EQ(get("config").result, 0);

  // No last file: the getter clears the caller's text, the setter refuses,
  // the virtual board's apply has nothing to do.
  const TextAnswerOf none = get("lastconfig", "caller's");
  // The getter reports the missing file with the negative code, the setter below with the positive
  // one.
  EXPECT_EQ(none.result, -ERROR_LAST_CONFIG_NOT_FOUND);
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0", "lastconfig", ""), ERROR_LAST_CONFIG_NOT_FOUND);
  EXPECT_EQ(applyLastConfigFile(0), 0);

  // The board's own file is applied through "configfile".
  ASSERT_EQ(get("configfile", lastFile_.string()).result, 0);
  // Forgets the earlier sets, so the "10 V" found below can come only from applying the last file.
  recordedRows().sets.clear();
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0", "lastconfig", ""), 0);
  EXPECT_EQ(recordedRows().setsOf("AI0/Range"), std::vector<std::string>{"10 V"});
  recordedRows().setCodes["AI0/Range"] = ERR_PARAM_INVALID;
  // The router item turns any such failure into one general code, while the direct call below
  // hands on the code of the row that failed.
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0", "lastconfig", ""), ERROR_LAST_CONFIG_FAILED);
  EXPECT_EQ(applyLastConfigFile(0), ERR_PARAM_INVALID);
}

}  // namespace
}  // namespace config_test
