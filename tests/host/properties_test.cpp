// The API-level string properties on "driver/..." and "system", reached
// through VeMaGetParamStruct_str and VeMaSetParamStruct_str with the copy
// rules of the string frame and the row lookup of the router.
#include <cstring>
#include <fstream>

#include "HostLibrary.h"
#include "korva_test/text_pattern.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

namespace fs = std::filesystem;

// Starting the library is left to each test through startSimulated, not done in a SetUp, because
// several tests ask the same items before the start or never start at all. A test that calls no
// helper therefore runs against a library that is loaded but not started.
class Properties : public HostTest {
 protected:
  // A started library with two simulated boards and the given Logger
  // section (empty: none).
  void startSimulated(const std::string& logger = {}) {
    // The two keys fix numbers that later tests rely on: "BoardCount" must read "2", and board 2
    // is the first index the simulator must not find. Changing the list means changing those
    // checks too.
    writeConfiguration(logger + simulatedBoards({"<KEY BaseModel='82000001'/>", "<KEY BaseModel='82000002'/>"}));
    // A failed assertion in a helper returns only from the helper. The ASSERT_NO_FATAL_FAILURE
    // around a call is what ends the calling test as well.
    ASSERT_TRUE(started(start()));
  }
};

TEST_F(Properties, TheVersionItemsAnswerOnDriverApiWithoutRegardToCase) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  // Only the result is checked in this loop, so an item with an empty text passes it. The version
  // alone must also have a text, which the check after the loop demands with the target in another
  // letter case.
  for (const char* item :
       {"version", "VERSION", "versionex", "versionrevision", "comment", "buildtype", "builddate", "SystemVersions"}) {
    TextAnswer a = getText("driver/api", item);
    EXPECT_EQ(a.result, 0) << item;
  }
  EXPECT_FALSE(getText("Driver/API", "Version").text.empty());
  EXPECT_EQ(getText("driver/sys", "version").result, 0);
}

// The bridge filter driver's entry: its description, the driver file in
// the system's drivers folder and the file version that file carries.
TEST_F(Properties, SystemVersionsNamesTheBridgeFilterDriverWithItsFileVersion) {
  // The folder lies under the test's own root, and both files are written before the start, so
  // they are present whenever the library looks for them.
  const fs::path drivers = root() / "Windows" / "System32" / "drivers";
  fs::create_directories(drivers);
  std::ofstream(drivers / "vema2.sys") << "driver";
  std::ofstream(drivers / "vema2.sys.version") << "5.0.12.3\n";
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  TextAnswer a = getText("driver/api", "SystemVersions");
  ASSERT_EQ(a.result, 0);
  const std::string entry = "<ID2 Description=\"VELMARIS VEMA2 Driver\" FileName=\"vema2.sys\" FilePath=\"" +
                            (drivers / "vema2.sys").string() + "\" Version=\"5.0.12.03\"/>";
  EXPECT_NE(a.text.find(entry), std::string::npos) << a.text;
  EXPECT_EQ(a.text.find("<ID3"), std::string::npos) << "the filter's own document has no second entry";
}

TEST_F(Properties, ASetOfAReadOnlyItemIsRefused) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  // These items exist and can be read, so a set answers ERR_INTERNAL_ERROR. An item that is not
  // there answers ERR_TARGET_UNKNOWN instead, and callers can tell the two apart.
  for (auto [target, item] : {std::pair{"driver/api", "version"}, std::pair{"driver/sys", "version"},
                              std::pair{"system", "BoardCount"}, std::pair{"system", "EnclosureCount"}})
    EXPECT_EQ(setText(target, item, "1"), ERR_INTERNAL_ERROR) << target << " " << item;
}

