// The hardware tools dialog on the explorer's real system model: the device
// library loaded as the program loads it, simulated 4130 LV boards of the
// installed listing in enclosures of a fresh platform root, the dialog
// driven under a real X server; what reached the boards read back through
// the library's command log and its own result documents.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "dialog_host_support.h"
#include "gui_test_support.h"
#include "node_test_support.h"
#include "report/check_result_reader.h"
#include "self_test_fixture.h"
#include "widgets/progress_animation.h"

namespace {

namespace fs = std::filesystem;
using self_test::button;
using self_test::ModalWatch;
using self_test::rowTexts;

// Runs the tools dialog against simulated boards and compares its rows with what the device
// library logged and answers itself. start() writes the enclosure configuration, with this file as
// the command log, and then starts the model. A test opens the dialog on a board or a whole
// enclosure, remembers how many requests were logged, clicks, and compares only the requests added
// since. Modal windows that appear during a click are inspected or answered by a ModalWatch set up
// beforehand.
constexpr const char* kCommandLog = "SelfTestDialogCmd.log";

class SelfTestDialogHostTest : public dialog_host::SystemModelTest {
 protected:
  // The boards in enclosures of eight slots, the command log written at
  // once.
  void start(const std::vector<int>& boardsPerEnclosure) {
    // Has to precede startModel, so that the library finds the enclosures and the log settings
    // when it is loaded. Board ids run on across enclosures: {4, 3} gives boards 0 to 3 and 4 to
    // 6.
    dialog_host::configureEnclosures(boardsPerEnclosure, std::string("<LogLevel>LogCommand</LogLevel><LogType>crashsafe"
                                                                     "</LogType><CmdLogFile>") +
                                                             kCommandLog + "</CmdLogFile>");
    // What the runs send and store is checked, not how long they take.
    ASSERT_NO_FATAL_FAILURE(startModel(false));
  }
  std::shared_ptr<exq::EnclosureItem> enclosure(int index) const {
    // Gives null when the system branch has no RootItem at its root.
    const auto root = std::dynamic_pointer_cast<exq::RootItem>(model_->getRootItem(exq::BRANCH_SYSTEM));
    return root ? root->getEnclosure(index) : nullptr;
  }
  std::shared_ptr<exq::DeviceItem> board(std::int32_t id) const { return dialog_host::findBoard(*model_, id); }
  // The requests of the command log that set a board property or send a
  // board command, "<target> <item> <value>" or "<board> <command> <value>",
  // those of the library's own start and tree reads left out.
  std::vector<std::string> sentRequests() const {
    std::vector<std::string> sent;
    for (const std::string& line : dialog_host::commandLogLines(root(), kCommandLog)) {
      // Both prefixes are nine characters long, which is why the fields start at "at + 9" for
      // either.
      for (const char* kind : {"Set_str, ", "Set_i32, "}) {
        const auto at = line.find(kind);
        if (at == std::string::npos) continue;
        // "Set_str, BoardID0/AIAll, Item, value, ERR_NONE (0)"
        std::istringstream fields(line.substr(at + 9));
        std::string target, item, value;
        std::getline(fields, target, ',');
        std::getline(fields >> std::ws, item, ',');
        std::getline(fields, value, ',');
        // Drops just the blank after the comma. A request without a value therefore ends in a
        // blank, as in "BoardID0 HardwareCheck ", and the expected texts below keep it.
        if (!value.empty() && value.front() == ' ') value.erase(0, 1);
        // Matches by prefix, so opening and closing a board is left out whatever follows the
        // command's name.
        if (item.rfind("CMD_OPEN_BOARD", 0) == 0 || item.rfind("CMD_CLOSE_BOARD", 0) == 0) continue;
        sent.push_back(target + " " + item + " " + value);
      }
    }
    return sent;
  }
};

// The tests read rows and log straight after this, so they depend on the dialog finishing its run
// before the click returns.
void click(QWidget& dialog, const char* name) { QTest::mouseClick(button(dialog, name), Qt::LeftButton); }

TEST_F(SelfTestDialogHostTest, TheFormForASimulatedBoard) {
  ASSERT_NO_FATAL_FAILURE(start({2}));
  // For this board the factory mode changes the title only; the row and the set of buttons are the
  // same.
  for (bool factory : {false, true}) {
    CSelfTestDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Hardware Tools");
    dialog.setup(model_.get(), board(1), factory);
    EXPECT_EQ(dialog.windowTitle(), factory ? "Hardware Tools: Factory Tests" : "Hardware Tools: Self Tests");
    EXPECT_EQ(dialog.size(), QSize(640, 500));
    EXPECT_EQ(dialog.objectName(), "DialogSelfTest");
    EXPECT_TRUE(dialog.isModal());
    // The slot comes first and the board id in brackets: board 1 is the second board of its
    // enclosure, and the slots of boards start at 2, hence 3(1).
    EXPECT_EQ(rowTexts(dialog), QStringList{"Slot    3(1):  " + QString::fromStdString(board(1)->getFirstText())});
    EXPECT_EQ(board(1)->getFirstText(), "KORVA-4130-LV-L1B");
    // The dialog is never shown in this test, so isVisible() would be false for every button;
    // isHidden() tells which ones were hidden explicitly.
    for (const char* hidden : {"m_Btn_PerformEx", "m_Btn_ThreeWire", "m_Btn_PerformMULTIIepe"})
      EXPECT_TRUE(button(dialog, hidden)->isHidden()) << hidden;
    const struct {
      const char* name;
      const char* text;
    } shown[] = {{"m_Btn_Perform", "Self Test"}, {"m_Btn_AmpZero", "Auto Zero"},
                 {"m_Btn_GainCal", "Gain Cal"},  {"m_Btn_ResetDefaults", "Reset Default"},
                 {"m_Btn_Close", "Close"},       {"m_Btn_Save", "Save Single"},
                 {"m_Btn_SaveAll", "Save All"}};
    for (const auto& b : shown) {
      EXPECT_FALSE(button(dialog, b.name)->isHidden()) << b.name;
      EXPECT_TRUE(button(dialog, b.name)->isEnabled()) << b.name;
      EXPECT_EQ(button(dialog, b.name)->text(), b.text);
      EXPECT_EQ(button(dialog, b.name)->size(), QSize(100, 30)) << b.name;
    }
    EXPECT_FALSE(dialog.findChild<QLabel*>("m_icon")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(dialog.findChild<QLabel*>("label_2")->text(), "Hardware Self Test");
  }
}

// The rows as the reader makes them from the document the library answers
// for the board now.
QStringList expectedChecks(std::int32_t board) {
  ReportItemPtr row = std::make_shared<ReportItem>();
  // Uses the program's own renumbering and parser on a document read directly from the library, so
  // the comparison tests what the dialog displays, not how results are parsed.
  const std::string text =
      renumberChannels(korvanet_test::directRead("BoardId" + std::to_string(board), "HardwareCheck"));
  EXPECT_EQ(parseCheckResults(text, row), 0) << text;
  QStringList checks;
  // Same "name: result" form as the child rows, so the lists can be compared as they are.
  for (const ReportItemPtr& check : row->children) checks << QString::fromStdString(check->name + ": " + check->result);
  return checks;
}

std::string boardPassed(std::int32_t board) {
  pugi::xml_document document;
  const std::string text = korvanet_test::directRead("BoardId" + std::to_string(board), "HardwareCheck");
  EXPECT_TRUE(document.load_string(text.c_str())) << text;
  // pugixml gives an empty text when the element or attribute is absent, so the caller checks for
  // empty before using it.
  return document.document_element().child(("BoardId" + std::to_string(board)).c_str()).attribute("Passed").value();
}

TEST_F(SelfTestDialogHostTest, SelfTestOnAnEnclosure) {
  ASSERT_NO_FATAL_FAILURE(start({2}));
  CSelfTestDialog dialog;
  dialog.setup(model_.get(), enclosure(0), false);
  dialog.resize(640, 500);
  dialog.show();
  // The log may already hold requests from before the click; only the part after this count
  // belongs to the run.
  const std::size_t before = sentRequests().size();
  QString busyTitle, busyMessage;
  QStringList whileRunning;
  // The rows are copied while the progress window is up, because the results replace the "IN
  // PROGRESS" texts by the time the click returns.
  ModalWatch<ProgressAnimation> busy([&](ProgressAnimation* shown) {
    busyTitle = shown->windowTitle();
    busyMessage = shown->findChild<QLabel*>("m_Text")->text();
    whileRunning = rowTexts(dialog);
  });
  click(dialog, "m_Btn_Perform");
  ASSERT_TRUE(busy.seen());
  EXPECT_EQ(busyTitle, "Hardware Self Test");
  EXPECT_EQ(busyMessage, "Tests running ...");
  EXPECT_EQ(whileRunning, QStringList({"Slot    2(0):  KORVA-4130-LV:  Self Test  IN PROGRESS...",
                                       "Slot    3(1):  KORVA-4130-LV-L1B:  Self Test  IN PROGRESS..."}));
  const auto sent = sentRequests();
  // Exact comparison: one check per board, in board order, and nothing else sent.
  EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()),
            (std::vector<std::string>{"BoardID0 HardwareCheck ", "BoardID1 HardwareCheck "}));

