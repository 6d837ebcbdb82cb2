// The sync-input rows of the string router: each getter reads one field of
// the board's sync-in record and writes its text; each setter parses its
// text and stores it once the board's current mode accepts it.
#include "SyncInItems.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "ApiErrorCodes.h"
#include "SyncInDefaults.h"
#include "SyncItemText.h"
#include "SyncSettingValidators.h"
#include "SyncSettings.h"
#include "SyncSettingsModel.h"

namespace sync_in_rows {

using Record = BOARD_ACQUISITION_SYNC_IN_PROP;
using R = Record;

// KindCode selects the family of names the code is looked up in, so it must match the one used by
// the setter of the same row; otherwise a stored code would be turned into text from another
// family.
template <std::uint32_t Record::*Field, std::uint32_t KindCode>
int getCode(int board, int, std::string& text) {
  text = getSyncInValueName(getBoardTimingState(board).*Field, KindCode);
  return ERR_NONE;
}

template <float Record::*Field>
int getFloat(int board, int, std::string& text) {
  formatSyncInNumber(text, getBoardTimingState(board).*Field, 0xFFFF0000u);
  return ERR_NONE;
}

// The Steps type selects the stepsText overload: ScalarSteps are written as an exact value with
// unit, FloatSteps as a float product. An empty member gives "PARAM_NOT_USED" and still counts as
// success.
template <class Steps, std::optional<Steps> Record::*Field>
int getSteps(int board, int, std::string& text) {
  text = sync_item_text::stepsText(getBoardTimingState(board).*Field);
  return ERR_NONE;
}

// The items in table order; the setter of row n logs kItems[n] once.
constexpr const char* kItems[] = {"mode",
                                  "correctionlimit",
                                  "protocol",
                                  "delaymechanism",
                                  "ipmode",
                                  "irigformat",
                                  "invertedinput",
                                  "cablelengthcompensation",
                                  "propcoeff",
                                  "intcoeff",
                                  "controlvalue",
                                  "majorsdoid",
                                  "minorsdoid",
                                  "domainnumber",
                                  "priority1",
                                  "priority2",
                                  "fixedoffset",
                                  "timescale",
                                  "utcoffsetvalid",
                                  "utcoffset",
                                  "announceinterval",
                                  "syncinterval",
                                  "delayrequestinterval",
                                  "announcereceipttimeout",
                                  "twostepenable",
                                  "profile",
                                  "followupinfo",
                                  "ptpdestinationmac"};

// The setting names the property model keys, in table order; the error
// base of row n is (2912 + n) x 100.
constexpr auto& kSettings = kSyncInSettingNames;
// Both arrays are indexed by the same row number. This catches a missing entry but not two swapped
// ones, which would make a row check its value against another setting.
static_assert(std::size(kSyncInSettingNames) == std::size(kItems));

// Row 0 gives 291200, row 5 gives 291700 and row 27 gives 293900. The setters add a small offset
// to it and negate the sum for answers that are warnings.
constexpr int32_t baseOf(int row) { return (2912 + row) * 100; }

// Lets a null value take the same path as empty text, since building a std::string from null is
// undefined.
std::string textOf(const char* value) { return value != nullptr ? value : ""; }

using Reader = uint32_t (*)(Record&, const std::string&);
using Assigner = void (*)(const Prop::Property&, Record&, const std::string&);
using Scope = SyncSettingScope<Record, Reader, Assigner>;

// The settings of the board's current mode; an empty map when the board's
// document does not define that mode (every setting is then not used).
Scope scopeOf(int board) {
  // Static, so it outlives the returned scope, which may go on referring to it.
  static const Prop::PropertyMap kNone;
  Record& record = getBoardTimingState(board);
  // The settings are those of the mode stored at this moment, so a scope is built anew in each
  // setter call and must not be kept across a mode change.
  const Prop::PropertyMap* settings = getAcqPropertySubMap(board, record.Mode);
  return Scope{settings != nullptr ? *settings : kNone, record, &syncInSettingCode, &assignReferencedSyncInSetting,
               getSyncInValueNames()};
}

// Lookup for the setDirect setters. Null means the current mode does not have the setting, which
// they answer with -(base + 10).
const Prop::Property* currentModeSetting(int board, int row) {
  return findAcqPropertyMode(board, getBoardTimingState(board).Mode, kSettings[row]);
}

// Leaves checking and storing to validateCodeSetting, which gets the whole scope and so can read
// other settings and assign dependents. setDirectCode is the plain counterpart that looks at its
// own setting alone.
template <int Row, std::uint32_t Record::*Field, std::uint32_t KindCode>
int setFamilyCode(int board, int, const char* value) {
  const Scope scope = scopeOf(board);
  // Text that names no known value is not turned away here; whatever code results goes to the
  // validator to be judged.
  const uint32_t code = getSyncInValueCode(textOf(value).c_str(), KindCode);
  return validateCodeSetting(scope, kSettings[Row], code, scope.record.*Field, KindCode,
                             SettingErrorCodes::coded(baseOf(Row)));
}

template <int Row, float Record::*Field>
int setFamilyFloat(int board, int, const char* value) {
  const Scope scope = scopeOf(board);
  float number = 0.0f;
  // Unreadable text becomes NaN, which equals no number, so the validator can tell it from a real
  // 0. setDirectFloat answers the same case itself with base + 12.
  if (!parseFloatText(textOf(value), number, 0.0f)) number = std::numeric_limits<float>::quiet_NaN();
  return validateFloatSetting(scope, kSettings[Row], number, scope.record.*Field,
                              SettingErrorCodes::numeric(baseOf(Row)));
}

// Whole numbers only: a fraction is cut toward zero and reported adjusted.
template <int Row>
int setAnnounceReceiptTimeout(int board, int, const char* value) {
  const Scope scope = scopeOf(board);
  return setWholeStepsSetting(scope, kSettings[Row], textOf(value), scope.record.AnnounceReceiptTimeout, baseOf(Row));
}

// The text as an exact value with its unit; none for a fraction over zero.
std::optional<Scalar> scalarOf(const char* value) {
  // Turns a parse exception into an empty optional, so setDirectScalar can answer with an error
  // code instead of letting the exception leave the setter.
  try {
    return parseRationalScalarText(textOf(value));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Hands the raw text on, so parsing, unit handling and rounding happen in setExactStepsSetting
// with the scope at hand; setDirectScalar does these steps itself.
template <int Row, std::optional<ScalarSteps> Record::*Field>
int setFamilyScalar(int board, int, const char* value) {
  const Scope scope = scopeOf(board);
  return setExactStepsSetting(scope, kSettings[Row], textOf(value), scope.record.*Field, baseOf(Row));
}

// Accepts a code only if the setting's value list contains it, and stores it only then. For row 5
// a mode without the setting gives -291710 and a code outside the list 291712; the record is
// untouched in both cases.
template <int Row, std::uint32_t Record::*Field, std::uint32_t KindCode>
int setDirectCode(int board, int, const char* value) {
  constexpr int32_t base = baseOf(Row);
  const Prop::Property* setting = currentModeSetting(board, Row);
  if (setting == nullptr) return -(base + 10);
  const uint32_t code = getSyncInValueCode(textOf(value).c_str(), KindCode);
  if (Prop::indexOf(setting->values, Prop::ValueVariant(code)) == -1) return base + 12;
  getBoardTimingState(board).*Field = code;
  return ERR_NONE;
}

// A value found in the setting's list is accepted at once; any other must pass the range check.
// Refusals return before the store, so the old number survives them.
template <int Row, float Record::*Field>
int setDirectFloat(int board, int, const char* value) {
  constexpr int32_t base = baseOf(Row);
  const Prop::Property* setting = currentModeSetting(board, Row);
  if (setting == nullptr) return -(base + 10);
  float number = 0.0f;
  if (!parseFloatText(textOf(value), number, 0.0f)) return base + 12;
  // A document that gives neither a list entry nor a range for the value
  // leaves nothing to check it against.
  if (Prop::indexOf(setting->values, Prop::ValueVariant(number)) == -1) {
    if (const int refused = checkFloatRange(number, *setting, SettingErrorCodes::numeric(base), ERR_INTERNAL_ERROR))
      return refused;
  }
  getBoardTimingState(board).*Field = number;
  return ERR_NONE;
}

// Stores an exact value with a unit as a count of resolution steps. The order matters: parse,
// convert to the setting's unit, check list or range, then round. The range is thus tested on the
// requested value and not on the rounded one.
template <int Row, std::optional<ScalarSteps> Record::*Field>
int setDirectScalar(int board, int, const char* value) {
  constexpr int32_t base = baseOf(Row);
  const Prop::Property* setting = currentModeSetting(board, Row);
  if (setting == nullptr) return -(base + 10);
  // Tested before parsing, so a request that exact arithmetic cannot hold gets its own answer
  // instead of the general base + 12 for unreadable text.
  if (const std::optional<BeyondExactRequest> beyond = beyondExactRequest(textOf(value)))
    return beyondExactAnswer(*beyond, *setting, SettingErrorCodes::numeric(base), ERR_INTERNAL_ERROR);
  const std::optional<Scalar> parsed = scalarOf(value);
  // A number without a unit is refused, as there would be no way to tell what it measures.
  if (!parsed || !parsed->hasUnit()) return base + 12;
  const Prop::ValueVariant* unitName = setting->findAttribute("Unit");
  const uint32_t unit = unitFromName(unitName != nullptr ? unitName->toString() : std::string());
  // Refuses a setting that declares no unit as well as a value of another kind, such as a voltage
  // where a time is expected. The conversion below relies on both having been ruled out.
  if (unitName == nullptr || !parsed->hasSameUnitKind(unit)) return base + 12;
  // List and range are compared in the setting's own unit: if that is nanoseconds, a request of 2
  // microseconds is checked as 2000.
  const RationalScalar inUnit(parsed->convertTo(unit));
  if (Prop::indexOf(setting->values, Prop::ValueVariant(inUnit)) == -1) {
    if (const int refused =
            rangeAnswer(checkProgMinMax(inUnit, *setting), SettingErrorCodes::numeric(base), ERR_INTERNAL_ERROR))
      return refused;
  }
  const ScalarSteps rounded = quantizeScalarByResolution(*setting, inUnit);
  getBoardTimingState(board).*Field = rounded;
  // The rounded value has already been stored, so -(base + 11) reports an adjustment and not a
  // refusal. With a resolution of 5 a request of 12 cannot be held exactly, and row 7 then answers
  // -291911. Rational arithmetic keeps this comparison free of float noise.
  return rounded.toScalar() == inUnit ? ERR_NONE : -(base + 11);
}

// Shared by the setter and getter of every row. The board selector is expanded through
// expandBoardList and the second one refused, which fits the handlers, whose second int is unnamed
// and unread.
constexpr Fanout kBoards{kSelectorExpanded, expandBoardList, kSelectorRefused, nullptr};

// Takes the item name from kItems by the row number. The same number is repeated in the setter's
// template arguments and must agree, or the setter would check another setting and answer with its
// error codes.
template <int Row>
constexpr PropertyTableEntry row(SetterForm1 setter, GetterForm1 getter) {
  return {callSpec<SetterForm1>(setter, kBoards), callSpec(getter, kBoards), kItems[Row]};
}

// Entry n must stand at position n. Rows 1 and 5 to 10 use the setDirect setters, which check only
// their own setting; most others go through a scope. Row 0 uses the mode setter, which resets the
// record and applies the defaults of the new mode.
constexpr PropertyTableEntry kSyncInRows[] = {
    row<0>(&SetTimingSyncInMode_Str, &getCode<&R::Mode, 0x10000>),
    row<1>(&setDirectScalar<1, &R::CorrectionLimit>, &getSteps<ScalarSteps, &R::CorrectionLimit>),
    row<2>(&setFamilyCode<2, &R::Protocol, 0x20000>, &getCode<&R::Protocol, 0x20000>),
    row<3>(&setFamilyCode<3, &R::DelayMechanism, 0x30000>, &getCode<&R::DelayMechanism, 0x30000>),
    row<4>(&setFamilyCode<4, &R::IPMode, 0x40000>, &getCode<&R::IPMode, 0x40000>),
    row<5>(&setDirectCode<5, &R::IRIGFormat, 0x50000>, &getCode<&R::IRIGFormat, 0x50000>),
    row<6>(&setDirectCode<6, &R::InvertedInput, 0x60000>, &getCode<&R::InvertedInput, 0x60000>),
    row<7>(&setDirectScalar<7, &R::CableLengthCompensation>, &getSteps<ScalarSteps, &R::CableLengthCompensation>),
    row<8>(&setDirectFloat<8, &R::PropCoeff>, &getFloat<&R::PropCoeff>),
    row<9>(&setDirectFloat<9, &R::IntCoeff>, &getFloat<&R::IntCoeff>),
    row<10>(&setDirectFloat<10, &R::ControlValue>, &getFloat<&R::ControlValue>),
    row<11>(&setFamilyFloat<11, &R::majorSdoId>, &getFloat<&R::majorSdoId>),
    row<12>(&setFamilyFloat<12, &R::minorSdoId>, &getFloat<&R::minorSdoId>),
    row<13>(&setFamilyFloat<13, &R::DomainNumber>, &getFloat<&R::DomainNumber>),
    row<14>(&setFamilyFloat<14, &R::Priority1>, &getFloat<&R::Priority1>),
    row<15>(&setFamilyFloat<15, &R::Priority2>, &getFloat<&R::Priority2>),
    row<16>(&setFamilyScalar<16, &R::FixedOffset>, &getSteps<ScalarSteps, &R::FixedOffset>),
    row<17>(&setFamilyCode<17, &R::TimeScale, 0x70000>, &getCode<&R::TimeScale, 0x70000>),
    row<18>(&setFamilyCode<18, &R::UTCOffsetValid, 0x80000>, &getCode<&R::UTCOffsetValid, 0x80000>),
    row<19>(&setFamilyScalar<19, &R::UTCOffset>, &getSteps<ScalarSteps, &R::UTCOffset>),
    row<20>(&setFamilyCode<20, &R::AnnounceInterval, 0x90000>, &getCode<&R::AnnounceInterval, 0x90000>),
    row<21>(&setFamilyCode<21, &R::SyncInterval, 0xA0000>, &getCode<&R::SyncInterval, 0xA0000>),
    row<22>(&setFamilyCode<22, &R::DelayRequestInterval, 0xB0000>, &getCode<&R::DelayRequestInterval, 0xB0000>),
    row<23>(&setAnnounceReceiptTimeout<23>, &getSteps<FloatSteps, &R::AnnounceReceiptTimeout>),
    row<24>(&setFamilyCode<24, &R::TwoStepEnable, 0xC0000>, &getCode<&R::TwoStepEnable, 0xC0000>),
    row<25>(&setFamilyCode<25, &R::Profile, 0xD0000>, &getCode<&R::Profile, 0xD0000>),
    row<26>(&setFamilyCode<26, &R::FollowUpInfo, 0xE0000>, &getCode<&R::FollowUpInfo, 0xE0000>),
    row<27>(&setFamilyCode<27, &R::PTPDestinationMac, 0xF0000>, &getCode<&R::PTPDestinationMac, 0xF0000>),
};
// Compares lengths only; the order of the entries has to be kept by hand.
static_assert(std::size(kSyncInRows) == std::size(kItems));

}  // namespace sync_in_rows

// Makes the rows reachable under the SyncIn target; the table has static storage, so it stays
// valid after this call returns.
void registerSyncInProperties(PropertyTableBuilder& tables) {
  tables.add(TargetKind::SyncIn, sync_in_rows::kSyncInRows);
}
