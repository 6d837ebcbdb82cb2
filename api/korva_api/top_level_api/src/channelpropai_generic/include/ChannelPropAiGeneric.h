// The shared machinery of the AI item handlers: find the item's definition
// for the channel's current mode, check a requested value against it and
// store it into one field of the channel's record, raising the channel's
// UpdateNeeded; and print a stored value, optionally in another unit.
//
// Results count from the item's code base c: -c the field is not used on
// the channel, c + 1 the value is not valid, -(c + 2) and -(c + 3) the
// value lay above "ProgMax" or below "ProgMin" and the limit was stored;
// 100010 when the item has no definition. A value is valid when it is one
// of the definition's values or lies within its limits; a number that is
// not finite never is. Field types: uint32_t, float and VALUEUNIT.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "BoardProp.h"
#include "PropBoard.h"
#include "Property.h"
#include "ValueUnit.h"

// The field as text: "PARAM_NOT_USED" for the marker; the number (a marker
// by its name) when pcItem is prop_name; else pcItem must be
// prop_name + "[asUnit(<unit>)]" and the field, a frequency in Hz, is
// printed in that unit. 100009 for anything else, sval unchanged.
template <class T>
int getChannelPropGeneric(const char* pcItem, std::string& sval, const char* prop_name, const T* field);

// Against the item's definition in the channel's current mode.
template <class T>
int setChannelPropGeneric(int nBoardNo, int nChannelNo, const char* prop_name, const T* requested, T* field, int c);

// A float against a given definition; channel -1 checks and stores without
// touching any update flag.
int setChannelPropGenericValue(int nBoardNo, int nChannelNo, const float* requested, float* field, int c,
                               const Prop::Property& property);

// As setChannelPropGeneric, but when the mode's own definition does not
// admit the value, the definition that the item's dependent node selects
// (the mode's property whose "ReferenceNode" lists the item) decides. The
// definition is chosen first and the value stored once.
template <class T>
int setChannelPropGenericDependentNode(int nBoardNo, int nChannelNo, const char* prop_name, const T* requested,
                                       T* field, int c);

// An enumerated item whose value selects the definitions of the items its
// "ReferenceNode" lists: stores the value (or the value of the entry whose
// "Alias" names it, looked up in kindMask), then brings each listed item in
// line with its new definition through the string router: items of
// keepValues keep their value when their setter still takes it, the others
// get their new default (or are marked not used without one). -b for a
// field holding the marker, notValid for a value not offered; the results
// of the re-applied items are merged.
int setChannelPropGenericReferenceNode(int nBoardNo, int nChannelNo, const char* prop_name, const uint32_t* requested,
                                       uint32_t* field, int b, int notValid, const std::vector<std::string>& keepValues,
                                       uint32_t kindMask);

// Range check of a value that is not among the allowed ones: 0 and the
// value stored when it lies within "ProgMin".."ProgMax", the limit stored
// with -(c + 2) or -(c + 3) beyond them, c + 1 without limits or for a
// value that is not finite. A value with unit is compared in the
// property's unit. The flag is raised when a value was stored.
template <class T>
int limitToProgMinMax(uint8_t* flag, const T* requested, T* field, int c, const Prop::Property& property);

// The index of v in the list, or -1; when no entry equals v but an
// entry's "Alias" names v in kindMask, matched points at that entry.
int indexOfValueOrAlias(const Prop::IDElementVec& list, const Prop::ValueVariant& v, const Prop::IDElement** matched,
                        uint32_t kindMask);

// The default of a float item for the channel (through its dependent node
// when the mode lacks it), or the not-used marker 2147482624.0.
float getChannelPropDefaultFloat(const Prop::Board& model, int channel, const char* mode,
                                 const BOARD_AI_CHANNEL_PROP& record, const char* prop_name);

// The item's definition for the channel: the mode's own, else the one its
// dependent node selects by the channel's current value; empty when none.
Prop::Property findPropertyGenericDependentNode(int nBoardNo, int nChannelNo, const char* name);

// The definition of the item that the mode map's entry `referencing` (the
// one whose "ReferenceNode" names the item) selects by the record's value
// of that entry; empty without the entry.
Prop::Property definitionSelectedBy(const Prop::PropertyMap::value_type* referencing, const Prop::PropertyMap& modeMap,
                                    const BOARD_AI_CHANNEL_PROP& record, std::string_view item);
