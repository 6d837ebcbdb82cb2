// Device I/O, set-up list and DMA memory stand-ins.
#include <gtest/gtest.h>

#include <cstring>

#include "MachineBuilder.h"
#include "korva_test/plat_root.h"
#include "plat/device_io.h"
#include "plat/devices.h"
#include "plat/memory.h"

using namespace korva_test;

namespace {

// Writes into the output, then completes with the configured status.
class ScribbleFile : public plat::IfDeviceFile {
 public:
  plat::DWORD status = plat::ERROR_SUCCESS;
  // The buffer is filled and claimed in full whatever the status, so a failing request still
  // carries 0xEE bytes and a length. The caller has to be shielded from both, which the copy-back
  // test relies on.
  plat::DWORD ioControl(plat::DeviceIoRequest& r) override {
    std::memset(r.output, 0xEE, r.outputLength);
    r.information = r.outputLength;
    return status;
  }
};

// Every open returns the one shared file object, so a test holding the driver can change the
// status behind a handle that is already open.
class ScribbleDriver : public plat::IfDeviceDriver {
 public:
  std::shared_ptr<ScribbleFile> file = std::make_shared<ScribbleFile>();
  std::shared_ptr<plat::IfDeviceFile> open(const plat::DeviceInterfaceInfo&, plat::DWORD, plat::DWORD*) override {
    return file;
  }
};

class PlatDevicesTest : public PlatRootFixture {
 protected:
  void TearDown() override {
    // The registration is not a member of the fixture and would outlast it. The copy-back test
    // expects to find no driver under this name when it starts.
    plat::registerDeviceDriver("scribble", nullptr);
    PlatRootFixture::TearDown();
  }
  // The service name ties the device to whatever driver is registered as "scribble"; the interface
  // path is what an open has to match.
  void machineWithOneDevice() {
    MachineDevice d;
    d.instance = "PCI\\VEN_1\\0";
    d.service = "scribble";
    d.interfaces.push_back({"{24AA3542-2869-483C-B362-48F44D907AEC}", "\\\\?\\pci#one"});
    MachineBuilder().device(d).write();
  }
};

TEST_F(PlatDevicesTest, BufferedOutputIsCopiedBackOnlyOnSuccess) {
  machineWithOneDevice();
  // The device is described but has no driver yet, which is reported differently from an unknown
  // path further down.
  EXPECT_EQ(plat::CreateDeviceFileA("\\\\?\\PCI#ONE", 0, 0, plat::OPEN_EXISTING, 0), plat::INVALID_HANDLE_VALUE);
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_DEVICE_NOT_CONNECTED);
  auto driver = std::make_shared<ScribbleDriver>();
  plat::registerDeviceDriver("scribble", driver);
  EXPECT_EQ(plat::CreateDeviceFileA("\\\\?\\pci#two", 0, 0, plat::OPEN_EXISTING, 0), plat::INVALID_HANDLE_VALUE);
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);

  // The path was declared in lower case, so this open succeeds only if paths are matched without
  // regard to case.
  plat::HANDLE h = plat::CreateDeviceFileA("\\\\?\\PCI#ONE", 0, 0, plat::OPEN_EXISTING, 0);
  ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
  unsigned char out[8] = {};
  plat::DWORD returned = 0;
  const plat::DWORD buffered = plat::CTL_CODE(0x22, 0x801, plat::METHOD_BUFFERED, plat::FILE_ANY_ACCESS);
  // The file has by now written 0xEE and claimed 8 bytes, yet the caller must see its buffer still
  // 0 and a returned count of 0. The status is changed before the call because the driver reads it
  // while answering.
  driver->file->status = plat::ERROR_GEN_FAILURE;
  EXPECT_FALSE(plat::DeviceIoControl(h, buffered, out, 8, out, 8, &returned, nullptr));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_GEN_FAILURE);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(returned, 0u);
  driver->file->status = plat::ERROR_SUCCESS;
  EXPECT_TRUE(plat::DeviceIoControl(h, buffered, out, 8, out, 8, &returned, nullptr));
  EXPECT_EQ(out[7], 0xEE);
  EXPECT_EQ(returned, 8u);
  EXPECT_TRUE(plat::CloseHandle(h));
  EXPECT_FALSE(plat::DeviceIoControl(h, buffered, out, 8, out, 8, &returned, nullptr));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_HANDLE);
}

