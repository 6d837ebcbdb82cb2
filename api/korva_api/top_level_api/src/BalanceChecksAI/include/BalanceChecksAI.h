// The AI balance checks: the test map a check works through, the
// evaluation of each averaging round, the check documents a board's part in
// a check leaves in the board's result store, and the result document the
// "amplifieroffset" and "sensoroffset" items return.
//
// Test type 3 measures the amplifier with its input shorted in the
// calibration mode, test type 4 the connected sensor with the channel's own
// settings. Everything here runs under the API lock; the test map has no
// lock of its own.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ValueUnit.h"

namespace background {
struct AvgDataAcq_tag;
}
struct BoardConfigEntry;

namespace balance {

inline constexpr int kAmplifierBalance = 3;
inline constexpr int kSensorBalance = 4;

// The result of one test case.
enum eTestResult : std::uint32_t {
  eTR_Empty = 0,
  eTR_Pending = 1,
  eTR_InProgress = 2,
  eTR_Overload = 3,
  eTR_NotPerformed = 4,
  eTR_InvalidTest = 5,
  eTR_Success = 6,
  eTR_Failure = 7,
  eTR_MeasError = 8,
  eTR_HardwareError = 9,
  eTR_SetupError = 10,
};

// One range as shown ("10 V"), its value as text and as value with unit.
struct RANGEINFO {
  std::string sRange;
  std::string sRangeValue;
  VALUEUNIT RangeValue{0.0f, UNIT_NONE};
  bool NoGain = true;
  bool OffsetTest = true;
};

// A channel's settings as its string getters return them; a field never
// read stays empty.
struct ChnProps {
  std::string Mode;
  std::string InputType;
  std::string Excitation;
  std::string BridgeRes;
  std::string lpfilter_type;
  std::string lpfilter_order;
  std::string lpfilter_val;
  std::string hpfilter_type;
  std::string hpfilter_order;
  std::string hpfilter_val;
};

struct ChannelInfo {
  RANGEINFO Range;
  balance::ChnProps ChnProps;
};

inline constexpr int kResultValues = 15;

// One measurement of one channel.
struct TestCase {
  std::int32_t BoardId = 0;
  std::int32_t ChannelId = 0;
  balance::ChannelInfo ChannelInfo;
  std::string BoardName;
  std::string SlotNo;
  float BaseTemp = 0.0f;
  float ConTemp = 0.0f;
  std::array<VALUEUNIT, kResultValues> ResultValues{};
  std::int32_t eTestType = 0;
  std::int32_t Coupling = 0;  // 1 high-pass (AC), 2 DC
  float Offset = 0.0f;        // the measured offset, in the range's unit
  float StoredOffset = 0.0f;
  float Factor = 1.0f;
  float Limit = 0.0f;  // volts
  std::uint32_t Result = eTR_Pending;
};

// The test cases of one range of one channel.
struct BalanceRangeGroup {
  bool Done = false;
  std::int32_t ChannelNo = 0;
  std::int32_t BoardNo = 0;
  std::string range;  // the range text in the amplifier test, else empty
  std::vector<TestCase> testCases;
};

struct BalanceChannelEntry {
  bool Done = false;
  std::int32_t BoardNo = 0;
  std::vector<BalanceRangeGroup> rangeGroups;
};

// What a check records of its board; a temperature that could not be read
// is NaN, never 0.
struct BoardTestInfo {
  std::string BoardName;
  std::string SlotNo;
  float BaseTemp = 0.0f;
  float ConTemp = 0.0f;
};

struct BalanceBoardEntry {
  bool flag = false;
  BoardTestInfo info;
  std::map<std::int32_t, BalanceChannelEntry> channels;  // by ascending channel
};

// The state of the last started check, kept until the next one starts so
// that its results stay readable.
struct BalanceCheckState {
  std::int32_t eTestType = 0;
  std::int32_t averagingMs = 0;
  std::map<std::int32_t, BalanceBoardEntry> testMap;  // by ascending board
};

// The process-wide state.
BalanceCheckState& balanceCheckState();

// The short text of a result code ("True", "NA", "OverLimit", ...) or, with
// asName, its enumerator name; empty for a code without row (2 and 3).
const char* TestResultAsString(std::uint32_t eTestResult, bool asName);

// Evaluates the round just averaged: every averaging entry of the record
// whose test case is pending, in progress, overloaded or failed gets its
// offset and result. An amplifier case passes when its limit lies strictly
// above the offset's magnitude; a NaN offset (nothing averaged) fails with
// eTR_MeasError. Always 0.
int ProcessBalanceResults(background::AvgDataAcq_tag* record);

// Test-map queries.
BalanceBoardEntry* findBoardTestEntry(int nBoardNo);
bool hasPendingTestCase(int nBoardNo);
bool hasPendingTestCase(const BalanceCheckState& state, int nBoardNo);

// The per-channel count of test cases still to measure on one board of the
// map (channels counting nothing are left out), and the largest count over
// the whole map.
void getRemainingTestCasesPerChannel(const BalanceCheckState& state, int nBoardNo, std::map<std::int32_t, int>& counts);
int countRemainingTestCases(const BalanceCheckState& state);
int countRemainingTestCases();

// The element writers of a channel's check document. The amplifier writer
// answers 0 passed, 1 failed (a case neither 5 nor 6), 2 nothing measured;
// the sensor writer true when its deciding case succeeded.
int writeAmplifierBalance(pugi::xml_node check, const BalanceChannelEntry& channel);
bool writeSensorBalance(pugi::xml_node check, const BalanceChannelEntry& channel);

// Builds a channel's "Check" document from the map into `document`:
// 120012 when the channel has no entry, 256 without board entry.
int buildCheckDocument(const BalanceCheckState& state, int nBoardNo, int nChannelNo, pugi::xml_document& document);
// Builds the document and stores it in the board's result slot of the
// state's test type.
int writeCheckDocument(int nBoardNo, int nChannelNo);
// writeCheckDocument for the selected channels of one board of the map
// (256 when the board is not in it), and for the selected boards of the map.
int writeBoardBalanceResults(int nBoardNo, int nChannelNo);
int writeBalanceResults(int nBoardNo, int nChannelNo);

// Empties the stored documents of the selected boards and channels for the
// test type (3 amplifier slots, 4 sensor slots, others nothing).
void clearBalanceResults(int nBoardNo, int nChannelNo, int eTestType);

// The board verdict of a result table from the "Passed" texts of its copied
// documents: "False" if any failed, else "True" if any passed, else "NA";
// without documents "NA" for an empty channel selection, else "False".
const char* boardVerdict(const std::vector<std::string>& passed, bool channelsSelected);

// The result document: while the map holds test cases to measure, the
// progress form (root alone with "TestCount" and "EstDuration"), else the
// table of the selected boards' stored documents. The root is
// "AmplifierOffset" for type 3, "SensorOffset" otherwise. 100010 without
// document, sval then unchanged.
int getBalanceCheckResults(int BoardNo, int ChannelNo, int eTestType, std::string& sval);
// The progress form of the state, or an empty document when nothing is left.
bool buildProgressDocument(const BalanceCheckState& state, int eTestType, pugi::xml_document& document);

}  // namespace balance

