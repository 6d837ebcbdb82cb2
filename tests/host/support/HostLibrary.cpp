// Loading the device library and the per-test platform root.
#include "HostLibrary.h"

#include <dlfcn.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace korva_host {
namespace fs = std::filesystem;
namespace {

// The lambda runs on the first call only and later calls return the same handle. If the open
// throws, the static stays uninitialised and the next call tries again. Nothing closes the handle,
// so the resolved entries stay valid until the process ends.
void* handle() {
  static void* library = [] {
    // RTLD_NOW makes an unresolved symbol fail here instead of at the first call that needs it.
    // RTLD_LOCAL keeps the library's symbols out of the global scope, which is why the exports go
    // through dlsym.
    void* h = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) throw std::runtime_error(std::string("dlopen failed: ") + ::dlerror());
    return h;
  }();
  return library;
}

// Fn is deduced from the Exports field, so the cast takes its signature from the API header. A
// missing name throws, so load() never hands out a null entry for a name it resolves.
template <class Fn>
void resolve(Fn& entry, const char* name) {
  void* symbol = ::dlsym(handle(), name);
  if (!symbol) throw std::runtime_error(std::string("missing export ") + name);
  entry = reinterpret_cast<Fn>(symbol);
}

Exports load() {
  Exports e{};
// One name serves as field and symbol: KORVA_RESOLVE(OpenCAN) fills e.OpenCAN from "VeMaOpenCAN".
// A field added to Exports needs its own line below, otherwise it stays null from the value
// initialisation.
#define KORVA_RESOLVE(name) resolve(e.name, "VeMa" #name)
  KORVA_RESOLVE(DriverInit);
  KORVA_RESOLVE(DriverDeInit);
  KORVA_RESOLVE(ErrorConstantToString);
  KORVA_RESOLVE(GetParam_i32);
  KORVA_RESOLVE(SetParam_i32);
  KORVA_RESOLVE(GetParam_i64);
  KORVA_RESOLVE(SetParam_i64);
  KORVA_RESOLVE(GetParamStruct_str);
  KORVA_RESOLVE(GetParamStructEx_str);
  KORVA_RESOLVE(GetParamStruct_strLEN);
  KORVA_RESOLVE(SetParamStruct_str);
  KORVA_RESOLVE(GetParamXML_str);
  KORVA_RESOLVE(GetParamXML_strLEN);
  KORVA_RESOLVE(SetParamXML_str);
  KORVA_RESOLVE(OpenCAN);
  KORVA_RESOLVE(CloseCAN);
  KORVA_RESOLVE(StartCAN);
  KORVA_RESOLVE(StopCAN);
  KORVA_RESOLVE(ErrorCntCAN);
  KORVA_RESOLVE(FreeFramesCAN);
  KORVA_RESOLVE(ReadCAN);
  KORVA_RESOLVE(ReadCANEx);
  KORVA_RESOLVE(ReadCANNg);
  KORVA_RESOLVE(ReadCANRawFrame);
  KORVA_RESOLVE(ReadCANRawFrameEx);
  KORVA_RESOLVE(WriteCAN);
  KORVA_RESOLVE(WriteCANEx);
  KORVA_RESOLVE(OpenDmaUart);
  KORVA_RESOLVE(CloseDmaUart);
  KORVA_RESOLVE(StartDmaUart);
  KORVA_RESOLVE(StopDmaUart);
  KORVA_RESOLVE(ReadDmaUart);
  KORVA_RESOLVE(ReadDmaUartRawFrame);
  KORVA_RESOLVE(FreeDmaUartRawFrame);
  KORVA_RESOLVE(WriteDmaUart);
  KORVA_RESOLVE(GetChannelPropCAN);
  KORVA_RESOLVE(SetChannelPropCAN);
  KORVA_RESOLVE(GetChannelPropDmaUart);
  KORVA_RESOLVE(SetChannelPropDmaUart);
#undef KORVA_RESOLVE
  return e;
}

}  // namespace

const Exports& api() {
  static const Exports exports = load();
  return exports;
}

std::string libraryPath() {
  // A variable that is set but empty counts as unset here and gives the built library's path.
  const char* installed = std::getenv("KORVA_HOST_API_LIBRARY");
  return installed && *installed ? installed : KORVA_API_LIBRARY;
}

TextAnswer getText(const std::string& target, const std::string& item, std::size_t capacity) {
  // Zero-filled, so a call that writes nothing reads back as an empty text. The answer ends at the
  // first zero byte.
  std::vector<char> buffer(capacity, '\0');
  TextAnswer answer;
  answer.result =
      api().GetParamStruct_str(target.c_str(), item.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
  answer.text = buffer.data();
  return answer;
}

int setText(const std::string& target, const std::string& item, const std::string& value) {
  // The copies give the export writable, null-terminated buffers while the caller's strings stay
  // untouched.
  std::string t = target, i = item, v = value;
  return api().SetParamStruct_str(t.data(), i.data(), v.data());
}

TextAnswer getXml(const std::string& target, const std::string& item, std::size_t capacity) {
  std::vector<char> buffer(capacity, '\0');
  std::string t = target, i = item;
  TextAnswer answer;
  answer.result = api().GetParamXML_str(t.data(), i.data(), buffer.data(), static_cast<uint32_t>(buffer.size()));
  answer.text = buffer.data();
  return answer;
}

int setXml(const std::string& target, const std::string& item, const std::string& value) {
  std::string t = target, i = item, v = value;
  return api().SetParamXML_str(t.data(), i.data(), v.data());
}

void HostTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "korva-host-XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, so pattern holds the real folder name
  // afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);
  ::unsetenv("KORVA_PLAT_FAIL");
  ::unsetenv("KORVA_PLAT_ELEVATED");
  // Loads the library during set-up, after the environment is in place, so a missing library or
  // export shows before the test body runs.
  api();
}