TEST_F(PlatDevicesTest, InterfaceDetailFollowsTheSizeProtocol) {
  machineWithOneDevice();
  auto guid = plat::guidFromString("{24aa3542-2869-483c-b362-48f44d907aec}");
  ASSERT_TRUE(guid);
  EXPECT_EQ(plat::guidToString(*guid), "{24AA3542-2869-483C-B362-48F44D907AEC}");
  plat::HDEVINFO set =
      plat::SetupDiGetClassDevsA(&*guid, nullptr, nullptr, plat::DIGCF_PRESENT | plat::DIGCF_DEVICEINTERFACE);
  ASSERT_NE(set, plat::INVALID_HANDLE_VALUE);
  plat::SP_DEVICE_INTERFACE_DATA iface{};
  iface.cbSize = sizeof iface;
  ASSERT_TRUE(plat::SetupDiEnumDeviceInterfaces(set, nullptr, &*guid, 0, &iface));
  // There is one interface, so index 1 ends the enumeration. The entry fetched for index 0 is used
  // again below and has to survive this failed call.
  EXPECT_FALSE(plat::SetupDiEnumDeviceInterfaces(set, nullptr, &*guid, 1, &iface));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_NO_MORE_ITEMS);
  plat::DWORD required = 0;
  // Asking without a buffer fails on purpose: the call's use here is the byte count it leaves in
  // required.
  EXPECT_FALSE(plat::SetupDiGetDeviceInterfaceDetailA(set, &iface, nullptr, 0, &required, nullptr));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_INSUFFICIENT_BUFFER);
  // Rounding up to 64-bit words gives enough room and 8-byte alignment for the structure: 20 bytes
  // would become (20 + 7) / 8 = 3 words, or 24 bytes.
  std::vector<std::uint64_t> storage((required + 7) / 8);
  auto* detail = reinterpret_cast<plat::SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
  // cbSize names the fixed size of the structure, not of the buffer, so 12 is refused even though
  // the buffer is large enough; 8 is accepted.
  detail->cbSize = 12;
  EXPECT_FALSE(plat::SetupDiGetDeviceInterfaceDetailA(set, &iface, detail, required, nullptr, nullptr));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_USER_BUFFER);
  detail->cbSize = 8;
  ASSERT_TRUE(plat::SetupDiGetDeviceInterfaceDetailA(set, &iface, detail, required, nullptr, nullptr));
  EXPECT_STREQ(detail->DevicePath, "\\\\?\\pci#one");
  EXPECT_TRUE(plat::SetupDiDestroyDeviceInfoList(set));
  EXPECT_FALSE(plat::SetupDiDestroyDeviceInfoList(set));
}

TEST_F(PlatDevicesTest, DmaMemoryIsPageAlignedZeroedAndReleasedWhole) {
  // 10000 is not a multiple of 4096, so byte 9999 lies in a third, partly requested page and must
  // be zeroed and writable too.
  void* block = plat::VirtualAlloc(nullptr, 10000, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 4096, 0u);
  auto* bytes = static_cast<unsigned char*>(block);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[9999], 0);
  bytes[9999] = 1;
  EXPECT_FALSE(plat::VirtualFree(block, 10000, plat::MEM_RELEASE)) << "release takes size 0";
  // The refused release above must have left the block allocated, or this one would fail.
  EXPECT_TRUE(plat::VirtualFree(block, 0, plat::MEM_RELEASE));
  EXPECT_FALSE(plat::VirtualFree(block, 0, plat::MEM_RELEASE));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_ADDRESS);
  EXPECT_EQ(plat::VirtualAlloc(nullptr, 0, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE), nullptr);
}

}  // namespace
