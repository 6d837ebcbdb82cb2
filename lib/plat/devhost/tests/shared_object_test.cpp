// The shared object as the device layer loads it, with its own copy of the
// platform stand-ins: a board started by it answers requests of this
// program's files, and locks only memory this program's VirtualAlloc gave.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "korva_test/plat_root.h"
#include "plat/device_host.h"
#include "plat/device_io.h"
#include "plat/memory.h"

namespace {

// The interface path the host gives the device described in SetUp: the instance's backslashes
// become '#', and the device part must stay equal to the description's instance or the open finds
// no device.
constexpr char kPath[] =
    "\\\\?\\PCI#VEN_1172&DEV_0006&SUBSYS_00000000&REV_01#4&1&0&10#{24AA3542-2869-483C-B362-48F44D907AEC}";
constexpr plat::DWORD kSayHello = 0x222004, kUserMemoryTest = 0x222114;

class SharedObjectHost : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and RTLD_LOCAL
    // keeps the object's symbols from serving later loads.
    library_ = ::dlopen(KORVA_DEVHOST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << ::dlerror();
    auto attach = reinterpret_cast<PlatDeviceHostAttach>(::dlsym(library_, plat::kDeviceHostEntry));
    ASSERT_NE(attach, nullptr);
    ::setenv("KORVA_DRIVER_TRACE", "7", 1);
    // The sink captures this fixture, so TearDown has to clear it before the fixture is destroyed.
    plat::setDeviceLogSink([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
    plat::useDeviceHost(attach);
    std::filesystem::create_directories(root() / "machine");
    // The stream is a temporary, so the description is flushed and closed at the end of this
    // statement, before the open below.
    std::ofstream(plat::machineDescriptionPath())
        << "<machine><device "
           "instance='PCI\\VEN_1172&amp;DEV_0006&amp;SUBSYS_00000000&amp;REV_01\\4&amp;1&amp;0&amp;10' "
           "bus='3' address='0x20000' service='korva'><board>"
           "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
           "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber></board></device></machine>";
    handle_ = plat::CreateDeviceFileA(kPath, plat::GENERIC_READ | plat::GENERIC_WRITE, 0, plat::OPEN_EXISTING, 0);
    ASSERT_NE(handle_, plat::INVALID_HANDLE_VALUE) << plat::GetLastError();
  }
  // Runs even when an ASSERT in SetUp stopped it early, hence the check of the handle. The sink
  // goes after the host's reset, so lines logged while the host ends still have a place to go.
  void TearDown() override {
    if (handle_ != plat::INVALID_HANDLE_VALUE) plat::CloseHandle(handle_);
    plat::resetDeviceHost();
    plat::useDeviceHost(nullptr);
    plat::setDeviceLogSink(nullptr);
    ::unsetenv("KORVA_DRIVER_TRACE");
    // The object stays loaded, as the device layer keeps it.
    PlatRootFixture::TearDown();
  }
  // The result of a request with a 32-bit data type and words from byte 8.
  std::uint32_t send(plat::DWORD code, std::uint32_t dataType, std::initializer_list<std::uint32_t> words) {
    // Word 0 takes the result, word 1 holds the data type, and words start at index 2, so at most
    // six fit.
    std::uint32_t record[8] = {0, dataType};
    std::copy(words.begin(), words.end(), record + 2);
    plat::DWORD returned = 0;
    // The record is both input and output. A failed call gives 0, which the tests tell apart from
    // the 512 and 772 they expect.
    if (!plat::DeviceIoControl(handle_, code, record, sizeof record, record, sizeof record, &returned, nullptr))
      return 0;
    return record[0];
  }
  bool logged(const std::string& line) {
    std::lock_guard lock(mutex_);
    // Matches whole lines, prefix included, not parts of them.
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
  }

  void* library_ = nullptr;
  plat::HANDLE handle_ = plat::INVALID_HANDLE_VALUE;
  std::mutex mutex_;  // guards lines_
  std::vector<std::string> lines_;
};

TEST_F(SharedObjectHost, ItsDriverAnswersAndTracesIntoTheLoadersLog) {
  EXPECT_EQ(send(kSayHello, 99, {}), 512u);
  EXPECT_TRUE(logged("korva_sys: ioctl: Seas oida!"));
  EXPECT_TRUE(logged("korva_sys: instantiating legacy"));
}

TEST_F(SharedObjectHost, ItLocksOnlyMemoryTheLoadersVirtualAllocGave) {
  auto* buffer = static_cast<std::uint8_t*>(
      plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE));
  ASSERT_NE(buffer, nullptr);
  std::memset(buffer, 0xFF, 16);
  const auto at = reinterpret_cast<std::uint64_t>(buffer);
  // The address travels as low word, then high word: 0x7F1200003000 goes as 0x00003000 and 0x7F12.
  // Then come the length and the expected fill.
  EXPECT_EQ(send(kUserMemoryTest, 5, {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at >> 32), 16, 0xFF}),
            512u);
  // The bytes turned from 0xFF to 0x00 show that the driver wrote through the address.
  EXPECT_EQ(std::count(buffer, buffer + 16, 0x00), 16);
  plat::VirtualFree(buffer, 0, plat::MEM_RELEASE);

  std::uint8_t own[16];
  std::memset(own, 0xFF, sizeof own);
  const auto ownAt = reinterpret_cast<std::uint64_t>(own);
  EXPECT_EQ(
      send(kUserMemoryTest, 5, {static_cast<std::uint32_t>(ownAt), static_cast<std::uint32_t>(ownAt >> 32), 16, 0xFF}),
      772u);
  // Still 0xFF, so the refused request left this byte of the stack array alone.
  EXPECT_EQ(own[0], 0xFF);
}

}  // namespace
