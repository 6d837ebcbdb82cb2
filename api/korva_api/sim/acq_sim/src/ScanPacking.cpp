// Whole scans from columns of values: the columns of a run transposed into
// one row of values per scan, four by four, and each 16-byte chunk of a
// scan put together from the row by byte shuffles and stored once, merged
// with the bytes it had only where places leave bits alone.
#include "ScanPacking.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "WaveRuns.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace acq_sim::detail {

namespace {

constexpr std::uint64_t kChunkBytes = 16;
constexpr std::size_t kRowPadding = 16;  // values a chunk's last row pieces may read past a row
constexpr std::size_t kStretchScans = 32;
constexpr std::uint64_t kCacheLine = 64;

// The bits of byte k of a place that its store replaces (see storeAnalog).
std::uint8_t maskByte(const ScanValueColumn& column, unsigned k) {
  switch (column.bytes) {
    case 2:
      return static_cast<std::uint8_t>((column.writeMask & 0xFFFFu) >> (8 * k));
    case 4:
      return static_cast<std::uint8_t>(column.writeMask >> (8 * k));
    default:
      return 0xFF;  // 1- and 3-byte places take the value's low bytes whole
  }
}

std::size_t rowLength(std::size_t columns) { return (columns + 3) / 4 * 4; }

#if defined(__x86_64__)
// rows[i * length + r] = values[order[r]][first + i] for the `count` scans
// from `first` on, rounded up to four (the columns hold that many), four
// columns and four scans at a time, scan after scan, so that the first
// rows are long stored when their chunks read them; sources[r] is
// values[order[r]], and the rows past the last column read the first
// column.
__attribute__((target("avx2"))) void transposeScans(const std::int32_t* const* sources, std::size_t length,
                                                    std::size_t first, std::size_t count, std::int32_t* rows) {
  std::size_t s = first;
  // Eight scans at a time: the 128-bit halves transpose four scans each.
  for (; s + 8 <= first + count; s += 8) {
    std::int32_t* row = rows + (s - first) * length;
    for (std::size_t r = 0; r < length; r += 4, row += 4) {
      const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[r] + s));
      const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[r + 1] + s));
      const __m256i a2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[r + 2] + s));
      const __m256i a3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[r + 3] + s));
      const __m256i t0 = _mm256_unpacklo_epi32(a0, a1);
      const __m256i t1 = _mm256_unpacklo_epi32(a2, a3);
      const __m256i t2 = _mm256_unpackhi_epi32(a0, a1);
      const __m256i t3 = _mm256_unpackhi_epi32(a2, a3);
      const __m256i r0 = _mm256_unpacklo_epi64(t0, t1);  // scans s and s + 4
      const __m256i r1 = _mm256_unpackhi_epi64(t0, t1);
      const __m256i r2 = _mm256_unpacklo_epi64(t2, t3);
      const __m256i r3 = _mm256_unpackhi_epi64(t2, t3);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm256_castsi256_si128(r0));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + length), _mm256_castsi256_si128(r1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * length), _mm256_castsi256_si128(r2));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 3 * length), _mm256_castsi256_si128(r3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * length), _mm256_extracti128_si256(r0, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 5 * length), _mm256_extracti128_si256(r1, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 6 * length), _mm256_extracti128_si256(r2, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 7 * length), _mm256_extracti128_si256(r3, 1));
    }
  }
  for (; s < first + count; s += 4) {
    std::int32_t* row = rows + (s - first) * length;
    for (std::size_t r = 0; r < length; r += 4, row += 4) {
      const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[r] + s));
      const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[r + 1] + s));
      const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[r + 2] + s));
      const __m128i a3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[r + 3] + s));
      const __m128i t0 = _mm_unpacklo_epi32(a0, a1);
      const __m128i t1 = _mm_unpacklo_epi32(a2, a3);
      const __m128i t2 = _mm_unpackhi_epi32(a0, a1);
      const __m128i t3 = _mm_unpackhi_epi32(a2, a3);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_unpacklo_epi64(t0, t1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + length), _mm_unpackhi_epi64(t0, t1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * length), _mm_unpacklo_epi64(t2, t3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 3 * length), _mm_unpackhi_epi64(t2, t3));
    }
  }
}

