// The UART keyword table and its lookup.
#include "UartKeywordTable.h"

#include <array>

namespace {

// The three values of an NMEA sentence switch of group g.
#define KORVA_UART_SENTENCE_SWITCH(g) \
  {(g) << 16, "Disabled"}, {((g) << 16) | 1u, "Enabled"}, { ((g) << 16) | 0xFFFFu, "NoConfig" }

constexpr std::array<CodeNameRow, kUartKeywordCount> kUartKeywords = {{
    // mode names
    {0x00010001, "Raw"},
    {0x00010002, "NMEA"},
    // "Used"
    {0x00020000, "False"},
    {0x00020001, "True"},
    // "ReceiverType"
    {0x000A0001, "ns"},
    {0x000A0002, "tc20"},
    {0x000A0003, "tc100"},
    {0x000A0004, "nv08c"},
    {0x000A0005, "oem719_20"},
    {0x000A0006, "oem719_100"},
    {0x000A0007, "cc2_receiver"},
    // "SyncCounter"
    {0x000B0001, "SampleCount"},
    {0x000B0002, "1 MHzcount"},
    {0x000B0003, "none"},
    {0x000B0004, "10 MHzcount"},
    // "ReceiverDynamic"
    {0x000C0001, "Stationary"},
    {0x000C0002, "Automotive"},
    {0x000C0003, "Normal"},
    {0x000C0004, "High"},
    {0x000C0005, "Highest"},
    {0x000C0006, "Automatic"},
    {0x000CFFFF, "NoConfig"},
    // "PositionSmoothing"
    {0x000D0001, "Disabled"},
    {0x000D0002, "Normal"},
    {0x000D0003, "Glide"},
    // "SBAS": its own "Auto" comes before the marker
    {0x000E0001, "Disabled"},
    {0x000E0002, "Auto"},
    {0x000E0003, "Any"},
    {0x000E0004, "WAAS"},
    {0x000E0005, "EGNOS"},
    {0x000E0006, "MSAS"},
    {0x000E0007, "GAGAN"},
    {0x000E0008, "QZSS"},
    // "VelocityType"
    {0x000F0001, "Position"},
    {0x000F0002, "Doppler"},
    // the NMEA sentence switches zda, gga, gll, gsa, gsv, rmc, vtg
    KORVA_UART_SENTENCE_SWITCH(0x03u),
    KORVA_UART_SENTENCE_SWITCH(0x04u),
    KORVA_UART_SENTENCE_SWITCH(0x05u),
    KORVA_UART_SENTENCE_SWITCH(0x06u),
    KORVA_UART_SENTENCE_SWITCH(0x07u),
    KORVA_UART_SENTENCE_SWITCH(0x08u),
    KORVA_UART_SENTENCE_SWITCH(0x09u),
    {0x7FFFF800, "PARAM_NOT_KNOWN"},
    {0x7FFFFC00, "PARAM_NOT_USED"},
    {0x7FFFF400, "Auto"},
    {0x7FFFF200, "Off"},
    // the NMEA update rates
    {0x0000FFFF, "NoConfig"},
    {0x7FFFF800, ""},
}};

#undef KORVA_UART_SENTENCE_SWITCH

}  // namespace

const CodeNameRow* getUARTKeywordTable() { return kUartKeywords.data(); }

uint32_t lookupUARTKeywordCode(const char* name, uint32_t context) {
  return nameToGroupValue(name, context, getUARTKeywordTable());
}
