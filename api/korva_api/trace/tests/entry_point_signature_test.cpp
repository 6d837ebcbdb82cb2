// The catalogue rows of the exported entry points, the numeric dispatch, the
// I2C byte commands, the simulated CAN frame parser, the board objects and
// the enclosures: every site renders its sample call.
#include <CommandCodes.h>

#include <cstdint>
#include <string>

#include "signature_catalogue.h"
#include "signatures/ApiEntrySignatures.h"
#include "signatures/BoardObjectSignatures.h"
#include "signatures/EnclosureSignatures.h"
#include "signatures/SharedSignatures.h"

namespace {

using namespace korva_trace;
using trace_test::fakeAddress;
using trace_test::hexAddress;
using trace_test::kNullAddress;
using trace_test::openAt;

// Passed as the CAN frame. The list prints that argument as {...}, so no member is needed.
struct EntryPointOpaqueValue {};

// Shared by three rows that treat an int pointer differently: pVal shows the address alone, the
// string length shows 12 and the address, and the XML length shows a blank value before the
// address.
int g_entryPointLen = 12;
// Target, Item, command and the value to set all point here, so the expected text repeats one
// quoted string with one address.
char g_entryPointText[] = "BoardId0";
// Used for output buffers. The expected text has neither quotes nor content for them, just the
// address in parentheses, so what the buffer holds at entry does not reach the log.
char g_entryPointBuffer[4] = {};

class EntryPointSignatures : public trace_test::SignatureCatalogueTest {};

TEST_F(EntryPointSignatures, EveryListRendersItsSampleCall) {
  const std::string text = "'BoardId0' (" + hexAddress(g_entryPointText) + ")";
  const std::string buffer = " (" + hexAddress(g_entryPointBuffer) + ")";
  // Looked up at run time, so the three rows that pass CMD_OPEN_BOARD follow a renamed command
  // without an edit here. The call passes the number, and the list must print the name.
  const std::string open = getCommandName(CMD_OPEN_BOARD);
  // The items are compared character by character, doubled commas and spaces included: the pVal
  // row ends in two commas, and the Param64 row in a comma and a space. A null int pointer in the
  // byte read prints a blank value and the zero address, not *NA*. An empty std::string prints as
  // two quotes, and a list without arguments is the word void with no leading space.
  expectCatalogue({
      {kGetParamI32Sites, " int nBoardNo = 1, " + open + ",  int* pVal = " + hexAddress(&g_entryPointLen) + ",,",
       [](const TraceSite& s) { openAt<GetParamI32Trace>(s, 1, static_cast<int>(CMD_OPEN_BOARD), &g_entryPointLen); }},
      {kSetParamI32Sites, " int nBoardNo = 1, " + open + ",  int nVal = -1,",
       [](const TraceSite& s) { openAt<SetParamI32Trace>(s, 1, static_cast<int>(CMD_OPEN_BOARD), -1); }},
      {kParam64Sites, " int nBoardNo = 2, " + open + ", ",
       [](const TraceSite& s) { openAt<Param64Trace>(s, 2, static_cast<int>(CMD_OPEN_BOARD)); }},
      {kExportGetStrSites,
       " const char* Target = " + text + ", const char* Item = " + text + ", char* Var = " + buffer + ",",
       [](const TraceSite& s) {
         openAt<ExportGetStrTrace>(s, g_entryPointText, g_entryPointText, g_entryPointBuffer);
       }},
      {kExportGetStrExSites,
       " const char* target = " + text + ", const char* command = " + text + ", const char* arg = *NA* (" +
           kNullAddress + "), char* val = " + buffer + ",",
       [](const TraceSite& s) {
         // A null input string prints *NA* with the zero address, unlike the output buffer beside
         // it, which has no value part at all. The cast gives the argument its pointer type, since
         // openAt deduces the type of each argument.
         openAt<ExportGetStrExTrace>(s, g_entryPointText, g_entryPointText, static_cast<const char*>(nullptr),
                                     g_entryPointBuffer);
       }},
      {kExportStrLenSites,
       " const char* Target = " + text + ", const char* Item = " + text + ", int* Len = 12 (" +
           hexAddress(&g_entryPointLen) + "),",
       [](const TraceSite& s) { openAt<ExportStrLenTrace>(s, g_entryPointText, g_entryPointText, &g_entryPointLen); }},
      {kExportXmlLenSites,
       " const char* Target = " + text + ", const char* Item = " + text + ", int* Len =  (" +
           hexAddress(&g_entryPointLen) + "),",
       [](const TraceSite& s) { openAt<ExportXmlLenTrace>(s, g_entryPointText, g_entryPointText, &g_entryPointLen); }},
      {kExportSetStrSites, " char* Target = " + text + ", char* Item = " + text + ", char* Var = " + text + ",",
       [](const TraceSite& s) { openAt<ExportSetStrTrace>(s, g_entryPointText, g_entryPointText, g_entryPointText); }},
      {kExportGetXmlSites, " char* Target = " + text + ", char* Item = " + text + ", char* Var = " + buffer + ",",
       [](const TraceSite& s) {
         // The labels say char* for all three here, yet Target and Item print their text and Var
         // only its address: the pointer type in the label does not decide what is shown.
         openAt<ExportGetXmlTrace>(s, g_entryPointText, g_entryPointText, g_entryPointBuffer);
       }},
      {kBoardFrameCountSites, " int nBoardNo = 1, int nFrameCount = 16,",
       [](const TraceSite& s) { openAt<BoardFrameCountTrace>(s, 1, 16); }},
      {kBoardMaxFrameCountSites, " int nBoardNo = 1, int nMaxFrameCount = 64,",
       [](const TraceSite& s) { openAt<BoardMaxFrameCountTrace>(s, 1, 64); }},
      {kI2CReadByteSites, " int nBoardNo = 0, int* pData =  (" + kNullAddress + "),",
       [](const TraceSite& s) { openAt<I2CReadByteTrace>(s, 0, static_cast<int*>(nullptr)); }},
      {kI2CWriteByteSites, " int nBoardNo = 0, uint32 nData = 0x000000A5,",
       [](const TraceSite& s) { openAt<I2CWriteByteTrace>(s, 0, 0xA5u); }},
      {kParseCanFrameSites, " SIMULATION_CAN_FRAME frame = {...}, std::string line = '1 0x123 8',",
       [](const TraceSite& s) { openAt<ParseCanFrameTrace>(s, EntryPointOpaqueValue{}, std::string("1 0x123 8")); }},
      {kBoardObjectIdSites, " int m_board_id = 3,", [](const TraceSite& s) { openAt<BoardObjectIdTrace>(s, 3); }},
      {kEnclosureObjectSites, " void* Enclosure = " + hexAddress(fakeAddress(0xE4C1)) + ",",
       [](const TraceSite& s) { openAt<EnclosureObjectTrace>(s, fakeAddress(0xE4C1)); }},
      {kEnclosureGetterSites, " int nEnclosureNo = 0, int nItemNo = 2, std::string sval = '',",
       [](const TraceSite& s) { openAt<EnclosureGetterTrace>(s, 0, 2, std::string()); }},
      {kEnclosureNoSites, " int nEnclosureNo = 64,", [](const TraceSite& s) { openAt<EnclosureNoTrace>(s, 64); }},
      {kEnclosureListingNoArgumentsSites, "void", [](const TraceSite& s) { openAt<NoArgumentsTrace>(s); }},
  });
}

}  // namespace
