// For tests: a bus that reaches host memory page by page, each page of a
// buffer at its own bus address, so scatter/gather lists fragment as they
// do behind an IOMMU that hands out scattered pages.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "kos/dma.h"

namespace kos {

// Page i of the buffer at `origin` is at `base` + i * `stride` on the bus;
// a stride of one page keeps the buffer contiguous.
class PageDmaBus : public DmaBus {
 public:
  static constexpr std::uint64_t kPage = 4096;
  bool map(const void* address, std::uint64_t length, unsigned bits, std::vector<DmaRun>* runs) override {
    const std::uint64_t at = reinterpret_cast<std::uint64_t>(address) - origin;
    const std::uint64_t last = base + (at + length - 1) / kPage * stride + kPage;
    if (bits == 32 && last > (std::uint64_t{1} << 32)) return false;
    for (std::uint64_t done = 0; done < length;) {
      const std::uint64_t offset = at + done, in_page = kPage - offset % kPage;
      const std::uint64_t take = in_page < length - done ? in_page : length - done;
      runs->push_back({base + offset / kPage * stride + offset % kPage, take});
      done += take;
    }
    return true;
  }
  std::uint64_t origin = 0;
  std::uint64_t base = 0x10000000;
  std::uint64_t stride = 2 * kPage;
};

// A bus that reaches any host memory: each host page gets the next free bus
// page from `base` the first time it is mapped and keeps it until it is
// unmapped, so pages mapped in order lie together. A test's engine model finds the host
// memory behind a bus address with `host`.
class TableDmaBus : public DmaBus {
 public:
  static constexpr std::uint64_t kPage = 4096;
  bool map(const void* address, std::uint64_t length, unsigned bits, std::vector<DmaRun>* runs) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = reinterpret_cast<std::uint64_t>(address);
    for (std::uint64_t done = 0; done < length;) {
      const std::uint64_t offset = (at + done) % kPage, page = (at + done) - offset;
      const std::uint64_t take = kPage - offset < length - done ? kPage - offset : length - done;
      auto [it, added] = toBus_.emplace(page, next_);
      if (added) {
        if (bits == 32 && next_ + kPage > (std::uint64_t{1} << 32)) {
          toBus_.erase(it);
          return false;
        }
        toHost_[next_] = page;
        next_ += kPage;
      }
      const std::uint64_t bus = it->second + offset;
      if (!runs->empty() && runs->back().busAddress + runs->back().length == bus)
        runs->back().length += take;
      else
        runs->push_back({bus, take});
      done += take;
    }
    return true;
  }
  void unmap(const void* address, std::uint64_t length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = reinterpret_cast<std::uint64_t>(address);
    for (std::uint64_t page = at - at % kPage; length && page < at + length; page += kPage) {
      const auto it = toBus_.find(page);
      if (it == toBus_.end()) continue;
      toHost_.erase(it->second);
      toBus_.erase(it);
    }
  }
  // The host byte at a bus address; null when its page is not mapped.
  std::uint8_t* host(std::uint64_t bus) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = toHost_.find(bus - bus % kPage);
    return it == toHost_.end() ? nullptr : reinterpret_cast<std::uint8_t*>(it->second + bus % kPage);
  }
  explicit TableDmaBus(std::uint64_t base = 0x20000000) : next_(base) {}

 private:
  std::mutex mutex_;  // guards the tables
  std::map<std::uint64_t, std::uint64_t> toBus_, toHost_;
  std::uint64_t next_;
};

}  // namespace kos
