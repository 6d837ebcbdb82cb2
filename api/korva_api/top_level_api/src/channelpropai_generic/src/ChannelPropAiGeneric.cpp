// The generic getter and setters of the AI items.
#include "ChannelPropAiGeneric.h"

#include <cmath>
#include <cstdio>

#include "AiChannelAccess.h"
#include "AiMemberRegistry.h"
#include "AiValueNames.h"
#include "AiValueText.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardDocuments.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "ReferenceNodes.h"
#include "StringUtils.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "signatures/ChannelEepromSignatures.h"

namespace {

// A stored uint32_t field with exactly this value counts as not used. The setters leave such a
// field alone and answer with the negated base code.
constexpr uint32_t kNotUsedCode = 0x7FFFFC00u;

// What differs between the three field types.
template <class T>
struct AiField;

// Codes go to the limit check as float, which holds whole numbers exactly only up to 2^24. The
// listed values are compared as the integer itself.
template <>
struct AiField<uint32_t> {
  static bool isMarker(uint32_t v) { return v == kNotUsedCode; }
  static Prop::ValueVariant variant(uint32_t v) { return Prop::ValueVariant(v); }
  static bool finite(uint32_t) { return true; }
  // The number the limits compare, in the property's unit.
  static float compared(uint32_t v, const Prop::Property&) { return static_cast<float>(v); }
  // Both ends are cut off before the cast because converting a float outside the range of uint32_t
  // is undefined. 4294967296.0f is 2^32, the first float that no longer fits. A limit with a
  // fraction is truncated, so 2.7 is stored as 2.
  static uint32_t limited(float y, const uint32_t&, const Prop::Property&) {
    return y <= 0.0f ? 0u : y >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(y);
  }
};

template <>
struct AiField<float> {
  static bool isMarker(float v) { return isNotUsedFloat(v); }
  static Prop::ValueVariant variant(float v) { return Prop::ValueVariant(v); }
  static bool finite(float v) { return std::isfinite(v); }
  static float compared(float v, const Prop::Property&) { return v; }
  static float limited(float y, const float&, const Prop::Property&) { return y; }
};

// The marker is judged by the number alone, whatever unit stands beside it. Limits are compared
// only after conversion, so a request of 2 kHz meets a property in Hz as 2000.
template <>
struct AiField<VALUEUNIT> {
  static bool isMarker(const VALUEUNIT& v) { return v.Val == kNotUsedFloat; }
  static Prop::ValueVariant variant(const VALUEUNIT& v) { return Prop::ValueVariant(v); }
  static bool finite(const VALUEUNIT& v) { return std::isfinite(v.Val); }
  static float compared(const VALUEUNIT& v, const Prop::Property& property) {
    return convertValueUnit(v, getPropertyUnitCode(property)).Val;
  }
  // A limit is a number in the property's unit.
  static VALUEUNIT limited(float y, const VALUEUNIT&, const Prop::Property& property) {
    // A clamped value takes the property's unit, not the requested one. A request of 20 kHz
    // against an upper limit of 10000 Hz is therefore stored as 10000 Hz.
    return VALUEUNIT{y, getPropertyUnitCode(property)};
  }
};

// A value with unit needs a property unit of its kind.
template <class T>
bool unitFits(const T&, const Prop::Property&) {
  return true;
}
// Plain numbers and codes fit through the general template; only this type can fail. The kinds
// must agree, not the units themselves, and a property without a unit refuses each value that
// carries one.
template <>
bool unitFits<VALUEUNIT>(const VALUEUNIT& requested, const Prop::Property& property) {
  const uint32_t unit = getPropertyUnitCode(property);
  if (unit == UNIT_NONE || unit == UNIT_NONE_MARKER) return false;
  return unitKindOf(unit) == unitKindOf(requested.Unit);
}

// Whether the definition admits the value as it stands: one of its values,
// or a finite value within its limits.
template <class T>
bool admits(const T& requested, const Prop::Property& property) {
  // The unit is checked first, since the comparison further down converts between the two units
  // and needs them to be of one kind.
  if (!unitFits(requested, property) || !AiField<T>::finite(requested)) return false;
  if (Prop::indexOf(property.values, AiField<T>::variant(requested)) >= 0) return true;
  // Without limits the list of values is the whole definition, so a value missing from it is not
  // admitted.
  if (!HasProgMinMax(property)) return false;
  float probe = 0.0f;
  // A dry run: the flag is null and the adjusted number lands in a probe that is thrown away. An
  // answer that asks for clamping counts as not admitted, which lets the dependent-node setter try
  // another definition before it changes the value.
  return CheckProgMinMax(nullptr, &probe, AiField<T>::compared(requested, property), property) == ERR_NONE;
}

// A negative channel marks nothing, so a caller can have a value checked and stored without
// touching an update entry.
void raise(int board, int channel) {
  if (channel >= 0) aiUpdateEntry(board, channel).UpdateNeeded = 1;
}

// Checks and stores against one definition: the steps after the lookup.
template <class T>
int storeAgainst(int board, int channel, const T* requested, T* field, int c, const Prop::Property& property) {
  // The answers are built from the base code c. With c = 100, 101 means not valid, -100 not used,
  // -102 clamped to the upper limit and -103 clamped to the lower one. A unit of the wrong kind is
  // reported even when the field is marked not used.
  if (!unitFits(*requested, property)) return c + 1;
  if (AiField<T>::isMarker(*field)) return -c;
  if (!AiField<T>::finite(*requested)) return c + 1;
  // A listed value is stored as it stands, even if it lies outside the property's limits.
  if (Prop::indexOf(property.values, AiField<T>::variant(*requested)) >= 0) {
    // The update mark is set even when the field already holds this value; there is no comparison
    // with the old content here.
    raise(board, channel);
    *field = *requested;
    return ERR_NONE;
  }
  // The update mark follows the flag that the limit check reports, not the result code, because a
  // clamped value has a non-zero result and is stored all the same.
  uint8_t flag = 0;
  const int result = limitToProgMinMax(&flag, requested, field, c, property);
  if (flag) raise(board, channel);
  return result;
}

// The raw pointer is valid only as long as holder lives. Callers must keep holder in scope while
// they use the model or anything found inside it.
const Prop::Board* propertyModel(int board, std::shared_ptr<Prop::Board>& holder) {
  holder = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  return holder.get();
}

const char* modeNameOf(int board, int channel) {
  const char* mode = GetChannelModeName(g_boardProps[board], channel, 0);
  return mode ? mode : "";
}

// The map belongs to the model that holder keeps alive. Null stands both for a board without a
// model and for a mode without a map.
const Prop::PropertyMap* modeMapOf(int board, int channel, std::shared_ptr<Prop::Board>& holder) {
  const Prop::Board* model = propertyModel(board, holder);
  return model ? model->findModePropertyMap(channel, 0, modeNameOf(board, channel)) : nullptr;
}

// The definition the item's dependent node selects; empty without one.
Prop::Property dependentDefinition(const Prop::PropertyMap& modeMap, const BOARD_AI_CHANNEL_PROP& record,
                                   const char* prop_name) {
  return definitionSelectedBy(findReferencingEntry(modeMap, prop_name), modeMap, record, prop_name);
}

// Splits at semicolons and drops empty parts, so "A;;B;" gives A and B. The loop may run once with
// start equal to the size, after a trailing semicolon; substr allows that and returns an empty
// string.
std::vector<std::string> referenceItems(const std::string& list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = list.find(';', start);
    std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!item.empty()) items.push_back(std::move(item));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return items;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names) {
    if (StringUtils::equalsNoCase(n, name)) return true;
  }
  return false;
}

}  // namespace

