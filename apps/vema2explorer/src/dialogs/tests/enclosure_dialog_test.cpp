// The enclosure data dialog under a real X server over a model whose
// enclosure types, option listing and write results the test sets: the
// type texts and their preselection, the option values a write hands on,
// the results the simulated enclosure never gives and a remote enclosure.
#include "dialogs/enclosure_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <pugixml.hpp>

#include "exq/enclosure_option_mgr.h"
#include "maintenance_test_support.h"

namespace {

using maintenance_test::button;
using maintenance_test::cell;
using maintenance_test::click;
using maintenance_test::column;
using maintenance_test::comboTexts;
using maintenance_test::headers;
using maintenance_test::joined;
using maintenance_test::ModalWatcher;
using maintenance_test::refuseThreads;
using maintenance_test::showAndWait;
using maintenance_test::tableCombo;

// Key values differ from combo positions: GPS is at index 1 but has value 2, Fast and loud is at
// index 1 but has value 3, so a mix-up of the two shows in the recorded write. Version 1 carries a
// single option, Old; picking it would give other columns.
constexpr const char* kListing =
    "<EnclosureListing><EnclosureOptions>"
    "<Table Type='1' Version='1'><Option Tag='Old'><Key Value='0'>A</Key></Option></Table>"
    "<Table Type='1' Version='2'>"
    "<Option Tag='Sync'><Key Value='0'>None</Key><Key Value='2'>GPS</Key><Key Value='3'>PTP</Key></Option>"
    "<Option Tag='Fan'><Key Value='1'>Slow</Key><Key Value='3'>Fast and loud</Key></Option>"
    "</Table></EnclosureOptions></EnclosureListing>";

// What a write hands the model, read on the worker when the call comes.
std::string describeEnclosure(const exq::EnclosureItem& item) {
  // The layout is serial, model code, display name, type.version, user data in brackets, then
  // tag=value:selection per option. The model code is written in decimal, so type 0xFF appears as
  // 255.
  std::string text = item.getSerialNumber() + " " + std::to_string(item.getModelCode()) + " " + item.getDisplayName() +
                     " " + std::to_string(item.getEncType()) + "." + std::to_string(item.getEncVersion()) + " [" +
                     item.getUserData() + "]";
  // Options follow in the order the item holds them. An empty value still leaves its place: Sync
  // with no text and selection 0 becomes "Sync=:0".
  for (const exq::EnclosureOption& option : item.getOptions())
    text += " " + option.tag + "=" + option.value + ":" + std::to_string(option.selection);
  return text;
}

// Replaces the four enclosure calls of the system model. The public fields are the test's input
// and must be set before they are read: types and options before setEnclosure, the two results
// before the click.
class EnclosureRecordingModel : public exq::SystemModel {
 public:
  EnclosureRecordingModel() : SystemModel(false) {
    auto listing = std::make_shared<pugi::xml_document>();
    listing->load_string(kListing);
    options = std::make_shared<exq::VxEnclosureOptionMgr>(listing);
  }
  // 0x1A2B in hex is the start of 0x1A2B0, so a search for "1a2b" finds both Rack texts. The
  // lower-case alpha tells the sort orders apart: ignoring case it would come first,
  // case-sensitively it comes last.
  std::vector<exq::EnclosureKeyEntry> types = {
      {0x1A2B, "Rack", "", ""}, {0x1A2B0, "Rack Wide", "19 inch", ""}, {0xFF, "alpha", "", ""}};
  std::shared_ptr<exq::VxEnclosureOptionMgr> options;
  std::int32_t storeResult = 1000;
  std::int32_t clearResult = 1000;
  // Written by the worker, read after the dialog joined it.
  std::vector<std::string> calls;

