// The bridge mode checks: each measures a board's AI channels with their
// present range, filters and excitation against the board's own test
// definition. The mode check, the completion-voltage and the
// line-resistance measurement are one executor that differs only in the
// definition element it reads and the result store it fills.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "SavedBoardConfigs.h"
#include "SelfMeasExecutor.h"
#include "SelfTestAI.h"

struct ChannelResultStore;
class BoardFacetAccess;

class ModeChecksAI : public SelfMeasExecutor<ModeChecksAITestTest> {
 public:
  ModeChecksAI() : ModeChecksAI("ModeCheck") {}
  ~ModeChecksAI() override = default;

  ModeChecksAITestList& getTestList() override { return testList; }

  // One run at a time, system-wide: 514 while any board has a background
  // measurement registered (nothing changed); the test map's code when it
  // fails; 100010 when the run broke off midway (its open cases
  // SetupError, its boards restored and published); else 0: at once when
  // a host's acquiring board with cases drains the run, after the drain
  // otherwise.
  int performModeChecks(int nBoardNo, int nChannelNo);
  // The board's AI channel documents into this class's store. 0.
  int storeBoardResults(int board);
  // A completion-voltage case first reads its channel's "BridgeRes" (a
  // failure or a text that is no number ends it SetupError), then the
  // template's run-time data. The template's result.
  int RetrieveDynamicTestcaseData(std::vector<ModeChecksAITestTest*>& tests) override;
  int SetupImplicitAcqProps(ModeChecksAITestList& list, int boardno) override {
    return SelfMeasExecutor<ModeChecksAITestTest>::SetupImplicitAcqProps(list, boardno);
  }
  virtual std::string getTestDefinitionXPath() const { return "Variable/ModeCheck[@Target='AI']"; }
  virtual ChannelResultStore& getResultStore(BoardFacetAccess& board) const;

  // The run context; every insertion keeps an entry already there.
  // The board temperatures of every board of the board number, the
  // results merged.
  int getBoardTemperatures(int nBoardNo);
  // Both temperature readings numbers 10 degrees or more apart.
  bool checkAiTestLimitUpdate(int board);
  // The channel's "Excitation" text, and the unit of the check points it
  // rules out: "V" for a current excitation, else "mA". The read's code.
  int getExcitationMode(int board, int channel);
  // The channel's "range" text. The read's code.
  int getAdjustedRange(int board, int channel);
  // The stored text; "False" for a board outside the run.
  std::string readBaseTemp(int board) const { return readTemperature(board, "_BaseTemp"); }
  std::string readConTemp(int board) const { return readTemperature(board, "_ConTemp"); }

  // The test cases of every stored board's definition for the channels of
  // the channel number (those in use on an acquiring board), each channel's
  // check points adapted to its present excitation and range; a channel
  // whose settings or hardware range cannot be read gets none. A board
  // whose temperature has drifted gets every limit doubled. 0.
  int prepareTestMap(ModeChecksAITestList& list, int boardNo, int channelNo);
  // The channel's filter, excitation and bridge-resistance items as rules
  // of each of its test cases; a case whose read failed ends SetupError.
  // The reads' results merged.
  int addTestRulesInherent(ModeChecksAITestList& list, int board, int channel);

  // Each averaged channel of the board's step to the first Running case
  // of the channel (an averager without samples ends it SetupError), an
  // Offset's and a completion voltage's result handed on. 0.
  int ProcessingUpdateResults(background::AvgDataAcq_tag& record);
  // The board's pending "Calc" test cases, one after another; the result
  // of the last one handled, 0 without any.
  int performcalctests(int boardno);
  // The calculation values the board offers for the channel. 0.
  virtual int getCalcValues(int board, int channel, CalcValues& values);
  // A finished Offset's raw value to the pending Gain cases of its
  // channel and set value.
  void passOffsetToGainTests(const ModeChecksAITestTest& offset);
  // A finished completion voltage over the bridge resistance, as current,
  // to the pending LineResistance cases of its channel.
  void passCurrentToLineResistanceTests(const ModeChecksAITestTest& completion);

  ModeChecksAITestList testList;
  _mBoardConfig storedConfigs;
  std::map<std::string, std::string> temperatures;
  std::map<std::string, std::string> channelExcitations;
  std::map<std::string, std::string> channelRanges;
  std::map<std::string, std::string> excitationUnits;
  float tempDiffThreshold = 10.0f;

