// The node network settings dialog over the system model with the loopback
// test node selected, driven as a user drives it under a real X server.
#include "dialogs/remote_settings_dialog.h"

#include <QComboBox>
#include <QLineEdit>

#include "gui_test_support.h"
#include "node_dialog_fixture.h"

namespace {

using node_dialog_test::answerNextBox;
using node_dialog_test::Seen;

// Checks the settings dialog from three sides: its widgets, the boxes it opens, and the payloads
// the loopback node received under this command. A test starts the node, adjusts the "Node Info"
// texts in the model's tree, and only then calls setNodeInfo, from which the dialog takes its
// starting values. User actions run inside runDialog, and a box's answer is armed before the click
// that opens it, because the box then runs modally inside that click. What was sent is read from
// the node's request record after the run.
constexpr const char* kIpConfig = "0x13bb";
// Compared whole with the label's text, markup included. They are named QStrings because the table
// of refused settings holds references to them.
const QString kMaskMessage = "<font color='red', style='bold'>-> Please check the Subnet Mask!!</font>";
const QString kAddressMessage = "<font color='red', style='bold'>-> Please check the IP Address!!</font>";

class RemoteSettingsDialogTest : public node_dialog_test::LoopbackNodeTest {
 protected:
  template <typename W>
  static W* widget(const QDialog& dialog, const char* name) {
    // Finds by type and object name together, so a widget of another class counts as absent.
    // EXPECT is used because ASSERT needs a function returning void.
    auto* w = dialog.findChild<W*>(name);
    EXPECT_TRUE(w) << name;
    return w;
  }
  static QLineEdit* edit(const QDialog& dialog, const char* name) { return widget<QLineEdit>(dialog, name); }
  static void click(const QDialog& dialog, const char* name) {
    QTest::mouseClick(widget<QPushButton>(dialog, name), Qt::LeftButton);
  }
  // setText replaces the whole content and also works on disabled fields, which the DHCP tests
  // rely on.
  static void type(const QDialog& dialog, const char* address, const char* netmask) {
    edit(dialog, "opNodeAddress")->setText(address);
    edit(dialog, "opNodeNetmask")->setText(netmask);
  }
  // Sets the text of a child of the remote tree's "Node Info".
  void setNodeInfoText(const char* name, const char* text) {
    // Changes only the model's tree, not the node. A failed ASSERT here leaves this helper, not
    // the calling test.
    const exq::SystemTreeItemPtr info = remoteRoot()->findChild("Node Info");
    ASSERT_TRUE(info);
    const exq::SystemTreeItemPtr child = info->findChild(name);
    ASSERT_TRUE(child) << name;
    child->setText(text);
  }
};

TEST_F(RemoteSettingsDialogTest, ShowsTheNodesSettingsAndTheDefaults) {
  startNode();
  setNodeInfoText("IP Mode", "DHCP");
  CRemoteSettingsDialog dialog(nullptr);
  // Any item of the node's tree leads to its "Node Info".
  dialog.setNodeInfo(&model, remoteRoot()->getChildren().back());
  EXPECT_EQ(dialog.windowTitle(), "Net Node");
  // The test node's address and mask as the node list learnt them.
  EXPECT_EQ(edit(dialog, "opNodeAddress")->text(), "127.0.0.1");
  EXPECT_EQ(edit(dialog, "opNodeNetmask")->text(), "255.0.0.0");
  EXPECT_EQ(widget<QComboBox>(dialog, "cmb_Version")->currentText(), "IPv4");
  // The version can only come from the node's tree, so the tests for IPv6 set "IP Version" there
  // instead of using the box.
  EXPECT_FALSE(widget<QComboBox>(dialog, "cmb_Version")->isEnabled());
  EXPECT_EQ(widget<QComboBox>(dialog, "cmb_Mode")->currentText(), "DHCP");
  EXPECT_FALSE(edit(dialog, "opNodeAddress")->isEnabled());

  bool stayedOpen = false;
  node_dialog_test::runDialog(dialog, [&] {
    click(dialog, "m_btn_static_default");
    EXPECT_EQ(widget<QComboBox>(dialog, "cmb_Mode")->currentText(), "Static");
    EXPECT_EQ(edit(dialog, "opNodeAddress")->text(), "192.168.0.150");
    EXPECT_EQ(edit(dialog, "opNodeNetmask")->text(), "255.255.255.0");
    EXPECT_TRUE(edit(dialog, "opNodeAddress")->isEnabled() && edit(dialog, "opNodeNetmask")->isEnabled());
    // Typed values that differ from the static defaults show that the DHCP button keeps the texts
    // and merely locks the fields.
    type(dialog, "10.1.2.3", "255.255.0.0");
    click(dialog, "m_btn_dhcp_default");
    EXPECT_EQ(widget<QComboBox>(dialog, "cmb_Mode")->currentText(), "DHCP");
    EXPECT_EQ(edit(dialog, "opNodeAddress")->text(), "10.1.2.3");
    EXPECT_FALSE(edit(dialog, "opNodeAddress")->isEnabled() || edit(dialog, "opNodeNetmask")->isEnabled());
    // None of these keys ends the dialog.
    for (QWidget* w :
         std::initializer_list<QWidget*>{&dialog, widget<QComboBox>(dialog, "cmb_Mode"), edit(dialog, "opNodeNetmask")})
      for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(w, key);
    // Taken inside the run, because the Cancel click below closes the dialog anyway. A plain
    // QDialog would already have been rejected by Escape.
    stayedOpen = dialog.isVisible();
    click(dialog, "m_Btn_Cancel");
  });
  EXPECT_TRUE(stayedOpen);
  EXPECT_FALSE(dialog.isVisible());
  // The mode and both texts were edited, yet leaving by Cancel counts as no change and sends
  // nothing.
  EXPECT_FALSE(dialog.changed());
  EXPECT_TRUE(payloadsOf(kIpConfig).empty());
}

// What the node receives for each mode and version: the mode word, and the
// address and mask also when the node is to use DHCP.
TEST_F(RemoteSettingsDialogTest, SendsTheModeWordAfterTheConfirmation) {
  // The word is a sum: DHCP contributes 4352 and IPv6 contributes 102, so static IPv4 gives 0 and
  // IPv6 with DHCP gives 4352 + 102 = 4454.
  const struct {
    const char* version;  // as the node reports it
    // Object name of the defaults button to click, which chooses the mode.
    const char* defaults;
    const char* address;
    const char* netmask;
    const char* word;
  } cases[] = {
      {"IPv4", "m_btn_static_default", "10.1.2.3", "255.255.255.0", "0"},
      {"IPv4", "m_btn_dhcp_default", "10.1.2.3", "255.255.0.0", "4352"},
      {"IPv6", "m_btn_static_default", "fd00::17", "ffff:ffff:ffff:ffff::", "102"},
      {"IPv6", "m_btn_dhcp_default", "fd00::18", "ffff:ffff:ffff:ffff::", "4454"},
  };
  // One node serves all cases, so its request record grows from case to case and the newest
  // payload is the one to look at.
  startNode();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.defaults);
    setNodeInfoText("IP Version", c.version);
    CRemoteSettingsDialog dialog(nullptr);
    dialog.setNodeInfo(&model, remoteRoot()->findChild("Node Info"));
    Seen question;
    node_dialog_test::runDialog(dialog, [&] {
      // The button has to come before the typing, since the static defaults overwrite both fields.
      click(dialog, c.defaults);
      type(dialog, c.address, c.netmask);
      answerNextBox(&dialog, question, "m_Btn_OK");
      click(dialog, "m_Btn_OK");
    });
    EXPECT_EQ(question.title, "Close Information");
    EXPECT_EQ(question.text, "Change Net Node IP?");
    EXPECT_TRUE(dialog.changed());
    // Guards the back() below, which is undefined on an empty vector.
    ASSERT_FALSE(payloadsOf(kIpConfig).empty());
    const std::string sent = payloadsOf(kIpConfig).back();
    EXPECT_EQ(element(sent, "IPConfig/mode"), c.word);
    EXPECT_EQ(element(sent, "IPConfig/address"), c.address);
    EXPECT_EQ(element(sent, "IPConfig/netmask"), c.netmask);
  }
}

