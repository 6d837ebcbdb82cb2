// The board-information items of the string router: the BoardInfo table
// (a board segment alone or followed by "BoardInfo") and the small tables
// of the listing, device EEPROM and data-folder targets, with the board
// configuration items and the board name. Items whose handlers other parts
// of the library provide answer through the board-information seams.
#pragma once
#include <string>

#include "PropertyTable.h"

void registerBoardInfoProperties(PropertyTableBuilder& tables);

// The trivial sides: 100009, 100011, 100015.
int NotAllowed_Str(int nBoardNo, int nChannelNo, const char* String);
int NotAllowedGet_Str(int nBoardNo, int nChannelNo, std::string& sval);
int NotImplemented_Str(int nBoardNo, int nChannelNo, const char* String);
int ListingIsReadOnly_Str(int nBoardNo, int nChannelNo, const char* String);

// "boardname": the board's display name.
int GetBoardTypeInfoBoardName_Str(int nBoardNo, int nChannelNo, std::string& sval);

// The configuration items. A file-name getter takes the name from the
// text its result holds on entry ("configfile": from its argument).
int GetBoardConfigXML_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetBoardConfigXML_Str(int nBoardNo, int nChannelNo, const char* String);
int GetBoardConfigXMLFile_Str(int nBoardNo, int nChannelNo, const std::string& filename, std::string& sval);
int SetBoardConfigXMLFile_Str(int nBoardNo, int nChannelNo, const char* String);
int GetLastBoardConfigXML_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetLastBoardConfigXML_Str(int nBoardNo, int nChannelNo, const char* String);
int GetLastBoardConfigXMLFile_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetDefaultBoardConfigXML_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetDefaultBoardConfigXML_Str(int nBoardNo, int nChannelNo, const char* String);
int GetDefaultBoardConfigXMLFile_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBoardConfigResultXML_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBoardConfigResultXMLFile_Str(int nBoardNo, int nChannelNo, std::string& sval);

// The board's last configuration file applied through "configfile"; 0
// when the board has none that names it.
int applyLastConfigFile(int nBoardNo);
