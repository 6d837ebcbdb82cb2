// What the dialogs' tests on the real system model share: the model started
// on the device library of the fixture's platform root, simulated boards in
// enclosures of eight slots, a board's item in the system tree, and the
// lines of the device library's command log below the platform root.
#pragma once
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "exq/system_model.h"
#include "node_test_support.h"

namespace dialog_host {

class SystemModelTest : public korvanet_test::DeviceLibraryTest {
 protected:
  // The model on the configuration beside the library copy; without
  // `emulatedTimes` the simulated boards skip their emulated bus pace and
  // settle waits, as the explorer's "--sim-timing none" starts them.
  void startModel(bool emulatedTimes = true) {
    model_ = std::make_unique<exq::SystemModel>(false);
    model_->setEmulatedTimes(emulatedTimes);
    ASSERT_EQ(model_->initLocalSystem(true), 0);
    ASSERT_EQ(model_->buildSystemTree(exq::BRANCH_SYSTEM), 0);
  }
  void TearDown() override {
    model_.reset();
    DeviceLibraryTest::TearDown();
  }

  std::unique_ptr<exq::SystemModel> model_;
};

// Replaces the configuration beside the library copy: enclosures of eight
// slots with that many boards each, numbered across them, the first in each
// at slot 2, 4130-LV and 4130-LV-L1B by turns; `logger` is the content of
// its Logger element.
inline void configureEnclosures(const std::vector<int>& boardsPerEnclosure, const std::string& logger = "") {
  std::ostringstream enclosures, boards;
  int board = 0;
  for (std::size_t e = 0; e < boardsPerEnclosure.size(); ++e) {
    enclosures << "<ID" << e << "><KEY EncName='01000080'/></ID" << e << ">";
    for (int slot = 2; slot < 2 + boardsPerEnclosure[e]; ++slot, ++board)
      boards << "<ID" << board << ">" << korvanet_test::kBoardKeys[board % 2] << "<EncNumber>" << e
             << "</EncNumber><SlotNumber>" << slot << "</SlotNumber></ID" << board << ">";
  }
  std::ofstream(std::filesystem::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml", std::ios::binary)
      << "<vmpxi_api_config><Configuration><Logger>" << logger
      << "</Logger><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode><SimulatedEnclosures>" << enclosures.str()
      << "</SimulatedEnclosures><SimulatedBoards>" << boards.str()
      << "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";
}

// The first board or controller item with that board id, depth first.
inline std::shared_ptr<exq::DeviceItem> findBoard(exq::SystemModel& model, std::int32_t board) {
  std::vector<exq::SystemTreeItemPtr> open{model.getRootItem(exq::BRANCH_SYSTEM)};
  while (!open.empty()) {
    const exq::SystemTreeItemPtr item = open.back();
    open.pop_back();
    if (auto device = std::dynamic_pointer_cast<exq::DeviceItem>(item); device && device->getBoardId() == board)
      return device;
    open.insert(open.end(), item->getChildren().begin(), item->getChildren().end());
  }
  return nullptr;
}

// Every line of the command log of that file name below `root`.
inline std::vector<std::string> commandLogLines(const std::filesystem::path& root, const std::string& fileName) {
  std::vector<std::string> lines;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (it->path().filename() != fileName) continue;
    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return lines;
}

}  // namespace dialog_host
