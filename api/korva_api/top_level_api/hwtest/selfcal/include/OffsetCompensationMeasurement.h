// The offset compensation measurement ("OffsetCompensationMeasurement"):
// each addressed channel's value in its current range, averaged and held
// against its case's limit, kept as one result document per channel. It
// writes nothing into the self-calibration document, the board or the
// channel settings. A board the host keeps acquiring takes part on its used
// channels with its own block size and rate and is never reset, started or
// stopped; its processing runs in the host's free-samples calls.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "SelfCalMeasurement.h"

class OffsetCompensationMeasurementTestList : public HWChecksAITestList {
 public:
  // 0 for "OffsetCompensationMeasurement" whose "Version" is formatVersion;
  // else 2.
  int checkDefinition(const pugi::xml_node& element, int formatVersion) const override;
};

// The channel's "Check" document: its unfinished cases end SetupError with
// errorValue, one "ID" entry per range when it has exactly one offset
// compensation case. Null when it cannot be built.
std::shared_ptr<pugi::xml_document> buildOffsetCompensationCheckXML(int channel, int errorValue,
                                                                    const std::vector<HWChecksAITestTest*>& tests);

class OffsetCompensationMeasurement : public SelfCalMeasurement {
 public:
  HWChecksAITestList& getTestList() override { return testList; }

  // The run of the boards and channels of the selectors. 100003 while a
  // case of an addressed board is unfinished, 514 when another measurement
  // drains one (nothing changed for either); otherwise 0: at once when a
  // board the host acquires takes part, else when the run has ended.
  int performMeasurement(int boardNo, int channelNo);

  // A board it starts runs as a slave on its own clock and trigger, with
  // the sample rate it has. A property that cannot be set ends the board's
  // cases SetupError. 0.
  int SetupImplicitAcqProps(HWChecksAITestList& list, int boardno) override;
  // Each case's range is its channel's "Range"; one that cannot be read or
  // parsed ends the case SetupError. 0.
  int RetrieveDynamicTestcaseData(hwctestptrvec_t& tests) override;
  // The cases of the addressed channels, of a board the host acquires only
  // its used ones. 0.
  int prepareTestMap(HWChecksAITestList& list, int boardNo, int channelNo) override;
  // Nothing is calculated: 310003 while the board has a Calc case pending.
  int performcalctests(int board) override;

  OffsetCompensationMeasurementTestList testList;

 protected:
  int updateCorrections(int, int, const std::vector<HWChecksAITestTest*>&) override { return 0; }
  bool writesSelfCalDocument() const override { return false; }
  bool resetsIdleBoards() const override { return false; }
  void setupHostAcquiredBoards(HWChecksAITestList& list, const std::vector<int>& boards) override;
  bool definesCases(int board, int channelNo) override;
  bool keepsUnmeasuredResults() const override { return true; }
  std::shared_ptr<pugi::xml_document> buildCheckXML(int board, int channel, int errorValue,
                                                    const std::vector<HWChecksAITestTest*>& tests) override;
  ChannelResultStore& resultStore(BoardFacetAccess& board) const override;
  const char* resultRoot() const override { return "OffsetCompensationMeasurement"; }
  const char* checkType() const override { return "OffsetCompensation"; }
  const char* checkTest() const override { return nullptr; }
};

// The singleton's offset compensation measurement, or null outside its
// life; made and released with the self-calibration measurements.
std::shared_ptr<OffsetCompensationMeasurement> offsetCompensationMeasurementInstance();
void createOffsetCompensationMeasurement();
void releaseOffsetCompensationMeasurement();
// The "OffsetCompensationMeasurement" setter and getter. Throw "Singleton
// not instantiated" without singleton.
int performOffsetCompensationMeasurement(int boardNo, int channelNo);
int GetOffsetCompensationMeasurementResult(int boardNo, int channelNo, const std::string& channelSegment,
                                           std::string& xml);
