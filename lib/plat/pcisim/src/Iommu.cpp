// The machine's IOMMU.
#include "pcisim/Iommu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace pcisim {

namespace {
constexpr std::uint64_t pageOf(std::uint64_t address) { return address / Iommu::kPage; }
}  // namespace

Iommu::Iommu(std::uint32_t seed) : random_(seed) {}

void Iommu::setFragmentation(std::uint32_t maxContiguousPages) {
  std::lock_guard<std::shared_mutex> lock(mutex_);
  fragmentation_ = std::clamp<std::uint32_t>(maxContiguousPages, 1, kGroupPages);
  leftInGroup_ = 0;
}

std::uint32_t Iommu::fragmentation() const {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  return fragmentation_;
}

// With the lock held. A page that follows the one mapped last continues
// its group while the group has room and the knob allows; any other page
// starts a group picked at random.
bool Iommu::takePage(std::uint64_t hostPage, std::uint64_t* busPage) {
  if (!groupsMade_) {
    groupsMade_ = true;
    for (std::uint64_t p = pageOf(kWindowBase); p + kGroupPages <= pageOf(kWindowEnd); p += kGroupPages)
      freeGroups_.push_back(p);
  }
  if (!(leftInGroup_ && hostPage == lastHost_ + 1)) {
    if (freeGroups_.empty()) return false;
    std::uniform_int_distribution<std::size_t> pick(0, freeGroups_.size() - 1);
    std::size_t k = pick(random_);
    // The group right after the last page would make the run longer than
    // the knob allows.
    if (freeGroups_[k] == nextBus_ && freeGroups_.size() > 1) k = (k + 1) % freeGroups_.size();
    nextBus_ = freeGroups_[k];
    freeGroups_[k] = freeGroups_.back();
    freeGroups_.pop_back();
    leftInGroup_ = fragmentation_;
  }
  *busPage = nextBus_++;
  --leftInGroup_;
  lastHost_ = hostPage;
  return true;
}

// The bus runs of the range, its pages mapped as they come when
// `mapMissing` (with the lock held alone), else false at the first page
// not mapped (with the lock held at least shared).
bool Iommu::runsOf(std::uint64_t start, std::uint64_t length, bool mapMissing, std::vector<Run>* runs) {
  for (std::uint64_t at = start; at < start + length;) {
    const std::uint64_t host = pageOf(at);
    auto it = toBus_.find(host);
    std::uint64_t bus = 0;
    if (it != toBus_.end()) {
      bus = it->second;
    } else {
      if (!mapMissing || !takePage(host, &bus)) return false;
      toBus_[host] = bus;
      toHost_[bus] = host;
    }
    const std::uint64_t inPage = at % kPage;
    const std::uint64_t take = std::min(kPage - inPage, start + length - at);
    const std::uint64_t busAddress = bus * kPage + inPage;
    if (!runs->empty() && runs->back().busAddress + runs->back().length == busAddress)
      runs->back().length += take;
    else
      runs->push_back({busAddress, take});
    at += take;
  }
  return true;
}

bool Iommu::map(const void* address, std::uint64_t length, unsigned addressBits, std::vector<Run>* runs) {
  if (!length || addressBits < 32) return false;
  const auto start = reinterpret_cast<std::uint64_t>(address);
  if (start + length < start) return false;
  std::vector<Run> found;
  {
    // A driver maps the same locked ring for each of its transfers.
    std::shared_lock<std::shared_mutex> lock(mutex_);
    if (runsOf(start, length, false, &found)) {
      runs->insert(runs->end(), found.begin(), found.end());
      return true;
    }
  }
  std::lock_guard<std::shared_mutex> lock(mutex_);
  found.clear();
  if (!runsOf(start, length, true, &found)) return false;
  runs->insert(runs->end(), found.begin(), found.end());
  return true;
}

void Iommu::unmap(const void* address, std::uint64_t length) {
  const auto start = reinterpret_cast<std::uint64_t>(address);
  std::lock_guard<std::shared_mutex> lock(mutex_);
  for (std::uint64_t page = pageOf(start); length && page <= pageOf(start + length - 1); ++page) {
    auto it = toBus_.find(page);
    if (it == toBus_.end()) continue;
    toHost_.erase(it->second);
    toBus_.erase(it);
  }
}

namespace {

// Calls `each(host, bytes)` with the host memory of the range, page by
// page, once every page is known to be mapped; false, `each` never called,
// when one is not. One look-up a page; the host pages of a short range (a
// scan run, a descriptor) are kept on the stack.
template <class Each>
bool eachHostPage(const std::unordered_map<std::uint64_t, std::uint64_t>& toHost, std::uint64_t busAddress,
                  std::size_t length, Each&& each) {
  constexpr std::size_t kKept = 8;
  std::array<std::uint64_t, kKept> kept{};
  std::vector<std::uint64_t> more;
  std::size_t pages = 0;
  for (std::uint64_t at = busAddress; at < busAddress + length; at = (pageOf(at) + 1) * Iommu::kPage, ++pages) {
    const auto it = toHost.find(pageOf(at));
    if (it == toHost.end()) return false;
    if (pages < kKept)
      kept[pages] = it->second;
    else
      more.push_back(it->second);
  }
  std::size_t page = 0;
  for (std::uint64_t at = busAddress; at < busAddress + length; ++page) {
    const std::uint64_t inPage = at % Iommu::kPage;
    const std::uint64_t take = std::min<std::uint64_t>(Iommu::kPage - inPage, busAddress + length - at);
    const std::uint64_t host = page < kKept ? kept[page] : more[page - kKept];
    each(reinterpret_cast<void*>(host * Iommu::kPage + inPage), static_cast<std::size_t>(take));
    at += take;
  }
  return true;
}

}  // namespace

bool Iommu::copy(std::uint64_t busAddress, std::size_t length, const std::function<void(void*, std::size_t)>& each) {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  return eachHostPage(toHost_, busAddress, length, each);
}

bool Iommu::write(std::uint64_t busAddress, const void* data, std::size_t length) {
  const auto* from = static_cast<const std::uint8_t*>(data);
  std::shared_lock<std::shared_mutex> lock(mutex_);
  return eachHostPage(toHost_, busAddress, length, [&](void* host, std::size_t take) {
    std::memcpy(host, from, take);
    from += take;
  });
}

bool Iommu::read(std::uint64_t busAddress, void* data, std::size_t length) {
  auto* to = static_cast<std::uint8_t*>(data);
  std::shared_lock<std::shared_mutex> lock(mutex_);
  return eachHostPage(toHost_, busAddress, length, [&](void* host, std::size_t take) {
    std::memcpy(to, host, take);
    to += take;
  });
}

std::size_t Iommu::mappedPages() const {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  return toBus_.size();
}

}  // namespace pcisim
