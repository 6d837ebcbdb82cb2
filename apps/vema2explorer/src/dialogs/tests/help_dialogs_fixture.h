// The help dialogs' tests on the explorer's real system model: the device
// library loaded as the program loads it, simulated boards of the installed
// listing (a 4130-LV, a CAN-4 and a 43xx-SUB) in a fresh platform root, the
// model started on them as the explorer starts.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "exq/system_model.h"
#include "node_test_support.h"

namespace help_dialogs_test {

// Enclosure 0, slots 2 to 4.
inline constexpr const char* kBoardEntries[] = {
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
    "<KEY BaseModel='02000007' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
    "<KEY BaseModel='0200000F' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
};

class HelpDialogsHostTest : public korvanet_test::DeviceLibraryTest {
 protected:
  void SetUp() override {
    DeviceLibraryTest::SetUp();
    std::string boards;
    for (std::size_t i = 0; i < std::size(kBoardEntries); ++i) {
      const std::string id = "ID" + std::to_string(i);
      boards += "<" + id + ">" + kBoardEntries[i] + "<EncNumber>0</EncNumber><SlotNumber>" + std::to_string(i + 2) +
                "</SlotNumber></" + id + ">";
    }
    // The library's own short form, which the explorer does not accept:
    // it starts from its template (a demo system without boards).
    std::ofstream(configurationPath(), std::ios::binary)
        << "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
           "<SimulatedEnclosures><ID0><KEY EncName='01000080'/></ID0></SimulatedEnclosures><SimulatedBoards>"
        << boards << "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";
    model_ = std::make_unique<exq::SystemModel>(false);
    // The dialogs show what the started model reports: the simulated
    // boards start without their emulated bus and settle times.
    model_->setEmulatedTimes(false);
    ASSERT_EQ(model_->initLocalSystem(true), 0);
    ASSERT_EQ(model_->buildSystemTree(exq::BRANCH_SYSTEM), 0);
  }
  void TearDown() override {
    model_.reset();
    DeviceLibraryTest::TearDown();
  }
  static std::string configurationPath() {
    return (std::filesystem::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml").string();
  }
  std::vector<SystemReportRow> reportRows(std::int32_t branch) const {
    const auto root = std::dynamic_pointer_cast<exq::RootItem>(model_->getRootItem(branch));
    return root ? root->getReportRows() : std::vector<SystemReportRow>{};
  }
  std::unique_ptr<exq::SystemModel> model_;
};

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace help_dialogs_test
