// The in-process device host of the request tests.
#include "host_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "korva/av_hw_builder.h"
#include "korva/leg_hw_builder.h"
#include "plat/device_host.h"

namespace devhost_test {

// Runs the device host inside the test process and reaches it by two routes. HostFixture installs
// this attach function in plat, writes a machine description and then lists, opens and calls
// devices through plat's device I/O. SecondLoader calls the same function itself and works on the
// ops table it gets back, so it acts as a further loader of the running host. Log lines arrive
// through callbacks, possibly from other threads, so each store of them has its own mutex.
bool attachInProcess(const PlatDeviceHostServices* services, PlatDeviceHostOps* ops) {
  devhost::BackendMakers makers;
  makers.legacy = korva::leg_hw_builder_new;
  makers.avalon = korva::av_hw_builder_new;
  return devhost::DeviceHost::attach(services, ops, KORVA_LISTING_FOLDER, makers);
}

// What the host told the second loaders: the services are C functions, so
// their reports are kept here.
struct SecondLoader::Reports {
  mutable std::mutex mutex;  // guards both lists (the host logs from its threads)
  std::vector<std::string> interfaces;
  // Not cleared by attach(), unlike the interfaces, so a search also finds lines of earlier
  // attaches in the same process.
  std::vector<std::string> lines;
};

SecondLoader::Reports& SecondLoader::reports() {
  static Reports r;
  return r;
}

bool SecondLoader::attach() {
  // Static, so the table outlives this call. The lambdas capture nothing, which lets them convert
  // to C function pointers; they reach their state through reports(), which all second loaders
  // share.
  static const PlatDeviceHostServices services = {sizeof(PlatDeviceHostServices),
                                                  [](const char* line) {
                                                    std::lock_guard lock(reports().mutex);
                                                    reports().lines.emplace_back(line);
                                                  },
                                                  [](const void*, std::size_t) { return false; },
                                                  [](const char*, const char*, const char* path) {
                                                    std::lock_guard lock(reports().mutex);
                                                    reports().interfaces.emplace_back(path);
                                                  },
                                                  [](const char*) {},
                                                  [](const char*) { return false; },
                                                  nullptr};
  {
    // The lock ends with this block: the callbacks take the same non-recursive mutex, so holding
    // it across the attach would deadlock on the first report.
    std::lock_guard lock(reports().mutex);
    reports().interfaces.clear();
  }
  ops_ = {};
  ops_.size = sizeof ops_;
  attached_ = attachInProcess(&services, &ops_);
  return attached_;
}

void SecondLoader::detach() {
  // The destructor detaches too, so the flag keeps an explicit detach from being followed by a
  // second one.
  if (attached_) ops_.detach();
  attached_ = false;
}

std::uint64_t SecondLoader::open(const std::string& instance, std::uint32_t* error) {
  std::uint32_t e = 0;
  const std::uint64_t file = ops_.open(instance.c_str(), process_, &e);
  if (error) *error = e;
  return file;
}

korva::t_ioctl_data SecondLoader::send(std::uint64_t file, std::uint32_t code, const korva::t_ioctl_data& record,
                                       std::uint32_t* error) {
  // One copy serves as input and output, so the caller's record stays unchanged; what the host
  // does not overwrite comes back as it was sent.
  korva::t_ioctl_data buffer = record;
  std::uint32_t information = 0;
  const std::uint32_t e =
      ops_.ioControl(file, code, &buffer, sizeof buffer, &buffer, sizeof buffer, process_, &information);
  if (error) *error = e;
  return buffer;
}

std::vector<std::string> SecondLoader::interfaces() const {
  std::lock_guard lock(reports().mutex);
  return reports().interfaces;
}

bool SecondLoader::logged(const std::string& text) const {
  std::lock_guard lock(reports().mutex);
  return std::any_of(reports().lines.begin(), reports().lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

namespace {

std::string escaped(const std::string& text) {
  std::string out;
  // Instance names contain '&', which an XML attribute cannot hold bare. Other special characters
  // pass unchanged, so an instance must not contain a quote or '<'.
  for (char c : text) out += c == '&' ? std::string("&amp;") : std::string(1, c);
  return out;
}

}  // namespace

std::string korvaDevice(const std::string& instance, const std::string& board, std::uint32_t bus,
                        std::uint32_t address) {
  // Numbers are written in decimal. The address holds the device number in its upper 16 bits and
  // the function in the lower: 0x50000 is device 5, function 0, written as 327680.
  std::string d = "<device instance='" + escaped(instance) + "' class='" + "{6B4A3C2E-0D1F-4A5B-9C8D-7E6F5A4B3C2D}" +
                  "' bus='" + std::to_string(bus) + "' address='" + std::to_string(address) + "' service='korva'>";
  // Inserted unescaped because the board text is itself XML, such as kSlot2.
  if (!board.empty()) d += "<board>" + board + "</board>";
  return d + "</device>";
}

void HostFixture::SetUp() {
  PlatRootFixture::SetUp();
  // Debug lines too: the start and the greeting are traced at that level.
  ::setenv("KORVA_DRIVER_TRACE", "7", 1);
  plat::setDeviceLogSink([this](std::string_view line) {
    std::lock_guard lock(linesMutex_);
    lines_.emplace_back(line);
  });
  // Comes after the trace level and the sink, so that the host's start is already logged in full.
  plat::useDeviceHost(attachInProcess);
}

void HostFixture::TearDown() {
  // Handles close while their host still exists. The sink goes only after the reset, so lines
  // logged while stopping are still kept, and before the fixture it captures is destroyed.
  for (plat::HANDLE h : handles_) plat::CloseHandle(h);
  plat::resetDeviceHost();
  plat::setDeviceLogSink(nullptr);
  ::unsetenv("KORVA_DRIVER_TRACE");
  PlatRootFixture::TearDown();
}

void HostFixture::writeMachine(const std::string& devices) {
  std::filesystem::create_directories(root() / "machine");
  // Replaces the previous description; the temporary stream closes at the end of the statement, so
  // the next listing reads a complete file.
  std::ofstream(plat::machineDescriptionPath()) << "<machine>" << devices << "</machine>";
}

std::vector<std::string> HostFixture::interfacePaths(const char* interfaceGuid) {
  const plat::GUID guid = *plat::guidFromString(interfaceGuid);
  plat::HDEVINFO set =
      plat::SetupDiGetClassDevsA(&guid, nullptr, nullptr, plat::DIGCF_PRESENT | plat::DIGCF_DEVICEINTERFACE);
  std::vector<std::string> paths;
  if (set == plat::INVALID_HANDLE_VALUE) return paths;
  plat::SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  for (plat::DWORD i = 0; plat::SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data); ++i) {
    plat::DWORD required = 0;
    // Called without a buffer just to learn the size needed.
    plat::SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr);
    // 64-bit elements give the detail structure its alignment. The size is rounded up with one
    // element to spare: 100 bytes give 14 elements, 112 bytes.
    std::vector<std::uint64_t> storage((required + 7) / 8 + 1);
    auto* detail = reinterpret_cast<plat::SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
    // The size of the structure's fixed part on 64-bit Windows, not of the buffer.
    detail->cbSize = 8;
    if (plat::SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, nullptr))
      paths.emplace_back(detail->DevicePath);
  }
  plat::SetupDiDestroyDeviceInfoList(set);
  return paths;
}

