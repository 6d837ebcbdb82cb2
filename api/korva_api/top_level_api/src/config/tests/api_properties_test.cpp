#include <gtest/gtest.h>

#include <algorithm>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLogSettings.h"
#include "ApiProperties.h"
#include "BuildInfo.h"
#include "KorvaConfig.h"
#include "config_test_support.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

namespace {

using ApiPropertiesTest = ConfigFixture;

std::string get(const std::string& target, const std::string& item, int expected = 0) {
  std::string value;
  EXPECT_EQ(getApiLevelProperty(target, item, value), expected) << target << " " << item;
  return value;
}

TEST_F(ApiPropertiesTest, LogLevelNames) {
  struct Case {
    const char* text;
    int result;
    int level;
  } cases[] = {
      {"LogCommand", 0, LogCommand},
      {"logoff", 0, LogOff},
      {"LOGKERNELCALLS", 0, LogKernelCalls},
      {"normal", ERR_PARAM_INVALID, LogKernelCalls},
      {"append", ERR_PARAM_INVALID, LogKernelCalls},
      {"", ERR_PARAM_INVALID, LogKernelCalls},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setApiLevelProperty("Driver/API", "LogLevel", c.text), c.result) << c.text;
    EXPECT_EQ(getLogLevel(), c.level) << c.text;
  }
  EXPECT_EQ(KorvaConfig::getInstance().getValue("log/level"), "LOGKERNELCALLS");  // as the host wrote it
  EXPECT_EQ(get("driver/api", "LOGLEVEL"), "LogKernelCalls");
  setLogLevel(0);
  EXPECT_EQ(get("driver/api", "loglevel"), "");
}

TEST_F(ApiPropertiesTest, LogTypeAndAppend) {
  EXPECT_EQ(setApiLevelProperty("driver/api", "logtype", "FailSafe"), 0);
  EXPECT_EQ(get("driver/api", "logtype"), "failsafe");
  EXPECT_EQ(setApiLevelProperty("driver/api", "logtype", "LogOff"), ERR_PARAM_INVALID);
  EXPECT_EQ(setApiLevelProperty("driver/api", "logappend", "overwrite"), 0);
  EXPECT_EQ(get("driver/api", "logappend"), "overwrite");
  EXPECT_EQ(setApiLevelProperty("driver/api", "logappend", "Append"), 0);
  EXPECT_EQ(get("driver/api", "logappend"), "append");
  EXPECT_EQ(KorvaConfig::getInstance().getValue("log/write_mode"), "Append");
}

