// The readers of an analog-input channel of the board property document:
// the "AI<n>" element, its "Mode" elements with their sub-elements and its
// "Used" element. Each answers 0, or 0xFFFFFFFF when it read nothing.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>

namespace Prop {
class Board;
}

// Channel n of type AI with its modes; raises the board record's AI count.
uint32_t ProcessChannelPropAI(pugi::xml_node pNode, Prop::Board* pBd, int nIndex);
// One "Mode" element of channel channel_id.
uint32_t ProcessChannelPropAIMode(pugi::xml_node pNode, Prop::Board* pBd, int channel_id);
// The channel-level property "Used".
uint32_t ProcessAIUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);

// "<elementName> <attributeName>='<value>'" with the attribute's value
// without trailing white space; the element name alone when that is empty.
std::string buildAttributeKey(pugi::xml_node element, const char* elementName, const char* attributeName);
