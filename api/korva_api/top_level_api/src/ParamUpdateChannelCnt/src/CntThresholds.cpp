// The trigger thresholds of the counter channels: the updater of the
// board's family, chosen by "Updater/CntUpdateType", and the calibration
// of the counter board's and the dACC family's level DACs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiXmlParams.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "CntThresHold.h"
#include "ErrorMerge.h"
#include "I2CBus.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "ParamUpdateChannelCnt.h"
#include "ParamUpdateCntItf.h"
#include "TraceResultLog.h"
#include "korva_core/Seams.h"
#include "signatures/CounterThresholdSignatures.h"
#include "signatures/SharedSignatures.h"

namespace {

// The bus selector of a channel's own segment is this value shifted left by the channel number:
// channel 0 gives 0x10000, channel 7 gives 0x800000. A shift by 10 would give 0x4000000, the base
// board bus below, so the shift is only valid after the channel has been checked against
// kThresholdDacChannels.
constexpr std::uint32_t kThresholdChannelBus = 0x10000;  // shifted by the channel
constexpr std::uint32_t kThresholdBaseBoardBus = 0x4000000;
constexpr int kThresholdDacChannels = 8;  // the channel segments 0..7 of the I2C master
constexpr int kThresholdDacAddress = 24;
constexpr int kThresholdDacAddressUpper = 30;  // dACC channels 1 and up
constexpr int kThresholdHighPassExpander = 6;
constexpr int kThresholdExpanderOutputs = 1;
constexpr int kThresholdDacUpdate = 1;    // write and update the DAC channel
constexpr int kThresholdRegisterBar = 1;  // the register-level families' level registers

// Keys are held in lower case. Both registration and lookup pass names through lowerAscii, so a
// key stored any other way would not be found.
struct ThresholdUpdaterTable {
  std::mutex mutex;  // guards byName
  std::map<std::string, CntThresholdUpdater> byName;
};
// The table is a function-local static, built on first use, so a registration made during static
// initialization works whatever the order of the translation units.
ThresholdUpdaterTable& thresholdUpdaters() {
  static ThresholdUpdaterTable table;
  return table;
}

// One calibration number: the leading number of the item's text (0 for a
// text without one).
int readThresholdCalNumber(const std::string& target, const std::string& item, double& value) {
  // value is assigned only after a successful read. On failure the caller's variable keeps its
  // previous contents and the read's code is returned unchanged.
  std::string text;
  const int rc = InternalGetParamXML_str(target, item, text);
  if (rc == 0) value = std::atof(text.c_str());
  return rc;
}

// The line through (x0, y0) and (x1, y1) at x, truncated toward zero;
// 100010 when the two points coincide in x.
int thresholdLinePoint(double x0, double y0, double x1, double y1, double x, int& out) {
  // This exact comparison guards the division below. Both calibration functions depend on it to
  // refuse a table whose two points share the same X, including a range row of 0.
  if (x1 == x0) return ERR_INTERNAL_ERROR;
  const double slope = (y1 - y0) / (x1 - x0);
  // With the points (0, 100) and (50, 1100) the slope is 20, so x = 25 gives 100 - 0 + 500 = 600.
  // Truncation goes toward zero, so -0.7 becomes 0 and not -1.
  const double value = std::trunc(y0 - slope * x0 + x * slope);
  // atof accepts texts such as "nan" and "inf", so a table entry can make the result non-finite.
  // Converting that to int would be undefined, which is also why finite values are clamped to the
  // int range before the cast.
  if (!std::isfinite(value)) return ERR_INTERNAL_ERROR;
  out = static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
  return 0;
}

// Output 0 of the DAC takes the threshold and output 1 the re-trigger level. The second write is
// made even if the first one failed, and the merged result reports both. The caller has to select
// the I2C bus beforehand, because only the address is passed here. The codes may be out of range
// on entry; cntDacCode limits them.
template <class Scope>
int writeThresholdDacs(Scope& trace, int board, int address, int threshold, int reTrigger) {
  int result = 0;
  result = mergeErrorCode(
      result, korva_trace::logResult(
                  trace, AD5XX7::I2C_SetAD5627R(board, address, 0, cntDacCode(threshold), kThresholdDacUpdate)));
  result = mergeErrorCode(
      result, korva_trace::logResult(
                  trace, AD5XX7::I2C_SetAD5627R(board, address, 1, cntDacCode(reTrigger), kThresholdDacUpdate)));
  return result;
}

// The result can be null, so callers have to test it before use.
const BOARD_PROP* thresholdRecord(int board) { return getBoardMgr().part<BoardIdentity>(board)->getRawBoard(); }

}  // namespace

