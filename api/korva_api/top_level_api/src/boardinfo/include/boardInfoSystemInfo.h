// The board-information items of the string router: the BoardInfo table
// (a board segment alone or followed by "BoardInfo") and the small tables
// of the listing, device EEPROM and data-folder targets, with the board
// configuration items and the board name. Items whose handlers other parts
// of the library provide answer through the board-information seams.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PropertyTable.h"
#include "TargetInfo.h"

namespace pugi {
class xml_document;
}

void registerBoardInfoProperties(PropertyTableBuilder& tables);

// The trivial sides: 100009, 100011, 100015.
int NotAllowed_Str(int nBoardNo, int nChannelNo, const char* String);
int NotAllowedGet_Str(int nBoardNo, int nChannelNo, std::string& sval);
int NotImplemented_Str(int nBoardNo, int nChannelNo, const char* String);
int NotImplementedGet_Str(int nBoardNo, int nChannelNo, std::string& sval);
int ListingIsReadOnly_Str(int nBoardNo, int nChannelNo, const char* String);

// "boardname": the board's display name.
int GetBoardTypeInfoBoardName_Str(int nBoardNo, int nChannelNo, std::string& sval);

// The type words of the board record in upper-case hexadecimal ("basemodel"
// "%X", "baseversion" "%X", "basefwrevision" "%X", "conmodel" "%08X",
// "conversion" "%04X"); 256 for a board number outside 0..128. The setters
// read the text as strtoul with base 0 does, in 64 bits held at 0xFFFFFFFF,
// into the record only; 100007 without a text.
int GetBoardTypeInfoBaseModel_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBoardTypeInfoBaseVersion_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBoardTypeInfoBaseFWRevision_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBoardTypeInfoConnectorPanelModel_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBoardTypeInfoConnectorPanelVersion_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetBoardTypeInfoBaseModel_Str(int nBoardNo, int nChannelNo, const char* String);
int SetBoardTypeInfoBaseVersion_Str(int nBoardNo, int nChannelNo, const char* String);
int SetBoardTypeInfoConnectorPanelModel_Str(int nBoardNo, int nChannelNo, const char* String);
int SetBoardTypeInfoConnectorPanelVersion_Str(int nBoardNo, int nChannelNo, const char* String);
// "serialnumber": "BoardInfo/SerialNumber" of the base EEPROM document in
// memory; 100010 without it. An empty text set leaves it as it is.
int GetBoardTypeInfoSerialNumber_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetBoardTypeInfoSerialNumber_Str(int nBoardNo, int nChannelNo, const char* String);
// "boardassembly" and the "rebase" setter: 100011.
int GetBoardTypeInfoBoardAssembly_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetBoardBaseModel_Str(int nBoardNo, int nChannelNo, const char* String);
// "key": the board listing's KEY element of the board's type words as a
// document (the text cleared first); 100010 without listing or element.
int GetBoardXMLKey_Str(int nBoardNo, int nChannelNo, std::string& sval);
// "boardproperties": the property document without its "Variable" element;
// "boardpropertiesfile": the whole document into the file its result names
// on entry (the text cleared, 100010 when not written). 100007 without a
// property document.
int GetBoardPropertiesXML_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBoardPropertiesXMLFile_Str(int nBoardNo, int nChannelNo, std::string& sval);

// The timing microcontroller's items: "clockcompensationvalue" (signed
// decimal; 4 bytes most significant first at 0x20C) and "ptpmacaddress"
// ("00:11:22:AA:BB:CC"; 6 bytes at 8). 100010 without microcontroller
// access; a getter opens a closed board for its read (100102 when it
// fails) and clears the text first. The setters take an optional sign and
// decimal digits within 32 bits signed, or twelve hexadecimal digits with
// any ":" between them: 771 for any other text, nothing written; 100101
// when the write fails.
int GetBoardInfoClockCompensationValue_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetBoardInfoClockCompensationValue_Str(int nBoardNo, int nChannelNo, const char* String);
int GetBoardInfoPTPMacAddress_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetBoardInfoPTPMacAddress_Str(int nBoardNo, int nChannelNo, const char* String);