// ---- The test map and the set-up of each round ----

struct BOARD_AI_CHANNEL_PROP;
namespace Prop {
class Property;
}

namespace balance {

// The calibration ranges of a "range" property: one RANGEINFO per allowed
// value in document order, its value in volts. 100010 without "Unit".
int rangesFromProperty(const Prop::Property& range, std::vector<RANGEINFO>& ranges);
// The same for the channel's "range" in the mode "Calibration"; an empty
// list (0) when the mode has none.
int listCalibrationRanges(int nBoardNo, int nChannelNo, std::vector<RANGEINFO>& ranges);

// The range text of a sensor test case from an AI channel record: "5 V"
// for -5..5 V, "0 V..5 V", "-5 V..0 V"; the range value takes the record's
// unit. 100010 without pRangeInfo.
int getRangeInfo(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP* Prop, RANGEINFO* pRangeInfo, int eTestType);
// The value of the channel's base-calibration hardware range; 100010 when
// there is none (Value 0) or the lookup fails (Value unchanged).
int getHWRangeBoundary(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP* Prop, float* Value);

// A temperature text that is exactly one number gives it; anything else
// NaN, so that it is neither written as a measured value nor stored.
float temperatureFromText(const std::string& text);
// "BoardName", "SlotNo", "BaseTemp", "ConTemp" of "BoardId{n}"; a field whose
// read fails keeps its value (a temperature becomes NaN). The result of the
// "ConTemp" read.
int getBoardTestInfo(int nBoardNo, BoardTestInfo& info);
// The channel's current settings; "PARAM_NOT_USED" bridge resistance is kept
// empty.
void getChannelSettings(int nBoardNo, int nChannelNo, ChnProps& props);
// Whether the mode's "InputType" offers inputType.
bool isInputTypeAvailable(int nBoardNo, int nChannelNo, const char* mode, const char* inputType);

// Where the map builder asks the board: the seams of its tests.
struct TestMapSource {
  virtual ~TestMapSource() = default;
  virtual std::vector<std::int32_t> boards(int nBoardNo) = 0;
  virtual std::vector<std::int32_t> channels(int board, int nChannelNo) = 0;
  virtual bool acquiring(int board) = 0;
  virtual bool channelUsed(int board, int channel) = 0;
  virtual bool sensorUnbalance(int board, int channel) = 0;
  virtual bool shortedCalibration(int board, int channel) = 0;
  virtual BoardTestInfo boardInfo(int board) = 0;
  virtual ChnProps settings(int board, int channel) = 0;
  virtual int calibrationRanges(int board, int channel, std::vector<RANGEINFO>& ranges) = 0;
  // The three sensor ranges: as set, the largest offset range, the largest
  // range; those that answer.
  virtual std::vector<RANGEINFO> sensorRanges(int board, int channel) = 0;
  // GetHighestLowestHPF_Val's result with the two values.
  virtual int highPassBounds(int board, int channel, float& lowest, float& highest) = 0;
  // The stored self-calibration offsets ("Offset", "OffsetAC") of a range.
  virtual void storedOffsets(int board, int channel, float rangeVolts, float& offset, float& offsetAC) = 0;
};
// The source over the board manager.
TestMapSource& boardTestMapSource();

// Rebuilds the state's test map for the boards and channels addressed.
// Always 0.
int prepareTestMap(BalanceCheckState& state, int nBoardNo, int nChannelNo, int eTestType, int nAveragingMs);
int prepareTestMap(BalanceCheckState& state, int nBoardNo, int nChannelNo, int eTestType, int nAveragingMs,
                   TestMapSource& source);

// Picks the next test case of every unfinished channel of the board entry
// (marking finished groups and channels), in channel order, moved to
// eTR_InProgress.
std::vector<TestCase*> pickNextTestCases(BalanceBoardEntry& board);

// The high-pass value of a test case's coupling: AC the highest
// calibration-mode value ("0.5 Hz"; "0 Hz" when the lookup fails), DC "0 Hz",
// else empty.
std::string highPassText(int coupling, int board, int channel);
// The amplifier limit: 2 % of the range value in volts (0 for a range that
// is no voltage).
float amplifierLimit(const VALUEUNIT& rangeValue);

// Where the set-up applies its settings: the seams of its tests.
struct ChannelSetupSink {
  virtual ~ChannelSetupSink() = default;
  virtual int setText(const std::string& target, const std::string& item, const std::string& value) = 0;
  virtual int update(int board, std::uint32_t command, std::int32_t value) = 0;
  virtual std::string highPass(int coupling, int board, int channel) = 0;
};
ChannelSetupSink& boardChannelSetupSink();

// Puts the test case's channel into the state its test case needs. Always 0.
int setupChanelOffsetTest(TestCase* test);
int setupChanelOffsetTest(TestCase* test, ChannelSetupSink& sink);

// Picks the board's next test cases, arms their averaging entries, sets the
// channels up and applies the settings; vec_chnname gets the names of the
// channels that measure now. A failing AI update marks the round's cases
// eTR_SetupError: what they would measure is not the shorted input. 100007
// without record.
int setupNextTestCase(background::AvgDataAcq_tag* pAvgAcqData, std::vector<std::string>& vec_chnname);
int setupNextTestCase(background::AvgDataAcq_tag* pAvgAcqData, std::vector<std::string>& vec_chnname,
                      BalanceCheckState& state, ChannelSetupSink& sink);

}  // namespace balance

