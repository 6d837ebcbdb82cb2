// The frame every channel kind's string properties sit on: the steps of a
// string getter, a string setter and a record setter, the channel-list
// expander rule, the keyword lookups with their markers, and the shared
// helpers that round a requested float to an allowed value, check
// programmable limits and name a channel's current mode.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "BoardProp.h"
#include "BoardRings.h"
#include "Property.h"
#include "Scalar.h"
#include "ValueText.h"
#include "ValueUnit.h"

// The markers every keyword table ends with.
inline constexpr uint32_t kMarkerParamNotKnown = 0x7FFFF800u;
inline constexpr uint32_t kMarkerParamNotUsed = 0x7FFFFC00u;
inline constexpr uint32_t kMarkerAuto = 0x7FFFF400u;
inline constexpr uint32_t kMarkerOff = 0x7FFFF200u;
// The float a not-supported float field holds (0x7FFFFC00 as a float).
inline constexpr float kNotUsedFloat = 2147482624.0f;
// The keyword kind that admits every kind.
inline constexpr uint32_t kAnyKeywordKind = 0xFFFF0000u;

// Result kinds of the rounding and limit helpers.
inline constexpr int kAdjustedTooHigh = 10;
inline constexpr int kAdjustedTooLow = 11;
inline constexpr int kValueNotValid = 12;
inline constexpr int kValueNotUsed = -10;
inline constexpr int kValueAdjusted = -11;
inline constexpr int kNoProgLimits = -99;

// Whether a stored float holds the not-used marker (its integer part is 0x7FFFFC00).
bool isNotUsedFloat(float stored);

// Keyword lookups over a kind's table (ended by {0x7FFFF800, ""}).
// The value (bits 15..0) of the first row of that name in the kind (or a
// marker row, whole); 0x7FFFF800 unknown; 0xFFFFFFFF for a null text.
uint32_t lookupChannelKeywordCode(const CodeNameRow* table, const char* text, uint32_t kind);
// The name of (kind | stored value), or of a marker equal to the stored
// value; "" when no row names it. With kAnyKeywordKind only markers match.
const char* lookupChannelKeywordName(const CodeNameRow* table, uint32_t stored, uint32_t kind);

// What the getters write.
std::string formatChannelCode(const CodeNameRow* table, uint32_t stored, uint32_t kind);
// A marker's name when the value's integer part is a marker code, else "%0.7G".
std::string formatChannelFloat(const CodeNameRow* table, float value);
std::string formatChannelValueUnit(const VALUEUNIT& value);
// "%0.7G" in the "C" locale.
std::string formatChannelNumber(float value);
// "%f" in the "C" locale: the number the text begins with (after white
// space and a sign); false when it begins with none.
bool parseLeadingFloat(const char* text, float& value);

// What the string setters read. Names of the table first (code items in
// their kind, number items the marker names, then every kind), then a
// decimal number; 0, or notValid (also for a number that is not finite).
// A float item's number may carry the "Unit" of its property (null: none)
// or another unit of that kind, converted; a unit of another kind is not
// valid. Other text after the number is left aside, as "%f" reads it.
int parseChannelCode(const CodeNameRow* table, const char* text, uint32_t kind, int notValid, uint32_t& code);
int parseChannelFloat(const CodeNameRow* table, const char* text, int notValid, float& value,
                      const Prop::Property* property = nullptr);

// The common address check of getters and setters: 256 for a board
// outside 0..128, the channel error for a channel outside 0..recordCount-1.
int checkChannelAddress(int board, int channel, int recordCount, int channelError);

// The channel-list expander rule: 256 for a board outside 0..128;
// 100000 lists 0..count-1, 100001 the group; any other selector is listed
// when it lies in 0..count-1, else the channel error and an empty list.
int expandChannelListFrom(std::vector<int32_t>& list, int32_t board, int32_t selector, int32_t count,
                          const std::vector<int32_t>& group, int channelError);

// The channel count a board's description gives for a channel type (0 AI
// .. 7 UART); 0 for a board outside 0..128 or another type.
int32_t describedChannelCount(int32_t board, uint32_t channelType);
// The expander of a kind: the rule above over the described count.
int expandDescribedChannels(std::vector<int32_t>& list, int32_t board, int32_t selector, uint32_t channelType,
                            int channelError);

// The codes of one item: the result kinds of the helpers mapped onto them.
struct ChannelItemCodes {
  int tooHigh;
  int tooLow;
  int notValid;
  int notUsed;
  int adjusted;
};
// 10, 11, 12, -10 and -11 to the item's codes; 0 and others unchanged.
int mapResultKind(int kind, const ChannelItemCodes& codes);

// The names the handlers of one item trace under: the string getter and
// string setter at 4, the record setter at 3 with the kind's record (by the
// item's channel type). A null name leaves that handler untraced, as some
// kinds' string setters are.
struct ChannelHandlerNames {
  const char* getter;
  const char* setter;
  const char* recordSetter;
};

