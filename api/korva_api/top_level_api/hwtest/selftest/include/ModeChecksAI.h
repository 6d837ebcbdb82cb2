// The bridge mode checks: each measures a board's AI channels with their
// present range, filters and excitation against the board's own test
// definition. The mode check, the completion-voltage and the
// line-resistance measurement are one executor that differs only in the
// definition element it reads and the result store it fills.
#pragma once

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