// A static IPv4 setting that would leave the node unreachable is refused,
// with the mask looked at first; nothing reaches the node.
TEST_F(RemoteSettingsDialogTest, ChecksAStaticIpv4Setting) {
  const struct {
    const char* address;
    const char* netmask;
    const QString& message;
  } refused[] = {
      {"10.1.2.3", "", kMaskMessage},
      {"10.1.2.3", "0.0.0.0", kMaskMessage},
      {"10.1.2.3", "255.255.255.255", kMaskMessage},
      {"10.1.2.3", "255.255.255.254", kMaskMessage},
      {"10.1.2.3", "255.0.255.0", kMaskMessage},
      {"10.1.2.3", "ffff::", kMaskMessage},
      {"bad", "bad", kMaskMessage},
      {"10.1.2.0", "255.255.255.0", kAddressMessage},
      {"10.1.2.255", "255.255.255.0", kAddressMessage},
      {"10.1.2", "255.255.255.0", kAddressMessage},
      {"fd00::17", "255.255.255.0", kAddressMessage},
      {"", "255.255.255.0", kAddressMessage},
  };
  startNode();
  // A refusal keeps the dialog open, so one dialog takes all the rows, and the static mode chosen
  // once holds for each of them.
  CRemoteSettingsDialog dialog(nullptr);
  dialog.setNodeInfo(&model, remoteRoot());
  Seen question;
  node_dialog_test::runDialog(dialog, [&] {
    click(dialog, "m_btn_static_default");
    // No answer is armed in this loop; a question raised here would be rejected by runDialog's
    // guard, which records a failure.
    for (const auto& c : refused) {
      type(dialog, c.address, c.netmask);
      click(dialog, "m_Btn_OK");
      EXPECT_EQ(widget<QLabel>(dialog, "msg_label")->text(), c.message) << c.address << " " << c.netmask;
      EXPECT_TRUE(dialog.isVisible()) << c.address << " " << c.netmask;
    }
    EXPECT_TRUE(payloadsOf(kIpConfig).empty());
    EXPECT_EQ(question.boxes, 0);
    // The narrowest mask that leaves two hosts.
    type(dialog, "10.1.2.6", "255.255.255.252");
    answerNextBox(&dialog, question, "m_Btn_OK");
    click(dialog, "m_Btn_OK");
  });
  EXPECT_EQ(question.boxes, 1);
  EXPECT_TRUE(dialog.changed());
  // Exactly one request for the whole run: the twelve refusals sent none, and the accepted setting
  // was sent once.
  ASSERT_EQ(payloadsOf(kIpConfig).size(), 1u);
  EXPECT_EQ(element(payloadsOf(kIpConfig)[0], "IPConfig/address"), "10.1.2.6");
}