bool inInstalledCopy() { return std::getenv("KORVA_HOST_API_LIBRARY") != nullptr; }

bool HostTest::runInInstalledCopy(const std::string& binary,
                                  const std::vector<std::pair<std::string, std::string>>& files) {
  // The child started below has the variable set and leaves here. Without this check it would
  // install a copy and start a child of its own, without end.
  if (inInstalledCopy()) return false;
  const fs::path folder = root() / "installed";
  fs::create_directories(folder);
  const fs::path copy = folder / fs::path(libraryPath()).filename();
  // copy_file throws when the target exists, so a test can call this only once.
  fs::copy_file(libraryPath(), copy);
  for (const auto& [name, text] : files) std::ofstream(folder / name, std::ios::binary) << text;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The suite and test name form an exact filter, so the child runs this one test, such as
  // "HostTest.SomeTest".
  const std::string self = std::string(test->test_suite_name()) + "." + test->name();
  // LeakSanitizer's exit scan of this toolchain can read a dynamic-TLS
  // record of a library copy that was loaded and unloaded as garbage and
  // crash ("Tracer caught signal 11"); the child therefore leaves thread-
  // local storage out of the scan's roots, which can only add reports.
  EXPECT_EQ(runProcess(binary, {"--gtest_filter=" + self},
                       {"KORVA_HOST_API_LIBRARY=" + copy.string(), "LSAN_OPTIONS=use_tls=0"}),
            0)
      << self;
  // Also true when the child failed: the expectation above has already recorded that in this
  // process, and the caller only has to return.
  return true;
}

// The driver stops before its folder goes, since stopping still flushes the logs into it. The
// error_code overload keeps a failed removal from throwing.
void HostTest::TearDown() {
  stop();
  std::error_code ec;
  fs::remove_all(root_, ec);
}

fs::path HostTest::dataFolder() const {
  fs::path folder = root_ / "PublicDocuments" / "Velmaris" / "Korva";
  fs::create_directories(folder);
  return folder;
}

void HostTest::writeConfiguration(const std::string& configuration) const {
  writeDataFile("vmpxi_api_config.xml",
                "<vmpxi_api_config><Configuration>" + configuration + "</Configuration></vmpxi_api_config>\n");
}

void HostTest::writeDataFile(const std::string& name, const std::string& content) const {
  // The name may contain subfolders, hence the parent_path below. An existing file is replaced.
  fs::path path = dataFolder() / name;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string HostTest::readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

::testing::AssertionResult started(const Start& start) {
  // The expected result depends on the board count: 0 with no boards passes, 0 with 2 boards fails
  // because startAnswer(2) is 100012.
  if (start.result == startAnswer(start.boards)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "start answered " << start.result << " with " << start.boards << " boards";
}

Start HostTest::start() {
  Start s;
  s.result = api().DriverInit(&s.boards);
  return s;
}

// Tests also call this midway to restart the driver, and TearDown calls it again whatever the test
// did.
void HostTest::stop() { api().DriverDeInit(); }

std::string simulatedBoards(std::initializer_list<std::string> keys, const std::string& extra) {
  std::string boards;
  int id = 0;
  for (const std::string& key : keys) {
    // Boards are numbered in list order: two keys give ID0 and ID1.
    boards += "<ID" + std::to_string(id) + ">" + key + "</ID" + std::to_string(id) + ">";
    ++id;
  }
  return "<Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode><SimulatedBoards>" + boards + "</SimulatedBoards>" +
         extra + "</Simulation>";
}

std::string loggerSection(const std::string& level, const std::string& extra) {
  // The two file names must match those that developerLog() and commandLog() read.
  return "<Logger><LogLevel>" + level +
         "</LogLevel><LogAppend>Append</LogAppend><LogFile>VeMaKorva_Dev.log</LogFile>"
         "<CmdLogFile>VeMaKorva.log</CmdLogFile>" +
         extra + "</Logger>";
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  // A final line end adds no empty line, but blank lines in between are kept: "a\r\n\r\nb\n" gives
  // "a", "" and "b".
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& line : linesOf(text))
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

int runProcess(const std::string& binary, const std::vector<std::string>& programArguments,
               const std::vector<std::string>& extraEnvironment) {
  std::vector<std::string> arguments = {binary};
  arguments.insert(arguments.end(), programArguments.begin(), programArguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of arguments, so they are collected only once that vector
  // is complete; growing it later could move the strings.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The extra entries come first, so a getenv that scans from the front finds them before an
  // inherited entry of the same name.
  std::vector<std::string> environment(extraEnvironment);
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawn(&child, binary.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  // A child killed by a signal gives -1, which no normal exit status (0 to 255) can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace korva_host
