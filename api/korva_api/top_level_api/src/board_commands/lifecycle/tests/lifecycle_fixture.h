// The board life cycle over the board manager of the driver model, with
// services that record what the steps ask and answer as each test sets:
// a property document generated from a text, a reader that puts counter
// signal sources and shared channel sections into the model, an open and
// close that only log, scan descriptors of a fixed size, TEDS chains by
// target and a connector block by its answers.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BoardLifecycle.h"
#include "BoardLifecycleServices.h"
#include "PropBoard.h"
#include "board_fixture.h"

namespace korva_test {

// What the document reader would put into the model: two counter signal
// sources and the shared channel sections with constant defaults of every
// kind.
inline void fillSourcesAndSharedSections(Prop::Board& model) {
  model.signalSources.modes["Gate"].properties.getOrCreate("Threshold");
  model.signalSources.modes["Clock"].properties.getOrCreate("ReTrigger");
  Prop::PropertyMap& constants = model.sharedSections.modes["SourceChannel_A_CONST"].properties;
  constants.getOrCreate("Text").attributes.set("Default", Prop::ValueVariant("  -5x"));
  constants.getOrCreate("Wide").attributes.set("Default", Prop::ValueVariant(4294967295u));
  constants.getOrCreate("Real").attributes.set("Default", Prop::ValueVariant(2.9f));
  constants.getOrCreate("None");
  model.sharedSections.modes["FGenProperties"].properties.getOrCreate("Pattern");
  model.sharedSections.modes["Other"].properties.getOrCreate("Ignored").attributes.set("Default",
                                                                                       Prop::ValueVariant("1"));
}

class RecordingServices final : public board_lifecycle::Services {
 public:
  void ensureBoardListing() override { ++listingLoads; }
  std::shared_ptr<const pugi::xml_document> mergeListing(int) override { return nullptr; }
  std::shared_ptr<pugi::xml_document> generatePropertyDocument(int) override {
    ++generated;
    return parseDocument(propertyText.c_str());
  }
  int readPropertyDocument(const pugi::xml_node& root, Prop::Board& model) override {
    readModels.push_back(&model);
    readBoardIndexes.push_back(model.boardIndex());
    if (reader) return reader(root, model);
    model.sections["AcqProp"];
    fillSourcesAndSharedSections(model);
    return readerResult;
  }
  void resetSimulatedBoard(int) override {
    if (!simulator) throw std::runtime_error("Singleton not instantiated");
    ++simulatorResets;
  }
  int openBoard(int board) override {
    log.push_back("open " + std::to_string(board));
    return 0;
  }
  int closeBoard(int board, bool skipReset, bool storeConfiguration) override {
    log.push_back("close " + std::to_string(board) + (skipReset ? " skipping the reset" : ""));
    if (storeConfiguration) ++configurationStores;
    return closeAnswer;
  }
  int resetBoard(int board) override {
    log.push_back("reset " + std::to_string(board));
    return 0;
  }
  int makeScanDescriptor(ScanDescriptorKind kind, int buffer, std::shared_ptr<IfScanDescriptor>& descriptor) override {
    made.emplace_back(kind, buffer);
    descriptor = std::make_shared<FakeScanDescriptor>(scanSize);
    return 0;
  }
  int readTedsChain(int board, int channel, std::string& chain) override {
    auto it = chains.find("BoardId" + std::to_string(board) + "/AI" + std::to_string(channel));
    if (it == chains.end()) return 200001;
    chain = it->second;
    return 0;
  }
  std::shared_ptr<const pugi::xml_document> tedsListing() override {
    return tedsListingText.empty() ? nullptr : parseDocument(tedsListingText.c_str());
  }
  int readMcuData(mcu_access::IfMCUAccess&, std::uint32_t, std::uint8_t*, std::uint32_t) override {
    return ERR_INTERNAL_ERROR;
  }
  bool detectConnectorBlock(xk27r::XK27RAccess&, int ledState) override { return connectorBlock && ledState == 1; }
  std::string connectorBlockDeviceXML(xk27r::XK27RAccess&) override { return connectorBlockXML; }

  // The document and the reader.
  std::string propertyText = "<P><BoardFeatures/></P>";
  int generated = 0;
  int readerResult = 0;
  std::function<int(const pugi::xml_node&, Prop::Board&)> reader;
  std::vector<const Prop::Board*> readModels;
  std::vector<int> readBoardIndexes;
  int listingLoads = 0;
  // The simulator.
  bool simulator = true;
  int simulatorResets = 0;
  // The board commands.
  std::vector<std::string> log;
  int closeAnswer = 0;
  // The closes asked to store the board's configuration.
  int configurationStores = 0;
  // The scan layouts.
  std::vector<std::pair<ScanDescriptorKind, int>> made;
  std::int32_t scanSize = 64;
  // TEDS chains by target, and the TEDS listing.
  std::map<std::string, std::string> chains;
  std::string tedsListingText;
  // The connector block.
  bool connectorBlock = false;
  std::string connectorBlockXML;
};

class LifecycleFixture : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    getBoardMgr().bindRecordAt(0);
  }

  RecordingServices services;
};

}  // namespace korva_test
