// The EEPROM entry dialogs on the explorer's real system model: the device
// library loaded as the program loads it, two simulated 4130 LV boards in
// a fresh platform root, the dialogs driven under a real X server and
// their effect read back through the library and its command log.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <tuple>

#include "dialog_host_support.h"
#include "dialogs/dialog_set_con_eeprom.h"
#include "dialogs/dialog_set_device_eeprom.h"
#include "dialogs/dialog_set_eeprom.h"
#include "exq/system_model.h"
#include "gui_test_support.h"
#include "node_test_support.h"

namespace {

namespace fs = std::filesystem;

class EepromDialogsHostTest : public dialog_host::SystemModelTest {
 protected:
  void SetUp() override {
    SystemModelTest::SetUp();
    // The library's command log shows which board commands a Store sends;
    // written at once (crash-safe), it holds every call made so far.
    const std::string path = (fs::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml").string();
    pugi::xml_document configuration;
    ASSERT_TRUE(configuration.load_file(path.c_str()));
    pugi::xml_node logger = configuration.child("vmpxi_api_config").child("Configuration").append_child("Logger");
    logger.append_child("LogLevel").text().set("LogCommand");
    logger.append_child("LogType").text().set("crashsafe");
    logger.append_child("CmdLogFile").text().set(kCommandLog);
    ASSERT_TRUE(configuration.save_file(path.c_str()));
    // What a Store sends is checked, not how long the boards take.
    ASSERT_NO_FATAL_FAILURE(startModel(false));
  }
  std::shared_ptr<exq::DeviceItem> boardItem(std::int32_t board) const {
    return dialog_host::findBoard(*model_, board);
  }
  // The board commands the library's command log holds so far, each as
  // "<command name> <value>".
  std::vector<std::string> boardCommands() const {
    std::vector<std::string> commands;
    for (const std::string& line : dialog_host::commandLogLines(root(), kCommandLog)) {
      const auto at = line.find("Set_i32, ");
      if (at == std::string::npos) continue;
      // "Set_i32, BoardId00, CMD_NAME, 1 (0x00000001), ERR_NONE (0)"
      std::istringstream fields(line.substr(at + 9));
      std::string board, command, value;
      std::getline(fields, board, ',');
      std::getline(fields >> std::ws, command, ',');
      fields >> value;
      commands.push_back(command + " " + value);
    }
    return commands;
  }
  // Those sent since `mark` commands were.
  std::vector<std::string> commandsSince(std::size_t mark) const {
    const auto all = boardCommands();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end()};
  }
  static constexpr const char* kCommandLog = "EepromDialogsCmd.log";
};

// The files of one kind the writes leave in the configuration folder.
std::vector<fs::path> backups(const std::string& folder, const std::string& prefix) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  return found;
}

// The folder lives as long as the test program: a repeated test's own
// files go first.
void removeBackups(const std::string& folder, const std::string& prefix) {
  for (const fs::path& file : backups(folder, prefix)) fs::remove(file);
}

std::string section(const pugi::xml_document& document, const char* path) {
  std::ostringstream text;
  for (const pugi::xpath_node& node : document.select_nodes(path)) node.node().print(text, "", pugi::format_raw);
  return text.str();
}

pugi::xml_document baseEeprom(std::int32_t board) {
  pugi::xml_document document;
  const std::string text = korvanet_test::directRead("BoardId" + std::to_string(board), "baseeeprom");
  EXPECT_TRUE(document.load_string(text.c_str())) << text;
  return document;
}

void clickInModalRun(QDialog& dialog, const char* name) {
  gui_test::runModal(dialog, [&] { QTest::mouseClick(dialog.findChild<QPushButton*>(name), Qt::LeftButton); });
}

void replaceSerial(QDialog& dialog, const char* serial) {
  auto* field = dialog.findChild<QTextEdit*>("edSerial");
  field->selectAll();
  QTest::keyClicks(field, serial);
  ASSERT_EQ(field->toPlainText(), serial);
}

