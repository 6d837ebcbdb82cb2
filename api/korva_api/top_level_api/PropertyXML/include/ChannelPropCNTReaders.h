// The readers of the counter and board-counter channels of the board
// property document: the "CNT<n>" and "BoardCNT<n>" elements, their "Mode"
// elements and their channel-level elements. Each answers 0, or 0xFFFFFFFF
// when it read nothing.
#pragma once

#include <cstdint>
#include <pugixml.hpp>

namespace Prop {
class Board;
}

// Counter channel n with its modes; raises the board record's CNT count.
uint32_t ProcessChannelPropCNT(pugi::xml_node pNode, Prop::Board* pBd, int nIndex, uint32_t nPassThroughParameter);
// One "Mode" element of counter channel nChannelNo; 0 also for a mode name
// that is no counter mode (skipped).
uint32_t ProcessChannelPropCNTMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
// The channel-level properties of a counter channel.
uint32_t ProcessCNTNodeModeSub(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
uint32_t ProcessCNTNodeSourceSub(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
uint32_t ProcessCNTSignalSource(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
uint32_t ProcessCNTUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
uint32_t ProcessCNTUsedSub(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);

// Board-counter channel n with its modes; raises the board record's
// BoardCNT count and, while unknown, takes the board's board-counter channel
// number from its simulation information.
uint32_t ProcessChannelPropBoardCNT(pugi::xml_node pNode, Prop::Board* pBd, int nIndex, uint32_t nPassThroughParameter);
uint32_t ProcessChannelPropBoardCNTMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
uint32_t ProcessBoardCNTNodeModeSub(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
uint32_t ProcessBoardCNTNodeSourceSub(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
uint32_t ProcessBoardCNTUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
uint32_t ProcessBoardCNTUsedSub(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
