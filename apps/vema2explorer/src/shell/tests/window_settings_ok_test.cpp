// The settings dialog's Ok as a user presses it, with the node library's
// own network client: a new network interface or the other simulation
// choice replaces the client. The old client's threads stop off the GUI
// thread, which paints while they are held; the new client starts once the
// old one let go of its ports.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "close_when_taken.h"
#include "private_network.h"
#include "shell/vx_node_client.h"
#include "window_node_fixture.h"
#include "worker_gate.h"

namespace shell_test {
namespace {

// How long after Ok the window is left running.
constexpr int kWatchedAfterOkMs = 1500;

// The node library's client whose end waits at the test's gate first.
class HeldClient : public VxNodeClient {
 public:
  HeldClient(std::unique_ptr<VxNodeClient> client, WorkerGate*& gate) : client_(std::move(client)), gate_(gate) {}
  ~HeldClient() override {
    if (gate_) gate_->hold();
  }
  void attachEventQueue(uni::EventQueue* queue) override { client_->attachEventQueue(queue); }
  void acceptIdentifications(bool accept) override { client_->acceptIdentifications(accept); }
  std::int32_t startClient() override { return client_->startClient(); }
  korvanet_api::KORVANetClientNode* findNode(std::uint32_t id, bool claim) override {
    return client_->findNode(id, claim);
  }
  korvanet_api::KORVANetClientNode* getNode(std::uint32_t id) override { return client_->getNode(id); }
  std::shared_ptr<korvanet_api::KORVANetClientNode> shareNode(std::uint32_t id, bool claim) override {
    return client_->shareNode(id, claim);
  }

 private:
  std::unique_ptr<VxNodeClient> client_;
  WorkerGate*& gate_;
};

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
      return std::make_unique<HeldClient>(makeNetworkClient(parameters), gate_);
    });
  }
  // The dialog opened from the menu; `change` works on it, then Ok is
  // pressed, and the window runs until well after the dialog went. With a
  // gate, the replaced client's end waits at it.
  void pressOk(const std::function<void(QWidget&)>& change, WorkerGate* gate = nullptr) {
    bool pressed = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (pressed || !modal || modal->objectName() != "DialogSettings" || !modal->isVisible()) return;
      pressed = true;
      change(*modal);
      gate_ = gate;
      QTest::mouseClick(modal->findChild<QPushButton*>("m_btn_ok"), Qt::LeftButton);
    });
    user.start(20);
    window_->form().action_settings->trigger();
    user.stop();
    EXPECT_TRUE(pressed);
    QElapsedTimer after;
    after.start();
    // The replaced client's end let go before the switch is joined.
    const auto patience = std::chrono::duration_cast<std::chrono::milliseconds>(2 * WorkerGate::kPatience).count();
    while (after.elapsed() < kWatchedAfterOkMs || (gate && gate->holds().ended == 0 && after.elapsed() < patience))
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    window_->finishClientSwitch();
    gate_ = nullptr;
  }
  WorkerGate* gate_ = nullptr;
};

TEST_F(SettingsOkTest, OkReplacesTheClientOffTheGuiThread) {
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
    WorkerGate gate(window_->form().m_MainStatus);
    pressOk(c.change, &gate);
    expectHeldOnceOffTheGuiThread(gate, "the old client's end");
    // A new client took the old one's place and started in its ports.
    EXPECT_EQ(clientsMade_, ++clients);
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
  });
  user.start(2);
  // The close is asked as the start takes the window.
  CloseWhenTaken closer(*window_, [&] {
    closed = true;
    window_->close();
    shownAfterClose = window_->isVisible();
  });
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
