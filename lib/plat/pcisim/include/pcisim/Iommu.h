// The machine's IOMMU: the only way a simulated function reaches host
// memory. Locked host pages get 32-bit bus addresses, handed out in
// shuffled groups of at most `fragmentation` pages, so the scatter/gather
// lists a driver builds over a buffer fragment as they do behind a real
// IOMMU. The device host answers the kernel services' bus mapping with
// `map`; the functions' engines write through `write`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace pcisim {

class Iommu {
 public:
  static constexpr std::uint64_t kPage = 4096;
  // The bus window pages are handed out from (below 4 GiB, above the
  // first 256 MiB, apart from the functions' BARs at 0xC0000000).
  static constexpr std::uint64_t kWindowBase = 0x10000000;
  static constexpr std::uint64_t kWindowEnd = 0xC0000000;
  // Pages are handed out in groups of this many; a run of pages that
  // continues a buffer stays in its group as far as the knob allows.
  static constexpr std::uint32_t kGroupPages = 64;

  struct Run {
    std::uint64_t busAddress;
    std::uint64_t length;
  };

  explicit Iommu(std::uint32_t seed = 0x4B56);
  Iommu(const Iommu&) = delete;
  Iommu& operator=(const Iommu&) = delete;

  // The knob: at most this many host pages in a row lie together on the
  // bus (1: every page on its own; at most kGroupPages). Applies to pages
  // mapped from now on.
  void setFragmentation(std::uint32_t maxContiguousPages);
  std::uint32_t fragmentation() const;

  // Appends the bus runs of [address, address + length), in order, mapping
  // the pages not mapped yet (a page keeps its bus address until unmapped).
  // False, nothing appended, for an empty range, a bus narrower than 32
  // bits, or a window with no room left.
  bool map(const void* address, std::uint64_t length, unsigned addressBits, std::vector<Run>* runs);
  // The pages no longer reach the bus (their memory is given back).
  void unmap(const void* address, std::uint64_t length);
  // What an engine writes at a bus address; false, nothing written, when a
  // page of the range is not mapped.
  bool write(std::uint64_t busAddress, const void* data, std::size_t length);
  // What an engine reads at a bus address (descriptors, bytes to send);
  // false, nothing read, when a page of the range is not mapped.
  bool read(std::uint64_t busAddress, void* data, std::size_t length);
  std::size_t mappedPages() const;
  // Calls `each` with the host memory of the range, page by page, once
  // every page is known to be mapped; false, `each` never called, when one
  // is not. An engine that moves bytes from its own memory copies them
  // straight into the host's this way, without a buffer between.
  bool copy(std::uint64_t busAddress, std::size_t length, const std::function<void(void*, std::size_t)>& each);

 private:
  bool takePage(std::uint64_t hostPage, std::uint64_t* busPage);
  bool runsOf(std::uint64_t start, std::uint64_t length, bool mapMissing, std::vector<Run>* runs);

  // Guards everything below: held shared to look pages up (the engines'
  // reads and writes, a map of pages mapped already), so that the boards'
  // DMA and their drivers' transfers wait for no one but a change of the
  // mappings, which holds it alone.
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::uint64_t, std::uint64_t> toBus_;   // host page -> bus page
  std::unordered_map<std::uint64_t, std::uint64_t> toHost_;  // bus page -> host page
  std::vector<std::uint64_t> freeGroups_;                    // first bus page of each free group
  bool groupsMade_ = false;
  std::uint32_t fragmentation_ = 16;
  std::uint64_t lastHost_ = ~std::uint64_t{0};  // the page mapped last, to continue its group
  std::uint64_t nextBus_ = 0;
  std::uint32_t leftInGroup_ = 0;
  std::mt19937 random_;
};

}  // namespace pcisim