TEST_F(ApiPropertiesTest, RotationSizeTexts) {
  struct Case {
    const char* text;
    int result;
  } cases[] = {
      {"18446744073709551615", 0},
      {"0", 0},
      {"", ERR_PARAM_INVALID},
      {"+5", ERR_PARAM_INVALID},
      {" 5", ERR_PARAM_INVALID},
      {"5 ", ERR_PARAM_INVALID},
      {"18446744073709551616", ERR_PARAM_INVALID},
      {"1e6", ERR_PARAM_INVALID},
      {"1048576", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(setApiLevelProperty("driver/api", "CmdLogFileRotationSize", c.text), c.result) << c.text;
  EXPECT_EQ(get("driver/api", "cmdlogfilerotationsize"), "1048576");
  EXPECT_EQ(setApiLevelProperty("driver/api", "logfilerotationsize", "18446744073709551615"), 0);
  EXPECT_EQ(get("driver/api", "logfilerotationsize"), "18446744073709551615");
}

TEST_F(ApiPropertiesTest, ConfigurationMapByPath) {
  EXPECT_EQ(get("driver/api/config/Thread", "ENABLED"), "false");
  EXPECT_EQ(setApiLevelProperty("DRIVER/api/config/thread", "poolsize", "3"), 0);
  EXPECT_EQ(KorvaConfig::getInstance().getValue("thread/poolsize"), "3");
  std::string untouched = "kept";
  EXPECT_EQ(getApiLevelProperty("driver/api/config", "thread/enabled", untouched), ERROR_API_CONFIG_KEY_NOT_FOUND);
  EXPECT_EQ(untouched, "kept");
  EXPECT_EQ(setApiLevelProperty("driver/api/config/thread", "nothing", "1"), ERROR_API_CONFIG_KEY_NOT_FOUND);
  EXPECT_FALSE(KorvaConfig::getInstance().hasKey("thread/nothing"));
  EXPECT_EQ(setApiLevelProperty("driver/api/config", "definition", "<x/>"), ERR_NOT_SUPPORTED_FUNCTION);
}

TEST_F(ApiPropertiesTest, DefinitionAndListingDocuments) {
  KorvaConfig::getInstance().setValue("log/level", "LogCommand");
  std::string definition = get("driver/api/config", "definition");
  std::string listing = get("driver/api/config", "Listing");
  EXPECT_EQ(definition.rfind("<driver><api><config>", 0), 0u) << definition;
  EXPECT_NE(definition.find("<log><item name=\"level\" type=\"std::string\"/></log>"), std::string::npos) << definition;
  EXPECT_NE(listing.find("<log><item name=\"level\" type=\"std::string\">LogCommand</item></log>"), std::string::npos)
      << listing;
  // One section element per two-piece key, also for the same first piece.
  std::size_t logSections = 0;
  for (std::size_t at = 0; (at = listing.find("<log>", at)) != std::string::npos; ++at) ++logSections;
  EXPECT_EQ(logSections, 3u);
  EXPECT_EQ(definition.find('\n'), std::string::npos);
}

TEST_F(ApiPropertiesTest, CountsVersionsAndUnknownTargets) {
  g_boardCount = -3;
  EXPECT_EQ(get("System", "boardcount"), "-3");
  EXPECT_EQ(get("system", "EnclosureCount", ERR_INTERNAL_ERROR), "");  // no driver running
  EXPECT_EQ(get("driver/api", "Version"), BuildInfo::fullVersion);
  EXPECT_EQ(setApiLevelProperty("driver/api", "version", "9"), ERR_INTERNAL_ERROR);
  EXPECT_EQ(get("driver/sys", "version"), "");
  get("driver/api", "nosuchitem", ERR_TARGET_UNKNOWN);
  get("driver/other", "version", ERR_TARGET_UNKNOWN);
  get("system/x", "BoardCount", ERR_TARGET_UNKNOWN);
  EXPECT_TRUE(isApiLevelTarget("DRIVER/api"));
  EXPECT_FALSE(isApiLevelTarget("BoardId0/AI0"));
}

TEST_F(ApiPropertiesTest, SimulatorHooksWithoutSimulator) {
  get("driver/api/KorvaSystemSim", "<boardstate board='0'/>", ERR_FUNCTION_NOT_IMPLEMENTED);
  // The request's name and board are checked before the simulator is asked.
  get("driver/api/KorvaSystemSim", "<I2C board='0'/>", ERR_TARGET_UNKNOWN);
  get("driver/api/KorvaSystemSim", "<i2c board='x'/>", ERR_INTERNAL_ERROR);
  EXPECT_EQ(setApiLevelProperty("driver/api/KorvaSystemSim", "BoardId0/AI0", "x"), ERR_PARAM_INVALID);
  EXPECT_EQ(setApiLevelProperty("driver/api/KorvaSystemSim/simbehaviour", "BoardId0/CANFD0", "<b/>"),
            ERR_PARAM_INVALID);
  EXPECT_EQ(setApiLevelProperty("driver/api/KorvaSystemSim/SimBehaviour", "BoardId0", "<b/>"), ERR_PARAM_INVALID);
  EXPECT_EQ(setApiLevelProperty("driver/api/KorvaSystemSim/SimBehaviour", "BoardId0/CanFdAll", "<b/>"),
            ERR_PARAM_INVALID);
  EXPECT_EQ(setApiLevelProperty("driver/api/KorvaSystemSim/SimBehaviour", "BoardId0/CANFD1", "<b"), ERR_INTERNAL_ERROR);
  // Without the simulator wired, the commands answer the seam's code.
  EXPECT_EQ(setApiLevelProperty("driver/api/KorvaSystemSim/SimBehaviour", "BoardId0/CANFDALL", "<b/>"),
            ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(setApiLevelProperty("driver/api/KorvaSystemSim/1WireDevice", "SET_SAMPLE_FREE_POLICY", "1"),
            ERR_FUNCTION_NOT_IMPLEMENTED);
}

TEST_F(ApiPropertiesTest, SimulatorQueriesReachTheSimulator) {
  std::string seen;
  korva_seams::systemSimQuery.refill(
      [&](const std::string& request, int board, const pugi::xml_node&, std::string& value) {
        seen = request + "@" + std::to_string(board);
        value = "<BoardState/>";
        return 0;
      });
  EXPECT_EQ(get("driver/api/korvasystemsim", "<boardstate board='-2'/>"), "<BoardState/>");
  EXPECT_EQ(seen, "boardstate@-2");
  get("driver/api/KorvaSystemSim", "<I2C board='0'/>", ERR_TARGET_UNKNOWN);
  get("driver/api/KorvaSystemSim", "<mcu board='1x'/>", ERR_INTERNAL_ERROR);
  get("driver/api/KorvaSystemSim", "<mcu", ERR_INTERNAL_ERROR);

  int behaviourChannel = 0;
  korva_seams::systemSimDescribeBoard.refill([&](int, int channel, const pugi::xml_node&) {
    behaviourChannel = channel;
    return 0;
  });
  EXPECT_EQ(setApiLevelProperty("driver/api/KorvaSystemSim/SimBehaviour", "boardid2/canfd3", "<b/>"), 0);
  EXPECT_EQ(behaviourChannel, 3);
  // The AI models go to the AI channels, one or all.
  int aiChannel = -2;
  korva_seams::systemSimAiBehaviour.refill([&](int, int channel, const pugi::xml_node& behaviour) {
    aiChannel = channel;
    return std::string(behaviour.name()) == "AI" ? 0 : ERR_PARAM_INVALID;
  });
  EXPECT_EQ(setApiLevelProperty("driver/api/KorvaSystemSim/SimBehaviour", "BoardId0/AI3", "<AI gain_deviation='1'/>"),
            0);
  EXPECT_EQ(aiChannel, 3);
  EXPECT_EQ(setApiLevelProperty("driver/api/KorvaSystemSim/SimBehaviour", "BoardId0/aiall", "<AI/>"), 0);
  EXPECT_EQ(aiChannel, -1);
  for (const char* piece : {"BoardId0/AI", "BoardId0/AIx", "BoardId0/AI-1", "BoardId0/AI3a"}) {
    aiChannel = -2;
    EXPECT_EQ(setApiLevelProperty("driver/api/KorvaSystemSim/SimBehaviour", piece, "<AI/>"), ERR_PARAM_INVALID)
        << piece;
    EXPECT_EQ(aiChannel, -2) << piece;
  }
}

// The item list the reference is written from says what a set does: every
// item it lists as read-only refuses a set.
TEST_F(ApiPropertiesTest, ListedItemsAndWhetherTheyTakeASet) {
  struct Case {
    const char* target;
    const char* item;  // null: the row that takes every item
    bool settable;
  } cases[] = {
      {"Driver/API", "loglevel", true},           {"driver/api", "version", false},
      {"driver/sys", "version", false},           {"system", "BoardCount", false},
      {"driver/api/config", "Definition", false}, {"driver/api/config/log", "Listing", false},
      {"driver/api/config/log", nullptr, true},   {"driver/api/KorvaSystemSim", nullptr, true},
  };
  for (const Case& c : cases) {
    const std::vector<ApiLevelItem> items = apiLevelItems(c.target);
    const auto found = std::find_if(items.begin(), items.end(), [&](const ApiLevelItem& listed) {
      return c.item ? listed.item && std::string(listed.item) == c.item : !listed.item;
    });
    ASSERT_NE(found, items.end()) << c.target << " " << (c.item ? c.item : "*");
    EXPECT_EQ(found->settable, c.settable) << c.target << " " << (c.item ? c.item : "*");
  }
  for (const char* target : {"driver/api", "driver/sys", "system", "driver/api/config"}) {
    for (const ApiLevelItem& listed : apiLevelItems(target)) {
      if (listed.item && !listed.settable) {
        EXPECT_GT(setApiLevelProperty(target, listed.item, "1"), 0) << target << " " << listed.item;
      }
    }
  }
  EXPECT_TRUE(apiLevelItems("driver/nothing").empty());
  EXPECT_TRUE(apiLevelItems("boardid0/ai0").empty());
}

TEST_F(ApiPropertiesTest, ConfigurationAppliesLogSettingsThroughTheRouter) {
  // The fixture's router hands "Driver/API" to the API-level properties.
  ASSERT_EQ(korva_seams::setParamStruct_str("Driver/API", "LogLevel", "LogOnWarning"), 0);
  EXPECT_EQ(getLogLevel(), LogOnWarning);
}

}  // namespace
