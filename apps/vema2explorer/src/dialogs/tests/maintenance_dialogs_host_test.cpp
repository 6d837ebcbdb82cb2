// The enclosure data dialog and the firmware update dialogs on the
// explorer's real system model: the device library loaded as the program
// loads it, two simulated 4130 LV boards in the simulated enclosure of the
// installed enclosure listing, a fresh platform root; the dialogs driven
// under a real X server and their effect read back through the library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>

#include "dialogs/enclosure_dialog.h"
#include "dialogs/fw_update_dialog.h"
#include "dialogs/fw_update_pro_dialog.h"
#include "exq/enclosure_option_mgr.h"
#include "exq/system_model.h"
#include "gui_test_support.h"
#include "maintenance_test_support.h"
#include "node_test_support.h"

namespace {

namespace fs = std::filesystem;
using maintenance_test::button;
using maintenance_test::cell;
using maintenance_test::click;
using maintenance_test::column;
using maintenance_test::comboTexts;
using maintenance_test::headers;
using maintenance_test::joined;
using maintenance_test::ModalWatcher;
using maintenance_test::showAndWait;
using maintenance_test::tableCombo;

constexpr const char* kStored =
    "Enclosure Update|Successfully updated the enclosure data.\n\nRestart VELMARIS Explorer to apply new values!";

void replaceSerial(QDialog& dialog, const char* serial) {
  auto* field = dialog.findChild<QLineEdit*>("m_Txt_Serial");
  field->selectAll();
  QTest::keyClicks(field, serial);
  ASSERT_EQ(field->text(), serial);
}

class MaintenanceHostTest : public korvanet_test::DeviceLibraryTest {
 protected:
  void SetUp() override {
    DeviceLibraryTest::SetUp();
    // An enclosure type of the listing with slots, so that the two boards
    // sit in it.
    const std::string path = (fs::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml").string();
    pugi::xml_document configuration;
    ASSERT_TRUE(configuration.load_file(path.c_str()));
    pugi::xml_node key = configuration.select_node("//SimulatedEnclosures/ID0/KEY").node();
    ASSERT_TRUE(key);
    key.attribute("EncName").set_value("01000080");
    ASSERT_TRUE(configuration.save_file(path.c_str()));
    model_ = std::make_unique<exq::SystemModel>(false);
    ASSERT_EQ(model_->initLocalSystem(true), 0);
    ASSERT_EQ(model_->buildSystemTree(exq::BRANCH_SYSTEM), 0);
  }
  void TearDown() override {
    ::unsetenv("KORVA_PLAT_ELEVATED");
    model_.reset();
    DeviceLibraryTest::TearDown();
  }
  template <class Item>
  std::vector<std::shared_ptr<Item>> items() const {
    std::vector<std::shared_ptr<Item>> found;
    std::vector<exq::SystemTreeItemPtr> open{model_->getRootItem(exq::BRANCH_SYSTEM)};
    while (!open.empty()) {
      const exq::SystemTreeItemPtr item = open.front();
      open.erase(open.begin());
      if (auto typed = std::dynamic_pointer_cast<Item>(item)) found.push_back(typed);
      open.insert(open.begin(), item->getChildren().begin(), item->getChildren().end());
    }
    return found;
  }
  std::shared_ptr<exq::EnclosureItem> enclosure() const {
    const auto found = items<exq::EnclosureItem>();
    return found.empty() ? nullptr : found.front();
  }
  // The enclosure's "EnclosureInfo" as the library holds it.
  static pugi::xml_document enclosureInfo() {
    pugi::xml_document document;
    const std::string text = korvanet_test::directRead("EnclosureId0", "enclosureproperties");
    EXPECT_TRUE(document.load_string(text.c_str())) << text;
    return document;
  }
  static std::string infoValue(const char* name) {
    const pugi::xml_document document = enclosureInfo();
    return document.select_node((std::string("//EnclosureInfo/") + name).c_str()).node().child_value();
  }
  std::unique_ptr<exq::SystemModel> model_;
};

TEST_F(MaintenanceHostTest, EnclosureDataIsWrittenAndReadBack) {
  const auto item = enclosure();
  ASSERT_NE(item, nullptr);
  const std::string serialBefore = item->getSerialNumber();
  {
    CEnclosureDialog dialog(nullptr);
    dialog.setEnclosure(model_.get(), item);
    EXPECT_EQ(dialog.windowTitle(), "Enclosure Data");
    auto* table = dialog.findChild<QTableWidget*>("m_Tbl_Enclosure");
    // Every type of the listing, sorted, the enclosure's own current.
    QStringList expected;
    for (const exq::EnclosureKeyEntry& type : model_->getEnclosureKeyNames())
      expected << QString::fromStdString(type.name) + " (" + QString::number(type.modelCode, 16) + ")";
    expected.sort();
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(comboTexts(tableCombo(dialog, 0)), expected);
    EXPECT_EQ(tableCombo(dialog, 0)->currentText(), "KORVA-Rack-8 (1000080)");
    // One column per option of the listing's table, with its keys.
    const auto options = model_->getEnclosureOptionMgr()->getOptions(-1, -1).options;
    ASSERT_EQ(table->columnCount(), static_cast<int>(options.size()) + 1);
    for (std::size_t i = 0; i < options.size(); ++i) {
      const int column = static_cast<int>(i) + 1;
      EXPECT_EQ(table->horizontalHeaderItem(column)->text().toStdString(),
                exq::VxEnclosureOptionMgr::getOptionText(options[i]));
      QStringList keys;
      for (const std::string& key : exq::VxEnclosureOptionMgr::getKeyTexts(options[i]))
        keys << QString::fromStdString(key);
      EXPECT_EQ(comboTexts(tableCombo(dialog, column)), keys);
    }
    EXPECT_EQ(button(dialog, "m_Btn_Update")->text(), "Write");
    EXPECT_EQ(button(dialog, "m_Btn_Close")->text(), "Cancel");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("m_Txt_Serial")->text().toStdString(), serialBefore);

    // A mistyped serial number writes nothing and keeps the item's.
    showAndWait(dialog);
    for (const char* serial : {"1A2B3C4", "1A2B3C4D5", "1A2B3CG4"}) {
      SCOPED_TRACE(serial);
      ModalWatcher watcher;
      replaceSerial(dialog, serial);
      click(dialog, "m_Btn_Update");
      EXPECT_EQ(watcher.messages(), QStringList{"Enclosure Update|Invalid serial number!"});
      EXPECT_TRUE(watcher.seen("DialogInProgress").empty());
      EXPECT_EQ(item->getSerialNumber(), serialBefore);
      EXPECT_EQ(infoValue("SerialNumber"), serialBefore);
      EXPECT_EQ(dialog.getRefreshMode(), 2);
    }
    EXPECT_EQ(button(dialog, "m_Btn_Close")->text(), "Close");

    replaceSerial(dialog, "1a2B3c4D");
    tableCombo(dialog, 0)->setCurrentText("VEMA3-R9 (1030490)");
    ASSERT_EQ(table->horizontalHeaderItem(2)->text(), "Sync");
    tableCombo(dialog, 2)->setCurrentText("GPS");
    ASSERT_EQ(table->horizontalHeaderItem(6)->text(), "Fiber");
    tableCombo(dialog, 6)->setCurrentText("Fitted");
    item->setUserData("C0FFEE42");
    {
      // The library keeps the data where only an administrator writes.
      ModalWatcher watcher;
      click(dialog, "m_Btn_Update");
      EXPECT_EQ(joined(watcher.messages()),
                "Enclosure Update|<html><b>Registry access error.<br/>Run the app as "
                "administrator and try again.</b></html>");
      EXPECT_EQ(dialog.getRefreshMode(), 0);
    }
    ::setenv("KORVA_PLAT_ELEVATED", "1", 1);
    ModalWatcher watcher;
    click(dialog, "m_Btn_Update");
    ASSERT_EQ(watcher.seen("DialogInProgress").size(), 1u);
    EXPECT_EQ(watcher.seen("DialogInProgress")[0].title, "Enclosure Update");
    EXPECT_EQ(watcher.seen("DialogInProgress")[0].text, "Writing data to enclosure.");
    EXPECT_EQ(joined(watcher.messages()), kStored);
    EXPECT_EQ(dialog.getRefreshMode(), 0);
  }
  EXPECT_EQ(infoValue("SerialNumber"), "1a2B3c4D");
  EXPECT_EQ(infoValue("UserData"), "C0FFEE42");