TEST_F(Properties, UnknownTargetsAndItemsAnswerTargetUnknownWithAnEmptyValue) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  struct Case {
    const char* target;
    const char* item;
  } cases[] = {
      {"driver", "version"},          // "Driver" alone has no table
      {"driver/nothing", "version"},  // no keyword row accepts it
      {"driver/api", "NoSuchItem"},  {"driver/sys", "NoSuchItem"}, {"system", "NoSuchItem"},
      {"/driver/api", "version"},    {"driver/api/", "version"},
  };
  // A get and a set must agree on the code, so neither finds a row the other misses. The last two
  // cases show that a slash before or after the target is not trimmed away.
  for (const Case& c : cases) {
    TextAnswer a = getText(c.target, c.item);
    EXPECT_EQ(a.result, ERR_TARGET_UNKNOWN) << c.target << " " << c.item;
    EXPECT_EQ(a.text, "") << c.target << " " << c.item;
    EXPECT_EQ(setText(c.target, c.item, "x"), ERR_TARGET_UNKNOWN) << c.target << " " << c.item;
  }
}

// ---- log settings ------------------------------------------------------------

TEST_F(Properties, TheLogLevelReadsBackByItsName) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  EXPECT_EQ(getText("driver/api", "LogLevel").text, "LogOff") << "a document without LogLevel leaves LogOff";
  struct Case {
    const char* written;
    const char* readBack;
  } cases[] = {
      {"LogKernelCalls", "LogKernelCalls"},
      {"LogFuncCalls", "LogFuncCalls"},
      {"LogDeveloperDebug", "LogDeveloperDebug"},
      {"LogCommand", "LogCommand"},
      {"LogOnWarning", "LogOnWarning"},
      {"LogOnError", "LogOnError"},
      {"logoff", "LogOff"},
      {"LOGCOMMAND", "LogCommand"},
  };
  // All cases run in one started library, so each must replace the level before it. "logoff"
  // follows "LogOnError" for example: a set that was ignored would still read "LogOnError".
  for (const Case& c : cases) {
    // The two spellings of the item differ on purpose. The item gives the level's own spelling
    // while the settings map keeps the caller's: after "LOGCOMMAND" the first reads "LogCommand"
    // and the second "LOGCOMMAND".
    EXPECT_EQ(setText("driver/api", "loglevel", c.written), 0) << c.written;
    EXPECT_EQ(getText("driver/api", "LOGLEVEL").text, c.readBack) << c.written;
    // The text as written goes under "log/level".
    EXPECT_EQ(getText("driver/api/config/log", "level").text, c.written);
  }
}

TEST_F(Properties, ALogLevelThatNamesNoLevelIsRefusedAndChangesNothing) {
  // The start sets a level other than the default, so a refused value that fell back to LogOff
  // would show.
  ASSERT_NO_FATAL_FAILURE(startSimulated(loggerSection("LogOnError")));
  // Among the refused values are names that belong to the log type and the append mode, a valid
  // name with a blank after it, and a number. The name must match as a whole, apart from its
  // letter case.
  for (const char* value : {"", "normal", "append", "Verbose", "LogOff ", "5"}) {
    EXPECT_EQ(setText("driver/api", "LogLevel", value), ERR_PARAM_INVALID) << "'" << value << "'";
    EXPECT_EQ(getText("driver/api", "LogLevel").text, "LogOnError") << "'" << value << "'";
  }
}

TEST_F(Properties, TheLogSettingsOfTheDocumentReadBack) {
  startSimulated(loggerSection("LogCommand",
                               "<LogType>CrashSafe</LogType><LogFileRotationSize>0</LogFileRotationSize>"
                               "<CmdLogFileRotationSize>4096</CmdLogFileRotationSize>"));
  EXPECT_EQ(getText("driver/api", "LogLevel").text, "LogCommand");
  // The type reads back in lower case although the document writes "CrashSafe", whereas the level
  // keeps its capitals.
  EXPECT_EQ(getText("driver/api", "LogType").text, "crashsafe");
  EXPECT_EQ(getText("driver/api", "LogAppend").text, "append");
  // Zero is a value of its own here and must not be taken for a missing setting, which would read
  // 104857600.
  EXPECT_EQ(getText("driver/api", "LogFileRotationSize").text, "0");
  EXPECT_EQ(getText("driver/api", "CmdLogFileRotationSize").text, "4096");
  TextAnswer dev = getText("driver/api", "LogFileLocation");
  EXPECT_EQ(dev.result, 0);
  EXPECT_EQ(fs::path(dev.text).filename(), "VeMaKorva_Dev.log");
  EXPECT_EQ(fs::path(getText("driver/api", "CmdLogFileLocation").text).filename(), "VeMaKorva.log");
}

