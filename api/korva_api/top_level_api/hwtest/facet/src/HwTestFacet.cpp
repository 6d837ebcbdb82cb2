// A board's self-test and hardware-test results.
#include "HwTestFacet.h"

std::shared_ptr<BoardTestResult> getChannelResult(const ChannelResultStore& store, int i) {
  if (i < 0 || i >= kChannelResultSlots) return nullptr;
  return store.slots[static_cast<std::size_t>(i)];
}

void setChannelResult(ChannelResultStore& store, int i, std::shared_ptr<BoardTestResult> result) {
  if (i < 0 || i >= kChannelResultSlots) return;
  store.slots[static_cast<std::size_t>(i)] = std::move(result);
}

void clearChannelResults(ChannelResultStore& store) {
  for (auto& slot : store.slots) slot.reset();
}

void HWCheckResultSet::clear() {
  for (auto& slot : slots) slot.reset();
}

void HwTestFacet::onBoardClear() {
  for (auto& store : balanceCheckResults) clearChannelResults(store);
  hwCheckResults.clear();
  hwCheckAIResults.clear();
  for (ChannelResultStore* store : {&modeCheckResults, &completionVoltageResults, &lineResistanceResults,
                                    &selfJustageResults, &threeWireOffsetResults, &offsetCompensationResults})
    clearChannelResults(*store);
}