TEST_F(EepromDialogsHostTest, BaseEntryOnTheSimulatedBoard) {
  std::int32_t word = 0;
  ASSERT_EQ(model_->readRegBar1(0, word), 0);
  ASSERT_EQ(word, 33554433) << "a 4130 LV's identification word";
  const auto item = boardItem(0);
  ASSERT_NE(item, nullptr);
  const std::string folder = model_->getConfigFolder();
  const pugi::xml_document before = baseEeprom(0);
  const std::string oldSerial = before.child("BaseEEPROM").child("BoardInfo").child_value("SerialNumber");
  ASSERT_NE(oldSerial, "0C0FFEE1");
  removeBackups(folder, "Baseeeprom_Brd0");

  std::size_t mark = boardCommands().size();
  {
    CDialogSetEEPROM dialog(nullptr);
    dialog.loadEepromData(model_.get(), item, 0);
    // The listing's "-LV" entries, in its order; the board's own current.
    QStringList expected;
    for (const auto& entry : model_->getBaseEepromEntries())
      if (entry.second.find("-LV") != std::string::npos)
        expected << QString::fromStdString(entry.second + "    Model:" + entry.first +
                                           "          Revision:" + entry.third);
    auto* list = dialog.findChild<QComboBox*>("cmb_Models");
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
    EXPECT_EQ(shown, expected);
    EXPECT_GE(shown.size(), 2);
    EXPECT_EQ(list->currentText().section(' ', 0, 0).toStdString(),
              before.child("BaseEEPROM").attribute("Name").value());
    // A simulated board's content is not the EEPROM's.
    EXPECT_EQ(dialog.findChild<QLabel*>("label_Info")->text(), "Info: Data source is NOT EEPROM");
    EXPECT_EQ(dialog.findChild<QTextEdit*>("edSerial")->toPlainText().toStdString(), oldSerial);
    clickInModalRun(dialog, "m_Btn_Store");
    EXPECT_EQ(dialog.resultCode(), 0);
    EXPECT_TRUE(backups(folder, "Baseeeprom_Brd0").empty()) << "an unchanged Store writes nothing";
    EXPECT_EQ(boardItem(0), item) << "nor reads the board again";
    EXPECT_EQ(commandsSince(mark), std::vector<std::string>{});
  }
  mark = boardCommands().size();
  {
    CDialogSetEEPROM dialog(nullptr);
    dialog.loadEepromData(model_.get(), item, 0);
    replaceSerial(dialog, "0C0FFEE1");
    clickInModalRun(dialog, "m_Btn_Store");
    EXPECT_EQ(dialog.resultCode(), 0);
  }
  // Written, protected again (which a simulated board does not offer, and
  // the model does not count as a failure) and re-initialised.
  EXPECT_EQ(commandsSince(mark), (std::vector<std::string>{"CMD_BOARD_BASEEEPROM_WRITE 0",
                                                           "CMD_BOARD_FW_WRITE_PROTECT 1", "CMD_BOARD_REINIT 0"}));
  // The board was read again: its item in the tree is a new one.
  ASSERT_NE(boardItem(0), nullptr);
  EXPECT_NE(boardItem(0), item);
  const pugi::xml_document after = baseEeprom(0);
  EXPECT_STREQ(after.child("BaseEEPROM").child("BoardInfo").child_value("SerialNumber"), "0C0FFEE1");
  // The board's calibration is the one it had.
  for (const char* kept : {"//BaseCal", "//CalMethod"}) {
    EXPECT_FALSE(section(before, kept).empty()) << kept;
    EXPECT_EQ(section(after, kept), section(before, kept)) << kept;
  }
  EXPECT_EQ(std::string(baseEeprom(1).child("BaseEEPROM").child("BoardInfo").child_value("SerialNumber")), oldSerial)
      << "the other board is untouched";
  // The old content is kept beside the configuration.
  const auto kept = backups(folder, "Baseeeprom_Brd0");
  ASSERT_EQ(kept.size(), 1u);
  pugi::xml_document backup;
  ASSERT_TRUE(backup.load_file(kept[0].c_str()));
  EXPECT_EQ(std::string(backup.child("BaseEEPROM").child("BoardInfo").child_value("SerialNumber")), oldSerial);

  CDialogSetEEPROM again(nullptr);
  again.loadEepromData(model_.get(), boardItem(0), 0);
  EXPECT_EQ(again.findChild<QTextEdit*>("edSerial")->toPlainText(), "0C0FFEE1");
}

TEST_F(EepromDialogsHostTest, ConnectorEntryAlwaysWrites) {
  const std::string folder = model_->getConfigFolder();
  std::string name, conModel, version, serial;
  bool fromEeprom = true;
  ASSERT_EQ(model_->readConEeprom(1, name, conModel, version, serial, fromEeprom), 0);
  removeBackups(folder, "Coneeprom_Brd1");
  const auto item = boardItem(1);
  ASSERT_NE(item, nullptr);
  CDialogSetCONEEPROM dialog(nullptr);
  dialog.loadEepromData(model_.get(), item, 1);
  const std::size_t mark = boardCommands().size();
  EXPECT_EQ(dialog.findChild<QComboBox*>("cmb_Models")->currentText().toStdString(), name);
  clickInModalRun(dialog, "m_Btn_Store");
  EXPECT_EQ(dialog.resultCode(), 0);
  EXPECT_EQ(backups(folder, "Coneeprom_Brd1").size(), 1u) << "an unchanged Store still writes";
  EXPECT_NE(boardItem(1), item) << "and reads the board again";
  EXPECT_EQ(commandsSince(mark), (std::vector<std::string>{"CMD_BOARD_CONEEPROM_WRITE 0", "CMD_BOARD_REINIT 0"}));
  std::string nameAfter, modelAfter, versionAfter, serialAfter;
  ASSERT_EQ(model_->readConEeprom(1, nameAfter, modelAfter, versionAfter, serialAfter, fromEeprom), 0);
  EXPECT_EQ(std::tie(nameAfter, modelAfter, versionAfter, serialAfter), std::tie(name, conModel, version, serial));
}

// A 4130 LV carries no peripheral device: its device EEPROM cannot be
// read, and the dialog offers only Cancel.
TEST_F(EepromDialogsHostTest, DeviceEntryWithoutADevice) {
  CDialogSetDeviceEEPROM dialog(nullptr);
  dialog.loadEepromData(model_.get(), boardItem(0), 0);
  EXPECT_FALSE(dialog.findChild<QPushButton*>("m_Btn_Store")->isEnabled());
  EXPECT_FALSE(dialog.findChild<QPushButton*>("m_Btn_Erase")->isEnabled());
  EXPECT_EQ(dialog.findChild<QLabel*>("label_2")->text(), "    Configure device EEPROM");
  EXPECT_EQ(dialog.findChild<QComboBox*>("cmb_Models")->count(), 0);
  clickInModalRun(dialog, "m_Btn_Cancel");
  EXPECT_EQ(dialog.resultCode(), 1);
}

}  // namespace
