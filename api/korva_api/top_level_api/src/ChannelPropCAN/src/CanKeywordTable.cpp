// The CAN and CAN FD keyword tables and their lookups.
#include "CanKeywordTable.h"

#include <array>

namespace {

constexpr std::array<CodeNameRow, kCanKeywordCount> kCanKeywords = {{
    {0x00010000, "HighSpeed"},  // mode
    {0x00020000, "False"},      // used
    {0x00020001, "True"},
    {0x00030000, "False"},  // listen-only
    {0x00030001, "True"},
    {0x00040000, "False"},  // termination
    {0x00040001, "True"},
    {0x00050000, "HighSpeed"},    // physical layer
    {0x00060001, "SampleCount"},  // sync counter
    {0x00060002, "10 MHzCount"},
    {0x00070000, "False"},  // loopback
    {0x00070001, "True"},
    {0x00080000, "False"},  // write frame retransmit
    {0x00080001, "True"},
    {0x00090000, "False"},  // transmit self-acknowledge (CAN FD)
    {0x00090001, "True"},
    {0x000A0000, "False"},  // status messages
    {0x000A0001, "OnPoll"},
    {0x7FFFF800, "PARAM_NOT_KNOWN"},
    {0x7FFFFC00, "PARAM_NOT_USED"},
    {0x7FFFF400, "Auto"},
    {0x7FFFF200, "Off"},
    {0x7FFFF800, ""},
}};

// The CAN FD kind's own table, row for row the CAN one.
constexpr std::array<CodeNameRow, kCanKeywordCount> kCanFdKeywords = kCanKeywords;

}  // namespace

const CodeNameRow* getCANKeywordTable() { return kCanKeywords.data(); }

uint32_t lookupCANKeywordCode(const char* name, uint32_t context) {
  return nameToGroupValue(name, context, getCANKeywordTable());
}

const char* lookupCANKeywordName(uint32_t code, uint32_t context) {
  return codeToName(code, context, getCANKeywordTable());
}

const CodeNameRow* getCANFDKeywordTable() { return kCanFdKeywords.data(); }

uint32_t lookupCANFDKeywordCode(const char* name, uint32_t context) {
  return nameToGroupValue(name, context, getCANFDKeywordTable());
}

const char* lookupCANFDKeywordName(uint32_t code, uint32_t context) {
  return codeToName(code, context, getCANFDKeywordTable());
}
