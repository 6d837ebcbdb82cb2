// The three-wire line-resistance measurement
// ("ThreeWireInternalLineResistance"): each addressed channel's two cases of
// its board's definition are measured with the channel's range and
// excitation, and the two resistances with their excitations replace the
// channel's "ThreeWireLineRes" entries of the self-calibration document,
// which then goes to the board. A board the host keeps acquiring takes part
// on its used channels and goes on acquiring; its processing runs in the
// host's free-samples calls. The previous entries are out of the document
// while a board is measured and come back whenever its new ones are not
// written, also when the run is cut short.
#pragma once

#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "SelfCalMeasurement.h"

class ThreeWireOffsetMeasurementTestList : public HWChecksAITestList {
 public:
  // 0 for "ThreeWireInternalLineResistance" whose "Version" is
  // formatVersion; else 2.
  int checkDefinition(const pugi::xml_node& element, int formatVersion) const override;
};

// The list's cases of the definitions of the boards of the (board, channel)
// pairs; a board without definition gives none. 0.
int prepareTestMap(HWChecksAITestList& list, const std::vector<std::pair<int, int>>& pairs);

// A sample rate as a board's item gives it: a finite number above 0, "Hz"
// allowed after it, read whatever the locale. False for anything else.
bool parseSampleRate(const std::string& text, float& rate);

// The ring settings the averagers of each host-acquiring board count with,
// for each board with a scan layout; a board whose sample rate is no
// number gets the setup error state.
void recordHostBoardAcqSettings(HWChecksAITestList& list, const std::vector<int>& boards);

// The boards' temperatures at the start of a run, as their items give them.
class TemperatureManager {
 public:
  // Both texts of each board of the selector; a board whose query fails
  // has none. 0, or the code of the last failing query.
  int measure(int boardNo);
  // The stored text; "False" when the board has none.
  std::string baseBoardTemp(int board) const;
  std::string conPanelTemp(int board) const;

 private:
  std::map<int, std::string> baseTemps_;
  std::map<int, std::string> conTemps_;
};

class ThreeWireOffsetMeasurement : public SelfCalMeasurement {
 public:
  HWChecksAITestList& getTestList() override { return testList; }

  // The run of the boards and channels of the selectors. 100003 while a
  // case of an addressed board is unfinished, 514 when another measurement
  // drains one (nothing changed for either); otherwise 0: at once when a
  // board the host acquires takes part, else when the run has ended.
  int performMeasurement(int boardNo, int channelNo);

  // A line-resistance case's range (the channel's "Range") and excitation
  // (its "Excitation", a value with unit); either missing ends the case
  // SetupError. 0.
  int RetrieveDynamicTestcaseData(hwctestptrvec_t& tests) override;
  // The cases of the addressed channels, of a board the host acquires only
  // its used ones. 0.
  int prepareTestMap(HWChecksAITestList& list, int boardNo, int channelNo) override;
  // Nothing is calculated: 310003 while the board has a Calc case pending.
  int performcalctests(int board) override;
  // The channel's two passed cases as its new entries, then the
  // administration data; otherwise its previous entries back and 0. 100010
  // when an entry cannot be written (the previous entries back).
  int updatee2prom_selfcal(int board, int channel, const std::vector<HWChecksAITestTest*>& tests);
  // The case's entry "ID<n>" below the channel's "ThreeWireLineRes", created
  // when missing. 0, or 100010 without the channel's self-calibration node
  // or for an excitation that is no current.
  int writeLineResEntry(int n, const HWChecksAITestTest& test);
  // The channel's previous entries back from the board's backup. 0 also
  // when it had none; 100010 without the channel's self-calibration node.
  int restoreLineResFromBackup(int board, int channel);
  // Each measured channel's "ThreeWireLineRes" moved out of the board's
  // self-calibration document into its backup. Without that document the
  // board's cases end SetupError: nothing measured could be kept.
  void moveLineResToBackup(int board);

  ThreeWireOffsetMeasurementTestList testList;
  TemperatureManager temperatures;
  // Board index to a document whose element "Backup" holds an "AI<c>" with
  // the previous "ThreeWireLineRes" of each measured channel that had one.
  std::map<int, std::shared_ptr<pugi::xml_document>> backups;

 protected:
  int updateCorrections(int board, int channel, const std::vector<HWChecksAITestTest*>& tests) override {
    return updatee2prom_selfcal(board, channel, tests);
  }
  void abandonCorrections(int board) override;
  void setupHostAcquiredBoards(HWChecksAITestList& list, const std::vector<int>& boards) override;
  bool definesCases(int board, int channelNo) override;
  bool keepsUnmeasuredResults() const override { return true; }
  std::shared_ptr<pugi::xml_document> buildCheckXML(int board, int channel, int errorValue,
                                                    const std::vector<HWChecksAITestTest*>& tests) override;
  ChannelResultStore& resultStore(BoardFacetAccess& board) const override;
  const char* resultRoot() const override { return "ThreeWireInternalLineResistance"; }
  const char* checkType() const override { return "ThreeWireInternalLineResistance"; }
  const char* checkTest() const override { return nullptr; }
};

// The singleton's three-wire measurement, or null outside its life; made
// and released with the self-calibration measurements.
std::shared_ptr<ThreeWireOffsetMeasurement> threeWireOffsetMeasurementInstance();
void createThreeWireOffsetMeasurement();
void releaseThreeWireOffsetMeasurement();
// The "ThreeWireInternalLineResistance" setter and getter. Throw "Singleton
// not instantiated" without singleton.
int performThreeWireOffsetMeasurement(int boardNo, int channelNo);
int GetThreeWireOffsetMeasurementResult(int boardNo, int channelNo, const std::string& channelSegment,
                                        std::string& xml);
