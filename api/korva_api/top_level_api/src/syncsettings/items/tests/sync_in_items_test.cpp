// The sync-input items through the string router of the assembled library
// on a simulated board whose sync-in record the tests write.
#include <gtest/gtest.h>

#include <string>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "SyncSettings.h"
#include "simulated_library.h"

namespace sync_in_items_test {

constexpr const char* kSyncIn = "BoardID0/AcqProp/SyncSettings/SyncIn";

std::string item(const std::string& name) {
  char text[256] = {};
  const int rc = VeMaGetParamStruct_str(kSyncIn, name.c_str(), text, sizeof text);
  return rc == 0 ? std::string(text) : "error " + std::to_string(rc);
}

class SyncInItems : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    SimulatedLibraryFixture::SetUp();
    getBoardTimingState(0) = {};
  }
};

TEST_F(SyncInItems, AFreshRecordAndAResetRecordRead) {
  const struct {
    const char* item;
    const char* fresh;
  } cases[] = {{"mode", "Disable"},
               {"protocol", "ETH"},
               {"irigformat", "IRIG_A_AC"},
               {"InvertedInput", "False"},
               {"domainnumber", "0"},
               {"cablelengthcompensation", "PARAM_NOT_USED"},
               {"utcoffset", "PARAM_NOT_USED"},
               {"announcereceipttimeout", "PARAM_NOT_USED"}};
  for (const auto& c : cases) EXPECT_EQ(item(c.item), c.fresh) << c.item;

  BOARD_ACQUISITION_SYNC_IN_PROP& record = getBoardTimingState(0);
  record.Mode = 3;
  record.reset();
  EXPECT_EQ(item("MODE"), "IRIG");
  for (const char* name : {"protocol",          "delaymechanism",  "ipmode",
                           "irigformat",        "invertedinput",   "propcoeff",
                           "intcoeff",          "controlvalue",    "majorsdoid",
                           "minorsdoid",        "domainnumber",    "priority1",
                           "priority2",         "timescale",       "utcoffsetvalid",
                           "announceinterval",  "syncinterval",    "delayrequestinterval",
                           "twostepenable",     "profile",         "followupinfo",
                           "ptpdestinationmac", "correctionlimit", "cablelengthcompensation",
                           "fixedoffset",       "utcoffset",       "announcereceipttimeout"})
    EXPECT_EQ(item(name), "PARAM_NOT_USED") << name;
}

TEST_F(SyncInItems, ValuesReadInTheirForms) {
  BOARD_ACQUISITION_SYNC_IN_PROP& record = getBoardTimingState(0);
  const std::uint32_t sec = unitFromName("sec");
  record.IRIGFormat = 3;
  record.DelayMechanism = 2;
  record.Profile = 9;
  record.majorSdoId = 12345678.0f;
  record.PropCoeff = 1.5f;
  // 1.5 ms in steps of 12.5 ns: 120000 steps.
  record.CableLengthCompensation = Scalar::divide(Scalar(3, 2000, sec), Scalar(125, 10000000000, sec));
  record.AnnounceReceiptTimeout = stepsOfFloat(3.0f, 1.0f);
  EXPECT_EQ(item("irigformat"), "IRIG_B_DC");
  EXPECT_EQ(item("delaymechanism"), "End_To_End");
  EXPECT_EQ(item("profile"), "") << "a code the table lacks";
  EXPECT_EQ(item("majorsdoid"), "1.234568E+07");
  EXPECT_EQ(item("propcoeff"), "1.5");
  EXPECT_EQ(item("cablelengthcompensation"), "0.0015 sec");
  EXPECT_EQ(item("announcereceipttimeout"), "3");
  EXPECT_EQ(item("nosuchitem"), "error " + std::to_string(ERROR_ACQUISITION_ITEM_NOT_VALID));
}

// The simulated board's document has no sync-in branch: the mode is
// refused as not used and the record stays as it was.
TEST_F(SyncInItems, ABoardWithoutSyncInputRefusesItsSetters) {
  const auto set = [](std::string name, std::string value) {
    std::string target = kSyncIn;
    return VeMaSetParamStruct_str(target.data(), name.data(), value.data());
  };
  EXPECT_EQ(set("mode", "PTP"), WARNING_SYNC_IN_MODE_NOT_USED);
  EXPECT_EQ(set("domainnumber", "5"), -292510);
  EXPECT_EQ(item("mode"), "Disable");
  EXPECT_EQ(item("domainnumber"), "0");
}

}  // namespace sync_in_items_test
