// The default look-ups of the board description, the system-time helpers
// and the small text buffer of the acquisition defaults.
#include <algorithm>
#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AcqClock.h"
#include "AcqDefaults.h"
#include "AcqPropSupport.h"
#include "PropBoard.h"
#include "ValueUnit.h"

using acqprop::kFloatNotUsed;
using acqprop::kNotUsed;

namespace {

// Answers in the kind that was asked for, so a caller can read the result the same way whether or
// not a default exists, and compares it with the matching "not used" marker.
Prop::ValueVariant missingDefault(int requestKind) {
  if (requestKind == kDefaultAsFloat) return Prop::ValueVariant(kFloatNotUsed);
  if (requestKind == kDefaultAsValueUnit) return Prop::ValueVariant(VALUEUNIT{kFloatNotUsed, UNIT_NONE});
  return Prop::ValueVariant(kNotUsed);
}

// The entry the property's "Default" position names, in the requested
// kind; a value with unit without its own unit takes the property's "Unit".
// The property is found once for all three of its parts.
Prop::ValueVariant defaultOf(const Prop::Property* property, int requestKind) {
  // Lets both public look-ups pass on a failed search without testing it themselves.
  if (!property) return missingDefault(requestKind);
  const Prop::ValueVariant* position = property->findAttribute("Default");
  const Prop::IDElementVec& list = property->values;
  if (!position || !position->isNumeric()) return missingDefault(requestKind);
  // "Default" is a zero-based position: 2 in a list of three names the last entry. A negative
  // position such as -1 becomes 4294967295 as unsigned, so the single size check below rejects it
  // too.
  const auto index = static_cast<uint32_t>(position->asInt());
  if (index >= list.size()) return missingDefault(requestKind);
  const Prop::ValueVariant& entry = list[index].value;
  switch (requestKind) {
    case kDefaultAsInteger:
      // Read as signed and then converted, so a negative entry keeps its bit pattern: -1 becomes
      // 4294967295.
      return Prop::ValueVariant(static_cast<uint32_t>(entry.asInt()));
    case kDefaultAsFloat:
      return Prop::ValueVariant(entry.asFloat());
    case kDefaultAsValueUnit: {
      // An entry carrying its own unit is returned unchanged and ignores the property's "Unit".
      if (entry.isValueUnit()) return entry;
      const Prop::ValueVariant* unit = property->findAttribute("Unit");
      const uint32_t code = unit ? unitFromName(unit->toString()) : UNIT_NONE;
      const VALUEUNIT value{entry.asFloat(), code};
      // An unusable pair of number and unit is replaced by the marker, so no half-valid default
      // gets out.
      if (!isValidValueUnit(value)) return missingDefault(requestKind);
      return Prop::ValueVariant(value);
    }
    default:
      return Prop::ValueVariant(entry.asUInt());
  }
}

}  // namespace

Prop::ValueVariant getBoardPropertyDefault(const Prop::Board* model, const char* section, const char* property,
                                           int requestKind) {
  if (!model || !section || !property) return missingDefault(requestKind);
  return defaultOf(model->findSectionProperty(section, property), requestKind);
}

Prop::ValueVariant getBoardModePropertyDefault(const Prop::Board* model, const char* section, std::string_view property,
                                               std::string_view mode, int requestKind) {
  if (!model || !section) return missingDefault(requestKind);
  // The mode form knows the float and value-with-unit kinds only; every
  // other kind reads the entry as an unsigned number.
  if (requestKind != kDefaultAsFloat && requestKind != kDefaultAsValueUnit) requestKind = 0;
  // Differs from the plain form in searching one level deeper, for the entry of this mode below
  // the property.
  return defaultOf(model->findSectionSubProperty(section, property, mode), requestKind);
}

void fillSystemTimeFields(BOARD_ACQUISITION_PROP& fields, const boost::posix_time::ptime& now) {
  const boost::gregorian::date day = now.date();
  const boost::posix_time::time_duration sinceMidnight = now.time_of_day();
  fields.Year = static_cast<float>(static_cast<int>(day.year()));
  // Counted from 1, so 1 February gives 32.
  fields.Day = static_cast<float>(day.day_of_year());
  // Whole seconds since midnight: 13:05:09 gives 46800 + 300 + 9 = 47109. Fractions of a second
  // are dropped.
  fields.Second =
      static_cast<float>(sinceMidnight.hours() * 3600 + sinceMidnight.minutes() * 60 + sinceMidnight.seconds());
  // Marks the sub-second part as not supplied.
  fields.SubSecCode = kNotUsed;
  fields.SubSecValue = 0.0f;
}

