// The top-level reader of a board property document: the sections of the
// document element ("AcquisitionProperties", "BoardFeatures",
// "ChannelProperties", "SharedChannelProperties") go to their readers, the
// channel elements of "ChannelProperties" (AI0, CNT3, ...) and its
// "CounterSignalSources" to the channel readers, and the two children of
// "SharedChannelProperties" to the shared section readers. Other names are
// skipped.
#pragma once

#include <cstdint>
#include <pugixml.hpp>

namespace Prop {
class Board;
}

// Reads the document below pRoot into pBd. The board record's described
// channel counts start at 0 for every read, so a second read of the same
// document leaves the same counts. 0xFFFFFFFF for a null board (nothing
// read), 100010 (ERR_INTERNAL_ERROR, logged) when no child of pRoot is a
// section this reader knows, else 0.
uint32_t ProcessBoardPropertyXML(pugi::xml_node pRoot, Prop::Board* pBd);

// "ChannelProperties": the record's eight per-kind channel counts are set
// to 0, then every channel element read without error counts once.
// 0xFFFFFFFF for a null board, with the counts left as they were.
uint32_t ProcessChannelProp(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szText);
// "SharedChannelProperties": "SourceChannel_A_CONST" and "FGenProperties".
uint32_t ProcessSharedChannelProp(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szText);