// The calculation runs in double because 2147483647 has no exact float representation, and the end
// points would otherwise be off. The signed result is returned as its two's complement bit
// pattern, so 0 % is 0x80000001 and 100 % is 0x7FFFFFFF.
std::uint32_t cntThresholdRegisterValue(float percent) {
  double level = percent;
  // The negated comparison also catches NaN, which is then treated like 0 %. Written as level <
  // 0.0 it would let NaN through to the integer conversion.
  if (!(level >= 0.0)) level = 0.0;
  if (level > 100.0) level = 100.0;
  // 25 % gives 0.5 * 2147483647 - 2147483647 = -1073741823.5, truncated to -1073741823, which is
  // 0xC0000001 in the register.
  const auto value = static_cast<std::int64_t>(level / 50.0 * 2147483647.0 - 2147483647.0);
  return static_cast<std::uint32_t>(value);
}

// The clamp has to come before the mask. Masking alone would turn 0x10000 into 0 and -1 into
// 0xFFF0, sending an out-of-range level to the opposite end. In range, 0x1239 becomes 0x1230.
int cntDacCode(int code) { return std::clamp(code, 0, 0xFFF0) & 0xFFF0; }

// Registering a name again replaces its updater, so the last registration wins. Erasing a name
// that is not in the table has no effect.
void registerCntThresholdUpdater(std::string_view name, CntThresholdUpdater updater) {
  ThresholdUpdaterTable& table = thresholdUpdaters();
  std::lock_guard lock(table.mutex);
  if (updater) {
    table.byName[lowerAscii(name)] = updater;
  } else {
    table.byName.erase(lowerAscii(name));
  }
}

// A board can only find its updater after this has run, or after a registration of its own. The
// names in the loop share the updater that does nothing, so boards of these types report success,
// whereas a name absent from the table makes SetThresholdTrigger return an error.
void registerCntThresholdUpdaters() {
  for (const char* name : {"CntUpdate_Base", "CntUpdate_STD", "CntUpdate_DI", "CntUpdate_CAN", "CntUpdate_CC2",
                           "CntUpdate_4312_DLV", "CntUpdate_NONE", "CntUpdate_CAN_FD"})
    registerCntThresholdUpdater(name, &UpdateCNTKorva_Base);
  registerCntThresholdUpdater("CntUpdate_DACC", &UpdateCNTKorva_dACC);
  registerCntThresholdUpdater("CntUpdate_CNT", &UpdateCNTKorva_CNT);
  registerCntThresholdUpdater("CntUpdate_43xx_MULTI", &UpdateCNTKorva_HighSpeed_Multi);
  registerCntThresholdUpdater("CntUpdate_52XX_LV_ACC", &UpdateCNTKorva_52XX_LV_ACC);
}

// Null covers both a key that cannot be read and a name nobody registered. The lock is held for
// the lookup only; the caller runs the returned function without it, so a slow updater does not
// block registrations.
CntThresholdUpdater selectCntThresholdUpdater(int board) {
  std::string name;
  if (!readBaseBoardKey(board, "Updater/CntUpdateType", name)) return nullptr;
  ThresholdUpdaterTable& table = thresholdUpdaters();
  std::lock_guard lock(table.mutex);
  const auto it = table.byName.find(lowerAscii(name));
  return it == table.byName.end() ? nullptr : it->second;
}

