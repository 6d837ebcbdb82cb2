// The traced argument lists of the EEPROM storage and the board EEPROM
// commands.
#include <cstddef>
#include <string>

#include "signature_catalogue.h"
#include "signatures/E2PromStorageSignatures.h"

namespace {

using namespace korva_trace;
using trace_test::fakeAddress;
using trace_test::hexAddress;
using trace_test::kNullAddress;
using trace_test::openAt;

// The row callbacks are plain function pointers, so their lambdas cannot capture; data whose
// address appears in the expected text therefore lives at namespace scope. The count is read
// through its pointer and prints as 40 followed by that address.
std::size_t g_written = 40;
// One named array gives the call and the expected text the same address; two equal literals need
// not share one.
const char kFirmwareFile[] = "fw.bin";

class E2PromStorageSignatures : public trace_test::SignatureCatalogueTest {};

TEST_F(E2PromStorageSignatures, EveryListRendersItsSampleCall) {
  const std::string a = hexAddress(fakeAddress(0xA0));
  const std::string b = hexAddress(fakeAddress(0xB0));
  expectCatalogue({
      {kE2PromReadSites,
       " void* pData = " + a + ", size_t offset = 30, size_t len_to_read = 40, void* len_read = " + b + ",",
       [](const TraceSite& s) {
         // The made-up addresses are not backed by an object. The row expects len_read as a bare
         // address, so rendering it must not read through the pointer.
         openAt<E2PromReadTrace>(s, fakeAddress(0xA0), std::size_t{30}, std::size_t{40}, fakeAddress(0xB0));
       }},
      {kE2PromWriteSites,
       " void* pData = " + kNullAddress + ", size_t offset = 0, size_t len_to_write = 0, void* len_written = " + b +
           ",",
       [](const TraceSite& s) {
         // The cast makes openAt deduce void*; a bare nullptr would be deduced as std::nullptr_t.
         // A null void* prints as sixteen zeros, without *NA*.
         openAt<E2PromWriteTrace>(s, static_cast<void*>(nullptr), std::size_t{0}, std::size_t{0}, fakeAddress(0xB0));
       }},
      {kE2PromPageWriterSites,
       " int nBoardNo = 1, uint32 dwI2CClk = 0x02000000, uint32 nDevAddress = 0x000000A0, int nOffset = 30, void* "
       "pData = " +
           a + ", int nDataToWrite = 40, int* nDataWritten = 40 (" + hexAddress(&g_written) + "),",
       [](const TraceSite& s) {
         // Only nDataWritten is shown with its value; pData prints as a bare address. The clock
         // 0x2000000 is padded to eight digits, giving 0x02000000.
         openAt<E2PromPageWriterTrace>(s, 1, 0x2000000u, 0xA0u, 30, fakeAddress(0xA0), 40, &g_written);
       }},
      {kE2PromBoardCommandSites, " int BoardNo = 3,",
       [](const TraceSite& s) { openAt<E2PromBoardCommandTrace>(s, 3); }},
      {kDownloadFirmwareSites,
       " int BoardNo = 2, uint32 static_cast<uint32>(target) = 0x00000001, const char* FirmwareFile = 'fw.bin' (" +
           hexAddress(kFirmwareFile) + "),",
       [](const TraceSite& s) { openAt<DownloadFirmwareTrace>(s, 2, 1u, kFirmwareFile); }},
  });
}

// A null count prints its null form.
TEST_F(E2PromStorageSignatures, ANullCountPrintsNotAvailable) {
  expectCatalogue({
      {kE2PromPageWriterSites,
       " int nBoardNo = 0, uint32 dwI2CClk = 0x08000000, uint32 nDevAddress = 0x000000A0, int nOffset = 0, void* pData "
       "= " +
           kNullAddress + ", int nDataToWrite = 4096, int* nDataWritten = *NA* (" + kNullAddress + "),",
       [](const TraceSite& s) {
         // Both pointers are null, but only the count, whose value is normally shown, prints *NA*
         // before the zero address.
         openAt<E2PromPageWriterTrace>(s, 0, 0x8000000u, 0xA0u, 0, static_cast<void*>(nullptr), 4096,
                                       static_cast<std::size_t*>(nullptr));
       }},
  });
}

}  // namespace
