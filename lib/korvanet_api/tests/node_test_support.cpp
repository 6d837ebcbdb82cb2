// The node library tests' fixtures and stand-in helpers.
#include "node_test_support.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "korvanet_api/device_api.h"

namespace korvanet_test {
namespace fs = std::filesystem;

const char* const kBoardKeys[2] = {
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
    "<KEY BaseModel='02000001' BaseVersion='01100' ConModel='FFFFFFFF' FeatureSet='00010000'/>",
};

std::string fakeLibrary(const std::string& variant) {
  return std::string(KORVANET_FAKE_LIBRARY_FOLDER) + "/libkorvanet_fake_api_" + variant + ".so";
}

class KorvanetLog::Receiver : public uni::log::UniLogReceiver {
 public:
  void receive(const uni::log::UniLogRecord& record) override {
    if (record.channel() != "KORVANET") return;
    std::lock_guard lock(mutex_);
    lines_.push_back({record.severity(), record.message()});
  }
  std::vector<LogLine> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;  // guards lines_
  std::vector<LogLine> lines_;
};

KorvanetLog::KorvanetLog() : receiver_(std::make_shared<Receiver>()) {
  uni::log::prepareLogging();
  sink_ = uni::log::addForwarderSink(receiver_);
}

KorvanetLog::~KorvanetLog() { uni::log::removeForwarderSink(sink_); }

std::vector<LogLine> KorvanetLog::lines() const { return receiver_->lines(); }

std::vector<std::string> KorvanetLog::find(UniLogSeverityLevel::T severity, const std::string& part) const {
  std::vector<std::string> found;
  for (const LogLine& line : lines())
    if (line.severity == severity && line.message.find(part) != std::string::npos) found.push_back(line.message);
  return found;
}

void NodeTest::SetUp() {
  // Records go only to the sinks a test adds.
  uni::log::prepareLogging();
  std::string pattern = (fs::temp_directory_path() / "korvanet-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);
  ::unsetenv("KORVA_PLAT_FAIL");
  ::setenv("KORVA_FAKE_API_LOG", (root_ / "fake_calls.txt").c_str(), 1);
  ::unsetenv("KORVA_FAKE_API_INIT");
  ::unsetenv("KORVA_FAKE_API_GATE");
}

void NodeTest::TearDown() {
  unloadDeviceApi();
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::vector<std::string> NodeTest::fakeCalls() const {
  std::ifstream in(root_ / "fake_calls.txt");
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

std::vector<std::string> NodeTest::fakeCalls(const std::string& call) const {
  std::vector<std::string> found;
  for (const std::string& line : fakeCalls())
    if (line.rfind(call, 0) == 0) found.push_back(line);
  return found;
}

std::string directRead(const std::string& target, const std::string& item) {
  korvanet_api::DeviceApiCall call;
  std::vector<char> buffer(1 << 20, '\0');
  EXPECT_NE(call.table(), nullptr);
  if (!call.table()) return {};
  EXPECT_EQ(call.table()->VeMaGetParamStruct_str(target.c_str(), item.c_str(), buffer.data(),
                                                 static_cast<uint32_t>(buffer.size())),
            0);
  return buffer.data();
}

std::string privateLibraryFolder() {
  const char* folder = std::getenv("KORVANET_PRIVATE_LIBRARY_FOLDER");
  return folder ? folder : "";
}

void DeviceLibraryTest::SetUp() {
  NodeTest::SetUp();
  const std::string folder = privateLibraryFolder();
  ASSERT_FALSE(folder.empty()) << "the program runs without its library copy";
  std::string boards;
  for (int i = 0; i < 2; ++i) {
    const std::string id = "ID" + std::to_string(i);
    boards += "<" + id + ">" + kBoardKeys[i] + "<EncNumber>0</EncNumber><SlotNumber>" + std::to_string(i + 2) +
              "</SlotNumber></" + id + ">";
  }
  std::ofstream(fs::path(folder) / "vmpxi_api_config.xml", std::ios::binary)
      << "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
         "<SimulatedEnclosures><ID0><KEY EncName='01FFFFF0'/></ID0></SimulatedEnclosures><SimulatedBoards>"
      << boards << "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";
}

void DeviceLibraryTest::TearDown() {
  NodeTest::TearDown();
  std::error_code ec;
  fs::remove(fs::path(privateLibraryFolder()) / "vmpxi_api_config.xml", ec);
}

}  // namespace korvanet_test