// Each of `count` scans into `scans` (one after the other, `scanSize`
// bytes each) chunk by chunk from its row.
template <unsigned RowVectors, bool Merges>
__attribute__((target("avx2"))) void storeChunks(std::uint8_t* scans, std::size_t count, std::uint64_t scanSize,
                                                 const std::vector<ScanPacker::Chunk>& chunks, const std::int32_t* rows,
                                                 std::size_t length) {
  for (std::size_t i = 0; i < count; ++i, scans += scanSize) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(rows + i * length);
    for (const ScanPacker::Chunk& chunk : chunks) {
      const std::uint8_t* from = row + chunk.rowByte;
      __m128i bytes = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(chunk.shuffle[0])));
      for (unsigned v = 1; v < RowVectors; ++v) {
        bytes =
            _mm_or_si128(bytes, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * v)),
                                                 _mm_load_si128(reinterpret_cast<const __m128i*>(chunk.shuffle[v]))));
      }
      auto* to = reinterpret_cast<__m128i*>(scans + chunk.start);
      if constexpr (Merges) {
        const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(chunk.mask));
        bytes = _mm_or_si128(_mm_and_si128(bytes, mask), _mm_andnot_si128(mask, _mm_loadu_si128(to)));
      }
      _mm_storeu_si128(to, bytes);
    }
  }
}
#endif

// `bytes` bytes between the ring from `offset` on (wrapping at its end) and
// plain memory.
void copyFromRing(const RingView& ring, std::uint64_t offset, std::uint8_t* to, std::uint64_t bytes) {
  const std::uint64_t first = std::min(bytes, ring.capacity - offset);
  std::memcpy(to, ring.base + offset, first);
  std::memcpy(to + first, ring.base, bytes - first);
}
void copyToRing(const RingView& ring, std::uint64_t offset, const std::uint8_t* from, std::uint64_t bytes) {
  const std::uint64_t first = std::min(bytes, ring.capacity - offset);
  std::memcpy(ring.base + offset, from, first);
  std::memcpy(ring.base, from + first, bytes - first);
}

#if defined(__x86_64__)
// The run in stretches of kStretchScans, whose rows stay in the
// first-level cache between their transposition and their chunks. A
// stretch that meets the ring's end is put together in plain memory (with
// the bytes the ring had there first where the places leave some) and
// copied into the ring around its end.
template <unsigned RowVectors, bool Merges>
__attribute__((target("avx2"))) void storeRun(const RingView& ring, std::uint64_t offset, std::size_t count,
                                              std::uint64_t scanSize, const std::vector<ScanPacker::Chunk>& chunks,
                                              const std::int32_t* const* sources, std::size_t length,
                                              std::int32_t* rows, std::uint8_t* staging) {
  // No stretch longer than the ring, which each copy passes at most once.
  const auto longest = static_cast<std::size_t>(std::min<std::uint64_t>(kStretchScans, ring.capacity / scanSize));
  // The ring's lines of the next stretch are asked for while this one is
  // put together: the ring is seldom in the cache, and its chunks' stores
  // would wait for each line in turn.
  const auto announce = [&](std::uint64_t from, std::uint64_t bytes) {
    if (bytes > ring.capacity - from) return;  // around the end: copied through plain memory anyway
    // (In assembly: the compiler drops a prefetch builtin here.)
    for (const std::uint8_t* line = ring.base + from; line < ring.base + from + bytes; line += kCacheLine) {
      asm volatile("prefetchw %0" : : "m"(*line));
    }
  };
  announce(offset, std::min<std::uint64_t>(count, longest) * scanSize);
  for (std::size_t first = 0; first < count; first += longest) {
    const std::size_t stretch = std::min(longest, count - first);
    const std::uint64_t bytes = stretch * scanSize;
    if (first + stretch < count) {
      announce(ring.add(offset, ring.reduce(bytes)),
               std::min<std::uint64_t>(count - first - stretch, longest) * scanSize);
    }
    transposeScans(sources, length, first, stretch, rows);
    if (offset + bytes <= ring.capacity) {
      storeChunks<RowVectors, Merges>(ring.base + offset, stretch, scanSize, chunks, rows, length);
    } else {
      if (Merges) copyFromRing(ring, offset, staging, bytes);
      storeChunks<RowVectors, Merges>(staging, stretch, scanSize, chunks, rows, length);
      copyToRing(ring, offset, staging, bytes);
    }
    offset = ring.add(offset, ring.reduce(bytes));
  }
}
#endif

}  // namespace

