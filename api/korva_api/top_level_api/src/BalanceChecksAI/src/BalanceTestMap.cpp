// The AI balance checks: building the test map and setting up each round.
#include <fmt/format.h>
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "AiChannelAccess.h"
#include "AiRangeItems.h"
#include "AiValueNames.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BackgroundAverage.h"
#include "BalanceChecksAI.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "PropBoard.h"
#include "Property.h"
#include "PropertyTable.h"
#include "SelfCal.h"
#include "TraceResultLog.h"
#include "korva_core/Seams.h"
#include "signatures/CommandSignatures.h"

namespace balance {

namespace {

constexpr std::uint32_t kVolt = 0x10000u;
// Answer of the high-pass query for a channel that has no high-pass setting. makeGroup then
// measures the DC case alone.
constexpr int kWarningHighPassNotUsed = -121710;
// The value kind of the AI input types in the value-name dictionary.
constexpr std::uint32_t kInputTypeKind = 0x60000u;

std::string boardTarget(int board) { return fmt::format("BoardId{}", board); }
std::string channelTarget(int board, int channel) { return fmt::format("BoardId{}/AI{}", board, channel); }

// "%.6f" with trailing zeros (and a trailing point) removed.
std::string trimmedFixed(float value) {
  // Six decimals are always written, so the stripping of zeros stops at the point at the latest
  // and cannot eat into the whole part: 10 goes from "10.000000" over "10." to "10", and 0.5
  // becomes "0.5". Values below half a millionth end as "0".
  std::string text = fmt::format("{:.6f}", value);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// Looks up a property in the channel's Calibration mode. Null means that the board has no
// documents, no model or no such property. The pointer leads into the board's model, so the caller
// must not free it.
const Prop::Property* calibrationProperty(int board, int channel, std::string_view name) {
  auto documents = getBoardMgr().part<BoardDocuments>(board);
  const std::shared_ptr<Prop::Board> model = documents ? documents->getPropBoard() : nullptr;
  return model ? model->findModeProperty(channel, Prop::kChannelAI, "Calibration", name) : nullptr;
}

}  // namespace

int rangesFromProperty(const Prop::Property& range, std::vector<RANGEINFO>& ranges) {
  ranges.clear();
  // A property without values is no error: the list stays empty and prepareTestMap marks the
  // channel as done.
  if (range.values.empty()) return ERR_NONE;
  // Without a unit the numbers mean nothing, so the whole list is refused, not just one range.
  const Prop::ValueVariant* unit = range.findAttribute("Unit");
  if (!unit) return ERR_INTERNAL_ERROR;
  const std::string unitText = unit->toString();
  const std::uint32_t code = unitFromName(unitText);
  for (const Prop::IDElement& element : range.values) {
    RANGEINFO info;
    const std::string text = element.value.toString();
    info.sRange = text + " " + unitText;
    // The first number of the value's text, whatever kind the model keeps it as.
    const float magnitude = std::fabs(std::strtof(text.c_str(), nullptr));
    info.RangeValue = convertValueUnit(VALUEUNIT{magnitude, code}, kVolt);
    // A range that cannot be expressed in volts gets 0 without a unit, from which amplifierLimit
    // later makes a limit of 0. For a range that can, "500" with unit "mV" keeps the text "500 mV"
    // and gets the value 0.5 V.
    if (info.RangeValue.Unit != kVolt) info.RangeValue = VALUEUNIT{0.0f, UNIT_NONE};
    const char* name = unitName(info.RangeValue.Unit);
    info.sRangeValue = trimmedFixed(info.RangeValue.Val) + " " + (name ? name : "");
    const Prop::ValueVariant* gain = element.attributes.find("Gain");
    // The two attributes default differently when absent: a missing "Gain" means no gain, a
    // missing "OffsetTest" means the test is wanted. Just the word "false", in any case, turns the
    // offset test off.
    info.NoGain = !gain || strcasecmp(gain->toString().c_str(), "False") == 0;
    const Prop::ValueVariant* offsetTest = element.attributes.find("OffsetTest");
    info.OffsetTest = !offsetTest || strcasecmp(offsetTest->toString().c_str(), "false") != 0;
    ranges.push_back(std::move(info));
  }
  return ERR_NONE;
}

int listCalibrationRanges(int nBoardNo, int nChannelNo, std::vector<RANGEINFO>& ranges) {
  ranges.clear();
  if (const Prop::Property* range = calibrationProperty(nBoardNo, nChannelNo, "range"))
    return rangesFromProperty(*range, ranges);
  // The model keeps a range under its unit variant's name ("range Unit='V'").
  auto documents = getBoardMgr().part<BoardDocuments>(nBoardNo);
  const std::shared_ptr<Prop::Board> model = documents ? documents->getPropBoard() : nullptr;
  if (!model) return ERR_NONE;
  // The trailing space in the prefix matters: it matches the unit variants and not other
  // properties that merely begin with the same word.
  const Prop::PropertyMap variants =
      model->collectModeProperties(nChannelNo, Prop::kChannelAI, "Calibration", "range ");
  if (variants.empty()) return ERR_NONE;
  // With several unit variants the first in the map's order is used, so a channel gets the ranges
  // of one unit and not a mix.
  return rangesFromProperty(variants.begin()->second, ranges);
}

// Writes the range as text from the limits in the channel record. The limits count for a sensor
// balance only; for other test types both ends are taken as 0.
int getRangeInfo(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP* Prop, RANGEINFO* pRangeInfo, int eTestType) {
  korva_trace::RangeInfoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "getRangeInfo", nBoardNo, nChannelNo, Prop,
                                    pRangeInfo, eTestType);
  if (!pRangeInfo || !Prop) return ERR_INTERNAL_ERROR;
  pRangeInfo->sRange.clear();
  const bool sensor = eTestType == kSensorBalance;
  const VALUEUNIT lo{sensor ? Prop->RangeMin : 0.0f, Prop->RangeUnit};
  const VALUEUNIT hi{sensor ? Prop->RangeMax : 0.0f, Prop->RangeUnit};
  const std::string loText = formatValueUnit(lo);
  const std::string hiText = formatValueUnit(hi);
  // A symmetric range is named by its positive end: -10 and 10 give the text of 10, also when the
  // two are stored the other way round. Otherwise both ends appear, as for 0 and 10, joined by
  // "..".
  if (valueUnitEqual(absValueUnit(hi), absValueUnit(lo)))
    pRangeInfo->sRange = hi.Val >= 0.0f ? hiText : loText;
  else
    pRangeInfo->sRange = loText + ".." + hiText;
  // Just the unit is set; RangeValue.Val keeps what the caller had in it. setupChanelOffsetTest
  // uses this unit for the input offset text.
  pRangeInfo->RangeValue.Unit = Prop->RangeUnit;
  return ERR_NONE;
}

int getHWRangeBoundary(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP* Prop, float* Value) {
  korva_trace::RangeBoundaryTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "getHWRangeBoundary", nBoardNo,
                                        nChannelNo, Prop, Value);
  // The id is preset to -1 so that a call that succeeds without finding a node can be told apart
  // from one that found it.
  std::int32_t id = -1;
  float value = std::numeric_limits<float>::quiet_NaN();
  if (korva_seams::getHWRangeNode(nBoardNo, nChannelNo, id, value) != 0) return ERR_INTERNAL_ERROR;
  if (id != -1) {
    if (Value) *Value = value;
    return ERR_NONE;
  }
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Failed to retrieve HWRangeNode, eHWRBASECAL");
  // With no node found, Value is set to 0 along with the error. When the call itself fails, Value
  // is left untouched, so callers must go by the return code.
  if (Value) *Value = 0.0f;
  return ERR_INTERNAL_ERROR;
}

