// The extended TEDS interface of the AI channels: the TEDS of a channel's
// chips as "TEDSData" XML, kept under the channel's "AI<n>" element of the
// board's "AITEDSEx" document, edited there or given by the host, and
// written back to the sensor. The string items ("tedsreadex",
// "tedswriteex", "tedsinitex", "tedsreadexchain", "tedschainselector")
// stand in the extended TEDS table, which the router consults for every
// target kind after the kind's own table and before the raw TEDS table;
// the numeric commands 0x0406-0x0408 and 0x040A take the AI channel as
// value.
#pragma once
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "PropertyTable.h"
#include "TEDSData.h"

class KADData;
class IfKADData;

namespace teds {

// Selectors longer than this are refused (their XPath cost is unbounded
// and they run under the API lock).
inline constexpr std::size_t kMaxChainSelectorLength = 1024;

void registerTedsExProperties(PropertyTableBuilder& tables);

int CmdBoardAiTEDSExRead(int nBoardNo, int nChannelNo);
int CmdBoardAiTEDSExReadChain(int nBoardNo, int nChannelNo);
int CmdBoardAiTEDSExWrite(int nBoardNo, int nChannelNo);
int CmdBoardAiTEDSExSynchronize(int nBoardNo, int nChannelNo);

int GetTEDSReadEx_Str(const TargetInfo& tgt, const TargetInfo& subtgt, const char* item_str, std::string& sval);
int GetTEDSReadExChain_Str(const TargetInfo& tgt, const TargetInfo& subtgt, const char* item_str, std::string& sval);
int GetTEDSChainSelector_Str(const TargetInfo& tgt, const TargetInfo& subtgt, const char* item_str, std::string& sval);
int SetTEDSChainSelector_Str(const TargetInfo& tgt, const TargetInfo& subtgt, const char* item_str, const char* String);
int SetTEDSWriteEx_Str(const TargetInfo& tgt, const TargetInfo& subtgt, const char* item_str, const char* String);
int SetTEDSInitEx_Str(const TargetInfo& tgt, const TargetInfo& subtgt, const char* item_str, const char* String);

// The single read of a channel: the published document (root "TEDSData")
// stored under the channel's element; the channel's adapter data follow
// the read (cleared when the image names no adapter).
int GetTEDSReadEx_Xml(int board, int channel, std::shared_ptr<pugi::xml_document>& document);
// The read of every chip on the line (root "TEDSChain"), module TEDS marked.
int GetTEDSReadExChain_Xml(int board, int channel, std::shared_ptr<pugi::xml_document>& document);
// Writes the entry of the TEDS listing (a "TEDSData" element or its
// content) into the record's chip; the channel's element is replaced by
// the written content once the write answered 0 or a warning.
int TEDSExInitialize(int nBoardNo, int nChannelNo, const std::shared_ptr<TEDSData>& record,
                     const pugi::xml_node& entry);

// The published element of a record with the adapter data and the TEDS
// content decoded from its image; `adapter` is empty when the image names
// no adapter. Always 0.
int publishTEDS(int board, int channel, const std::shared_ptr<IfTEDSData>& record,
                std::shared_ptr<pugi::xml_document>& document, std::shared_ptr<KADData>& adapter);
// Module TEDS in a "TEDSChain": the element carrying template 55, 56 or 57
// of the maker gets "IsModuleTeds" "true", with 57 the chain's single
// DS2406 as well.
void markModuleTeds(const pugi::xml_node& chain);
// The data of the record's region named "EEPROM"; empty without one.
rompagedata_t getEEPROMImage(const IfTEDSData& record);
bool setEEPROMImage(IfTEDSData& record, const rompagedata_t& image);

// The channel's adapter data (empty when none).
std::shared_ptr<const IfKADData> channelAdapterData(int board, int channel);

}  // namespace teds