TEST_F(Properties, MissingLogSettingsTakeTheirDefaults) {
  // No Logger section: level LogOff, type normal, append, rotation at
  // 100 MiB, automatic file names in the log-files folder.
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  EXPECT_EQ(getText("driver/api", "LogLevel").text, "LogOff");
  EXPECT_EQ(getText("driver/api", "LogType").text, "normal");
  EXPECT_EQ(getText("driver/api", "LogAppend").text, "append");
  // 100 * 1024 * 1024 = 104857600; the size is held in bytes.
  EXPECT_EQ(getText("driver/api", "LogFileRotationSize").text, "104857600");
  EXPECT_EQ(getText("driver/api", "CmdLogFileRotationSize").text, "104857600");
  // rfind with position 0 tests only the start of the name, so the rest may vary. The opening
  // bracket belongs to the prefix: without it, "Api" would also match the name "ApiDev(" of the
  // other log.
  EXPECT_EQ(fs::path(getText("driver/api", "LogFileLocation").text).filename().string().rfind("ApiDev(", 0), 0u);
  EXPECT_EQ(fs::path(getText("driver/api", "CmdLogFileLocation").text).filename().string().rfind("Api(", 0), 0u);
}

TEST_F(Properties, TheLogTypeAndAppendModeTakeTheirNamesOnly) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  struct Case {
    const char* item;
    const char* value;
    int result;
    const char* readBack;
  } cases[] = {
      {"LogType", "failsafe", 0, "failsafe"},       {"LogType", "CRASHSAFE", 0, "crashsafe"},
      {"LogType", "Normal", 0, "normal"},           {"LogType", "LogOff", ERR_PARAM_INVALID, "normal"},
      {"LogType", "", ERR_PARAM_INVALID, "normal"}, {"LogAppend", "overwrite", 0, "overwrite"},
      {"LogAppend", "Append", 0, "append"},         {"LogAppend", "crashsafe", ERR_PARAM_INVALID, "append"},
  };
  // The order of the cases matters, since a refused value must leave the one before it. "LogOff"
  // and "" both follow "Normal" and read back "normal"; "crashsafe", a valid log type, is refused
  // as an append mode and leaves "append".
  for (const Case& c : cases) {
    EXPECT_EQ(setText("driver/api", c.item, c.value), c.result) << c.item << " " << c.value;
    EXPECT_EQ(getText("driver/api", c.item).text, c.readBack) << c.item << " " << c.value;
  }
  // The map holds the last accepted text in the caller's spelling, so the refused values have not
  // reached it either. The append mode is kept there under "write_mode".
  EXPECT_EQ(getText("driver/api/config/log", "type").text, "Normal");
  EXPECT_EQ(getText("driver/api/config/log", "write_mode").text, "Append");
}

TEST_F(Properties, RotationSizesAreWholeUnsignedDecimalNumbers) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  struct Case {
    const char* value;
    int result;
  } cases[] = {
      {"0", 0},
      {"18446744073709551615", 0},
      {"", ERR_PARAM_INVALID},
      {"+1", ERR_PARAM_INVALID},
      {"-1", ERR_PARAM_INVALID},
      {" 1", ERR_PARAM_INVALID},
      {"1 ", ERR_PARAM_INVALID},
      {"1e6", ERR_PARAM_INVALID},
      {"18446744073709551616", ERR_PARAM_INVALID},
  };
  for (const char* item : {"LogFileRotationSize", "CmdLogFileRotationSize"}) {
    // A start value that is in none of the cases makes the first accepted one, "0", visible as a
    // change.
    ASSERT_EQ(setText("driver/api", item, "2048"), 0);
    // Follows the last accepted value. After the second case it is 18446744073709551615, the
    // largest 64-bit number, and each later refusal must leave it; one more, 18446744073709551616,
    // must be refused and not wrap round to 0.
    std::string held = "2048";
    for (const Case& c : cases) {
      EXPECT_EQ(setText("driver/api", item, c.value), c.result) << item << " '" << c.value << "'";
      if (c.result == 0) held = c.value;
      EXPECT_EQ(getText("driver/api", item).text, held) << item << " '" << c.value << "'";
    }
  }
}