  // The tree built again shows what was written, and so does the dialog.
  ASSERT_EQ(model_->buildSystemTree(exq::BRANCH_SYSTEM), 0);
  const auto again = enclosure();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->getSerialNumber(), "1a2B3c4D");

  EXPECT_EQ(again->getModelCode(), 0x1030490);
  EXPECT_EQ(again->getFirstText(), "KORVA-Rack-8") << "the simulated enclosure's own name stays";
  // The enclosure's own option values are preselected; an option it has
  // no value for shows its first key.
  again->setOptions({{"Sync", "PTP", 3}, {"Fiber", "Fitted", 1}});
  CEnclosureDialog dialog(nullptr);
  dialog.setEnclosure(model_.get(), again);
  EXPECT_EQ(tableCombo(dialog, 0)->currentText(), "VEMA3-R9 (1030490)");
  EXPECT_EQ(tableCombo(dialog, 2)->currentText(), "PTP");
  EXPECT_EQ(tableCombo(dialog, 6)->currentText(), "Fitted");
  EXPECT_EQ(tableCombo(dialog, 1)->currentText(), comboTexts(tableCombo(dialog, 1)).value(0));
  EXPECT_EQ(dialog.findChild<QLineEdit*>("m_Txt_Serial")->text(), "1a2B3c4D");
}

