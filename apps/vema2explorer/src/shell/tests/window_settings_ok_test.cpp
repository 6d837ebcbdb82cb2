// The settings dialog's Ok as a user presses it, with the node library's
// own network client: a new network interface or the other simulation
// choice replaces the client, and the GUI thread answers all the while.
// The old client's threads stop off the GUI thread; the new client starts
// once the old one let go of its ports.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "private_network.h"
#include "shell/vx_node_client.h"
#include "stall_probe.h"
#include "window_node_fixture.h"

namespace shell_test {
namespace {

// How long after Ok the GUI thread is watched.
constexpr int kWatchedAfterOkMs = 1500;

class SettingsOkTest : public NodeRoadTest {
 protected:
  void SetUp() override {
    NodeRoadTest::SetUp();
    if (HasFatalFailure()) return;
    // The node library's own client takes the explorer's fixed ports: only
    // a network of this program's own is sure to have them free.
    if (const std::string refusal = korvanet_test::privateNetworkRefusal(); !refusal.empty()) GTEST_SKIP() << refusal;
    window_->setNodeClientFactory([this](const korvanet_api::KORVANetClientParameters& parameters) {
      ++clientsMade_;
      return makeNetworkClient(parameters);
    });
  }
  // The dialog opened from the menu; `change` works on it, then Ok is
  // pressed with the probe watching until well after the dialog went.
  qint64 pressOk(const std::function<void(QWidget&)>& change) {
    StallProbe probe;
    bool pressed = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (pressed || !modal || modal->objectName() != "DialogSettings" || !modal->isVisible()) return;
      pressed = true;
      change(*modal);
      probe.watch();
      QTest::mouseClick(modal->findChild<QPushButton*>("m_btn_ok"), Qt::LeftButton);
    });
    user.start(20);
    window_->form().action_settings->trigger();
    user.stop();
    EXPECT_TRUE(pressed);
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < kWatchedAfterOkMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return probe.stop();
  }
};

TEST_F(SettingsOkTest, OkReplacesTheClientWithoutAStall) {
  window_->showSplashScreen();
  ASSERT_TRUE(waitFor([&] { return window_->isVisible() && clientsMade_ == 1; }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const struct {
    const char* what;
    std::function<void(QWidget&)> change;
  } cases[] = {
      {"network interface",
       [](QWidget& dialog) {
         auto* interfaces = dialog.findChild<QComboBox*>("m_NodeInterface");
         ASSERT_NE(interfaces, nullptr);
         const int off = interfaces->findText("Off");
         ASSERT_GE(off, 0);
         // Another choice than the one in force.
         interfaces->setCurrentIndex(interfaces->currentIndex() == off ? 0 : off);
       }},
      {"simulation overrides hardware",
       [](QWidget& dialog) {
         auto* box = dialog.findChild<QCheckBox*>("m_sim_as_hw");
         ASSERT_NE(box, nullptr);
         box->setChecked(!box->isChecked());
       }},
  };
  int clients = clientsMade_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const qint64 longest = pressOk(c.change);
    EXPECT_LE(longest, kLongestStallMs) << longest << " ms";
    RecordProperty(c.what, static_cast<int>(longest));
    // A new client took the old one's place and started in its ports.
    EXPECT_EQ(clientsMade_, ++clients);
    window_->finishClientSwitch();
    EXPECT_FALSE(logHolds(*window_, "Log server not listening"));
  }
}

// A close that comes while Ok's new start of the local system runs (the
// window taken over by it) waits, and is carried out once the start is
// done; with nothing unsaved it asks nothing.
TEST_F(SettingsOkTest, ACloseDuringTheNewStartClosesAfterIt) {
  window_->showSplashScreen();
  ASSERT_TRUE(waitFor([&] { return window_->isVisible() && clientsMade_ == 1; }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  bool closed = false, shownAfterClose = false;
  std::vector<std::string> questions;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    // Any other modal window is noted and answered as its title bar would.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() != "DialogSettings" && modal->isVisible()) {
      questions.push_back(modal->metaObject()->className());
      modal->close();
    }
    if (closed || window_->isEnabled()) return;
    closed = true;
    window_->close();
    shownAfterClose = window_->isVisible();
  });
  user.start(2);
  pressOk([](QWidget& dialog) {
    auto* box = dialog.findChild<QCheckBox*>("m_sim_as_hw");
    ASSERT_NE(box, nullptr);
    box->setChecked(!box->isChecked());
  });
  user.stop();
  ASSERT_TRUE(closed) << "the start never took the window";
  EXPECT_TRUE(shownAfterClose);
  EXPECT_TRUE(waitFor([&] { return !window_->isVisible(); }, std::chrono::seconds(5)));
  EXPECT_TRUE(questions.empty()) << questions.front();
}

}  // namespace
}  // namespace shell_test