// Stores the request, a clamped value or nothing, and tells which by the result: with c = 200,
// ERR_NONE, -202 or -203, and 201 if nothing was stored. It neither looks for the not-used marker
// nor marks the channel for update; storeAgainst does both around this call.
template <class T>
int limitToProgMinMax(uint8_t* flag, const T* requested, T* field, int c, const Prop::Property& property) {
  const float x = AiField<T>::compared(*requested, property);
  // Tested after the conversion, because a finite request can still overflow when it is converted
  // to the property's unit.
  if (!std::isfinite(x)) return c + 1;
  float y = 0.0f;
  switch (CheckProgMinMax(flag, &y, x, property)) {
    // The request itself is stored, not y, so a large code keeps all its digits and a value with
    // unit keeps the unit it came with.
    case ERR_NONE:
      *field = *requested;
      return ERR_NONE;
    // Here y carries the adjusted number in the property's unit, and limited() turns it into the
    // field's type.
    case kAdjustedTooHigh:
      *field = AiField<T>::limited(y, *requested, property);
      return -(c + 2);
    case kAdjustedTooLow:
      *field = AiField<T>::limited(y, *requested, property);
      return -(c + 3);
    default:
      // Neither one of the values nor within limits: not valid, nothing stored.
      return c + 1;
  }
}

