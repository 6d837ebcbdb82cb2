// The start of the assembled library with 1, 16 and 128 simulated 4130 LV
// boards: VeMaDriverInit identifies, merges, describes and models every
// board from the listings the build placed beside the library. Beside it
// the floor it is judged against: pugixml parsing the documents the start
// reads: the board and enclosure listings, the configuration, and every
// board's merged description and property document (the ones it writes
// into SystemXML as it reads them). One row puts the two together: what
// each added board costs a start, and the start of 16 boards over the
// parse of its documents. After the start, what reading every board's
// property document costs a host, beside pugixml's print of them.
//
// The library is linked as hosts load it (the shared object with its
// listings beside it), in a fresh platform root of its own. The stop after
// each start is not timed.
//
// With the settings at their defaults the start also spends emulated
// hardware time: the simulated I2C master paces every byte it moves
// (120 us per chip on the bus, "i2c_sim/limit_speed") and the bring-up
// waits its settle times ("sleeps/skip"). A host switches both off through
// VeMaSetParamStruct_str before the start ("driver/api/config/i2c_sim"
// "limit_speed" false, "driver/api/config/sleeps" "skip" true), and the
// start keeps them; so the library's own work is measured, and the
// emulated start of sixteen boards beside it, one board after another and
// on the worker pool a host asks for (at its default size, and with one
// worker per board as its baseline). The settings go back to their
// defaults with each stop, so they are set again before each start.
//
// Each start row also says what the starts cost the process in processor
// time (every thread, user and system, from getrusage): "cpu_ms" per start
// and "cpu_per_wall", its share of the start's wall time. An emulated
// start spends most of its wall time waiting on the emulated hardware, and
// a waiting start costs the host's processor little.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "korva_test/bench_threads.h"
#include "simulated_4130_lv.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A platform root of its own with the configuration of `boards` boards in
// its data folder.
class StartRoot {
 public:
  explicit StartRoot(int boards)
      : root_(fs::temp_directory_path() / ("korva_start_bench_" + std::to_string(::getpid()))),
        configuration_(korva_test::simulated4130LvConfiguration(boards)) {
    fs::create_directories(dataFolder());
    std::ofstream(dataFolder() / "vmpxi_api_config.xml", std::ios::binary) << configuration_;
    ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);
  }
  ~StartRoot() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  StartRoot(const StartRoot&) = delete;
  StartRoot& operator=(const StartRoot&) = delete;
  fs::path dataFolder() const { return root_ / "PublicDocuments" / "Velmaris" / "Korva"; }
  const std::string& configuration() const { return configuration_; }

 private:
  fs::path root_;
  std::string configuration_;
};

// One setting through the string export, which takes writable texts.
bool setSetting(std::string target, std::string item, std::string value) {
  return VeMaSetParamStruct_str(target.data(), item.data(), value.data()) == 0;
}

// The bus pacing and the settle waits switched off for the next start.
bool emulationOff() {
  return setSetting("driver/api/config/i2c_sim", "limit_speed", "false") &&
         setSetting("driver/api/config/sleeps", "skip", "true");
}

// The processor time of the whole process so far, in seconds.
double processCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool startBoards(int boards) {
  int32_t found = 0;
  return VeMaDriverInit(&found) == 0 && found == -boards;
}

// The texts of the documents a start of `boards` boards in the root read;
// empty when the start failed.
std::vector<std::string> documentsTheStartReads(const StartRoot& root, int boards) {
  const bool started = emulationOff() && startBoards(boards);
  VeMaDriverDeInit();
  if (!started) return {};
  const fs::path folder = fs::path(KORVA_LIBRARY_FOLDER);
  std::vector<std::string> texts = {fileText(folder / "BoardListing.xml"), fileText(folder / "EnclosureListing.xml"),
                                    root.configuration()};
  for (int i = 0; i < boards; ++i) {
    const fs::path systemXml = root.dataFolder() / "SystemXML";
    texts.push_back(fileText(systemXml / ("Board" + std::to_string(i) + "_MergeResult.XML")));
    texts.push_back(fileText(systemXml / ("Board" + std::to_string(i) + "_Properties.XML")));
  }
  return texts;
}