// One float item of a kind, as the frame's steps reach it.
struct ChannelFloatItem {
  int recordCount;
  int channelError;
  const CodeNameRow* keywords;
  ChannelItemCodes codes;
  float* (*field)(int board, int channel);
  int (*recordSetter)(int board, int channel, float value);
  uint32_t channelType;
  ChannelHandlerNames names;
  // The item's property below the channel's mode, whose "Unit" a value
  // may carry; null: none.
  const char* node = nullptr;
};
// One code item of a kind. Its record setter is the kind's own, which
// traces itself; names.recordSetter is not used.
struct ChannelCodeItem {
  int recordCount;
  int channelError;
  const CodeNameRow* keywords;
  uint32_t kind;
  ChannelItemCodes codes;
  uint32_t* (*field)(int board, int channel);
  int (*recordSetter)(int board, int channel, uint32_t code);
  ChannelHandlerNames names;
};

// String getter: trace, address check, then the field's text.
int runChannelFloatGetter(const ChannelFloatItem& item, int board, int channel, std::string& out);
int runChannelCodeGetter(const ChannelCodeItem& item, int board, int channel, std::string& out);
// String setter: trace, address check, not-used (float items, before
// parsing), parse, then the record setter with the value.
int runChannelFloatSetter(const ChannelFloatItem& item, int board, int channel, const char* text);
int runChannelCodeSetter(const ChannelCodeItem& item, int board, int channel, const char* text);
// Record setter of a float item (the float items are those of the
// digital, counter and board-counter kinds): trace, address check,
// not-used, the property node (null: "Mode not found" through the trace,
// 100010),
// programmable limits, else the rounding to the allowed values; the result
// mapped onto the item's codes.
int runChannelFloatRecordSetter(const ChannelFloatItem& item, int board, int channel, float value,
                                const Prop::Property* node, uint8_t* updateFlag);

// The property node of a channel item: below the channel's current mode
// (GetChannelModeName) when byMode is set, else the channel property
// itself; null when the board has no property model or no such node.
const Prop::Property* findChannelItemNode(int board, int channel, uint32_t channelType, const char* item, bool byMode);

// Generic integer setter, traced at 3 (as "setChannelPropGenericDi" for the
// digital kind, "setChannelPropGeneric" for others): the node of the item
// (missing: "<item> not found" through the trace, -base as absentItemAnswer
// has it); -base when the stored field holds 0x7FFFFC00; base+1
// when the requested code is not one of the node's values. Otherwise the
// update-needed flag is raised (for a channel of 0 or more, also for an
// unchanged code), the code stored and 0 returned. No manager: throws.
int setChannelPropGeneric(int board, int channel, uint32_t channelType, const char* item, const uint32_t* requested,
                          uint32_t* stored, int base, uint8_t* updateFlag);
// The same for a value with unit: missing node -base (no log line);
// base+1 when the node's "Unit" names no unit or the request's unit is of
// another quantity kind (the value is not converted); -base when the
// stored value is the marker. A value of the node's list is stored and
// raises the flag; otherwise the programmable limits decide without
// clipping: inside stores, base+2 above, base+3 below, nothing stored.
// A node with neither the value nor limits admits nothing: base+1.
int setChannelPropGenericValueUnit(int board, int channel, uint32_t channelType, const char* item,
                                   const VALUEUNIT* requested, VALUEUNIT* stored, int base, uint8_t* updateFlag);

// One field a default setter fills from its property's default: exactly
// one of code, real and valueUnit points at the field.
struct ChannelDefaultField {
  uint32_t* code;
  float* real;
  VALUEUNIT* valueUnit;
  const char* keyword;
};
// Writes a default into its field by the default's value type: none (and
// text, span, exact value) the marker; unsigned as it is (converted for a
// float, with unit word 0xFFFF0001 for a value with unit); float truncated
// toward zero for a code; a value with unit leaves the field as it is.
// An invalid type is reported at LogDeveloperDebug ("Invalid Conversion
// Type " with the type tag).
void writeChannelDefault(const ChannelDefaultField& field, const Prop::ValueVariant& value);

// A kind's default setter, as the frame runs it.
struct ChannelDefaultKind {
  uint32_t channelType;
  int recordCount;
  int channelError;
  const CodeNameRow* keywords;
  uint32_t modeKind;
  // CAN, CAN FD and UART: the board is checked before the mode entry is
  // looked up, and the mode setter (not the default setter) stores the mode.
  bool modeStoredBySetter;
  uint32_t* (*modeField)(int board, int channel);
  std::vector<ChannelDefaultField> (*fields)(int board, int channel);
  uint8_t* (*updateFlag)(int board, int channel);
  void (*followUp)(int board, int channel);  // may be null
};
// Traced at 3 under the kind's default-setter name (SetChannelPropDiDefault
// and its siblings) with the kind's record: the mode name of the requested
// mode code, its entry in the property model (missing: "Mode not found"
// through the trace, -1), the address check, the mode stored, every field
// set from its default, the follow-up, the flag raised: 0.
int runChannelDefaultSetter(const ChannelDefaultKind& kind, int board, int channel, uint32_t requestedMode);