int SetThresholdTrigger(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetThresholdTrigger", nBoardNo,
                                       nChannelNo);
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  const CntThresholdUpdater updater = selectCntThresholdUpdater(nBoardNo);
  if (!updater) return ERR_INTERNAL_ERROR;
  // The channel is passed on unchecked, since the limits differ by family: the counter board's
  // updater refuses channels above 7, the dACC one returns 0 for channels beyond the declared
  // counters, and the register-level ones use the number only for tracing.
  return updater(nBoardNo, nChannelNo);
}

// A board without a record has a count of 0 and returns 0. A failing channel does not end the
// loop. For the register-level families each pass writes the complete level table, so a board with
// four counters writes it four times.
int SetThresholdTriggerALLDAC(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetThresholdTriggerALLDAC", nBoardNo);
  const BOARD_PROP* record = thresholdRecord(nBoardNo);
  const std::uint32_t count = record ? record->FeatureInfo.Board.MaxChannelCountCNT : 0;
  int result = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    result = mergeErrorCode(result, korva_trace::logResult(trace, SetThresholdTrigger(nBoardNo, static_cast<int>(i))));
  return result;
}

int UpdateCNTKorva_Base(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "UpdateCNTKorva_Base", nBoardNo,
                                       nChannelNo);
  return 0;
}

int writeCntLevelRegisters(int nBoardNo) {
  const BOARD_PROP* record = thresholdRecord(nBoardNo);
  if (!record) return ERR_BOARD_NOT_FOUND;
  // The local shared pointer keeps the strategy alive for as long as its register map is used
  // below.
  const auto strategy = boardCntStrategy(nBoardNo);
  if (!strategy) return ERR_INTERNAL_ERROR;
  const param_update_cnt::AnalogCounterInputMap& registers = strategy->levelRegisters();
  int result = 0;
  // The threshold table and the strategy's map are joined by entry name; only names present in
  // both lead to a write.
  for (const auto& [name, levels] : record->CntChannelMap) {
    const auto found = registers.find(name);
    if (found == registers.end()) continue;
    const auto [first, second] = found->second;
    // A refused write leaves that level as the hardware had it: reported,
    // and the other levels are still written.
    if (!RtWriteRegister(nBoardNo, kThresholdRegisterBar, static_cast<int>(first),
                         cntThresholdRegisterValue(levels.threshold)))
      result = mergeErrorCode(result, ERROR_REGISTER_WRITE_FAILED);
    if (!RtWriteRegister(nBoardNo, kThresholdRegisterBar, static_cast<int>(second),
                         cntThresholdRegisterValue(levels.retrigger)))
      result = mergeErrorCode(result, ERROR_REGISTER_WRITE_FAILED);
  }
  return result;
}

int UpdateCNTKorva_HighSpeed_Multi(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "UpdateCNTKorva_HighSpeed_Multi",
                                       nBoardNo, nChannelNo);
  return korva_trace::logResult(trace, writeCntLevelRegisters(nBoardNo));
}

// The levels are written first and examined afterwards, so an out-of-range level is still
// programmed, at the nearer end, and the caller gets a warning about it. A missing record or
// strategy has already been reported by writeCntLevelRegisters, so the second part just skips its
// check then.
int UpdateCNTKorva_52XX_LV_ACC(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "UpdateCNTKorva_52XX_LV_ACC", nBoardNo,
                                       nChannelNo);
  int result = writeCntLevelRegisters(nBoardNo);
  // The register takes 0..100 V: a level beyond is written clamped.
  const BOARD_PROP* record = thresholdRecord(nBoardNo);
  const auto strategy = boardCntStrategy(nBoardNo);
  if (record && strategy) {
    for (const auto& [name, levels] : record->CntChannelMap) {
      // Entries without registers were not written, so no warning is raised for them.
      if (strategy->levelRegisters().count(name) == 0) continue;
      for (float level : {levels.threshold, levels.retrigger}) {
        // NaN fails both comparisons and is therefore reported too. A level of 120 is logged here,
        // while cntThresholdRegisterValue has already turned it into the 100 % value.
        if (level >= 0.0f && level <= 100.0f) continue;
        KORVA_LOG(LogOnWarning, "board {}: counter level {} V of {} clamped to 0..100 V", nBoardNo, level, name);
        result = mergeErrorCode(result, WARNING_CNT_THRESHOLD_ADJUSTED);
      }
    }
  }
  return korva_trace::logResult(trace, result);
}

