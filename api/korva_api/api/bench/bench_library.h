// The library as the host benchmarks load it: a platform root of its own
// with a configuration of simulated 4130 LV boards at LogOnError (or, given
// a machine description, the boards of its PCI functions through the board
// driver, simulation off), the library opened with dlopen as hosts open
// it, the exports the benchmarks call resolved, the driver started without
// the emulated bus and settle times, and each board opened and laid out as
// a host lays it out (a rate, the inputs used, the ring geometry, update
// all, the rings). Torn down (boards closed, driver stopped, root removed)
// with the object.
#pragma once
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulated_4130_lv.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

namespace korva_bench {

// How a board is laid out.
struct BoardLayout {
  int rate;
  int blockScans;
  int blocks;
  // The first this many analog inputs are used, the others not; all of
  // them when negative.
  int usedInputs = -1;
};

// A setting written before the start (VeMaSetParamStruct_str).
struct Setting {
  std::string target;
  std::string item;
  std::string value;
};

class BenchLibrary {
 public:
  // `name` names the platform root; `path` is the library's file; a
  // non-empty `machine` is the machine description whose `boards` boards
  // the library reaches through the board driver; `logger` is the
  // configuration's Logger element; `settings` are written before the start,
  // after the bench's own.
  // `simulatedBaseModel` is the listed base model of the simulated boards.
  BenchLibrary(const std::string& name, int boards, const char* path, const std::string& machine = {},
               const std::string& logger = "<Logger><LogLevel>LogOnError</LogLevel></Logger>",
               const std::vector<Setting>& settings = {}, const std::string& simulatedBaseModel = "02000001")
      : boards_(boards) {
    root_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    const std::filesystem::path data = root_ / "PublicDocuments" / "Velmaris" / "Korva";
    std::filesystem::create_directories(data);
    if (machine.empty()) {
      std::ofstream(data / "vmpxi_api_config.xml", std::ios::binary)
          << korva_test::simulatedBoardsConfiguration(simulatedBaseModel, boards, logger);
    } else {
      std::filesystem::create_directories(root_ / "machine");
      std::ofstream(root_ / "machine" / "devices.xml", std::ios::binary) << machine;
      std::ofstream(data / "vmpxi_api_config.xml", std::ios::binary)
          << "<vmpxi_api_config><Configuration>" << logger
          << "<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation></Configuration>"
             "</vmpxi_api_config>\n";
    }
    ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);

    library_ = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library_) throw std::runtime_error(::dlerror());
    init_ = resolved<decltype(&VeMaDriverInit)>("VeMaDriverInit");
    deinit_ = resolved<decltype(&VeMaDriverDeInit)>("VeMaDriverDeInit");
    setStr_ = resolved<decltype(&VeMaSetParamStruct_str)>("VeMaSetParamStruct_str");
    getStr_ = resolved<decltype(&VeMaGetParamStruct_str)>("VeMaGetParamStruct_str");
    getI32 = resolved<decltype(&VeMaGetParam_i32)>("VeMaGetParam_i32");
    setI32 = resolved<decltype(&VeMaSetParam_i32)>("VeMaSetParam_i32");
    getI64 = resolved<decltype(&VeMaGetParam_i64)>("VeMaGetParam_i64");

