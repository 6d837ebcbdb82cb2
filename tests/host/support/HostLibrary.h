// The device library as a host sees it: loaded once per test program with
// dlopen, every export resolved by name. Each test gets a fresh platform
// root and may write a configuration document into it before the start.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "vmpxi_api.h"

namespace korva_host {

// The 39 entry points, typed as the header declares them.
struct Exports {
  decltype(&VeMaDriverInit) DriverInit;
  decltype(&VeMaDriverDeInit) DriverDeInit;
  decltype(&VeMaErrorConstantToString) ErrorConstantToString;
  decltype(&VeMaGetParam_i32) GetParam_i32;
  decltype(&VeMaSetParam_i32) SetParam_i32;
  decltype(&VeMaGetParam_i64) GetParam_i64;
  decltype(&VeMaSetParam_i64) SetParam_i64;
  decltype(&VeMaGetParamStruct_str) GetParamStruct_str;
  decltype(&VeMaGetParamStructEx_str) GetParamStructEx_str;
  decltype(&VeMaGetParamStruct_strLEN) GetParamStruct_strLEN;
  decltype(&VeMaSetParamStruct_str) SetParamStruct_str;
  decltype(&VeMaGetParamXML_str) GetParamXML_str;
  decltype(&VeMaGetParamXML_strLEN) GetParamXML_strLEN;
  decltype(&VeMaSetParamXML_str) SetParamXML_str;
  decltype(&VeMaOpenCAN) OpenCAN;
  decltype(&VeMaCloseCAN) CloseCAN;
  decltype(&VeMaStartCAN) StartCAN;
  decltype(&VeMaStopCAN) StopCAN;
  decltype(&VeMaErrorCntCAN) ErrorCntCAN;
  decltype(&VeMaFreeFramesCAN) FreeFramesCAN;
  decltype(&VeMaReadCAN) ReadCAN;
  decltype(&VeMaReadCANEx) ReadCANEx;
  decltype(&VeMaReadCANNg) ReadCANNg;
  decltype(&VeMaReadCANRawFrame) ReadCANRawFrame;
  decltype(&VeMaReadCANRawFrameEx) ReadCANRawFrameEx;
  decltype(&VeMaWriteCAN) WriteCAN;
  decltype(&VeMaWriteCANEx) WriteCANEx;
  decltype(&VeMaOpenDmaUart) OpenDmaUart;
  decltype(&VeMaCloseDmaUart) CloseDmaUart;
  decltype(&VeMaStartDmaUart) StartDmaUart;
  decltype(&VeMaStopDmaUart) StopDmaUart;
  decltype(&VeMaReadDmaUart) ReadDmaUart;
  decltype(&VeMaReadDmaUartRawFrame) ReadDmaUartRawFrame;
  decltype(&VeMaFreeDmaUartRawFrame) FreeDmaUartRawFrame;
  decltype(&VeMaWriteDmaUart) WriteDmaUart;
  decltype(&VeMaGetChannelPropCAN) GetChannelPropCAN;
  decltype(&VeMaSetChannelPropCAN) SetChannelPropCAN;
  decltype(&VeMaGetChannelPropDmaUart) GetChannelPropDmaUart;
  decltype(&VeMaSetChannelPropDmaUart) SetChannelPropDmaUart;
};

// The library of this test program, loaded on first use and kept loaded.
const Exports& api();
// The path the library was loaded from: $KORVA_HOST_API_LIBRARY when set
// (a copy installed in a folder of a test's own), else the built library.
std::string libraryPath();

// A string property read: the result code and the text.
struct TextAnswer {
  int result = 0;
  std::string text;
};
// The default capacity holds a simulated board's state, whose EEPROMs are
// dumped whole.
TextAnswer getText(const std::string& target, const std::string& item, std::size_t capacity = 1 << 18);
int setText(const std::string& target, const std::string& item, const std::string& value);
TextAnswer getXml(const std::string& target, const std::string& item, std::size_t capacity = 1 << 20);
int setXml(const std::string& target, const std::string& item, const std::string& value);

// A started driver's answer.
struct Start {
  int result = 0;
  int32_t boards = 0;
};

// A start on simulated boards answers the boards' hardware-test state.
// While a simulated board's description cannot be had (the listing merge
// is not part of the library yet), its preparation leaves it unnamed:
// ERROR_BOARD_NAME_UNKNOWN.
inline constexpr int kBoardsUnnamed = 100012;
// The answer of a start that brought up `boards` boards.
inline int startAnswer(int32_t boards) { return boards == 0 ? 0 : kBoardsUnnamed; }
// A start that brought the library up, whatever its boards' states.
::testing::AssertionResult started(const Start& start);

// True in the child process of runInInstalledCopy, which loads a copy of
// the library installed in a folder of the test's own.
bool inInstalledCopy();

// Each test: a fresh platform root (KORVA_PLAT_ROOT), no failure switches,
// and the driver stopped again at the end.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& root() const { return root_; }
  // <root>/PublicDocuments/Velmaris/Korva, created on demand.
  std::filesystem::path dataFolder() const;
  std::filesystem::path logFolder() const { return dataFolder() / "LogFiles"; }
  // Writes "vmpxi_api_config.xml" into the data folder: `configuration`
  // is the content of its Configuration element.
  void writeConfiguration(const std::string& configuration) const;
  // Writes a file below the data folder (folders made as needed).
  void writeDataFile(const std::string& name, const std::string& content) const;
  static std::string readFile(const std::filesystem::path& path);

  Start start();
  void stop();

  // The library reads its listings from its own folder, and the built one
  // has the project's listings beside it. A test that needs other listings,
  // or none, calls this first and returns when it answers true: it copies
  // the library into <root>/installed with exactly the given files (name,
  // content) beside it and runs the current test again in a child process
  // (`binary`, the test program) that loads the copy, expecting it to pass.
  // In that child (inInstalledCopy) it answers false and the test goes on.
  bool runInInstalledCopy(const std::string& binary,
                          const std::vector<std::pair<std::string, std::string>>& files = {});

  // The exclusive-access lock file "_VelmarisKorvaAPI.lock_file" of the
  // data folder.
  std::filesystem::path lockFile() const { return dataFolder() / "_VelmarisKorvaAPI.lock_file"; }
  // The two log files under their default names in the log folder; read
  // them after stop(), which flushes the loggers.
  std::string commandLog() const { return readFile(logFolder() / "VeMaKorva.log"); }
  std::string developerLog() const { return readFile(logFolder() / "VeMaKorva_Dev.log"); }

 private:
  std::filesystem::path root_;
};

// Simulation sections for configuration documents.
std::string simulatedBoards(std::initializer_list<std::string> keys, const std::string& extra = {});
// A Logger section: the level name, both log files under their default
// names, appending; `extra` goes inside the section.
std::string loggerSection(const std::string& level, const std::string& extra = {});

// The lines of a text, without their line ends (LF or CR LF).
std::vector<std::string> linesOf(const std::string& text);
// The lines of a text that contain `part`.
std::vector<std::string> linesWith(const std::string& text, const std::string& part);

// Runs `binary` (a test program, KORVA_HOST_TEST_BINARY) as a separate
// process with the given arguments, this process's environment
// (KORVA_PLAT_ROOT included) and the extra "NAME=value" entries; waits for
// it and returns its exit status, or -1 when it did not exit normally.
int runProcess(const std::string& binary, const std::vector<std::string>& arguments,
               const std::vector<std::string>& extraEnvironment);

}  // namespace korva_host