int KorvaCNT_SetThresholdRetrigger(int nBoardNo, int nChannelNo, float Threshold, float ReTrigger, int* DACThreshold,
                                   int* DACReTrigger) {
  korva_trace::CntThresholdCalTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "KorvaCNT_SetThresholdRetrigger",
                                          nBoardNo, nChannelNo, Threshold, ReTrigger, DACThreshold, DACReTrigger);
  if (!DACThreshold || !DACReTrigger) return korva_trace::logResult(trace, ERR_PARAM_INVALID);
  const std::string board = fmt::format("BoardId{:02d}/BaseEEPROM/", nBoardNo);
  const std::string channel = fmt::format("BaseCal/CNT{}/", nChannelNo);
  // The order matters: targets[t] fills points[t], and the line calculation below pairs row 0 with
  // row 1 and row 2 with row 3. The level tables are shared by the board's channels, the code
  // tables belong to one channel.
  const std::string targets[] = {board + "CalMethod/CNT_Threshold/Table", board + channel + "Threshold",
                                 board + "CalMethod/CNT_ReTrigger/Table", board + channel + "ReTrigger"};
  double points[4][2] = {};  // X, Y, U, V at the levels ID0 and ID1
  for (int t = 0; t < 4; ++t) {
    for (int id = 0; id < 2; ++id) {
      // A number that cannot be read ends the calibration: no code is made.
      if (const int rc = readThresholdCalNumber(targets[t], "ID" + std::to_string(id), points[t][id]))
        return korva_trace::logResult(trace, rc);
    }
  }
  int threshold = 0, reTrigger = 0;
  // With levels 0 and 100 calibrated to codes 1000 and 61000, a threshold of 50 gives 31000. Both
  // lines must succeed before either output is assigned, so a failure never leaves the caller with
  // one new and one old code. The codes are not limited to the DAC range here; that happens when
  // they are written.
  if (thresholdLinePoint(points[0][0], points[1][0], points[0][1], points[1][1], Threshold, threshold) != 0 ||
      thresholdLinePoint(points[2][0], points[3][0], points[2][1], points[3][1], ReTrigger, reTrigger) != 0)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  *DACThreshold = threshold;
  *DACReTrigger = reTrigger;
  return 0;
}