TEST_F(MaintenanceHostTest, ClearingTheUserData) {
  const auto item = enclosure();
  ASSERT_NE(item, nullptr);
  ::setenv("KORVA_PLAT_ELEVATED", "1", 1);
  item->setUserData("0BADF00D");
  CEnclosureDialog dialog(nullptr);
  dialog.setEnclosure(model_.get(), item);
  showAndWait(dialog);
  auto* box = dialog.findChild<QCheckBox*>("m_Chk_DoClear");
  {
    ModalWatcher watcher({"m_Btn_Cancel"});
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(watcher.messages(), QStringList{"User Data|This will delete ALL stored user data.\n\n\r Are you sure?"});
    EXPECT_FALSE(box->isChecked());
    click(dialog, "m_Btn_Update");
  }
  EXPECT_EQ(infoValue("UserData"), "0BADF00D");
  {
    ModalWatcher watcher;
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    click(dialog, "m_Btn_Update");
    EXPECT_EQ(joined(watcher.messages()), kStored);
  }
  EXPECT_EQ(infoValue("UserData"), "");
  EXPECT_EQ(item->getUserData(), "");
  // Unchecking asks nothing.
  ModalWatcher watcher;
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_FALSE(box->isChecked());
  EXPECT_TRUE(watcher.seen().empty());
}

TEST_F(MaintenanceHostTest, ClearingTheEnclosureData) {
  const auto item = enclosure();
  ASSERT_NE(item, nullptr);
  CEnclosureDialog dialog(nullptr);
  dialog.setEnclosure(model_.get(), item);
  showAndWait(dialog);
  {
    // Nothing stored yet: the library has nothing it could erase.
    ModalWatcher watcher;
    click(dialog, "m_Btn_Clear");
    EXPECT_EQ(joined(watcher.messages()),
              "Cleared Enclosure|<html><b>Enclosure data access error.<br/>Try to run the app as "
              "administrator</b></html>");
  }
  ::setenv("KORVA_PLAT_ELEVATED", "1", 1);
  {
    ModalWatcher watcher;
    click(dialog, "m_Btn_Update");
    EXPECT_EQ(joined(watcher.messages()), kStored);
  }
  ModalWatcher watcher;
  click(dialog, "m_Btn_Clear");
  ASSERT_EQ(watcher.seen("DialogInProgress").size(), 1u);
  EXPECT_EQ(watcher.seen("DialogInProgress")[0].title, "Enclosure Clear");
  EXPECT_EQ(watcher.seen("DialogInProgress")[0].text, "Writing data to enclosure.");
  EXPECT_EQ(joined(watcher.messages()),
            "Cleared Enclosure|Successfully updated the enclosure data.\n\nRestart VELMARIS Explorer to apply new "
            "values!");
  EXPECT_EQ(dialog.getRefreshMode(), 0);
}

// A demo enclosure changes in memory only.
TEST_F(MaintenanceHostTest, ADemoEnclosure) {
  auto root = std::make_shared<exq::RootItem>();
  root->setBranch(exq::BRANCH_SIMULATION);
  auto demo = std::make_shared<exq::EnclosureItem>();
  root->appendChild(demo);
  demo->setText("VEMA2-D4");
  demo->setModelCode(0x1020040);
  demo->setSerialNumber("00000000");
  demo->setEncType(-1);
  demo->setEncVersion(-1);
  const std::string libraryBefore = infoValue("SerialNumber");
  CEnclosureDialog dialog(nullptr);
  dialog.setEnclosure(model_.get(), demo);
  EXPECT_EQ(button(dialog, "m_Btn_Update")->text(), "Update");
  EXPECT_EQ(tableCombo(dialog, 0)->currentText(), "VEMA2-D4 (1020040)");
  showAndWait(dialog);
  replaceSerial(dialog, "CAFE0123");
  tableCombo(dialog, 0)->setCurrentText("VEMA3-D9 (1030090)");
  tableCombo(dialog, 6)->setCurrentText("None");
  tableCombo(dialog, 5)->setCurrentText("Redundant");
  ModalWatcher watcher;
  click(dialog, "m_Btn_Update");
  click(dialog, "m_Btn_Clear");
  EXPECT_TRUE(watcher.seen().empty());
  EXPECT_EQ(dialog.getRefreshMode(), 2);
  EXPECT_EQ(demo->getSerialNumber(), "CAFE0123");
  EXPECT_EQ(demo->getModelCode(), 0x1030090);
  EXPECT_EQ(demo->getDisplayName(), "VEMA3-D9");
  EXPECT_EQ(demo->getEncType(), 1);
  EXPECT_EQ(demo->getEncVersion(), 1);
  ASSERT_EQ(demo->getOptions().size(), 6u);
  EXPECT_EQ(demo->getOptions()[4].tag, "SupplyOpt");
  EXPECT_EQ(demo->getOptions()[4].value, "Redundant");
  EXPECT_EQ(demo->getOptions()[4].selection, 1);
  // "None" is stored as no key and the value 0.
  EXPECT_EQ(demo->getOptions()[5].tag, "Fiber");
  EXPECT_EQ(demo->getOptions()[5].value, "");
  EXPECT_EQ(demo->getOptions()[5].selection, 0);
  EXPECT_EQ(infoValue("SerialNumber"), libraryBefore);
}

