// The node options and the rename dialog over the system model with the
// loopback test node selected, driven as a user drives them.
#include "dialogs/net_actions_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>

#include "dialogs/node_name_dialog.h"
#include "gui_test_support.h"
#include "node_dialog_fixture.h"

namespace {

using node_dialog_test::answerNextBox;
using node_dialog_test::Seen;

class NetActionsDialogTest : public node_dialog_test::LoopbackNodeTest {};

TEST_F(NetActionsDialogTest, SixButtonsInTwoRows) {
  startNode();
  CNetActionsDialog dialog(nullptr, model);
  EXPECT_EQ(dialog.windowTitle(), "Node Options");
  const struct {
    const char* name;
    const char* text;
    int row, column;
  } buttons[] = {{"btnChangeIP", "Change \nNode IP", 0, 0},         {"btnRenameNode", "Rename \nNode", 0, 1},
                 {"btnUpdateNode", "Software\nUpdate", 0, 2},       {"btnRebootSystem", "Reboot \nNode (CR)", 1, 0},
                 {"btnRestartServer", "Restart \nNode (WR)", 1, 1}, {"btn_Cancel", "Cancel", 1, 2}};
  auto* grid = dialog.findChild<QGridLayout*>("gridLayout");
  ASSERT_TRUE(grid);
  dialog.show();
  for (const auto& b : buttons) {
    auto* button = dialog.findChild<QPushButton*>(b.name);
    ASSERT_TRUE(button) << b.name;
    EXPECT_EQ(button->text(), b.text);
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(button), &row, &column, &rows, &columns);
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(b.row, b.column)) << b.name;
    EXPECT_GE(button->width(), 100) << b.name;
    EXPECT_GE(button->height(), 80) << b.name;
    // The picture came from the program's resources.
    EXPECT_FALSE(button->icon().pixmap(32, 32).isNull()) << b.name;
  }
  EXPECT_FALSE(dialog.findChild<QPushButton*>("btn_Cancel")->autoDefault());
}

// Only a node with a device API of 4.0 or later offers its software update.
TEST_F(NetActionsDialogTest, SoftwareUpdateNeedsAnApiOf4) {
  const std::pair<const char*, bool> cases[] = {{"3.9.2", false}, {"4.0", true},  {"4.0.0", true}, {"10.1", true},
                                                {"4", false},     {"x.1", false}, {"", false}};
  startNode();
  for (const auto& [api, enabled] : cases) {
    record.apiVersion = api;
    model.clearRemoteSystem();
    ASSERT_EQ(model.buildRemoteTree(&record), 0);
    CNetActionsDialog dialog(nullptr, model);
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnUpdateNode")->isEnabled(), enabled) << api;
    for (const char* other : {"btnChangeIP", "btnRenameNode", "btnRebootSystem", "btnRestartServer", "btn_Cancel"})
      EXPECT_TRUE(dialog.findChild<QPushButton*>(other)->isEnabled()) << other;
  }
}

// Each button ends the dialog with its code, for the main window's flow;
// the dialog itself sends the node nothing.
TEST_F(NetActionsDialogTest, EachButtonGivesItsChoice) {
  const std::pair<const char*, int> cases[] = {
      {"btn_Cancel", 0},    {"btnRenameNode", 1}, {"btnRebootSystem", 2}, {"btnRestartServer", 3}, {"btnChangeIP", 4},
      {"btnUpdateNode", 5}, {nullptr, 0}};
  startNode();
  const std::size_t before = testNode->requests().size();
  for (const auto& [name, code] : cases) {
    CNetActionsDialog dialog(nullptr, model);
    node_dialog_test::runDialog(dialog, [&, name = name] {
      // No button: the window is closed by its title bar.
      if (name == nullptr)
        dialog.close();
      else
        QTest::mouseClick(dialog.findChild<QPushButton*>(name), Qt::LeftButton);
    });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.action(), code) << (name ? name : "title bar");
  }
  EXPECT_EQ(testNode->requests().size(), before);
}

class NodeNameDialogTest : public node_dialog_test::LoopbackNodeTest {
 protected:
  static QLineEdit* nameEdit(const NodeNameDialog& dialog) { return dialog.findChild<QLineEdit*>("opNodeName"); }
  static QPushButton* ok(const NodeNameDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
  }
  // The node's name as the node list shows it.
  std::string nodeName() const { return remoteRoot()->findChild("Node Name")->getFirstText(); }
};

TEST_F(NodeNameDialogTest, ShowsTheNameAndClosesUnchangedWithoutAQuestion) {
  startNode();
  ASSERT_EQ(nodeName(), "TestNode-7");
  NodeNameDialog dialog(nullptr);
  dialog.setNodeName(nodeName());
  EXPECT_EQ(dialog.windowTitle(), "Net Node");
  EXPECT_EQ(nameEdit(dialog)->text(), "TestNode-7");
  EXPECT_EQ(dialog.focusWidget(), nameEdit(dialog));
  Seen none;
  node_dialog_test::runDialog(dialog, [&] {
    answerNextBox(&dialog, none, "m_Btn_OK");
    QTest::mouseClick(ok(dialog), Qt::LeftButton);
  });
  EXPECT_EQ(none.boxes, 0);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.newName(), "TestNode-7");
}

// A different name is handed back after Yes when it has at most 18 bytes
// of UTF-8; a longer one, or No, keeps the dialog open with the text.
TEST_F(NodeNameDialogTest, AcceptsADifferentNameOfAtMost18Bytes) {
  const std::string tooLong = "Node name too long. \nMax. 18 characters allowed.";
  const struct {
    const char* typed;
    const char* answer;
    std::string error;
    bool closes;
  } cases[] = {
      {"Messknoten-Halle-7", "m_Btn_OK", "", true},
      {"testnode-7", "m_Btn_OK", "", true},
      {"", "m_Btn_OK", "", true},
      {"Messknoten-Halle-7x", "m_Btn_OK", tooLong, false},
      {"Me\xc3\x9f"
       "knoten-Halle-7x",
       "m_Btn_OK", tooLong, false},
      {"Other", "m_Btn_Cancel", "", false},
  };
  startNode();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    NodeNameDialog dialog(nullptr);
    dialog.setNodeName(nodeName());
    Seen question, error;
    bool open = false;
    QString kept;
    node_dialog_test::runDialog(dialog, [&] {
      nameEdit(dialog)->setText(QString::fromUtf8(c.typed));
      answerNextBox(&dialog, question, c.answer, [&] { answerNextBox(&dialog, error, "m_Btn_OK"); });
      QTest::mouseClick(ok(dialog), Qt::LeftButton);
      open = dialog.isVisible();
      kept = nameEdit(dialog)->text();
      if (open)
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    EXPECT_EQ(question.title, "Close Information");
    EXPECT_EQ(question.text, "Rename Net Node?");
    EXPECT_EQ(error.text.toStdString(), c.error);
    EXPECT_EQ(open, !c.closes);
    EXPECT_EQ(kept.toStdString(), c.typed);
    // Cancel after a refusal hands back the node's own name: nothing to send.
    EXPECT_EQ(dialog.newName(), c.closes ? std::string(c.typed) : "TestNode-7");
  }
}

}  // namespace
