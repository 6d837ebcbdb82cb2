// The explorer's start as exq-dump runs it, from a folder of its own that
// holds a copy of the program, the device library beside it (the assembled
// one with its listings and a configuration document, or a stand-in that
// writes down its calls) and nothing on the loader path, in a fresh
// platform root; the local system's report it saves, and the remote branch
// of the loopback test node it selects.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "exq/version_heads.h"
#include "test_node/test_node_process.h"
#include "xpugi/text.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

const char* const kBoardKeys[2] = {
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
    "<KEY BaseModel='02000001' BaseVersion='01100' ConModel='FFFFFFFF' FeatureSet='00010000'/>",
};
const char* const kBoardNames[2] = {"KORVA-4130-LV", "KORVA-4130-LV-L1B"};
const char* const kBaseVersions[2] = {"01000", "01100"};
const char* const kFeatureSets[2] = {"00000000", "00010000"};

struct Item {
  int depth = 0;
  int type = 0;
  std::string name;
  std::string texts;
  int state = 0;
};

struct Tree {
  std::string name;
  int boards = -1;
  int reportRows = -1;
  std::vector<Item> items;

  std::vector<Item> below(const std::vector<int>& types) const {
    std::vector<Item> found;
    for (const Item& item : items)
      if (item.depth == 1 && std::find(types.begin(), types.end(), item.type) != types.end()) found.push_back(item);
    return found;
  }
};

struct Dump {
  int status = -1;
  int result = -1;
  Tree demo;
  Tree local;
  // --report, --node: their lines' codes and the remote branch.
  int report = -1;
  int select = -1;
  int remote = -1;
  Tree remoteTree;
  // File names of the version lines, and the version text of each.
  std::vector<std::string> versionFiles;
  std::vector<std::string> versionTexts;
  std::string out;
  std::string err;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!line.empty() && line.back() == separator) parts.emplace_back();
  return parts;
}

Dump parse(Dump dump) {
  Tree* tree = nullptr;
  std::istringstream in(dump.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("result ", 0) == 0) {
      dump.result = std::stoi(line.substr(7));
    } else if (line.rfind("report ", 0) == 0 || line.rfind("select ", 0) == 0 || line.rfind("remote ", 0) == 0) {
      const int code = std::stoi(line.substr(7));
      (line[0] == 'r' ? (line[2] == 'p' ? dump.report : dump.remote) : dump.select) = code;
    } else if (line.rfind("tree ", 0) == 0) {
      tree = line.find("Demo System") != std::string::npos     ? &dump.demo
             : line.find("Remote System") != std::string::npos ? &dump.remoteTree
                                                               : &dump.local;
      const std::size_t boards = line.find(" boards ");
      tree->name = line.substr(5, boards - 5);
      std::istringstream numbers(line.substr(boards));
      std::string word;
      numbers >> word >> tree->boards >> word >> word >> tree->reportRows;
    } else if (line.rfind("version\t", 0) == 0) {
      const std::vector<std::string> fields = split(line, '\t');
      dump.versionFiles.push_back(fields.at(1));
      dump.versionTexts.push_back(fields.size() > 3 ? fields[3] : std::string());
    } else if (tree) {
      const std::vector<std::string> fields = split(line, '\t');
      if (fields.size() != 5) continue;
      tree->items.push_back({std::stoi(fields[0]), std::stoi(fields[1]), fields[2], fields[3], std::stoi(fields[4])});
    }
  }
  return dump;
}

class StartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = temporaryFolder("exq-start-");
    root_ = temporaryFolder("exq-root-");
    place(EXQ_DUMP, folder_ / "exq-dump");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::remove_all(root_, ec);
  }

  static fs::path temporaryFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern;
  }
  // A hard link where the file system allows one: the library is large.
  static void place(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_hard_link(fs::canonical(from), to, ec);
    if (ec) fs::copy_file(fs::canonical(from), to);
  }

  // The assembled library with its listings and a configuration of
  // `boards` simulated 4130 LV boards of the installed listing in slots 2 on
  // of an enclosure of that listing model.
  void assembledLibrary(int boards, const std::string& enclosure = "01FFFFF0") {
    const fs::path built = fs::canonical(DEVICE_LIBRARY);
    place(built, folder_ / "libvmpxi_api.so");
    for (const auto& entry : fs::directory_iterator(built.parent_path())) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".xml" || extension == ".lst"))
        place(entry.path(), folder_ / entry.path().filename());
    }
    std::string entries;
    for (int i = 0; i < boards; ++i) {
      const std::string id = "ID" + std::to_string(i);
      entries += "<" + id + ">" + kBoardKeys[i % 2] + "<EncNumber>0</EncNumber><SlotNumber>" + std::to_string(i + 2) +
                 "</SlotNumber></" + id + ">";
    }
    std::ofstream(folder_ / "vmpxi_api_config.xml", std::ios::binary)
        << "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
           "<SimulatedEnclosures><ID0><KEY EncName='"
        << enclosure << "'/></ID0></SimulatedEnclosures><SimulatedBoards>" << entries
        << "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";
  }
  void fakeLibrary() { place(FAKE_LIBRARY, folder_ / "libvmpxi_api.so"); }

  // exq-dump from its folder, with this process's environment less the
  // loader path and the stand-in's settings, plus `extra`.
  Dump run(const std::vector<std::string>& arguments, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      if (text.rfind("LD_LIBRARY_PATH=", 0) == 0 || text.rfind("KORVA_PLAT_ROOT=", 0) == 0 ||
          text.rfind("KORVA_FAKE_", 0) == 0)
        continue;
      environment.push_back(text);
    }
    environment.push_back("KORVA_PLAT_ROOT=" + root_.string());
    environment.push_back("KORVA_FAKE_API_LOG=" + (root_ / "calls.txt").string());
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::vector<std::string> argumentTexts = {(folder_ / "exq-dump").string()};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());

    std::vector<char*> argv, envp;
    for (std::string& text : argumentTexts) argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    const std::string out = (root_ / "out.txt").string(), err = (root_ / "err.txt").string();
    const pid_t child = ::fork();
    if (child == 0) {
      const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (outFile < 0 || errFile < 0 || ::chdir(folder_.c_str()) != 0) ::_exit(127);
      ::dup2(outFile, 1);
      ::dup2(errFile, 2);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    Dump dump;
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    dump.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    dump.out = readFile(out);
    dump.err = readFile(err);
    return parse(dump);
  }

  // The stand-in's calls, one line each.
  std::vector<std::string> calls() const { return split(readFile(root_ / "calls.txt"), '\n'); }
  static std::size_t count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }
  // Position of the first line at or after `from` equal to `line`; npos when none.
  static std::size_t position(const std::vector<std::string>& lines, const std::string& line, std::size_t from = 0) {
    const auto found =
        std::find(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end(), line);
    return found == lines.end() ? std::string::npos : static_cast<std::size_t>(found - lines.begin());
  }

  fs::path folder_;
  fs::path root_;
};

struct RealCase {
  int boards;
  bool simulateHardware;
};

class RealLibraryStart : public StartTest, public ::testing::WithParamInterface<RealCase> {};

TEST_P(RealLibraryStart, BothTreesHoldTheLibrarysEnclosuresAndBoards) {
  const auto [boards, simulateHardware] = GetParam();
  assembledLibrary(boards);
  const Dump dump = run(simulateHardware ? std::vector<std::string>{"--sim-as-hw"} : std::vector<std::string>{});
  ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
  EXPECT_EQ(dump.result, 0);
  EXPECT_NE(dump.err.find("log: Configuration Path: " + (folder_ / "vmpxi_api_config.xml").string() + "\n"),
            std::string::npos)
      << dump.err;

  EXPECT_EQ(dump.demo.name, "Demo System");
  EXPECT_EQ(dump.local.name, "Local System");
  std::vector<const Tree*> withBoards = {&dump.demo};
  if (simulateHardware) withBoards.push_back(&dump.local);
  for (const Tree* tree : withBoards) {
    SCOPED_TRACE(tree->name);
    EXPECT_EQ(tree->below({2}).size(), 1u);
    EXPECT_EQ(tree->boards, boards);
    EXPECT_EQ(tree->reportRows, boards + 1);
    // The default enclosure has no user slots: every board is shown below
    // the root, in board order, as an orphan.
    const std::vector<Item> items = tree->below({3, 6, 14});
    ASSERT_EQ(items.size(), static_cast<std::size_t>(boards)) << dump.out.substr(0, 2000);
    for (int i = 0; i < boards; ++i) {
      EXPECT_EQ(items[i].texts.substr(0, items[i].texts.find(" | ")), kBoardNames[i % 2]);
      EXPECT_EQ(items[i].type, 6);
      EXPECT_EQ(items[i].state, 3);
    }
  }
  if (!simulateHardware) {
    // No hardware here: the local system is its enclosures alone.
    EXPECT_EQ(dump.local.below({2}).size(), 1u);
    EXPECT_TRUE(dump.local.below({3, 6, 14}).empty());
    EXPECT_EQ(dump.local.reportRows, 1);
  }
  EXPECT_EQ(std::count(dump.versionFiles.begin(), dump.versionFiles.end(), "vmpxi_api.dll"), 1);
}

