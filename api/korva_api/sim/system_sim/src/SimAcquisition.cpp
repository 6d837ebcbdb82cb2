#include "SimAcquisition.h"

namespace sim {

bool SimRing::setup(std::uint32_t scanSize, std::uint32_t blockSize, std::uint32_t blockCount, std::uint64_t address) {
  const std::uint64_t product = std::uint64_t{scanSize} * blockSize * blockCount;
  if (product > 0xFFFFFFFFu) return false;
  scanSize_ = scanSize;
  blockSize_ = blockSize;
  blockCount_ = blockCount;
  address_ = address;
  if (address == 0) {
    buffer_.setup(scanSize, blockSize, blockCount, nullptr, 0);
    return true;
  }
  if (buffer_.setup(scanSize, blockSize, blockCount, reinterpret_cast<void*>(address), product)) return true;
  address_ = 0;  // a refused ring lies over no memory
  return false;
}

bool SimAcquisition::pollScans(std::int32_t board, std::uint64_t& scans) {
  std::uint32_t elapsed = 0;
  if (!acq_.elapsedScans(index(board), elapsed)) return false;
  scans = elapsed;
  return true;
}

bool SimAcquisition::startAll(const std::vector<std::int32_t>& followers) {
  std::vector<std::uint32_t> group;
  for (const std::int32_t board : followers) group.push_back(index(board));
  return acq_.startSynchronized(group);
}

bool SimAcquisition::attachRing(std::int32_t board, std::shared_ptr<IfSimRing> ring) {
  auto* own = dynamic_cast<SimRing*>(ring.get());
  return own != nullptr && acq_.attachBuffer(index(board), false, &own->buffer());
}

std::optional<IfSimAcquisition::TimeBase> SimAcquisition::timeBase(std::int32_t board) {
  const auto target = acq_.getBoard(index(board));
  if (!target) return std::nullopt;
  // In the counter's own ticks, up to the last poll: the time stamps taken
  // from it keep the counter's resolution and move on with every poll, also
  // between generated blocks (such a poll is timed by the first look at the
  // time base after it).
  const auto ticks = target->timeBaseTicks();
  if (!ticks) return std::nullopt;
  return TimeBase{ticks->start, ticks->lastUpdate, ticks->frequency};
}

std::optional<IfSimAcquisition::Elapsed> SimAcquisition::elapsedNow(std::int32_t board) {
  const auto target = acq_.getBoard(index(board));
  if (!target || !target->timeBaseTicks()) return std::nullopt;
  const acq_sim::ElapsedTime now = target->elapsedTime();
  return Elapsed{now.seconds, now.nanoseconds};
}

}  // namespace sim