// Rounding to an allowed value. pTarget null: 12; stored marker: -10 and
// nothing stored; a value that is not finite: 12 and nothing stored.
// An allowed value is stored unchanged (0). Otherwise the smallest allowed
// value not below the request (higher) or the largest not above it
// (lower) is stored: -11, or 10 above the largest / 11 below the smallest
// allowed value, where the clamped value is stored as well. A list without
// float values: the failed lookup is logged ("Exception: " with the
// exception's text), 100010, and nothing stored. The change flag is raised when
// the stored value changes.
int AdjustFloatToHigher(uint8_t* pChangeFlag, float* pTarget, float fValueToSet, const Prop::Property& rProp);
int AdjustFloatToLower(uint8_t* pChangeFlag, float* pTarget, float fValueToSet, const Prop::Property& rProp,
                       uint32_t bAllowZero = 0);

// A requested marker ("Auto", "Off", "PARAM_NOT_USED") is a value only
// where the item's node lists it: notValid otherwise, else 0.
int refuseUnlistedMarker(float value, const Prop::Property& node, int notValid);

bool HasProgMinMax(const Prop::Property& property);
// -99 without "ProgMin" and "ProgMax" (nothing stored); 12 for a value that
// is not finite (nothing stored). Otherwise raises the change flag and
// stores the value clamped to the limits: 11 below ProgMin, 10 above
// ProgMax, else 0.
int CheckProgMinMax(uint8_t* pChangeFlag, float* pTarget, float fValueToSet, const Prop::Property& rProp);
// The exact form: -99 without "ProgMin", "ProgMax" or "Unit"; 11 below
// ProgMin, 10 above ProgMax, else 0. Stores nothing.
int checkProgMinMax(const RationalScalar& value, const Prop::Property& rProp);

// The number of a value text written in the property's own "Unit", with
// that unit, another of its kind or none (readNumberInUnit); a property
// without "Unit" (or none at all) takes a number alone.
bool readPropertyNumber(const char* text, const Prop::Property* property, double& value);

// ---- programmable limits of unsigned settings (the CAN baud rates) ---------
// A limit pair, low then high; limits read here carry the unit 0xFFFF0001.
// The empty pair is {0, 0xFFFF0000} twice.
struct ProgLimitPair {
  VALUEUNIT low{0.0f, UNIT_NONE};
  VALUEUNIT high{0.0f, UNIT_NONE};
};
// Whether the value is acceptable: between both "ProgMin" and "ProgMax"
// (when the property has both), else one of the allowed values. A NaN
// limit refuses nothing. A null property accepts nothing.
bool checkProgMinMax(int board, const Prop::Property* property, uint32_t value);
// The ordered limits: of the expressions of a "Calculated" property, else
// of the two attributes read as numbers (an integer text keeps its 32 bits
// as unsigned, so -1 counts as 4294967295). A missing attribute or a text
// that is no number gives the empty pair.
ProgLimitPair getProgMinMax(int board, const Prop::Property* property);
bool isCalculated(const Prop::Property* property);
// The two limit expressions, evaluated over the board's settings they name.
ProgLimitPair evaluateProgLimits(int board, const char* minName, const char* maxName, const Prop::Property* property);

class AvailabilityChecker;
// Adds the property's settings whose name the text holds in single quotes.
void collectReferencedSettings(const Prop::Property* property, Prop::SettingMap& into, std::string_view text);
// "min('<setting>', <constant>)" or "max(...)", or a plain number; NaN when
// the text is neither. A setting that could not be read gives the constant.
double evaluateLimitExpression(const AvailabilityChecker& checker, const std::string& text);

// The name of the channel's current mode through its kind's names; null
// for a channel outside its kind's records or a type above 7. A CAN
// channel is always in "HighSpeed", the one mode of its kind.
const char* GetChannelModeName(const BOARD_PROP& record, int channel, uint32_t channelType);

// The "ID<n>" child of node_path (below the board's property document, or
// below pParentNode) whose value equals val: its number and value into
// val_node. 0; 100007 for a null val_node; 100008 when the node is missing
// or has no children; 100010 when no child matches (board form: also for a
// board outside 0..128). "off" reads as the "Off" marker's float; children
// that are no number are skipped.
int GetXMLNodeEqual(int board_no, const char* node_path, float val, _sValNode* val_node);
int GetXMLNodeEqual(pugi::xml_node pParentNode, const char* node_path, float val, _sValNode* val_node);

// Replaces the board's configuration words of a channel type (0 AI main;
// 1 counter main and sub; 2 digital main; 3 board-counter main and sub):
// 0; 100030 for a board above 128 (a negative one too); 100005 for any
// other type, nothing changed.
using BOARD_CHANNEL_CONFIG = BoardChannelConfig::Entry;
int updateChannelConfig(int nBoardNo, uint32_t ChannelType, const BOARD_CHANNEL_CONFIG& rChannelConfigMain,
                        const BOARD_CHANNEL_CONFIG& rChannelConfigSub);
