// Two processes on one board of the board driver: the library, through its
// exports, acquires on a 4130 LV carried by a legacy function (SIMMODE_OFF),
// while this test acts as another process's device library: it attaches to
// the device host the library loaded (the process's "kernel", shared by
// both), opens the board's device as another process and sends the
// driver's 32-byte request records. The sync context belongs to whoever
// configured it until that process lets it go.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver_machine.h"
#include "plat/device_host.h"
#include "sim_support.h"

namespace korva_host {
namespace {

// The driver's requests and answers this test uses.
constexpr uint32_t requestCode(uint32_t n) { return 0x222004u + 4u * n; }
constexpr uint32_t kBufferInit = requestCode(12), kDmaStart = requestCode(15), kGetAvail = requestCode(21),
                   kSetFree = requestCode(22);
constexpr uint32_t kApiSuccess = 512, kApiNotOwner = 803;
constexpr uint32_t kLayoutRingSetup = 3, kLayoutBuffer = 16, kLayoutBufferFlow = 4;

// The other process's ring: 4 blocks of 10 scans of 24 bytes, in memory
// of its own (its isUserMemory service answers for it).
constexpr std::size_t kRingBytes = 4 * 4096;

// Another process's device library on the shared device host.
class OtherProcess {
 public:
  OtherProcess() : ring_(static_cast<uint8_t*>(std::aligned_alloc(4096, kRingBytes))) { self() = this; }
  ~OtherProcess() {
    detach();
    self() = nullptr;
    std::free(ring_);
  }

  bool attach() {
    const std::string path = (std::filesystem::path(libraryPath()).parent_path() / plat::kDeviceHostLibrary).string();
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);  // the instance the library loaded
    if (!library) return false;
    auto attach = reinterpret_cast<PlatDeviceHostAttach>(::dlsym(library, plat::kDeviceHostEntry));
    static const PlatDeviceHostServices services = {sizeof(PlatDeviceHostServices),
                                                    [](const char*) {},
                                                    [](const void* address, std::size_t bytes) {
                                                      const auto* at = static_cast<const uint8_t*>(address);
                                                      return self() && at >= self()->ring_ &&
                                                             at + bytes <= self()->ring_ + kRingBytes;
                                                    },
                                                    [](const char* instance, const char*, const char*) {
                                                      if (self()) self()->instances_.emplace_back(instance);
                                                    },
                                                    [](const char*) {},
                                                    [](const char*) { return false; }};
    ops_ = {};
    ops_.size = sizeof ops_;
    attached_ = attach && attach(&services, &ops_);
    return attached_;
  }
  // The end of the process: the host closes its files.
  void detach() {
    if (attached_) ops_.detach();
    attached_ = false;
  }
  bool told(const std::string& instance) const {
    for (const std::string& i : instances_)
      if (i == instance) return true;
    return false;
  }
  bool open(const std::string& instance) {
    uint32_t error = 0;
    file_ = ops_.open(instance.c_str(), kProcess, &error);
    return file_ != 0;
  }
  // The answer of a request with the layout tag and words from byte 8.
  uint32_t send(uint32_t code, uint32_t layout, std::vector<uint32_t> words) {
    uint32_t record[8] = {0, layout};
    std::memcpy(record + 2, words.data(), 4 * words.size());
    uint32_t information = 0;
    if (ops_.ioControl(file_, code, record, sizeof record, record, sizeof record, kProcess, &information) != 0)
      return 0;
    return record[0];
  }
  uint32_t configureRing() {
    const auto at = reinterpret_cast<uint64_t>(ring_);
    return send(kBufferInit, kLayoutRingSetup,
                {static_cast<uint32_t>(at), static_cast<uint32_t>(at >> 32), 24, 10, 4, 0});
  }

 private:
  // Not the library's process.
  static inline const uint32_t kProcess = static_cast<uint32_t>(::getpid()) ^ 0x40000000u;
  static OtherProcess*& self() {
    static OtherProcess* current = nullptr;
    return current;
  }
  uint8_t* ring_;
  PlatDeviceHostOps ops_{};
  bool attached_ = false;
  uint64_t file_ = 0;
  std::vector<std::string> instances_;
};

class SecondProcessOnTheDriver : public HostTest {
 protected:
  void startOnTheDriver() {
    writeDriverMachine(root(), driverDevice(kLegacyFunctionA, kSlot2Entry, 2));
    writeConfiguration(kBoardsOnTheDriver);
    const Start s = start();
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(s.boards, 1);
    ASSERT_NO_FATAL_FAILURE(openBoard());
  }
  // An open gives the board its defaults: the channel and rate again.
  void openBoard() {
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), ERR_NONE);
  }
  // The library's acquisition: ring, start, and scans arriving.
  void acquire() {
    ASSERT_LE(buildRingOfBoard0(1000, 4), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    NumberAnswer waiting{};
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      waiting = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
    } while (waiting.result == ERR_NONE && waiting.value == 0 && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(waiting.result, ERR_NONE);
    EXPECT_GT(waiting.value, 0) << "scans reach the library's ring";
  }

  OtherProcess other;
};

TEST_F(SecondProcessOnTheDriver, TheContextIsItsOwnersUntilTheOwnerLetsItGo) {
  ASSERT_NO_FATAL_FAILURE(startOnTheDriver());
  ASSERT_NO_FATAL_FAILURE(acquire());
  ASSERT_TRUE(other.attach());
  ASSERT_TRUE(other.told(kLegacyFunctionA)) << "the board the library runs on";
  ASSERT_TRUE(other.open(kLegacyFunctionA));

  // The library's process owns the running context: the other one may look
  // but not consume or configure.
  EXPECT_EQ(other.send(kSetFree, kLayoutBufferFlow, {0, 1}), kApiNotOwner);
  EXPECT_EQ(other.configureRing(), kApiNotOwner);
  EXPECT_EQ(other.send(kGetAvail, kLayoutBufferFlow, {0}), kApiSuccess);
  EXPECT_EQ(getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE).result, ERR_NONE) << "the library acquires on";

  // The library closes its board while acquiring: the context is free.
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
  ASSERT_EQ(other.configureRing(), kApiSuccess);
  ASSERT_EQ(other.send(kDmaStart, kLayoutBuffer, {0}), kApiSuccess);

  // Now the other process's running context keeps the library out.
  ASSERT_NO_FATAL_FAILURE(openBoard());
  EXPECT_EQ(buildRingOfBoard0(1000, 4), ERR_BUFFER_INVALID_BLOCK_COUNT) << "the driver refuses its ring";

  // That process ends with its context running (state 3): the end closes
  // its last handle, and the library configures and acquires again.
  other.detach();
  ASSERT_NO_FATAL_FAILURE(acquire());
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
}

}  // namespace
}  // namespace korva_host
