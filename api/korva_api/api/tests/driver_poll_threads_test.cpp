// Under ThreadSanitizer: the read loop's polls of a board on the board
// driver (the device host in-process over a legacy 4130 LV function and an
// Avalon 43xx ACC-4 function) while another thread starts and stops its
// acquisition. A poll beside a stop answers as on the simulated board:
// success, with the scans of the ring or none.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "DocumentCache.h"
#include "api_configuration.h"
#include "devhost/DeviceHost.h"
#include "korva/av_hw_builder.h"
#include "korva/leg_hw_builder.h"
#include "korva_test/plat_root.h"
#include "plat/device_host.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

namespace {

constexpr int kCycles = 20;

bool attachInProcess(const PlatDeviceHostServices* services, PlatDeviceHostOps* ops) {
  devhost::BackendMakers makers;
  makers.legacy = korva::leg_hw_builder_new;
  makers.avalon = korva::av_hw_builder_new;
  return devhost::DeviceHost::attach(services, ops, KORVA_LISTING_FOLDER, makers);
}

int setText(const std::string& target, const std::string& item, const std::string& value) {
  std::string t = target, i = item, v = value;
  return VeMaSetParamStruct_str(t.data(), i.data(), v.data());
}

struct Function {
  const char* name;
  const char* instance;  // '&' written as "&amp;"
  const char* baseModel;
};

const Function kLegacy{"Legacy4130Lv",
                       "PCI\\VEN_1172&amp;DEV_0006&amp;SUBSYS_00000000&amp;REV_01\\4&amp;1&amp;0&amp;10", "02000001"};
const Function kAvalon{"AvalonAcc4", "PCI\\VEN_1172&amp;DEV_0DE4&amp;SUBSYS_00000000&amp;REV_01\\4&amp;1&amp;0&amp;10",
                       "0200000C"};

void PrintTo(const Function& f, std::ostream* os) { *os << f.name; }

class PollsBesideStopsOnTheDriver : public korva_test::PlatRootFixture, public ::testing::WithParamInterface<Function> {
 protected:
  void SetUp() override {
    korva_test::PlatRootFixture::SetUp();
    plat::useDeviceHost(&attachInProcess);
    std::filesystem::create_directories(root() / "machine");
    std::ofstream(root() / "machine" / "devices.xml")
        << "<machine><class name='VELMARIS KORVA' guid='{4D36E97D-E325-11CE-BFC1-08002BE10318}'/>"
           "<device instance='"
        << GetParam().instance
        << "' class='{4D36E97D-E325-11CE-BFC1-08002BE10318}' bus='3' address='131072' service='korva'>"
           "<board><KEY BaseModel='"
        << GetParam().baseModel
        << "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
           "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber></board></device></machine>";
    ASSERT_TRUE(korva_test::writeApiConfiguration(
        "<vmpxi_api_config><Configuration><Logger><LogLevel>LogOnError</LogLevel></Logger>"
        "<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation></Configuration></vmpxi_api_config>\n"));
    DocumentCache::CreateInstance(KORVA_LISTING_FOLDER);
    ASSERT_EQ(setText("driver/api/config/i2c_sim", "limit_speed", "false"), 0);
    ASSERT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
    std::int32_t boards = 0;
    ASSERT_EQ(VeMaDriverInit(&boards), 0);
    ASSERT_EQ(boards, 1);
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
    for (int c = 0; c < 2; ++c) ASSERT_EQ(setText("BoardId0/AI" + std::to_string(c), "Used", "True"), ERR_NONE);
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 100), ERR_NONE);
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 16), ERR_NONE);
    ASSERT_LE(VeMaSetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), ERR_NONE);
  }
  void TearDown() override {
    VeMaDriverDeInit();
    plat::useDeviceHost(nullptr);
    korva_test::PlatRootFixture::TearDown();
  }
};

TEST_P(PollsBesideStopsOnTheDriver, APollBesideAStopAnswersAsOnTheSimulatedBoard) {
  std::atomic<bool> done{false};
  std::atomic<int> scansSeen{0};
  std::map<int, int> waiting, freed;  // answer -> how often; the reader's own
  std::thread reader([&] {
    while (!done.load()) {
      int32_t scans = -1;
      const int answer = VeMaGetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &scans);
      ++waiting[answer];
      if (answer == ERR_NONE && scans > 0) {
        scansSeen.fetch_add(1);
        ++freed[VeMaSetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, scans)];
      }
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int cycles = 0;
  for (; cycles < kCycles && std::chrono::steady_clock::now() < deadline; ++cycles) {
    const int seen = scansSeen.load();
    if (VeMaSetParam_i32(0, CMD_START_ACQUISITION, 0) > ERR_NONE) break;
    while (scansSeen.load() == seen && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (VeMaSetParam_i32(0, CMD_STOP_ACQUISITION, 0) > ERR_NONE) break;
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(cycles, kCycles);
  std::string answers;
  for (const auto& [answer, n] : waiting) answers += " " + std::to_string(answer) + " x" + std::to_string(n);
  EXPECT_EQ(waiting.size(), 1u) << "scans waiting answered" << answers;
  EXPECT_GT(waiting[ERR_NONE], 0) << answers;
  for (const auto& [answer, n] : freed)
    EXPECT_TRUE(answer == ERR_NONE || answer == ERR_BUFFER_EXCEED_FREE_POS || answer == ERR_BUFFER_NO_AVAIL_DATA)
        << "a free of what the poll found answered " << answer << " (" << n << " times)";
}

INSTANTIATE_TEST_SUITE_P(Functions, PollsBesideStopsOnTheDriver, ::testing::Values(kLegacy, kAvalon),
                         [](const ::testing::TestParamInfo<Function>& info) { return std::string(info.param.name); });

}  // namespace
