// Fuzzes the board driver's request records as hostile programs send them:
// two processes with a file each on started boards (a legacy and an Avalon
// function of the device host, in this process), any request code of the
// driver's range and any 32 bytes. Every request completes, with its result
// in the record or refused, and the sanitizers see nothing: no address a
// record carries (null, the first page, the top of the address space) is
// touched unless it lies in the one buffer the processes own.
#include <stdlib.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "devhost/DeviceHost.h"
#include "korva/av_hw_builder.h"
#include "korva/korva_ioctl.h"
#include "korva/leg_hw_builder.h"
#include "plat/device_host.h"
#include "plat/memory.h"

namespace {

constexpr char kLegacy[] = "PCI\\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01\\4&1&0&10";
constexpr char kAvalon[] = "PCI\\VEN_1172&DEV_0DE4&SUBSYS_00000000&REV_01\\4&1&0&18";
constexpr std::size_t kOwnBytes = 16 * 4096;
constexpr std::uint32_t kProcesses[2] = {0x1001, 0x2002};

// The memory both processes may lock: a shared mapping, as the library's
// rings are, so that the driver can hold its pages.
std::uint8_t* ownMemory = nullptr;
PlatDeviceHostOps ops{};
std::uint64_t files[2][2] = {};  // [board][process]

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '&' ? std::string("&amp;") : std::string(1, c);
  return out;
}

std::string device(const char* instance, const char* key, int dev) {
  return "<device instance='" + escaped(instance) + "' bus='3' address='" + std::to_string(dev << 16) +
         "' service='korva'><board>" + key + "<EncNumber>0</EncNumber><SlotNumber>" + std::to_string(dev) +
         "</SlotNumber></board></device>";
}

bool ownsMemory(const void* address, std::size_t bytes) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  const auto own = reinterpret_cast<std::uintptr_t>(ownMemory);
  return at >= own && bytes <= kOwnBytes && at - own <= kOwnBytes - bytes;
}

// Requests that wait for samples or frames would only time the fuzzer out.
bool waits(std::uint32_t code) {
  return code == korva::KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES || code == korva::KORVA_ASYNC_WAIT_FRAMES ||
         code == korva::KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF || code == korva::KORVA_OS_TEST_WAIT_FOR_TIMER ||
         code == korva::KORVA_OS_TEST_UDELAY;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp ? tmp : "/tmp") + "/driver_request_fuzz.XXXXXX";
  if (!::mkdtemp(folder.data())) std::abort();
  ::setenv("KORVA_PLAT_ROOT", folder.c_str(), 1);
  ::setenv("KORVA_DRIVER_TRACE", "0", 1);
  std::filesystem::create_directories(std::filesystem::path(folder) / "machine");
  std::ofstream(std::filesystem::path(folder) / "machine" / "devices.xml")
      << "<machine>"
      << device(kLegacy, "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>", 2)
      << device(kAvalon, "<KEY BaseModel='0200000C' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>", 3)
      << "</machine>";
  void* memory = ::mmap(nullptr, kOwnBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) std::abort();
  ownMemory = static_cast<std::uint8_t*>(memory);
  plat::setDeviceLogSink([](std::string_view) {});
  static const PlatDeviceHostServices services = {sizeof(PlatDeviceHostServices),
                                                  [](const char*) {},
                                                  ownsMemory,
                                                  [](const char*, const char*, const char*) {},
                                                  [](const char*) {},
                                                  [](const char*) { return false; },
                                                  nullptr};
  ops.size = sizeof ops;
  // Each request locks only memory of its own loader's process.
  plat::useVirtualAllocRegions(devhost::DeviceHost::requestersMemory());
  devhost::BackendMakers makers;
  makers.legacy = korva::leg_hw_builder_new;
  makers.avalon = korva::av_hw_builder_new;
  if (!devhost::DeviceHost::attach(&services, &ops, KORVA_LISTING_FOLDER, makers)) std::abort();
  const char* boards[2] = {kLegacy, kAvalon};
  for (int b = 0; b < 2; ++b) {
    for (int p = 0; p < 2; ++p) {
      std::uint32_t error = 0;
      files[b][p] = ops.open(boards[b], kProcesses[p], &error);
      if (!files[b][p]) std::abort();
    }
  }
  // The stacks stop before the program's statics go.
  std::atexit([] { ops.detach(); });
  return 0;
}

// Steps of 35 bytes: the board and process (bit 0 the process, bit 1 the
// board), the request number (two bytes, little-endian, of which the range
// and a little beyond counts), the 32-byte record. A record's address that
// reads as the offset 0xA5A5xxxx points into the processes' own memory.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kStep = 35;
  for (std::size_t at = 0; at + kStep <= size && at < 64 * kStep; at += kStep) {
    const int process = data[at] & 1, board = (data[at] >> 1) & 1;
    const std::uint32_t n = (data[at + 1] | static_cast<std::uint32_t>(data[at + 2]) << 8) % 160;
    const std::uint32_t code = korva::KORVA_SAY_HELLO + 4 * n;
    if (waits(code)) continue;
    std::uint8_t record[32];
    std::memcpy(record, data + at + 3, sizeof record);
    std::uint32_t high = 0, low = 0;
    std::memcpy(&low, record + 8, 4);
    std::memcpy(&high, record + 12, 4);
    if (high == 0xA5A5A5A5u) {
      const std::uint64_t own = reinterpret_cast<std::uint64_t>(ownMemory) + (low % kOwnBytes);
      std::memcpy(record + 8, &own, 8);
    }
    std::uint32_t information = 0;
    ops.ioControl(files[board][process], code, record, sizeof record, record, sizeof record, kProcesses[process],
                  &information);
  }
  return 0;
}