// Parses every text once; the bytes parsed.
std::size_t parseAll(const std::vector<std::string>& texts) {
  std::size_t bytes = 0;
  for (const std::string& text : texts) {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
    bytes += text.size();
  }
  return bytes;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void BM_ParseTheDocumentsTheStartReads(benchmark::State& state) {
  const int boards = static_cast<int>(state.range(0));
  StartRoot root(boards);
  const std::vector<std::string> texts = documentsTheStartReads(root, boards);
  if (texts.empty()) {
    state.SkipWithError("the start did not bring up the boards");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) bytes += parseAll(texts);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ParseTheDocumentsTheStartReads)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);

// Starts and stops `boards` boards; only the start is timed. The "board"
// counter is the wall time per board.
void runStarts(benchmark::State& state, int boards, bool emulated) {
  StartRoot root(boards);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool set = emulated || emulationOff();
    state.ResumeTiming();
    const double cpuBefore = processCpuSeconds(), wallBefore = wallSeconds();
    const bool started = set && startBoards(boards);
    wall += wallSeconds() - wallBefore;
    cpu += processCpuSeconds() - cpuBefore;
    state.PauseTiming();
    VeMaDriverDeInit();
    if (!started) {
      state.SkipWithError("the start did not bring up the boards");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["board"] =
      benchmark::Counter(boards, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
  state.SetLabel(emulated ? "emulated bus and settle times" : "emulation off");
}

void BM_DriverInit4130Lv(benchmark::State& state) { runStarts(state, static_cast<int>(state.range(0)), false); }
BENCHMARK(BM_DriverInit4130Lv)->Arg(1)->Arg(16)->Arg(128)->UseRealTime()->Unit(benchmark::kMillisecond);

// The wall times of `starts` starts of `boards` boards with the emulation
// off, in milliseconds; empty when one failed.
std::vector<double> startTimes(int boards, int starts) {
  StartRoot root(boards);
  std::vector<double> times;
  for (int i = 0; i < starts; ++i) {
    if (!emulationOff()) return {};
    const double before = wallSeconds();
    const bool started = startBoards(boards);
    times.push_back((wallSeconds() - before) * 1e3);
    VeMaDriverDeInit();
    if (!started) return {};
  }
  return times;
}

// What each board added to a start costs, from five starts each of 16 and
// of 128 boards in one process: "ms_per_added_board" is (median of 128 -
// median of 16) / 112. Beside it the start of 16 boards against its floor:
// "start16_per_parse" is the median start of 16 over the median parse of
// the documents that start reads (five parses).
void BM_DriverInitPerAddedBoard4130Lv(benchmark::State& state) {
  constexpr int kStarts = 5, kFew = 16, kMany = 128;
  double perAdded = 0, perParse = 0;
  for (auto _ : state) {
    const std::vector<double> few = startTimes(kFew, kStarts), many = startTimes(kMany, kStarts);
    StartRoot root(kFew);
    const std::vector<std::string> texts = documentsTheStartReads(root, kFew);
    if (few.empty() || many.empty() || texts.empty()) {
      state.SkipWithError("the start did not bring up the boards");
      return;
    }
    std::vector<double> parses;
    for (int i = 0; i < kStarts; ++i) {
      const double before = wallSeconds();
      parseAll(texts);
      parses.push_back((wallSeconds() - before) * 1e3);
    }
    perAdded = (median(many) - median(few)) / (kMany - kFew);
    perParse = median(few) / median(parses);
    state.counters["start16_ms"] = median(few);
    state.counters["start128_ms"] = median(many);
    state.counters["parse16_ms"] = median(parses);
  }
  state.counters["ms_per_added_board"] = perAdded;
  state.counters["start16_per_parse"] = perParse;
  state.SetLabel("emulation off");
}
BENCHMARK(BM_DriverInitPerAddedBoard4130Lv)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// What a host pays after the start for every board it shows: the board's
// property document read through the string export ("boardproperties",
// as the explorer reads it), against the floor of pugixml printing the
// same documents, parsed from the files the start wrote.
void BM_ReadPropertyDocuments4130Lv(benchmark::State& state) {
  const int boards = static_cast<int>(state.range(0));
  StartRoot root(boards);
  if (!emulationOff() || !startBoards(boards)) {
    VeMaDriverDeInit();
    state.SkipWithError("the start did not bring up the boards");
    return;
  }
  std::vector<char> text(1 << 22);
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (int b = 0; b < boards; ++b) {
      std::string target = "BoardId" + std::to_string(b), item = "boardproperties";
      if (VeMaGetParamStruct_str(target.data(), item.data(), text.data(), static_cast<int32_t>(text.size())) != 0) {
        state.SkipWithError("a property document was not read");
        break;
      }
      bytes += std::strlen(text.data());
    }
  }
  VeMaDriverDeInit();
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ReadPropertyDocuments4130Lv)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_PrintPropertyDocuments4130Lv(benchmark::State& state) {
  const int boards = static_cast<int>(state.range(0));
  StartRoot root(boards);
  const bool started = emulationOff() && startBoards(boards);
  VeMaDriverDeInit();
  if (!started) {
    state.SkipWithError("the start did not bring up the boards");
    return;
  }
  std::vector<pugi::xml_document> documents(static_cast<std::size_t>(boards));
  for (int b = 0; b < boards; ++b) {
    const fs::path file = root.dataFolder() / "SystemXML" / ("Board" + std::to_string(b) + "_Properties.XML");
    if (!documents[static_cast<std::size_t>(b)].load_file(file.c_str())) {
      state.SkipWithError("a property file does not parse");
      return;
    }
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const pugi::xml_document& document : documents) {
      std::ostringstream out;
      document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
      bytes += out.str().size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PrintPropertyDocuments4130Lv)->Arg(128)->Unit(benchmark::kMillisecond);

// The two starts the explorer makes, as it makes them: 128 boards in
// eight 18-slot enclosures of sixteen boards each; before each start the
// simulation mode, the explorer's tuning requests (the thread request only
// when the library's version asks for it, the merge cache not allowed) and
// the emulation off; after it every board opened. The first (the demo
// start) runs in a fresh platform root, the second (the local start) in
// the root the first one left. A second thread lives beside the starts, as
// the explorer's GUI thread does. "demo_ms" and "local_ms" are the two
// starts' wall times, each with its open-all ("demo_open_all_ms",
// "local_open_all_ms": the open-all alone, the bring-up and default
// configuration of every board); the stops are not timed. The first
// iteration of a process also pays for the memory the process touches for
// the first time, as the explorer's demo start does.
std::string explorerConfiguration(int enclosures, int boardsEach) {
  std::string enclosureRows, boardRows;
  for (int e = 0; e < enclosures; ++e)
    enclosureRows += "<ID" + std::to_string(e) + "><KEY EncName='01020480'/></ID" + std::to_string(e) + ">";
  for (int i = 0; i < enclosures * boardsEach; ++i)
    boardRows += "<ID" + std::to_string(i) +
                 "><KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                 "<EncNumber>" +
                 std::to_string(i / boardsEach) + "</EncNumber><SlotNumber>" + std::to_string(2 + i % boardsEach) +
                 "</SlotNumber></ID" + std::to_string(i) + ">";
  return "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
         "<SimulatedEnclosures>" +
         enclosureRows + "</SimulatedEnclosures><SimulatedBoards>" + boardRows +
         "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";
}

// The version gate the explorer applies to its thread request: 2.4 and newer.
bool threadRequestWanted() {
  std::string target = "driver/api", item = "version";
  char text[64] = "";
  if (VeMaGetParamStruct_str(target.data(), item.data(), text, sizeof text) != 0) return false;
  unsigned major = 0, minor = 0;
  return std::sscanf(text, "%u.%u", &major, &minor) == 2 && (major > 2 || (major == 2 && minor >= 4));
}

// The requests the explorer sends before a start, and the start with its
// open-all; false when a step failed. `openAll` gets the open-all's share of
// the wall time.
bool explorerStart(int boards, double& openAll) {
  if (!setSetting("driver/api/config/simulation", "mode", "SIMMODE_FORCE")) return false;
  if (threadRequestWanted()) setSetting("driver/api/config/thread", "Enabled", "true");
  setSetting("driver/api/config/xml", "AllowCachedMergeResult", "false");
  if (!emulationOff() || !startBoards(boards)) return false;
  const double before = wallSeconds();
  const bool opened = VeMaSetParam_i32(0, CMD_OPEN_BOARD_ALL, 0) <= 0;
  openAll += wallSeconds() - before;
  return opened;
}

void explorerStop() {
  VeMaSetParam_i32(0, CMD_CLOSE_BOARD_ALL, 0);
  VeMaDriverDeInit();
}

void BM_ExplorerStarts4130Lv(benchmark::State& state) {
  constexpr int kEnclosures = 8, kBoardsEach = 16, kBoards = kEnclosures * kBoardsEach;
  // Alive beside the starts, as a GUI thread waits for events.
  const korva_test::SecondThread guiThread;
  double demo = 0, local = 0, demoOpenAll = 0, localOpenAll = 0;
  for (auto _ : state) {
    state.PauseTiming();
    StartRoot root(0);
    std::ofstream(root.dataFolder() / "vmpxi_api_config.xml", std::ios::binary)
        << explorerConfiguration(kEnclosures, kBoardsEach);
    state.ResumeTiming();
    double before = wallSeconds();
    bool started = explorerStart(kBoards, demoOpenAll);
    demo += wallSeconds() - before;
    state.PauseTiming();
    explorerStop();
    state.ResumeTiming();
    if (started) {
      before = wallSeconds();
      started = explorerStart(kBoards, localOpenAll);
      local += wallSeconds() - before;
    }
    state.PauseTiming();
    explorerStop();
    state.ResumeTiming();
    if (!started) {
      state.SkipWithError("a start did not bring up the boards");
      break;
    }
  }
  state.counters["demo_ms"] = benchmark::Counter(demo * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["local_ms"] = benchmark::Counter(local * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["demo_open_all_ms"] = benchmark::Counter(demoOpenAll * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["local_open_all_ms"] = benchmark::Counter(localOpenAll * 1e3, benchmark::Counter::kAvgIterations);
  state.SetLabel("the explorer's demo and local starts, emulation off");
}
BENCHMARK(BM_ExplorerStarts4130Lv)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DriverInitEmulated4130Lv(benchmark::State& state) { runStarts(state, static_cast<int>(state.range(0)), true); }
// 128 boards take a minute and more to start at the defaults: one start,
// whatever --benchmark_repetitions asks of the other rows.
BENCHMARK(BM_DriverInitEmulated4130Lv)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverInitEmulated4130Lv)
    ->Arg(128)
    ->Iterations(1)
    ->Repetitions(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The emulated start of a host that asks for the worker pool
// ("thread/enabled" true before the start, as the explorer does) at the
// pool's default size and with two workers (what a two-processor machine
// gets by default), beside the same start with one worker per board, the
// most its boards can keep busy. The board steps mostly wait on the
// emulated bus and settle times, which hold no worker: every board waits
// side by side whatever the pool's size. The starts alternate, so all see
// the same load; "default_ms", "two_ms" and "per_board_ms" are the medians
// of five each, "default_per_board" and "two_per_board" their ratios to
// the start with one worker per board, "default_workers" the size the
// library reports for its pool.
bool pooledStart(int boards, const std::string& workers) {
  return setSetting("driver/api/config/thread", "enabled", "true") &&
         (workers.empty() || setSetting("driver/api/config/thread", "poolsize", workers)) && startBoards(boards);
}

std::string poolSizeSetting() {
  std::string target = "driver/api/config/thread", item = "poolsize";
  char text[32] = "";
  return VeMaGetParamStruct_str(target.data(), item.data(), text, sizeof text) == 0 ? text : "";
}

void BM_DriverInitEmulatedPool4130Lv(benchmark::State& state) {
  constexpr int kStarts = 5;
  const int boards = static_cast<int>(state.range(0));
  const korva_test::SecondThread hostThread;
  StartRoot root(boards);
  // The pool size asked for ("" the default) and the start times with it.
  struct Row {
    std::string workers;
    std::vector<double> times;
  };
  std::vector<Row> rows = {{"", {}}, {"2", {}}, {std::to_string(boards), {}}};
  std::string defaultWorkers;
  for (auto _ : state) {
    for (int i = 0; i < kStarts; ++i) {
      for (Row& row : rows) {
        const double before = wallSeconds();
        const bool started = pooledStart(boards, row.workers);
        row.times.push_back((wallSeconds() - before) * 1e3);
        if (row.workers.empty()) defaultWorkers = poolSizeSetting();
        VeMaDriverDeInit();
        if (!started) {
          state.SkipWithError("the start did not bring up the boards");
          return;
        }
      }
    }
  }
  const double perBoard = median(rows[2].times);
  state.counters["default_ms"] = median(rows[0].times);
  state.counters["two_ms"] = median(rows[1].times);
  state.counters["per_board_ms"] = perBoard;
  state.counters["default_per_board"] = median(rows[0].times) / perBoard;
  state.counters["two_per_board"] = median(rows[1].times) / perBoard;
  state.counters["default_workers"] = std::atof(defaultWorkers.c_str());
  state.SetLabel("emulated bus and settle times, the pool asked for");
}
BENCHMARK(BM_DriverInitEmulatedPool4130Lv)->Arg(16)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
