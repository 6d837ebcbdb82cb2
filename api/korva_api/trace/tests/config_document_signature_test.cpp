// The catalogue rows of the board configuration documents: every site
// renders its sample call.
#include <string>

#include "signature_catalogue.h"
#include "signatures/ConfigDocumentSignatures.h"
#include "signatures/SharedSignatures.h"

namespace {

// Two rows print this pointer's address as well as its text, so both must pass the variable and
// not a fresh literal.
const char* const g_fileName = "bp.xml";

using namespace korva_trace;
using trace_test::fakeAddress;
using trace_test::hexAddress;
using trace_test::openAt;

// Uses the shared fixture unchanged, only under a suite name for these documents.
class ConfigDocumentSignatures : public trace_test::SignatureCatalogueTest {};

// Any change to a label, even to spacing or the final comma, has to be made in the expected text
// too. A label may be a whole expression: the scan buffer row expects static_cast<int>(buffer_sel)
// as the name.
TEST_F(ConfigDocumentSignatures, EveryListRendersItsSampleCall) {
  // For the void pointer parameter, which shows an address and no text although its label is
  // String as well.
  const std::string value = hexAddress(fakeAddress(0xA0));
  // The form for character pointers: quoted text, then the address.
  const std::string file = "'bp.xml' (" + hexAddress(g_fileName) + ")";
  expectCatalogue({
      {kConfigNodeSites, " std::string sPropertyPath = 'BoardId00/AI0',",
       [](const TraceSite& s) { openAt<ConfigNodeTrace>(s, std::string("BoardId00/AI0")); }},
      {kConfigPropertySites, " std::string property_path = 'BoardId07',",
       [](const TraceSite& s) { openAt<ConfigPropertyTrace>(s, std::string("BoardId07")); }},
      {kConfigBoardNoSites, " int nBoardNo = 7,", [](const TraceSite& s) { openAt<BoardNoTrace>(s, 7); }},
      {kConfigFileGetterSites, " int nBoardNo = 0, int nChannelNo = 0, std::string filename = 'cfg',",
       [](const TraceSite& s) { openAt<ConfigFileGetterTrace>(s, 0, 0, std::string("cfg")); }},
      {kDefaultConfigSetterSites, " int nBoardNo = 1, int nChannelNo = 0, void* String = " + value + ",",
       [](const TraceSite& s) { openAt<DefaultConfigSetterTrace>(s, 1, 0, fakeAddress(0xA0)); }},
      {kBoardTextSetterSites, " int nBoardNo = 2, char* String = " + file + ",",
       [](const TraceSite& s) { openAt<BoardTextSetterTrace>(s, 2, g_fileName); }},
      {kFileWriterSites, " const char* String = " + file + ",",
       [](const TraceSite& s) { openAt<FileWriterTrace>(s, g_fileName); }},
      {kScanBufferSites, " int static_cast<int>(buffer_sel) = 1,",
       [](const TraceSite& s) { openAt<ScanBufferTrace>(s, 1); }},
  });
}

}  // namespace
