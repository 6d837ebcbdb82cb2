// The gain self-adjustment ("selfjustage"): each range of a board's
// "GainSelfJustage" definition is measured (shorted input, then the
// calibration source), the divided ranges of the 4130 LV composed from the
// measured ones, and every passed gain error turned into a new gain factor
// of the self-calibration document, which then goes to the board. One
// "SelfJustageCheck" per channel reports it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SelfCalMeasurement.h"
#include "SelfJustageAITestList.h"

class IfSelfTestAI;

class SelfJustageAI : public SelfCalMeasurement {
 public:
  HWChecksAITestList& getTestList() override { return testList; }

  int performSelfJustageAI(int boardNo, int channelNo) { return perform(boardNo, channelNo); }

  // The cases of each stored board's definition for the channels; a board
  // without one gets none. 0.
  int prepareTestMap(HWChecksAITestList& list, int boardNo, int channelNo) override;
  // The board's pending Calc cases one after another, each composed from
  // its channel's measured cases; on a board of another archetype than the
  // 4130 LV's they end SetupError. The result of the last one.
  int performcalctests(int board) override;
  // The channel's new gain factors into the self-calibration document, then
  // the administration data ("BoardInfo/SelfCal"). A case whose node cannot
  // be found is logged and left out. The administration data's result.
  int updatee2prom_selfcal(int board, int channel, const std::vector<HWChecksAITestTest*>& tests);

  SelfJustageAITestList testList;

 protected:
  int updateCorrections(int board, int channel, const std::vector<HWChecksAITestTest*>& tests) override {
    return updatee2prom_selfcal(board, channel, tests);
  }
  std::shared_ptr<pugi::xml_document> buildCheckXML(int board, int channel, int errorValue,
                                                    const std::vector<HWChecksAITestTest*>& tests) override;
  ChannelResultStore& resultStore(BoardFacetAccess& board) const override;
  const char* resultRoot() const override { return "SelfJustage"; }
  const char* checkType() const override { return "HardwareCheckRange"; }
  const char* checkTest() const override { return "SelfJustageCheck"; }
};

// The self-test singleton with the self-calibration measurements joined:
// made and released with it.
int createSelfCalAISingleton();
int releaseSelfCalAISingleton();
// The singleton's gain self-adjustment, or null outside its life.
std::shared_ptr<SelfJustageAI> selfJustageAIInstance();
// The AI channel items' executors: the self tests', with the
// self-calibration measurements joined. Null while the singleton does not
// exist. 0.
int selfCalAIExecutors(std::shared_ptr<IfSelfTestAI>& executors);
// The "selfjustage" getter. Throws "Singleton not instantiated" without
// singleton. 0.
int GetSelfJustageResult(int boardNo, int channelNo, const std::string& channelSegment, std::string& xml);