bool ScanPacker::plan(const std::vector<ScanValueColumn>& columns, std::uint64_t scanSize) {
  planned_ = false;
  columns_ = columns;
  scanSize_ = scanSize;
  chunks_.clear();
  rowVectors_ = 0;
  merges_ = false;
  order_.resize(columns.size());
  std::iota(order_.begin(), order_.end(), 0u);
  std::sort(order_.begin(), order_.end(),
            [&](std::uint32_t a, std::uint32_t b) { return columns[a].byteOffset < columns[b].byteOffset; });
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const ScanValueColumn& column = columns[order_[i]];
    if (column.bytes < 1 || column.bytes > 4 || column.byteOffset >= scanSize ||
        column.bytes > scanSize - column.byteOffset) {
      return false;
    }
    if (i + 1 < order_.size() && column.byteOffset + column.bytes > columns[order_[i + 1]].byteOffset) return false;
  }
  if (scanSize >= kChunkBytes && !order_.empty()) {
    // Chunks from the scan's start on; where the scan is no whole number of
    // them, the last ends with the scan and overlaps the one before it
    // (both write the same bytes there).
    std::vector<std::uint64_t> starts;
    for (std::uint64_t start = 0; start + kChunkBytes <= scanSize; start += kChunkBytes) starts.push_back(start);
    if (scanSize % kChunkBytes != 0) starts.push_back(scanSize - kChunkBytes);
    std::size_t first = 0;  // the first place that ends after a chunk's start
    for (const std::uint64_t start : starts) {
      while (first < order_.size() && columns[order_[first]].byteOffset + columns[order_[first]].bytes <= start) {
        ++first;
      }
      if (first == order_.size() || columns[order_[first]].byteOffset >= start + kChunkBytes) continue;
      Chunk chunk;
      chunk.start = start;
      chunk.rowByte = 4 * first;
      std::fill(&chunk.shuffle[0][0], &chunk.shuffle[0][0] + sizeof chunk.shuffle, std::uint8_t{0x80});
      std::size_t p = first;
      for (std::uint64_t b = 0; b < kChunkBytes; ++b) {
        const std::uint64_t at = start + b;
        while (p < order_.size() && columns[order_[p]].byteOffset + columns[order_[p]].bytes <= at) ++p;
        if (p == order_.size() || columns[order_[p]].byteOffset > at) continue;  // a byte of no place
        const ScanValueColumn& column = columns[order_[p]];
        const auto k = static_cast<unsigned>(at - column.byteOffset);
        const std::uint64_t rowByte = 4 * (p - first) + k;  // below 64: at most 16 places meet a chunk
        chunk.shuffle[rowByte / 16][b] = static_cast<std::uint8_t>(rowByte % 16);
        chunk.mask[b] = maskByte(column, k);
        rowVectors_ = std::max(rowVectors_, static_cast<unsigned>(rowByte / 16 + 1));
      }
      merges_ = merges_ ||
                std::any_of(std::begin(chunk.mask), std::end(chunk.mask), [](std::uint8_t m) { return m != 0xFF; });
      chunks_.push_back(chunk);
    }
    rowVectors_ = rowVectors_ <= 2 ? rowVectors_ : 4;
  }
  planned_ = true;
  return true;
}

void ScanPacker::store(const RingView& ring, std::uint64_t offset, std::size_t count,
                       const std::int32_t* const* values) {
#if defined(__x86_64__)
  if (processorHasAvx2() && !chunks_.empty()) {
    const std::size_t length = rowLength(order_.size());
    rows_.resize(kStretchScans * length + kRowPadding);
    std::int32_t* rows = rows_.data();
    sources_.resize(length);
    for (std::size_t r = 0; r < length; ++r) sources_[r] = values[order_[r < order_.size() ? r : 0]];
    const std::int32_t* const* sources = sources_.data();
    staging_.resize(kStretchScans * scanSize_);
    std::uint8_t* staging = staging_.data();
    if (rowVectors_ == 1) {
      if (merges_) {
        storeRun<1, true>(ring, offset, count, scanSize_, chunks_, sources, length, rows, staging);
      } else {
        storeRun<1, false>(ring, offset, count, scanSize_, chunks_, sources, length, rows, staging);
      }
    } else if (rowVectors_ == 2) {
      if (merges_) {
        storeRun<2, true>(ring, offset, count, scanSize_, chunks_, sources, length, rows, staging);
      } else {
        storeRun<2, false>(ring, offset, count, scanSize_, chunks_, sources, length, rows, staging);
      }
    } else if (merges_) {
      storeRun<4, true>(ring, offset, count, scanSize_, chunks_, sources, length, rows, staging);
    } else {
      storeRun<4, false>(ring, offset, count, scanSize_, chunks_, sources, length, rows, staging);
    }
    return;
  }
#endif
  storeByColumns(ring, offset, count, values);
}

void ScanPacker::storeByColumns(const RingView& ring, std::uint64_t offset, std::size_t count,
                                const std::int32_t* const* values) const {
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const ScanValueColumn& column = columns_[c];
    storeColumnOfWidth(ring, column.bytes, ring.add(offset, ring.reduce(column.byteOffset)), values[c], count,
                       column.writeMask);
  }
}

}  // namespace acq_sim::detail
