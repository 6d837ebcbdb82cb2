// What the linearization units share: the table element of a channel, the
// strict number texts of its entries, and the channel's range expressed in
// the table's physical unit.
#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "BoardProp.h"

namespace KorvaLinearization::detail {

// A whole decimal number and nothing else (leading '+' allowed).
bool wholeDouble(const char* text, double& out);
// The attribute as a whole number; false when it is missing or no number.
bool numberAttribute(const pugi::xml_node& node, const char* name, double& out);
// The element of the board's property document (empty without one).
pugi::xml_node propertiesElement(int board);
// The first element at the channel's table path below `root`; 100008 for
// a code without table or no such element.
int tableElement(const pugi::xml_node& root, const BOARD_AI_CHANNEL_PROP& channel, pugi::xml_node& table);
// The unit of the table's "PhyValUnit" (no unit when absent).
std::uint32_t physicalUnitOf(const pugi::xml_node& table);
// A value of unit `from` in unit `to`, in double precision (a range in the
// table's physical unit and back, a table value in Ohm): unchanged when
// either has no unit or both are the same; false for units of different
// kinds.
bool convertBetween(double value, std::uint32_t from, std::uint32_t to, double& out);
// The input offset, 0 for the "not supported" marker.
float inputOffsetOf(const BOARD_AI_CHANNEL_PROP& channel);

}  // namespace KorvaLinearization::detail
