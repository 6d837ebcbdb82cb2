// The readers of the CAN and CAN FD ports of the board property document:
// the "CAN<n>" and "CANFD<n>" elements, their "Mode" elements with their
// property elements and bit-timing lists, and their "Used" elements. Each
// answers 0, or 0xFFFFFFFF when it read nothing.
#pragma once

#include <cstdint>
#include <pugixml.hpp>

namespace Prop {
class Board;
}

// Port n of type CAN with its modes; raises the board record's CAN count.
uint32_t ProcessChannelPropCAN(pugi::xml_node pNode, Prop::Board* pBd, int nIndex, int nPassThroughParameter);
uint32_t ProcessChannelPropCANMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
uint32_t ProcessChannelPropCANUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);

// Port n of type CAN FD; raises the board record's CAN FD count.
uint32_t ProcessChannelPropCANFD(pugi::xml_node pNode, Prop::Board* pBd, int nIndex, int nPassThroughParameter);
uint32_t ProcessChannelPropCANFDMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
uint32_t ProcessChannelPropCANFDUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
// A "BitTiming" or "BitTimingHigh" element: the raw texts of its
// "CANBitTimingParameters" children, in document order.
uint32_t ProcessChannelPropCANFDTiming(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName);

// One property element of a mode of a CAN (channel type 4) or CAN FD (5)
// port: names of the keyword group of context as codes, other texts as
// numbers; _F reads floats with names of any group refused but the markers.
uint32_t genericProcessChannelProp_DW(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName,
                                      const char* propertyName, uint32_t channelType, uint32_t context);
uint32_t genericProcessChannelProp_F(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName,
                                     const char* propertyName, uint32_t channelType);
