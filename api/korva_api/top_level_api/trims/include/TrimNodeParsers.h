// The trim values of a channel's calibration data: one small unsigned
// number per node ("HfTune_Lo/ID0", "GainResTuning/ID0", ...), read by the
// trim updaters of the board families that keep their trims as such nodes.
#pragma once
#include <cstdint>
#include <pugixml.hpp>

namespace trim_nodes {

// Each member reads the node's text (trimmed) as a
// decimal integer with an optional sign and nothing else:
// - no text: the member's default, status 0;
// - a value above the member's maximum: the maximum, status the member's
//   warning; a negative value: 0, status the warning;
// - a text that is no such integer (or beyond 32 bits): the default, status
//   100010, and a log line naming the node;
// - otherwise the value, status 0.
// The status is written only when `status` is not null.

// Default 7, maximum 15, warning -124011 (HF tune and divider cap trims).
std::uint8_t tryParseNodeInt(const pugi::xml_node& node, int* status = nullptr);
// Default 5, maximum 15, warning -124111 (gain resistor trim).
std::uint8_t tryParseNodeIntGainRes(const pugi::xml_node& node, int* status = nullptr);
// Default 64, maximum 127, warning -124111 (divider resistor trim).
std::uint8_t tryParseNodeIntDividerRes(const pugi::xml_node& node, int* status = nullptr);
// Default 31, maximum 63, warning -124011 (6-bit HF tune code).
std::uint8_t tryParseNodeIntHfTuneCode(const pugi::xml_node& node, int* status = nullptr);
// Default 1, maximum 1, warning -124111 (one CMR bit).
std::uint8_t tryParseNodeIntCmrBit(const pugi::xml_node& node, int* status = nullptr);

}  // namespace trim_nodes