// The enclosure's two boards as the library lists their firmware, and an
// update through the library's simulated boards.
TEST_F(MaintenanceHostTest, FirmwareUpdateOfTheEnclosure) {
  const auto boards = items<exq::DeviceItem>();
  ASSERT_EQ(boards.size(), 2u);
  CFWUpdateDialog dialog(nullptr);
  dialog.setTarget(model_.get(), enclosure());
  auto* table = dialog.findChild<QTableWidget*>("m_Tbl_Boards");
  ASSERT_EQ(table->rowCount(), 2);
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    std::string installed, latest;
    ASSERT_EQ(exq::parseFirmwareInfo(boards[row]->getKeyedText(0), &installed, &latest, nullptr), 0);
    EXPECT_EQ(cell(table, row, 0).toStdString(), boards[row]->getFirstText());
    EXPECT_EQ(cell(table, row, 1), QString::number(boards[row]->getHexCode(), 16).rightJustified(8, '0'));
    EXPECT_EQ(cell(table, row, 2), "Base");
    EXPECT_EQ(cell(table, row, 3).toStdString(), installed);
    EXPECT_EQ(cell(table, row, 4).toStdString(), latest);
    EXPECT_EQ(cell(table, row, 5),
              std::stoul(installed, nullptr, 16) < std::stoul(latest, nullptr, 16) ? "Older" : "Newer");
  }
  showAndWait(dialog);
  ModalWatcher watcher;
  click(dialog, "m_Btn_Update");
  ASSERT_EQ(watcher.messages().size(), 1);
  EXPECT_TRUE(watcher.messages()[0].startsWith("Firmware Update|Firmware Update "));
  for (int row = 0; row < 2; ++row) EXPECT_EQ(cell(table, row, 5), "OK") << cell(table, row, 6).toStdString();
  EXPECT_EQ(watcher.messages()[0].toStdString(),
            "Firmware Update|Firmware Update complete.\r\nPlease power cycle the boards.");
}

// The single-file dialog on a real board: the listing's file named by
// Auto, the library's file list offered by "Select ...".
TEST_F(MaintenanceHostTest, SingleFileUpdateOfABoard) {
  const auto board = items<exq::DeviceItem>().front();
  std::string listed;
  exq::parseFirmwareInfo(board->getKeyedText(0), nullptr, nullptr, &listed);
  ASSERT_FALSE(listed.empty());
  std::vector<std::string> files;
  model_->getFirmwareFiles(files);
  ASSERT_FALSE(files.empty());
  CFWUpdateProDialog dialog(nullptr);
  dialog.setTarget(model_.get(), board);
  showAndWait(dialog);
  click(dialog, "m_Btn_Auto");
  auto* field = dialog.findChild<QLineEdit*>("m_Line_Filename");
  EXPECT_EQ(field->text().toStdString(), listed);
  EXPECT_TRUE(button(dialog, "m_Btn_Update")->isEnabled());
  QStringList offered;
  QObject thisTest;  // a list that never opened leaves no timer behind
  QTimer::singleShot(0, &thisTest, [&] {
    QWidget* select = QApplication::activeModalWidget();
    ASSERT_TRUE(select);
    auto* list = select->findChild<QListWidget*>("m_Lst_Files");
    for (int i = 0; i < list->count(); ++i) offered << list->item(i)->text();
    QTest::mouseClick(button(*select, "m_Btn_OK"), Qt::LeftButton);
  });
  click(dialog, "m_Btn_List");
  QStringList expected;
  for (const std::string& file : files) expected << QString::fromStdString(file);
  EXPECT_EQ(offered, expected);
  EXPECT_EQ(field->text(), expected.value(0));
}

}  // namespace