  std::vector<exq::EnclosureKeyEntry> getEnclosureKeyNames() override { return types; }
  std::shared_ptr<exq::VxEnclosureOptionMgr> getEnclosureOptionMgr() override { return options; }
  std::int32_t storeEnclosureData(const exq::SystemTreeItemPtr& item) override {
    // The item is turned into text during the call, so later changes to it cannot alter the
    // record. The static_cast relies on the tests handing the dialog EnclosureItem objects.
    calls.push_back("store " + describeEnclosure(static_cast<const exq::EnclosureItem&>(*item)));
    return storeResult;
  }
  std::int32_t clearEnclosureData(const exq::SystemTreeItemPtr& item) override {
    calls.push_back("clear " + describeEnclosure(static_cast<const exq::EnclosureItem&>(*item)));
    return clearResult;
  }
};

class EnclosureDialogTest : public ::testing::Test {
 protected:
  std::shared_ptr<exq::EnclosureItem> enclosure(std::int32_t branch) {
    // root_ keeps the root alive until the next call or the end of the test. The branch set on it
    // is what makes the enclosure local or remote to the dialog.
    root_ = std::make_shared<exq::RootItem>();
    root_->setBranch(branch);
    auto item = std::make_shared<exq::EnclosureItem>();
    root_->appendChild(item);
    item->setText("Rack");
    item->setModelCode(0x1A2B);
    item->setSerialNumber("0000ABCD");
    item->setUserData("0A0B");
    // -1 matches neither table of the listing. The dialog then shows type 1 version 2, and a write
    // carries 1.2 instead of -1.-1.
    item->setEncType(-1);
    item->setEncVersion(-1);
    return item;
  }
  EnclosureRecordingModel model_;
  std::shared_ptr<exq::RootItem> root_;
};

TEST_F(EnclosureDialogTest, FormTypesAndOptions) {
  const auto item = enclosure(exq::BRANCH_REMOTE);
  CEnclosureDialog dialog(nullptr);
  dialog.setEnclosure(&model_, item);
  EXPECT_EQ(dialog.windowTitle(), "Enclosure Data");
  EXPECT_EQ(dialog.objectName(), "DialogEnclosure");
  EXPECT_EQ(dialog.size(), QSize(672, 320));
  EXPECT_EQ(dialog.minimumSize(), QSize(620, 300));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  auto* table = dialog.findChild<QTableWidget*>("m_Tbl_Enclosure");
  ASSERT_EQ(table->columnCount(), 3) << "the highest table of the listing, type 1 version 2";
  EXPECT_EQ(table->rowCount(), 1);
  // Sorted case-sensitively: capitals first.
  EXPECT_EQ(comboTexts(tableCombo(dialog, 0)),
            (QStringList{"Rack (1a2b)", "Rack Wide (19 inch; 1a2b0)", "alpha (ff)"}));
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Sync");
  EXPECT_EQ(comboTexts(tableCombo(dialog, 1)), (QStringList{"None", "GPS", "PTP"}));
  EXPECT_EQ(comboTexts(tableCombo(dialog, 2)), (QStringList{"Slow", "Fast and loud"}));
  // Each column as wide as its widest text plus the padding.
  const QFontMetrics metrics(table->font());
  EXPECT_EQ(table->columnWidth(2),
            std::max(metrics.horizontalAdvance("Fan"), metrics.horizontalAdvance("Fast and loud")) + 45);
  EXPECT_EQ(button(dialog, "m_Btn_Update")->text(), "Update");
  EXPECT_EQ(button(dialog, "m_Btn_Close")->text(), "Cancel");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("m_Txt_Serial")->text(), "0000ABCD");
  // 2 is the value before any write; a write changes it to 0 or 1 depending on the branch.
  EXPECT_EQ(dialog.getRefreshMode(), 2);
}

// The type id occurs in two texts: the last in sorted order is taken,
// unless a text equals the item's first text.
TEST_F(EnclosureDialogTest, TypePreselection) {
  // The item's model code stays 0x1A2B in all three cases. "Rack" equals no full text, so the id
  // decides and the later match, Rack Wide, is taken. "alpha (ff)" equals an entry and wins
  // although its id is 0xFF.
  const std::pair<const char*, const char*> cases[] = {
      {"Rack", "Rack Wide (19 inch; 1a2b0)"}, {"Rack (1a2b)", "Rack (1a2b)"}, {"alpha (ff)", "alpha (ff)"}};
  for (const auto& [firstText, selected] : cases) {
    SCOPED_TRACE(firstText);
    const auto item = enclosure(exq::BRANCH_SYSTEM);
    item->setText(firstText);
    CEnclosureDialog dialog(nullptr);
    dialog.setEnclosure(&model_, item);
    EXPECT_EQ(tableCombo(dialog, 0)->currentText(), selected);
  }
}

TEST_F(EnclosureDialogTest, WhatAWriteHandsOn) {
  const auto item = enclosure(exq::BRANCH_SYSTEM);
  // The stored option must be set before setEnclosure, which preselects from it. Fan has no stored
  // option and so shows its first entry, Slow.
  item->setOptions({{"Sync", "GPS", 2}});
  CEnclosureDialog dialog(nullptr);
  dialog.setEnclosure(&model_, item);
  EXPECT_EQ(tableCombo(dialog, 1)->currentText(), "GPS");
  EXPECT_EQ(tableCombo(dialog, 2)->currentText(), "Slow");
  showAndWait(dialog);
  tableCombo(dialog, 0)->setCurrentText("alpha (ff)");
  tableCombo(dialog, 1)->setCurrentText("None");
  tableCombo(dialog, 2)->setCurrentText("Fast and loud");
  // Has to exist before the click, because the busy dialog and the message open and close while
  // the click is being handled.
  ModalWatcher watcher;
  click(dialog, "m_Btn_Update");
  ASSERT_EQ(model_.calls.size(), 1u);
  // alpha (ff) gives code 255 and the bare name alpha. None has value 0 and is handed on with an
  // empty text, while Fast and loud carries its key value 3. Serial number and user data pass
  // through unchanged.
  EXPECT_EQ(model_.calls[0], "store 0000ABCD 255 alpha 1.2 [0A0B] Sync=:0 Fan=Fast and loud:3");
  EXPECT_EQ(watcher.messages(),
            QStringList{"Enclosure Update|Successfully updated the enclosure data.\n\nRestart VELMARIS Explorer to "
                        "apply new values!"});
  EXPECT_EQ(dialog.getRefreshMode(), 0);
}

