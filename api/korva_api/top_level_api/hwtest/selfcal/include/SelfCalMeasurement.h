// The run every AI self-calibration measurement shares: the start refuses
// boards that are busy, stores the boards' configurations, builds the test
// cases, prepares and starts the idle boards with test cases and drains
// them on the caller's thread; the block processing steps each board
// through its measured cases and, at its end, evaluates the calculated
// ones, stops and restores the board and stores its results (corrections
// into the self-calibration document, that document to the board, one
// result document per channel). A measurement supplies its test map, its
// calculated cases, its corrections, its result element and its store.
//
// Everything runs under the API lock: the start in its exported call, the
// block processing inside the free-samples commands of that drain.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "SavedBoardConfigs.h"
#include "SelfMeasExecutor.h"

namespace background {
struct AvgDataAcq_tag;
}
class BoardFacetAccess;
struct ChannelResultStore;

class SelfCalMeasurement : public SelfMeasExecutor<HWChecksAITestTest> {
 public:
  int SetupImplicitAcqProps(HWChecksAITestList& list, int boardno) override {
    return SelfMeasExecutor<HWChecksAITestTest>::SetupImplicitAcqProps(list, boardno);
  }

  // The run of the boards and channels of the selectors, ended when the
  // call returns. 100003 while a case of an addressed board is unfinished
  // or an addressed board acquires, 514 when another measurement is
  // registered on one (nothing changed for either); the test map's error
  // (nothing started); 100010 when the run failed midway (its boards
  // restored, its open cases SetupError); else 0, whatever the cases gave.
  int perform(int boardNo, int channelNo);

  // The result document of the boards and channels (all channels of a
  // board when the target names none): each board's element with one
  // "Check" per channel, "Undone" for a channel never measured; while a
  // case is unfinished only the root with the cases' "EstDuration". 0.
  int getResult(int boardNo, int channelNo, const std::string& channelSegment, std::string& xml);

  // The board's results: with corrections, each channel's written into
  // the self-calibration document and that document to the board when
  // every channel's went in; then every channel's result document (its
  // unfinished cases SetupError with errorValue). The merged result.
  int storeResult(int board, int errorValue, bool withCorrections);

  // The run's end on the board, normal (its measured cases done) or
  // abnormal (code of the acquisition's end); see the block processing.
  int finishBoard(background::AvgDataAcq_tag& record);
  void abandonBoard(int board, int code);

  _mBoardConfig storedConfigs;

 protected:
  // The test cases of the stored boards' definitions for the channels.
  virtual int prepareTestMap(HWChecksAITestList& list, int boardNo, int channelNo) = 0;
  // The board's calculated cases, evaluated from its measured ones. 0.
  virtual int performcalctests(int board);
  // The channel's corrections into the board's self-calibration document.
  virtual int updateCorrections(int board, int channel, const std::vector<HWChecksAITestTest*>& tests) = 0;
  // The channel's "Check" document; null when it cannot be built.
  virtual std::shared_ptr<pugi::xml_document> buildCheckXML(int board, int channel, int errorValue,
                                                            const std::vector<HWChecksAITestTest*>& tests) = 0;
  virtual ChannelResultStore& resultStore(BoardFacetAccess& board) const = 0;
  // What a run cut short on the board leaves of the corrections it has
  // begun: nothing by default.
  virtual void abandonCorrections(int) {}
  // The boards the host acquires and a run takes as they are, before they
  // are armed: only a measurement that runs on them has any.
  virtual void setupHostAcquiredBoards(HWChecksAITestList&, const std::vector<int>&) {}
  // Whether the board's definition gives the channels of the selector any
  // case: a channel never measured is "Undone" then, "NA" otherwise.
  virtual bool definesCases(int, int) { return true; }
  // Whether a channel without cases in a run keeps its earlier result
  // document; otherwise its document says it was not measured.
  virtual bool keepsUnmeasuredResults() const { return false; }
  // Whether a board's corrections go to its self-calibration document,
  // which is then written to the board.
  virtual bool writesSelfCalDocument() const { return true; }
  // Whether the idle boards are reset before they are prepared.
  virtual bool resetsIdleBoards() const { return true; }
  // The result document's root, and the "Type" and "Test" (none when null)
  // of a channel's "Check" before its first run.
  virtual const char* resultRoot() const = 0;
  virtual const char* checkType() const = 0;
  virtual const char* checkTest() const = 0;

  // The boards' run once their cases are read: those without a case
  // restored and stored, the others armed; the idle ones started and
  // drained on the caller's thread, unless a board the host acquires
  // (`hostAcquired`, also in `boards`) drains them in its free-samples
  // calls. 0, or 100010 when the run failed midway.
  int run(const std::vector<int>& boards, const std::vector<int>& hostAcquired = {});
  // The board's stored configuration back: the whole board for one the run
  // started, only the channels for one the host acquires, which acquires on.
  void restoreBoard(int board, bool startedHere);

 private:
  std::string overallResult(int board, int channelNo, const char* unmeasured);
  std::string overallResult(int board, int channelNo);
};

namespace korva_selfcal {

// The block processing of a self-calibration board (nSamples -1 to arm it,
// 1 after a completed average); context is its SelfCalMeasurement.
std::int32_t HWTestAIProcessingFunc(void* context, std::int32_t nSamples, void* pDataAcq,
                                    std::int32_t (*fAcquisition)(std::uint64_t, void*),
                                    void (*fError)(void*, std::int32_t, std::int32_t), void* data);
// An acquisition error or stop ends the board's measurement and those of
// its group; data is its SelfCalMeasurement.
void AbnormalBackgroundTermination(void* data, std::int32_t board, std::int32_t code);

}  // namespace korva_selfcal
