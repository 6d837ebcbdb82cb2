// The hardware tools dialog over a model whose answers the test sets: the
// buttons each board name offers, the rows an item gives, the runs' order
// and outcomes, and the files Save and Save All write.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "report/check_result_reader.h"
#include "self_test_fixture.h"

namespace {

namespace fs = std::filesystem;
using self_test::AnsweringModel;
using self_test::boardItem;
using self_test::button;
using self_test::ModalWatch;
using self_test::rowTexts;

// The click is delivered synchronously: whatever the slot does, the event loop of a modal dialog
// included, is over when this returns. A test that has to answer such a dialog sets up its
// ModalWatch before calling this.
void click(QWidget& dialog, const char* name) { QTest::mouseClick(button(dialog, name), Qt::LeftButton); }

// Slots follow the list order from `firstSlot`, whatever the board ids: {{4, "A"}, {5, "B"}} puts
// board 4 in slot 2 and board 5 in slot 3, which the rows tell as "2(4)" and "3(5)".
std::shared_ptr<exq::EnclosureItem> enclosureOf(const std::vector<std::pair<std::int32_t, std::string>>& boards,
                                                std::int32_t firstSlot = 2) {
  auto enclosure = std::make_shared<exq::EnclosureItem>();
  std::int32_t slot = firstSlot;
  for (const auto& [board, name] : boards) boardItem(board, slot++, name, "", enclosure);
  return enclosure;
}

// Which of the three buttons that depend on the board name are shown.
std::string shownExtras(QWidget& dialog) {
  std::string shown;
  // The order of this list is the order of the names in the result, so expected strings must keep
  // it. `isHidden` is asked because `isVisible` is false for each child until the dialog itself is
  // shown, and callers ask before that.
  for (const char* name : {"m_Btn_PerformEx", "m_Btn_ThreeWire", "m_Btn_PerformMULTIIepe"})
    if (!button(dialog, name)->isHidden()) shown += std::string(shown.empty() ? "" : " ") + name;
  return shown;
}

TEST(SelfTestDialog, TheBoardNameDecidesTheExtraButtons) {
  // The same name appears with both modes where the mode matters: factory mode adds the IEPE
  // button to KORVA-4312-MULTI and KORVA-4336-ACC, but not to the 5212 boards.
  const struct {
    const char* name;
    bool factory;
    const char* shown;
  } cases[] = {
      {"KORVA-4130-LV", true, ""},
      {"KORVA-4312-MULTI", false, "m_Btn_PerformEx"},
      {"KORVA-4312-MULTI", true, "m_Btn_PerformEx m_Btn_PerformMULTIIepe"},
      {"KORVA-5212-MULTI-S1", false, "m_Btn_PerformEx m_Btn_ThreeWire"},
      {"KORVA-5212-MULTI-S1", true, "m_Btn_PerformEx m_Btn_ThreeWire"},
      {"KORVA-4336-ACC", true, "m_Btn_PerformMULTIIepe"},
      {"KORVA-4336-ACC", false, ""},
      {"KORVA-5212-ACC", true, ""},
  };
  AnsweringModel model;
  for (const auto& c : cases) {
    // Each case needs a new dialog, since a button once shown stays shown and would be counted for
    // the next name.
    CSelfTestDialog dialog;
    dialog.setup(&model, boardItem(0, 2, c.name), c.factory);
    EXPECT_EQ(shownExtras(dialog), c.shown) << c.name << (c.factory ? " factory" : " self test");
  }
}

TEST(SelfTestDialog, AShownButtonStaysShownWhenTheRowsAreRebuilt) {
  AnsweringModel model;
  // The first board's name brings none of the extra buttons, so those seen at the end can only
  // stem from the second board, which is removed.
  auto enclosure = enclosureOf({{0, "KORVA-4130-LV"}, {1, "KORVA-5212-MULTI-S1"}});
  CSelfTestDialog dialog;
  dialog.setup(&model, enclosure, false);
  ASSERT_EQ(shownExtras(dialog), "m_Btn_PerformEx m_Btn_ThreeWire");
  // The board that showed them leaves; a run rebuilds the rows.
  enclosure->removeChild(enclosure->getChildren().back());
  dialog.show();
  click(dialog, "m_Btn_Perform");
  // The single row proves that the rebuild took place; without it the buttons would prove nothing.
  EXPECT_EQ(rowTexts(dialog).size(), 1);
  EXPECT_EQ(shownExtras(dialog), "m_Btn_PerformEx m_Btn_ThreeWire");
}

TEST(SelfTestDialog, TheRowsAnItemGives) {
  AnsweringModel model;
  auto enclosure = enclosureOf({{4, "KORVA-4130-LV"}, {5, "KORVA-4130-LV-L1B"}}, 3);
  // A slot without a board: the enclosure's expected rows pass over it.
  enclosure->appendChild(std::make_shared<exq::SlotItem>(exq::item_type::kSlot));
  // The controller hangs below an info item, not directly below the enclosure, yet the enclosure
  // is to list it, after its boards.
  auto group = exq::createInfoItem(exq::item_type::kInfo, enclosure, "KORVA3 Controller");
  auto controller = std::make_shared<exq::ControllerItem>();
  controller->setBoardId(7);
  controller->setSegmentId(1);
  controller->setTexts({"KORVA-CC2"});
  group->appendChild(controller);
  auto unplaced = boardItem(9, 5, "KORVA-4130-LV");
  // The bare slot in the table below is made with this same type and gives no row, so the type
  // number alone does not make an item testable.
  unplaced->setType(6);
  const struct {
    const char* what;
    exq::SystemTreeItemPtr item;
    QStringList rows;
  } cases[] = {
      {"enclosure",
       enclosure,
       {"Slot    3(4):  KORVA-4130-LV", "Slot    4(5):  KORVA-4130-LV-L1B", "Segment 1(7):  KORVA-CC2"}},
      {"board", enclosure->getChildren().front(), {"Slot    3(4):  KORVA-4130-LV"}},
      {"controller", controller, {"Segment 1(7):  KORVA-CC2"}},
      {"unplaced board", unplaced, {"Slot    5(9):  KORVA-4130-LV"}},
      {"empty place of a board's type", std::make_shared<exq::SlotItem>(6), {}},
      {"empty enclosure", std::make_shared<exq::EnclosureItem>(), {}},
  };
  for (const auto& c : cases) {
    CSelfTestDialog dialog;
    dialog.setup(&model, c.item, false);
    EXPECT_EQ(rowTexts(dialog), c.rows) << c.what;
    // Without rows a run shows no busy dialog and sends nothing.
    if (c.rows.isEmpty()) {
      dialog.show();
      ModalWatch<QDialog> busy([](QDialog* d) { d->close(); });
      // One model serves all the cases, but only those without rows press a button, so its list of
      // calls must still be empty afterwards.
      click(dialog, "m_Btn_Perform");
      EXPECT_FALSE(busy.seen()) << c.what;
      EXPECT_TRUE(model.calls().empty()) << c.what;
    }
  }
}

// Every name shows every button in factory mode.
constexpr const char* kAllButtons = "KORVA-4312-MULTI-S1";

TEST(SelfTestDialog, WithoutANodeEveryRunEndsUnknown) {
  // The real model, on which no system is initialised, so the runs have nothing to give them a
  // result.
  exq::SystemModel unstarted(false);
  const struct {
    const char* button;
    const char* display;
  } runs[] = {
      {"m_Btn_Perform", "Self Test"}, {"m_Btn_PerformEx", "Excitation Test"}, {"m_Btn_PerformMULTIIepe", "IEPE Test"},
      {"m_Btn_AmpZero", "Auto Zero"}, {"m_Btn_GainCal", "Gain Cal"},          {"m_Btn_ThreeWire", "Three Wire"},
  };
  for (const auto& run : runs) {
    CSelfTestDialog dialog;
    // Factory mode is needed here for the IEPE button; the other buttons clicked do not depend on
    // it for this name.
    dialog.setup(&unstarted, enclosureOf({{0, kAllButtons}, {1, kAllButtons}}), true);
    dialog.show();
    // Three Wire asks before it runs, and OK lets it go on. The watch is set for each run so that
    // the loop needs no special case.
    ModalWatch<QMessageBox> question([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    click(dialog, run.button);
    // The first pair gives "Self Test@  Slot    2(0):  KORVA-4312-MULTI-S1:  UNKNOWN". The row
    // number appears nowhere: the 2 is the slot and the 0 the board id.
    const QString row = QString("%1@  Slot    %2(%3):  ") + kAllButtons + ":  UNKNOWN";
    EXPECT_EQ(rowTexts(dialog), QStringList({row.arg(run.display).arg(2).arg(0), row.arg(run.display).arg(3).arg(1)}))
        << run.button;
  }
  // A reset that was never sent is no pass.
  CSelfTestDialog dialog;
  dialog.setup(&unstarted, boardItem(0, 2, kAllButtons), false);
  dialog.show();
  click(dialog, "m_Btn_ResetDefaults");
  // A reset's row ends in the code it got, where the runs above end in a result word.
  EXPECT_EQ(rowTexts(dialog), QStringList{QString("Reset Default@  Slot    2(0):  ") + kAllButtons + ":   FAILED5000"});
}

TEST(SelfTestDialog, RunsSendTheirRequestToEveryRowInRowOrder) {
  // The texts are compared whole, so the blank after "%1" in the first one counts: a plain Self
  // Test sends an empty request, "hardwareCheck 4 ", while the same button in factory mode sends
  // "hardwareCheck 4 factorytest".
  const struct {
    const char* button;
    bool factory;
    const char* request;
  } runs[] = {
      {"m_Btn_Perform", false, "hardwareCheck %1 "},
      {"m_Btn_Perform", true, "hardwareCheck %1 factorytest"},
      {"m_Btn_PerformEx", false, "hardwareCheck %1 excitationtest"},
      {"m_Btn_PerformMULTIIepe", true, "hardwareCheck %1 hsmulti_iepe_test"},
      {"m_Btn_AmpZero", false, "amplifierOffset %1"},
      {"m_Btn_GainCal", false, "selfjustage %1"},
      {"m_Btn_ThreeWire", false, "threeWireLineResistance %1"},
      // Each row's own board, whatever ids the rows carry.
      {"m_Btn_ResetDefaults", false, "resetSelfCal %1"},
  };
  for (const auto& run : runs) {
    // A new model for each run, so that its calls are those of this run alone.
    AnsweringModel model;
    CSelfTestDialog dialog;
    // Ids 4 to 6 sit in slots 2 to 4 and rows 0 to 2, so a request addressed by slot or row number
    // would not match.
    dialog.setup(&model, enclosureOf({{4, kAllButtons}, {5, kAllButtons}, {6, kAllButtons}}), run.factory);
    dialog.show();
    ModalWatch<QMessageBox> question([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    click(dialog, run.button);
    std::vector<std::string> expected;
    for (int board : {4, 5, 6}) expected.push_back(QString(run.request).arg(board).toStdString());
    EXPECT_EQ(model.calls(), expected) << run.button;
    // The list of calls shows the order but not whether one request had ended before the next
    // began, hence this separate check.
    EXPECT_FALSE(model.overlapped()) << run.button << ": one request at a time";
  }
}

TEST(SelfTestDialog, AWorkerThatThrowsLeavesNoRowInProgress) {
  const struct {
    const char* button;
    const char* display;
  } runs[] = {{"m_Btn_Perform", "Self Test"}, {"m_Btn_ResetDefaults", "Reset Default"}};
  for (const auto& run : runs) {
    AnsweringModel model;
    model.requestsThrow = true;
    CSelfTestDialog dialog;
    dialog.setup(&model, enclosureOf({{4, "A"}, {5, "B"}}), false);
    dialog.show();
    click(dialog, run.button);
    const QString display = run.display;
    // A request that throws returns neither a result nor a code, so here the reset ends UNKNOWN as
    // well, not FAILED with a number.
    EXPECT_EQ(rowTexts(dialog),
              QStringList({display + "@  Slot    2(4):  A:  UNKNOWN", display + "@  Slot    3(5):  B:  UNKNOWN"}))
        << run.button;
  }
}

TEST(SelfTestDialog, ResetCodesPerRow) {
  AnsweringModel model;
  // 0 reads PASSED; 5 and -3 both read FAILED with the code put directly behind, sign included.
  // The pass stands first and the failures follow, so the run must also go on after board 5
  // failed.
  model.resetCodes = {{4, 0}, {5, 5}, {6, -3}};
  CSelfTestDialog dialog;
  dialog.setup(&model, enclosureOf({{4, "A"}, {5, "B"}, {6, "C"}}), false);
  dialog.show();
  click(dialog, "m_Btn_ResetDefaults");
  EXPECT_EQ(rowTexts(dialog),
            QStringList({"Reset Default@  Slot    2(4):  A:   PASSED", "Reset Default@  Slot    3(5):  B:   FAILED5",
                         "Reset Default@  Slot    4(6):  C:   FAILED-3"}));
}

TEST(SelfTestDialog, ADemoBoardIsNotTested) {
  AnsweringModel model;
  auto demo = std::dynamic_pointer_cast<exq::RootItem>(exq::createRootItem(exq::item_type::kRoot, "Demo System"));
  ASSERT_NE(demo, nullptr);
  demo->setBranch(exq::BRANCH_SIMULATION);
  auto enclosure = enclosureOf({{0, "KORVA-4130-LV"}, {1, "KORVA-4130-LV"}});
  // The enclosure has to hang below the simulation root before `setup`, because the rows and the
  // disabled buttons are checked right after it.
  demo->appendChild(enclosure);
  CSelfTestDialog dialog;
  dialog.setup(&model, enclosure, false);
  for (const char* name : {"m_Btn_AmpZero", "m_Btn_GainCal", "m_Btn_ThreeWire", "m_Btn_ResetDefaults"})
    EXPECT_FALSE(button(dialog, name)->isEnabled()) << name;
  // Self Test stays enabled, but a run only puts its name before the rows: nothing is sent and NOT
  // PERFORMED remains.
  EXPECT_TRUE(button(dialog, "m_Btn_Perform")->isEnabled());
  EXPECT_EQ(rowTexts(dialog), QStringList({"Slot    2(0):  KORVA-4130-LV: NOT PERFORMED",
                                           "Slot    3(1):  KORVA-4130-LV: NOT PERFORMED"}));
  dialog.show();
  click(dialog, "m_Btn_Perform");
  EXPECT_TRUE(model.calls().empty());
  EXPECT_EQ(rowTexts(dialog), QStringList({"Self Test@  Slot    2(0):  KORVA-4130-LV: NOT PERFORMED",
                                           "Self Test@  Slot    3(1):  KORVA-4130-LV: NOT PERFORMED"}));
}

TEST(SelfTestDialog, CancelInTheThreeWireQuestionChangesNothing) {
  AnsweringModel model;
  CSelfTestDialog dialog;
  dialog.setup(&model, boardItem(0, 2, "KORVA-5212-MULTI-S1"), false);
  dialog.show();
  // A finished reset gives the dialog a kind, a display name and rows that a cancelled Three Wire
  // run could wrongly replace.
  click(dialog, "m_Btn_ResetDefaults");
  const QStringList before = rowTexts(dialog);
  const std::size_t sent = model.calls().size();
  QString title, text;
  bool cancelIsDefault = false;
  ModalWatch<QMessageBox> question([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    cancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
    // Enter takes the default.
    QTest::keyClick(box, Qt::Key_Return);
  });
  click(dialog, "m_Btn_ThreeWire");
  // Without the question the captured title and text would be empty, and the checks below would
  // say nothing about cancelling.
  ASSERT_TRUE(question.seen());
  EXPECT_EQ(title, "Three wire offest");
  EXPECT_EQ(text,
            "Please disconnect all sensors on all channels on this KORVA-module.\n"
            "Please connect the 3Wire-Type2 calibration-connector to this KORVA-module.\n\n"
            "Press OK to proceed with this operation, or cancel to abort.");
  EXPECT_TRUE(cancelIsDefault);
  EXPECT_EQ(model.calls().size(), sent);
  EXPECT_EQ(dialog.kind(), CSelfTestDialog::kResetDefaults);
  EXPECT_EQ(dialog.displayName(), "Reset Default");
  EXPECT_EQ(rowTexts(dialog), before);
  EXPECT_EQ(dialog.windowTitle(), "Hardware Tools: Self Tests");
}

// Result documents as the library writes them, with channels the simulated
// boards do not have.
std::string offsetDocument(std::int32_t board) {
  const std::string id = "BoardId" + std::to_string(board);
  return "<?xml version=\"1.0\"?>\n<AmplifierOffset>\n  <" + id +
         " Passed=\"true\">\n"
         "    <Check Target=\"AI0\" Test=\"BalanceCheck\" Passed=\"true\"/>\n"
         "    <Check Target=\"AI11\" Test=\"BalanceCheck\" Passed=\"false\"/>\n"
         "    <Check Target=\"AIAll\" Test=\"BalanceCheck\" Passed=\"true\"/>\n"
         "    <Deeper><Check Target=\"AI3\"/></Deeper>\n  </" +
         id + ">\n</AmplifierOffset>\n";
}

// What Save is to write for `offsetDocument`: the same elements without the line breaks and
// indents between them, the direct checks renumbered. The two functions must be changed together.
std::string renumberedOffsetDocument(std::int32_t board) {
  const std::string id = "BoardId" + std::to_string(board);
  return "<?xml version=\"1.0\"?><AmplifierOffset><" + id +
         " Passed=\"true\"><Check Target=\"CH1\" Test=\"BalanceCheck\" Passed=\"true\"/>"
         "<Check Target=\"CH12\" Test=\"BalanceCheck\" Passed=\"false\"/>"
         "<Check Target=\"AIAll\" Test=\"BalanceCheck\" Passed=\"true\"/>"
         "<Deeper><Check Target=\"AI3\"/></Deeper></" +
         id + "></AmplifierOffset>";
}

class SelfTestSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "self-test-save-XXXXXX").string();
    // `mkdtemp` writes the final name over the X characters in place, so the pattern must be a
    // writable string and `folder_` can be set only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    model_.configFolder = folder_.string();
    // Board 5 is left out on purpose: the tests use it as the board without a result.
    for (std::int32_t board : {4, 6}) model_.documents[board] = offsetDocument(board);
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code keeps a failed removal from throwing out of the teardown.
    fs::remove_all(folder_, ec);
  }
  static std::string contents(const fs::path& file) {
    // Binary mode keeps line ends as written, since the tests compare exact bytes. A file that
    // cannot be opened reads as empty.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Clicks the button; in the file dialog it opens, notes what it proposes
  // and saves to `name` in the folder.
  struct Proposal {
    // Stays false, with the texts empty, when the click opens no file dialog, so tests check it
    // before the other fields.
    bool shown = false;
    QString title, filter, directory, fileName;
    // Starts as true so that a dialog never seen cannot pass for a non-native one.
    bool native = true;
  };
  Proposal saveAs(QWidget& dialog, const char* buttonName, const std::string& name) {
    Proposal proposal;
    ModalWatch<QFileDialog> files([&](QFileDialog* box) {
      proposal.title = box->windowTitle();
      proposal.filter = box->nameFilters().join(";");
      proposal.native = !box->testOption(QFileDialog::DontUseNativeDialog);
      proposal.directory = box->directory().absolutePath();
      // Read before `selectFile` replaces the proposed name. The line edit is found by its object
      // name inside Qt's own widget dialog; a native dialog has no such child.
      proposal.fileName = box->findChild<QLineEdit*>("fileNameEdit")->text();
      box->selectFile(QString::fromStdString((folder_ / name).string()));
      // `accept` is protected in QFileDialog, so it is called by name through the meta object.
      QMetaObject::invokeMethod(box, "accept");
    });
    click(dialog, buttonName);
    proposal.shown = files.seen();
    return proposal;
  }

  fs::path folder_;
  AnsweringModel model_;
};

TEST_F(SelfTestSaveTest, OneResultAfterAutoZero) {
  auto enclosure = std::make_shared<exq::EnclosureItem>();
  boardItem(4, 2, "KORVA-4130-LV", "1A2B3C4D", enclosure);
  boardItem(5, 3, "KORVA-4130-LV", "", enclosure);
  boardItem(6, 4, "KORVA-4130-LV-L1B", "", enclosure);
  CSelfTestDialog dialog;
  dialog.setup(&model_, enclosure, false);
  dialog.show();
  click(dialog, "m_Btn_AmpZero");
  EXPECT_EQ(rowTexts(dialog), QStringList({"Auto Zero@  Slot    2(4):  KORVA-4130-LV:  PASSED",
                                           "Auto Zero@  Slot    3(5):  KORVA-4130-LV:  UNKNOWN",
                                           "Auto Zero@  Slot    4(6):  KORVA-4130-LV-L1B:  PASSED"}));
  // The row says PASSED while CH12 failed: its verdict is the board element's own, not one summed
  // up from the checks. The check inside the nested element gets no row.
  EXPECT_EQ(self_test::childTexts(dialog, 0), QStringList({"CH1:  PASSED", "CH12:  FAILED!!", "AIAll:  PASSED"}));

  // The first row is taken while none is selected.
  Proposal proposal = saveAs(dialog, "m_Btn_Save", "first.xml");
  ASSERT_TRUE(proposal.shown);
  EXPECT_EQ(proposal.title, "Select File to Save");
  EXPECT_EQ(proposal.filter, "Config Files (*.xml)");
  EXPECT_FALSE(proposal.native);
  EXPECT_EQ(proposal.directory, QString::fromStdString(folder_.string()));
  // The name is built from the run, the board name and the serial number, with the blank in "Auto
  // Zero" turned into an underscore.
  EXPECT_EQ(proposal.fileName, "Auto_Zero_KORVA-4130-LV_1A2B3C4D.xml");
  EXPECT_EQ(contents(folder_ / "first.xml"), renumberedOffsetDocument(4));

  // A check row of the third board saves that board's row; its board has
  // no serial number: the folder alone is proposed.
  QTreeView* tree = self_test::resultTree(dialog);
  // Row 2 is the third board and its child 1 the CH12 check.
  const QModelIndex check = tree->model()->index(1, 0, tree->model()->index(2, 0));
  // An invalid index would select nothing, and Save would then take the first row.
  ASSERT_TRUE(check.isValid());
  tree->setCurrentIndex(check);
  proposal = saveAs(dialog, "m_Btn_Save", "third.xml");
  ASSERT_TRUE(proposal.shown);
  EXPECT_EQ(proposal.directory, QString::fromStdString(folder_.string()));
  EXPECT_EQ(proposal.fileName, "");
  EXPECT_EQ(contents(folder_ / "third.xml"), renumberedOffsetDocument(6));

  // The second board has no result: no file dialog.
  tree->setCurrentIndex(tree->model()->index(1, 0));
  EXPECT_FALSE(saveAs(dialog, "m_Btn_Save", "second.xml").shown);
  EXPECT_FALSE(fs::exists(folder_ / "second.xml"));
}

TEST_F(SelfTestSaveTest, AllResultsInRowOrder) {
  CSelfTestDialog dialog;
  dialog.setup(&model_, enclosureOf({{4, "A"}, {5, "B"}, {6, "C"}}), false);
  dialog.show();
  // Before any run there is nothing to save.
  EXPECT_FALSE(saveAs(dialog, "m_Btn_SaveAll", "none.xml").shown);
  click(dialog, "m_Btn_AmpZero");
  const Proposal proposal = saveAs(dialog, "m_Btn_SaveAll", "all.xml");
  ASSERT_TRUE(proposal.shown);
  EXPECT_EQ(proposal.title, "Select File to Save");
  EXPECT_EQ(proposal.directory, QString::fromStdString(folder_.string()));
  // Save All lays the text out anew: one Results root, a tab for each level and a blank before
  // "/>", unlike the compact text of a single save. Board 5 has no result and leaves no trace
  // between boards 4 and 6.
  std::string expected = "<?xml version=\"1.0\"?>\n<Results>\n";
  for (int board : {4, 6})
    expected += "\t<AmplifierOffset>\n\t\t<BoardId" + std::to_string(board) +
                " Passed=\"true\">\n"
                "\t\t\t<Check Target=\"CH1\" Test=\"BalanceCheck\" Passed=\"true\" />\n"
                "\t\t\t<Check Target=\"CH12\" Test=\"BalanceCheck\" Passed=\"false\" />\n"
                "\t\t\t<Check Target=\"AIAll\" Test=\"BalanceCheck\" Passed=\"true\" />\n"
                "\t\t\t<Deeper>\n\t\t\t\t<Check Target=\"AI3\" />\n\t\t\t</Deeper>\n\t\t</BoardId" +
                std::to_string(board) + ">\n\t</AmplifierOffset>\n";
  EXPECT_EQ(contents(folder_ / "all.xml"), expected + "</Results>\n");
}

}  // namespace
