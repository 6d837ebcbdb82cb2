// A platform root whose machine description holds board functions of the
// board driver, the device host attached in-process as its shared object
// assembles it and the device layer's log; requests go through plat's
// device I/O as the device library sends them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "devhost/DeviceHost.h"
#include "korva/korva_ioctl.h"
#include "korva_test/plat_root.h"
#include "kos/test_fatal.h"
#include "plat/device_io.h"

namespace devhost_test {

inline const char kBoardA[] = "PCI\\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01\\4&1&0&10";
inline const char kBoardB[] = "PCI\\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01\\4&1&0&18";
inline const char kSlot2[] =
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";
inline const char kSlot3[] =
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>3</SlotNumber>";

// The in-process host's attach, as the shared object assembles it.
bool attachInProcess(const PlatDeviceHostServices* services, PlatDeviceHostOps* ops);

// Another loader of the running host, as a second process's device layer
// attaches it: its own services (the interfaces it is told, its log lines)
// and its own files, all of one process.
class SecondLoader {
 public:
  explicit SecondLoader(std::uint32_t process) : process_(process) {}
  ~SecondLoader() { detach(); }
  bool attach();
  void detach();
  bool attached() const { return attached_; }
  // A file of the instance; 0 with the Win32 error.
  std::uint64_t open(const std::string& instance, std::uint32_t* error = nullptr);
  // The answer record of a 32-byte request; its Win32 error in `*error`.
  korva::t_ioctl_data send(std::uint64_t file, std::uint32_t code, const korva::t_ioctl_data& record,
                           std::uint32_t* error = nullptr);
  const PlatDeviceHostOps& ops() const { return ops_; }
  std::vector<std::string> interfaces() const;
  bool logged(const std::string& text) const;

 private:
  struct Reports;
  static Reports& reports();
  std::uint32_t process_;
  PlatDeviceHostOps ops_{};
  bool attached_ = false;
};

// A <device> of the board driver; `board` empty: no <board> child.
std::string korvaDevice(const std::string& instance, const std::string& board, std::uint32_t bus = 3,
                        std::uint32_t address = 0x50000);

class HostFixture : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  void writeMachine(const std::string& devices);
  // The device paths of an interface (the board's by default), in
  // enumeration order.
  std::vector<std::string> interfacePaths(const char* interfaceGuid = korva::KORVA_INTERFACE_GUID);
  // Opens the n-th board interface as the process.
  plat::HANDLE open(std::size_t n, plat::DWORD process = 0);

  struct Answer {
    bool ok;
    plat::DWORD error;
    plat::DWORD returned;
    korva::t_ioctl_data record;
  };
  Answer send(plat::HANDLE h, std::uint32_t code, const korva::t_ioctl_data& record, plat::DWORD inBytes = 32,
              plat::DWORD outBytes = 32);
  static korva::t_ioctl_data record(std::uint32_t dataType, std::initializer_list<std::uint32_t> words = {});

  // A line of the driver's trace, as the device layer logged it.
  bool traced(const std::string& text);
  // A line of the device layer's log that contains `text`.
  bool logged(const std::string& text);

  devhost::DeviceHost& host();
  pcisim::PciFunction& function(const std::string& instance);

  kos::FatalTrap trap;

 private:
  std::mutex linesMutex_;  // guards lines_ (the interrupt thread logs too)
  std::vector<std::string> lines_;
  std::vector<plat::HANDLE> handles_;
};

}  // namespace devhost_test