  const QStringList rows = rowTexts(dialog);
  ASSERT_EQ(rows.size(), 2);
  // The id doubles as the row number because this is the first enclosure; the slot is id + 2, so
  // board 1 is expected in slot 3.
  for (std::int32_t id : {0, 1}) {
    const std::string passed = boardPassed(id);
    ASSERT_FALSE(passed.empty());
    EXPECT_EQ(rows[id], QString("Self Test@  Slot    %1(%2):  %3: %4")
                            .arg(id + 2)
                            .arg(id)
                            .arg(QString::fromStdString(board(id)->getFirstText()))
                            .arg(QString::fromStdString(resultDisplayText(passed))));
    const QStringList checks = expectedChecks(id);
    EXPECT_GE(checks.size(), 2) << "the board's I2C and AI checks";
    EXPECT_EQ(self_test::childTexts(dialog, id), checks);
  }

  // What a user sees: one row per board, each with text painted.
  QTreeView* tree = self_test::resultTree(dialog);
  QWidget* viewport = tree->viewport();
  for (int row = 0; row < 2; ++row) {
    // An index the view does not lay out gives an invalid rectangle, so this also catches a row
    // that exists in the model but is not displayed.
    const QRect rect = tree->visualRect(tree->model()->index(row, 0));
    ASSERT_TRUE(rect.isValid()) << row;
    const QImage image = viewport->grab(rect).toImage();
    // A row with background only has very few colours, whereas smoothed text adds many shades;
    // more than two is taken as text.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 2u) << "row " << row << " shows no text";
  }
}