// Accepts a text that is a number from its first to its last character and gives NaN for the rest:
// "36.5" gives 36.5, while "36.5 C", " 36.5" and an empty text give NaN. NaN marks the temperature
// as unknown instead of passing off a 0 as measured.
float temperatureFromText(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const float value = std::strtof(begin, &end);
  // strtof skips leading blanks by itself, so these need their own test; the other two catch a
  // text without a number and one with something after it.
  if (end == begin || *end != '\0' || std::isspace(static_cast<unsigned char>(*begin)))
    return std::numeric_limits<float>::quiet_NaN();
  return value;
}

// Reads are independent: a failed name or slot leaves that field as it was, a failed temperature
// becomes NaN. The return code is that of the last read, "ConTemp", and says nothing about the
// others.
int getBoardTestInfo(int nBoardNo, BoardTestInfo& info) {
  const std::string target = boardTarget(nBoardNo);
  std::string text;
  if (InternalGetParamStruct_str(target, "BoardName", text) == 0) info.BoardName = text;
  if (InternalGetParamStruct_str(target, "SlotNo", text) == 0) info.SlotNo = text;
  info.BaseTemp = InternalGetParamStruct_str(target, "BaseTemp", text) == 0 ? temperatureFromText(text) : std::nanf("");
  const int rc = InternalGetParamStruct_str(target, "ConTemp", text);
  info.ConTemp = rc == 0 ? temperatureFromText(text) : std::nanf("");
  return rc;
}

