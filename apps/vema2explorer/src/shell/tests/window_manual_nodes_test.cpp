// The nodes a user names: the window with the node library's own network
// client and the project's loopback test node at a loopback address of the
// test's own, as a user reaches it through the settings dialog's "Manual
// Configuration" (offered with Shift held); the choice and "Off" as the
// next start reads them back.
#include <unistd.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "korvanet_api/client.h"
#include "private_network.h"
#include "shell/node_list_delegate.h"
#include "shell/vx_node_client.h"
#include "test_node/test_node_process.h"
#include "window_node_fixture.h"

namespace shell_test {
namespace {

// The port the explorer's client asks nodes at.
constexpr int kNodePort = 9237;
// Generous: a node that answers is listed within a round or two of the
// client's asking; a loaded machine may take long, a node never asked is
// never listed.
constexpr std::chrono::seconds kListingPatience{30};

// A loopback address of this test process (127.0.0.2 to 127.0.0.251).
std::string ownLoopbackAddress() { return "127.0.0." + std::to_string(2 + ::getpid() % 250); }

// Every display text of the model, depth first.
void collectTexts(const QAbstractItemModel& model, const QModelIndex& parent, QStringList& texts) {
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex at = model.index(row, 0, parent);
    texts << at.data(Qt::DisplayRole).toString();
    collectTexts(model, at, texts);
  }
}

class ManualNodeTest : public NodeRoadTest {
 protected:
  void SetUp() override {
    NodeRoadTest::SetUp();
    if (HasFatalFailure()) return;
    // The client's and the node's ports are fixed: only a network of this
    // program's own is sure to have them free.
    if (const std::string refusal = korvanet_test::privateNetworkRefusal(); !refusal.empty()) GTEST_SKIP() << refusal;
    useNetworkClient();
  }

  // The node library's client in place of the scripted one.
  void useNetworkClient() {
    window_->setNodeClientFactory([this](const korvanet_api::KORVANetClientParameters& parameters) {
      ++clientsMade_;
      return makeNetworkClient(parameters);
    });
  }

  void startWithClient() {
    const int before = clientsMade_;
    window_->showSplashScreen();
    QApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return window_->isVisible() && clientsMade_ > before; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  // Ended with the settings written as the window's close writes them (the
  // close itself would end every later modal loop of this process at
  // once), then made and started again over the same settings.
  void restart() {
    appData_->saveWindowSettings();
    appData_->saveNetworkSettings();
    window_.reset();
    appData_.reset();
    appData_ = std::make_unique<VxAppData>(interfaceSource());
    appData_->translationManager()->setFolder(KORVA_EXPLORER_TRANSLATIONS);
    appData_->applyLanguage();
    appData_->setSimAsHardware(simAsHardware());
    window_ = std::make_unique<VxMainWindow>(*appData_);
    useNetworkClient();
    startWithClient();
  }

  // Opens the settings dialog, Shift held or not, lets `act` work on it
  // and answers with what `act` pressed.
  void withSettings(bool shift, const std::function<void(QWidget&)>& act) {
    bool acted = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (acted || !modal || modal->objectName() != "DialogSettings" || !modal->isVisible()) return;
      acted = true;
      act(*modal);
    });
    user.start(20);
    if (shift) QTest::keyPress(window_.get(), Qt::Key_Shift, Qt::ShiftModifier);
    window_->form().action_settings->trigger();
    if (shift) QTest::keyRelease(window_.get(), Qt::Key_Shift);
    user.stop();
    EXPECT_TRUE(acted);
  }

  // Picks the item and, for the manual one, types the addresses; then "Ok".
  static std::function<void(QWidget&)> choose(const QString& item, const QString& addresses = {}) {
    return [item, addresses](QWidget& dialog) {
      auto* interfaces = dialog.findChild<QComboBox*>("m_NodeInterface");
      ASSERT_NE(interfaces, nullptr);
      const int row = interfaces->findText(item);
      ASSERT_GE(row, 0) << item.toStdString();
      interfaces->setCurrentIndex(row);
      if (!addresses.isEmpty()) {
        auto* address = dialog.findChild<QLineEdit*>("opNodeAddress");
        ASSERT_TRUE(address->isEnabled());
        address->selectAll();
        QTest::keyClicks(address, addresses);
      }
      QTest::mouseClick(dialog.findChild<QPushButton*>("m_btn_ok"), Qt::LeftButton);
    };
  }

