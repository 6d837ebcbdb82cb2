// The simulated acquisition as the board simulations see it: rings over the
// host's memory and the per-board operations of acq_sim::AcqSystemSim.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "acq_sim/AcqSystemSim.h"
#include "acq_sim/MeasurementBuffer.h"
#include "board_sim/BoardSimHost.h"

namespace sim {

class SimRing : public IfSimRing {
 public:
  // Keeps the geometry even without memory (address 0), so the host may set
  // the geometry first and the memory later.
  bool setup(std::uint32_t scanSize, std::uint32_t blockSize, std::uint32_t blockCount, std::uint64_t address) override;
  std::uint64_t data() const override { return address_; }
  std::uint64_t end() const override { return address_ + totalBytes(); }
  std::uint64_t totalBytes() const override { return std::uint64_t{scanSize_} * blockSize_ * blockCount_; }
  std::uint32_t scanSize() const override { return scanSize_; }
  std::uint32_t blockSize() const override { return blockSize_; }
  std::uint32_t blockCount() const override { return blockCount_; }
  std::uint32_t freeScans() const override { return buffer_.isSetUp() ? buffer_.freeScans() : 0; }
  bool isEmpty() const override { return buffer_.usedBytes() == 0; }
  void clear() override { buffer_.clear(); }

  acq_sim::MeasurementBuffer& buffer() { return buffer_; }

 private:
  acq_sim::MeasurementBuffer buffer_;
  std::uint64_t address_ = 0;
  std::uint32_t scanSize_ = 0;
  std::uint32_t blockSize_ = 0;
  std::uint32_t blockCount_ = 0;
};

class SimAcquisition : public IfSimAcquisition {
 public:
  explicit SimAcquisition(acq_sim::AcqSystemSim& acq) : acq_(acq) {}

  std::shared_ptr<IfSimRing> makeRing() override { return std::make_shared<SimRing>(); }
  std::int32_t status(std::int32_t board) override { return acq_.overflowState(index(board)); }
  std::uint64_t generatedSamples(std::int32_t board) override { return acq_.scansSinceStart(index(board)); }
  bool pollScans(std::int32_t board, std::uint64_t& scans) override;
  bool readAvailable(std::int32_t board, std::uint32_t& scans) override {
    return acq_.availableScans(index(board), scans);
  }
  bool quietAvailable(std::int32_t board, std::uint32_t& scans) noexcept override {
    return acq_.quietScans(index(board), scans);
  }
  bool setFreeSamples(std::int32_t board, std::uint32_t scans) override { return acq_.freeScans(index(board), scans); }
  bool prepareBoard(std::int32_t board) override { return acq_.prepare(index(board)); }
  bool attachRing(std::int32_t board, std::shared_ptr<IfSimRing> ring) override;
  bool setUpRings(std::int32_t board, const std::function<bool()>& setUp) override {
    return acq_.setUpRings(index(board), setUp);
  }
  bool startBoard(std::int32_t board) override { return acq_.start(index(board)); }
  bool startAll(const std::vector<std::int32_t>& followers) override;
  bool stopBoard(std::int32_t board) override { return acq_.stop(index(board)); }
  bool stopAll(std::int32_t master) override { return acq_.stopAll(index(master)); }
  std::optional<TimeBase> timeBase(std::int32_t board) override;
  // From the counter at the moment of the call, also between polls (the
  // message channels stamp their frames with it).
  std::optional<Elapsed> elapsedNow(std::int32_t board) override;

 private:
  // A negative index is beyond every board.
  static std::uint32_t index(std::int32_t board) { return board < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(board); }
  acq_sim::AcqSystemSim& acq_;
};

}  // namespace sim
