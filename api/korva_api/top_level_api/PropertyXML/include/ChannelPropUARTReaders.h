// The readers of a UART (GNSS receiver) port of the board property
// document: the "UART<n>" element, its "ReceiverType" and "Used" elements
// and its "Mode" elements with their property elements. Each answers 0, or
// 0xFFFFFFFF when it read nothing.
#pragma once

#include <cstdint>
#include <pugixml.hpp>

namespace Prop {
class Board;
}

// Port n of type UART with its modes; raises the board record's UART count.
uint32_t ProcessChannelPropUART(pugi::xml_node pNode, Prop::Board* pBd, int nIndex, int nPassThroughParameter);
uint32_t ProcessChannelPropUARTMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
uint32_t ProcessChannelPropUARTReceiverType(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);
uint32_t ProcessChannelPropUARTUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo);

// The property elements of a UART mode. usedmasked is the keyword group
// shifted left by 16; the update rates use group 0x00.
uint32_t ProcessChannelPropUARTNMEAMSG(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName,
                                       const char* Key, uint32_t usedmasked);
uint32_t ProcessChannelPropUARTNMEAMSG_UpdateRate(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                                  const char* szModeName, const char* Key);
// "BaudRate": every text read as a number.
uint32_t ProcessChannelPropUARTBaudRate(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName);
uint32_t ProcessChannelPropUARTSyncCounter(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                           const char* szModeName);
// The receiver setting gpsReceiverSettingName(Setting), group 0x0C + Setting.
template <int Setting>
uint32_t ProcessChannelPropUART(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName);