  // What the dialog shows for the setting in force; closed with "Cancel".
  std::pair<QString, QString> shownSetting() {
    std::pair<QString, QString> shown;
    withSettings(false, [&shown](QWidget& dialog) {
      shown = {dialog.findChild<QComboBox*>("m_NodeInterface")->currentText(),
               dialog.findChild<QLineEdit*>("opNodeAddress")->text()};
      QTest::mouseClick(dialog.findChild<QPushButton*>("m_btn_cancel"), Qt::LeftButton);
    });
    return shown;
  }

  // The client does not start while another program holds its log port
  // (TCP 9239), as a second explorer on this computer does.
  std::string clientTrouble() {
    return logHolds(*window_, "Log server not listening") ? " (the client did not start: TCP 9239 is taken)" : "";
  }

  bool nodeListed(std::chrono::milliseconds patience) {
    return waitFor([&] { return list()->count() == 2; }, patience);
  }
};

TEST_F(ManualNodeTest, AnEnteredAddressListsTheNodeItsBoardsAndSurvivesARestart) {
  const std::string address = ownLoopbackAddress();
  korvanet_api_test::TestNode node({"--address", address, "--port", std::to_string(kNodePort)});
  ASSERT_EQ(node.port(), kNodePort) << "the node could not listen at " << address;
  ASSERT_NO_FATAL_FAILURE(startWithClient());
  // The automatic choice broadcasts, and no broadcast reaches loopback.
  EXPECT_FALSE(nodeListed(std::chrono::milliseconds(1500)));

  // An address nobody answers at does not stand in the way.
  const QString typed = QString("10.255.255.1, %1").arg(QString::fromStdString(address));
  withSettings(true, choose("Manual Configuration", typed));
  ASSERT_TRUE(nodeListed(kListingPatience)) << "no node listed after Ok" << clientTrouble();
  QListWidgetItem* entry = list()->item(1);
  // The test node runs simulated boards: "[SIM]" follows.
  EXPECT_EQ(entry->data(NodeListAddress).toString(), QString("IP:\t%1[SIM]").arg(QString::fromStdString(address)));

  // Browsed: the node's tree as it describes itself.
  click(1);
  ASSERT_TRUE(window_->remoteNodeShown());
  QStringList texts;
  collectTexts(*window_->remoteTreeModel(), {}, texts);
  EXPECT_TRUE(texts.contains("Node Name:   TestNode-7")) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.contains(QString("IP Address:   %1").arg(QString::fromStdString(address))))
      << texts.join(" | ").toStdString();
  // Its boards in their slots, under their names.
  for (const QString& text : texts) EXPECT_FALSE(text.startsWith("Orphan")) << texts.join(" | ").toStdString();
  EXPECT_FALSE(texts.filter("KORVA-4312").isEmpty()) << texts.join(" | ").toStdString();
  EXPECT_FALSE(texts.filter("KORVA-5212").isEmpty()) << texts.join(" | ").toStdString();

  // The next start asks the same addresses without a word from the user,
  // and the dialog shows them in force, Shift or not.
  ASSERT_NO_FATAL_FAILURE(restart());
  EXPECT_TRUE(nodeListed(kListingPatience)) << clientTrouble();
  const auto [item, addresses] = shownSetting();
  EXPECT_EQ(item, "Manual Configuration");
  EXPECT_EQ(addresses, typed);
}

