// The window's thread against the network client's and the GUI thread:
// the client's thread posts node events without pause while the window's
// thread reads the client's nodes, the GUI thread runs the node slots and
// replaces the client (the old one ending on a thread of its own while the
// new one waits for its start), and the window goes while the last client
// still posts and the one before it is still ending. The ThreadSanitizer build sees any access the locks leave open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QListWidget>
#include <QSettings>
#include <chrono>
#include <memory>
#include <thread>

#include "ends_within_patience.h"
#include "korvanet_api/client.h"
#include "scripted_client.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"

namespace {

using korvanet_api::KORVANetClient;
using namespace std::chrono_literals;

// A client that takes its time to end, as the node library's stops its
// threads.
class SlowlyEndingClient : public shell_test::ScriptedClient {
 public:
  ~SlowlyEndingClient() override { std::this_thread::sleep_for(30ms); }
};

TEST(WindowThread, ClientsComeAndGoWhileTheirEventsArrive) {
  QSettings(QSettings::NativeFormat, QSettings::UserScope, "VELMARIS", "VEMA2Explorer").clear();
  VxAppData appData;
  auto window = std::make_unique<VxMainWindow>(appData);
  int clients = 0;
  window->setNodeClientFactory([&clients](const korvanet_api::KORVANetClientParameters&) {
    auto client = std::make_unique<SlowlyEndingClient>();
    shell_test::NodeLook look;
    look.name = "Node " + std::to_string(++clients);
    client->setNode(7, look);
    return client;
  });
  const auto pump = [] {
    const auto end = std::chrono::steady_clock::now() + 100ms;
    while (std::chrono::steady_clock::now() < end) QApplication::processEvents(QEventLoop::AllEvents, 5);
  };
  const auto posting = [&window] {
    static_cast<shell_test::ScriptedClient*>(window->nodeClient())
        ->keepPosting({KORVANetClient::EVENT_ADDED, KORVANetClient::EVENT_SYNC_CHANGED, KORVANetClient::EVENT_REMOVED,
                       KORVANetClient::EVENT_DISCOVERED});
  };
  // The local entry first, as the start makes it (here without a device
  // library: its message waits for a window never shown); then the client.
  window->accessLocalDevices();
  posting();
  window->startEventThread();
  for (int round = 0; round < 4; ++round) {
    pump();
    // The old client goes while its thread still posts and the window's
    // thread may be reading its node.
    window->resetKorvaNetNodes();
    posting();
  }
  pump();
  EXPECT_EQ(clients, 5);
  // The local entry and at most the last client's node, under its name.
  QListWidget* list = window->form().m_nodelist;
  ASSERT_GE(list->count(), 1);
  ASSERT_LE(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "Local System");
  if (list->count() == 2) {
    EXPECT_EQ(list->item(1)->text(), "Node 5");
  }

  // The window goes while the client before the last still ends.
  window->resetKorvaNetNodes();
  posting();
  shell_test::endsWithinPatience("the window's end", [&window] { window.reset(); });
}

}  // namespace