// Takes a snapshot of the channel's own settings. A sensor balance writes them back in
// setupChanelOffsetTest, so it measures the channel as the user has set it up.
void getChannelSettings(int nBoardNo, int nChannelNo, ChnProps& props) {
  const std::string target = channelTarget(nBoardNo, nChannelNo);
  // Pairs each item name with the member that receives it. A setting that cannot be read leaves
  // its member as it was.
  const std::pair<const char*, std::string ChnProps::*> items[] = {
      {"lpfilter_type", &ChnProps::lpfilter_type},
      {"lpfilter_order", &ChnProps::lpfilter_order},
      {"lpfilter_val", &ChnProps::lpfilter_val},
      {"hpfilter_type", &ChnProps::hpfilter_type},
      {"hpfilter_order", &ChnProps::hpfilter_order},
      {"hpfilter_val", &ChnProps::hpfilter_val},
      {"Mode", &ChnProps::Mode},
      {"InputType", &ChnProps::InputType},
      {"Excitation", &ChnProps::Excitation},
      {"bridgeres", &ChnProps::BridgeRes},
  };
  for (const auto& [item, field] : items) {
    std::string text;
    if (InternalGetParamStruct_str(target, item, text) == 0) props.*field = text;
  }
  // The marker text is turned into an empty one because setupChanelOffsetTest skips an empty
  // bridge resistance; left in, it would be written to the channel as a value.
  if (strcasecmp(props.BridgeRes.c_str(), "PARAM_NOT_USED") == 0) props.BridgeRes.clear();
}

// Compares codes, not names: the wanted type is looked up in the value-name dictionary and
// searched among the values that the model lists for the mode. No model, no mode or no such
// property gives false.
bool isInputTypeAvailable(int nBoardNo, int nChannelNo, const char* mode, const char* inputType) {
  auto documents = getBoardMgr().part<BoardDocuments>(nBoardNo);
  const std::shared_ptr<Prop::Board> model = documents ? documents->getPropBoard() : nullptr;
  const Prop::Property* property =
      model && mode ? model->findModeProperty(nChannelNo, Prop::kChannelAI, mode, "InputType") : nullptr;
  if (!property) return false;
  const std::uint32_t code = getAIPropertyCodeFromName(inputType, kInputTypeKind);
  for (const Prop::IDElement& element : property->values)
    if (element.value.asUInt() == code) return true;
  return false;
}