// The yes-or-cancel question that opens within a click, answered with
// `button`; its text, breaks a long word may take removed.
class QuestionAnswer {
 public:
  QuestionAnswer(const char* button, QString& told) {
    QObject::connect(&poll_, &QTimer::timeout, [button, &told, this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (answered_ || !modal || modal->objectName() != "DialogDecisionYesNo" || !modal->isVisible()) return;
      answered_ = true;
      told = modal->findChild<QLabel*>("m_Text")->text().remove(QChar(0x200B));
      modal->findChild<QPushButton*>(button)->click();
    });
    poll_.start(20);
  }
  bool answered() const { return answered_; }

 private:
  QTimer poll_;
  bool answered_ = false;
};

// Words that are no IPv4 addresses are named before "Ok" takes effect:
// "Cancel" returns to the dialog with the text as typed; "Yes" keeps only
// the addresses, which are asked and which the next start shows.
TEST_F(ManualNodeTest, WordsThatAreNoAddressesAreNamedBeforeOk) {
  const std::string address = ownLoopbackAddress();
  korvanet_api_test::TestNode node({"--address", address, "--port", std::to_string(kNodePort)});
  ASSERT_EQ(node.port(), kNodePort) << "the node could not listen at " << address;
  ASSERT_NO_FATAL_FAILURE(startWithClient());
  const QString own = QString::fromStdString(address);
  const QString typed = QString("abc 300.1.1.1 %1;255.255.255.255").arg(own);
  withSettings(true, [&](QWidget& dialog) {
    auto* interfaces = dialog.findChild<QComboBox*>("m_NodeInterface");
    interfaces->setCurrentIndex(interfaces->findText("Manual Configuration"));
    auto* field = dialog.findChild<QLineEdit*>("opNodeAddress");
    field->selectAll();
    QTest::keyClicks(field, typed);
    auto* ok = dialog.findChild<QPushButton*>("m_btn_ok");
    QString told;
    {
      QuestionAnswer cancel("m_Btn_Cancel", told);
      QTest::mouseClick(ok, Qt::LeftButton);
      ASSERT_TRUE(cancel.answered()) << "Ok took effect without a word";
    }
    for (const char* word : {"'abc'", "'300.1.1.1'", "'255.255.255.255'"})
      EXPECT_TRUE(told.contains(word)) << word << " in " << told.toStdString();
    EXPECT_TRUE(told.contains("Nodes asked: " + own + ".")) << told.toStdString();
    EXPECT_FALSE(told.contains("'" + own + "'")) << told.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(field->text(), typed);
    {
      QuestionAnswer yes("m_Btn_OK", told);
      QTest::mouseClick(ok, Qt::LeftButton);
      ASSERT_TRUE(yes.answered());
    }
    EXPECT_FALSE(dialog.isVisible());
  });
  ASSERT_TRUE(nodeListed(kListingPatience)) << "no node listed after Ok" << clientTrouble();
  const auto shownNow = shownSetting();
  EXPECT_EQ(shownNow.first.toStdString() + " " + shownNow.second.toStdString(), "Manual Configuration " + address);
  ASSERT_NO_FATAL_FAILURE(restart());
  const auto shownNext = shownSetting();
  EXPECT_EQ(shownNext.first.toStdString() + " " + shownNext.second.toStdString(), "Manual Configuration " + address);
}

TEST_F(ManualNodeTest, OffSurvivesARestart) {
  const std::string address = ownLoopbackAddress();
  korvanet_api_test::TestNode node({"--address", address, "--port", std::to_string(kNodePort)});
  ASSERT_EQ(node.port(), kNodePort) << "the node could not listen at " << address;
  ASSERT_NO_FATAL_FAILURE(startWithClient());
  withSettings(true, choose("Manual Configuration", QString::fromStdString(address)));
  ASSERT_TRUE(nodeListed(kListingPatience)) << clientTrouble();

  withSettings(false, choose("Off"));
  EXPECT_EQ(list()->count(), 1);
  ASSERT_NO_FATAL_FAILURE(restart());
  EXPECT_EQ(shownSetting().first, "Off");
  EXPECT_FALSE(nodeListed(std::chrono::milliseconds(2500))) << "a node was taken with the network off";
}

}  // namespace
}  // namespace shell_test
