// The test list of a self-measurement executor: its test cases, the
// list-level setup rules of every board channel it read, and the
// acquisition settings the executor derived per board. Read anew, one board
// channel at a time, from a test definition element of the board property
// document before each run.
#pragma once

#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "SelfMeasTestCases.h"

// What the executor sized a board's ring for.
struct BoardAcqSettings {
  int blockSize = 0;
  float sampleRate = 0.0f;
};

template <class TestT>
class SelfTestTestList {
 public:
  using hwctestptrvec_t = std::vector<TestT*>;

  SelfTestTestList() = default;
  SelfTestTestList(const SelfTestTestList&) = default;
  SelfTestTestList& operator=(const SelfTestTestList&) = default;
  virtual ~SelfTestTestList() = default;

  // Reads the test cases and setup rules of one board channel: 0; 1 for a
  // format version other than 2; 2 for a definition that is not valid. On
  // any other result than 0 the list is as it was, also when the read of a
  // test case throws.
  virtual int read(int board, int channel, const pugi::xml_node& definition, int formatVersion,
                   const std::vector<VALUEUNIT>& ranges);
  // 0 when the element is this list's definition: its name, "Target" "AI"
  // and the "Version" (a whole number) equal to formatVersion; else 2.
  virtual int checkDefinition(const pugi::xml_node& element, int formatVersion) const = 0;
  // The test cases of each checkpoint whose set value applies (a range
  // among `ranges`, any range when it is empty, or an excitation); test
  // cases that do not read are dropped. 0.
  virtual int addCheckpointTests(int board, int channel, int formatVersion, const pugi::xpath_node_set& checkpoints,
                                 const std::vector<VALUEUNIT>& ranges);

  // 0, or 2 at the first element that is no valid rule (those before it
  // kept).
  int addChannelSettings(int board, int channel, const pugi::xpath_node_set& settings);
  void clear();

  hwctestptrvec_t getTestsOfBoards(const std::vector<int>& boards);
  hwctestptrvec_t getTestsOfBoard(int board);
  hwctestptrvec_t getPendingTestsOfBoards(const std::vector<int>& boards);
  hwctestptrvec_t getPendingTestsOfBoard(int board);
  // At most the first Pending test case of the board with that Operation.
  hwctestptrvec_t getPendingTestOfBoard(int board, int operation);
  hwctestptrvec_t getTestsOfChannel(int board, int channel);
  hwctestptrvec_t getPendingTestsOfChannel(int board, int channel);
  hwctestptrvec_t getRunningTestsOfChannel(int board, int channel);
  // The channel's test cases of one Operation (measured or calculated).
  hwctestptrvec_t getTestsOfChannelInPhase(int board, int channel, int operation);

  // setFinalState(state, -1) on every test case of the channel or board;
  // true when each accepted the state (also when there is none).
  bool setFinalStateOfChannel(int board, int channel, int state);
  bool setFinalStateOfBoard(int board, int state);

  // The channel's list-level rules, created empty when missing.
  HWChecksAITestSetupRuleList& getSetupRules(int board, int channel);
  void setBoardAcqSettings(int board, int blockSize, float sampleRate);
  // The board's entry, or null.
  const BoardAcqSettings* getBoardAcqSettings(int board) const;

  std::vector<TestT> tests;
  // By "B<board>", then "C<channel>".
  std::map<std::string, std::map<std::string, HWChecksAITestSetupRuleList>> setupRules;
  std::map<int, BoardAcqSettings> boardAcqSettings;

 protected:
  // The definitions of the self-calibration measurements name no "Target":
  // they are AI-only by their element name.
  static int checkDefinitionNamed(const pugi::xml_node& element, const char* name, int formatVersion,
                                  bool withTarget = true);

 private:
  template <class Keep>
  hwctestptrvec_t collect(Keep keep);
};

class HWChecksAITestList : public SelfTestTestList<HWChecksAITestTest> {
 public:
  int checkDefinition(const pugi::xml_node& element, int formatVersion) const override;
};

class ModeChecksAITestList : public SelfTestTestList<ModeChecksAITestTest> {
 public:
  explicit ModeChecksAITestList(std::string definitionName) : definitionName(std::move(definitionName)) {}
  int checkDefinition(const pugi::xml_node& element, int formatVersion) const override;

  std::string definitionName;
};

extern template class SelfTestTestList<HWChecksAITestTest>;
extern template class SelfTestTestList<ModeChecksAITestTest>;
