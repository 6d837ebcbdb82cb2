// Another process's device library on the device host that the library
// under test loaded (the process's "kernel", shared by both): it attaches
// to that host, opens a board's device as a process of its own and sends
// the driver's 32-byte request records. Its ring is memory of its own,
// which its isUserMemory service answers for. Several of them are several
// processes, each with its own process number.
#pragma once
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "plat/device_host.h"
#include "sim_support.h"

namespace korva_host {

// The driver's requests and answers these tests use.
constexpr uint32_t driverRequestCode(uint32_t n) { return 0x222004u + 4u * n; }
inline constexpr uint32_t kBarGet = driverRequestCode(10), kBarSet = driverRequestCode(9),
                          kBufferInit = driverRequestCode(12), kDmaStart = driverRequestCode(15),
                          kGetAvail = driverRequestCode(21), kSetFree = driverRequestCode(22);
inline constexpr uint32_t kApiSuccess = 512, kApiNotOwner = 803;
inline constexpr uint32_t kLayoutBar = 2, kLayoutRingSetup = 3, kLayoutWords = 5, kLayoutBuffer = 16,
                          kLayoutBufferFlow = 4;

class OtherProcess {
 public:
  // 4 blocks of 10 scans of 24 bytes fit.
  static constexpr std::size_t kRingBytes = 4 * 4096;

  // A shared mapping, as VirtualAlloc gives the library's rings. `n` tells
  // the processes apart; `ringBytes` is the size of the process's memory.
  explicit OtherProcess(uint32_t n = 0, std::size_t ringBytes = kRingBytes)
      : process_(static_cast<uint32_t>(::getpid()) ^ (0x40000000u + n)),
        ringBytes_(ringBytes),
        ring_(static_cast<uint8_t*>(
            ::mmap(nullptr, ringBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    self() = this;
  }
  ~OtherProcess() {
    detach();
    if (self() == this) self() = nullptr;
    ::munmap(ring_, ringBytes_);
  }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  bool attach() {
    self() = this;  // the host checks the ring of the process attached last
    const std::string path = (std::filesystem::path(libraryPath()).parent_path() / plat::kDeviceHostLibrary).string();
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);  // the instance the library loaded
    if (!library) return false;
    auto attach = reinterpret_cast<PlatDeviceHostAttach>(::dlsym(library, plat::kDeviceHostEntry));
    static const PlatDeviceHostServices services = {sizeof(PlatDeviceHostServices),
                                                    [](const char*) {},
                                                    [](const void* address, std::size_t bytes) {
                                                      if (!self()) return false;
                                                      const auto at = reinterpret_cast<std::uintptr_t>(address);
                                                      const auto ring = reinterpret_cast<std::uintptr_t>(self()->ring_);
                                                      const std::size_t n = self()->ringBytes_;
                                                      return at >= ring && bytes <= n && at - ring <= n - bytes;
                                                    },
                                                    [](const char* instance, const char*, const char*) {
                                                      if (self()) self()->instances_.emplace_back(instance);
                                                    },
                                                    [](const char*) {},
                                                    [](const char*) { return false; },
                                                    nullptr};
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
    file_ = ops_.open(instance.c_str(), process_, &error);
    return file_ != 0;
  }
  // The answer record of a request with the layout tag and words from byte
  // 8; all zero when the host refused it.
  std::vector<uint32_t> exchange(uint32_t code, uint32_t layout, std::vector<uint32_t> words) {
    std::vector<uint32_t> record(8, 0);
    record[1] = layout;
    std::memcpy(record.data() + 2, words.data(), 4 * std::min<std::size_t>(words.size(), 6));
    uint32_t information = 0;
    if (ops_.ioControl(file_, code, record.data(), 32, record.data(), 32, process_, &information) != 0)
      return std::vector<uint32_t>(8, 0);
    return record;
  }
  // The answer's result code (0 when the host refused the request).
  uint32_t send(uint32_t code, uint32_t layout, std::vector<uint32_t> words) {
    return exchange(code, layout, std::move(words))[0];
  }
  uint32_t configureRing() {
    const auto at = reinterpret_cast<uint64_t>(ring_);
    return send(kBufferInit, kLayoutRingSetup,
                {static_cast<uint32_t>(at), static_cast<uint32_t>(at >> 32), 24, 10, 4, 0});
  }
  // A register of a BAR: the result code and the value.
  std::pair<uint32_t, uint32_t> readRegister(uint32_t bar, uint32_t offset) {
    const std::vector<uint32_t> answer = exchange(kBarGet, kLayoutBar, {bar, offset});
    return {answer[0], answer[4]};
  }
  uint32_t writeRegister(uint32_t bar, uint32_t offset, uint32_t value) {
    return send(kBarSet, kLayoutBar, {bar, offset, value});
  }
  uint8_t* ring() { return ring_; }

 private:
  const uint32_t process_;  // not the library's process
  const std::size_t ringBytes_;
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

}  // namespace korva_host
