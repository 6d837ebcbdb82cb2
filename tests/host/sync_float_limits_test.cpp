// The numeric synchronisation settings of the listed chassis controllers
// and the TIMING-3, in and out, in every mode that gives them: an infinity
// answers as a number beyond the same limit does ("inf" as "1e30", "-inf"
// as "-1e30"), NaN as a text that is no number, and none of them changes
// what the setting reads. The settings with a unit take the infinity and
// the numbers in their unit ("inf sec" too high, "-inf sec" too low).
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr const char* kSyncIn = "BoardID0/AcqProp/SyncSettings/SyncIn";

struct SyncBoard {
  const char* name;
  const char* model;
};

void PrintTo(const SyncBoard& b, std::ostream* os) { printCase(os, {b.name}); }

const SyncBoard kBoards[] = {{"CTRL V2", "8200000C"}, {"CTRL V2A", "8200000D"}, {"TIMING 3", "0200000B"}};

// The float and quantised-float settings of both directions.
const char* const kNumericSettings[] = {"PropCoeff",  "IntCoeff",   "ControlValue",
                                        "majorSdoId", "minorSdoId", "DomainNumber",
                                        "Priority1",  "Priority2",  "AnnounceReceiptTimeout"};
// The exact settings with a unit of both directions.
const char* const kUnitSettings[] = {"UTCOffset", "FixedOffset", "CorrectionLimit", "CableLengthCompensation",
                                     "Frequency"};
const char* const kModes[] = {"GPS", "IRIG", "PPS", "PTP", "VCXO"};
const char* const kOutputModes[] = {"GPS", "IRIG", "PPS", "PTP", "VCXO", "Frequency"};
const char* const kConnectors[] = {"RJ45", "BNC", "AUX"};

class SyncFloatLimits : public HostTest, public ::testing::WithParamInterface<SyncBoard> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(loggerSection("LogOnError") +
                       simulatedBoards({std::string("<KEY BaseModel='") + GetParam().model +
                                        "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"}));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }

  // Every numeric setting the target's current mode gives; true when there
  // was one.
  static bool checkSettings(const std::string& target) {
    bool any = false;
    for (const char* item : kNumericSettings) {
      const TextAnswer before = getText(target, item);
      if (before.result != 0 || before.text.find("PARAM_") != std::string::npos) continue;
      any = true;
      SCOPED_TRACE(target + " " + item + " = " + before.text);
      const int tooHigh = setText(target, item, "1e30");
      const int tooLow = setText(target, item, "-1e30");
      const int notValid = setText(target, item, "no number");
      if (tooHigh <= 0 || tooLow <= 0 || notValid <= 0) {
        ADD_FAILURE() << "a number beyond the limits or no number taken: " << tooHigh << " " << tooLow << " "
                      << notValid;
        continue;
      }
      const struct {
        const char* value;
        int answer;
      } cases[] = {{"inf", tooHigh}, {"-inf", tooLow}, {"nan", notValid}, {"-nan", notValid}};
      for (const auto& c : cases) {
        EXPECT_EQ(setText(target, item, c.value), c.answer) << c.value;
        EXPECT_EQ(getText(target, item).text, before.text) << c.value;
      }
    }
    for (const char* item : kUnitSettings) any = checkUnitSetting(target, item) || any;
    return any;
  }

  // A setting with a unit: its unit is the one its value reads with.
  static bool checkUnitSetting(const std::string& target, const char* item) {
    const TextAnswer before = getText(target, item);
    const std::size_t blank = before.text.rfind(' ');
    if (before.result != 0 || before.text.find("PARAM_") != std::string::npos || blank == std::string::npos)
      return false;
    const std::string unit = before.text.substr(blank);
    SCOPED_TRACE(target + " " + item + " = " + before.text);
    const int tooHigh = setText(target, item, "1e30" + unit);
    const int tooLow = setText(target, item, "-1e30" + unit);
    const int notValid = setText(target, item, "no number" + unit);
    const int noUnit = setText(target, item, "1e30");
    if (tooHigh <= 0 || tooLow <= 0 || notValid <= 0 || noUnit <= 0 || tooHigh == notValid || tooLow == notValid) {
      ADD_FAILURE() << "a number beyond the limits or no number taken, or not told apart: " << tooHigh << " " << tooLow
                    << " " << notValid << " " << noUnit;
      return true;
    }
    const struct {
      std::string value;
      int answer;
    } cases[] = {{"inf" + unit, tooHigh}, {"-inf" + unit, tooLow}, {"+inf" + unit, tooHigh},
                 {"inf", noUnit},         {"-inf", noUnit},        {"nan" + unit, notValid}};
    for (const auto& c : cases) {
      EXPECT_EQ(setText(target, item, c.value), c.answer) << c.value;
      EXPECT_EQ(getText(target, item).text, before.text) << c.value;
    }
    return true;
  }
};

TEST_P(SyncFloatLimits, InfinityAndNanAnswerAsTheLimitsAndChangeNothing) {
  bool any = false;
  for (const char* mode : kModes) {
    if (setText(kSyncIn, "mode", mode) != ERR_NONE) continue;
    SCOPED_TRACE(std::string("input ") + mode);
    any = checkSettings(kSyncIn) || any;
  }
  ASSERT_EQ(setText(kSyncIn, "mode", "Disable"), ERR_NONE);
  for (const char* connector : kConnectors) {
    const std::string target = std::string(kSyncIn) + "/SyncOut/" + connector;
    for (const char* mode : kOutputModes) {
      if (setText(target, "mode", mode) != ERR_NONE) continue;
      SCOPED_TRACE(std::string("output ") + connector + " " + mode);
      any = checkSettings(target) || any;
    }
  }
  EXPECT_TRUE(any) << "the board gives no numeric synchronisation setting";
}

INSTANTIATE_TEST_SUITE_P(Boards, SyncFloatLimits, ::testing::ValuesIn(kBoards), PrintedCaseName());

}  // namespace
}  // namespace korva_host
