// A board's property text ("boardproperties", the document without its
// check definitions) as the explorer reads it for every board of its tree:
// through the export on a started simulated 4130 LV, against the way that
// copied the board's whole document first, run here on the same document
// (its file, as the library writes it), and the print straight from that
// document.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

#include "bench_library.h"
#include "xpugi/serialize.h"
#include "xpugi/serialize_without.h"

namespace {

constexpr std::size_t kCapacity = 1 << 20;

korva_bench::BenchLibrary& library() {
  static korva_bench::BenchLibrary started("korva_board_properties_bench", 1, KORVA_API_LIBRARY);
  return started;
}

// The board's whole property document, read back from its file.
const pugi::xml_document& boardDocument() {
  static const pugi::xml_document* document = [] {
    library().boardText(0, "boardpropertiesfile", 64, "bench_props");
    auto* loaded = new pugi::xml_document;
    const std::filesystem::path file = library().dataFolder() / "LogFiles" / "bench_props.xml";
    if (!loaded->load_file(file.c_str(), pugi::parse_full)) throw std::runtime_error("no property file");
    return loaded;
  }();
  return *document;
}

void BM_BoardPropertiesCopiedFirst(benchmark::State& state) {
  const pugi::xml_document& document = boardDocument();
  std::size_t bytes = 0;
  for (auto _ : state) {
    pugi::xml_document copy;
    copy.reset(document);
    pugi::xml_node top = copy.document_element();
    top.remove_child(top.child("Variable"));
    std::string text = xpugi::documentToString(copy, false);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BoardPropertiesCopiedFirst)->Unit(benchmark::kMicrosecond);

void BM_BoardPropertiesPrintedWithout(benchmark::State& state) {
  const pugi::xml_document& document = boardDocument();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = xpugi::documentToStringWithout(document, document.document_element().child("Variable"));
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BoardPropertiesPrintedWithout)->Unit(benchmark::kMicrosecond);

void BM_BoardPropertiesThroughTheExport(benchmark::State& state) {
  boardDocument();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = library().boardText(0, "boardproperties", kCapacity);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BoardPropertiesThroughTheExport)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
