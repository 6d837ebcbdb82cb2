// The AI hardware checks: "hardwarecheck" measures every addressed channel
// against its board's test definition of the chosen test map,
// "hardwarecheckrange" each channel only in the range it is set to. Both
// store the boards' configurations, read the board temperatures, build the
// test list, prepare and start the idle boards and let the background
// averaging feed the test cases; each board's end restores it and stores
// one result document per AI channel.
//
// Everything runs under the API lock: the start in its exported call, the
// block processing inside the free-samples command of the board that drives
// the measurement.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "SavedBoardConfigs.h"
#include "SelfMeasExecutor.h"

namespace background {
struct AvgDataAcq_tag;
}
class IfSelfTestAI;

// Which result store a board's documents go to; the block processing's
// context carries it, so one callback serves both checks.
enum class AICheckStore { Channel, Range };

// The named calculation values of a channel, in percent.
using CalcValues = std::map<std::string, double>;

class SelfTestAI : public SelfMeasExecutor<HWChecksAITestTest> {
 public:
  HWChecksAITestList& getTestList() override { return testList; }
  int SetupImplicitAcqProps(HWChecksAITestList& list, int boardno) override {
    return SelfMeasExecutor<HWChecksAITestTest>::SetupImplicitAcqProps(list, boardno);
  }

  // testMapType: channel check 1 "StandardTest", 2 "FactoryTest", 3
  // "ExcitationTest", 4 "HSMULTI_IEPE_Test"; range check 1 "Standard", 2
  // "FactoryTest". 514 when an addressed board has a background
  // measurement registered, 100003 while one of its test cases is
  // unfinished (nothing changed for either); 100010 when the run failed
  // midway (its boards restored, its open cases SetupError); else 0.
  int performHWCheckAI(int boardNo, int channelNo, int testMapType);
  int performHWCheckRangeAI(int boardNo, int channelNo, int testMapType);

  int prepareTestMap(HWChecksAITestList& list, int boardNo, int channelNo, int testMapType);
  int prepareTestMapForRange(HWChecksAITestList& list, int boardNo, int channelNo, int testMapType);

  // The "BaseTemp", "ConTemp" and calibration temperature of the boards;
  // the results merged.
  int getBoardTemperatures(int board);
  // The limits are relaxed when both readings are numbers 10 degrees or
  // more apart; an unreadable one says nothing about the board's drift.
  bool checkAiTestLimitUpdate(int board) const;
  std::string readBaseTemp(int board) const { return readTemperature(board, "BaseTemp"); }
  std::string readConTemp(int board) const { return readTemperature(board, "ConTemp"); }
  std::string readCalTemp(int board) const { return readTemperature(board, "CalTemp"); }
  void storeTemperature(int board, const std::string& name, const std::string& value);

  // The documents of every AI channel of the board (channels 0..31 kept).
  int storeChannelCheckResults(int board, int errorValue);
  int storeRangeCheckResults(int board, int errorValue = 0);
  int storeResults(int board, AICheckStore store, int errorValue);

  // The board's pending "Calc" test cases, one after another; the result
  // of the last one handled.
  int performcalctests(int boardno);
  // The calculation values the board offers for the channel. 0.
  virtual int getCalcValues(int board, int channel, CalcValues& values);

  HWChecksAITestList testList;
  _mBoardConfig storedConfigs;
  std::map<std::string, std::string> temperatures;
  // The check that built the test list.
  AICheckStore lastRunStore = AICheckStore::Channel;

 private:
  int performCheck(int boardNo, int channelNo, int testMapType, AICheckStore store);
  std::string readTemperature(int board, const char* name) const;
  // The run's open cases of the boards end SetupError with the code, the
  // boards' measurements end, their results are stored and their
  // configurations restored.
  void abandonRun(const std::vector<int>& boards, AICheckStore store, int code);
};

// The calculated gain error of a Calc case from two named values:
// (1 + first / 100) x (1 + second / 100) - 1 of its set value's row, in
// "%"; a case whose row or values are missing ends "NA" (5) or "False"
// (11). 0.
int evaluateCalcTest(SelfMeasTestTest& test, const CalcValues& values);

// Ends the unfinished cases SetupError with errorValue; the highest state
// of all of them (kStateNone without any).
int finishOpenTests(const std::vector<HWChecksAITestTest*>& tests, int errorValue);
// A result document's "Check" element for AI<channel> with its date, time
// and the two temperature texts.
pugi::xml_node appendCheckElement(pugi::xml_document& document, int channel, const char* type, const char* test,
                                  const std::string& passed, const std::string& baseTemp, const std::string& conTemp);

// One channel's result document; its unfinished test cases end SetupError
// with errorValue. Empty on failure.
std::shared_ptr<pugi::xml_document> buildAICheckResultXML(int board, int channel, int errorValue,
                                                          const std::vector<HWChecksAITestTest*>& tests,
                                                          const std::string& baseTemp, const std::string& conTemp);

// The executor of the driver's self-test singleton, or null outside its
// life.
std::shared_ptr<SelfTestAI> selfTestAIInstance();
int createSelfTestAISingleton();
int releaseSelfTestAISingleton();
// The AI channel items' executors of the singleton; null while it does not
// exist. 0.
int selfTestAIExecutors(std::shared_ptr<IfSelfTestAI>& executors);

// The board that drains a synchronous run: the first idle board with test
// cases, the other idle boards its slaves. -1 (no slaves) when no idle
// board has test cases.
int chooseDrainingMaster(const std::vector<int>& idle, const std::vector<int>& withTests, std::vector<int>& slaves);

// The block processing of both checks (reason 1 after a completed average,
// -1 to start a board); context points at the board's AICheckStore.
std::int32_t HWTestAIProcessingFunc(void* context, std::int32_t nSamples, void* pDataAcq,
                                    std::int32_t (*fAcquisition)(std::uint64_t, void*),
                                    void (*fError)(void*, std::int32_t, std::int32_t), void* data);
// The range check's start of a board.
std::int32_t HWTestAIRangeProcessingFunc(std::int32_t nSamples, void* pDataAcq, int,
                                         std::int32_t (*fAcquisition)(std::uint64_t, void*),
                                         void (*fError)(void*, std::int32_t, std::int32_t));
// An acquisition error or stop ends the board's measurement and those of
// the boards it drains; data points at the board's AICheckStore.
void AbnormalBackgroundTermination(void* data, std::int32_t board, std::int32_t code);