plat::HANDLE HostFixture::open(std::size_t n, plat::DWORD process) {
  const auto paths = interfacePaths();
  if (n >= paths.size()) return plat::INVALID_HANDLE_VALUE;
  // Holds until this function returns, so the file is created under the given process ID; 0 keeps
  // the current one.
  plat::ScopedCallerProcess as(process ? process : plat::callerProcessId());
  plat::HANDLE h =
      plat::CreateDeviceFileA(paths[n].c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, 0, plat::OPEN_EXISTING, 0);
  if (h != plat::INVALID_HANDLE_VALUE) handles_.push_back(h);
  return h;
}

HostFixture::Answer HostFixture::send(plat::HANDLE h, std::uint32_t code, const korva::t_ioctl_data& record,
                                      plat::DWORD inBytes, plat::DWORD outBytes) {
  // Larger than the record so that tests can pass wrong lengths such as 33; inBytes and outBytes
  // must not exceed 64.
  std::uint8_t in[64] = {}, out[64];
  std::memcpy(in, &record, sizeof record);
  // A pattern shows whether the call wrote anything: after a failed one the record's first word
  // still reads 0xEEEEEEEE.
  std::memset(out, 0xEE, sizeof out);
  Answer a{};
  a.ok = plat::DeviceIoControl(h, code, in, inBytes, out, outBytes, &a.returned, nullptr);
  a.error = a.ok ? 0 : plat::GetLastError();
  std::memcpy(&a.record, out, sizeof a.record);
  return a;
}

korva::t_ioctl_data HostFixture::record(std::uint32_t dataType, std::initializer_list<std::uint32_t> words) {
  korva::t_ioctl_data r{};
  r.set_u32(4, dataType);
  // Arguments follow the data type from byte 8: {9, 0} puts 9 at 8 and 0 at 12. A 32-byte record
  // has room for six.
  unsigned offset = 8;
  for (std::uint32_t w : words) {
    r.set_u32(offset, w);
    offset += 4;
  }
  return r;
}

bool HostFixture::traced(const std::string& text) {
  std::lock_guard lock(linesMutex_);
  // Compares the whole line including the driver's prefix, whereas logged() accepts a part of one.
  return std::find(lines_.begin(), lines_.end(), "korva_sys: " + text) != lines_.end();
}

bool HostFixture::logged(const std::string& text) {
  std::lock_guard lock(linesMutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

devhost::DeviceHost& HostFixture::host() {
  devhost::DeviceHost* h = devhost::DeviceHost::current();
  // Throws because a reference cannot express absence; list or open a device first so that the
  // host is attached.
  if (!h) throw std::runtime_error("no device host attached");
  return *h;
}

pcisim::PciFunction& HostFixture::function(const std::string& instance) {
  pcisim::PciFunction* f = host().machine().find(instance);
  if (!f) throw std::runtime_error("no function " + instance);
  return *f;
}

}  // namespace devhost_test
