// The board's system-time fields and time stamps from a UTC instant of the
// computer's clock (microsecond resolution). The instant is the caller's,
// so that one reading serves every field.
#pragma once

#include <boost/date_time/posix_time/ptime.hpp>
#include <cstdint>

#include "BoardProp.h"

// Year, day of the year (1 for 1 January), whole second of the day; the
// sub-second code not used (0x7FFFFC00) and its value 0.
void fillSystemTimeFields(BOARD_ACQUISITION_PROP& fields, const boost::posix_time::ptime& now);
// Seconds and nanoseconds since 1970-01-01 00:00:00 UTC.
void getUnixTimestamp(uint32_t stamp[2], const boost::posix_time::ptime& now);