// Both saves propose the device library's results folder, which the report
// package collects ("HWTest_Results" below the shared documents), not the
// configuration's; what is saved there lies in it.
TEST_F(SelfTestDialogHostTest, SavesProposeTheResultsFolderThePackageCollects) {
  ASSERT_NO_FATAL_FAILURE(start({2}));
  const fs::path results = root() / "PublicDocuments" / "Velmaris" / "Korva" / "HWTest_Results";
  // Checked before canonical(), which throws for a path that does not exist.
  ASSERT_TRUE(fs::is_directory(results));
  // If both folders were the same, the test could not tell which of them the dialog proposes.
  ASSERT_NE(fs::canonical(results), fs::canonical(model_->getConfigFolder()));
  CSelfTestDialog dialog;
  dialog.setup(model_.get(), enclosure(0), false);
  dialog.show();
  // A run comes first so that there are results to save.
  click(dialog, "m_Btn_Perform");
  ASSERT_EQ(rowTexts(dialog).size(), 2);
  for (const char* save : {"m_Btn_Save", "m_Btn_SaveAll"}) {
    SCOPED_TRACE(save);
    QString directory;
    const std::string name = std::string(save) + ".xml";
    ModalWatch<QFileDialog> files([&](QFileDialog* box) {
      // Taken before the name is entered, so it is the folder the dialog proposed. Only a bare
      // file name is typed, which leaves that folder in force.
      directory = box->directory().absolutePath();
      box->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(name));
      // Queued, so that the file dialog is accepted from its own event loop after this callback
      // has returned.
      QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
    });
    click(dialog, save);
    ASSERT_TRUE(files.seen());
    // Canonical paths are compared because the same folder can be spelled differently, for
    // instance through a symbolic link.
    EXPECT_EQ(fs::canonical(directory.toStdString()), fs::canonical(results));
    // If the file was not written the stream yields no text, and the search for "Passed=" below
    // fails.
    std::ifstream saved(results / name);
    std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Passed="), std::string::npos) << text;
  }
}

