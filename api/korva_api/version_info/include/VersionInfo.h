// The version texts of the device library (items of "driver/api" and
// "driver/sys") and the "SystemVersions" document.
//
// The getters have the router's call form 1: they ignore the board and
// channel numbers, write their answer into `sval` and return 0.
#pragma once
#include <map>
#include <pugixml.hpp>
#include <string>

int GetVersion_Str(int nBoardNo, int nChannelNo, std::string& sval);          // "8.3.1.123"
int GetVersionEx_Str(int nBoardNo, int nChannelNo, std::string& sval);        // "8.3.1.123 (123 [c]) -2026-11-05 12:15"
int GetVersionRevision_Str(int nBoardNo, int nChannelNo, std::string& sval);  // "123 [c]"
int GetBuildType_Str(int nBoardNo, int nChannelNo, std::string& sval);        // "Release"
int GetBuildDate_Str(int nBoardNo, int nChannelNo, std::string& sval);        // "2026-11-05 12:15"
// The build comment on one line: every CR, then every LF, becomes a blank.
int GetComment_Str(int nBoardNo, int nChannelNo, std::string& sval);
// The board driver's version text while board 0 is open (from the per-board
// record and the device access layer); otherwise (no boards, board 0
// closed) `sval` stays as it is. Simulated boards give the empty text.
int GetSysVersion_Str(int nBoardNo, int nChannelNo, std::string& sval);
// The Versions document as text: XML declaration, then the elements without
// indentation or line breaks.
int GetSystemVersions_Str(int nBoardNo, int nChannelNo, std::string& sval);

// Appends "Versions" to the document with the entries ID0 (library), ID1
// (board driver), ID2 and ID3 (copied from the bridge filter driver's own
// version document) and ID4 to ID7 (the four listing documents of the
// document cache, through its seams; without them only the file names).
// 0, or 100010 when an element or attribute cannot be added (merged over
// the entries).
int buildSystemVersions(pugi::xml_document& document);

// Appends "ID<n>" to `versions` with one attribute per map entry, in map
// order (so Comment, Description, FileName, FilePath, Version). 0 or 100010.
int appendVersionEntry(pugi::xml_node versions, int n, const std::map<std::string, std::string>& attributes);
