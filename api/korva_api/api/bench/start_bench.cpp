// The start of the assembled library with sixteen simulated 4130 LV
// boards: VeMaDriverInit identifies, merges, describes and models every
// board from the listings the build placed beside the library. Beside it
// the floor it is judged against: pugixml parsing the documents the start
// reads: the board and enclosure listings, the configuration, and every
// board's merged description and property document (the ones it writes
// into SystemXML as it reads them).
//
// The library is linked as hosts load it (the shared object with its
// listings beside it), in a fresh platform root of its own. The stop after
// each start is not timed.
//
// With the settings at their defaults the start also spends emulated
// hardware time: the simulated I2C master paces every byte it moves
// (120 us per chip on the bus, "i2c_sim/limit_speed") and the bring-up
// waits its settle times ("sleeps/skip"). Neither can be switched off
// before VeMaDriverInit, so at the defaults the wall time of this start is
// mostly that time, not the work of reading the documents.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "simulated_4130_lv.h"
#include "vmpxi_api.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBoards = 16;

std::string configurationText() { return korva_test::simulated4130LvConfiguration(kBoards); }

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A platform root of its own with the configuration in its data folder.
class StartRoot {
 public:
  StartRoot() : root_(fs::temp_directory_path() / ("korva_start_bench_" + std::to_string(::getpid()))) {
    fs::create_directories(dataFolder());
    std::ofstream(dataFolder() / "vmpxi_api_config.xml", std::ios::binary) << configurationText();
    ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);
  }
  ~StartRoot() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  StartRoot(const StartRoot&) = delete;
  StartRoot& operator=(const StartRoot&) = delete;
  fs::path dataFolder() const { return root_ / "PublicDocuments" / "Velmaris" / "Korva"; }

 private:
  fs::path root_;
};

bool startSixteen() {
  int32_t boards = 0;
  return VeMaDriverInit(&boards) == 0 && boards == -kBoards;
}

void BM_ParseTheDocumentsTheStartReads(benchmark::State& state) {
  StartRoot root;
  if (!startSixteen()) {
    state.SkipWithError("the start did not bring up the sixteen boards");
    return;
  }
  VeMaDriverDeInit();
  const fs::path folder = fs::path(KORVA_LIBRARY_FOLDER);
  std::vector<std::string> texts = {fileText(folder / "BoardListing.xml"), fileText(folder / "EnclosureListing.xml"),
                                    configurationText()};
  for (int i = 0; i < kBoards; ++i) {
    const fs::path systemXml = root.dataFolder() / "SystemXML";
    texts.push_back(fileText(systemXml / ("Board" + std::to_string(i) + "_MergeResult.XML")));
    texts.push_back(fileText(systemXml / ("Board" + std::to_string(i) + "_Properties.XML")));
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      pugi::xml_document document;
      benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
      bytes += text.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ParseTheDocumentsTheStartReads)->Unit(benchmark::kMillisecond);

void BM_DriverInitSixteen4130Lv(benchmark::State& state) {
  StartRoot root;
  for (auto _ : state) {
    const bool started = startSixteen();
    state.PauseTiming();
    VeMaDriverDeInit();
    if (!started) {
      state.SkipWithError("the start did not bring up the sixteen boards");
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DriverInitSixteen4130Lv)->Unit(benchmark::kMillisecond);

}  // namespace
