// The acquisition defaults in the assembled library, on a simulated
// 4130 LV described by the listings beside the library: the record takes
// the listing's defaults, the settings read back through the string
// router, and the next acquisition update runs the passes of every flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AcqDefaults.h"
#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "korva_core/Seams.h"
#include "korva_test/captured_dev_log.h"
#include "simulated_library.h"

namespace {

class AcqDefaultsInLibrary : public korva_test::SimulatedLibraryFixture {
 protected:
  static std::string get(const std::string& target, const std::string& item) {
    std::string value;
    EXPECT_EQ(InternalGetParamStruct_str(target, item, value), 0) << target << " " << item;
    return value;
  }
};

TEST_F(AcqDefaultsInLibrary, TheListingsDefaultsAreStoredAndFlaggedForTheNextUpdate) {
  BOARD_PROP& record = g_boardProps[0];
  // The 4130 LV divides its base clock: the rate is reached.
  ASSERT_EQ(InternalSetParamStruct_str("BoardID0/AcqProp", "SampleRate", "20000"), 0);
  ASSERT_EQ(InternalSetParamStruct_str("BoardID0/TRIG1", "Inverted", "True"), 0);
  record.UpdateState = BOARD_UPDATE_STATE{};
  record.UpdateState.BoardPresent = 1;
  getBoardMgr().part<BoardRings>(0)->createDmaBuffers();  // as the open command makes them
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  ASSERT_EQ(ResetAcqDefaults(0), 0);

  const struct {
    const char* target;
    const char* item;
    const char* text;
  } reads[] = {
      {"BoardID0/AcqProp", "SampleRate", "1000"},  // "Default" 6 of the listing
      {"BoardID0/AcqProp", "OperationMode", "Master"},
      {"BoardID0/AcqProp", "DMABuffer0Enabled", "True"},
      {"BoardID0/AcqProp", "ResolutionAI", "24"},
      {"BoardID0/TRIG1", "Inverted", "False"},
      {"BoardID0/TRIG2", "Source", "Disable"},
      {"BoardID0/AcqProp", "StartCounter", "0"},
      {"BoardID0/AcqProp/Timing", "TimeSource", "PARAM_NOT_USED"},
  };
  for (const auto& r : reads) EXPECT_EQ(get(r.target, r.item), r.text) << r.target << " " << r.item;
  // What the listing does not describe is marked not used.
  EXPECT_EQ(record.SampleRateInfo[1].Resolution, 0x7FFFFC00u);
  EXPECT_EQ(InternalSetParamStruct_str("BoardID0/AcqProp", "ResolutionAO", "16"), -190510);
  EXPECT_GE(record.AcqProp.Year, 2024.0f);
  // The listing describes no synchronisation input: its mode is not used.
  EXPECT_EQ(get("BoardID0/AcqProp/SyncSettings/SyncIn", "mode"), "PARAM_NOT_USED");
  // The listing's ring defaults are applied: the block geometry reads them.
  EXPECT_EQ(log.all().find("lies outside ProgMin..ProgMax"), std::string::npos) << log.all();
  const auto rings = getBoardMgr().part<BoardRings>(0);
  for (int ring = 0; ring < 2; ++ring) {
    EXPECT_EQ(rings->getDmaBuffer(ring)->blockCount(), 16u) << ring;
    EXPECT_EQ(rings->getDmaBuffer(ring)->blockSize(), 1000u) << ring;
  }

  // The four flags are raised, so the next acquisition update runs the
  // flagged passes.
  EXPECT_EQ(record.UpdateState.AcqUpdate, 1u);
  EXPECT_EQ(record.UpdateState.SigRouteUpdate, 1u);
  EXPECT_EQ(record.UpdateState.IntSigUpdate[0], 1u);
  EXPECT_EQ(record.UpdateState.IntSigUpdate[1], 1u);
  // The passes record themselves; the library's come back afterwards.
  namespace s = korva_seams;
  std::vector<std::string> calls;
  const auto libraryGroup = s::signalRoutingUpdateGroup.refill([&calls](int, int32_t group) {
    calls.push_back("group " + std::to_string(group));
    return 0;
  });
  const auto librarySignal = s::signalRoutingUpdateSignal.refill([&calls](int, int32_t signal) {
    calls.push_back("signal " + std::to_string(signal));
    return 0;
  });
  const auto acq = [&calls](const char* name) {
    return [&calls, name](int) {
      calls.push_back(name);
      return 0;
    };
  };
  const auto libraryHook = s::signalRoutingBoardTypeHook.refill(acq("hook"));
  const auto libraryExtFilter = s::ParamUpdateAcqExtFilter.refill(acq("acq"));
  const auto libraryClockPath = s::updateClockPath.refill(acq("acq"));
  const auto libraryAdcControl = s::ParamUpdateAcqAdcCon.refill(acq("acq"));
  record.AcqProp.syncDmaEnabled = 0;  // the rings stay out of this update
  InternalSetParam_i32(0, 0x0013, 0, false);
  InternalSetParam_i32(0, 0x0015, 0, false);
  InternalSetParam_i32(0, 0x0016, 0, false);
  s::signalRoutingUpdateGroup.refill(libraryGroup);
  s::signalRoutingUpdateSignal.refill(librarySignal);
  s::signalRoutingBoardTypeHook.refill(libraryHook);
  s::ParamUpdateAcqExtFilter.refill(libraryExtFilter);
  s::updateClockPath.refill(libraryClockPath);
  s::ParamUpdateAcqAdcCon.refill(libraryAdcControl);
  const std::vector<std::string> expected = {"group 32768", "group 16384", "signal 53",  "hook",      "acq",
                                             "acq",         "acq",         "signal 193", "signal 194"};
  EXPECT_EQ(calls, expected);
}

TEST_F(AcqDefaultsInLibrary, ABoardOutsideTheRecordsIsRefused) {
  EXPECT_EQ(ResetAcqDefaults(129), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(ResetAcqDefaults(-1), ERR_BOARD_NOT_FOUND);
}

}  // namespace