// The explorer compares the versions of a node's parts with its own by
// their first two numbers and asks the library for its worker threads from
// 2.4 on: the library of this suite reports the explorer's version, four
// numbers with the source revision last.
TEST_F(StartTest, TheAssembledLibraryReportsTheExplorersVersion) {
  assembledLibrary(1);
  const Dump dump = run({});
  ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
  const auto library = std::find(dump.versionFiles.begin(), dump.versionFiles.end(), "vmpxi_api.dll");
  ASSERT_NE(library, dump.versionFiles.end()) << dump.out;
  const std::string version = dump.versionTexts.at(static_cast<std::size_t>(library - dump.versionFiles.begin()));
  const std::vector<std::string> numbers = split(version, '.');
  ASSERT_EQ(numbers.size(), 4u) << version;
  for (const std::string& number : numbers)
    EXPECT_TRUE(!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) << version;
  const std::vector<std::string> explorer = split(exq::kExplorerVersion, '.');
  EXPECT_EQ(numbers[0], explorer.at(0)) << version;
  EXPECT_EQ(numbers[1], explorer.at(1)) << version;
}

INSTANTIATE_TEST_SUITE_P(Boards, RealLibraryStart,
                         ::testing::Values(RealCase{2, true}, RealCase{2, false}, RealCase{5, true},
                                           RealCase{5, false}),
                         [](const auto& info) {
                           return std::to_string(info.param.boards) +
                                  (info.param.simulateHardware ? "Simulated" : "WithoutHardware");
                         });

TEST_F(StartTest, AnUnknownOptionIsRefused) {
  fakeLibrary();
  const Dump dump = run({"--simulate"});
  EXPECT_EQ(dump.status, 2);
  EXPECT_NE(dump.err.find("unknown option '--simulate'"), std::string::npos) << dump.err;
  EXPECT_NE(dump.err.find("usage: exq-dump [--sim-as-hw] [--no-emulated-times]"), std::string::npos);
  EXPECT_TRUE(calls().empty());
}

// The stand-in's lines of the requests that start and tune the library.
std::vector<std::string> startRequests(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line.rfind("VeMaSetParamStruct_str", 0) == 0 || line.rfind("VeMaDriver", 0) == 0 ||
        line.rfind("VeMaSetParam_i32 0 11", 0) == 0 || line == "VeMaGetParamStruct_str driver/api version" ||
        line == "VeMaGetParamStruct_str System/Config Path")
      kept.push_back(line);
  return kept;
}

TEST_F(StartTest, TheRequestsReachTheLibraryInOrder) {
  fakeLibrary();
  const Dump dump = run({});
  ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
  const std::vector<std::string> lines = calls();
  const std::vector<std::string> expected = {
      "VeMaGetParamStruct_str driver/api version",
      "VeMaSetParamStruct_str driver/api/config/xml AllowCachedMergeResult false",
      "VeMaSetParamStruct_str driver/api/config/simulation mode SIMMODE_FORCE",
      "VeMaDriverInit SIMMODE_FORCE",
      "VeMaSetParam_i32 0 1104 0",
      "VeMaGetParamStruct_str System/Config Path",
      "VeMaSetParam_i32 0 1105 0",
      "VeMaDriverDeInit",
      "VeMaSetParamStruct_str driver/api/config/simulation mode SIMMODE_OFF",
      "VeMaGetParamStruct_str driver/api version",
      "VeMaSetParamStruct_str driver/api/config/xml AllowCachedMergeResult false",
      "VeMaDriverInit SIMMODE_OFF",
      "VeMaSetParam_i32 0 1104 0",
      // The model goes at the end of the run.
      "VeMaSetParam_i32 0 1105 0",
      "VeMaDriverDeInit",
  };
  EXPECT_EQ(startRequests(lines), expected);
  // The listings are read between the open and the configuration path.
  const std::size_t opened = position(lines, "VeMaSetParam_i32 0 1104 0");
  const std::size_t path = position(lines, "VeMaGetParamStruct_str System/Config Path");
  for (const char* listing :
       {"EnclosureListing/Key2Name Raw", "EnclosureListing/Listing Raw", "BoardListing/Key2Name Raw",
        "BoardListing/BaseEEPROM entries", "BoardListing/ConEEPROM entries", "BoardListing/Peripherals entries"}) {
    const std::size_t at = position(lines, std::string("VeMaGetParamStruct_str ") + listing);
    EXPECT_GT(at, opened) << listing;
    EXPECT_LT(at, path) << listing;
  }
  // The versions are read once the local system runs.
  EXPECT_GT(position(lines, "VeMaGetParamStruct_str driver/api SystemVersions"),
            position(lines, "VeMaDriverInit SIMMODE_OFF"));
  EXPECT_EQ(dump.demo.below({2}).size(), 1u);
  EXPECT_EQ(dump.local.below({2}).size(), 1u);
  EXPECT_EQ(dump.versionFiles, std::vector<std::string>{"vmpxi_api.dll"});
}

