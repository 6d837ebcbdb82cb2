// A board's samples stored as whole scans: the generators give their values
// in columns, one per place of the scan, and the packer stores each scan in
// 16-byte chunks instead of one column after the other. Column by column a
// 3-byte sample takes two stores of its own; in chunks five or six samples
// share one, which is what lets a board write its scans close to the speed
// of a copy. The bytes are those the column writers (storeAnalog) leave:
// every place keeps the bits outside its write mask and every byte outside
// the places keeps its value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "RingAccess.h"
#include "acq_sim/SampleGenerator.h"

namespace acq_sim::detail {

class ScanPacker {
 public:
  // Plans the stores of `columns` into scans of `scanSize` bytes. False (and
  // nothing planned) where a column is no analog sample of 1 to 4 bytes,
  // leaves its scan, or shares a byte with another: then only writing
  // column after column in the generators' order gives the right bytes.
  bool plan(const std::vector<ScanValueColumn>& columns, std::uint64_t scanSize);
  bool planned() const { return planned_; }
  std::uint64_t scanSize() const { return scanSize_; }
  const std::vector<ScanValueColumn>& columns() const { return columns_; }

  // Stores `count` scans (at most kColumnRun) from the scan at `offset` of
  // the ring on, wrapping at its end; values[c] holds column c's values
  // (kColumnRun of them, whatever the count). The ring's scan size must be
  // the planned one and below its capacity.
  void store(const RingView& ring, std::uint64_t offset, std::size_t count, const std::int32_t* const* values);
  // The same column after column, without the processor's byte shuffles:
  // for processors without them, and as the tests' second way.
  void storeByColumns(const RingView& ring, std::uint64_t offset, std::size_t count,
                      const std::int32_t* const* values) const;

  // Sixteen bytes of a scan, from `start` on: the places they hold are
  // consecutive in the row of a scan's values (four bytes each, in the
  // order of the places), from byte `rowByte` of the row on; shuffle[v]
  // takes each byte from the row's v-th 16 bytes from there (0x80: none).
  struct Chunk {
    std::uint64_t start = 0;
    std::uint64_t rowByte = 0;
    alignas(16) std::uint8_t shuffle[4][16] = {};
    alignas(16) std::uint8_t mask[16] = {};  // the bits the places replace
  };

 private:
  bool planned_ = false;
  std::uint64_t scanSize_ = 0;
  std::vector<ScanValueColumn> columns_;
  std::vector<std::uint32_t> order_;          // the columns by their place in the scan
  std::vector<Chunk> chunks_;                 // empty for scans shorter than a chunk
  unsigned rowVectors_ = 0;                   // the most 16-byte pieces of a row a chunk takes: 1, 2 or 4
  bool merges_ = false;                       // whether some chunk keeps bits of what it overwrites
  std::vector<std::int32_t> rows_;            // a stretch of a run's values, scan after scan (see store)
  std::vector<const std::int32_t*> sources_;  // each row place's column
  std::vector<std::uint8_t> staging_;         // a stretch's scans before they go into the ring
};

}  // namespace acq_sim::detail
