#include <gtest/gtest.h>

#include <functional>

#include "ApiConfig.h"
#include "ApiLogSettings.h"
#include "KorvaBoardMgr.h"
#include "KorvaConfig.h"
#include "SimulationInfo.h"
#include "config_test_support.h"
#include "korva_core/DriverState.h"

namespace {

std::string document(const std::string& configuration) {
  return "<vmpxi_api_config><Configuration>" + configuration + "</Configuration></vmpxi_api_config>";
}

int apply(const std::string& text) {
  pugi::xml_document parsed;
  EXPECT_TRUE(parsed.load_string(text.c_str()));
  return applyApiConfigurationDocument(&parsed);
}

std::string setting(const char* key) { return KorvaConfig::getInstance().getValue(key); }

using ApiConfigTest = ConfigFixture;

TEST_F(ApiConfigTest, BuiltInTextGivesTheShippedDefaults) {
  const std::string& text = defaultApiConfigText();
  EXPECT_EQ(text.size(), 3010u);
  EXPECT_EQ(text.rfind("<?xml version='1.0'?><vmpxi_api_config>\t<Definition>", 0), 0u);
  EXPECT_EQ(text.find('\n'), std::string::npos);

  ASSERT_EQ(apply(text), 0);
  EXPECT_EQ(getLogLevel(), LogOnError);
  EXPECT_EQ(getLogType(), LogTypeNormal);
  EXPECT_FALSE(getLogAppend());
  EXPECT_EQ(getLogFileRotationSize(), 104857600u);
  EXPECT_EQ(getCmdLogFileRotationSize(), 104857600u);
  EXPECT_EQ(setting("log/level"), "LogOnError");
  EXPECT_EQ(setting("log/write_mode"), "Overwrite");
  EXPECT_EQ(setting("xml/configresultdocumentverbose"), "true");
  EXPECT_EQ(setting("xml/allowcachedmergeresult"), "false");  // not in the text
  EXPECT_EQ(setting("simulation/mode"), "SIMMODE_NORMAL");
  EXPECT_FALSE(apiConfigState().forceUpdateChannel[0]);
  EXPECT_FALSE(apiConfigState().forceUpdateAcquisition[0]);
  EXPECT_FLOAT_EQ(apiConfigState().aiScale, 0.8f);
  EXPECT_EQ(simulationDescription().boardCount, 0);
}

TEST_F(ApiConfigTest, NoDocumentLeavesLoggingOff) {
  setLogLevel(LogCommand);
  EXPECT_EQ(applyApiConfigurationDocument(nullptr), -1);
  EXPECT_EQ(getLogLevel(), LogOff);
}

struct SectionCase {
  const char* name;
  std::string configuration;
  std::function<void()> check;
};

class ApiConfigSections : public ConfigFixture, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(ApiConfigSections, AppliesOrRefuses) {
  ASSERT_EQ(apply(document(GetParam().configuration)), 0);
  GetParam().check();
}

const SectionCase kSectionCases[] = {
    {"MissingLevelStaysOff", "<Logger/>", [] { EXPECT_EQ(getLogLevel(), LogOff); }},
    {"UnknownLevelStaysOff", "<Logger><LogLevel>Chatty</LogLevel></Logger>", [] { EXPECT_EQ(getLogLevel(), LogOff); }},
    {"TypeAndAppendAnyCase", "<Logger><LogType>CRASHSAFE</LogType><LogAppend>overwrite</LogAppend></Logger>",
     [] {
       EXPECT_EQ(getLogType(), LogTypeCrashsafe);
       EXPECT_FALSE(getLogAppend());
     }},
    {"RotationZeroSwitchesOff", "<Logger><LogFileRotationSize>0</LogFileRotationSize></Logger>",
     [] {
       EXPECT_EQ(getLogFileRotationSize(), 0u);
       EXPECT_EQ(getCmdLogFileRotationSize(), 104857600u);
     }},
    {"RotationWithExponentRefused", "<Logger><CmdLogFileRotationSize>1e6</CmdLogFileRotationSize></Logger>",
     [] { EXPECT_EQ(getCmdLogFileRotationSize(), 0u); }},
    {"ForceFlagsWholeWordAnyCase",
     "<ParamUpdate><ForceUpdateChannel>TRUE</ForceUpdateChannel><ForceUpdateAcquisition>yes</ForceUpdateAcquisition>"
     "</ParamUpdate>",
     [] {
       for (bool flag : apiConfigState().forceUpdateChannel) EXPECT_TRUE(flag);
       for (bool flag : apiConfigState().forceUpdateAcquisition) EXPECT_FALSE(flag);
     }},
    {"TrailingBlankIsTrimmed", "<ParamUpdate><ForceUpdateAcquisition>true </ForceUpdateAcquisition></ParamUpdate>",
     [] { EXPECT_TRUE(apiConfigState().forceUpdateAcquisition[1]); }},
    {"MiscSettings",
     "<Misc><CacheMergeResult>TRUE</CacheMergeResult><ResultType>Terse</ResultType>"
     "<MergeToSingleEnclosure>True</MergeToSingleEnclosure></Misc>",
     [] {
       EXPECT_EQ(setting("xml/allowcachedmergeresult"), "true");
       EXPECT_EQ(setting("xml/configresultdocumentverbose"), "false");
       EXPECT_TRUE(apiConfigState().mergeToSingleEnclosure);
     }},
    {"OtherMiscTextsChangeNothing", "<Misc><CacheMergeResult>maybe</CacheMergeResult><ResultType>1</ResultType></Misc>",
     [] {
       EXPECT_EQ(setting("xml/allowcachedmergeresult"), "false");
       EXPECT_EQ(setting("xml/configresultdocumentverbose"), "false");
     }},
    {"ModeInOtherCase", "<Simulation><SimulationMode>simmode_force</SimulationMode></Simulation>",
     [] { EXPECT_EQ(setting("simulation/mode"), "SIMMODE_FORCE"); }},
    // A word that names no mode ends as no simulation, and the stored name
    // says so (the start reads the stored name).
    {"UnknownModeIsOff", "<Simulation><SimulationMode>SIMULATE</SimulationMode></Simulation>",
     [] { EXPECT_EQ(setting("simulation/mode"), "SIMMODE_OFF"); }},
    {"OldSwitchForce", "<Simulation><Enabled>force</Enabled></Simulation>",
     [] { EXPECT_EQ(setting("simulation/mode"), "SIMMODE_FORCE"); }},
    {"OldSwitchExactCase", "<Simulation><Enabled>True</Enabled></Simulation>",
     [] { EXPECT_EQ(setting("simulation/mode"), "SIMMODE_OFF"); }},
    {"ModeWinsOverOldSwitch",
     "<Simulation><SimulationMode>SIMMODE_NORMAL</SimulationMode><Enabled>force</Enabled></Simulation>",
     [] { EXPECT_EQ(setting("simulation/mode"), "SIMMODE_NORMAL"); }},
    {"AIScaleClampedHigh", "<Simulation><SimulatedBoards><AIScale>150</AIScale></SimulatedBoards></Simulation>",
     [] { EXPECT_FLOAT_EQ(apiConfigState().aiScale, 1.0f); }},
    {"AIScaleClampedLow", "<Simulation><SimulatedBoards><AIScale>-5</AIScale></SimulatedBoards></Simulation>",
     [] { EXPECT_FLOAT_EQ(apiConfigState().aiScale, 0.0f); }},
    {"AIScaleUnreadable", "<Simulation><SimulatedBoards><AIScale>abc</AIScale></SimulatedBoards></Simulation>",
     [] { EXPECT_FLOAT_EQ(apiConfigState().aiScale, 0.8f); }},
    // "%f" reads these, but they are no percentages.
    {"AIScaleNotANumber", "<Simulation><SimulatedBoards><AIScale>nan</AIScale></SimulatedBoards></Simulation>",
     [] { EXPECT_FLOAT_EQ(apiConfigState().aiScale, 0.8f); }},
    {"AIScaleInfinite", "<Simulation><SimulatedBoards><AIScale>-inf</AIScale></SimulatedBoards></Simulation>",
     [] { EXPECT_FLOAT_EQ(apiConfigState().aiScale, 0.8f); }},
    {"BoardsRead",
     "<Simulation><SimulatedBoards><ID0><KEY BaseModel='82000001'/></ID0><ID1><KEY BaseModel='82000002'/></ID1>"
     "</SimulatedBoards></Simulation>",
     [] {
       EXPECT_EQ(simulationDescription().boardCount, 2);
       EXPECT_EQ(getBoardMgr().getSimulationInfo(1)->id.baseModel, 0x82000002u);
     }},
    {"ModeOffReadsNoBoards",
     "<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode><SimulatedBoards><ID0><KEY BaseModel='1'/></ID0>"
     "</SimulatedBoards></Simulation>",
     [] { EXPECT_FALSE(getBoardMgr().getSimulationInfo(0)->isFilled()); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ApiConfigSections, ::testing::ValuesIn(kSectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApiConfigTest, SettingsHeldBeforeTheStartWin) {
  KorvaConfig& config = KorvaConfig::getInstance();
  config.setValue("log/level", "LogCommand");
  config.setValue("log/type", "failsafe");
  ASSERT_EQ(apply(document("<Logger><LogLevel>LogOnError</LogLevel><LogType>Normal</LogType></Logger>")), 0);
  EXPECT_EQ(getLogLevel(), LogCommand);
  EXPECT_EQ(getLogType(), LogTypeFailsafe);
  EXPECT_EQ(setting("log/level"), "LogCommand");
}

TEST_F(ApiConfigTest, HeldBoardsTextHidesTheDocumentsSimulation) {
  KorvaConfig::getInstance().setValue("simulation/simulatedboards",
                                      "<SimulatedBoards><ID0><KEY BaseModel='11'/></ID0></SimulatedBoards>");
  ASSERT_EQ(apply(document("<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode><SimulatedBoards><ID0>"
                           "<KEY BaseModel='22'/></ID0><ID1><KEY BaseModel='33'/></ID1></SimulatedBoards>"
                           "</Simulation>")),
            0);
  EXPECT_EQ(setting("simulation/mode"), "SIMMODE_NORMAL");
  EXPECT_EQ(simulationDescription().boardCount, 1);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(0)->id.baseModel, 0x11u);
}

TEST_F(ApiConfigTest, ForcedModeHeldBeforeTheStartTakesTheDocumentsBoards) {
  KorvaConfig::getInstance().setValue("simulation/mode", "SIMMODE_FORCE");
  ASSERT_EQ(apply(document("<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode><SimulatedBoards><ID0>"
                           "<KEY BaseModel='22'/></ID0></SimulatedBoards></Simulation>")),
            0);
  EXPECT_EQ(setting("simulation/mode"), "SIMMODE_FORCE");
  EXPECT_EQ(getBoardMgr().getSimulationInfo(0)->id.baseModel, 0x22u);
}

// --- where the document is found ------------------------------------------

std::string levelOf(const std::string& level) {
  return document("<Logger><LogLevel>" + level + "</LogLevel></Logger>");
}

TEST_F(ApiConfigTest, FirstFolderWithADocumentWins) {
  auto library = root() / "library";
  auto temp = root() / "temp";
  auto data = root() / "data";
  writeFile(temp, kApiConfigFileName, levelOf("LogCommand"));
  writeFile(data, kApiConfigFileName, levelOf("LogOnWarning"));
  std::string source;
  ASSERT_TRUE(loadApiConfigDocument({library.string(), temp.string(), data.string()}, &source));
  EXPECT_EQ(source, (temp / kApiConfigFileName).string());

  writeFile(library, kApiConfigFileName, levelOf("LogFuncCalls"));
  auto found = loadApiConfigDocument({library.string(), temp.string(), data.string()}, &source);
  EXPECT_EQ(source, (library / kApiConfigFileName).string());
  ASSERT_EQ(applyApiConfigurationDocument(found.get()), 0);
  EXPECT_EQ(getLogLevel(), LogFuncCalls);
}

TEST_F(ApiConfigTest, UnreadableDocumentIsPassedOver) {
  auto library = root() / "library";
  auto data = root() / "data";
  writeFile(library, kApiConfigFileName, "<vmpxi_api_config><Configuration>");
  writeFile(data, kApiConfigFileName, levelOf("LogCommand"));
  std::string source;
  std::vector<std::string> unreadable;
  ASSERT_TRUE(loadApiConfigDocument({library.string(), data.string()}, &source, &unreadable));
  EXPECT_EQ(source, (data / kApiConfigFileName).string());
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_TRUE(unreadable[0].starts_with((library / kApiConfigFileName).string() + " is no readable")) << unreadable[0];
}

TEST_F(ApiConfigTest, StartSearchesTempThenDataThenUsesTheBuiltInText) {
  std::vector<std::string> folders = apiConfigSearchFolders();
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[1], tempFolder());
  EXPECT_EQ(folders[2], dataFolder());

  ASSERT_EQ(applyApiConfiguration(), 0);  // nothing written yet: the built-in text
  EXPECT_EQ(getLogLevel(), LogOnError);
  KorvaConfig::releaseInstance();  // a fresh start: the applied level is held no more

  writeFile(dataFolder(), kApiConfigFileName, levelOf("LogOnWarning"));
  ASSERT_EQ(applyApiConfiguration(), 0);
  EXPECT_EQ(getLogLevel(), LogOnWarning);
  KorvaConfig::releaseInstance();

  writeFile(tempFolder(), kApiConfigFileName, levelOf("LogCommand"));
  ASSERT_EQ(applyApiConfiguration(), 0);
  EXPECT_EQ(getLogLevel(), LogCommand);
}

}  // namespace
