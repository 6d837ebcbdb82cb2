// A host's road through a simulated 4130 LV board's configuration
// documents: the open's default configuration and its results, the
// configuration as text and as a file, applying it back, the default
// configuration, and the routing of the board-information items.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "sim_support.h"

namespace korva_host {
namespace {

// This target names no board, so the first test can set its item before the board is opened.
constexpr const char* kVerbose = "driver/api/config/xml";

// The element texts of a document: the declaration and every tag taken
// out.
std::string textsOf(const std::string& xml) {
  std::string texts;
  bool inTag = false;
  for (char c : xml) {
    if (c == '<') inTag = true;
    if (!inTag) texts += c;
    if (c == '>') inTag = false;
  }
  return texts;
}

// Counts matches that do not overlap, as each search resumes behind the last match. `part` must
// not be empty, or the search would never advance.
std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class ConfigDocuments : public StartedSimulated4130Lv {
 protected:
  // A failed read is recorded without ending the test, since a function that returns a value
  // cannot use ASSERT; the caller still gets the text.
  static std::string config() {
    const TextAnswer answer = getText("BoardId0", "config");
    EXPECT_EQ(answer.result, 0);
    return answer.text;
  }
  void writeFile(const std::filesystem::path& path, const std::string& content) const {
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the driver is asked to read it.
    std::ofstream(path, std::ios::binary) << content;
  }
};

TEST_F(ConfigDocuments, TheOpenAppliesTheDefaultConfigurationAndKeepsItsResults) {
  // Verbose through the open, terse through the default configuration's
  // item, which the open sets.
  const struct {
    const char* verbose;
    // Selects the way the configuration is applied as well as the expected document. The verbose
    // case has to stay first, because it is the one that opens the board.
    bool texts;
  } cases[] = {{"true", true}, {"false", false}};
  for (const auto& c : cases) {
    // Set ahead of the step that applies the configuration, so that the results read below come
    // from a run under this setting.
    ASSERT_EQ(setText(kVerbose, "configresultdocumentverbose", c.verbose), 0);
    if (c.texts)
      EXPECT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    else
      EXPECT_EQ(setText("BoardId0", "DefaultConfig", ""), 0);
    const TextAnswer results = getText("BoardId0", "configresult");
    EXPECT_EQ(results.result, 0);
    // The terse document keeps the sections, empty.
    EXPECT_EQ(
        results.text.rfind(std::string("<?xml version=\"1.0\"?><Results><Acquisition") + (c.texts ? ">" : "/>"), 0), 0u)
        << results.text;
    const std::string texts = textsOf(results.text);
    if (c.texts) {
      EXPECT_NE(results.text.find("<Channel><AI"), std::string::npos) << results.text;
      EXPECT_NE(results.text.find("<SampleRate>OK</SampleRate>"), std::string::npos) << results.text;
      // Nothing but "OK" in every element.
      const std::size_t oks = countOf(texts, "OK");
      // The floor matters: with no "OK" at all the expected string below would be empty too, and a
      // document without texts would pass.
      EXPECT_GT(oks, 8u) << results.text;
      std::string expected;
      for (std::size_t i = 0; i < oks; ++i) expected += "OK";
      // Comparing whole strings catches any other text. "OKOKfailed" counts two, so "OKOK" is
      // expected and the comparison fails.
      EXPECT_EQ(texts, expected) << results.text;
    } else {
      EXPECT_EQ(texts, "") << results.text;
    }
  }
}

TEST_F(ConfigDocuments, TheConfigurationIsOneLineInTheShapeOfTheDescription) {
  const std::string text = config();
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?><Configuration><Acquisition>", 0), 0u) << text;
  const std::size_t channel = text.find("<Channel>");
  ASSERT_NE(channel, std::string::npos) << text;
  // The channels in the description's order.
  for (const char* element : {"<AI0>", "<AI1>", "<AI2>", "<AI3>", "<AI4>", "<AI5>", "<AI6>", "<AI7>", "<ARef0>"}) {
    // The search starts at the channel section and the count covers the whole document, so
    // together they show that the element's one occurrence lies behind "<Channel>".
    const std::size_t found = text.find(element, channel);
    EXPECT_NE(found, std::string::npos) << element << "\n" << text;
    EXPECT_EQ(countOf(text, element), 1u) << element;
  }
  const std::size_t boardInfo = text.find("</Channel><BoardInfo><BoardName>");
  ASSERT_NE(boardInfo, std::string::npos) << text;
  EXPECT_EQ(text.find("<BaseBoard>", boardInfo), std::string::npos) << text;
  // The subtraction cannot wrap: the assertion on `boardInfo` has already found a 32-character
  // string in the text, and this ending has 28.
  EXPECT_EQ(text.substr(text.size() - std::strlen("</BoardInfo></Configuration>")), "</BoardInfo></Configuration>");
  // A second read gives the same text, so reading does not alter what is reported.
  EXPECT_EQ(config(), text);
  // The board's name as the items give it is the file's name.
  const TextAnswer name = getText("BoardId0", "boardname");
  EXPECT_EQ(name.result, 0);
  EXPECT_NE(text.find("<BoardName>" + name.text + "</BoardName>"), std::string::npos) << name.text;
}

TEST_F(ConfigDocuments, AConfigurationGoesBackAsTextOrAsAFile) {
  ::umask(022);
  const std::string saved = config();
  ASSERT_EQ(getText("BoardId0/AI0", "Range").result, 0);
  const std::string range = getText("BoardId0/AI0", "Range").text;
  // Differs from the current range whatever that is, so a restored range can be told from one that
  // never moved.
  const std::string other = range == "10 V" ? "100 V" : "10 V";
  ASSERT_EQ(setText("BoardId0/AI0", "Range", other), 0);
  EXPECT_EQ(setText("BoardId0", "config", saved), 0);
  EXPECT_EQ(getText("BoardId0/AI0", "Range").text, range);

  // Into a file named by the extended call's argument.
  char value[64] = "keep";
  EXPECT_EQ(api().GetParamStructEx_str("BoardId0", "configfile", "cfg", value, sizeof value), 0);
  // The file's name came from the separate argument, and the value buffer comes back untouched.
  EXPECT_STREQ(value, "keep");
  const std::filesystem::path file = logFolder() / "cfg.xml";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(readFile(file).rfind("<Configuration>", 0), 0u) << "no declaration";
  const auto perms = std::filesystem::status(file).permissions();
  // The umask set at the top clears these two bits for files this process creates, so the check
  // does not depend on the caller's environment.
  EXPECT_EQ(perms & (std::filesystem::perms::group_write | std::filesystem::perms::others_write),
            std::filesystem::perms::none);
  // Moved away once more; otherwise the range would already be right before the file is loaded.
  ASSERT_EQ(setText("BoardId0/AI0", "Range", other), 0);
  EXPECT_EQ(setText("BoardId0", "configfile", file.string()), 0);
  EXPECT_EQ(getText("BoardId0/AI0", "Range").text, range);

  const std::filesystem::path notXml = root() / "not.xml";
  writeFile(notXml, "no document");
  const struct {
    const char* item;
    // Owns its text, because the paths below are temporary strings that a plain pointer would
    // outlive.
    std::string value;
    int result;
  } refused[] = {
      {"configfile", (root() / "nosuch.xml").string(), ERROR_CONFIG_FILE_NOT_FOUND},
      {"configfile", notXml.string(), ERR_INTERNAL_ERROR},
      {"config", "<a", ERR_INTERNAL_ERROR},
      {"config", "<Configuration><BoardInfo><BoardName>x</BoardName></BoardInfo></Configuration>", ERR_INTERNAL_ERROR},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(setText("BoardId0", c.item, c.value), c.result) << c.item << " " << c.value;
    // After each refusal the configuration must still be readable.
    EXPECT_EQ(getText("BoardId0", "config").result, 0) << c.item << " " << c.value;
  }
}

TEST_F(ConfigDocuments, TheDefaultConfigurationIsReadWithoutChangingTheBoard) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  // The mode change resets the channel to the mode's defaults, so the range read next is the
  // default one.
  ASSERT_EQ(setText("BoardId0/AI0", "Mode", "Voltage"), 0);
  const std::string defaultRange = getText("BoardId0/AI0", "Range").text;
  const std::string other = defaultRange == "10 V" ? "100 V" : "10 V";
  ASSERT_EQ(setText("BoardId0/AI0", "Range", other), 0);
  const TextAnswer text = getText("BoardId0", "defaultconfig");
  EXPECT_EQ(text.result, 0);
  // The default range appears in the text although the channel now stands at the other one, so the
  // text does not come from the channel's present setting.
  EXPECT_NE(text.text.find("<range Unit=\"V\">" + defaultRange + "</range>"), std::string::npos) << text.text;
  EXPECT_EQ(getText("BoardId0/AI0", "Range").text, other);