TEST_F(RemoteSettingsDialogTest, DhcpKeepsTheAddressCheckOnly) {
  startNode();
  setNodeInfoText("IP Mode", "DHCP");
  CRemoteSettingsDialog dialog(nullptr);
  dialog.setNodeInfo(&model, remoteRoot());
  Seen question;
  node_dialog_test::runDialog(dialog, [&] {
    type(dialog, "10.1.2.3", "not a mask");
    click(dialog, "m_Btn_OK");
    EXPECT_EQ(widget<QLabel>(dialog, "msg_label")->text(), kMaskMessage);
    type(dialog, "10.1.2.0", "255.255.255.255");
    answerNextBox(&dialog, question, "m_Btn_OK");
    click(dialog, "m_Btn_OK");
  });
  ASSERT_EQ(payloadsOf(kIpConfig).size(), 1u);
  EXPECT_EQ(element(payloadsOf(kIpConfig)[0], "IPConfig/mode"), "4352");
  EXPECT_EQ(element(payloadsOf(kIpConfig)[0], "IPConfig/netmask"), "255.255.255.255");
}

// Nothing to send closes at once: the node's texts in other letters, a
// declined question, a node without "Node Info" left as it was.
TEST_F(RemoteSettingsDialogTest, UnchangedOrDeclinedSettingsSendNothing) {
  startNode();
  // The tree's texts are in capitals and the dialogs below get small letters, so a plain text
  // comparison would see a change where there is none.
  setNodeInfoText("IP Mode", "DHCP");
  setNodeInfoText("IP Address", "FD00::1A");
  setNodeInfoText("Net Mask", "FFFF:FFFF::");
  {
    CRemoteSettingsDialog dialog(nullptr);
    dialog.setNodeInfo(&model, remoteRoot());
    Seen none;
    node_dialog_test::runDialog(dialog, [&] {
      type(dialog, "fd00::1a", "ffff:ffff::");
      // Armed although no box is expected: a question would be counted and declined. The waiting
      // timer belongs to the dialog and goes with it at the end of the block.
      answerNextBox(&dialog, none, "m_Btn_Cancel");
      click(dialog, "m_Btn_OK");
    });
    EXPECT_EQ(none.boxes, 0);
    EXPECT_FALSE(dialog.isVisible());
  }
  {
    CRemoteSettingsDialog dialog(nullptr);
    dialog.setNodeInfo(&model, remoteRoot());
    Seen question;
    node_dialog_test::runDialog(dialog, [&] {
      // Differs from the node's FD00::1A in its last digit, which is enough to raise the question.
      type(dialog, "fd00::1b", "ffff:ffff::");
      answerNextBox(&dialog, question, "m_Btn_Cancel");
      click(dialog, "m_Btn_OK");
    });
    EXPECT_EQ(question.boxes, 1);
    // Declining closes the dialog too; it does not return the user to the fields.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.changed());
  }
  {
    // An item whose tree has no "Node Info".
    auto lone = std::make_shared<exq::InfoItem>(exq::item_type::kInfo);
    CRemoteSettingsDialog dialog(nullptr);
    dialog.setNodeInfo(&model, lone);
    // Without "Node Info" the fields fall back to zeros, static mode and IPv4.
    EXPECT_EQ(edit(dialog, "opNodeAddress")->text(), "0.0.0.0");
    EXPECT_EQ(edit(dialog, "opNodeNetmask")->text(), "0.0.0.0");
    EXPECT_EQ(widget<QComboBox>(dialog, "cmb_Mode")->currentText(), "Static");
    EXPECT_EQ(widget<QComboBox>(dialog, "cmb_Version")->currentText(), "IPv4");
    node_dialog_test::runDialog(dialog, [&] { click(dialog, "m_Btn_OK"); });
    EXPECT_FALSE(dialog.isVisible());
  }
  // Covers all three blocks, as they share the one node.
  EXPECT_TRUE(payloadsOf(kIpConfig).empty());
}

