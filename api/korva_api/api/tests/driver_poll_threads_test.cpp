// Under ThreadSanitizer: the read loop's polls of a board on the board
// driver (the device host in-process over a legacy 4130 LV function and an
// Avalon 43xx ACC-4 function) while another thread starts and stops its
// acquisition (poll_stop_race.h): a poll beside a stop answers as on the
// simulated board.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "api_configuration.h"
#include "devhost/DeviceHost.h"
#include "korva/av_hw_builder.h"
#include "korva/leg_hw_builder.h"
#include "korva_test/plat_root.h"
#include "korva_test/poll_stop_race.h"
#include "plat/device_host.h"
#include "poll_stop_board.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

namespace {

constexpr int kCycles = 20;

// Has the signature that plat::useDeviceHost takes, so the device host runs inside this process,
// where ThreadSanitizer can watch its threads too. Both builders are supplied because the same
// hook serves the legacy and the Avalon parameter.
bool attachInProcess(const PlatDeviceHostServices* services, PlatDeviceHostOps* ops) {
  devhost::BackendMakers makers;
  makers.legacy = korva::leg_hw_builder_new;
  makers.avalon = korva::av_hw_builder_new;
  return devhost::DeviceHost::attach(services, ops, KORVA_LISTING_FOLDER, makers);
}

// The texts go unchanged into single-quoted XML attributes of devices.xml, so they must be escaped
// already and hold no single quote.
struct Function {
  const char* name;
  const char* instance;  // '&' written as "&amp;"
  const char* baseModel;
};

// After C++ and XML unescaping the instance begins PCI\VEN_1172&DEV_0006&SUBSYS_00000000.
const Function kLegacy{"Legacy4130Lv",
                       "PCI\\VEN_1172&amp;DEV_0006&amp;SUBSYS_00000000&amp;REV_01\\4&amp;1&amp;0&amp;10", "02000001"};
const Function kAvalon{"AvalonAcc4", "PCI\\VEN_1172&amp;DEV_0DE4&amp;SUBSYS_00000000&amp;REV_01\\4&amp;1&amp;0&amp;10",
                       "0200000C"};

// GoogleTest finds this by argument-dependent lookup; without it a failure would show the struct's
// raw bytes, which are pointers.
void PrintTo(const Function& f, std::ostream* os) { *os << f.name; }

class PollsBesideStopsOnTheDriver : public korva_test::PlatRootFixture, public ::testing::WithParamInterface<Function> {
 protected:
  void SetUp() override {
    korva_test::PlatRootFixture::SetUp();
    // The hook and both documents must be in place before the start at the end of this set-up.
    plat::useDeviceHost(&attachInProcess);
    std::filesystem::create_directories(root() / "machine");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the driver starts.
    std::ofstream(root() / "machine" / "devices.xml")
        << "<machine><class name='VELMARIS KORVA' guid='{4D36E97D-E325-11CE-BFC1-08002BE10318}'/>"
           "<device instance='"
        << GetParam().instance
        << "' class='{4D36E97D-E325-11CE-BFC1-08002BE10318}' bus='3' address='131072' service='korva'>"
           "<board><KEY BaseModel='"
        << GetParam().baseModel
        << "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
           "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber></board></device></machine>";
    // With simulation off, the board has to come from devices.xml through the device host.
    ASSERT_TRUE(korva_test::writeApiConfiguration(
        "<vmpxi_api_config><Configuration><Logger><LogLevel>LogOnError</LogLevel></Logger>"
        "<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation></Configuration></vmpxi_api_config>\n"));
    ASSERT_NO_FATAL_FAILURE(poll_stop_board::startWithRing(1));
  }
  void TearDown() override {
    // The driver stops while its device host is still installed, and the folders go last.
    // GoogleTest runs this even when SetUp failed part-way.
    VeMaDriverDeInit();
    plat::useDeviceHost(nullptr);
    korva_test::PlatRootFixture::TearDown();
  }
};

TEST_P(PollsBesideStopsOnTheDriver, APollBesideAStopAnswersAsOnTheSimulatedBoard) {
  poll_stop_race::expectPollsAnswerAsOnTheSimulatedBoard(poll_stop_board::InProcessExports{}, kCycles);
}

// The generator replaces the numeric suffix with the name, which must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Functions, PollsBesideStopsOnTheDriver, ::testing::Values(kLegacy, kAvalon),
                         [](const ::testing::TestParamInfo<Function>& info) { return std::string(info.param.name); });

}  // namespace
