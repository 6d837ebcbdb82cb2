// The program korva_cal as a user starts it: its command line and
// "settings.ini" in a fresh platform root, the device library found on the
// loader's path with two simulated boards, a pseudo-terminal as the serial
// line with the test as the calibrator, and its end on console events.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "korvanet_api/device_api.h"
#include "node_test_support.h"
#include "pty_peer.h"
#include "read_file.h"
#include "xvfb_start.h"

extern char** environ;

namespace korva_cal_test {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Generous: a loaded machine runs the sanitized program slowly.
constexpr auto kPatience = 60s;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One run of the program, its standard output and error kept in files.
class Program {
 public:
  Program(const fs::path& root, const std::vector<std::string>& arguments,
          const std::vector<std::string>& extraEnv = {}, const fs::path& program = KORVA_CAL_PROGRAM)
      : out_(root / ("stdout" + std::to_string(++runs_) + ".txt")),
        err_(root / ("stderr" + std::to_string(runs_) + ".txt")) {
    std::vector<std::string> args{program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    // The window's own store is the user's: here the test root's.
    std::vector<std::string> extra = extraEnv;
    extra.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const std::string& added : extra)
        replaced = replaced || entry.compare(0, added.find('=') + 1, added, 0, added.find('=') + 1) == 0;
      if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  void signal(int number) { ::kill(pid_, number); }
  pid_t id() const { return pid_; }
  // The exit code (-1 reads 255), or 128 + the signal that ended it; -1
  // when it still runs after the patience.
  int exitCode() {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  std::string out() const { return readFile(out_); }
  std::string err() const { return readFile(err_); }

 private:
  static inline int runs_ = 0;
  fs::path out_, err_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

class KorvaCalProgram : public korvanet_test::DeviceLibraryTest {
 protected:
  fs::path serverFolder() const { return root() / "PublicDocuments" / "Velmaris" / "KORVA_CAL"; }
  std::string settingsText() const { return readFile(serverFolder() / "settings.ini"); }
  std::vector<fs::path> sessionLogs() const {
    std::vector<fs::path> logs;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(serverFolder() / "Logs", ec)) logs.push_back(entry.path());
    return logs;
  }
  std::string sessionLog() const {
    const auto logs = sessionLogs();
    return logs.size() == 1 ? readFile(logs.front()) : std::string();
  }
  // Waits until the one session log holds the text.
  bool awaitSessionLog(const std::string& text) const {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      if (contains(sessionLog(), text)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // The server in command-line mode on COM1 at 115200, once it listens.
  void serveOnCom1(std::unique_ptr<Program>& program) {
    program =
        std::make_unique<Program>(root(), std::vector<std::string>{"-c", "-p", "COM1", "-b", "115200", "-s", "1"});
    ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program->err();
  }
  // Ctrl-C ends it cleanly.
  static void endWithCtrlC(Program& program) {
    program.signal(SIGINT);
    EXPECT_EQ(program.exitCode(), 0) << program.err();
  }
};

// The AC RMS of the simulator's sine of 0.8 of the 10 V range's full scale.
const double kSineRms = 8.0 / std::sqrt(2.0);

const std::string kUsage = "Unknown command line argument\nPlease use KORVA_CAL -h for a list of available arguments\n";

TEST_F(KorvaCalProgram, ABadCommandLineEndsBeforeAnyWindowWithTheUsageText) {
  const std::vector<std::vector<std::string>> cases = {
      {"--foo"}, {"-b", "abc"}, {"-c", "-s", "maybe"}, {"-b", "-9600"}, {"-p"}};
  for (const auto& arguments : cases) {
    Program program(root(), arguments);
    EXPECT_EQ(program.exitCode(), 255) << arguments.front();
    EXPECT_EQ(program.out(), kUsage) << arguments.front();
    EXPECT_FALSE(fs::exists(serverFolder() / "settings.ini")) << "nothing stored for " << arguments.front();
  }
}

TEST_F(KorvaCalProgram, StoresTheCommandLineInTheSettingsAndServesWithIt) {
  sp_test::PtyPeer peer(root(), "COM7");
  {
    Program program(root(), {"-c", "-p", "COM7", "-b", "9600", "-s", "1"});
    ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program.err();
    EXPECT_TRUE(contains(sessionLog(), "Starting KORVA_CAL listening on port COM7 at 9600"));
    const std::string settings = settingsText();
    for (const char* line : {"SerialPort=COM7", "BaudRate=9600", "KeepConsole=false", "CommandLineMode=true",
                             "LogVisible=false", "StartServer=true"})
      EXPECT_TRUE(contains(settings, line)) << line << " in\n" << settings;
    // Changed behind the running server: the quit writes its own values back.
    std::string changed = settings;
    changed.replace(changed.find("SerialPort=COM7"), 15, "SerialPort=COM9");
    std::ofstream(serverFolder() / "settings.ini") << changed;
    program.signal(SIGINT);
    EXPECT_EQ(program.exitCode(), 0) << program.err();
  }
  EXPECT_TRUE(contains(settingsText(), "SerialPort=COM7")) << settingsText();
  EXPECT_TRUE(contains(settingsText(), "BaudRate=9600"));

  // Without -c the window serves until it is ended.
  Program windowed(root(), {});
  const auto deadline = Clock::now() + kPatience;
  while (!contains(windowed.err(), "Korva system initialization") && Clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(contains(windowed.err(), "-> Initializing Cal Server")) << windowed.err();
  windowed.signal(SIGTERM);
  EXPECT_EQ(windowed.exitCode(), 128 + SIGTERM) << "the window ran until it was ended";
  EXPECT_TRUE(contains(settingsText(), "CommandLineMode=false")) << settingsText();
  EXPECT_TRUE(contains(readFile(root() / "records" / "journal.jsonl"), "\"FreeConsole\""));
}

TEST_F(KorvaCalProgram, KeepConsoleKeepsTheConsole) {
  sp_test::PtyPeer peer(root(), "COM1");
  Program program(root(), {"-c", "-k", "-s", "1"});
  ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program.err();
  program.signal(SIGINT);
  EXPECT_EQ(program.exitCode(), 0) << program.err();
  EXPECT_TRUE(contains(settingsText(), "KeepConsole=true"));
  EXPECT_FALSE(contains(readFile(root() / "records" / "journal.jsonl"), "FreeConsole"));
}

TEST_F(KorvaCalProgram, HelpPrintsTheOptionsAndTheServerStartsAnyway) {
  sp_test::PtyPeer peer(root(), "COM1");
  Program program(root(), {"-h", "-c", "-s", "1"});
  ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program.err();
  const std::string out = program.out();
  EXPECT_EQ(out.rfind("KORVA_CAL command line arguments:\n", 0), 0u) << out;
  for (const char* option : {"--help", "--keep_console", "--command_line", "--skip_ini_file", "--port_name",
                             "--baud_rate", "--start_server", "--enable_pickering"})
    EXPECT_TRUE(contains(out, option)) << option;
  program.signal(SIGINT);
  EXPECT_EQ(program.exitCode(), 0) << program.err();
}

// The calibrator's lines and the server's answers, byte for byte.
void expectAnswer(sp_test::PtyPeer& peer, const std::string& line, const std::string& answer) {
  peer.send(line);
  EXPECT_EQ(peer.received(answer.size() + 64, 30s, '\r'), answer) << line;
}

struct ConsoleEvent {
  const char* name;
  int signal;
  bool handled;  // false: the signal's default ends the program
};

TEST_F(KorvaCalProgram, ServesTheSerialLineAndEndsOnConsoleEvents) {
  std::vector<std::string> apiAnswers;
  const ConsoleEvent events[] = {
      {"Ctrl-C", SIGINT, true}, {"Ctrl-Break", SIGQUIT, true}, {"close", SIGHUP, true}, {"terminate", SIGTERM, false}};
  for (const ConsoleEvent& event : events) {
    SCOPED_TRACE(event.name);
    std::error_code ec;
    fs::remove_all(serverFolder(), ec);
    fs::remove(root() / "dev" / "COM1", ec);
    sp_test::PtyPeer peer(root(), "COM1");
    Program program(root(), {"-c", "-s", "1", "-p", "COM1", "-b", "115200"});
    ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program.err();
    expectAnswer(peer, "VersionCALSERVER\r", "!00; 0; 8.3.1 [c]\r");
    peer.send("VersionAPI\r");
    apiAnswers.push_back(peer.received(4096, 30s, '\r'));
    program.signal(event.signal);
    const int code = program.exitCode();
    if (!event.handled) {
      EXPECT_EQ(code, 128 + event.signal);
      EXPECT_FALSE(fs::exists(serverFolder() / "_IPC.txt"));
      continue;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(program.out(), "-> Close event detected; Quitting application!\n-> KORVA_CAL Shut Down flag set\n");
    EXPECT_EQ(readFile(serverFolder() / "_IPC.txt"), "STOPPED");

    const std::string startup = program.err();
    for (const char* text : {"Ctrl-C handler installed successfully", "Autostarting KORVA_CAL",
                             "KORVA_CAL autostarted successfully", "Automatically starting server",
                             "Korva system initialization successfull", "BOARDCOUNT: 2", "BOARD[1] ", "SlotNr:     3"})
      EXPECT_TRUE(contains(startup, text)) << text;
    const auto logs = sessionLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(std::regex_match(logs.front().filename().string(),
                                 std::regex(R"(KORVA_CAL_Log__20\d\d(0[1-9]|1[0-2])([1-9]|[12]\d|3[01])_)"
                                            R"(([01]\d|2[0-3])h[0-5]\dm[0-5]\ds\.txt)")))
        << logs.front();
    const std::string log = readFile(logs.front());
    for (const char* text : {"LOGGING INIT PASSED", "Starting KORVA_CAL listening on port COM1 at 115200",
                             "KORVA_CAL listener started", "VersionCALSERVER", "!00; 0; 8.3.1 [c]", "VersionAPI"})
      EXPECT_TRUE(contains(log, text)) << text;
  }
  // Read here once no server holds the boards.
  ASSERT_GT(::loadDeviceApi("vmpxi_api_x64.dll"), 0);
  const std::string expected = "!00; 0; " + korvanet_test::directRead("driver/api", "version") + "\r";
  for (const std::string& answer : apiAnswers) EXPECT_EQ(answer, expected);
}

// The line's answer without its carriage return.
std::string exchange(sp_test::PtyPeer& peer, const std::string& line) {
  peer.send(line + "\r");
  std::string answer = peer.received(1 << 16, 30s, '\r');
  EXPECT_FALSE(answer.empty() || answer.back() != '\r') << "no answer to " << line;
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return answer;
}

double numberOf(const std::string& answer) {
  const std::string head = "!00; 0; ";
  return answer.rfind(head, 0) == 0 ? std::stod(answer.substr(head.size())) : -1.0;
}

// The calibrator sets up board 0, starts, reads evaluated results and
// stops, on the boards the program opened with the server's acquisition
// settings: the simulator's sine of 0.8 full scale at 10000 scans/s.
TEST_F(KorvaCalProgram, ACalibratorMeasuresABoardOverTheSerialLine) {
  sp_test::PtyPeer peer(root(), "COM1");
  Program program(root(), {"-c", "-p", "COM1", "-b", "115200", "-s", "1"});
  ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program.err();
  const std::string beforeStart = exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI0;ACT");
  for (const char* line : {"VeMaSetParamStruct_str;BoardId0/AI0;Used;True",
                           "VeMaSetParamStruct_str;BoardId0/AI1;Used;True", "VeMaSetParam_i32;0;AVG_BLOCK_COUNT;10",
                           "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_ALL;0", "VeMaSetParam_i32;0;CMD_START_ACQUISITION;0"})
    EXPECT_EQ(exchange(peer, line), "!00; 0") << line;
  EXPECT_TRUE(awaitSessionLog("INFO: waitForValidResults() valid after: ")) << sessionLog();
  // 0.8 of the 10 V range's full scale.
  const double peak = 8.0;
  EXPECT_NEAR(numberOf(exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI0;ACRMS")), peak / std::sqrt(2.0),
              0.02 * peak / std::sqrt(2.0));
  EXPECT_NEAR(numberOf(exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI0;MAX")), peak, 0.01 * peak);
  EXPECT_EQ(exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI0;PHASE"), "!00; 0; 0");
  EXPECT_EQ(exchange(peer, "VeMaSetParam_i32;0;CMD_STOP_ACQUISITION;0"), "!00; 0");
  program.signal(SIGINT);
  EXPECT_EQ(program.exitCode(), 0) << program.err();
  // The library's text of 515: no results before a start.
  EXPECT_EQ(beforeStart, "!00; ERR_DAQ_NOT_STARTED (0x0203)");
}

// Started from the build tree with no search path set, the program finds
// the device library the build made (here without the test's configuration:
// no boards).
TEST_F(KorvaCalProgram, FromTheBuildTreeItLoadsTheLibraryOfTheBuild) {
  Program program(root(), {"-c"}, {"LD_LIBRARY_PATH="});
  const auto deadline = Clock::now() + kPatience;
  // Ctrl-C ends the program cleanly once its handler is in place, after the
  // library's start.
  while (Clock::now() < deadline &&
         !(contains(program.err(), "No Boards found") && contains(program.err(), "Ctrl-C handler installed")))
    std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(contains(program.err(),
                       "[KORVANET] Device library 'libvmpxi_api.so' bound at interface level 6 (found on the dynamic "
                       "loader's search path)."))
      << program.err();
  program.signal(SIGINT);
  EXPECT_EQ(program.exitCode(), 0) << program.err();
}

// Every line but comments and empty lines gets exactly one answer: the
// version query behind each line must be the next answer that arrives.
TEST_F(KorvaCalProgram, EveryCommandLineGetsExactlyOneAnswer) {
  sp_test::PtyPeer peer(root(), "COM1");
  Program program(root(), {"-c", "-p", "COM1", "-b", "115200", "-s", "1"});
  ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program.err();
  const struct {
    const char* line;
    bool answered;
  } cases[] = {
      {"MS_WAIT 600001", true}, {"MS_WAIT 2147483647", true},
      {"MS_WAIT 5", true},      {"no such command", true},
      {"// a comment", false},  {"", false},
      {"   ", false},
  };
  const std::string version = "!00; 0; 8.3.1 [c]\r";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    peer.send(std::string(c.line) + "\r");
    if (c.answered) {
      // A refused wait answers without waiting: kPatience is far below half
      // of the shortest refused wait (600001 ms).
      const std::string answer = peer.received(4096, kPatience, '\r');
      ASSERT_FALSE(answer.empty()) << "no answer";
      EXPECT_EQ(answer.back(), '\r');
      EXPECT_NE(answer, "\r");
      if (contains(c.line, "MS_WAIT 6") || contains(c.line, "MS_WAIT 2")) {
        EXPECT_NE(answer, "0\r");
        EXPECT_TRUE(contains(answer, "refused")) << answer;
      }
    }
    expectAnswer(peer, "VersionCALSERVER\r", version);
  }
  program.signal(SIGINT);
  EXPECT_EQ(program.exitCode(), 0) << program.err();
}

// The result keywords a calibrator can ask for.
const char* const kResultKeywords[] = {"ACT",   "MIN",        "MAX",  "AVG",  "AVG2", "ACRMS",    "RMS",
                                       "PHASE", "DIFF_FIRST", "DIFF", "TRIG", "FILT", "LASTFRAME"};

// After a library reload and after a start that did not answer 0 no
// result keyword hands out what an earlier run measured.
TEST_F(KorvaCalProgram, NoResultOutlivesALibraryReloadOrAFailedStart) {
  sp_test::PtyPeer peer(root(), "COM1");
  Program program(root(), {"-c", "-p", "COM1", "-b", "115200", "-s", "1"});
  ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program.err();
  const std::string notStarted = exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI0;ACRMS");
  ASSERT_EQ(notStarted, "!00; ERR_DAQ_NOT_STARTED (0x0203)");
  const auto measure = [&] {
    for (const char* line : {"VeMaSetParamStruct_str;BoardId0/AI0;Used;True", "VeMaSetParam_i32;0;AVG_BLOCK_COUNT;10",
                             "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_ALL;0", "VeMaSetParam_i32;0;CMD_START_ACQUISITION;0"})
      EXPECT_EQ(exchange(peer, line), "!00; 0") << line;
    EXPECT_GT(numberOf(exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI0;ACRMS")), 1.0);
  };
  const auto expectNoResults = [&](const char* after) {
    for (const char* keyword : kResultKeywords)
      EXPECT_EQ((exchange)(peer, std::string("VeMaGetParamStruct_str;BoardId0/AI0;") + keyword), notStarted)
          << keyword << " after " << after;
  };

  measure();
  // Board 1 has no channel in its scan (its set-up already says so): its
  // start cannot measure anything.
  exchange(peer, "VeMaSetParam_i32;1;CMD_UPDATE_PARAM_ALL;0");
  const std::string failed = exchange(peer, "VeMaSetParam_i32;0;CMD_START_ACQUISITION;0");
  EXPECT_NE(failed, "!00; 0");
  expectNoResults("the failed start");
  EXPECT_TRUE(awaitSessionLog("nothing to measure on Board BoardId: 1: no channel in the board's scan"))
      << sessionLog();

  EXPECT_EQ(exchange(peer, "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_ALL;0"), "!00; 0");
  EXPECT_EQ(exchange(peer, "VeMaSetParam_i32;0;CMD_START_ACQUISITION;0"), "!00; 0");
  EXPECT_GT(numberOf(exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI0;ACRMS")), 1.0) << "a start that worked";
  exchange(peer, "VeMaSetParam_i32;0;CMD_DRIVER_LOAD;0");
  expectNoResults("the reload");
  program.signal(SIGINT);
  EXPECT_EQ(program.exitCode(), 0) << program.err();
}

// A library reload opens the boards as the start-up does, with the
// server's acquisition settings: the same lines measure again.
TEST_F(KorvaCalProgram, AfterALibraryReloadTheSameLinesMeasureAgain) {
  sp_test::PtyPeer peer(root(), "COM1");
  std::unique_ptr<Program> program;
  ASSERT_NO_FATAL_FAILURE(serveOnCom1(program));
  const auto settings = [&] {
    std::string text;
    for (const char* board : {"BoardId0", "BoardId1"})
      for (const char* item : {"OperationMode", "SampleRate"})
        text += (exchange)(peer, std::string("VeMaGetParamStruct_str;") + board + "/AcqProp;" + item) + "\n";
    return text;
  };
  const std::string atStart = settings();
  EXPECT_TRUE(contains(atStart, "!00; 0; Slave")) << atStart;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "after the start-up" : "after the reload");
    for (const char* line : {"VeMaSetParamStruct_str;BoardId0/AI0;Used;True", "VeMaSetParam_i32;0;AVG_BLOCK_COUNT;4",
                             "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_ALL;0", "VeMaSetParam_i32;0;CMD_START_ACQUISITION;0"})
      EXPECT_EQ(exchange(peer, line), "!00; 0") << line;
    EXPECT_NEAR(numberOf(exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI0;ACRMS")), kSineRms, 0.02 * kSineRms);
    if (run == 0) {
      EXPECT_EQ(exchange(peer, "VeMaSetParam_i32;0;CMD_DRIVER_LOAD;0"), "!00; 0");
      EXPECT_EQ(settings(), atStart) << "the boards hold the server's acquisition settings again";
    }
  }
  EXPECT_EQ(exchange(peer, "VeMaSetParam_i32;0;CMD_STOP_ACQUISITION;0"), "!00; 0");
  endWithCtrlC(*program);
  EXPECT_FALSE(contains(sessionLog(), "Korva system restart failed")) << sessionLog();
}

// Every count of blocks the setter takes can be measured: a start waits
// for one whole evaluation, also one longer than a second. AI0 runs at
// 200,000 scans/s in blocks of 2,000 scans (10 ms), in a ring of 200; an
// evaluation leaves a tenth of the ring free for its copy, as a full ring
// is overwritten.
TEST_F(KorvaCalProgram, EveryAcceptedAverageCanBeMeasured) {
  sp_test::PtyPeer peer(root(), "COM1");
  std::unique_ptr<Program> program;
  ASSERT_NO_FATAL_FAILURE(serveOnCom1(program));
  EXPECT_EQ(exchange(peer, "VeMaSetParamStruct_str;BoardId0/AI0;Used;True"), "!00; 0");
  EXPECT_EQ(exchange(peer, "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_ALL;0"), "!00; 0");
  const struct {
    int count;
    bool accepted;
  } cases[] = {{90, true}, {180, true}, {181, false}, {200, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const std::string set = (exchange)(peer, "VeMaSetParam_i32;0;AVG_BLOCK_COUNT;" + std::to_string(c.count));
    if (!c.accepted) {
      EXPECT_EQ(set, "!00; ERR_PARAM_INVALID (100007)");
      continue;
    }
    EXPECT_EQ(set, "!00; 0");
    const auto sent = Clock::now();
    EXPECT_EQ(exchange(peer, "VeMaSetParam_i32;0;CMD_START_ACQUISITION;0"), "!00; 0");
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(10 * c.count)) << "one whole evaluation";
    EXPECT_NEAR(numberOf(exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI0;ACRMS")), kSineRms, 0.02 * kSineRms);
    EXPECT_EQ(exchange(peer, "VeMaSetParam_i32;0;CMD_STOP_ACQUISITION;0"), "!00; 0");
  }
  endWithCtrlC(*program);
  EXPECT_FALSE(contains(sessionLog(), "*not*valid")) << sessionLog();
}

// Simulated boards of the installed listing by base model, in slots 2 on.
void useBoards(const std::vector<std::string>& baseModels) {
  std::string boards;
  for (std::size_t i = 0; i < baseModels.size(); ++i) {
    const std::string id = "ID" + std::to_string(i);
    boards += "<" + id + "><KEY BaseModel='" + baseModels[i] +
              "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>" +
              std::to_string(i + 2) + "</SlotNumber></" + id + ">";
  }
  std::ofstream(fs::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml", std::ios::binary)
      << "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
         "<SimulatedEnclosures><ID0><KEY EncName='01FFFFF0'/></ID0></SimulatedEnclosures><SimulatedBoards>"
      << boards << "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";
}

// The averaging and the filter of a line for board 1 are bounded by board
// 1's blocks, before its first set-up as after it, whatever board 0 is
// (one without analog inputs has no blocks of them). The server sets every
// board up with blocks of 2,000 scans in a ring of 200: an evaluation
// leaves a tenth of the ring, at least a block, free; a filter takes at
// most a block's scans and one more.
TEST_F(KorvaCalProgram, TheAveragingAndTheFilterAreBoundedByTheBoardTheLineNames) {
  const struct {
    const char* what;
    const char* slot0;  // base model
  } cases[] = {{"a CNT-6 in slot 0", "02000009"}, {"a CANFD-4 in slot 0", "02000008"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    useBoards({c.slot0, "02000001"});
    std::error_code ec;
    fs::remove_all(serverFolder(), ec);
    fs::remove(root() / "dev" / "COM1", ec);
    sp_test::PtyPeer peer(root(), "COM1");
    std::unique_ptr<Program> program;
    ASSERT_NO_FATAL_FAILURE(serveOnCom1(program));
    EXPECT_EQ((exchange)(peer, "VeMaSetParamStruct_str;BoardId1/AI0;Used;True"), "!01; 0");
    const long long size = 2000;
    const long long ring = size * 200;
    long long most = 0;  // blocks per evaluation
    while ((most + 1) * size <= ring - std::max(ring / 10, size)) ++most;
    const std::string refused = "!01; ERR_PARAM_INVALID (100007)";
    const struct {
      std::string line, answer;
    } bounds[] = {
        {"VeMaSetParam_i32;1;FILTER_POINTS;5", "!01; 0"},
        {"VeMaSetParam_i32;1;FILTER_POINTS;" + std::to_string(size + 1), "!01; 0"},
        {"VeMaSetParam_i32;1;FILTER_POINTS;" + std::to_string(size + 2), refused},
        {"VeMaSetParamStruct_str;BoardId1/AI0;FILTER_POINTS;" + std::to_string(size + 2), refused},
        {"VeMaSetParam_i32;1;AVG_BLOCK_COUNT;1000000", refused},
        {"VeMaSetParam_i32;1;AVG_BLOCK_COUNT;" + std::to_string(most + 1), refused},
        {"VeMaSetParamStruct_str;BoardId1/AI0;AVG_BLOCK_COUNT;" + std::to_string(most + 1), refused},
        {"VeMaSetParam_i32;1;AVG_BLOCK_COUNT;" + std::to_string(most), "!01; 0"},
        {"VeMaSetParamStruct_str;BoardId1/AI0;AVG_BLOCK_COUNT;4", "!01; 0"},
    };
    for (const char* when : {"before the set-up", "after the set-up"}) {
      SCOPED_TRACE(when);
      for (const auto& b : bounds) EXPECT_EQ((exchange)(peer, b.line), b.answer) << b.line;
      if (std::string(when) == "before the set-up") {
        EXPECT_EQ((exchange)(peer, "VeMaSetParam_i32;1;CMD_UPDATE_PARAM_ALL;0"), "!01; 0");
      }
    }
    // The last accepted average, four blocks, measures.
    EXPECT_EQ((exchange)(peer, "VeMaSetParam_i32;1;CMD_START_ACQUISITION;0"), "!01; 0");
    const std::string rms = (exchange)(peer, "VeMaGetParamStruct_str;BoardId1/AI0;ACRMS");
    EXPECT_EQ(rms.rfind("!01; 0; ", 0), 0u) << rms;
    EXPECT_EQ((exchange)(peer, "VeMaSetParam_i32;1;CMD_STOP_ACQUISITION;0"), "!01; 0");
    endWithCtrlC(*program);
  }
}

// With board 0 measured, a result query whose target names no board of
// the system answers what the library answers the same target (the board
// identification read through it), never board 0's result; a board of the
// system that is not measured has no result, its keyword in any case
// names the board.
TEST_F(KorvaCalProgram, AResultQueryOfATargetTheLibraryRefusesAnswersAsTheLibraryDoes) {
  sp_test::PtyPeer peer(root(), "COM1");
  std::unique_ptr<Program> program;
  ASSERT_NO_FATAL_FAILURE(serveOnCom1(program));
  for (const char* line : {"VeMaSetParamStruct_str;BoardId0/AI0;Used;True", "VeMaSetParam_i32;0;AVG_BLOCK_COUNT;4",
                           "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_ALL;0", "VeMaSetParam_i32;0;CMD_START_ACQUISITION;0"})
    EXPECT_EQ((exchange)(peer, line), "!00; 0") << line;
  const double measured = numberOf((exchange)(peer, "VeMaGetParamStruct_str;BoardId0/AI0;ACRMS"));
  EXPECT_NEAR(measured, kSineRms, 0.02 * kSineRms);
  const struct {
    const char* target;
    const char* answer;  // empty: board 0's AI0
  } cases[] = {
      {"BoardIdX/AI0", "!00; ERR_TARGET_UNKNOWN (100008)"},
      {"BoardId/AI0", "!00; ERR_TARGET_UNKNOWN (100008)"},
      {"BoardId4294967296/AI0", "!00; ERR_TARGET_UNKNOWN (100008)"},
      {"BoardId0/AI0/AI1", "!00; ERR_TARGET_UNKNOWN (100008)"},
      {"AI0", "!00; ERR_TARGET_UNKNOWN (100008)"},
      {"BoardId7/AI0", "!07; ERR_BOARD_NO_NOT_VALID (100030)"},
      {"BoardId1/AI0", "!01; 0; No result"},
      {"boardid0/AI0", ""},
      {"BOARDID000/AI0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string answer = (exchange)(peer, std::string("VeMaGetParamStruct_str;") + c.target + ";ACRMS");
    if (*c.answer == '\0') {
      EXPECT_NEAR(numberOf(answer), measured, 0.02 * measured) << answer;
      continue;
    }
    EXPECT_EQ(answer, c.answer);
    if (contains(c.answer, "ERR_")) {
      EXPECT_EQ(answer, (exchange)(peer, std::string("VeMaGetParamStruct_str;") + c.target + ";boardname"))
          << "the library's answer";
    }
  }
  EXPECT_EQ((exchange)(peer, "VeMaSetParam_i32;0;CMD_STOP_ACQUISITION;0"), "!00; 0");
  endWithCtrlC(*program);
}

// An update of a channel while measuring answers once that channel has
// results of scans taken after the update; an update while not measuring
// drops them: the channel answers "No result", never 0 as a value. AI2
// goes from its triangle to the calibration source, the analog
// reference's 7.5 V, over 80 blocks (0.8 s) per evaluation.
TEST_F(KorvaCalProgram, AnUpdatedChannelAnswersOnlyResultsTakenAfterTheUpdate) {
  sp_test::PtyPeer peer(root(), "COM1");
  std::unique_ptr<Program> program;
  ASSERT_NO_FATAL_FAILURE(serveOnCom1(program));
  for (const char* line :
       {"VeMaSetParamStruct_str;BoardId0/AI0;Used;True", "VeMaSetParamStruct_str;BoardId0/AI2;Used;True",
        "VeMaSetParam_i32;0;AVG_BLOCK_COUNT;80", "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_ALL;0",
        "VeMaSetParam_i32;0;CMD_START_ACQUISITION;0", "VeMaSetParamStruct_str;BoardId0/ARef0;Mode;RefPosOutEn",
        "VeMaSetParamStruct_str;BoardId0/ARef0;Value;7.5 V", "VeMaSetParamStruct_str;BoardId0/AI2;InputType;CalSource"})
    EXPECT_EQ(exchange(peer, line), "!00; 0") << line;
  EXPECT_GT(numberOf(exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI2;MAX")) -
                numberOf(exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI2;MIN")),
            1.0)
      << "the triangle before the update";

  const auto sent = Clock::now();
  EXPECT_EQ(exchange(peer, "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_AI;2"), "!00; 0");
  EXPECT_GE(Clock::now() - sent, 800ms) << "one whole evaluation after the update";
  // 7.5 V in the 10 V range, 0.75 of full scale: every value of the
  // evaluation.
  for (const char* keyword : {"MIN", "MAX", "AVG", "ACT"})
    EXPECT_NEAR(numberOf((exchange)(peer, std::string("VeMaGetParamStruct_str;BoardId0/AI2;") + keyword)), 7.5, 0.001)
        << keyword;
  EXPECT_NEAR(numberOf(exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI2;ACRMS")), 0.0, 0.001);
  EXPECT_NEAR(numberOf(exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI0;ACRMS")), kSineRms, 0.02 * kSineRms);

  EXPECT_EQ(exchange(peer, "VeMaSetParam_i32;0;CMD_STOP_ACQUISITION;0"), "!00; 0");
  EXPECT_EQ(exchange(peer, "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_AI;2"), "!00; 0");
  for (const char* keyword : {"MIN", "MAX", "AVG", "ACRMS"})
    EXPECT_EQ((exchange)(peer, std::string("VeMaGetParamStruct_str;BoardId0/AI2;") + keyword), "!00; 0; No result")
        << keyword;
  EXPECT_NEAR(numberOf(exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI0;ACRMS")), kSineRms, 0.02 * kSineRms)
      << "the other channel keeps its results";
  endWithCtrlC(*program);
}

// One simulated 4312 dLV: AI channels and 16 digital inputs.
void useOne4312Dlv() { useBoards({"02000005"}); }

// On a board with digital inputs none of which is scanned, their group
// has nothing of its own in a scan: it answers "No result", not bytes of
// another channel.
TEST_F(KorvaCalProgram, ADigitalGroupWithoutAScannedChannelAnswersNoResult) {
  useOne4312Dlv();
  sp_test::PtyPeer peer(root(), "COM1");
  Program program(root(), {"-c", "-p", "COM1", "-b", "115200", "-s", "1"});
  ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program.err();
  for (const char* line : {"VeMaSetParamStruct_str;BoardId0/AI0;Used;True", "VeMaSetParam_i32;0;AVG_BLOCK_COUNT;10",
                           "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_ALL;0", "VeMaSetParam_i32;0;CMD_START_ACQUISITION;0"})
    EXPECT_EQ(exchange(peer, line), "!00; 0") << line;
  EXPECT_GT(numberOf(exchange(peer, "VeMaGetParamStruct_str;BoardId0/AI0;MAX")), 1.0);
  for (const char* keyword : {"ACT", "MIN", "MAX"})
    EXPECT_EQ((exchange)(peer, std::string("VeMaGetParamStruct_str;BoardId0/DI0;") + keyword), "!00; 0; No result")
        << keyword;
  EXPECT_EQ(exchange(peer, "VeMaSetParam_i32;0;CMD_STOP_ACQUISITION;0"), "!00; 0");
  program.signal(SIGINT);
  EXPECT_EQ(program.exitCode(), 0) << program.err();
}

// The digital inputs of a 4312 dLV, Discret0 to 15 at bits 24 to 39 of a
// 64-bit scan, read the levels the simulator gives them: each input reads
// the board's digital output of its number. Their group DI0 is the word
// whose bit k is Discret k; each DI k answers the share of scans it was set.
TEST_F(KorvaCalProgram, ScannedDigitalInputsReadTheirLevels) {
  useOne4312Dlv();
  sp_test::PtyPeer peer(root(), "COM1");
  std::unique_ptr<Program> program;
  ASSERT_NO_FATAL_FAILURE(serveOnCom1(program));
  for (int c = 0; c < 16; ++c)
    EXPECT_EQ((exchange)(peer, "VeMaSetParamStruct_str;BoardId0/Discret" + std::to_string(c) + ";Used;True"), "!00; 0");
  const int high[] = {0, 3, 10, 15};
  unsigned word = 0;
  for (int c : high) {
    EXPECT_EQ((exchange)(peer, "VeMaSetParam_i32;0;CMD_DISCRET_STATE_SET;" + std::to_string(c)), "!00; 0");
    word |= 1u << c;
  }
  for (const char* line : {"VeMaSetParam_i32;0;AVG_BLOCK_COUNT;10", "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_ALL;0",
                           "VeMaSetParam_i32;0;CMD_START_ACQUISITION;0"})
    EXPECT_EQ(exchange(peer, line), "!00; 0") << line;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", word);
  EXPECT_EQ(exchange(peer, "VeMaGetParamStruct_str;BoardId0/DI0;ACT"), std::string("!00; 0; ") + hex);
  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE(c);
    const std::string di = "VeMaGetParamStruct_str;BoardId0/DI" + std::to_string(c);
    EXPECT_EQ((exchange)(peer, di + ";AVG"), std::string("!00; 0; ") + ((word >> c) & 1u ? "1" : "0"));
    EXPECT_EQ((exchange)(peer, di + ";ACRMS"), "!00; 0; 0");
  }
  EXPECT_EQ(exchange(peer, "VeMaSetParam_i32;0;CMD_STOP_ACQUISITION;0"), "!00; 0");
  endWithCtrlC(*program);
  EXPECT_FALSE(contains(sessionLog(), "lies outside the scan")) << sessionLog();
}

// Line noise reaches the session log escaped; the answers are unchanged.
TEST_F(KorvaCalProgram, ReceivedControlBytesReachTheSessionLogEscaped) {
  sp_test::PtyPeer peer(root(), "COM1");
  Program program(root(), {"-c", "-p", "COM1", "-b", "115200", "-s", "1"});
  ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program.err();
  const std::string unknown = exchange(peer, "bar");
  EXPECT_EQ((exchange)(peer, std::string("Ver\x1B[2J\x00sion\x7F\xC3", 14)), unknown);
  peer.send(
      "// red \x1B[31m note \xC2\xB0"
      "C\r");
  EXPECT_EQ(exchange(peer, "VersionCALSERVER"), "!00; 0; 8.3.1 [c]");
  ASSERT_TRUE(awaitSessionLog("Ver\\x1B[2J\\x00sion\\x7F\\xC3")) << sessionLog();
  const std::string log = sessionLog();
  EXPECT_TRUE(contains(log, "VersionCALSERVER")) << "printable lines stay as they are";
  EXPECT_FALSE(contains(log, "\x1B")) << log;
  EXPECT_FALSE(contains(log, std::string(1, '\0')));
  EXPECT_FALSE(contains(log, "\x7F"));
  program.signal(SIGINT);
  EXPECT_EQ(program.exitCode(), 0) << program.err();
}

// Without a window the server waits for its port: one that fails while
// serving or is missing at the start is tried again until it works.
TEST_F(KorvaCalProgram, WithoutAWindowTheServerComesBackWhenItsLineWorksAgain) {
  const auto reopened = [&](std::unique_ptr<sp_test::PtyPeer>& peer) {
    peer.reset();
    std::error_code ec;
    fs::remove(root() / "dev" / "COM5", ec);
    peer = std::make_unique<sp_test::PtyPeer>(root(), "COM5");
    // The host repeats its line until it is answered.
    const auto deadline = Clock::now() + kPatience;
    std::string answer;
    while (answer.empty() && Clock::now() < deadline) {
      peer->send("VersionCALSERVER\r");
      answer = peer->received(64, 500ms, '\r');
    }
    // An answer begun when the wait ended is read to its end.
    if (!answer.empty() && answer.back() != '\r') answer += peer->received(64, 5s, '\r');
    EXPECT_EQ(answer, "!00; 0; 8.3.1 [c]\r");
  };
  std::unique_ptr<sp_test::PtyPeer> peer;
  // No port COM5 at the start.
  Program program(root(), {"-c", "-p", "COM5", "-b", "115200", "-s", "1"});
  ASSERT_TRUE(awaitSessionLog("Waiting for serial port COM5")) << program.err();
  reopened(peer);
  // The host drops off the line and comes back.
  reopened(peer);
  EXPECT_TRUE(contains(sessionLog(), "Serial port COM5 failed: communication exception")) << sessionLog();
  // The port was opened by a quiet try, yet reports its own failures.
  EXPECT_TRUE(contains(sessionLog(), "COM5: read() returned no byte")) << sessionLog();
  program.signal(SIGINT);
  EXPECT_EQ(program.exitCode(), 0) << program.err();
}

// A rate the serial port never takes, from the command line or from
// "settings.ini": the start ends at once with exit code 1, the log naming
// the port and the rate as given (never as a negative number), rather than
// waiting for a port that could never serve.
TEST_F(KorvaCalProgram, ARateThePortNeverTakesEndsTheStartWithExitCode1) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* settings;
    const char* rate;
  } cases[] = {
      {"-b 230400", {"-c", "-s", "1", "-p", "COM4", "-b", "230400"}, "", "230400"},
      {"stored 4294967295", {"-c", "-s", "1"}, "[General]\nSerialPort=COM4\nBaudRate=4294967295\n", "4294967295"},
  };
  sp_test::PtyPeer peer(root(), "COM4");
  for (const auto& rate : cases) {
    SCOPED_TRACE(rate.name);
    std::error_code ec;
    fs::remove_all(serverFolder(), ec);
    fs::create_directories(serverFolder());
    std::ofstream(serverFolder() / "settings.ini") << rate.settings;
    Program program(root(), rate.arguments);
    EXPECT_EQ(program.exitCode(), 1) << program.err();
    const std::string log = sessionLog();
    EXPECT_TRUE(contains(log, std::string("Could not open port COM4 at ") + rate.rate + ": baud rate not supported"))
        << log;
    EXPECT_TRUE(contains(log, std::string("KORVA_CAL cannot serve port COM4 at ") + rate.rate)) << log;
    EXPECT_FALSE(contains(log, "Waiting for serial port")) << log;
    EXPECT_FALSE(contains(log, " at -1")) << log;
  }
}

// A port missing at the start is reported then, with its name and rate,
// and the tries after it (one a second) stay quiet until a minute has
// passed.
TEST_F(KorvaCalProgram, AMissingPortIsReportedWhenItGoesMissingAndThenAtMostOnceAMinute) {
  Program program(root(), {"-c", "-s", "1", "-p", "COM5", "-b", "115200"});
  ASSERT_TRUE(awaitSessionLog("Waiting for serial port COM5")) << program.err();
  // Four tries at least.
  std::this_thread::sleep_for(4500ms);
  const std::string log = sessionLog();
  const auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Could not open port COM5 at 115200"), 1u) << log;
  EXPECT_EQ(count("COM5: cannot open"), 1u) << log;
  EXPECT_EQ(count("[ERROR]"), 2u) << log;
  program.signal(SIGINT);
  EXPECT_EQ(program.exitCode(), 0) << program.err();
}

// Started with -c the server serves whatever the display variables name
// (none on a machine reached over ssh or run as a service, one nobody
// serves, the X platform asked for): its window is never shown. Without -c
// a start without a usable display ends with one line that names it and
// exit code 1, before anything else.
TEST_F(KorvaCalProgram, WithoutADisplayTheCommandLineServerServesAndTheWindowEndsWithOneLine) {
  const std::string display = gui_test::unservedDisplay();
  const struct {
    const char* what;
    std::vector<std::string> arguments, env;
    std::string named;  // empty: it serves
  } cases[] = {
      {"-c, no display",
       {"--command_line", "-s", "1", "-p", "COM1"},
       {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="},
       ""},
      {"-c, a display nobody serves", {"-c", "-s", "1", "-p", "COM1"}, {"DISPLAY=" + display, "QT_QPA_PLATFORM="}, ""},
      {"-c, the X platform asked for", {"-c", "-s", "1"}, {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"}, ""},
      {"window, no display", {"-s", "1"}, {"DISPLAY=", "QT_QPA_PLATFORM="}, "DISPLAY is not set"},
      {"window, a display nobody serves",
       {"-s", "1"},
       {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"},
       "'" + display + "'"},
      // Platforms Qt has no plugin of here, and Qt's X platform named on
      // the command line of command-line mode.
      {"window, no Wayland plugin", {"-s", "1"}, {"DISPLAY=", "QT_QPA_PLATFORM=wayland"}, "platform 'wayland'"},
      {"window, a made-up plugin", {"-s", "1"}, {"QT_QPA_PLATFORM=nosuchplugin"}, "platform 'nosuchplugin'"},
      {"window, wayland then xcb without a display",
       {"-s", "1"},
       {"DISPLAY=", "QT_QPA_PLATFORM=wayland;xcb"},
       "DISPLAY is not set"},
      {"-c -platform xcb, no display",
       {"-c", "-platform", "xcb", "-s", "1"},
       {"DISPLAY=", "QT_QPA_PLATFORM="},
       "DISPLAY is not set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(serverFolder(), ec);
    fs::remove(root() / "dev" / "COM1", ec);
    sp_test::PtyPeer peer(root(), "COM1");
    Program program(root(), c.arguments, c.env);
    if (!c.named.empty()) {
      EXPECT_EQ(program.exitCode(), 1) << program.err();
      const std::string err = program.err();
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_TRUE(contains(err, c.named)) << err;
      EXPECT_TRUE(contains(err, "display")) << err;
      continue;
    }
    ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program.err();
    expectAnswer(peer, "VersionCALSERVER\r", "!00; 0; 8.3.1 [c]\r");
    program.signal(SIGINT);
    EXPECT_EQ(program.exitCode(), 0) << program.err();
    EXPECT_EQ(readFile(serverFolder() / "_IPC.txt"), "STOPPED");
  }
}

// An X server that has no other client resets as its last client leaves
// and may refuse connections meanwhile: the window starts on it every
// time, and its start leaves the server as it was (from the program's
// first connection to its end the server is never without one of its
// clients, as the server's audit of connections tells); it serves, and
// Ctrl-C ends it as Quit does.
// How often the program's clients of the X server went down to none, by
// the server's audit lines ("client 3 connected from local host ( uid=0
// gid=0 pid=812 )", "client 3 disconnected").
int timesWithoutClients(const std::string& auditText, pid_t program) {
  std::map<int, bool> programs;  // client number -> the program's
  int open = 0, none = 0;
  std::istringstream lines(auditText);
  const std::regex connected(R"(client (\d+) connected .*pid=(\d+))"), disconnected(R"(client (\d+) disconnected)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, connected)) {
      const bool own = std::stoi(match[2]) == program;
      programs[std::stoi(match[1])] = own;
      if (own) ++open;
    } else if (std::regex_search(line, match, disconnected) && programs[std::stoi(match[1])]) {
      programs[std::stoi(match[1])] = false;
      if (--open == 0) ++none;
    }
  }
  return none;
}

TEST_F(KorvaCalProgram, TheWindowStartsOnAnXServerWithoutOtherClientsEveryTime) {
  const fs::path audit = root() / "xvfb-audit.txt";
  const gui_test::StartedXvfb bare = gui_test::startXvfb({"-audit", "4"}, false, audit.string());
  ASSERT_GT(bare.pid, 0);
  ASSERT_FALSE(bare.display.empty());
  struct EndServer {
    pid_t pid;
    ~EndServer() {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  } endServer{bare.pid};
  constexpr int kStarts = 20;
  int served = 0;
  for (int start = 0; start < kStarts; ++start) {
    SCOPED_TRACE(start);
    std::error_code ec;
    fs::remove_all(serverFolder(), ec);
    fs::remove(root() / "dev" / "COM1", ec);
    sp_test::PtyPeer peer(root(), "COM1");
    Program program(root(), {"-p", "COM1", "-s", "1"}, {"DISPLAY=" + bare.display, "QT_QPA_PLATFORM=xcb"});
    if (!awaitSessionLog("KORVA_CAL listener started")) {
      // The server's lines tell whether the start reached it at all.
      ADD_FAILURE() << "exit " << program.exitCode() << ": " << program.err() << "\nthe X server's audit:\n"
                    << readFile(audit);
      continue;
    }
    expectAnswer(peer, "VersionCALSERVER\r", "!00; 0; 8.3.1 [c]\r");
    program.signal(SIGINT);
    EXPECT_EQ(program.exitCode(), 0) << program.err();
    EXPECT_EQ(readFile(serverFolder() / "_IPC.txt"), "STOPPED");
    EXPECT_EQ(timesWithoutClients(readFile(audit), program.id()), 1) << "the server was left without a client";
    ++served;
  }
  EXPECT_EQ(served, kStarts);
}

// While the session log is open the log goes there and not to standard
// error; before it opens and after the session, standard error has it.
TEST_F(KorvaCalProgram, WhileASessionLogIsOpenTheLogGoesThereAlone) {
  sp_test::PtyPeer peer(root(), "COM1");
  Program program(root(), {"-c", "-s", "1", "-p", "COM1"});
  ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program.err();
  expectAnswer(peer, "VersionCALSERVER\r", "!00; 0; 8.3.1 [c]\r");
  ASSERT_TRUE(awaitSessionLog("8.3.1 [c]; VersionCALSERVER"));
  program.signal(SIGINT);
  EXPECT_EQ(program.exitCode(), 0) << program.err();
  const std::string err = program.err();
  EXPECT_TRUE(contains(err, "Application start")) << err;
  EXPECT_FALSE(contains(err, "KORVA_CAL listener started")) << err;
  EXPECT_FALSE(contains(err, "VersionCALSERVER")) << err;
  EXPECT_TRUE(contains(err, "Logging stopped")) << err;
  EXPECT_FALSE(contains(sessionLog(), "Application start"));
}

// 5,000 protocol lines, without a window and with the log view shown: each
// is answered as the log grows. (What a line costs
// as the log grows is measured by korva_cal_log_view_bench.)
TEST_F(KorvaCalProgram, EveryLineIsAnsweredAsTheLogGrowsWithAndWithoutItsView) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* settings;
  } modes[] = {
      {"command line", {"-c", "-s", "1"}, "[General]\nSerialPort=COM1\nBaudRate=115200\n"},
      {"log view shown", {"-s", "1"}, "[General]\nSerialPort=COM1\nBaudRate=115200\nLogVisible=true\n"},
  };
  constexpr int kLines = 5000;
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.name);
    std::error_code ec;
    fs::remove_all(serverFolder(), ec);
    fs::remove(root() / "dev" / "COM1", ec);
    fs::create_directories(serverFolder());
    std::ofstream(serverFolder() / "settings.ini") << mode.settings;
    sp_test::PtyPeer peer(root(), "COM1");
    Program program(root(), mode.arguments);
    ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program.err();
    for (int i = 0; i < kLines; ++i) {
      peer.send("VersionCALSERVER\r");
      ASSERT_EQ(peer.received(64, 30s, '\r'), "!00; 0; 8.3.1 [c]\r") << "line " << i;
    }
    program.signal(mode.arguments.front() == "-c" ? SIGINT : SIGTERM);
    program.exitCode();
  }
}

TEST_F(KorvaCalProgram, AMissingDeviceLibraryLeavesTheServerRunning) {
  sp_test::PtyPeer peer(root(), "COM1");
  // A copy of the program in a folder without the library, which its
  // search path does not reach either.
  const fs::path copy = root() / "unbound" / "korva_cal";
  fs::create_directories(copy.parent_path());
  std::error_code ec;
  fs::create_hard_link(KORVA_CAL_PROGRAM, copy, ec);
  if (ec) fs::copy_file(KORVA_CAL_PROGRAM, copy);
  Program program(root(), {"-c", "-s", "1"}, {"LD_LIBRARY_PATH=" + root().string()}, copy);
  ASSERT_TRUE(awaitSessionLog("KORVA_CAL listener started")) << program.err();
  EXPECT_TRUE(contains(program.err(), "[KORVANET] Device library 'libvmpxi_api.so' not found; looked in: " +
                                          (copy.parent_path() / "libvmpxi_api.so").string() + " (beside the program)"))
      << program.err();
  EXPECT_TRUE(contains(program.err(), "ERROR: Korva system initialization failed"));
  EXPECT_TRUE(contains(program.err(), "Error: Korva system initialization failed"));
  expectAnswer(peer, "VersionCALSERVER\r", "!00; 0; 8.3.1 [c]\r");
  program.signal(SIGHUP);
  EXPECT_EQ(program.exitCode(), 0) << program.err();
  EXPECT_EQ(readFile(serverFolder() / "_IPC.txt"), "STOPPED");
}

}  // namespace
}  // namespace korva_cal_test
