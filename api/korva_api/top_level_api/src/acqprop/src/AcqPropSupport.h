// What the acquisition property handlers share: the board record and model
// look-ups, the list and limit checks, the readers of value texts and the
// update-needed flags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "FunctionTraceScope.h"
#include "Property.h"
#include "ValueUnit.h"

namespace Prop {
class Board;
}
struct TargetInfo;

namespace acqprop {

inline constexpr uint32_t kNotUsed = 0x7FFFFC00u;
inline constexpr uint32_t kNameUnknown = 0x7FFFF800u;
inline constexpr uint32_t kOffMarker = 0x7FFFF200u;
inline constexpr float kFloatNotUsed = 2147482624.0f;
inline constexpr float kOffFloat = 2147480064.0f;
inline constexpr uint32_t kNoKind = 0xFFFF0000u;
// The value kinds of the signal sources and of the flag words.
inline constexpr uint32_t kSourceKind = 0x50000u;
inline constexpr uint32_t kToggleKind = 0x60000u;

// Board indices 0..128 (128 the virtual board).
inline bool validBoard(int board) { return board >= 0 && board < kBoardPropCount; }
inline BOARD_PROP& boardRecord(int board) { return g_boardProps[board]; }

// The board's property model; null without one (or for an index that
// names no found board). Throws "Singleton not instantiated" without a
// board manager.
std::shared_ptr<Prop::Board> boardModel(int board);
// The board's properties, or null; the model is kept alive by the board object.
const Prop::Property* acqProperty(int board, std::string_view name);
const Prop::Property* sectionProperty(int board, std::string_view section, std::string_view name);
const Prop::Property* timingProperty(int board, std::string_view name);

// Whether a property's allowed values hold the code (as an unsigned value)
// or the float (float entries and unsigned entries compare by value).
bool listHolds(const Prop::Property& property, uint32_t code);
bool listHoldsFloat(const Prop::Property& property, float value);

// The programmable limits of a property, read as numbers (an attribute
// that is not text counts as 0), compared exactly with the value.
enum class Limits { Missing, Inside, TooLow, TooHigh };
Limits checkLimits(const Prop::Property& property, double value);

// Whether a stored float is the not-used marker.
bool isNotUsed(float stored);

// A leading decimal number that is not negative and fits 32 bits.
bool readDecimal(const char* text, uint32_t& value);
// A leading "%d" number, negative numbers included (kept as unsigned).
bool readSignedDecimal(const char* text, uint32_t& value);
// The whole text (surrounding blanks allowed) as a finite number.
bool readWholeNumber(const char* text, double& value);
// A leading number (as "%f" reads it) that is finite.
bool readLeadingNumber(const char* text, float& value);

// A value word in its kind: the value bits, or a marker whole (0x7FFFF800
// for an unknown word, 0xFFFF for a null text).
uint32_t wordCode(const char* text, uint32_t kind);
// The name of a stored value in its kind; "" when it has none.
std::string codeName(uint32_t stored, uint32_t kind);

bool sameText(std::string_view a, std::string_view b);

// The keyword of a parsed sub-target: the table's keyword, else the text
// as written.
const std::string& keywordOf(const TargetInfo& subTarget);

// A routed signal line of the board record ("TRIG", "Star", "AcqClk", ...):
// its keyword, its number of lines (0 for a single line, which ignores the
// index) and whether it has a glitch filter.
struct RouteLine {
  const char* keyword;
  int count;
  bool glitchFilter;
  BOARD_SIG_ROUTE_PROP* (*entries)(BOARD_SIG_ROUTING&);

  // The entry of line `index`; null for an index outside the lines.
  BOARD_SIG_ROUTE_PROP* entry(BOARD_SIG_ROUTING& routing, int index) const {
    if (count == 0) return entries(routing);
    if (index < 0 || index >= count) return nullptr;
    return entries(routing) + index;
  }
};
// The routed line a keyword names (case ignored); null for the internal
// signals, the frequency outputs and unknown keywords.
const RouteLine* findRouteLine(std::string_view keyword);

inline void raise(uint32_t& flag) { flag = 1; }

// The record the board-level text handlers fill: zero, no unit.
inline BOARD_ACQUISITION_PROP emptyAcqRecord() {
  BOARD_ACQUISITION_PROP record{};
  record.StartDelay.unit = kNoUnitCode;
  record.CorrLimit.unit = kNoUnitCode;
  return record;
}

inline VALUEUNIT asValueUnit(const BoardValueWithUnit& v) { return VALUEUNIT{v.value, v.unit}; }
inline BoardValueWithUnit asStored(const VALUEUNIT& v) { return BoardValueWithUnit{v.Val, v.Unit}; }

// A range item: its programmable limits decide, compared exactly with the
// unsigned request. A stored marker answers notUsed, an unchanged value 0;
// an item the board's description lacks answers notUsed too (the rule of
// absentItemAnswer), a property without both limits admits nothing
// (100010, logged with the item). Inside the limits the value is stored
// and the flag raised.
template <class Trace>
int storeInRange(Trace& trace, uint32_t& field, uint32_t requested, const Prop::Property* property,
                 std::string_view item, int notUsed, int tooHigh, int tooLow, uint32_t* flag) {
  if (field == kNotUsed) return notUsed;
  if (requested == field) return ERR_NONE;
  if (!property) {
    KORVA_TRACE_LOG(trace, LogOnError, "Property not found");
    return absentItemAnswer(notUsed);
  }
  switch (checkLimits(*property, static_cast<double>(requested))) {
    case Limits::Missing:
      KORVA_TRACE_LOG(trace, LogOnError, "{}: ProgMin or ProgMax missing", item);
      return ERR_INTERNAL_ERROR;
    case Limits::TooLow:
      return tooLow;
    case Limits::TooHigh:
      return tooHigh;
    case Limits::Inside:
      break;
  }
  field = requested;
  if (flag) raise(*flag);
  return ERR_NONE;
}

}  // namespace acqprop