 protected:
  explicit ModeChecksAI(std::string listName) : testList(std::move(listName)) {}

 private:
  std::string readTemperature(int board, const char* suffix) const;
};

class CompletionVoltageMeasurement : public ModeChecksAI {
 public:
  CompletionVoltageMeasurement() : ModeChecksAI("CompletionVoltageMeasurement") {}
  std::string getTestDefinitionXPath() const override { return "Variable/CompletionVoltageMeasurement[@Target='AI']"; }
  ChannelResultStore& getResultStore(BoardFacetAccess& board) const override;
};

class LineResistanceMeasurement : public ModeChecksAI {
 public:
  LineResistanceMeasurement() : ModeChecksAI("LineResistanceMeasurement") {}
  std::string getTestDefinitionXPath() const override { return "Variable/LineResistanceMeasurement[@Target='AI']"; }
  ChannelResultStore& getResultStore(BoardFacetAccess& board) const override;
};

// The step function of a registered board (reason 1 after a completed
// average, -1 to start it): the next "Meas" step armed, or the board
// finished, stopped when the run started it, restored and published.
// 310003 without an executor (`context`).
std::int32_t ModeChecksProcessingFunc(void* context, std::int32_t reason, void* pDataAcq,
                                      std::int32_t (*fAcquisition)(std::uint64_t, void*),
                                      void (*fError)(void*, std::int32_t, std::int32_t), void* data);

namespace mode_checks {
// A failed or stopped background acquisition of the board: the boards it
// drains are stopped (each ending through this again), the board restored
// and published; `data` is the executor.
void AbnormalBackgroundTermination(void* data, std::int32_t board, std::int32_t code);
}  // namespace mode_checks

// The ring settings of each host-acquiring board with a scan layout,
// recorded in the list; throws on a sample rate that is no number. 0.
int setupAvgAdminAppBoards(ModeChecksAITestList& testlist, const std::vector<int>& appboards_vec);

// The result properties of the three classes: a board element per board of
// the number with copies of the stored documents of the channel number, or
// while a run acquires the remaining duration. 0, or 100010 without a
// document; throws without the executor.
int GetModeCheckResult(int BoardNo, int ChannelNo, std::string& sval);
int GetCompletionVoltageMeasurementResult(int BoardNo, int ChannelNo, std::string& sval);
int GetLineResistaneMeasurementResult(int BoardNo, int ChannelNo, std::string& sval);
std::shared_ptr<pugi::xml_document> buildModeCheckResultXML(const ModeChecksAI& executor, const char* rootName,
                                                            int board, int channel);
int appendModeCheckBoardXML(const ModeChecksAI& executor, pugi::xml_node parent, int board, int channel);
// A "Passed" text read on its prefix, ignoring case: 0 "true", 1 "false"
// (and any other text), 2 "NA".
int readPassedVerdict(const pugi::xml_node& element);
// No case of the boards of the number is unfinished (state 3 or below).
bool allTestsFinished(const ModeChecksAI& executor, int board);
// The PreTime and MeasTime of the unfinished cases of the boards, added up.
VALUEUNIT estimateRemainingDuration(const ModeChecksAI& executor, int board);

// A Calc case's gain error from two named values of its set value's row:
// (1 + first / 100) x (1 + second / 100) - 1, in "%"; a case whose row is
// missing ends "False" (11), one whose values are missing "NA" (5). 0.
int evaluateModeCheckCalcTest(ModeChecksAITestTest& test, const CalcValues& values);

// One channel's result document: a group per distinct set value of the
// ADC family (Gain, Offset) and of the excitation family (the excitation,
// completion-voltage and line-resistance cases), the completion-voltage
// and line-resistance cases grouped apart from the excitation ones. The
// unfinished cases end SetupError. Empty only when the root cannot be
// made.
std::shared_ptr<pugi::xml_document> buildModeCheckChannelXML(int board, int channel,
                                                             const std::vector<ModeChecksAITestTest*>& tests,
                                                             const std::string& baseTemp, const std::string& conTemp);

// The three executors of the driver's self-test singleton; null outside
// its life.
struct ModeCheckExecutors {
  std::shared_ptr<ModeChecksAI> modeCheck;
  std::shared_ptr<CompletionVoltageMeasurement> completionVoltage;
  std::shared_ptr<LineResistanceMeasurement> lineResistance;
};
const ModeCheckExecutors& modeCheckExecutors();
void createModeCheckExecutors();
void releaseModeCheckExecutors();
