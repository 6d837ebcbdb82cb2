// For tests: a bus that reaches host memory page by page, each page of a
// buffer at its own bus address, so scatter/gather lists fragment as they
// do behind an IOMMU that hands out scattered pages.
#pragma once
#include <cstdint>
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

}  // namespace kos
