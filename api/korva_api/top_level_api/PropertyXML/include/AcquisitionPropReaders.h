// The readers of the "AcquisitionProperties" and "BoardFeatures" sections of
// the board property document. Each answers 0 when it read its element and
// 0xFFFFFFFF when it read nothing (a null board model, a duplicate); they
// never throw on document content.
#pragma once

#include <cstdint>
#include <pugixml.hpp>

namespace Prop {
class Board;
}

// "AcquisitionProperties": the sections "AcqProp", "DMABuffer0/1", one per
// signal group, and the default acquisition control in the roles.
uint32_t ProcessAcquisitionProp(pugi::xml_node pNode, Prop::Board* pBd);
// "AcqProp": its section and properties.
uint32_t ProcessAcqCtrlProp(pugi::xml_node pNode, Prop::Board* pBd, uint32_t context);
// "Timing" inside "AcqProp": property "Timing" of section "AcqProp".
uint32_t ProcessAcqPropTiming(pugi::xml_node pNode, Prop::Board* pBd, uint32_t context);
// "DefaultAcqCtrl": the roles 0x10001 master, 0x10002 slave, 0x10003 timing.
uint32_t ProcessDefAcqCtrl(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);

// The role codes of the default acquisition control.
inline constexpr int32_t kAcqRoleMaster = 0x10001;
inline constexpr int32_t kAcqRoleSlave = 0x10002;
inline constexpr int32_t kAcqRoleTiming = 0x10003;

// "BoardFeatures": the channel counts of the board's record and simulation
// information.
uint32_t ProcessBoardFeatures(pugi::xml_node pNode, Prop::Board* pBd);