// ---- The self-calibration offsets of an amplifier check ----

namespace balance {

// Where the offsets go: the seams of their tests.
struct CalibrationDataSink {
  virtual ~CalibrationDataSink() = default;
  // SetSelfCalData without gain; a null offset is left as it is.
  virtual int setOffsets(int board, int channel, float range, const float* offset, const float* offsetAC) = 0;
  // The temperatures and the current date and time of the record; a null
  // temperature keeps the one the record holds.
  virtual int setAdminData(int board, const std::string* baseTemp, const std::string* conTemp) = 0;
  // The self-calibration data into the base EEPROM.
  virtual int writeEeprom(int board) = 0;
};
CalibrationDataSink& boardCalibrationDataSink();

// The temperature text of the self-calibration record: nine significant
// digits and "degC" (35.5 "35.5degC", 35.2f "35.2000008degC"); none for a
// temperature that is no number.
std::optional<std::string> calibrationTemperatureText(float value);

// An amplifier check sets the offsets of every range group of the map to
// 0 before it measures. Always 0.
int clearOffsetData(BalanceCheckState& state, CalibrationDataSink& sink);
// The offsets a board's part in an amplifier check measured: a case that
// succeeded with a number writes its offset, any other measured case puts
// the old one back; cases of invalid tests write nothing. With at least one
// success the temperatures and time are recorded and the EEPROM written
// (its result); otherwise the last offset write's result. 0 for a sensor
// check; 100008 for a board outside the map.
int storeCalibrationData(int nBoardNo, const BalanceCheckState& state, CalibrationDataSink& sink);
int storeCalibrationData(int nBoardNo);

}  // namespace balance

