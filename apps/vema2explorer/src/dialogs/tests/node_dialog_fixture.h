// The node dialogs' tests: the system model with the loopback test node
// selected as the node list selects it (connected, its remote tree built),
// the node's record of requests, and answers to the question and error
// boxes a dialog opens inside its own modal run.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "exq/korva_node.h"
#include "exq/system_model.h"
#include "gui_test_support.h"
#include "korvanet_api/client_node.h"
#include "test_node/test_node_process.h"

// Failures show texts, not their code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace node_dialog_test {

class LoopbackNodeTest : public ::testing::Test {
 protected:
  // `apiVersion`: what the node record says of the node's device API.
  void startNode(std::vector<std::string> options = {}, const std::string& apiVersion = "4.2.0") {
    testNode = std::make_unique<korvanet_api_test::TestNode>(std::move(options));
    ASSERT_NE(testNode->port(), 0);
    korvanet_api::KORVANetClientNode probe(7, "127.0.0.1", testNode->port());
    ASSERT_EQ(probe.connect(), 0);
    record.name = probe.getName();
    record.ipAddress = probe.getIpAddress();
    record.netMask = probe.getNetMask();
    record.connectionState = probe.getState();
    record.serverVersion = probe.getServerVersion();
    record.apiVersion = apiVersion;
    record.nodeId = 7;
    probe.disconnect();
    node = std::make_shared<korvanet_api::KORVANetClientNode>(7, "127.0.0.1", testNode->port());
    ASSERT_EQ(model.selectNode(node, &record, 1), 0);
    ASSERT_EQ(model.buildRemoteTree(&record), 0);
  }

  exq::SystemTreeItemPtr remoteRoot() const { return model.getRootItem(exq::BRANCH_REMOTE); }

  // The payloads of the requests of one command ("0x13bb"), in order.
  std::vector<std::string> payloadsOf(const std::string& command) const {
    std::vector<std::string> payloads;
    for (const std::string& line : testNode->requests())
      if (line.rfind(command + " ", 0) == 0) payloads.push_back(line.substr(command.size() + 1));
    return payloads;
  }

  // One element's text of a request payload ("IPConfig/mode").
  static std::string element(const std::string& payload, const char* path) {
    pugi::xml_document document;
    if (!document.load_string(payload.c_str())) return "<no XML>";
    return document.child("Cmd").first_element_by_path(path).text().get();
  }

  exq::SystemModel model{false};
  std::unique_ptr<korvanet_api_test::TestNode> testNode;
  std::shared_ptr<korvanet_api::KORVANetClientNode> node;
  exq::KORVANode record;
};

// What a message box showed before it was answered.
struct Seen {
  QString title;
  QString text;
  int boxes = 0;
};

// Answers the next modal box that is not `under` with a click on `button`
// (m_Btn_OK answers Yes and closes an error box, m_Btn_Cancel answers No),
// once it is up; gives up after 5 s, so that a box that never comes fails
// the test through `seen` instead of hanging it. `then` runs just before
// the click (to wait for the box that follows).
inline void answerNextBox(QWidget* under, Seen& seen, const char* button, std::function<void()> then = {}) {
  // Goes with the dialog, so that a box never answered cannot reach a
  // later test.
  auto* poll = new QTimer(under);
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, under, &seen, button, then] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr || box == under) {
      if (++*tries > 500) poll->deleteLater();
      return;
    }
    poll->stop();
    poll->deleteLater();
    ++seen.boxes;
    seen.title = box->windowTitle();
    if (auto* label = box->findChild<QLabel*>("m_Text")) seen.text = label->text();
    auto* b = box->findChild<QPushButton*>(button);
    ASSERT_TRUE(b) << button;
    if (then) then();
    QTest::mouseClick(b, Qt::LeftButton);
  });
  poll->start(10);
}

// gui_test::runModal, and a box the test did not expect (a question or an
// error the dialog should not have shown) fails the test and is closed,
// from 8 s on, so that a fault cannot hang the program inside it.
inline int runDialog(QDialog& dialog, const std::function<void()>& act) {
  auto* guard = new QTimer(&dialog);
  QObject::connect(guard, &QTimer::timeout, [&dialog, guard] {
    guard->setInterval(100);
    while (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      if (box == &dialog) break;
      ADD_FAILURE() << "an unanswered box: " << box->windowTitle().toStdString();
      box->reject();
      QApplication::processEvents();
    }
  });
  guard->start(8000);
  return gui_test::runModal(dialog, act);
}

}  // namespace node_dialog_test