// For callers that already hold the definition: the same checks and codes as the other setters,
// without the lookup by name.
int setChannelPropGenericValue(int nBoardNo, int nChannelNo, const float* requested, float* field, int c,
                               const Prop::Property& property) {
  return storeAgainst(nBoardNo, nChannelNo, requested, field, c, property);
}

// Only the mode's own property is consulted here. It is looked up before the field is examined, so
// an absent item is reported as absent even if the field is marked not used.
template <class T>
int setChannelPropGeneric(int nBoardNo, int nChannelNo, const char* prop_name, const T* requested, T* field, int c) {
  korva_trace::GenericSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "setChannelPropGeneric", nBoardNo,
                                        nChannelNo);
  (void)getBoardMgr();
  const Prop::Property* property = findModeProperty(nBoardNo, nChannelNo, prop_name ? prop_name : "");
  if (!property) {
    KORVA_TRACE_LOG(trace, LogOnError, "{} not found", prop_name ? prop_name : "");
    return absentItemAnswer(c);
  }
  return storeAgainst(nBoardNo, nChannelNo, requested, field, c, *property);
}

// Tries up to two definitions: the mode's own and the one selected by the current value of another
// item. The own one is used at once only if it takes the request unchanged.
template <class T>
int setChannelPropGenericDependentNode(int nBoardNo, int nChannelNo, const char* prop_name, const T* requested,
                                       T* field, int c) {
  korva_trace::GenericSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "setChannelPropGenericDependentNode",
                                        nBoardNo, nChannelNo);
  // This comes before the lookup, so a field marked not used answers -c even when the mode has no
  // such item.
  if (AiField<T>::isMarker(*field)) return -c;
  (void)getBoardMgr();
  const char* name = prop_name ? prop_name : "";
  const Prop::Property* own = findModeProperty(nBoardNo, nChannelNo, name);
  // Suppose the own limits are 0..10 and the selected ones 0..100. A request of 50 is not admitted
  // here and is then stored unchanged by the selected definition. If no definition is selected,
  // the own one clamps it to 10 and the answer is -(c + 2).
  if (own && admits(*requested, *own)) return storeAgainst(nBoardNo, nChannelNo, requested, field, c, *own);
  if (!own) KORVA_TRACE_LOG(trace, LogOnError, "{} not found", name);
  std::shared_ptr<Prop::Board> holder;
  const Prop::PropertyMap* modeMap = modeMapOf(nBoardNo, nChannelNo, holder);
  if (!modeMap) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode props not found");
    return ERR_INTERNAL_ERROR;
  }
  // The definition the dependent node selects decides (and clamps); the
  // mode's own one only when the node selects none.
  if (getReferenceNodeType(*modeMap, name)) {
    // The selection reads the channel record as it is now, so the item that controls this one has
    // to be set first.
    const Prop::Property selected = dependentDefinition(*modeMap, aiChannelRecord(nBoardNo, nChannelNo), name);
    if (!selected.isEmpty()) return storeAgainst(nBoardNo, nChannelNo, requested, field, c, selected);
  }
  // Reached with a definition that has already declined the request as it stands, so this call
  // clamps it or refuses it.
  if (own) return storeAgainst(nBoardNo, nChannelNo, requested, field, c, *own);
  return absentItemAnswer(c);
}

// A result of -1 has two meanings: matched is set if an alias fits and left alone if nothing does.
// The caller must therefore start with a null pointer.
int indexOfValueOrAlias(const Prop::IDElementVec& list, const Prop::ValueVariant& v, const Prop::IDElement** matched,
                        uint32_t kindMask) {
  const int index = Prop::indexOf(list, v);
  if (index >= 0) return index;
  for (const Prop::IDElement& entry : list) {
    const Prop::ValueVariant* alias = entry.attributes.find("Alias");
    if (!alias) continue;
    const std::string name = alias->toString();
    // The alias is a name. It is turned into a code, within the kinds of kindMask, and compared
    // with the requested one; the first entry that fits wins.
    if (getAIPropertyCodeFromName(name.c_str(), kindMask) == v.asUInt()) {
      if (matched) *matched = &entry;
      return -1;
    }
  }
  return -1;
}