int UpdateCNTKorva_CNT(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "UpdateCNTKorva_CNT", nBoardNo,
                                       nChannelNo);
  const BOARD_PROP* record = thresholdRecord(nBoardNo);
  // Only channels 0..7 have a bus segment of their own (0x10000 << 8 and up
  // select other buses).
  if (!record || nChannelNo < 0 || nChannelNo >= kThresholdDacChannels)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const BOARD_CNT_CHANNEL_PROP& r = record->CntChnProp[nChannelNo];

  int result = 0;
  float threshold = r.Threshold;
  // A threshold that is not above the re-trigger level is replaced by twice the re-trigger level:
  // threshold 1 with re-trigger 2 becomes 4. The re-trigger level itself goes into the calibration
  // unchanged.
  CheckThreshHold(r.Threshold, r.ReTrigger, &threshold);
  int dacThreshold = 0, dacReTrigger = 0;
  const int calibration =
      KorvaCNT_SetThresholdRetrigger(nBoardNo, nChannelNo, threshold, r.ReTrigger, &dacThreshold, &dacReTrigger);
  result = mergeErrorCode(result, korva_trace::logResult(trace, calibration));
  // A positive calibration code means there are no usable DAC codes, so the DACs keep their
  // contents. The high-pass switch below does not depend on the calibration and is still set.
  if (calibration <= 0) {
    const auto bus = static_cast<int>(kThresholdChannelBus << nChannelNo);
    result = mergeErrorCode(result, korva_trace::logResult(trace, I2C_SetChnClkSource(nBoardNo, bus)));
    result =
        mergeErrorCode(result, writeThresholdDacs(trace, nBoardNo, kThresholdDacAddress, dacThreshold, dacReTrigger));
  }
  // The bus goes back to the base board whether or not the DACs were written, so the channel
  // segment does not stay selected.
  result = mergeErrorCode(
      result, korva_trace::logResult(trace, I2C_SetChnClkSource(nBoardNo, static_cast<int>(kThresholdBaseBoardBus))));

  // The input A high-pass switch: bit `channel` of expander 6's outputs.
  std::uint8_t outputs = 0;
  // One output byte holds the switches of all eight channels, so it is read, changed in one bit
  // and written back. After a failed read nothing is written, because writing the initial 0 would
  // switch off the other channels.
  const int read = i2c_generic::PCA9554::GetPCA9554(nBoardNo, kThresholdHighPassExpander, kThresholdBaseBoardBus,
                                                    kThresholdExpanderOutputs, &outputs);
  if (read != 0) return mergeErrorCode(result, korva_trace::logResult(trace, read));
  const bool highPass = r.HPFilterA != 0.0f;  // NaN counts as on
  // For channel 2 and a byte of 0x81, switching on gives 0x85 and switching off leaves 0x81.
  outputs = static_cast<std::uint8_t>(highPass ? outputs | (1u << nChannelNo) : outputs & ~(1u << nChannelNo));
  return mergeErrorCode(
      result, korva_trace::logResult(
                  trace, i2c_generic::PCA9554::SetPCA9554(nBoardNo, kThresholdHighPassExpander, kThresholdBaseBoardBus,
                                                          kThresholdExpanderOutputs, outputs)));
}

int KorvadACC_SetThresholdRetrigger(int nBoardNo, int nChannelNo, float Range, float Threshold_volt,
                                    float ReTrigger_volt, int* DACThreshold, int* DACReTrigger) {
  korva_trace::DaccThresholdCalTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "KorvadACC_SetThresholdRetrigger",
                                           nBoardNo, nChannelNo, Range, Threshold_volt, ReTrigger_volt, DACThreshold,
                                           DACReTrigger);
  if (!DACThreshold || !DACReTrigger) return korva_trace::logResult(trace, ERR_PARAM_INVALID);
  const std::string board = fmt::format("BoardId{:02d}/BaseEEPROM/", nBoardNo);
  const std::string ranges = board + "CalMethod/CNT_Threshold/Range";
  // The first row whose range is not above the input's range.
  std::string row;
  double rowRange = 0.0;
  // The search expects the rows in descending order of range. With rows of 10, 5 and 2, an input
  // range of 5 stops at ID1.
  for (int n = 0; n <= 10; ++n) {
    row = "ID" + std::to_string(n);
    const int rc = readThresholdCalNumber(ranges, row, rowRange);
    if (rc == ERR_TARGET_UNKNOWN) break;
    if (rc != 0) return korva_trace::logResult(trace, rc);
    if (rowRange <= Range) break;
  }
  // A range of 0 cannot define a line, so row ID8 is used instead. This also happens when the
  // table has no ID0, because rowRange then still has its initial value.
  if (rowRange == 0.0) {
    row = "ID8";
    if (const int rc = readThresholdCalNumber(ranges, row, rowRange)) return korva_trace::logResult(trace, rc);
  }
  const std::string channel = fmt::format("{}BaseCal/CNT{}/Range/{}/", board, nChannelNo, row);
  double y0 = 0, y1 = 0, reTriggerRange = 0, v0 = 0, v1 = 0;
  // The re-trigger range is taken from the same row as the threshold range. The entry points into
  // row's buffer through c_str(), so row must not change until the loop below has finished.
  const struct {
    std::string target;
    const char* item;
    double* value;
  } reads[] = {{channel + "Threshold", "ID0", &y0},
               {channel + "Threshold", "ID1", &y1},
               {board + "CalMethod/CNT_ReTrigger/Range", row.c_str(), &reTriggerRange},
               {channel + "ReTrigger", "ID0", &v0},
               {channel + "ReTrigger", "ID1", &v1}};
  for (const auto& read : reads) {
    if (const int rc = readThresholdCalNumber(read.target, read.item, *read.value))
      return korva_trace::logResult(trace, rc);
  }
  // The lines through (range, code at the range) and (0, code at 0 V); a
  // range of 0 gives no line.
  int threshold = 0, reTrigger = 0;
  // The second point lies at 0 V, so y1 and v1 act as offsets. With a range of 10, a code of 60000
  // at the range and 30000 at 0 V, the slope is 3000 and 5 V gives 45000.
  if (thresholdLinePoint(rowRange, y0, 0.0, y1, Threshold_volt, threshold) != 0 ||
      thresholdLinePoint(reTriggerRange, v0, 0.0, v1, ReTrigger_volt, reTrigger) != 0)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  *DACThreshold = threshold;
  *DACReTrigger = reTrigger;
  return 0;
}

