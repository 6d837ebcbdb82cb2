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
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ValueUnit.h"

namespace background {
struct AvgDataAcq_tag;
}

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
