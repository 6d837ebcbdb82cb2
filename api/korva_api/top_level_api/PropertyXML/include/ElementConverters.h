// The shared steps of the element handlers: the value lists of a property
// ("ID0", "ID1" ... children, one converter per value kind), its named
// elements, its XML attributes and its "Setting" children.
//
// Results: 0; 500000 (ERROR_INDEX_OUT_OF_RANGE) when the IDs leave a gap or
// no value was accepted; -500001 (WARNING_UNMAPPABLE_VALUE) as its bit
// pattern when a value did not map; 100010 (ERR_INTERNAL_ERROR) for a
// rational list without "Unit". Bad values are logged and skipped, never
// thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>

#include "Property.h"

// Maps a value name to its code within a keyword group (0xFFFF0000: any);
// 0x7FFFF800 when the name is not in the table.
using LookupFunction = uint32_t (*)(const char* text, uint32_t context);

// otherElementSeen, when given, is set when pNode has an element child that
// is no value child (a "Setting" child, for one): a caller that reads the
// settings next can leave an element without such children alone.
uint32_t XML2Elements_DW(Prop::IDElementVec& Elm, pugi::xml_node pNode, uint32_t dwContext, LookupFunction lookup,
                         bool* otherElementSeen = nullptr);
uint32_t XML2Elements_F(Prop::IDElementVec& Elm, pugi::xml_node pNode, uint32_t dwContext, LookupFunction lookup,
                        bool* otherElementSeen = nullptr);
uint32_t XML2Elements_STR(Prop::IDElementVec& Elm, pugi::xml_node pNode, bool* otherElementSeen = nullptr);
uint32_t XML2Elements_Span(Prop::IDElementVec& Elm, pugi::xml_node pNode, bool* otherElementSeen = nullptr);
uint32_t XML2Elements_RationalScalar(Prop::IDElementVec& Elm, pugi::xml_node pNode);
uint32_t XML2NamedElements_DW(Prop::NamedElement& Elm, pugi::xml_node pNode, LookupFunction lookup);

// The element nodes among first and the siblings after it: what a reader
// makes room for before it reads them.
std::size_t countElementsFrom(pugi::xml_node first);

// roomForMore: attributes the caller adds next, reserved with these.
uint32_t copyXMLAttributes(Prop::AttributeMap& attributes, pugi::xml_node node, std::size_t roomForMore = 0);
uint32_t readSettings(Prop::SettingMap& settings, pugi::xml_node node);
