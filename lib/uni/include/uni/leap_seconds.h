// The TAI-UTC offset in seconds, from the published leap-second list up to
// the leap second of 2017-01-01. Later leap seconds are not known here.
#pragma once
#include <cstdint>
#include <span>

namespace uni {

struct LeapSecondEntry {
  std::int64_t utcSeconds;  // seconds since 1970-01-01 UTC when the offset starts
  std::int32_t taiOffset;   // TAI - UTC from then on
};

// The rows in ascending order; the first row starts at time 0 with 10 s.
std::span<const LeapSecondEntry> leapSecondTable();

// The offset applied before the first leap second of the list.
inline constexpr std::int32_t kInitialTaiOffset = 10;

// The offset of the newest row for which predicate(row, value) holds,
// searching backwards; kInitialTaiOffset when it holds for no row after the
// first.
template <class Predicate>
std::int32_t findLeapEntry(std::int64_t value, Predicate predicate) {
  auto table = leapSecondTable();
  for (std::size_t i = table.size(); i-- > 1;)
    if (predicate(table[i], value)) return table[i].taiOffset;
  return kInitialTaiOffset;
}

// The TAI-UTC offset in force at `taiSeconds` (TAI seconds since 1970).
std::int32_t leapSecondsForTai(std::int64_t taiSeconds);

}  // namespace uni
