// What buildInfoTree costs over the ChannelProperties section of a real
// 4130 LV property document, against a plain pugixml walk of the same
// element that copies each element's name and text (the floor of any
// builder that shows them). The document is read once, through the command
// layer and the local node, from the assembled library running two
// simulated 4130 LV boards in a platform root of the benchmark's own; a
// second thread stays alive, as in the explorer.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "exq/info_tree_builder.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/listing_readers.h"
#include "korva_test/bench_threads.h"
#include "korvanet_api/device_api.h"
#include "korvanet_api/local_client_node.h"
#include "simulated_4130_lv.h"
#include "uni/log.h"
#include "xpugi/text.h"

namespace {

namespace fs = std::filesystem;

// The first board's property document, or null when the library did not
// answer it.
std::shared_ptr<pugi::xml_document> readPropertyDocument() {
  const fs::path root = fs::temp_directory_path() / ("exq_info_tree_bench_" + std::to_string(::getpid()));
  const fs::path data = root / "PublicDocuments" / "Velmaris" / "Korva";
  fs::create_directories(data);
  std::ofstream(data / "vmpxi_api_config.xml", std::ios::binary) << korva_test::simulated4130LvConfiguration(2);
  ::setenv("KORVA_PLAT_ROOT", root.c_str(), 1);
  // Without a sink the loader's lines stay off the benchmark's table.
  uni::log::prepareLogging();
  std::string text;
  if (loadDeviceApi(KORVA_DEVICE_LIBRARY) > 0) {
    auto node = std::make_shared<korvanet_api::KORVANetLocalClientNode>(0, 0);
    std::int32_t boards = 0;
    if (node->initDriver(boards) == 0) {
      auto layer = exq::KorvaNodeUtilWrapper::create();
      layer->attachNode(node);
      layer->setAttached(true);
      if (layer->getBoardProperties(0, text) != 0) text.clear();
      node->deInitDriver();
    }
    unloadDeviceApi();
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return exq::parseXmlDocument(text);
}

pugi::xml_node channelProperties() {
  static const std::shared_ptr<pugi::xml_document> document = readPropertyDocument();
  return document ? document->child("Properties").child("ChannelProperties") : pugi::xml_node();
}

std::int64_t countItems(const exq::SystemTreeItem& item) {
  std::int64_t count = 1;
  for (const exq::SystemTreeItemPtr& child : item.getChildren()) count += countItems(*child);
  return count;
}

// The floor: every element below, its name and text copied out.
std::int64_t plainWalk(const pugi::xml_node& element, std::string& name, std::string& text) {
  std::int64_t count = 1;
  name = element.name();
  text = xpugi::getChildText(element);
  benchmark::DoNotOptimize(name.data());
  benchmark::DoNotOptimize(text.data());
  for (const pugi::xml_node& child : element.children())
    if (child.type() == pugi::node_element) count += plainWalk(child, name, text);
  return count;
}

void BM_BuildInfoTree(benchmark::State& state) {
  korva_test::SecondThread second;
  const pugi::xml_node section = channelProperties();
  if (!section) {
    state.SkipWithError("the library gave no ChannelProperties section");
    return;
  }
  std::string name, text;
  const std::int64_t elements = plainWalk(section, name, text);
  auto board = std::make_shared<exq::DeviceItem>();
  std::int64_t items = 0;
  for (auto _ : state) {
    exq::SystemTreeItemPtr item = exq::createInfoItem(5, board, "");
    if (exq::buildInfoTree(item, section) != 0) state.SkipWithError("buildInfoTree failed");
    items = countItems(*item);
    board->removeChild(item);
  }
  // Items made, and the elements read as the floor counts them: most of the
  // section's elements are allowed values, folded into their item's texts.
  state.SetItemsProcessed(state.iterations() * items);
  state.counters["items"] = static_cast<double>(items);
  state.counters["elements_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * elements), benchmark::Counter::kIsRate);
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_BuildInfoTree);

void BM_PlainPugixmlWalk(benchmark::State& state) {
  korva_test::SecondThread second;
  const pugi::xml_node section = channelProperties();
  if (!section) {
    state.SkipWithError("the library gave no ChannelProperties section");
    return;
  }
  std::string name, text;
  std::int64_t elements = 0;
  for (auto _ : state) elements = plainWalk(section, name, text);
  state.SetItemsProcessed(state.iterations() * elements);
  state.counters["items"] = static_cast<double>(elements);
  state.counters["elements_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * elements), benchmark::Counter::kIsRate);
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_PlainPugixmlWalk);

}  // namespace