namespace {

// Answers the questions of prepareTestMap from the real boards. The map building sees just the
// TestMapSource interface, so it can also run on another source.
class BoardTestMapSource final : public TestMapSource {
 public:
  std::vector<std::int32_t> boards(int nBoardNo) override {
    std::vector<std::int32_t> list;
    expandBoardList(list, nBoardNo, 0);
    return list;
  }
  std::vector<std::int32_t> channels(int board, int nChannelNo) override {
    std::vector<std::int32_t> list;
    expandAIChannelList(list, board, nChannelNo);
    return list;
  }
  bool acquiring(int board) override { return g_boardProps[board].AcqRunning; }
  bool channelUsed(int board, int channel) override {
    // The index is tested first because the record table has a fixed number of channels; a channel
    // beyond it counts as not used.
    return channel < kAiChannelRecordCount && aiChannelRecord(board, channel).Used == 1;
  }
  bool sensorUnbalance(int board, int channel) override {
    return isChannelAIFeatureSupported(board, channel, "SensorUnbalance");
  }
  bool shortedCalibration(int board, int channel) override {
    return isInputTypeAvailable(board, channel, "Calibration", "Short");
  }
  BoardTestInfo boardInfo(int board) override {
    BoardTestInfo info;
    getBoardTestInfo(board, info);
    return info;
  }
  ChnProps settings(int board, int channel) override {
    ChnProps props;
    getChannelSettings(board, channel, props);
    return props;
  }
  int calibrationRanges(int board, int channel, std::vector<RANGEINFO>& ranges) override {
    return listCalibrationRanges(board, channel, ranges);
  }
  std::vector<RANGEINFO> sensorRanges(int board, int channel) override {
    std::vector<RANGEINFO> ranges;
    if (channel >= kAiChannelRecordCount) return ranges;
    // Works on a copy, as the two range calls below overwrite the record they are given and the
    // channel's live settings must stay as they are.
    BOARD_AI_CHANNEL_PROP copy = aiChannelRecord(board, channel);
    RANGEINFO info;
    if (getRangeInfo(board, channel, &copy, &info, kSensorBalance) == 0) ranges.push_back(info);
    // The order of the list is the order of the attempts: the present range first, then those from
    // GetMaxOffsetRange and GetMaxRange. pickNextTestCases stops a sensor channel at the first
    // success, so later ranges are a fallback.
    GetMaxOffsetRange(board, channel, &copy);
    if (getRangeInfo(board, channel, &copy, &info, kSensorBalance) == 0) ranges.push_back(info);
    GetMaxRange(board, channel, &copy);
    if (getRangeInfo(board, channel, &copy, &info, kSensorBalance) == 0) ranges.push_back(info);
    return ranges;
  }
  int highPassBounds(int board, int channel, float& lowest, float& highest) override {
    return GetHighestLowestHPF_Val(board, channel, &lowest, &highest);
  }
  void storedOffsets(int board, int channel, float rangeVolts, float& offset, float& offsetAC) override {
    GetSelfCalData(board, channel, rangeVolts, nullptr, &offset, &offsetAC);
  }
};

// Gives the fields that the cases of one range share. They start as pending, the state
// pickNextTestCases looks for, and with results that have no unit yet.
TestCase templateCase(const BalanceBoardEntry& board, int b, int c, const RANGEINFO& range, const ChnProps& props,
                      int eTestType) {
  TestCase test;
  test.BoardId = b;
  test.ChannelId = c;
  test.ChannelInfo.Range = range;
  test.ChannelInfo.ChnProps = props;
  test.BoardName = board.info.BoardName;
  test.SlotNo = board.info.SlotNo;
  test.BaseTemp = board.info.BaseTemp;
  test.ConTemp = board.info.ConTemp;
  test.ResultValues.fill(VALUEUNIT{0.0f, UNIT_NONE});
  test.eTestType = eTestType;
  test.Result = eTR_Pending;
  return test;
}

// Turns one range into the cases to measure on it. An amplifier balance gets an AC case, a DC case
// or both, depending on the high-pass bounds; a sensor balance gets one DC case with the channel's
// own settings.
BalanceRangeGroup makeGroup(const BalanceBoardEntry& board, int b, int c, const RANGEINFO& range, const ChnProps& props,
                            int eTestType, TestMapSource& source) {
  BalanceRangeGroup group;
  group.ChannelNo = c;
  group.BoardNo = b;
  TestCase test = templateCase(board, b, c, range, props, eTestType);
  // The stored offsets are keyed by the range value in volts, as the
  // calibration data writer stores them.
  float offset = 0.0f;
  float offsetAC = 0.0f;
  source.storedOffsets(b, c, range.RangeValue.Val, offset, offsetAC);
  TestCase dc = test;
  // Coupling 2 is the DC case and 1 the AC case: highPassText turns them into "0 Hz" and the
  // highest high-pass value. Each case carries the stored offset of its own coupling.
  dc.Coupling = 2;
  dc.StoredOffset = offset;
  if (eTestType == kAmplifierBalance) {
    // The amplifier check needs a shorted input. Where the channel cannot provide it, the group
    // holds one case marked invalid and is done from the start, so it shows in the results but is
    // not measured.
    if (!source.shortedCalibration(b, c)) {
      group.Done = true;
      test.Result = eTR_InvalidTest;
      group.testCases.push_back(test);
      return group;
    }
    group.range = range.sRange;
    test.ChannelInfo.ChnProps.InputType = "Short";
    // Set on both, because dc was copied from test before the input type was changed.
    dc.ChannelInfo.ChnProps.InputType = "Short";
    float lowest = 0.0f;
    float highest = 0.0f;
    if (source.highPassBounds(b, c, lowest, highest) == kWarningHighPassNotUsed) {
      group.testCases.push_back(dc);
      return group;
    }
    // With bounds 0 and 10 both cases are made, AC first; with 1 and 10 just the AC case; with 0
    // and 0 just the DC case. The bounds start at 0, so a query that fails without writing them
    // leads to the DC case.
    if (highest > 0.0f) {
      TestCase ac = test;
      ac.Coupling = 1;
      ac.StoredOffset = offsetAC;
      group.testCases.push_back(ac);
    }
    if (lowest == 0.0f) group.testCases.push_back(dc);
    return group;
  }
  group.testCases.push_back(dc);
  return group;
}

}  // namespace

