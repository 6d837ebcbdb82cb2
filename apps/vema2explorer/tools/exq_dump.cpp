// exq-dump [--sim-as-hw] [--demo-file <file>] [--add-board <model> --slot
// <n>]: starts the device library as the explorer does at start (the demo
// system in forced simulation, then the local system in the user's mode),
// then loads the demo file and adds one board of the board listing, named
// by its display name, to slot n of the first demo enclosure, as the demo
// system editor does; prints the result, both trees and the system
// versions. The records of the main program's channel go to the standard
// error, as "log: <message>".
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "exq/system_model.h"
#include "uni/log.h"
#include "xpugi/serialize.h"

namespace {

constexpr const char* kUsage = "usage: exq-dump [--sim-as-hw] [--demo-file <file>] [--add-board <model> --slot <n>]\n";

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
  DemoEdits edits;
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
  uni::log::prepareLogging();
  const auto sink = uni::log::addForwarderSink(std::make_shared<MainLogPrinter>());
  int status = 0;
  {
    exq::SystemModel model(false);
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
  }
  std::cout.flush();
  uni::log::removeForwarderSink(sink);
  return status;
}