TEST_F(Properties, ALogFileLocationMovesTheLogIntoTheLogFolder) {
  ASSERT_NO_FATAL_FAILURE(startSimulated(loggerSection("LogCommand")));
  // A bare file name is enough: the read from logFolder() below shows where the file ends up.
  EXPECT_EQ(setText("driver/api", "CmdLogFileLocation", "Moved.log"), 0);
  EXPECT_EQ(fs::path(getText("driver/api", "CmdLogFileLocation").text).filename(), "Moved.log");
  // This get is made for its log line, which the check below looks for; its answer is not needed.
  // The line appears because the level is LogCommand.
  getText("driver/api", "LogLevel");
  // The log is read after the stop, so the check does not depend on when a running library writes
  // its lines out.
  stop();
  EXPECT_NE(readFile(logFolder() / "Moved.log").find("Get_str, driver/api, LogLevel, LogCommand, ERR_NONE (0)"),
            std::string::npos);
}

// ---- counts ------------------------------------------------------------------

TEST_F(Properties, TheBoardCountIsTheCountOfTheBoardAccessLayer) {
  // Before the start the count is a plain "0", unlike the enclosure count, which answers an error
  // at that point.
  EXPECT_EQ(getText("system", "BoardCount").text, "0") << "before the start";
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  TextAnswer a = getText("System", "boardcount");
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.text, "2");
}

TEST_F(Properties, TheEnclosureCountNeedsTheEnclosureManager) {
  TextAnswer before = getText("system", "EnclosureCount");
  EXPECT_EQ(before.result, ERR_INTERNAL_ERROR);
  EXPECT_EQ(before.text, "");
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  TextAnswer a = getText("system", "EnclosureCount");
  EXPECT_EQ(a.result, 0);
  // The test does not fix the number of enclosures, only that the answer is a whole number; the
  // pattern also refuses an empty text.
  EXPECT_TRUE(korva_test::fullMatch(a.text, "[0-9]+")) << a.text;
}

// ---- the settings map ("driver/api/config") ------------------------------------

TEST_F(Properties, ASettingIsFoundByItsKeyWithoutRegardToCase) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  // What follows "driver/api/config/" in the target is joined to the item with a slash, which
  // gives the key "thread/enabled" here.
  TextAnswer a = getText("driver/api/config/Thread", "ENABLED");
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.text, "false");
  EXPECT_EQ(getText("driver/api/config/simulation", "mode").text, "SIMMODE_FORCE");
  // The bare target makes a key beginning with "/".
  EXPECT_EQ(getText("driver/api/config", "thread/enabled").result, ERROR_API_CONFIG_KEY_NOT_FOUND);
  EXPECT_EQ(getText("driver/api/config/thread", "count").result, ERROR_API_CONFIG_KEY_NOT_FOUND);
}

TEST_F(Properties, ASettingIsWrittenOnlyWhenItsKeyExists) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  EXPECT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
  EXPECT_EQ(getText("driver/api/config/sleeps", "skip").text, "true");
  // A refused set must not create the key, so the get and the listing are both asked afterwards.
  EXPECT_EQ(setText("driver/api/config/thread", "count", "4"), ERROR_API_CONFIG_KEY_NOT_FOUND);
  EXPECT_EQ(getText("driver/api/config/thread", "count").result, ERROR_API_CONFIG_KEY_NOT_FOUND);
  // The search covers the whole listing, so a new setting with "count" anywhere in its entry would
  // make this check fail.
  EXPECT_EQ(getText("driver/api/config", "Listing").text.find("count"), std::string::npos);
}

TEST_F(Properties, SettingsCanBeWrittenBeforeTheStart) {
  // The map keeps the text as given: "yes" stays "yes" and is not turned into "true", although the
  // default reads "false".
  EXPECT_EQ(setText("driver/api/config/sleeps", "skip", "yes"), 0);
  EXPECT_EQ(getText("driver/api/config/sleeps", "skip").text, "yes");
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  EXPECT_EQ(getText("driver/api/config/sleeps", "skip").text, "yes") << "the start keeps the map";
  // The key outlives the stop but the written value does not, so a host that starts the library
  // again has to write its settings again.
  stop();
  EXPECT_EQ(getText("driver/api/config/sleeps", "skip").text, "false") << "the stop releases it";
}

