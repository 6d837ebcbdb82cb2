// exq-dump [--sim-as-hw] [--report <file> [--detailed]] [--node <address>:<port>]:
// starts the device library as the explorer does at start (the demo system
// in forced simulation, then the local system in the user's mode) and
// prints the result, both trees and the system versions. --report writes
// the local system's report to the file ("report <code>"); --node selects
// that networked node, fills its record from what the node says about
// itself, builds the remote branch and prints it ("remote <code>" and the
// tree). The records of the main program's channel go to the standard
// error, as "log: <message>".
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "exq/korva_node.h"
#include "exq/system_model.h"
#include "korvanet_api/client_node.h"
#include "uni/log.h"

namespace {

constexpr const char* kUsage =
    "usage: exq-dump [--sim-as-hw] [--report <file> [--detailed]] [--node <address>:<port>]\n";

struct NodeAddress {
  std::string address;
  int port = 0;
};

// "<address>:<port>", the port a decimal number from 1 to 65535.
bool parseNodeAddress(const std::string& text, NodeAddress& node) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string port = text.substr(colon + 1);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  node.port = std::stoi(port);
  node.address = text.substr(0, colon);
  return node.port >= 1 && node.port <= 65535;
}

// The node selected as the main window selects it, its record filled as
// the window's event thread fills one from the client's node.
// The selection's code; the build's goes to `built`.
std::int32_t buildNodeBranch(exq::SystemModel& model, const NodeAddress& address, exq::KORVANode& record,
                             std::int32_t& built) {
  auto node = std::make_shared<korvanet_api::KORVANetClientNode>(1, address.address, address.port);
  const std::int32_t selected = model.selectNode(node, &record, 1);
  record.nodeId = 1;
  record.simulation = node->isSimulated() != 0;
  record.occupied = node->getState() == korvanet_api::KORVANetClientNode::Occupied;
  record.syncState = static_cast<std::int32_t>(node->getSyncState());
  record.name = node->getName();
  record.ipAddress = node->isConnected() ? node->getIpAddress() : address.address;
  record.netMask = node->getNetMask();
  record.serverVersion = node->getServerVersion();
  record.firmwareVersion = node->getFirmwareVersion();
  record.macAddress = node->getHwAddress();
  // A node that did not connect has no working connection: 0.
  record.connectionState = node->isConnected() ? node->getState() : 0;
  record.enclosures.resize(static_cast<std::size_t>(std::max(node->getNrEnclosures(), 0)));
  built = model.buildRemoteTree(&record);
  return selected;
}

class MainLogPrinter : public uni::log::UniLogReceiver {
 public:
  void receive(const uni::log::UniLogRecord& record) override {
    if (record.channel() == "VEMA2EXPLORER") std::cerr << "log: " << record.message() << "\n";
  }
};

std::string joined(const std::vector<std::string>& texts) {
  std::string line;
  for (std::size_t i = 0; i < texts.size(); ++i) line += (i ? " | " : "") + texts[i];
  return line;
}

// Depth, type, name, texts, state: one line per item, tab-separated.
void printItem(const exq::SystemTreeItem& item, int depth) {
  std::cout << depth << '\t' << item.getType() << '\t' << item.name() << '\t' << joined(item.getTexts()) << '\t'
            << item.getState() << '\n';
  for (const exq::SystemTreeItemPtr& child : item.getChildren()) printItem(*child, depth + 1);
}

void printTree(exq::SystemModel& model, std::int32_t branch) {
  const exq::SystemTreeItemPtr root = model.getRootItem(branch);
  auto& rows = static_cast<exq::RootItem&>(*root).getReportRows();
  std::cout << "tree " << root->name() << " boards " << model.getBoardCount(branch) << " report rows " << rows.size()
            << '\n';
  printItem(*root, 0);
}

}  // namespace

int main(int argc, char** argv) {
  bool simulateHardware = false;
  std::string reportFile;
  bool detailed = false;
  bool withNode = false;
  NodeAddress nodeAddress;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--sim-as-hw") {
      simulateHardware = true;
    } else if (argument == "--report" || argument == "--node") {
      if (i + 1 == argc) {
        std::cerr << "exq-dump: " << argument << " needs a value\n" << kUsage;
        return 2;
      }
      const std::string value = argv[++i];
      if (argument == "--report") {
        reportFile = value;
      } else if (!parseNodeAddress(value, nodeAddress)) {
        std::cerr << "exq-dump: '" << value << "' is no <address>:<port>\n" << kUsage;
        return 2;
      } else {
        withNode = true;
      }
    } else if (argument == "--detailed") {
      detailed = true;
    } else if (argument == "--help" || argument == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "exq-dump: unknown option '" << argument << "'\n" << kUsage;
      return 2;
    }
  }
  if (detailed && reportFile.empty()) {
    std::cerr << "exq-dump: --detailed needs --report\n" << kUsage;
    return 2;
  }
  uni::log::prepareLogging();
  const auto sink = uni::log::addForwarderSink(std::make_shared<MainLogPrinter>());
  int status = 0;
  {
    exq::SystemModel model(false);
    const std::int32_t result = model.initLocalSystem(simulateHardware);
    std::cout << "result " << result << '\n';
    printTree(model, exq::BRANCH_SIMULATION);
    printTree(model, exq::BRANCH_SYSTEM);
    std::vector<exq::SystemVersionEntry> versions;
    model.getVersionList(versions);
    for (const exq::SystemVersionEntry& entry : versions)
      std::cout << "version\t" << entry.fileName << '\t' << entry.description << '\t' << entry.version << '\t'
                << entry.comment << '\n';
    status = result == 0 ? 0 : 1;
    if (!reportFile.empty()) {
      exq::IfSystemModel& asTheWindowSeesIt = model;
      const std::int32_t report = asTheWindowSeesIt.saveSystemReport(reportFile, exq::BRANCH_SYSTEM, detailed);
      std::cout << "report " << report << '\n';
      if (report != 0) status = 1;
    }
    if (withNode) {
      exq::KORVANode record;
      std::int32_t remote = 0;
      const std::int32_t selected = buildNodeBranch(model, nodeAddress, record, remote);
      std::cout << "select " << selected << "\nremote " << remote << '\n';
      printTree(model, exq::BRANCH_REMOTE);
      if (selected != 0 || remote != 0) status = 1;
    }
  }
  std::cout.flush();
  uni::log::removeForwarderSink(sink);
  return status;
}