TestMapSource& boardTestMapSource() {
  static BoardTestMapSource source;
  return source;
}

// Rebuilds the plan of the check as board, channel, range group and test case. Clearing the map
// destroys the old cases, and the averaging admins hold pointers to them, so this must not run
// while a round is being measured.
int prepareTestMap(BalanceCheckState& state, int nBoardNo, int nChannelNo, int eTestType, int nAveragingMs,
                   TestMapSource& source) {
  korva_trace::BalanceTestMapTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "prepareTestMap", nBoardNo, nChannelNo,
                                         eTestType);
  state.testMap.clear();
  state.eTestType = eTestType;
  state.averagingMs = nAveragingMs;
  for (std::int32_t b : source.boards(nBoardNo)) {
    BalanceBoardEntry board;
    board.info = source.boardInfo(b);
    const bool acquiring = source.acquiring(b);
    for (std::int32_t c : source.channels(b, nChannelNo)) {
      // On a board that already acquires, the check cannot switch channels on, so those not in use
      // are left out. On an idle board setupAcquisition activates them.
      if (acquiring && !source.channelUsed(b, c)) continue;
      if (eTestType == kSensorBalance && !source.sensorUnbalance(b, c)) continue;
      // Other test types need the shorted input too. They get no ranges below, so their channels
      // enter the map already done.
      if (eTestType != kAmplifierBalance && eTestType != kSensorBalance && !source.shortedCalibration(b, c)) continue;
      const ChnProps props = source.settings(b, c);
      std::vector<RANGEINFO> ranges;
      if (eTestType == kAmplifierBalance) {
        const int rc = source.calibrationRanges(b, c, ranges);
        // A channel whose ranges cannot be listed is dropped with a log entry and the others go
        // on, so one bad channel does not stop the check.
        if (rc != 0) {
          korva_trace::logResult(trace, rc);
          continue;
        }
      } else if (eTestType == kSensorBalance) {
        ranges = source.sensorRanges(b, c);
      }
      BalanceChannelEntry channel;
      channel.BoardNo = b;
      channel.Done = ranges.empty();
      for (const RANGEINFO& range : ranges)
        channel.rangeGroups.push_back(makeGroup(board, b, c, range, props, eTestType, source));
      board.channels.emplace(c, std::move(channel));
    }
    // Boards without a channel to test stay out of the map and are thus neither set up, armed nor
    // restored by performBalanceCheck.
    if (!board.channels.empty()) state.testMap.emplace(b, std::move(board));
  }
  return ERR_NONE;
}

int prepareTestMap(BalanceCheckState& state, int nBoardNo, int nChannelNo, int eTestType, int nAveragingMs) {
  return prepareTestMap(state, nBoardNo, nChannelNo, eTestType, nAveragingMs, boardTestMapSource());
}

// Chooses at most one case for each open channel, so that the channels of a board are measured
// side by side in one round. The cases are marked in progress here, and the pointers lead into the
// map, so they hold as long as its vectors are not changed.
std::vector<TestCase*> pickNextTestCases(BalanceBoardEntry& board) {
  std::vector<TestCase*> picked;
  for (auto& [index, channel] : board.channels) {
    if (channel.Done) continue;
    bool found = false;
    bool sensorDone = false;
    for (BalanceRangeGroup& group : channel.rangeGroups) {
      if (group.Done) continue;
      for (TestCase& test : group.testCases) {
        // Cases of other test types are passed over even when pending, so their groups end without
        // being measured.
        if (test.Result == eTR_Pending && (test.eTestType == kAmplifierBalance || test.eTestType == kSensorBalance)) {
          test.Result = eTR_InProgress;
          picked.push_back(&test);
          found = true;
          break;
        }
        // A success ends the whole sensor channel. With three ranges where the first fails and the
        // second succeeds, the third stays pending and is not picked.
        if (test.eTestType == kSensorBalance && test.Result == eTR_Success) {
          sensorDone = true;
          break;
        }
      }
      if (found) break;
      // Reached when the group has no pending case left or a sensor success was found. The flag
      // spares later rounds the search through it.
      group.Done = true;
      if (sensorDone) break;
    }
    // A channel that yields no case is finished. Once this holds for all channels the result is
    // empty, which setupNextTestCase passes on as the end of the board's part.
    if (!found) channel.Done = true;
  }
  return picked;
}