int UpdateCNTKorva_dACC(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "UpdateCNTKorva_dACC", nBoardNo,
                                       nChannelNo);
  const BOARD_PROP* record = thresholdRecord(nBoardNo);
  // A channel the board does not declare counts as nothing to do, not as an error.
  if (!record || nChannelNo < 0 || static_cast<std::uint32_t>(nChannelNo) >= record->FeatureInfo.Declared.CNT) return 0;
  std::int32_t rangeIndex = -1;
  float rangeValue = std::nanf("");
  if (const int rc = korva_seams::getHWRangeNode(nBoardNo, nChannelNo, rangeIndex, rangeValue))
    return korva_trace::logResult(trace, rc);
  // An index of -1 means no range was determined; the levels in volts then all become 0.
  const float range = rangeIndex == -1 ? 0.0f : rangeValue;

  int result = 0;
  int dacThreshold = 0, dacReTrigger = 0;
  // The table names count inputs from 1, so counter channel 0 uses "Input_AI1". Its levels are
  // percentages of the input range: 25 % of a 10 V range is 2.5 V.
  const auto entry = record->CntChannelMap.find("Input_AI" + std::to_string(nChannelNo + 1));
  if (entry != record->CntChannelMap.end()) {
    const float thresholdVolt = entry->second.threshold / 100.0f * range;
    const float reTriggerVolt = entry->second.retrigger / 100.0f * range;
    // The dependency checks only report that they adjusted a level.
    float clipped = thresholdVolt, effective = thresholdVolt, reTrigger = reTriggerVolt;
    (void)CheckThresholdExtDep(nBoardNo, nChannelNo, thresholdVolt, &clipped);
    // The threshold is first clipped to the input range and then lifted above the re-trigger
    // level. The re-trigger check gets the unclipped threshold because it scales by the ratio of
    // the two: with a maximum of 10 V, a threshold of 12.5 V and a re-trigger level of 11 V give
    // 11 / 12.5 * 10 = 8.8 V. With the clipped 10 V the result would be 11 V, still outside the
    // range.
    CheckThreshHold(clipped, reTriggerVolt, &effective);
    (void)CheckRetriggerExtDep(nBoardNo, nChannelNo, thresholdVolt, reTriggerVolt, &reTrigger);
    const int calibration = KorvadACC_SetThresholdRetrigger(nBoardNo, nChannelNo, range, effective, reTrigger,
                                                            &dacThreshold, &dacReTrigger);
    // Without calibrated codes the DACs keep what they hold.
    if (calibration > 0) return korva_trace::logResult(trace, calibration);
    result = mergeErrorCode(result, korva_trace::logResult(trace, calibration));
  }
  // Unlike the counter board, this family reaches its level DACs over the base board bus, and the
  // device address tells them apart.
  result = mergeErrorCode(
      result, korva_trace::logResult(trace, I2C_SetChnClkSource(nBoardNo, static_cast<int>(kThresholdBaseBoardBus))));
  const int address = nChannelNo == 0 ? kThresholdDacAddress : kThresholdDacAddressUpper;
  return mergeErrorCode(result, writeThresholdDacs(trace, nBoardNo, address, dacThreshold, dacReTrigger));
}
