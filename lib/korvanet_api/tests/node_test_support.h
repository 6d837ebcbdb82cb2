// What the node library's tests share: the stand-in libraries built beside
// them, the lines of calls those recorded, the records of the "KORVANET"
// channel, and a fixture with a fresh platform root in which the device
// library runs in forced simulation from a configuration document beside
// the private copy it is loaded from.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "uni/log_forwarder.h"

namespace korvanet_test {

// A stand-in library of the test tree by its variant ("no_uart", ...).
std::string fakeLibrary(const std::string& variant);

struct LogLine {
  UniLogSeverityLevel::T severity;
  std::string message;
};

// Collects the records of the "KORVANET" channel while it lives.
class KorvanetLog {
 public:
  KorvanetLog();
  ~KorvanetLog();
  KorvanetLog(const KorvanetLog&) = delete;
  KorvanetLog& operator=(const KorvanetLog&) = delete;

  std::vector<LogLine> lines() const;
  // The messages of that severity that contain `part`.
  std::vector<std::string> find(UniLogSeverityLevel::T severity, const std::string& part) const;

 private:
  class Receiver;
  std::shared_ptr<Receiver> receiver_;
  uni::log::ForwarderSinkHandle sink_;
};

// Each test: a fresh platform root, the stand-ins' call record in it, and
// the device library unbound again at the end.
class NodeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& root() const { return root_; }
  // The stand-in calls recorded so far, one line each.
  std::vector<std::string> fakeCalls() const;
  // Those that begin with `call`.
  std::vector<std::string> fakeCalls(const std::string& call) const;

 private:
  std::filesystem::path root_;
};

// The same, with the configuration of two simulated 4130 LV boards of the
// installed listing (a 4130-LV and a 4130-LV-L1B) beside the library copy
// that "vmpxi_api_x64.dll" finds.
class DeviceLibraryTest : public NodeTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The KEY element text of the two simulated boards, as their configuration
// gives them.
extern const char* const kBoardKeys[2];

// The bound library's own answer, read once with a buffer far larger than
// it (a failed read is a test failure).
std::string directRead(const std::string& target, const std::string& item);

// The library copy's folder in a test program that runs with one
// (korvanet_device_library_main.cpp), else empty.
std::string privateLibraryFolder();

}  // namespace korvanet_test
