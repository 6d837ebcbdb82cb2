// Writing samples into a ring from a generator: byte offsets that wrap at the
// ring's end, and the few ways a sample is stored. Samples never straddle the
// end in a well-formed layout; one that would is written byte by byte around
// it, so no write ever leaves the ring's memory.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "acq_sim/MeasurementBuffer.h"
#include "acq_sim/SampleGenerator.h"
#include "acq_sim/ScanDescriptor.h"

namespace acq_sim::detail {

struct RingView {
  std::uint8_t* base = nullptr;
  std::uint64_t capacity = 0;
  std::uint64_t scanStep = 0;  // scan size, reduced into the ring
  std::uint64_t start = 0;     // offset of the write position

  explicit RingView(const MeasurementBuffer& ring)
      : base(ring.base()), capacity(ring.capacity()), scanStep(0), start(0) {
    if (usable()) {
      scanStep = ring.scanSize() % capacity;
      start = static_cast<std::uint64_t>(ring.writeCursor().position - base);
    }
  }
  bool usable() const { return base != nullptr && capacity != 0; }

  // Any offset reduced into the ring.
  std::uint64_t reduce(std::uint64_t offset) const { return offset < capacity ? offset : offset % capacity; }
  // offset + step for two offsets that already lie in the ring.
  std::uint64_t add(std::uint64_t offset, std::uint64_t step) const {
    return offset >= capacity - step ? offset - (capacity - step) : offset + step;
  }

