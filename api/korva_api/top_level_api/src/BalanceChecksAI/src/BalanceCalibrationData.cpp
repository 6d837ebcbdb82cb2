// The self-calibration offsets of an amplifier check: cleared before the
// check measures, and written back, with the old value where nothing valid
// was measured, when a board's part in the check ends.
#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <pugixml.hpp>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BalanceChecksAI.h"
#include "BoardRebuild.h"
#include "CommandCodes.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "SelfCal.h"
#include "TraceResultLog.h"
#include "XMLSupport.h"
#include "signatures/SharedSignatures.h"

namespace balance {

namespace {

// The text the board's self-calibration record holds for an administration
// item; empty without document or item.
std::string storedAdminText(int board, const char* item) {
  // The shared pointer keeps the document alive until the text has been copied into the returned
  // string. A missing node reads as an empty string.
  const std::shared_ptr<pugi::xml_document> document = getBoardMgr().getBoard(board)->getSelfCalE2PromXML();
  if (!document) return {};
  return selectXPathNode(document->document_element(), fmt::format("BoardInfo/SelfCal/{}", item)).text().get();
}

// Stateless bridge from the sink interface to the board commands. The functions below take the
// interface, so they run unchanged against another sink.
class BoardCalibrationDataSink final : public CalibrationDataSink {
 public:
  int setOffsets(int board, int channel, float range, const float* offset, const float* offsetAC) override {
    return SetSelfCalData(board, channel, range, nullptr, offset, offsetAC);
  }
  // A null temperature means keep the old one: both texts go into one call, so the missing one is
  // read back from the record and sent again. Date and time are stamped afresh on each call. Mind
  // the order: the formatter fills time first, while the record call takes date first.
  int setAdminData(int board, const std::string* baseTemp, const std::string* conTemp) override {
    std::string time;
    std::string date;
    formatCurrentTimeAndDate(time, date);
    return SetSelfCalAdminData(board, baseTemp ? *baseTemp : storedAdminText(board, "BaseBoardTemp"),
                               conTemp ? *conTemp : storedAdminText(board, "ConPanelTemp"), date, time);
  }
  int writeEeprom(int board) override {
    return InternalSetParam_i32(board, CMD_BOARD_BASEEEPROM_SELFCAL_WRITE, 0, true);
  }
};

// Converts the leading number of the range text, so "0.5" gives 0.5; text that does not start with
// a number gives 0.
float rangeValue(const BalanceRangeGroup& group) { return static_cast<float>(std::atof(group.range.c_str())); }

}  // namespace

// Built on first use and kept until the program ends; callers get a reference and own nothing.
CalibrationDataSink& boardCalibrationDataSink() {
  static BoardCalibrationDataSink sink;
  return sink;
}

// Nine significant digits let a float survive the trip through text: 25.5 becomes "25.5degC",
// while 36.6f becomes "36.5999985degC". NaN and infinity give no text.
std::optional<std::string> calibrationTemperatureText(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  return fmt::format("{:.9g}degC", value);
}

// Zeroes the DC and AC offset of each range group in one call. The old values must already sit in
// the test cases' StoredOffset, because storeCalibrationData takes them from there and not from
// the board.
int clearOffsetData(BalanceCheckState& state, CalibrationDataSink& sink) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "clearOffsetData");
  const float zero = 0.0f;
  for (const auto& [b, board] : state.testMap)
    for (const auto& [c, channel] : board.channels)
      for (const BalanceRangeGroup& group : channel.rangeGroups) {
        const int rc = korva_trace::logResult(
            trace, sink.setOffsets(group.BoardNo, group.ChannelNo, rangeValue(group), &zero, &zero));
        // A failed write is only logged, so the remaining groups are still cleared.
        if (rc != ERR_NONE) KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Error clearing out self calibration data");
      }
  return ERR_NONE;
}

// Does nothing for a check other than the amplifier balance. Offsets go out first, then
// temperatures and time, then the EEPROM write, so that the last step comes after both kinds of
// data.
int storeCalibrationData(int nBoardNo, const BalanceCheckState& state, CalibrationDataSink& sink) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "storeCalibrationData");
  if (state.eTestType != kAmplifierBalance) return ERR_NONE;
  const auto board = state.testMap.find(nBoardNo);
  if (board == state.testMap.end()) {
    korva_trace::logResult(trace, ERR_TARGET_UNKNOWN);
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Unknown board encountered");
    return ERR_TARGET_UNKNOWN;
  }
  // Counts measured offsets over the whole board; a single one is enough for the admin data and
  // the EEPROM write.
  int successes = 0;
  int lastWrite = ERR_NONE;
  for (const auto& [c, channel] : board->second.channels) {
    for (const BalanceRangeGroup& group : channel.rangeGroups) {
      // Fresh for each range group, so no offset carries over into another range. The flags make
      // the sink receive null for a coupling not met yet: with an AC case followed by a DC case,
      // the first call passes only AC, the second both.
      float offset = 0.0f;
      float offsetAC = 0.0f;
      bool haveOffset = false;
      bool haveOffsetAC = false;
      for (const TestCase& test : group.testCases) {
        // Only a measured number replaces the old offset: a NaN (a round
        // without samples) is no offset.
        const bool measured = test.Result == eTR_Success && std::isfinite(test.Offset);
        if (measured) ++successes;
        if (test.Coupling == 1) {
          offsetAC = measured ? test.Offset : test.StoredOffset;
          haveOffsetAC = true;
        } else if (test.Coupling == 2) {
          offset = measured ? test.Offset : test.StoredOffset;
          haveOffset = true;
        }
        // The old offset was taken over above before this skip. An invalid AC case followed by a
        // measured DC case thus gives one call with the old AC and the new DC value.
        if (test.Result == eTR_InvalidTest) continue;
        lastWrite = korva_trace::logResult(
            trace, sink.setOffsets(group.BoardNo, group.ChannelNo, rangeValue(group), haveOffset ? &offset : nullptr,
                                   haveOffsetAC ? &offsetAC : nullptr));
        if (lastWrite != ERR_NONE) KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Error writing new self calibration data");
      }
    }
  }
  // With nothing measured, the old offsets are back in place but the record's date and
  // temperatures stay and no EEPROM write is issued. The result is that of the last offset write,
  // or ERR_NONE if there was none.
  if (successes == 0) return lastWrite;
  const BoardTestInfo& info = board->second.info;
  // A temperature that could not be read is not recorded: the record keeps
  // the one of the last calibration rather than "nandegC".
  const std::optional<std::string> baseTemp = calibrationTemperatureText(info.BaseTemp);
  const std::optional<std::string> conTemp = calibrationTemperatureText(info.ConTemp);
  // The outcome here is only logged; the EEPROM write follows regardless and decides the return
  // value.
  korva_trace::logResult(trace,
                         sink.setAdminData(nBoardNo, baseTemp ? &*baseTemp : nullptr, conTemp ? &*conTemp : nullptr));
  return korva_trace::logResult(trace, sink.writeEeprom(nBoardNo));
}

int storeCalibrationData(int nBoardNo) {
  return storeCalibrationData(nBoardNo, balanceCheckState(), boardCalibrationDataSink());
}

}  // namespace balance