// The library forgets its settings at every stop: the choice of no
// emulated times goes right before each start the model makes, the local
// one and the fall-back to forced simulation too (the node's own retries
// while the hardware is in use only set the mode again); without the
// choice none of it is sent.
TEST_F(StartTest, TheTimingChoiceReachesEveryStart) {
  fakeLibrary();
  const std::string noPacing = "VeMaSetParamStruct_str driver/api/config/i2c_sim limit_speed false";
  const std::string noSleeps = "VeMaSetParamStruct_str driver/api/config/sleeps skip true";
  const std::string mode = "VeMaSetParamStruct_str driver/api/config/simulation mode ";
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::size_t starts;
    bool tuned;
  } cases[] = {
      {"emulated", {}, {}, 2, false},
      {"none", {"--no-emulated-times"}, {}, 2, true},
      {"none, local hardware in use", {"--no-emulated-times"}, {"KORVA_FAKE_INIT_SIMMODE_OFF=1"}, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root_ / "calls.txt");
    run(c.arguments, c.environment);
    const std::vector<std::string> lines = startRequests(calls());
    EXPECT_EQ(count(lines, noPacing), c.tuned ? c.starts : 0u);
    EXPECT_EQ(count(lines, noSleeps), c.tuned ? c.starts : 0u);
    std::size_t starts = 0;
    for (std::size_t at = 2; at < lines.size(); ++at) {
      const bool retry = lines[at - 1].rfind(mode, 0) == 0 && lines[at - 2].rfind("VeMaDriverInit ", 0) == 0;
      if (lines[at].rfind("VeMaDriverInit ", 0) != 0 || retry) continue;
      ++starts;
      if (c.tuned) {
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(at - 2),
                                           lines.begin() + static_cast<std::ptrdiff_t>(at)),
                  (std::vector<std::string>{noPacing, noSleeps}))
            << lines[at];
      }
    }
    EXPECT_EQ(starts, c.starts);
  }
}

struct VersionCase {
  const char* version;
  bool threads;
};

void PrintTo(const VersionCase& version, std::ostream* out) { *out << "'" << version.version << "'"; }

class LibraryVersion : public StartTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(LibraryVersion, ThreadsAreAskedForFromVersionTwoPointFourOn) {
  fakeLibrary();
  const Dump dump = run({}, {std::string("KORVA_FAKE_VERSION=") + GetParam().version});
  ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
  const std::vector<std::string> lines = startRequests(calls());
  const std::string thread = "VeMaSetParamStruct_str driver/api/config/thread Enabled true";
  ASSERT_EQ(count(lines, thread), GetParam().threads ? 2u : 0u);
  if (!GetParam().threads) return;
  // Before each initialisation, after the version read.
  EXPECT_LT(position(lines, thread), position(lines, "VeMaDriverInit SIMMODE_FORCE"));
  EXPECT_LT(position(lines, thread, position(lines, "VeMaDriverDeInit")),
            position(lines, "VeMaDriverInit SIMMODE_OFF"));
}