  std::uint32_t load(std::uint64_t offset, unsigned bytes) const {
    std::uint32_t value = 0;
    if (offset + bytes <= capacity) {
      for (unsigned i = 0; i < bytes; ++i) value |= std::uint32_t{base[offset + i]} << (8 * i);
    } else {
      for (unsigned i = 0; i < bytes; ++i) value |= std::uint32_t{base[reduce(offset + i)]} << (8 * i);
    }
    return value;
  }
  // The low `bytes` bytes of the value, little-endian.
  void store(std::uint64_t offset, std::uint32_t value, unsigned bytes) const {
    if (offset + bytes <= capacity) {
      if (bytes == 4) {
        std::memcpy(base + offset, &value, 4);  // the simulator runs on little-endian hosts only
        return;
      }
      for (unsigned i = 0; i < bytes; ++i) base[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    } else {
      for (unsigned i = 0; i < bytes; ++i) base[reduce(offset + i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  }
  // Replaces the bits of `mask` in the word of `bytes` bytes at the offset.
  void storeMasked(std::uint64_t offset, std::uint32_t value, std::uint32_t mask, unsigned bytes) const {
    if (mask == 0xFFFFFFFFu && bytes == 4) {
      store(offset, value, 4);
      return;
    }
    std::uint32_t old = load(offset, bytes);
    store(offset, (old & ~mask) | (value & mask), bytes);
  }
};

// The analog families' rule: 1- and 3-byte samples are the value's low bytes,
// 2- and 4-byte samples replace the bits of the write mask in their word.
inline void storeAnalog(const RingView& ring, std::uint64_t offset, unsigned bytes, std::uint32_t value,
                        std::uint32_t writeMask) {
  switch (bytes) {
    case 1:
    case 3:
      ring.store(offset, value, bytes);
      break;
    case 2:
      ring.storeMasked(offset, value, writeMask & 0xFFFFu, 2);
      break;
    case 4:
      ring.storeMasked(offset, value, writeMask, 4);
      break;
    default:
      break;  // no such sample width in a scan layout
  }
}

// Where a channel's entries lie within a scan.
struct EntryLayout {
  std::vector<std::uint64_t> byteOffset;
  std::vector<unsigned> byteCount;

  explicit EntryLayout(const acq_common::ScanEntries& entries) {
    for (const acq_common::ScanEntry& entry : entries) {
      byteOffset.push_back(entry.bitOffset / 8);
      byteCount.push_back(entry.byteCount());
    }
  }
  std::size_t size() const { return byteOffset.size(); }
};

// Runs through entries x scans samples from the ring's write position: the
// entry at `cursor` gets write(ring, offset, entry, k), k counting from 0;
// after the last entry of a scan the cursor returns to 0 and the next scan
// begins. The cursor is kept between calls.
template <class Write>
void forEachSample(MeasurementBuffer& target, const EntryLayout& layout, std::uint64_t& cursor, std::uint64_t scans,
                   Write&& write) {
  RingView ring(target);
  const std::size_t entries = layout.size();
  if (!ring.usable() || entries == 0) return;
  if (cursor >= entries) cursor = 0;
  std::uint64_t scan = ring.start;
  const std::uint64_t total = entries * scans;
  for (std::uint64_t k = 0; k < total; ++k) {
    const std::size_t e = static_cast<std::size_t>(cursor);
    write(ring, ring.add(scan, ring.reduce(layout.byteOffset[e])), e, k);
    if (++cursor == entries) {
      cursor = 0;
      scan = ring.add(scan, ring.scanStep);
    }
  }
}

// A channel's values for a run of its samples: fill(first, stride, count,
// out) writes the values of sample indices first, first + stride, ... into
// out[0 .. count). The runs are at most kColumnRun long, and out holds
// kColumnRun values whatever the count.
inline constexpr std::size_t kColumnRun = kScanValueRun;

// Stores `count` values of one entry, scan after scan, from `offset` on, in
// the analog families' way (see storeAnalog). Runs that stay clear of the
// ring's end are written without a test per sample.
template <unsigned Bytes>
void storeColumn(const RingView& ring, std::uint64_t offset, const std::int32_t* values, std::size_t count,
                 std::uint32_t writeMask) {
  const std::uint64_t step = ring.scanStep;
  std::size_t i = 0;
  while (i < count) {
    if (offset + Bytes > ring.capacity) {  // a sample around the end
      storeAnalog(ring, offset, Bytes, static_cast<std::uint32_t>(values[i]), writeMask);
      offset = ring.add(offset, step);
      ++i;
      continue;
    }
    // Samples whose bytes all lie before the ring's end.
    const std::uint64_t clear = step == 0 ? count - i : (ring.capacity - Bytes - offset) / step + 1;
    const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(clear, count - i));
    std::uint8_t* place = ring.base + offset;
    for (std::size_t j = 0; j < run; ++j, place += step) {
      const auto value = static_cast<std::uint32_t>(values[i + j]);
      if constexpr (Bytes == 1) {
        place[0] = static_cast<std::uint8_t>(value);
      } else if constexpr (Bytes == 3) {
        // Two stores instead of three, little-endian as the ring is.
        const auto low = static_cast<std::uint16_t>(value);
        std::memcpy(place, &low, 2);
        place[2] = static_cast<std::uint8_t>(value >> 16);
      } else if constexpr (Bytes == 2) {
        const std::uint16_t mask = static_cast<std::uint16_t>(writeMask);
        std::uint16_t old;
        std::memcpy(&old, place, 2);
        const auto word = static_cast<std::uint16_t>((old & ~mask) | (value & mask));
        std::memcpy(place, &word, 2);
      } else {
        std::uint32_t old;
        std::memcpy(&old, place, 4);
        const std::uint32_t word = (old & ~writeMask) | (value & writeMask);
        std::memcpy(place, &word, 4);
      }
    }
    i += run;
    offset = ring.add(offset, ring.reduce(run * step));
  }
}

inline void storeColumnOfWidth(const RingView& ring, unsigned bytes, std::uint64_t offset, const std::int32_t* values,
                               std::size_t count, std::uint32_t writeMask) {
  switch (bytes) {
    case 1:
      storeColumn<1>(ring, offset, values, count, writeMask);
      break;
    case 2:
      storeColumn<2>(ring, offset, values, count, writeMask);
      break;
    case 3:
      storeColumn<3>(ring, offset, values, count, writeMask);
      break;
    case 4:
      storeColumn<4>(ring, offset, values, count, writeMask);
      break;
    default:
      break;  // no such sample width in a scan layout
  }
}

// The same value at the first entry's place of every scan, as forEachScan
// with storeAnalog would write it.
inline void writeFirstEntryColumn(MeasurementBuffer& target, const EntryLayout& layout, std::uint64_t scans,
                                  std::uint32_t writeMask, std::int32_t value) {
  RingView ring(target);
  if (!ring.usable() || layout.size() == 0) return;
  std::int32_t values[kColumnRun];
  std::fill(values, values + kColumnRun, value);
  std::uint64_t offset = ring.add(ring.start, ring.reduce(layout.byteOffset[0]));
  for (std::uint64_t done = 0; done < scans;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kColumnRun, scans - done));
    storeColumnOfWidth(ring, layout.byteCount[0], offset, values, count, writeMask);
    offset = ring.add(offset, ring.reduce(count * ring.scanStep));
    done += count;
  }
}

// Whether each entry's bytes lie inside one scan and no two entries share a
// byte: then writing the channel entry by entry leaves the same bytes as
// writing it sample by sample.
inline bool entriesAreDisjoint(const EntryLayout& layout, std::uint64_t scanSize) {
  for (std::size_t a = 0; a < layout.size(); ++a) {
    if (layout.byteOffset[a] + layout.byteCount[a] > scanSize) return false;
    for (std::size_t b = a + 1; b < layout.size(); ++b) {
      if (layout.byteOffset[a] < layout.byteOffset[b] + layout.byteCount[b] &&
          layout.byteOffset[b] < layout.byteOffset[a] + layout.byteCount[a]) {
        return false;
      }
    }
  }
  return true;
}

// Writes entries x scans samples as forEachSample does, sample k of the call
// having the index first + k, with the values from `fill` (see kColumnRun).
// Each entry's samples are computed and stored in runs, one entry after the
// other; a layout where that could change the bytes written, or a cursor in
// the middle of a scan, goes sample by sample.
template <class Fill>
void writeColumns(MeasurementBuffer& target, const EntryLayout& layout, std::uint64_t& cursor, std::uint64_t first,
                  std::uint64_t scans, std::uint32_t writeMask, Fill&& fill) {
  RingView ring(target);
  const std::size_t entries = layout.size();
  if (!ring.usable() || entries == 0) return;
  if (cursor >= entries) cursor = 0;
  // A fill may write past `count` up to kColumnRun values.
  std::int32_t values[kColumnRun];
  if (cursor != 0 || target.scanSize() >= ring.capacity || !entriesAreDisjoint(layout, target.scanSize())) {
    forEachSample(target, layout, cursor, scans,
                  [&](const RingView& view, std::uint64_t offset, std::size_t e, std::uint64_t k) {
                    fill(first + k, std::uint64_t{1}, std::size_t{1}, values);
                    storeAnalog(view, offset, layout.byteCount[e], static_cast<std::uint32_t>(values[0]), writeMask);
                  });
    return;
  }
  for (std::size_t e = 0; e < entries; ++e) {
    std::uint64_t offset = ring.add(ring.start, layout.byteOffset[e]);
    for (std::uint64_t done = 0; done < scans;) {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kColumnRun, scans - done));
      fill(first + done * entries + e, std::uint64_t{entries}, count, values);
      storeColumnOfWidth(ring, layout.byteCount[e], offset, values, count, writeMask);
      offset = ring.add(offset, ring.reduce(count * ring.scanStep));
      done += count;
    }
  }
}