    // The start's emulated bus and settle times are of no interest here.
    setSetting("driver/api/config/i2c_sim", "limit_speed", "false");
    setSetting("driver/api/config/sleeps", "skip", "true");
    for (const Setting& setting : settings) setSetting(setting.target, setting.item, setting.value);
    int32_t found = 0;
    const auto begin = std::chrono::steady_clock::now();
    const int32_t started = init_(&found);
    startSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // The driver's boards count positive, simulated ones negative.
    if (started > 0 || found != (machine.empty() ? -boards : boards))
      throw std::runtime_error("the start found " + std::to_string(found) + " boards");
  }
  ~BenchLibrary() {
    for (int b = 0; b < boards_; ++b) setI32(b, CMD_CLOSE_BOARD, 0);
    deinit_();
    // The next object starts on a freshly loaded library.
    ::dlclose(library_);
    ::unsetenv("KORVA_PLAT_ROOT");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  BenchLibrary(const BenchLibrary&) = delete;
  BenchLibrary& operator=(const BenchLibrary&) = delete;

  static void check(int32_t result, const std::string& what) {
    if (result > 0) throw std::runtime_error(what + ": " + std::to_string(result));
  }

  // Opens the board and lays it out; the count of its analog inputs.
  int layOut(int board, const BoardLayout& layout) {
    check(setI32(board, CMD_OPEN_BOARD, 0), "open");
    setText(board, "AcqProp", "SampleRate", std::to_string(layout.rate));
    std::string target = "BoardId" + std::to_string(board) + "/ai";
    std::string item = "channels";
    char text[64] = "";
    check(getStr_(target.data(), item.data(), text, sizeof text), "channels");
    const int channels = std::atoi(text);
    for (int c = 0; c < channels; ++c)
      setText(board, "AI" + std::to_string(c), "Used",
              layout.usedInputs < 0 || c < layout.usedInputs ? "True" : "False");
    check(setI32(board, CMD_BUFFER_BLOCK_SIZE, layout.blockScans), "block size");
    check(setI32(board, CMD_BUFFER_BLOCK_COUNT, layout.blocks), "block count");
    check(setI32(board, CMD_UPDATE_PARAM_ALL, 0), "update all");
    check(setI32(board, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), "rings");
    return channels;
  }

  // The wall time of the driver's start (VeMaDriverInit).
  double startSeconds() const { return startSeconds_; }
  // The board's text item, as a host reads it into a buffer of `capacity`
  // that holds `input` (a file name, for the file items) on the call.
  std::string boardText(int board, const std::string& item, std::size_t capacity, const std::string& input = {}) {
    std::string target = "BoardId" + std::to_string(board);
    std::string buffer(capacity > input.size() ? capacity : input.size() + 1, '\0');
    std::copy(input.begin(), input.end(), buffer.begin());
    std::string name = item;
    check(getStr_(target.data(), name.data(), buffer.data(), static_cast<uint32_t>(buffer.size())), item);
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
  }
  // <root>/PublicDocuments/Velmaris/Korva
  std::filesystem::path dataFolder() const { return root_ / "PublicDocuments" / "Velmaris" / "Korva"; }

  decltype(&VeMaGetParam_i32) getI32 = nullptr;
  decltype(&VeMaSetParam_i32) setI32 = nullptr;
  decltype(&VeMaGetParam_i64) getI64 = nullptr;

  // Another export of the library.
  template <class F>
  F resolved(const char* name) {
    void* symbol = ::dlsym(library_, name);
    if (!symbol) throw std::runtime_error(std::string("no export ") + name);
    return reinterpret_cast<F>(symbol);
  }
  void setText(int board, const std::string& target, const std::string& item, const std::string& value) {
    setSetting("BoardId" + std::to_string(board) + "/" + target, item, value);
  }
  // The API log level from now on ("LogOnError", as a host runs).
  void setLogLevel(const std::string& level) { setSetting("driver/api", "LogLevel", level); }

 private:
  // The string export takes writable texts.
  void setSetting(std::string target, std::string item, std::string value) {
    check(setStr_(target.data(), item.data(), value.data()), target + " " + item);
  }

  int boards_;
  double startSeconds_ = 0;
  std::filesystem::path root_;
  void* library_ = nullptr;
  decltype(&VeMaDriverInit) init_ = nullptr;
  decltype(&VeMaDriverDeInit) deinit_ = nullptr;
  decltype(&VeMaSetParamStruct_str) setStr_ = nullptr;
  decltype(&VeMaGetParamStruct_str) getStr_ = nullptr;
};

}  // namespace korva_bench
