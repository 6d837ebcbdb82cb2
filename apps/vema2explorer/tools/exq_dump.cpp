// exq-dump [--sim-as-hw] [--no-emulated-times] [--report <file> [--detailed]]
//          [--node <address>:<port>] [--demo-file <file>] [--add-board <model> --slot <n>]:
// starts the device library as the explorer does at start (the demo system
// in forced simulation, then the local system in the user's mode) and
// prints the result, both trees and the system versions;
// --no-emulated-times runs simulated boards without the emulated bus and
// settling times, as the explorer's "--sim-timing none". --demo-file loads
// the demo file and --add-board adds one board of the board listing, named
// by its display name, to slot n of the first demo enclosure, as the demo
// system editor does. --report writes the local system's report to the file
// ("report <code>"); --node selects that networked node, fills its record
// from what the node says about itself, builds the remote branch and prints
// it ("remote <code>" and the tree). The records of the main program's
// channel go to the standard error, as "log: <message>".
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "exq/korva_node.h"
#include "exq/system_model.h"
#include "korvanet_api/client_node.h"
#include "uni/log_forwarder.h"
#include "xpugi/serialize.h"

namespace {

constexpr const char* kUsage =
    "usage: exq-dump [--sim-as-hw] [--no-emulated-times] [--report <file> [--detailed]]\n"
    "                [--node <address>:<port>] [--demo-file <file>] [--add-board <model> --slot <n>]\n";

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

struct DemoEdits {
  std::string demoFile;
  std::string boardModel;
  std::string slotText;
};

// The board model's picker, the first demo enclosure's slot, and the board
// added there: false (with the reason on the standard error) when one of
// them is missing or the board does not fit.
bool addBoard(exq::SystemModel& model, const std::string& boardModel, std::int32_t slot) {
  model.getModelListing(exq::item_type::kSlot);
  const exq::ModelPickerList& pickers = model.getPickerEntries();
  const exq::ModelPickerItem* picker = nullptr;
  for (std::int64_t i = 0; i < pickers.size() && !picker; ++i)
    if (pickers.at(i)->name() == boardModel) picker = pickers.at(i);
  if (!picker || !picker->description()) {
    std::cerr << "exq-dump: no board model '" << boardModel << "' in the board listing\n";
    return false;
  }
  std::shared_ptr<exq::EnclosureItem> enclosure;
  for (const exq::SystemTreeItemPtr& child : model.getDemoRootItem()->getChildren())
    if ((enclosure = std::dynamic_pointer_cast<exq::EnclosureItem>(child))) break;
  const exq::SystemTreeItemPtr slotItem = enclosure ? enclosure->findSlot(slot) : nullptr;
  if (!slotItem) {
    std::cerr << "exq-dump: the demo system has no enclosure with slot " << slot << "\n";
    return false;
  }
  exq::SystemTreeItemPtr made;
  model.addSimulatedBoard(made, slotItem, boardModel, xpugi::documentToString(*picker->description(), false));
  std::cout << "add-board " << boardModel << " slot " << slot << (made ? " added" : " refused") << '\n';
  return made != nullptr;
}

// 0, or 1 when an edit failed.
int editDemoSystem(exq::SystemModel& model, const DemoEdits& edits) {
  int status = 0;
  if (!edits.demoFile.empty()) {
    const std::int32_t result = model.loadDemoConfiguration(edits.demoFile);
    std::cout << "demo-file " << result << '\n';
    if (result != 0) status = 1;
  }
  if (!edits.boardModel.empty() && !addBoard(model, edits.boardModel, std::stoi(edits.slotText))) status = 1;
  return status;
}

bool isSlotNumber(const std::string& text) {
  return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

int usageError(const std::string& message) {
  std::cerr << "exq-dump: " << message << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool simulateHardware = false;
  bool emulatedTimes = true;
  DemoEdits edits;
  std::string reportFile;
  bool detailed = false;
  bool withNode = false;
  NodeAddress nodeAddress;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    std::string* value = argument == "--demo-file"   ? &edits.demoFile
                         : argument == "--add-board" ? &edits.boardModel
                         : argument == "--slot"      ? &edits.slotText
                                                     : nullptr;
    if (value) {
      if (i + 1 == argc || std::string(argv[i + 1]).empty())
        return usageError("option '" + argument + "' needs a value");
      *value = argv[++i];
    } else if (argument == "--sim-as-hw") {
      simulateHardware = true;
    } else if (argument == "--no-emulated-times") {
      emulatedTimes = false;
    } else if (argument == "--report" || argument == "--node") {
      if (i + 1 == argc) {
        std::cerr << "exq-dump: " << argument << " needs a value\n" << kUsage;
        return 2;
      }
      const std::string text = argv[++i];
      if (argument == "--report") {
        reportFile = text;
      } else if (!parseNodeAddress(text, nodeAddress)) {
        std::cerr << "exq-dump: '" << text << "' is no <address>:<port>\n" << kUsage;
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
  if (edits.boardModel.empty() != edits.slotText.empty())
    return usageError("options '--add-board' and '--slot' go together");
  if (!edits.slotText.empty() && !isSlotNumber(edits.slotText))
    return usageError("slot '" + edits.slotText + "' is no slot number");
  if (detailed && reportFile.empty()) {
    std::cerr << "exq-dump: --detailed needs --report\n" << kUsage;
    return 2;
  }
  uni::log::prepareLogging();
  const auto sink = uni::log::addForwarderSink(std::make_shared<MainLogPrinter>());
  int status = 0;
  {
    exq::SystemModel model(false);
    model.setEmulatedTimes(emulatedTimes);
    const std::int32_t result = model.initLocalSystem(simulateHardware);
    std::cout << "result " << result << '\n';
    const int edited = result == 0 ? editDemoSystem(model, edits) : 0;
    printTree(model, exq::BRANCH_SIMULATION);
    printTree(model, exq::BRANCH_SYSTEM);
    std::vector<exq::SystemVersionEntry> versions;
    model.getVersionList(versions);
    for (const exq::SystemVersionEntry& entry : versions)
      std::cout << "version\t" << entry.fileName << '\t' << entry.description << '\t' << entry.version << '\t'
                << entry.comment << '\n';
    status = result == 0 ? edited : 1;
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