INSTANTIATE_TEST_SUITE_P(Versions, LibraryVersion,
                         ::testing::Values(VersionCase{"2.4", true}, VersionCase{"3.0.1", true},
                                           VersionCase{"2..10", true}, VersionCase{"2.3.9", false},
                                           VersionCase{"2", false}, VersionCase{"", false}, VersionCase{"abc", false},
                                           VersionCase{"2.x", false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

struct FailureCase {
  const char* what;
  std::vector<std::string> environment;
  std::vector<std::string> arguments;
  int result;
  bool demoTree;
  bool localTree;
};

void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.what; }

class StartFailure : public StartTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartFailure, EndsWithItsCode) {
  fakeLibrary();
  const FailureCase& failure = GetParam();
  const Dump dump = run(failure.arguments, failure.environment);
  EXPECT_EQ(dump.result, failure.result) << dump.out << dump.err;
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(dump.demo.below({2}).size(), failure.demoTree ? 1u : 0u);
  EXPECT_EQ(dump.local.below({2}).size(), failure.localTree ? 1u : 0u);
  const std::vector<std::string> lines = calls();
  // The model's end de-initialises the library whatever the start left.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().empty() ? lines[lines.size() - 2] : lines.back(), "VeMaDriverDeInit");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFailure,
    ::testing::Values(
        FailureCase{"DemoHardwareInUse", {"KORVA_FAKE_INIT_SIMMODE_FORCE=1"}, {}, 10, false, false},
        FailureCase{"DemoDataFoldersMissing", {"KORVA_FAKE_INIT_SIMMODE_FORCE=100010"}, {}, 100010, false, false},
        FailureCase{"DemoBoardsWontOpen", {"KORVA_FAKE_OPEN_SIMMODE_FORCE=10"}, {}, 10, false, false},
        FailureCase{"LocalHardwareInUse", {"KORVA_FAKE_INIT_SIMMODE_OFF=1"}, {}, 10, true, false},
        FailureCase{"LocalBoardsWontOpen", {"KORVA_FAKE_OPEN_SIMMODE_OFF=10"}, {}, 10, true, false},
        FailureCase{"LocalDataFoldersMissing", {"KORVA_FAKE_INIT_SIMMODE_OFF=100010"}, {}, 100010, true, false},
        FailureCase{"NoVersions", {"KORVA_FAKE_FAIL=SystemVersions"}, {"--sim-as-hw"}, 100, true, true},
        FailureCase{"NoConfigurationPath", {"KORVA_FAKE_FAIL=Path"}, {}, 4, false, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(StartTest, HardwareInUseAtTheDemoStartOpensAndClosesNothing) {
  fakeLibrary();
  run({}, {"KORVA_FAKE_INIT_SIMMODE_FORCE=1"});
  const std::vector<std::string> lines = startRequests(calls());
  EXPECT_EQ(count(lines, "VeMaSetParam_i32 0 1104 0"), 0u);
  EXPECT_EQ(count(lines, "VeMaSetParam_i32 0 1105 0"), 0u);
  EXPECT_EQ(count(lines, "VeMaDriverInit SIMMODE_OFF"), 0u);
}

TEST_F(StartTest, AFailedInitialisationSendsNothingMore) {
  fakeLibrary();
  run({}, {"KORVA_FAKE_INIT_SIMMODE_FORCE=100010"});
  const std::vector<std::string> expected = {
      "VeMaGetParamStruct_str driver/api version",
      "VeMaSetParamStruct_str driver/api/config/xml AllowCachedMergeResult false",
      "VeMaSetParamStruct_str driver/api/config/simulation mode SIMMODE_FORCE",
      "VeMaDriverInit SIMMODE_FORCE",
      "VeMaDriverDeInit",
  };
  EXPECT_EQ(startRequests(calls()), expected);
}

TEST_F(StartTest, UnusableLocalHardwareLeavesTheLibraryInForcedSimulation) {
  fakeLibrary();
  const Dump dump = run({}, {"KORVA_FAKE_INIT_SIMMODE_OFF=1"});
  ASSERT_EQ(dump.result, 10);
  const std::vector<std::string> lines = startRequests(calls());
  // The local start tries three times while the hardware is in use.
  const std::size_t local = position(lines, "VeMaDriverInit SIMMODE_OFF");
  ASSERT_NE(local, std::string::npos);
  const std::size_t fallback =
      position(lines, "VeMaSetParamStruct_str driver/api/config/simulation mode SIMMODE_FORCE", local);
  ASSERT_NE(fallback, std::string::npos);
  const std::vector<std::string> after(lines.begin() + static_cast<std::ptrdiff_t>(fallback), lines.end());
  const std::vector<std::string> expected = {
      "VeMaSetParamStruct_str driver/api/config/simulation mode SIMMODE_FORCE",
      "VeMaDriverInit SIMMODE_FORCE",
      "VeMaSetParam_i32 0 1104 0",
      "VeMaSetParam_i32 0 1105 0",
      "VeMaDriverDeInit",
  };
  EXPECT_EQ(after, expected);
  EXPECT_EQ(count(lines, "VeMaDriverInit SIMMODE_OFF"), 3u);
}

// The local system's report as the user saves it: the header and one line
// a board, seven fields each, or twenty in the detailed form.
TEST_F(StartTest, TheReportOfTheLocalSystem) {
  assembledLibrary(2);
  const fs::path file = root_ / "report.txt";
  for (const bool detailed : {false, true}) {
    SCOPED_TRACE(detailed ? "detailed" : "short");
    std::vector<std::string> arguments = {"--sim-as-hw", "--report", file.string()};
    if (detailed) arguments.push_back("--detailed");
    const Dump dump = run(arguments);
    ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
    EXPECT_EQ(dump.report, 0);
    const std::vector<std::string> lines = split(readFile(file), '\n');
    ASSERT_EQ(lines.size(), 4u) << readFile(file);
    EXPECT_EQ(lines.back(), "");
    if (!detailed) {
      EXPECT_EQ(lines[0], "Board Name; Base Name; Base Version; Feature; Base Serial; Base Cal Date; Con Serial; ");
    }
    for (int board = 0; board < 2; ++board) {
      const std::string& line = lines[static_cast<std::size_t>(board) + 1];
      ASSERT_GE(line.size(), 2u);
      EXPECT_EQ(line.substr(line.size() - 2), "; ");
      const std::vector<std::string> fields = split(line.substr(0, line.size() - 2), ';');
      EXPECT_EQ(fields.size(), detailed ? 20u : 7u) << line;
      EXPECT_EQ(fields[0], kBoardNames[board]);
      if (!detailed) {
        // What the boards' EEPROMs and listing keys say: base model,
        // version, feature set, serial number, no calibration date, the
        // connector's serial number.
        const std::vector<std::string> wanted = {"02000001", kBaseVersions[board], kFeatureSets[board], "00000000", "",
                                                 "00000000"};
        for (std::size_t field = 1; field < fields.size(); ++field)
          EXPECT_EQ(xpugi::trim(fields[field]), wanted[field - 1]) << line << " field " << field;
      }
    }
  }
  const Dump failed = run({"--report", (root_ / "no folder" / "report.txt").string()});
  EXPECT_EQ(failed.report, 1001);
  EXPECT_EQ(failed.status, 1);
}

struct RefusedCase {
  const char* what;
  std::vector<std::string> arguments;
  const char* message;
};

void PrintTo(const RefusedCase& refused, std::ostream* out) { *out << refused.what; }

class RefusedArguments : public StartTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedArguments, EndWithStatus2BeforeTheLibraryIsLoaded) {
  fakeLibrary();
  const Dump dump = run(GetParam().arguments);
  EXPECT_EQ(dump.status, 2);
  EXPECT_NE(dump.err.find(GetParam().message), std::string::npos) << dump.err;
  EXPECT_TRUE(calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedArguments,
    ::testing::Values(RefusedCase{"ReportWithoutFile", {"--report"}, "--report needs a value"},
                      RefusedCase{"DetailedAlone", {"--detailed"}, "--detailed needs --report"},
                      RefusedCase{"NodeWithoutPort", {"--node", "127.0.0.1"}, "'127.0.0.1' is no <address>:<port>"},
                      RefusedCase{"NodePortZero", {"--node", "127.0.0.1:0"}, "is no <address>:<port>"},
                      RefusedCase{"NodePortTooLarge", {"--node", "127.0.0.1:65536"}, "is no <address>:<port>"},
                      RefusedCase{"NodeWithoutAddress", {"--node", ":4000"}, "is no <address>:<port>"}),
    [](const auto& info) { return std::string(info.param.what); });

// Whether the test node was sent that numeric command.
bool sawCommand(const korvanet_api_test::TestNode& node, int code) {
  const std::vector<std::string> lines = node.requests();
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find("<Code>" + std::to_string(code) + "</Code>") != std::string::npos;
  });
}

std::vector<Item> rootItemsNamed(const Tree& tree, const std::string& name) {
  std::vector<Item> found;
  for (const Item& item : tree.items)
    if (item.depth == 1 && item.name == name) found.push_back(item);
  return found;
}

TEST_F(StartTest, ANodesBranchFromTheLoopbackNode) {
  fakeLibrary();
  korvanet_api_test::TestNode node;
  ASSERT_NE(node.port(), 0);
  const Dump dump = run({"--node", "127.0.0.1:" + std::to_string(node.port())});
  ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
  EXPECT_EQ(dump.select, 0);
  EXPECT_EQ(dump.remote, 0);
  EXPECT_EQ(dump.remoteTree.name, "Remote System");
  ASSERT_EQ(rootItemsNamed(dump.remoteTree, "Node Name").size(), 1u) << dump.out;
  EXPECT_EQ(rootItemsNamed(dump.remoteTree, "Node Name")[0].texts, "TestNode-7");
  EXPECT_EQ(rootItemsNamed(dump.remoteTree, "Node Info").size(), 1u);
  const std::vector<Item> enclosures = dump.remoteTree.below({2});
  ASSERT_EQ(enclosures.size(), 1u);
  EXPECT_EQ(enclosures[0].texts, "Rack");
  // The node's boards sit in the slots of its enclosure, none outside it.
  std::vector<Item> boards;
  for (const Item& item : dump.remoteTree.items)
    if (item.depth == 2 && item.type == 3) boards.push_back(item);
  ASSERT_EQ(boards.size(), 2u) << dump.out;
  EXPECT_EQ(boards[0].texts, "KORVA-4312");
  EXPECT_EQ(boards[1].texts, "KORVA-5212");
  EXPECT_TRUE(dump.remoteTree.below({6}).empty()) << dump.out;
  EXPECT_EQ(dump.remoteTree.boards, 2);
  // A node this explorer connected itself gets its boards opened and reset.
  EXPECT_TRUE(sawCommand(node, 0x0450));
  EXPECT_TRUE(sawCommand(node, 0x0452));
}

TEST_F(StartTest, ANodeAnotherClientHoldsIsShownButNotOpened) {
  fakeLibrary();
  korvanet_api_test::TestNode node({"--held"});
  ASSERT_NE(node.port(), 0);
  const Dump dump = run({"--node", "127.0.0.1:" + std::to_string(node.port())});
  ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
  bool occupied = false;
  for (const Item& item : dump.remoteTree.items)
    if (item.name == "Access State") occupied = item.texts == "Occupied";
  EXPECT_TRUE(occupied) << dump.out;
  EXPECT_FALSE(sawCommand(node, 0x0450));
  EXPECT_FALSE(sawCommand(node, 0x0452));
}

TEST_F(StartTest, ANodeThatCannotBeReachedShowsTheCommunicationProblem) {
  fakeLibrary();
  std::string port;
  {
    // A port that was just free: nothing listens there.
    korvanet_api_test::TestNode gone;
    port = std::to_string(gone.port());
  }
  const Dump dump = run({"--node", "127.0.0.1:" + port});
  EXPECT_EQ(dump.status, 1);
  EXPECT_NE(dump.select, 0);
  EXPECT_EQ(dump.remote, 0);
  const std::vector<Item> problem = rootItemsNamed(dump.remoteTree, "Communication problem");
  ASSERT_EQ(problem.size(), 1u) << dump.out;
  EXPECT_EQ(problem[0].texts, "possible IP mismatch or firewall restrictions");
  EXPECT_TRUE(rootItemsNamed(dump.remoteTree, "Node Info").empty());
}

// The demo system editor without a window: a board added to the first
// demo enclosure (the installed listing's eight-slot rack), a demo file
// loaded, and what the options refuse.
struct BoardOption {
  const char* what;
  std::vector<std::string> arguments;
  int status;
  const char* message;
};

void PrintTo(const BoardOption& option, std::ostream* out) { *out << option.what; }

class DemoEditOption : public StartTest, public ::testing::WithParamInterface<BoardOption> {};

TEST_P(DemoEditOption, AddsTheBoardOrSaysWhyNot) {
  assembledLibrary(2, "01000080");
  const BoardOption& option = GetParam();
  const Dump dump = run(option.arguments);
  EXPECT_EQ(dump.status, option.status) << dump.out << dump.err;
  EXPECT_NE((dump.out + dump.err).find(option.message), std::string::npos) << dump.out.substr(0, 400) << dump.err;
  // The boards of the start sit in slots 2 and 3 of the rack the library
  // names as theirs, an added board in its slot, in slot order.
  std::vector<std::string> placed;
  for (std::size_t i = 0; i < dump.demo.items.size(); ++i)
    if (dump.demo.items[i].depth == 2 && dump.demo.items[i].type == 3)
      placed.push_back(dump.demo.items[i].texts.substr(0, dump.demo.items[i].texts.find(" | ")));
  const bool added = option.status == 0;
  std::vector<std::string> expected = {"KORVA-4130-LV", "KORVA-4130-LV-L1B"};
  if (added) expected.push_back("KORVA-4130-LV");
  EXPECT_EQ(placed, expected);
  EXPECT_EQ(dump.demo.boards, added ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DemoEditOption,
    ::testing::Values(
        BoardOption{"InAnEmptySlot",
                    {"--add-board", "KORVA-4130-LV", "--slot", "4"},
                    0,
                    "add-board KORVA-4130-LV slot 4 added"},
        BoardOption{"InAHiddenSlot",
                    {"--add-board", "KORVA-4130-LV", "--slot", "1"},
                    1,
                    "add-board KORVA-4130-LV slot 1 refused"},
        BoardOption{"PastTheSlots", {"--add-board", "KORVA-4130-LV", "--slot", "40"}, 1, "no enclosure with slot 40"},
        BoardOption{"OfNoListedModel", {"--add-board", "KORVA-9999", "--slot", "4"}, 1, "no board model 'KORVA-9999'"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(StartTest, ADemoFileReplacesTheDemoSystem) {
  assembledLibrary(2, "01000080");
  const fs::path file = root_ / "demo.xml";
  std::ofstream(file) << "<Simulation><SimulatedEnclosures><ID0><KEY EncName='01000080'><Name>KORVA-Rack-8</Name>"
                         "<UserSlotCnt>8</UserSlotCnt></KEY></ID0></SimulatedEnclosures><SimulatedBoards><ID0>"
                      << kBoardKeys[1]
                      << "<EncNumber>0</EncNumber><SlotNumber>9</SlotNumber></ID0></SimulatedBoards></Simulation>";
  const Dump dump = run({"--demo-file", file.string(), "--add-board", "KORVA-4130-LV", "--slot", "2"});
  ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
  EXPECT_NE(dump.out.find("demo-file 0\n"), std::string::npos);
  // The file's rack alone, with its board in the top slot and the one added.
  EXPECT_EQ(dump.demo.below({2, 6}).size(), 1u);
  EXPECT_EQ(dump.demo.boards, 2);
  std::vector<std::string> boards;
  for (const Item& item : dump.demo.items)
    if (item.depth == 2 && item.type == 3) boards.push_back(item.texts.substr(0, item.texts.find(" | ")));
  EXPECT_EQ(boards, (std::vector<std::string>{"KORVA-4130-LV", kBoardNames[1]}));

  // A file that cannot be read ends the start with its code and leaves the
  // demo system as a start without the option shows it.
  const Dump before = run({});
  ASSERT_EQ(before.status, 0) << before.out << before.err;
  const Dump unreadable = run({"--demo-file", (root_ / "missing.xml").string()});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_NE(unreadable.out.find("demo-file 1002\n"), std::string::npos);
  EXPECT_EQ(unreadable.demo.boards, before.demo.boards);
  std::vector<std::string> kept, shown;
  for (const Item& item : before.demo.items) kept.push_back(item.texts);
  for (const Item& item : unreadable.demo.items) shown.push_back(item.texts);
  EXPECT_EQ(shown, kept);
  EXPECT_FALSE(shown.empty());
}

TEST_F(StartTest, EditOptionsAreCheckedBeforeTheStart) {
  fakeLibrary();
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--slot", "4"}, "options '--add-board' and '--slot' go together"},
      {{"--add-board", "KORVA-4130-LV"}, "options '--add-board' and '--slot' go together"},
      {{"--add-board", "KORVA-4130-LV", "--slot", "four"}, "slot 'four' is no slot number"},
      {{"--add-board", "KORVA-4130-LV", "--slot", "-1"}, "slot '-1' is no slot number"},
      {{"--demo-file"}, "option '--demo-file' needs a value"},
      {{"--demo-file", ""}, "option '--demo-file' needs a value"},
  };
  for (const auto& c : cases) {
    const Dump dump = run(c.arguments);
    EXPECT_EQ(dump.status, 2) << c.message;
    EXPECT_NE(dump.err.find(c.message), std::string::npos) << dump.err;
    EXPECT_TRUE(calls().empty()) << c.message;
  }
}

}  // namespace
