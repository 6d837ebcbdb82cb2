// The background-measurement record of one board: what the self tests and
// self calibrations register while the library drains the board's
// acquisition ring for them, and the other boards of a synchronised run
// that the board's measurement drains as well. Empty while nothing is
// registered.
//
// The record is read and changed under the API lock, with one exception:
// the front door asks, without that lock, whether a measurement is
// registered (it decides whether a ring-0 free takes the lock). That answer
// is an atomic mark which every change of the free-samples callback or of
// the board list updates, so the lock-free question never reads the
// callback or the vector while a registration changes them.
#pragma once
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "BoardFacetSlots.h"

// The board's background-measurement facet. It is made with the board,
// since the front door reads its mark without the API lock.
class BackgroundMeasurementState : public BoardFacet {
 public:
  static constexpr BoardFacetSlot kFacetSlot = BoardFacetSlot::BackgroundMeasurement;

  // Called with every batch of scans freed on the board; its second
  // argument is the registered averaging object.
  using FreeSamplesCallback = std::int32_t (*)(std::uint64_t scans, void* pDataAcq);
  // Called once when the board's measurement ends abnormally.
  using AbnormalTerminationCallback = void (*)(void* context, std::int32_t board, std::int32_t code);
  // Called while the averaging object is complete (reason 1 from the
  // free-samples hook); it gets the record's current callbacks.
  using CompletionCallback = std::int32_t (*)(void* context, std::int32_t reason, void* pDataAcq,
                                              FreeSamplesCallback freeSamples,
                                              AbnormalTerminationCallback abnormalTermination,
                                              void* abnormalTerminationContext);

  BackgroundMeasurementState() = default;
  BackgroundMeasurementState(const BackgroundMeasurementState&) = delete;
  BackgroundMeasurementState& operator=(const BackgroundMeasurementState&) = delete;

  // A board's clear keeps the record: the registrations end through the
  // measurement itself.
  void onBoardClear() override;

  FreeSamplesCallback freeSamplesCallback() const { return freeSamples_; }
  void setFreeSamplesCallback(FreeSamplesCallback callback) {
    freeSamples_ = callback;
    updateMark();
  }

  CompletionCallback completionCallback() const { return completion_; }
  void* completionContext() const { return completionContext_; }
  void setCompletion(CompletionCallback callback, void* context) {
    completion_ = callback;
    completionContext_ = context;
  }

  AbnormalTerminationCallback abnormalTerminationCallback() const { return abnormalTermination_; }
  void* abnormalTerminationContext() const { return abnormalTerminationContext_; }
  void setAbnormalTermination(AbnormalTerminationCallback callback, void* context) {
    abnormalTermination_ = callback;
    abnormalTerminationContext_ = context;
  }

  // What ends the measurement's part of the board after the library's own
  // drain of it failed (PerformDataAcq), registered by the measurement
  // itself: each kind of measurement cleans up after its own kind. Cleared
  // with the free-samples callback when the measurement ends.
  using DrainFailureTermination = void (*)(std::int32_t board, bool terminateLinked);
  DrainFailureTermination drainFailureTermination() const { return drainFailureTermination_; }
  void setDrainFailureTermination(DrainFailureTermination callback) { drainFailureTermination_ = callback; }

  std::int32_t lastError() const { return lastError_; }
  void setLastError(std::int32_t code) { lastError_ = code; }

  // The other boards of the run (`vOtherBoards`).
  const std::vector<std::int32_t>& otherBoards() const { return otherBoards_; }
  void setOtherBoards(std::vector<std::int32_t> boards) {
    otherBoards_ = std::move(boards);
    updateMark();
  }
  void clearOtherBoards() {
    otherBoards_.clear();
    updateMark();
  }

  // The free-samples callback's record (`pDataAcq`).
  void* dataAcq() const { return dataAcq_; }
  void setDataAcq(void* dataAcq) { dataAcq_ = dataAcq; }

  // A free-samples callback is set or the board list is not empty. Safe
  // without the API lock.
  bool isRegistered() const noexcept { return registered_.load(std::memory_order_acquire); }

 private:
  void updateMark() { registered_.store(freeSamples_ != nullptr || !otherBoards_.empty(), std::memory_order_release); }

  FreeSamplesCallback freeSamples_ = nullptr;
  CompletionCallback completion_ = nullptr;
  void* completionContext_ = nullptr;
  AbnormalTerminationCallback abnormalTermination_ = nullptr;
  void* abnormalTerminationContext_ = nullptr;
  DrainFailureTermination drainFailureTermination_ = nullptr;
  std::int32_t lastError_ = 0;
  std::vector<std::int32_t> otherBoards_;
  void* dataAcq_ = nullptr;
  std::atomic<bool> registered_{false};
};