// Splits the time since 1970 into whole seconds and the remaining nanoseconds. 1.5 seconds after
// the epoch is 1500000 microseconds and gives 1 and 500000000. The time is used as passed in, with
// no time zone conversion.
void getUnixTimestamp(uint32_t stamp[2], const boost::posix_time::ptime& now) {
  static const boost::posix_time::ptime kEpoch(boost::gregorian::date(1970, 1, 1));
  const int64_t micros = (now - kEpoch).total_microseconds();
  stamp[0] = static_cast<uint32_t>(micros / 1000000);
  // At most 999999 * 1000, which fits 32 bits; the resolution remains one microsecond.
  stamp[1] = static_cast<uint32_t>((micros % 1000000) * 1000);
}

SmallTextBuffer::SmallTextBuffer(std::size_t capacity) {
  // A request of 0 becomes 1, which leaves room for the terminator.
  capacity = std::clamp<std::size_t>(capacity, 1, kMaxCapacity);
  if (capacity > kInlineSize) {
    if (char* heap = static_cast<char*>(std::malloc(capacity))) {
      heap[0] = '\0';
      data_ = heap;
      capacity_ = capacity;
      return;
    }
  }
  // Reached for small sizes and also when malloc fails. The buffer then works with the inline
  // storage, so construction does not fail and the capacity may be smaller than requested.
  capacity_ = std::min(capacity, kInlineSize);
}

// Doubles the capacity up to kMaxCapacity. On false, the old storage, its text and its capacity
// are all still valid.
bool SmallTextBuffer::grow() {
  if (capacity_ >= kMaxCapacity) return false;
  const std::size_t wanted = std::min(capacity_ * 2, kMaxCapacity);
  char* storage = nullptr;
  if (onHeap()) {
    // The result goes to a local first, because a failed realloc returns null but leaves the old
    // block allocated.
    storage = static_cast<char*>(std::realloc(data_, wanted));
  } else if ((storage = static_cast<char*>(std::malloc(wanted))) != nullptr) {
    // Copies the text plus the byte after it, the terminator's place. When called from
    // appendFormat that byte may already belong to new output, which is then formatted again from
    // used_.
    std::memcpy(storage, inline_, used_ + 1);
  }
  if (!storage) return false;
  data_ = storage;
  capacity_ = wanted;
  return true;
}

// Appends formatted text, growing when needed. The result is the full length the text required, so
// it can exceed what was stored if growing failed or hit the limit; -1 means a formatting error,
// with the earlier text kept.
int SmallTextBuffer::appendFormat(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  // The first vsnprintf uses up its argument list, so a second pass needs this copy, released on
  // every path.
  va_copy(again, arguments);
  std::size_t free = capacity_ - used_;
  int result = std::vsnprintf(data_ + used_, free, format, arguments);
  va_end(arguments);
  if (result < 0) {
    data_[used_] = '\0';  // whatever the failed call left behind is dropped
    va_end(again);
    return -1;
  }
  // Grows until text and terminator fit or grow refuses. With 10 of 16 bytes used and a result of
  // 9, 10 bytes are needed but 6 are free; one doubling to 32 leaves 22.
  bool grew = false;
  while (static_cast<std::size_t>(result) + 1 > capacity_ - used_ && grow()) grew = true;
  if (grew) {
    free = capacity_ - used_;
    result = std::vsnprintf(data_ + used_, free, format, again);
    if (result < 0) {
      data_[used_] = '\0';
      va_end(again);
      return -1;
    }
  }
  va_end(again);
  // Counts only what was written: one byte of the free space is the terminator, so a cut-off text
  // advances used_ by free - 1.
  used_ += std::min(static_cast<std::size_t>(result), free - 1);
  return result;
}

// Returns to the empty inline state, so the buffer can be used again and a second call frees
// nothing.
void SmallTextBuffer::release() {
  if (onHeap()) std::free(data_);
  data_ = inline_;
  capacity_ = kInlineSize;
  used_ = 0;
  inline_[0] = '\0';
}
