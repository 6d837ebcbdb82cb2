// The start-up cost of the template files: KorvaTEDSParserMgr::Init over the
// shipped files of the listing archive built beside the library, against
// VeMaDriverInit of the assembled library (loaded as hosts link it) with one
// simulated 4130 LV board, which runs the same Init among its steps. The
// goal: Init costs at most a quarter of the rest of the start
// (BM_DriverInitOneBoard - BM_TemplateFilesInit).
//
// A host has the library's worker thread alive beside its calls; the Init
// runs with a second thread alive as well.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "ArchiveEntry.h"
#include "KorvaTEDSParserMgr.h"
#include "simulated_4130_lv.h"
#include "vmpxi_api.h"

namespace {

namespace fs = std::filesystem;

// A thread that waits until the benchmark ends.
class IdleThread {
 public:
  IdleThread()
      : thread_([this] {
          std::unique_lock lock(mutex_);
          wake_.wait(lock, [this] { return done_; });
        }) {}
  ~IdleThread() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// As the start does it: the archive opened once for the four files.
void BM_TemplateFilesInit(benchmark::State& state) {
  const std::string archive = (fs::path(KORVA_LIBRARY_FOLDER) / "VmKorva.lst").string();
  IdleThread beside;
  for (auto _ : state) {
    state.PauseTiming();
    KorvaTEDSParserMgr::createInstance();
    state.ResumeTiming();
    korva_archive::OpenedArchive opened(archive);
    KorvaTEDSParserMgr::getInstance().Init([&opened](const std::string& name, std::string& text) {
      return opened.read("TDL/" + name, korva_archive::EntryMatch::Exact, text) == korva_archive::ArchiveRead::Read ? 0
                                                                                                                    : 1;
    });
    state.PauseTiming();
    const bool loaded = teds::findTemplateEntry(KorvaTEDSParserMgr::getInstance().parser(), 0, 30) != nullptr;
    KorvaTEDSParserMgr::releaseInstance();
    if (!loaded) {
      state.SkipWithError("the shipped template files hold no template 30");
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TemplateFilesInit)->Unit(benchmark::kMillisecond);

// One setting through the string export, which takes writable texts.
bool setSetting(std::string target, std::string item, std::string value) {
  return VeMaSetParamStruct_str(target.data(), item.data(), value.data()) == 0;
}

void BM_DriverInitOneBoard(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / ("korva_template_bench_" + std::to_string(::getpid()));
  const fs::path data = root / "PublicDocuments" / "Velmaris" / "Korva";
  fs::create_directories(data);
  std::ofstream(data / "vmpxi_api_config.xml", std::ios::binary) << korva_test::simulated4130LvConfiguration(1);
  ::setenv("KORVA_PLAT_ROOT", root.c_str(), 1);
  for (auto _ : state) {
    state.PauseTiming();
    // The bus pacing and settle waits are emulated hardware time, not the
    // library's work.
    const bool set = setSetting("driver/api/config/i2c_sim", "limit_speed", "false") &&
                     setSetting("driver/api/config/sleeps", "skip", "true");
    state.ResumeTiming();
    std::int32_t found = 0;
    const bool started = set && VeMaDriverInit(&found) == 0 && found == -1;
    state.PauseTiming();
    VeMaDriverDeInit();
    if (!started) {
      state.SkipWithError("the start did not bring up the board");
      break;
    }
    state.ResumeTiming();
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_DriverInitOneBoard)->Unit(benchmark::kMillisecond);

}  // namespace