// The results of a write and the outcome that follows, whatever the result.
TEST_F(EnclosureDialogTest, WriteResults) {
  // outcome is the refresh mode after the run and follows the branch, not the result: remote gives
  // 1 even for error 5000, system gives 0 even for 303. A code without a text of its own, such as
  // 5000, is shown by number.
  struct Case {
    std::int32_t branch;
    bool clear;
    std::int32_t result;
    QString message;
    int outcome;
  } cases[] = {
      {exq::BRANCH_REMOTE, false, 1000,
       "Enclosure Update|Successfully updated the enclosure data.\n\nRestart VELMARIS Explorer to apply new values!",
       1},
      {exq::BRANCH_SYSTEM, false, 260108,
       "Enclosure Update|<html><b>Registry access error.<br/>Run the app as administrator and try again.</b></html>",
       0},
      {exq::BRANCH_REMOTE, false, 5000, "Enclosure Update|Unknown error encountered!\r\nError code 5000.", 1},
      {exq::BRANCH_SYSTEM, true, 303,
       "Cleared Enclosure|<html><b>Enclosure data access error.<br/>Try to run the app as administrator</b></html>", 0},
      {exq::BRANCH_REMOTE, true, 1000,
       "Cleared Enclosure|Successfully updated the enclosure data.\n\nRestart VELMARIS Explorer to apply new values!",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    EnclosureRecordingModel model;
    model.storeResult = model.clearResult = c.result;
    const auto item = enclosure(c.branch);
    CEnclosureDialog dialog(nullptr);
    dialog.setEnclosure(&model, item);
    showAndWait(dialog);
    ModalWatcher watcher;
    click(dialog, c.clear ? "m_Btn_Clear" : "m_Btn_Update");
    EXPECT_EQ(model.calls.size(), 1u);
    const auto busy = watcher.seen("DialogInProgress");
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(busy[0].title, c.clear ? "Enclosure Clear" : "Enclosure Update");
    EXPECT_EQ(watcher.messages(), QStringList{c.message});
    EXPECT_EQ(dialog.getRefreshMode(), c.outcome);
  }
}

// Without an option table nothing can be written; Clear and Cancel stay.
TEST_F(EnclosureDialogTest, InvalidOptions) {
  // A manager built without a listing has no table to offer. The watcher is created before
  // setEnclosure here, since the message appears while the target is being set, not on a click.
  model_.options = std::make_shared<exq::VxEnclosureOptionMgr>();
  const auto item = enclosure(exq::BRANCH_SYSTEM);
  CEnclosureDialog dialog(nullptr);
  ModalWatcher watcher;
  dialog.setEnclosure(&model_, item);
  EXPECT_EQ(watcher.messages(), QStringList{"Enclosure Update|Enclosure has invalid options"});
  EXPECT_EQ(dialog.findChild<QTableWidget*>("m_Tbl_Enclosure")->columnCount(), 0);
  EXPECT_FALSE(button(dialog, "m_Btn_Update")->isEnabled());
  EXPECT_TRUE(button(dialog, "m_Btn_Clear")->isEnabled());
  EXPECT_TRUE(button(dialog, "m_Btn_Close")->isEnabled());
}

TEST_F(EnclosureDialogTest, AWorkerThatCannotStart) {
  const auto item = enclosure(exq::BRANCH_SYSTEM);
  CEnclosureDialog dialog(nullptr);
  dialog.setEnclosure(&model_, item);
  showAndWait(dialog);
  ModalWatcher watcher;
  // The flag is shared by the tests, so it is raised just for this click and lowered at once; left
  // on, it would also refuse the workers of later tests.
  refuseThreads = true;
  click(dialog, "m_Btn_Update");
  refuseThreads = false;
  EXPECT_TRUE(model_.calls.empty());
  EXPECT_EQ(watcher.messages(), QStringList{"Enclosure Update|An internal system error occurred!"});
}

}  // namespace
