// A board's self-test and hardware-test results: the per-channel result
// stores of the balance checks, the mode checks and the AI measurements and
// self calibrations, and the two sets of hardware-check results. What fills
// a slot is the business of the test that owns the store; the board only
// makes, clears and releases them. The board's state code (the result of
// its last property processing, or the critical hardware-test mark) stays
// on the board.
#pragma once
#include <array>
#include <memory>
#include <pugixml.hpp>

#include "BoardFacetSlots.h"

// The base class of every stored test result.
class BoardTestResult {
 public:
  virtual ~BoardTestResult() = default;
};

// A stored check document: the board checks' and the AI hardware checks'
// results, which the checks of both layers write and the getters read.
struct CheckDocument : BoardTestResult {
  pugi::xml_document document;
};

inline constexpr int kChannelResultSlots = 32;
// The first slot of the AI channels' documents in a hardware-check result
// set (channel c in this slot + c).
inline constexpr int kAiCheckFirstSlot = 6;
struct ChannelResultStore {
  std::array<std::shared_ptr<BoardTestResult>, kChannelResultSlots> slots;
};
// Slot i for i < 32; null otherwise.
std::shared_ptr<BoardTestResult> getChannelResult(const ChannelResultStore& store, int i);
// Replaces slot i for i < 32; nothing otherwise.
void setChannelResult(ChannelResultStore& store, int i, std::shared_ptr<BoardTestResult> result);
void clearChannelResults(ChannelResultStore& store);

// 128 result slots in eight groups: 6 single slots, then runs of 32, 1, 16,
// 64, 1, 4 and 4.
struct HWCheckResultSet {
  std::array<std::shared_ptr<BoardTestResult>, 128> slots;
  void clear();
};

class HwTestFacet : public BoardFacet {
 public:
  static constexpr BoardFacetSlot kFacetSlot = BoardFacetSlot::HardwareTest;

  // The two balance tests: the first store for test kind 3, the second for
  // test kind 4.
  std::array<ChannelResultStore, 2> balanceCheckResults;
  HWCheckResultSet hwCheckResults;
  HWCheckResultSet hwCheckAIResults;
  ChannelResultStore modeCheckResults;
  ChannelResultStore completionVoltageResults;
  ChannelResultStore lineResistanceResults;
  ChannelResultStore selfJustageResults;
  ChannelResultStore threeWireOffsetResults;
  ChannelResultStore offsetCompensationResults;

  // Every slot of every store is emptied.
  void onBoardClear() override;
};