TEST_F(SelfTestDialogHostTest, ResetDefaultReachesTheRowsOwnBoards) {
  // Two enclosures, so that a board's id, its slot and its row number differ and a mix-up shows.
  ASSERT_NO_FATAL_FAILURE(start({4, 3}));
  {
    CSelfTestDialog dialog;
    // A single board from the middle of the first enclosure: its three neighbours must receive
    // nothing.
    dialog.setup(model_.get(), board(2), false);
    dialog.show();
    const std::size_t before = sentRequests().size();
    click(dialog, "m_Btn_ResetDefaults");
    const auto sent = sentRequests();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()),
              std::vector<std::string>{"BoardId02 CMD_BOARD_RESET_SELFCAL 0 (0x00000000)"});
    EXPECT_EQ(rowTexts(dialog), QStringList{"Reset Default@  Slot    4(2):  KORVA-4130-LV:   PASSED"});
  }
  CSelfTestDialog dialog;
  // Slots start again in each enclosure while ids run on: board 5 is the second board here, so its
  // row reads 3(5).
  dialog.setup(model_.get(), enclosure(1), false);
  EXPECT_EQ(rowTexts(dialog).size(), 3);
  dialog.show();
  // Counted afresh, since the log still holds the reset sent by the first dialog.
  const std::size_t before = sentRequests().size();
  click(dialog, "m_Btn_ResetDefaults");
  const auto sent = sentRequests();
  EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()),
            (std::vector<std::string>{"BoardId04 CMD_BOARD_RESET_SELFCAL 0 (0x00000000)",
                                      "BoardId05 CMD_BOARD_RESET_SELFCAL 0 (0x00000000)",
                                      "BoardId06 CMD_BOARD_RESET_SELFCAL 0 (0x00000000)"}));
  EXPECT_EQ(rowTexts(dialog), QStringList({"Reset Default@  Slot    2(4):  KORVA-4130-LV:   PASSED",
                                           "Reset Default@  Slot    3(5):  KORVA-4130-LV-L1B:   PASSED",
                                           "Reset Default@  Slot    4(6):  KORVA-4130-LV:   PASSED"}));
}

TEST_F(SelfTestDialogHostTest, ThreeWireOffsetAfterOK) {
  ASSERT_NO_FATAL_FAILURE(start({2}));
  CSelfTestDialog dialog;
  dialog.setup(model_.get(), board(0), false);
  dialog.show();
  const std::size_t before = sentRequests().size();
  // Must exist before the slot is invoked, because the question is modal and holds the slot until
  // it is answered.
  ModalWatch<QMessageBox> question([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
  // A 4130 LV does not show the button (only a "-MULTI-S1" board does);
  // its slot runs the same.
  QMetaObject::invokeMethod(&dialog, "hdl_BtnClicked_ThreeWire");
  // The slot was invoked directly in this thread, so it has finished by now, and the question must
  // have come and been answered.
  ASSERT_TRUE(question.seen());
  const auto sent = sentRequests();
  // A single request to the AIAll target covers the board; the channels are not asked one by one.
  EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()),
            std::vector<std::string>{"BoardID0/AIAll ThreeWireInternalLineResistance "});
  QTreeView* tree = self_test::resultTree(dialog);
  // The run also leaves the board's row current and selected.
  EXPECT_EQ(tree->currentIndex(), tree->model()->index(0, 0));
  EXPECT_TRUE(tree->selectionModel()->isSelected(tree->model()->index(0, 0)));
  // Only the beginning is compared, so the test does not depend on the outcome that follows the
  // board's name.
  EXPECT_TRUE(rowTexts(dialog).front().startsWith("Three Wire@  Slot    2(0):  KORVA-4130-LV: "));
  EXPECT_EQ(self_test::childTexts(dialog, 0).size(), 8) << "a check per channel, CH1 to CH8";
  EXPECT_TRUE(self_test::childTexts(dialog, 0).front().startsWith("CH1: "));
}

}  // namespace