// A channel group as its items read it: every index followed by ";".
void formatChannelGroup(const std::vector<std::uint32_t>& group, std::string& sval);
// Replaces the group by the ";"-separated indices of the text (empty
// fields skipped, each read as sscanf's "%d" reads it): 100007, the group
// unchanged, for a field without number or with one outside 0 to
// channelCount - 1.
int parseChannelGroup(std::vector<std::uint32_t>& group, std::uint32_t channelCount, const std::string& text);
// "groupai", "grouparef", "groupcnt", "groupbdcnt", "groupdiscret": the
// board record's groups; 256 for a board number outside 0..128, 100007
// for a setter without text.
int GetGroupAI_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetGroupARef_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetGroupCNT_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetGroupBoardCNT_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetGroupDiscret_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetGroupAI_Str(int nBoardNo, int nChannelNo, const char* String);
int SetGroupARef_Str(int nBoardNo, int nChannelNo, const char* String);
int SetGroupCNT_Str(int nBoardNo, int nChannelNo, const char* String);
int SetGroupBoardCNT_Str(int nBoardNo, int nChannelNo, const char* String);
int SetGroupDiscret_Str(int nBoardNo, int nChannelNo, const char* String);
// "WriteUart": the text's bytes to the board's UART (the UART write's
// result). "ReadUart": one line, read in reads of 100 ms repeated for
// 250 ms while none came; a UART error answers at once. The text is set
// only on success.
int SetUartData_Str(int nBoardNo, int nChannelNo, const char* String);
int GetUartLine_Str(int nBoardNo, int nChannelNo, std::string& sval);

// The system-information items: the enclosure's "EnclosureInfo/Name"
// (100007 without it), the enclosure index, PCI bus and device and the slot
// number, decimal (slot 0, not known: -100501 and an empty text); 256 for a
// board number outside 0..128.
int GetSystemInfoChassisName_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetSystemInfoChassisNo_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetSystemInfoPCIBusNo_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetSystemInfoDevNo_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetSystemInfoSlotNo_Str(int nBoardNo, int nChannelNo, std::string& sval);
// The data folder of the sub-target's keyword ("config": where the API
// configuration document was found, "log", "systemxml", "testresults",
// "backup"), whatever the item; 100007 for another keyword.
int GetApiPath_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item_str, std::string& sval);
// The enclosure listing and the cross-board sampling-rate document, whole;
// 100010 without them.
int GetEnclosureListingRaw_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetCrossBoardSamplingRates_Str(int nBoardNo, int nChannelNo, std::string& sval);

// The board scan descriptor document ("ScanDescriptor" / "BoardId<n>" /
// "ScanDescription") of buffer 0 in `version`, with the Channel elements of
// every channel kind's "ScanDescriptor" item; 100008 for all boards, all
// channels or the channel group. A kind whose descriptor cannot be had is
// left out.
int GetBoardScanDescriptorGeneric_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                      std::string& sval, int version);
// The document of the board's DMA buffer `buffer_sel` from its descriptor
// entries, version 2 only (else 100008); 100010 without a descriptor.
int GetBoardScanDescriptorAdditionalBuffers_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                                std::string& sval, int version, int buffer_sel);
// "scandescriptor" (version 1), and "scandescriptor_v2" and
// "scandescriptor_v3" with an optional "/buffer0" or "/buffer1" (any case;
// empty parts ignored; buffer 1 in version 2 only).
int GetBoardScanDescriptorV1_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                 std::string& sval);
int GetBoardScanDescriptorV2_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                 std::string& sval);
int GetBoardScanDescriptorV3_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                 std::string& sval);