TEST_F(Properties, TheDefinitionAndListingDocumentsDescribeEverySetting) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  TextAnswer definition = getText("driver/api/config", "definition");
  ASSERT_EQ(definition.result, 0);
  EXPECT_EQ(definition.text.rfind("<driver><api><config>", 0), 0u) << definition.text;
  EXPECT_EQ(definition.text.find('\n'), std::string::npos);
  EXPECT_EQ(definition.text.find(">false<"), std::string::npos) << "the definition carries no values";
  TextAnswer listing = getText("driver/api/config", "Listing");
  ASSERT_EQ(listing.result, 0);
  // The check is tied to the start of the document, so a group placed before "asserts" would break
  // it. The checks that follow search anywhere in the text.
  EXPECT_EQ(
      listing.text.rfind("<driver><api><config><asserts><item name=\"silent\" type=\"bool\">false</item></asserts>", 0),
      0u)
      << listing.text;
  EXPECT_NE(listing.text.find("<thread><item name=\"enabled\" type=\"bool\">false</item></thread>"), std::string::npos);
  EXPECT_NE(
      listing.text.find("<simulation><item name=\"mode\" type=\"ApiSimulationMode\">SIMMODE_FORCE</item></simulation>"),
      std::string::npos);
  // Both documents can only be read. A set gets a code of its own, not the one for a missing key.
  EXPECT_EQ(setText("driver/api/config", "Definition", "<x/>"), ERR_NOT_SUPPORTED_FUNCTION);
  EXPECT_EQ(setText("driver/api/config", "listing", "<x/>"), ERR_NOT_SUPPORTED_FUNCTION);
}

// ---- the simulator hooks ("driver/api/KorvaSystemSim") -------------------------

TEST_F(Properties, TheSimulatorAnswersItsBoardStateQuery) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  // The item itself carries the query, as a small XML text, and the answer comes back as the
  // value.
  TextAnswer a = getText("driver/api/KorvaSystemSim", "<boardstate board='0'/>");
  EXPECT_EQ(a.result, 0);
  EXPECT_NE(a.text.find("<BoardState"), std::string::npos) << a.text;
  // Boards count from 0, so with two boards the index 2 is the first that has none.
  EXPECT_EQ(getText("driver/api/KorvaSystemSim", "<boardstate board='2'/>").result, ERR_INTERNAL_ERROR);
}

TEST_F(Properties, TheSimulatorRefusesQueriesItDoesNotKnow) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  // A query whose element has no handler answers ERR_TARGET_UNKNOWN, the same for this one as for
  // a made-up name. A known query without its board, or text that is not XML, answers
  // ERR_INTERNAL_ERROR.
  EXPECT_EQ(getText("driver/api/KorvaSystemSim", "<I2C board='0' address='0x40' clock='0'/>").result,
            ERR_TARGET_UNKNOWN);
  EXPECT_EQ(getText("driver/api/KorvaSystemSim", "<nosuchquery board='0'/>").result, ERR_TARGET_UNKNOWN);
  EXPECT_EQ(getText("driver/api/KorvaSystemSim", "<boardstate/>").result, ERR_INTERNAL_ERROR) << "no board attribute";
  EXPECT_EQ(getText("driver/api/KorvaSystemSim", "not xml <").result, ERR_INTERNAL_ERROR);
  EXPECT_EQ(setText("driver/api/KorvaSystemSim", "BoardId0/CANFD0", "<x/>"), ERR_PARAM_INVALID);
}

TEST_F(Properties, WithoutASimulatorTheQueriesAreRefused) {
  // The library is not started here. The same query succeeds once a simulated start has been made,
  // so the error comes from the missing simulator and not from the query.
  EXPECT_EQ(getText("driver/api/KorvaSystemSim", "<boardstate board='0'/>").result, ERR_INTERNAL_ERROR);
}

