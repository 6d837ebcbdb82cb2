// What the window tests of saves share: the started window over a 2-board
// demo configuration beside the private library copy, file systems mounted
// in the test program's own mount namespace, and the steps of a save as a
// user takes them.
#pragma once
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_window_fixture.h"
#include "dialog_host_support.h"
#include "private_mounts.h"
#include "private_network.h"
#include "xpugi/text.h"

namespace demo_window_test {

// The SimulatedBoards entries of a saved configuration.
inline int savedBoards(const std::filesystem::path& file) {
  pugi::xml_document document;
  if (!document.load_file(file.c_str())) return -1;
  int boards = 0;
  const pugi::xml_node section =
      document.child("vmpxi_api_config").child("Configuration").child("Simulation").child("SimulatedBoards");
  for (const pugi::xml_node& entry : section.children()) boards += entry.child("KEY") ? 1 : 0;
  return boards;
}

// The file dialog's own question about replacing a file, answered yes.
inline bool replaceYes(QWidget* active) {
  auto* box = qobject_cast<QMessageBox*>(active);
  if (!box || !box->button(QMessageBox::Yes)) return false;
  box->button(QMessageBox::Yes)->click();
  return true;
}

class SavesWindowTest : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    if (HasFatalFailure()) return;
    dialog_host::configureEnclosures({2});
    folder_ = std::filesystem::path(korvanet_test::privateLibraryFolder());
  }
  void TearDown() override {
    mount_.release();
    DemoWindowTest::TearDown();
  }
  std::filesystem::path configFile() const { return folder_ / "vmpxi_api_config.xml"; }
  void addBoard(std::int32_t slot) {
    ModalAnswers answers;
    click(slotRow(slot));
    pick("KORVA-4130-LV");
    clickAdd();
    ASSERT_EQ(kindAt(slotRow(slot)), exq::item_type::kBoard);
  }
  // What a save told, "title|text" each.
  std::vector<std::string> saveConfiguration() {
    ModalAnswers answers;
    ui().action_Save_Configuration->trigger();
    return answers.messages;
  }

  std::filesystem::path folder_;
  shell_test::ScopedMount mount_;
};

}  // namespace demo_window_test

#define REQUIRE_PRIVATE_MOUNTS() \
  if (const std::string refusal = korvanet_test::privateMountRefusal(); !refusal.empty()) GTEST_SKIP() << refusal