// The EEPROM document items, on the base, self-calibration and connector
// documents in memory. "baseeeprom": the base document with the
// self-calibration parts it lacks (100007 without base, 100010 without
// self-calibration document); its setter splits the text into both
// documents (100007 while the board has no base document, 100013 for no
// XML). "baseeeprom/basecal", "baseeeprom/selfcal": the section alone, the
// text unchanged without it; "baseeepromselfcal" the self-calibration
// document. "coneeprom": the connector document's root. Stored documents
// carry the source "E2PROM". A file getter writes into the file its text
// names (relative: in the log-files folder; ".xml" appended unless there):
// an empty name writes nothing, a ".." segment is refused (100007), 100010
// when the file was not written. The file setters load the named file
// (base: split as the text setter does) into a found board only (256, 768
// for all boards). "coneeprombinfile" writes the connector EEPROM image,
// "coneepromzipfile" its archive without the 32-byte header.
int GetBaseEEPromXML_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetBaseEEPromXML_Str(int nBoardNo, int nChannelNo, const char* String);
int GetBaseEEPromXMLFile_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetBaseEEPromXMLFile_Str(int nBoardNo, int nChannelNo, const char* String);
int GetBaseEEPromBaseCalXML_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBaseEEPromSelfCalXML_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBaseEEPromSelfCalDocXML_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetConEEPromXML_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetConEEPromXML_Str(int nBoardNo, int nChannelNo, const char* String);
int GetConEEPromXMLFile_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetConEEPromXMLFile_Str(int nBoardNo, int nChannelNo, const char* String);
int GetConEEPromBinFile_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetConEEPromZipFile_Str(int nBoardNo, int nChannelNo, std::string& sval);

// The device EEPROM items of an open found board (else 260105 read,
// 260104 write), by the device's place in the board's device list. "read":
// the device's document, or for a device whose EEPROM held no valid XML an
// "EEPROM" document with its "DisplayName" and "Model" ("%08X"). "write":
// a text that is XML, fits the block's EEPROM and names the block's own
// "EEPROM/Model" goes into the connector block's EEPROM and becomes the
// device's document; 260104 for anything else, nothing written.
int GetDeviceEEPROM_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item, std::string& sval);
int SetDeviceEEPROM_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item, const char* String);

// The listing items. "entries": the driver's digest as document text
// (220001 without it; the key tables on one line). "raw": the board
// listing's "Key2Name" or "Listing" section, the resolved enclosure
// listing's "Key2Name", as element text (100010 without). "default/"
// followed by an entry element ("BaseEEPROM" with BaseModel and
// BaseVersion, "ConEEPROM" with ConModel and ConVersion, root names in any
// case): the listing's resolved default document of exactly that model and
// version; 100007 for another text or no such entry. The peripherals'
// "Key2Name" and one "DeviceEEPROM" model's listed "EEPROM" element, empty
// when the listing has none.
std::shared_ptr<pugi::xml_document> makeBaseEEPROMEntriesShort(const pugi::xml_document& entries);
int GetBaseEEPROMEntries_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBaseEEPROMEntriesShort_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetConEEPROMEntries_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBaseEEPROMDefault_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                             std::string& sval);
int GetConEEPROMDefault_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item, std::string& sval);
int GetKey2NameEntries_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetKey2NameRaw_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetListingRaw_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetEncKey2NameEntries_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetEncKey2NameRaw_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetPeripheralEntries_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetPeripheralDefault_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                             std::string& sval);

// The temperature items: slot 0 (base board), 1 (connector board), 2
// (FPGA) and 3 (CPU) of the board's temperature source, "%02.2f" with a
// point whatever the locale. 100018 with the text unchanged for a board
// without source, a slot the description leaves empty or an hwmon file
// without number, and for "ConTemp" of a board type whose listing names no
// connector model; a failed read answers its code with the text
// unchanged, a warning its code with the value.
int GetBaseBoardTemperature_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetConBoardTemperature_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetFpgaTemperature_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetCPUTemperature_Str(int nBoardNo, int nChannelNo, std::string& sval);

// Whether a file name of the file items has a ".." segment ("/" or "\\"
// separated): such a name could climb out of its folder and is refused.
bool hasParentSegment(const std::string& name);

// Writes `nBytes` bytes to the file at `path`, replacing its content: 0
// once they are on disk, 100010 for a negative count or when the file
// cannot be created, written or closed (logged).
int WriteFile(const char* path, const void* data, std::int64_t nBytes);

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