  // Unlike the get above, the set applies the default configuration, and an empty value is enough
  // for it.
  EXPECT_EQ(setText("BoardId0", "defaultconfig", ""), 0);
  EXPECT_EQ(getText("BoardId0/AI0", "Range").text, defaultRange);
  const TextAnswer results = getText("BoardId0", "configresult");
  EXPECT_EQ(results.text.rfind("<?xml version=\"1.0\"?><Results>", 0), 0u) << results.text;
}

TEST_F(ConfigDocuments, TheBoardInformationItemsReachTheirRows) {
  // The prefix row and the exact row reach the same handler.
  const TextAnswer prefixed = getText("BoardId0", "ScanDescriptor_v2/BUFFER0");
  const TextAnswer exact = getText("BoardId0", "scandescriptor_V2");
  // The two answers are compared with each other and not with a fixed result, so the check
  // concerns the routing alone.
  EXPECT_EQ(prefixed.result, exact.result);
  EXPECT_EQ(prefixed.text, exact.text);
  const TextAnswer viaBoardInfo = getText("BoardId0/BoardInfo", "Config");
  EXPECT_EQ(viaBoardInfo.result, 0);
  EXPECT_EQ(viaBoardInfo.text, config());
  const struct {
    const char* target;
    const char* item;
    bool set;
    // The answer depends on target, item and direction together: on "boardidall" a set of
    // "boardname" gives ERR_COMMAND_INVALID, while "boardpropertiesfile" gives
    // ERR_INVALID_BOARD_NO both ways.
    int result;
  } cases[] = {
      {"BoardId0", "scandescriptor", true, ERR_INTERNAL_ERROR},
      {"boardidall", "boardname", true, ERR_COMMAND_INVALID},
      {"boardidall", "boardpropertiesfile", false, ERR_INVALID_BOARD_NO},
      {"boardidall", "boardpropertiesfile", true, ERR_INVALID_BOARD_NO},
      {"BoardId0", "baseeeprombinfile", true, ERR_FUNCTION_NOT_IMPLEMENTED},
      {"BoardListing/Key2Name", "raw", true, ERR_COMMAND_NOT_ALLOWED},
      {"BoardId0", "nosuch", false, ERR_TARGET_UNKNOWN},
      {"BoardId0", "nosuch", true, ERR_TARGET_UNKNOWN},
  };
  for (const auto& c : cases) {
    const int result = c.set ? setText(c.target, c.item, "x") : getText(c.target, c.item).result;
    EXPECT_EQ(result, c.result) << c.target << " " << c.item << (c.set ? " set" : " get");
  }
}

}  // namespace
}  // namespace korva_host
