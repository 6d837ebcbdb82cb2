// Access by name to the members of the AI channel record that the property
// document names (the node a property depends on, the items a property's
// "ReferenceNode" lists), with the two tables the reference-node handling
// needs: the members reset together, and how a default becomes the text
// the item's own string setter reads.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "BoardProp.h"
#include "Property.h"
#include "StructMemberMap.h"

using AiMemberMap = myuni::StructMemberMap<tagBOARD_AI_CHANNEL_PROP, std::string>;
using AiMemberResetGroups = std::map<std::string, std::vector<std::string>, myuni::CaseInsensitiveLess>;
using AiValueFormatter = std::function<std::string(const Prop::ValueVariant& value, const Prop::ValueVariant& unit)>;
using AiValueFormatters = std::map<std::string, AiValueFormatter, myuni::CaseInsensitiveLess>;

// The three tables, each built on its first call under one lock, then only read.
const AiMemberMap& getAiMemberMap();
const AiMemberResetGroups& getAiMemberResetGroups();
const AiValueFormatters& getAiValueFormatters();

// The member's value; empty (tag 0) for a name that is not registered.
Prop::ValueVariant getAiMemberValue(const BOARD_AI_CHANNEL_PROP& record, std::string_view name);
// Writes the member; a value with unit takes the unit the property's
// "Unit" names. false for an unregistered name or a value out of range.
bool setAiMemberValue(BOARD_AI_CHANNEL_PROP& record, std::string_view name, const Prop::ValueVariant& value,
                      const Prop::Property& property);
// Writes 0x7FFFFC00 into the member, or into every member of its reset group.
void markAiMemberNotUsed(BOARD_AI_CHANNEL_PROP& record, std::string_view name);

// The unit code the property's "Unit" names (exact name); 0xFFFF0000 when
// it has none or names no unit.
uint32_t getPropertyUnitCode(const Prop::Property& property);

// The text an item's string setter reads for a value; unit is the item
// property's "Unit" attribute or an empty value.
std::string formatAiItemValue(const Prop::ValueVariant& value, const Prop::ValueVariant& unit, std::string_view name);
std::string formatValueWithUnit(const Prop::ValueVariant& value, const Prop::ValueVariant& unit);
std::string formatRangeValue(const Prop::ValueVariant& value, const Prop::ValueVariant& unit);
