// The sync-output items through the string router of the assembled library
// on a simulated board whose connector records the tests write.
#include <gtest/gtest.h>

#include <string>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "SyncSettings.h"
#include "simulated_library.h"

namespace sync_items_test {

constexpr std::uint32_t kHz = makeUnitCode(4, 0);
const std::uint32_t kS = unitFromName("sec");
constexpr const char* kSyncOut = "BoardID0/AcqProp/SyncSettings/SyncIn/SyncOut";

struct Answer {
  int result;
  std::string text;
};

Answer get(const std::string& target, const std::string& item) {
  char text[256] = {};
  const int rc = VeMaGetParamStruct_str(target.c_str(), item.c_str(), text, sizeof text);
  return {rc, text};
}

class SyncOutItems : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    SimulatedLibraryFixture::SetUp();
    for (BOARD_ACQUISITION_SYNC_OUT_PROP& record : g_boardProps[0].SyncOutProp) record = {};
  }
  static BOARD_ACQUISITION_SYNC_OUT_PROP& connector(const char* name) { return *findSyncConnectorProp(0, name); }
  static std::string rj45(const std::string& item) {
    const Answer a = get(std::string(kSyncOut) + "/RJ45", item);
    return a.result == 0 ? a.text : "error " + std::to_string(a.result);
  }
};

TEST_F(SyncOutItems, AFreshRecordReadsItsZeroCodesAndTheUnsetOptionals) {
  const struct {
    const char* item;
    const char* text;
  } cases[] = {{"mode", "Disable"},
               {"ContinuousOutput", "False"},
               {"protocol", "ETH"},
               {"delaymechanism", "E2E"},
               {"profile", "gPTP"},
               {"domainnumber", "0"},
               {"Frequency", "PARAM_NOT_USED"},
               {"fixedoffset", "PARAM_NOT_USED"},
               {"utcoffset", "PARAM_NOT_USED"},
               {"announcereceipttimeout", "PARAM_NOT_USED"}};
  for (const auto& c : cases) EXPECT_EQ(rj45(c.item), c.text) << c.item;
}

TEST_F(SyncOutItems, AfterAResetOnlyTheModeReadsAName) {
  BOARD_ACQUISITION_SYNC_OUT_PROP& record = connector("RJ45");
  record.Mode = 6;
  record.DomainNumber = 5.0f;
  record.reset();
  EXPECT_EQ(rj45("mode"), "PTP");
  for (const char* item : {"ContinuousOutput",
                           "Protocol",
                           "DelayMechanism",
                           "profile",
                           "ipmode",
                           "timescale",
                           "utcoffsetvalid",
                           "announceinterval",
                           "syncinterval",
                           "delayrequestinterval",
                           "twostepenable",
                           "followupinfo",
                           "ptpdestinationmac",
                           "majorsdoid",
                           "minorsdoid",
                           "domainnumber",
                           "priority1",
                           "priority2",
                           "Frequency",
                           "fixedoffset",
                           "utcoffset",
                           "announcereceipttimeout"})
    EXPECT_EQ(rj45(item), "PARAM_NOT_USED") << item;
}

TEST_F(SyncOutItems, TheItemAndTheConnectorPickTheRowAndTheRecord) {
  connector("BNC").Mode = 1;
  connector("AUX").Mode = 2;
  EXPECT_EQ(rj45("MODE"), "Disable");
  EXPECT_EQ(get(std::string(kSyncOut) + "/bnc", "Mode").text, "PPS");
  EXPECT_EQ(get(std::string(kSyncOut) + "/Aux", "mode").text, "ACQRun");
  // "Frequencyx" reaches the frequency row, which refuses it.
  EXPECT_EQ(get(std::string(kSyncOut) + "/BNC", "Frequencyx").result, ERR_COMMAND_INVALID);
  EXPECT_EQ(get(std::string(kSyncOut) + "/BNC", "nosuchitem").result, ERROR_ACQUISITION_ITEM_NOT_VALID);

  // No connector part: the name is "SyncOut", which is no connector.
  EXPECT_EQ(get(kSyncOut, "mode").result, ERR_TARGET_UNKNOWN);
  const Answer frequency = get(kSyncOut, "Frequency");
  EXPECT_EQ(frequency.result, 0);
  EXPECT_EQ(frequency.text, "PARAM_NOT_USED");
}

