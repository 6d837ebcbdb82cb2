// The readers of the digital and analog-reference channels of the board
// property document: the "Discret<n>" and "ARef<n>" elements and their
// "Mode" elements. Each answers 0, or 0xFFFFFFFF when it read nothing.
#pragma once

#include <cstdint>
#include <pugixml.hpp>

namespace Prop {
class Board;
}

// Digital channel n with its modes and "Used"; raises the board record's
// Discret count.
uint32_t ProcessChannelPropDIO(pugi::xml_node pNode, Prop::Board* pBd, int nIndex);
// One "Mode" element of digital channel nChannelNo; 0 also for a name that
// is no digital mode (skipped).
uint32_t ProcessChannelPropDIOMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
// The channel-level property "Used" of a digital channel.
uint32_t ProcessDIUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);

// Analog-reference channel n with its modes; raises the board record's ARef
// count.
uint32_t ProcessChannelPropARef(pugi::xml_node pNode, Prop::Board* pBd, int nIndex);
uint32_t ProcessChannelPropARefMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
// One "Value" element: the property "Value", or "Value Unit='<unit>'" with
// the "Unit" attribute's text whatever its length.
uint32_t ProcessChannelPropARefValue(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName);