// ---- The run of a check ----

namespace balance {

// The callbacks of the board's background-measurement block.
using AcquisitionCallback = std::int32_t (*)(std::uint64_t scans, void* pDataAcq);
using ErrorCallback = void (*)(void* data, std::int32_t board, std::int32_t code);

// The channels of the board whose "Used" reads "True": their indices and
// names ("AI3"). Always 0.
int GetUsedChannelList(int nBoardNo, std::vector<int>& vChannelNo, std::vector<std::string>& vChannelName);
// Fresh averagers and states for the named channels, with the scan layout
// of ring 0 (the scan size raised to a multiple of 4); `started` records
// whether the check starts the board. 100010 for lists of different
// length or without record.
int SetupAvgAcqAdminData(int nBoardNo, const std::vector<std::string>& vChannelName, const std::vector<int>& vChannels,
                         bool started, background::AvgDataAcq_tag* pAvgDataAcq);
// The scans one averaging time takes at the rate, in 64 bits.
std::int64_t averagingScans(int rate, int averagingMs);
// The completion callback: evaluates the round just measured
// (nSamplesProcessed > 0), sets the next round up and re-arms the board, or
// finalises the board's part in the check.
std::int32_t BalanceAIProcessingFunc(void* context, std::int32_t nSamplesProcessed, void* pDataAcq,
                                     AcquisitionCallback fAcquisition, ErrorCallback fError, void* data);
// The error callback: the board ends with its linked boards.
void AbnormalBackgroundTermination(void* data, std::int32_t nBoardNo, std::int32_t code);
// Ends a board's part in the check: linked boards (with bTerminateLinked)
// stopped, stored and restored, then the board itself stopped when the
// check started it, its offsets and documents stored and its
// configuration restored.
void terminateBoard(int nBoardId, bool bTerminateLinked);

// The configurations the running check found on its boards, by board.
std::map<int, BoardConfigEntry>& balanceConfigStore();

// Arms the board for the check: fresh averaging records for the named
// channels (SetupAvgAcqAdminData), then the first round through the
// processing callback. A board whose records cannot be set up ends its
// picked cases eTR_SetupError and is finalised.
void armBoard(int nBoardNo, const std::vector<std::string>& vChannelName, const std::vector<int>& vChannels,
              bool started);

// Resets the board and sets it up for the check (slave, internal clock and
// trigger, 30000 Hz, one averaging time per block, 50 blocks). 256 outside
// 0..128, 514 for a board already acquiring.
int setupAcquisition(int nBoardNo, int nAveragingMs);
// Starts a check of test type 3 or 4 on one board (or 100010 for all) and
// one channel (or 100000/100001); with no board acquiring it runs to the
// end on this thread. 514 while a board is armed; 771 for an averaging
// time of no scan or whose block the ring cannot hold.
int performBalanceCheck(int nBoardNo, int nChannelNo, int nAveragingMs, int eTestType);
int performAmplifierBalanceCheck(int nBoardNo, int nChannelNo, int nAveragingMs);
int performSensorBalanceCheck(int nBoardNo, int nChannelNo, int nAveragingMs);
// Ends every board's part in the check (boards without linked boards
// first). Always 0.
int cancelBalanceCheck();

}  // namespace balance