// ---- copy rules of the string frame ---------------------------------------------

TEST_F(Properties, AValueMustFitTheCallersBufferWithItsTerminator) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());  // LogLevel reads "LogOff": six characters
  // Six characters and the terminator need 7 bytes, so sizes 6 and 7 lie on either side of the
  // limit. A value that does not fit is refused whole and never cut short.
  struct Case {
    uint32_t size;
    int result;
  } cases[] = {{0, ERROR_BUFFER_TOO_SMALL}, {5, ERROR_BUFFER_TOO_SMALL}, {6, ERROR_BUFFER_TOO_SMALL}, {7, 0}, {64, 0}};
  for (const Case& c : cases) {
    char buffer[80];
    // The filling makes a stray write visible, and the terminator in the last byte keeps the later
    // string comparison inside the buffer. The largest size passed, 64, stays below the real 80.
    std::memset(buffer, '#', sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    int result = api().GetParamStruct_str("driver/api", "LogLevel", buffer, c.size);
    EXPECT_EQ(result, c.result) << c.size;
    if (c.result == 0) {
      EXPECT_STREQ(buffer, "LogOff") << c.size;
    } else {
      // Ten bytes cover more than the seven a copy of "LogOff" would touch, and they also show
      // that a refusal does not even write an empty string.
      EXPECT_EQ(std::string(buffer, 10), "##########") << "the buffer keeps its content, size " << c.size;
    }
  }
}

TEST_F(Properties, TheLengthQueryCountsTheValueWithoutItsTerminator) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  // Starting from -1 shows that the call itself wrote the length, also when it fails and has to
  // write 0.
  int32_t length = -1;
  EXPECT_EQ(api().GetParamStruct_strLEN("driver/api", "LogLevel", &length), 0);
  EXPECT_EQ(length, 6);
  length = -1;
  EXPECT_EQ(api().GetParamStruct_strLEN("driver/api", "NoSuchItem", &length), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(length, 0) << "a failed get gives length 0";
  EXPECT_EQ(api().GetParamStruct_strLEN("driver/api", "LogLevel", nullptr), ERR_PARAM_INVALID);
}

TEST_F(Properties, TheExtendedGetWithoutABufferReturnsTheResultAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  // Here size 0 means that no value is wanted, and the lookup's result is returned. The plain get
  // answers ERROR_BUFFER_TOO_SMALL for the same size.
  EXPECT_EQ(api().GetParamStructEx_str("driver/api", "LogLevel", "", nullptr, 0), 0);
  EXPECT_EQ(api().GetParamStructEx_str("driver/api", "NoSuchItem", "", nullptr, 0), ERR_TARGET_UNKNOWN);
  char buffer[16] = "unchanged";
  EXPECT_EQ(api().GetParamStructEx_str("driver/api", "LogLevel", "", buffer, 0), 0);
  EXPECT_STREQ(buffer, "unchanged");
}

TEST_F(Properties, NullPointersAreRefusedWithoutTouchingTheBuffer) {
  // An error, no crash, the caller's buffer unchanged.
  ASSERT_NO_FATAL_FAILURE(startSimulated());
  char buffer[16] = "unchanged";
  // Each call has one null pointer among otherwise valid arguments, so the refusal can only come
  // from that one. The checks ask for an error, not for a particular code.
  EXPECT_GT(api().GetParamStruct_str(nullptr, "LogLevel", buffer, sizeof buffer), 0);
  EXPECT_GT(api().GetParamStruct_str("driver/api", nullptr, buffer, sizeof buffer), 0);
  EXPECT_GT(api().GetParamStruct_str("driver/api", "LogLevel", nullptr, 16), 0);
  EXPECT_STREQ(buffer, "unchanged");
  char target[] = "driver/api";
  char item[] = "LogLevel";
  EXPECT_GT(api().SetParamStruct_str(target, item, nullptr), 0);
  EXPECT_GT(api().SetParamStruct_str(nullptr, item, buffer), 0);
  // The level still has its default, so the refused sets changed nothing and the library goes on
  // answering.
  EXPECT_EQ(getText("driver/api", "LogLevel").text, "LogOff");
}

}  // namespace
}  // namespace korva_host
