// exq-dump [--sim-as-hw]: starts the device library as the explorer does
// at start (the demo system in forced simulation, then the local system in
// the user's mode) and prints the result, both trees and the system
// versions. The records of the main program's channel go to the standard
// error, as "log: <message>".
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "exq/system_model.h"
#include "uni/log.h"

namespace {

constexpr const char* kUsage = "usage: exq-dump [--sim-as-hw]\n";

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
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--sim-as-hw") {
      simulateHardware = true;
    } else if (argument == "--help" || argument == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "exq-dump: unknown option '" << argument << "'\n" << kUsage;
      return 2;
    }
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
  }
  std::cout.flush();
  uni::log::removeForwarderSink(sink);
  return status;
}