TEST_F(SyncOutItems, ValuesReadInTheirForms) {
  BOARD_ACQUISITION_SYNC_OUT_PROP& record = connector("RJ45");
  record.Protocol = 1;
  record.TwoStepEnable = 5;
  record.majorSdoId = 12345678.0f;
  record.DomainNumber = 127.0f;
  record.AnnounceReceiptTimeout = stepsOfFloat(3.0f, 1.0f);
  record.UTCOffset = Scalar::divide(Scalar(37, 1, kS), Scalar(1, 1, kS));
  record.FixedOffset = Scalar::divide(Scalar(3, 2000, kS), Scalar(125, 10000000000, kS));
  EXPECT_EQ(rj45("Protocol"), "UDP_IPv4");
  EXPECT_EQ(rj45("twostepenable"), "") << "a code the table lacks";
  EXPECT_EQ(rj45("majorsdoid"), "1.234568E+07");
  EXPECT_EQ(rj45("domainnumber"), "127");
  EXPECT_EQ(rj45("announcereceipttimeout"), "3");
  EXPECT_EQ(rj45("utcoffset"), "37 sec");
  EXPECT_EQ(rj45("fixedoffset"), "0.0015 sec");

  // 1000/3 = 333.333...; 5/2 = 2.5 exactly; a whole number reads alike.
  const struct {
    std::int64_t p, q;
    const char* decimal;
    const char* rational;
  } frequencies[] = {
      {1000, 3, "333.333333 Hz", "1000/3 Hz"}, {5, 2, "2.5 Hz", "5/2 Hz"}, {1000, 1, "1000 Hz", "1000 Hz"}};
  for (const auto& f : frequencies) {
    record.Frequency = RationalScalar(f.p, f.q, kHz);
    EXPECT_EQ(rj45("Frequency"), f.decimal);
    EXPECT_EQ(rj45("frequency[asRational()]"), f.rational);
  }
}

// Every row reaches its setter: a target without connector is refused
// before anything else, and on this board, whose description has no
// synchronisation branch, a connector takes no mode and no setting.
TEST_F(SyncOutItems, TheSettersAnswerBeforeTheyStore) {
  const struct {
    const char* connector;
    const char* item;
    const char* value;
    int result;
  } cases[] = {
      {"", "mode", "PTP", ERR_TARGET_UNKNOWN},
      {"", "Frequency", "1 kHz", ERR_TARGET_UNKNOWN},
      {"", "protocol", "ETH", ERR_TARGET_UNKNOWN},
      {"", "domainnumber", "1", ERR_TARGET_UNKNOWN},
      {"", "announcereceipttimeout", "3", ERR_TARGET_UNKNOWN},
      {"/RJ45", "Frequency[asRational()]", "1 kHz", ERR_COMMAND_INVALID},
      {"/RJ45", "mode", "PTP", ERROR_SYNC_OUT_MODE_NOT_VALID},
      {"/RJ45", "Frequency", "1 kHz", WARNING_SYNC_OUT_FREQUENCY_NOT_USED},
      {"/RJ45", "ContinuousOutput", "True", WARNING_SYNC_OUT_CONTINUOUS_OUTPUT_NOT_USED},
      {"/RJ45", "protocol", "ETH", ERROR_SYNC_OUT_PROTOCOL_NOT_VALID},
      {"/RJ45", "fixedoffset", "1 ns", WARNING_SYNC_OUT_FIXED_OFFSET_NOT_USED},
  };
  for (const auto& c : cases) {
    std::string target = std::string(kSyncOut) + c.connector;
    std::string item = c.item, value = c.value;
    EXPECT_EQ(VeMaSetParamStruct_str(target.data(), item.data(), value.data()), c.result)
        << c.connector << " " << c.item;
  }
  EXPECT_EQ(rj45("mode"), "Disable");
  EXPECT_EQ(rj45("protocol"), "ETH");
}

}  // namespace sync_items_test
