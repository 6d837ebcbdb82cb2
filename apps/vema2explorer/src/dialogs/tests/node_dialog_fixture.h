// The node dialogs' tests: the system model with the loopback test node
// selected as the node list selects it (connected, its remote tree built),
// the node's record of requests, and the answers to the boxes a dialog
// opens inside its own modal run (modal_box_answers.h).
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "exq/korva_node.h"
#include "exq/system_model.h"
#include "gui_test_support.h"
#include "korvanet_api/client_node.h"
#include "modal_box_answers.h"
#include "test_node/test_node_process.h"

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

using dialog_test::answerNextBox;
using dialog_test::runDialog;
using dialog_test::Seen;

}  // namespace node_dialog_test
