// The traced argument lists of the board access layer.
#include <cstdint>
#include <string>

#include "signature_catalogue.h"
#include "signatures/DeviceAccessSignatures.h"

namespace {

using namespace korva_trace;
using trace_test::fakeAddress;
using trace_test::hexAddress;
using trace_test::openAt;

// Read through a pointer by the slot look-up row, which expects the 7 followed by this variable's
// address.
int g_slot = 7;

// Groups the rendering test and the level test below on the shared fixture.
class DeviceAccessSignatures : public trace_test::SignatureCatalogueTest {};

// Hex width depends on the row: register offsets and data fill eight digits, as in 0x00000040,
// while the dev_addr rows use two, as in 0x48. A function without arguments renders as the bare
// word void, with neither leading space nor comma.
TEST_F(DeviceAccessSignatures, EveryListRendersItsSampleCall) {
  // The handle is a made-up address that is printed but not followed.
  const std::string handle = hexAddress(fakeAddress(0x1234));
  // Holds only the address part; the 7 in front of it is written out in the row.
  const std::string slot = hexAddress(&g_slot);
  expectCatalogue({
      {kDevHandleSites, " void* hDevice = " + handle + ",",
       [](const TraceSite& s) { openAt<DevHandleTrace>(s, fakeAddress(0x1234)); }},
      {kDevBufferSites, " void* hDevice = " + handle + ", int buffer_select = 1,",
       [](const TraceSite& s) { openAt<DevBufferTrace>(s, fakeAddress(0x1234), 1); }},
      {kDevBoardBufferSites, " int nBoardNo = 3, int buffer_select = 0,",
       [](const TraceSite& s) { openAt<DevBoardBufferTrace>(s, 3, 0); }},
      {kDevCanChannelSites, " void* hDevice = " + handle + ", int nChannelNo = 2,",
       [](const TraceSite& s) { openAt<DevCanChannelTrace>(s, fakeAddress(0x1234), 2); }},
      {kDevDeviceOpenSites, " int device_no = 4, const char* pDriverName = '' (" + hexAddress("") + "),",
       [](const TraceSite& s) { openAt<DevDeviceOpenTrace>(s, 4, ""); }},
      {kDevRegisterWriteSites,
       " void* hDevice = " + handle + ", uint32 barIndex = 1, uint32 offset = 0x00000040, uint32 data = 0xDEADBEEF,",
       [](const TraceSite& s) { openAt<DevRegisterWriteTrace>(s, fakeAddress(0x1234), 1u, 0x40u, 0xDEADBEEFu); }},
      {kDevRegisterReadSites, " void* hDevice = " + handle + ", uint32 barIndex = 1, uint32 offset = 0x00000014,",
       [](const TraceSite& s) { openAt<DevRegisterReadTrace>(s, fakeAddress(0x1234), 1u, 0x14u); }},
      {kDevDmaBufferSites,
       " void* hDevice = " + handle +
           ", int buffer_select = 0, uint64 nBuffer = 0x00007F0000001000, uint32 nBlockCount = 8,",
       [](const TraceSite& s) {
         // The buffer address needs 64 bits, and the braces would refuse a value that does not
         // fit. It is padded to sixteen digits, giving 0x00007F0000001000, while the block count
         // stays decimal.
         openAt<DevDmaBufferTrace>(s, fakeAddress(0x1234), 0, std::uint64_t{0x7F0000001000}, 8u);
       }},
      {kDevDmaBufferSizeSites, " void* hDevice = " + handle + ", int buffer_select = 1, uint32 buffer_size = 0,",
       [](const TraceSite& s) { openAt<DevDmaBufferSizeTrace>(s, fakeAddress(0x1234), 1, 0u); }},
      {kDevI2cByteSites, " void* hDevice = " + handle + ", bool bStart = true, bool bStop = false,",
       [](const TraceSite& s) { openAt<DevI2cByteTrace>(s, fakeAddress(0x1234), true, false); }},
      {kDevGetSlotNumberSites, " int nBoardNo = 0, int* pSlotNo = 7 (" + slot + "),",
       [](const TraceSite& s) { openAt<DevGetSlotNumberTrace>(s, 0, &g_slot); }},
      {kAllocatorSites, "void", [](const TraceSite& s) { openAt<AllocatorTrace>(s); }},
      {kRingSetupSites, " int nBoardNo = 5,", [](const TraceSite& s) { openAt<RingSetupTrace>(s, 5); }},
      {kBreskReadByteSites, " uint32 dev_addr = 0x48, int file = 3,",
       [](const TraceSite& s) { openAt<BreskReadByteTrace>(s, 0x48u, 3); }},
      {kBreskCommandSites, " uint32 dev_addr = 0x48, int file = 3, uint32 command = 0x0C,",
       [](const TraceSite& s) { openAt<BreskCommandTrace>(s, 0x48u, 3, 0x0Cu); }},
      {kBreskCommandByteSites,
       " uint32 dev_addr = 0x48, int file = 3, uint32 command = 0x0C, uint32 byte_value = 0xFF,",
       [](const TraceSite& s) { openAt<BreskCommandByteTrace>(s, 0x48u, 3, 0x0Cu, 0xFFu); }},
  });
}

// The device operations print their entry at LogKernelCalls only; the
// slot look-up at LogFuncCalls too.
TEST_F(DeviceAccessSignatures, DeviceOperationsPrintOnlyAtTheKernelCallLevel) {
  // Ties the literal 2 used for the trace below to the level stored in the catalogue, so the two
  // cannot drift apart unnoticed.
  for (const TraceSite& site : kDevRegisterReadSites) EXPECT_EQ(site.level, 2) << site.function;
  for (int level : {LogKernelCalls, LogFuncCalls}) {
    // Comes before the trace is opened, so that opening and closing both happen at the level under
    // test.
    setLevel(level);
    // Texts pile up from one round to the next, so the count is taken first and only the
    // difference is judged.
    const std::size_t before = texts().size();
    { DevRegisterReadTrace trace(getDevLogger(), 2, __FILE__, __LINE__, "DevRegisterRead", nullptr, 1u, 0x10u); }
    // The trace sits in a block of its own and is already destroyed here, so its closing output is
    // counted as well.
    const std::size_t printed = texts().size() - before;
    // One complete trace adds two texts at the kernel call level and none at the function call
    // level. The level is streamed out to show which round failed.
    EXPECT_EQ(printed, level == LogKernelCalls ? 2u : 0u) << level;
  }
}

}  // namespace