// Stores a code that other items depend on, then brings those items in line with it. The new code
// stays stored even if a dependent item fails; the result then reports that failure.
int setChannelPropGenericReferenceNode(int nBoardNo, int nChannelNo, const char* prop_name, const uint32_t* requested,
                                       uint32_t* field, int b, int notValid, const std::vector<std::string>& keepValues,
                                       uint32_t kindMask) {
  korva_trace::GenericSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "setChannelPropGenericReferenceNode",
                                        nBoardNo, nChannelNo);
  if (*field == kNotUsedCode) return -b;
  (void)getBoardMgr();
  std::shared_ptr<Prop::Board> holder;
  const Prop::PropertyMap* modeMap = modeMapOf(nBoardNo, nChannelNo, holder);
  if (!modeMap) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode props not found");
    return ERR_INTERNAL_ERROR;
  }
  const Prop::Property* entry = prop_name ? modeMap->find(prop_name) : nullptr;
  if (!entry) {
    // snprintf cuts a long name to the buffer, so only the logged text is shortened.
    char argument[160];
    if (prop_name) {
      std::snprintf(argument, sizeof argument, " const char* prop_name = '%s' (0x%p),", prop_name,
                    static_cast<const void*>(prop_name));
    } else {
      std::snprintf(argument, sizeof argument, " const char* prop_name = %s (0x%p),", "*NA*",
                    static_cast<void*>(nullptr));
    }
    KORVA_TRACE_LOG(trace, LogOnError, "props not found{}", argument);
    return absentItemAnswer(b);
  }
  const Prop::IDElement* alias = nullptr;
  uint32_t value = *requested;
  // If the entry with value 5 has an alias whose code is 9, a request of 9 stores 5.
  if (indexOfValueOrAlias(entry->values, Prop::ValueVariant(value), &alias, kindMask) < 0) {
    if (!alias) return notValid;
    // The entry the alias names holds the value to store.
    value = alias->value.asUInt();
  }
  // An unchanged value ends the call before the update mark and before the dependent items are
  // touched, so setting it again does not reset them to defaults.
  if (*field == value) return ERR_NONE;
  aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
  *field = value;
  // The attribute holds the names of the dependent items, separated by semicolons. Without it
  // there is nothing more to adjust.
  const Prop::ValueVariant* referenceList = entry->findAttribute("ReferenceNode");
  if (!referenceList) return ERR_NONE;

  const std::string target = "BoardId" + std::to_string(nBoardNo) + "/AI" + std::to_string(nChannelNo);
  BOARD_AI_CHANNEL_PROP& record = aiChannelRecord(nBoardNo, nChannelNo);
  int result = ERR_NONE;
  for (const std::string& item : referenceItems(referenceList->toString())) {
    // An item to be kept is read as text and set again under the new value. Only ERR_NONE keeps
    // it: a clamped value, which gives a warning code, falls through to the default like a refused
    // one.
    if (listed(keepValues, item)) {
      std::string text;
      korva_trace::logResult(trace, InternalGetParamStruct_str(target, item, text));
      if (InternalSetParamStruct_str(target, item, text) == ERR_NONE) continue;
    }
    // The definition is resolved with the value just stored, so it describes what the item may be
    // from now on.
    const Prop::Property definition = resolveChannelPropertyNode(*entry, Prop::ValueVariant(value), *modeMap, item);
    const Prop::IDElement* fallback = definition.defaultElement();
    // A value that the new definition does not list is replaced in the record before the text
    // setter runs. The generic setters refuse a field that holds the not-used marker, so an item
    // marked under an earlier value needs its default here first.
    if (!StringUtils::equalsNoCase(item, "range") &&
        Prop::indexOf(definition.values, getAiMemberValue(record, item)) < 0) {
      markAiMemberNotUsed(record, item);
      if (fallback) setAiMemberValue(record, item, fallback->value, definition);
    }
    // No default means the item has no meaning under the new value, so it is marked not used; this
    // covers "range" as well.
    if (!fallback) {
      markAiMemberNotUsed(record, item);
      continue;
    }
    const Prop::ValueVariant* unit = definition.findAttribute("Unit");
    const std::string text = formatAiItemValue(fallback->value, unit ? *unit : Prop::ValueVariant(), item);
    // The loop goes on after a failure, so the remaining items are still adjusted, and the codes
    // are merged into one result.
    result = mergeErrorCode(result, korva_trace::logResult(trace, InternalSetParamStruct_str(target, item, text)));
  }
  return result;
}