// The value columns of a layout that writeColumns writes entry by entry:
// one per entry, in the layout's order; false while the cursor stands in
// the middle of a scan.
inline bool appendEntryColumns(const EntryLayout& layout, std::uint64_t cursor, std::uint32_t writeMask,
                               std::vector<ScanValueColumn>& columns) {
  if (layout.size() == 0 || (cursor != 0 && cursor < layout.size())) return false;
  for (std::size_t e = 0; e < layout.size(); ++e) {
    columns.push_back(ScanValueColumn{layout.byteOffset[e], layout.byteCount[e], writeMask});
  }
  return true;
}

// The values writeColumns would store for `scans` scans from sample index
// `first` on, entry e's into out[e] (see kColumnRun).
template <class Fill>
void fillEntryColumns(const EntryLayout& layout, std::uint64_t first, std::uint64_t scans, std::int32_t* const* out,
                      Fill&& fill) {
  const std::size_t entries = layout.size();
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(scans, kColumnRun));
  for (std::size_t e = 0; e < entries; ++e) fill(first + e, std::uint64_t{entries}, count, out[e]);
}

// Runs once per scan over the place of the first entry: write(ring, offset, k).
template <class Write>
void forEachScan(MeasurementBuffer& target, const EntryLayout& layout, std::uint64_t scans, Write&& write) {
  RingView ring(target);
  if (!ring.usable() || layout.size() == 0) return;
  std::uint64_t place = ring.add(ring.start, ring.reduce(layout.byteOffset[0]));
  for (std::uint64_t k = 0; k < scans; ++k) {
    write(ring, place, k);
    place = ring.add(place, ring.scanStep);
  }
}

// Conversions of computed sample values to 32 bits. Values beyond the range
// saturate and a value that is not a number gives 0, where a plain cast would
// be undefined.
inline std::int32_t truncate32(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}
inline std::int32_t round32(double value) { return truncate32(std::round(value)); }

}  // namespace acq_sim::detail
