// The enclosure string commands: the rows of the enclosure target kinds
// (15: identification and description items, 16: option values by name)
// and their handlers. The enclosure listing's entry ("key") comes from the
// enclosure property documents, the regenerated description ("RegenXML")
// is made from the listing and applied to the enclosure's entry; the identification of a controller enclosure is stored
// into the base EEPROM of its controller board, found among the board objects and written by the EEPROM maintenance
// (seam `BaseEEProm2EEProm`).
#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "PropertyTable.h"
#include "TargetInfo.h"

// Appends the rows of TargetKind 15 and 16.
void registerEnclosureProperties(PropertyTableBuilder& tables);

// The index check of the rows that serve every enclosure.
int checkEnclosureNumber(std::vector<int32_t>& list, int32_t enclosure, int32_t second);

// A file of the description commands: a bare name lies in the SystemXML data
// folder; a path must lie inside the data folders. 0 with the path to use,
// 100007 for any other path.
int resolveEnclosureFile(const std::string& requested, std::string& path);

int GetEnclosurePropertiesXML_Str(int nEnclosureNo, int nItemNo, std::string& sval);
int GetEnclosurePropertiesXMLFile_Str(int nEnclosureNo, int nItemNo, std::string& sval);
int GetEnclosurePropertySync_Str(int nEnclosureNo, int nItemNo, std::string& sval);
int GetEnclosureXMLKey_Str(int nEnclosureNo, int nItemNo, std::string& sval);
int GetEnclosureName_Str(int nEnclosureNo, int nItemNo, std::string& sval);
int GetEnclosureDisplayName_Str(int nEnclosureNo, int nItemNo, std::string& sval);
int GetEnclosureOption_Str(int nEnclosureNo, int nItemNo, std::string& sval);
int GetEnclosureMaxUserData_Str(int nEnclosureNo, int nItemNo, std::string& sval);
int GetEnclosureType_Str(int nEnclosureNo, int nItemNo, std::string& sval);
int GetEnclosureVersion_Str(int nEnclosureNo, int nItemNo, std::string& sval);
int GetEnclosureClear_Str(int nEnclosureNo, int nItemNo, std::string& sval);
int GetEnclosureOptionValue_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                std::string& sval);

int SetEnclosurePropertiesXML_Str(int nEnclosureNo, int nItemNo, const char* sval);
int SetEnclosurePropertiesXMLFile_Str(int nEnclosureNo, int nItemNo, const char* sval);
int SetEnclosureName_Str(int nEnclosureNo, int nItemNo, const char* sval);
int SetEnclosureDisplayName_Str(int nEnclosureNo, int nItemNo, const char* sval);
int SetEnclosureOption_Str(int nEnclosureNo, int nItemNo, const char* sval);
int SetEnclosureType_Str(int nEnclosureNo, int nItemNo, const char* sval);
int SetEnclosureVersion_Str(int nEnclosureNo, int nItemNo, const char* sval);
int SetEnclosureRegenXML_Str(int nEnclosureNo, int nItemNo, const char* sval);
int SetEnclosureStoreData_Str(int nEnclosureNo, int nItemNo, const char* sval);
int SetEnclosureClear_Str(int nEnclosureNo, int nItemNo, const char* sval);
int SetEnclosureOptionValue_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                const char* sval);