// Answers an item by its own name or by a name that asks for the value in another unit. sval is
// written only when the result is ERR_NONE.
template <class T>
int getChannelPropGeneric(const char* pcItem, std::string& sval, const char* prop_name, const T* field) {
  korva_trace::GenericGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "getChannelPropGeneric", pcItem, sval);
  if (AiField<T>::isMarker(*field)) {
    sval = formatAiFloat(kNotUsedFloat, kAiAnyKind);
    return ERR_NONE;
  }
  const float value = static_cast<float>(*field);
  // Comparing the pointers first also accepts two null names, which must not reach the text
  // comparison.
  if (pcItem == prop_name || (pcItem && prop_name && StringUtils::equalsNoCase(pcItem, prop_name))) {
    sval = formatAiFloat(value, kAiAnyKind);
    return ERR_NONE;
  }
  float converted = 0.0f;
  // The stored number is taken as Hz and converted to the unit that the item name asks for. A null
  // name cannot be matched that way and is an invalid command.
  const int result = pcItem && prop_name
                         ? valueForAsUnitItem(prop_name, pcItem, VALUEUNIT{value, unitFromName("Hz")}, &converted)
                         : ERR_COMMAND_INVALID;
  if (result != ERR_NONE) return korva_trace::logResult(trace, result);
  sval = formatAiFloat(converted, kAiAnyKind);
  return ERR_NONE;
}

// The record takes part because the definition may depend on the channel's current values. Without
// a default the caller gets the not-used marker, so the result has to be tested before it is used
// as a number.
float getChannelPropDefaultFloat(const Prop::Board& model, int channel, const char* mode,
                                 const BOARD_AI_CHANNEL_PROP& record, const char* prop_name) {
  const Prop::Property definition =
      findChannelPropertyElement(model, channel, 0, prop_name ? prop_name : "", record, mode ? mode : "");
  if (const Prop::IDElement* fallback = definition.defaultElement()) return fallback->value.asFloat();
  return kNotUsedFloat;
}

Prop::Property definitionSelectedBy(const Prop::PropertyMap::value_type* referencing, const Prop::PropertyMap& modeMap,
                                    const BOARD_AI_CHANNEL_PROP& record, std::string_view item) {
  // No referencing entry means that no other item controls this one; the empty property tells the
  // caller so.
  if (!referencing) return {};
  // The controlling item's current value is read from the record and decides which definition
  // applies.
  return resolveChannelPropertyNode(referencing->second, getAiMemberValue(record, referencing->first.view()), modeMap,
                                    item);
}

// Returned by value, because the model is held only during this call. Unlike the setter, which
// moves on when the own definition does not admit a value, this lookup lets the own one win
// whenever it exists. An empty property means that nothing was found.
Prop::Property findPropertyGenericDependentNode(int nBoardNo, int nChannelNo, const char* name) {
  (void)getBoardMgr();
  const char* item = name ? name : "";
  if (const Prop::Property* own = findModeProperty(nBoardNo, nChannelNo, item)) return *own;
  std::shared_ptr<Prop::Board> holder;
  const Prop::PropertyMap* modeMap = modeMapOf(nBoardNo, nChannelNo, holder);
  if (!modeMap) {
    KORVA_LOG(LogOnError, "Mode props not found");
    return {};
  }
  return dependentDefinition(*modeMap, aiChannelRecord(nBoardNo, nChannelNo), item);
}

// The templates are defined in this source file, so other files can link only against the types
// listed here. A further field type needs its own AiField and a line below. The getter has none
// for VALUEUNIT, since it casts the field to float.
template int getChannelPropGeneric<uint32_t>(const char*, std::string&, const char*, const uint32_t*);
template int getChannelPropGeneric<float>(const char*, std::string&, const char*, const float*);
template int setChannelPropGeneric<uint32_t>(int, int, const char*, const uint32_t*, uint32_t*, int);
template int setChannelPropGeneric<float>(int, int, const char*, const float*, float*, int);
template int setChannelPropGeneric<VALUEUNIT>(int, int, const char*, const VALUEUNIT*, VALUEUNIT*, int);
template int setChannelPropGenericDependentNode<uint32_t>(int, int, const char*, const uint32_t*, uint32_t*, int);
template int setChannelPropGenericDependentNode<float>(int, int, const char*, const float*, float*, int);
template int setChannelPropGenericDependentNode<VALUEUNIT>(int, int, const char*, const VALUEUNIT*, VALUEUNIT*, int);
template int limitToProgMinMax<uint32_t>(uint8_t*, const uint32_t*, uint32_t*, int, const Prop::Property&);
template int limitToProgMinMax<float>(uint8_t*, const float*, float*, int, const Prop::Property&);
template int limitToProgMinMax<VALUEUNIT>(uint8_t*, const VALUEUNIT*, VALUEUNIT*, int, const Prop::Property&);