TEST_F(RemoteSettingsDialogTest, ARefusedSettingIsReportedAndNotChanged) {
  // These options make the node answer the setting with 5, the number the error box shows.
  startNode({"--answer-settings", "5"});
  CRemoteSettingsDialog dialog(nullptr);
  dialog.setNodeInfo(&model, remoteRoot());
  Seen question, error;
  node_dialog_test::runDialog(dialog, [&] {
    click(dialog, "m_btn_static_default");
    // The second answer is armed only just before the first click. Armed together, both timers
    // would take the question, as each accepts any modal box other than the dialog.
    answerNextBox(&dialog, question, "m_Btn_OK", [&] { answerNextBox(&dialog, error, "m_Btn_OK"); });
    click(dialog, "m_Btn_OK");
  });
  EXPECT_EQ(question.boxes, 1);
  EXPECT_EQ(error.title, "Error Information");
  // 5 is a code of neither library: its number.
  EXPECT_EQ(error.text, "Net Node IP Settings Failed.  [5]    ");
  // A refused setting still ends the dialog; changed() is what tells the caller that nothing took
  // effect.
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog.changed());
  // The request did reach the node, and it was not repeated after the refusal.
  EXPECT_EQ(payloadsOf(kIpConfig).size(), 1u);
}

}  // namespace