// Gives the text for "hpfilter_val": "0 Hz" for DC, the highest bound for AC, so 10 becomes "10
// Hz", and an empty text for other couplings. If the bounds cannot be read, AC falls back to "0
// Hz".
std::string highPassText(int coupling, int board, int channel) {
  if (coupling == 2) return "0 Hz";
  if (coupling != 1) return "";
  float lowest = 0.0f;
  float highest = 0.0f;
  if (GetHighestLowestHPF_Val(board, channel, &lowest, &highest) != 0) highest = 0.0f;
  return fmt::format("{:.9g} Hz", highest);
}

// Two percent of the range in volts: 10 V gives 0.2, 500 mV gives 0.01. A range that cannot be
// converted to volts gives 0.
float amplifierLimit(const VALUEUNIT& rangeValue) {
  const VALUEUNIT volts = convertValueUnit(rangeValue, kVolt);
  if (volts.Unit != kVolt) return 0.0f;
  return volts.Val * 0.02f;
}

namespace {

// Sends the set-up to the real board. The texts and the updates are separate calls, and
// setupNextTestCase depends on that: it writes the settings of all picked channels first and then
// updates the board once.
class BoardChannelSetupSink final : public ChannelSetupSink {
 public:
  int setText(const std::string& target, const std::string& item, const std::string& value) override {
    return InternalSetParamStruct_str(target, item, value);
  }
  int update(int board, std::uint32_t command, std::int32_t value) override {
    return InternalSetParam_i32(board, command, value, true);
  }
  std::string highPass(int coupling, int board, int channel) override { return highPassText(coupling, board, channel); }
};

}  // namespace

ChannelSetupSink& boardChannelSetupSink() {
  static BoardChannelSetupSink sink;
  return sink;
}

// Writes the settings of one case to its channel. A refused setting is logged and the rest are
// still written; the result is ERR_NONE in all cases, even for a null test, so callers learn
// nothing of a failure from it.
int setupChanelOffsetTest(TestCase* test, ChannelSetupSink& sink) {
  korva_trace::ChannelOffsetTestTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "setupChanelOffsetTest", test);
  if (!test) return ERR_NONE;
  const std::string target = channelTarget(test->BoardId, test->ChannelId);
  const ChnProps& props = test->ChannelInfo.ChnProps;
  auto set = [&](const char* item, const std::string& value, const std::string& message) {
    const int rc = korva_trace::logResult(trace, sink.setText(target, item, value));
    if (rc > 0) KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", message);
  };
  const std::string highPass = sink.highPass(test->Coupling, test->BoardId, test->ChannelId);
  if (test->eTestType == kAmplifierBalance) {
    set("Mode", "Calibration", "Failed to setup Mode to Calibration");
    set("InputType", props.InputType, "Failed to setup InputType to Short");
    set("iirfilter_val", "300 Hz", "Failed to setup IIR to 300 Hz");
    set("hpfilter_val", highPass, fmt::format("Failed to setup Filter:  std::string sFilter = '{}',", highPass));
  } else if (test->eTestType == kSensorBalance) {
    // The channel's own values from the snapshot are written back, so the sensor is measured under
    // the user's filters and mode. Pointers avoid copying the texts.
    const std::pair<const char*, const std::string*> own[] = {
        {"Mode", &props.Mode},
        {"InputType", &props.InputType},
        {"lpfilter_type", &props.lpfilter_type},
        {"lpfilter_order", &props.lpfilter_order},
        {"lpfilter_val", &props.lpfilter_val},
        {"hpfilter_type", &props.hpfilter_type},
        {"hpfilter_order", &props.hpfilter_order},
        {"hpfilter_val", &props.hpfilter_val},
    };
    for (const auto& [item, value] : own)
      set(item, *value, fmt::format("Failed to setup AIProp:  std::string ssErr = '{} with value {}',", item, *value));
  }
  const std::string& range = test->ChannelInfo.Range.sRange;
  set("range", range, fmt::format("Failed to setup Range: {}", range));
  set("Excitation", props.Excitation, fmt::format("Failed to setup Excitation: {}", props.Excitation));
  if (!props.BridgeRes.empty()) set("bridgeres", props.BridgeRes, "Failed to setup BridgeRes: " + props.BridgeRes);
  // The input offset is set to zero in the unit of the range, for example "0 V", because an offset
  // left by the user would shift the very value to be measured.
  if (test->eTestType == kAmplifierBalance || test->eTestType == kSensorBalance) {
    const char* unit = unitName(test->ChannelInfo.Range.RangeValue.Unit);
    const std::string offset = std::string("0 ") + (unit ? unit : "");
    set("inputoffset", offset, fmt::format("Failed to setup InputOffset:  std::string sText = '{}',", offset));
  }
  // The limit is worked out here, from the range value, for the amplifier balance alone; a sensor
  // case keeps the limit it had.
  if (test->eTestType == kAmplifierBalance) test->Limit = amplifierLimit(test->ChannelInfo.Range.RangeValue);
  return ERR_NONE;
}

