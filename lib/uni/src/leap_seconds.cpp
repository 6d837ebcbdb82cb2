// The leap-second table as constant data.
#include "uni/leap_seconds.h"

#include <array>

namespace uni {
namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
constexpr std::int64_t daysFromCivil(int year, unsigned month, unsigned day) {
  // January and February count as the end of the previous year, which puts the leap day last:
  // 2017-01-01 is computed in year 2016.
  year -= month <= 2;
  // Division truncates toward zero, so negative years are shifted to round down: year -1 gives era
  // -1, not 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // Months count from March, so January is 10 and (153 * 10 + 2) / 5 gives the 306 days before it.
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

constexpr LeapSecondEntry at(int year, unsigned month, std::int32_t offset) {
  return {daysFromCivil(year, month, 1) * 86400, offset};
}

constexpr std::array<LeapSecondEntry, 28> kLeapSeconds{{
    {0, 10},         at(1972, 7, 11), at(1973, 1, 12), at(1974, 1, 13), at(1975, 1, 14), at(1976, 1, 15),
    at(1977, 1, 16), at(1978, 1, 17), at(1979, 1, 18), at(1980, 1, 19), at(1981, 7, 20), at(1982, 7, 21),
    at(1983, 7, 22), at(1985, 7, 23), at(1988, 1, 24), at(1990, 1, 25), at(1991, 1, 26), at(1992, 7, 27),
    at(1993, 7, 28), at(1994, 7, 29), at(1996, 1, 30), at(1997, 7, 31), at(1999, 1, 32), at(2006, 1, 33),
    at(2009, 1, 34), at(2012, 7, 35), at(2015, 7, 36), at(2017, 1, 37),
}};
static_assert(kLeapSeconds[27].utcSeconds == 1483228800);  // 2017-01-01T00:00:00Z

}  // namespace

std::span<const LeapSecondEntry> leapSecondTable() { return kLeapSeconds; }

// Adding a row's own offset moves its start to TAI: the 2017 row applies from 1483228800 + 37 =
// 1483228837.
std::int32_t leapSecondsForTai(std::int64_t taiSeconds) {
  return findLeapEntry(
      taiSeconds, [](const LeapSecondEntry& row, std::int64_t tai) { return row.utcSeconds + row.taiOffset <= tai; });
}

}  // namespace uni