int setupChanelOffsetTest(TestCase* test) { return setupChanelOffsetTest(test, boardChannelSetupSink()); }

// Picks the cases of the next round, ties each to its averaging admin and sends the settings to
// the board. An empty vec_chnname on return tells BalanceAIProcessingFunc that the board has
// nothing left to measure.
int setupNextTestCase(background::AvgDataAcq_tag* pAvgAcqData, std::vector<std::string>& vec_chnname,
                      BalanceCheckState& state, ChannelSetupSink& sink) {
  korva_trace::BalanceNextTestTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "setupNextTestCase", pAvgAcqData,
                                          vec_chnname);
  if (!pAvgAcqData) return ERR_PARAM_INVALID;
  vec_chnname.clear();
  // A board that is not in the map is treated like one whose cases are all finished.
  auto board = state.testMap.find(pAvgAcqData->board);
  std::vector<TestCase*> picked;
  if (board != state.testMap.end()) picked = pickNextTestCases(board->second);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "setupNextOffsetTest;  bool bChannelFound = {},",
                  picked.empty() ? "false" : "true");
  for (TestCase* test : picked) {
    const std::string name = fmt::format("AI{}", test->ChannelId);
    background::AvgAdmin* admin = nullptr;
    // A channel without an admin has no averager to collect its samples, so it is not set up and
    // its name is not reported.
    if (!pAvgAcqData->findAdmin(&admin, name)) continue;
    admin->board = pAvgAcqData->board;
    admin->channel = test->ChannelId;
    // The averager and the overload flag still hold the previous round; without the reset its
    // samples and its overload would count for the new case.
    if (admin->averager) admin->averager->reset();
    admin->overload = false;
    // This link lets the evaluation find the case that the averaged samples belong to.
    admin->testCase = test;
    vec_chnname.push_back(name);
    if (test->eTestType == kAmplifierBalance || test->eTestType == kSensorBalance)
      setupChanelOffsetTest(test, sink);
    else
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Failed to Setup Channel for Test  int nChnId = {},", test->ChannelId);
  }
  if (picked.empty()) return ERR_NONE;
  const int board_ = pAvgAcqData->board;
  // The texts set so far reach the hardware with this one update for the whole board, which is why
  // it stands after the loop.
  const int ai = korva_trace::logResult(trace, sink.update(board_, CMD_UPDATE_PARAM_AI, 100000));
  if (ai > 0) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Updating AI params - Hardware on Board failed  int nBrdId = {},",
                    board_);
    // The channels are not in the state their cases need: nothing this
    // round measures belongs to them.
    for (TestCase* test : picked) test->Result = eTR_SetupError;
  }
  // Unlike the update above, a failure here is just logged and the cases stay in progress.
  const int aref = korva_trace::logResult(trace, sink.update(board_, CMD_UPDATE_PARAM_AREF, 0));
  if (aref > 0)
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Updating ARef - Hardware on Board failed  int nBrdId = {},", board_);
  return ERR_NONE;
}

// Runs the same step on the state of the current check and the real boards.
int setupNextTestCase(background::AvgDataAcq_tag* pAvgAcqData, std::vector<std::string>& vec_chnname) {
  return setupNextTestCase(pAvgAcqData, vec_chnname, balanceCheckState(), boardChannelSetupSink());
}

}  // namespace balance
