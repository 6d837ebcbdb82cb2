// vm_bridge_updater as a user runs it: its command line, its output and
// exit code, and the machine description it leaves behind, over a fresh
// platform root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "korva_test/plat_root.h"
#include "plat/devices.h"
#include "plat/journal.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int code = -1;
  std::string out;
  std::string err;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

const char kBridge110[] = "PCI\\VEN_12D8&amp;DEV_E110&amp;SUBSYS_00000000&amp;REV_01\\3&amp;1";

// An E110 bridge (present, its filters as given), an absent E112 and a
// legacy board (the program starts the device host for the bridges, which
// builds the board's function too).
std::string machine(const std::string& filters, const std::string& more = "") {
  return std::string("<machine>\n  <service name=\"vmencdrv\" driver=\"vema2\" installed=\"true\"/>\n") +
         "  <device instance=\"" + kBridge110 + "\"" + filters + "/>\n" +
         "  <device instance=\"PCI\\VEN_12D8&amp;DEV_E112\\3&amp;2\" present=\"false\" upperFilters=\"X\"/>\n" +
         "  <device instance=\"PCI\\VEN_1172&amp;DEV_0006&amp;SUBSYS_00000000\\4&amp;1\" bus=\"4\"><board>" +
         "<KEY BaseModel=\"02000001\" BaseVersion=\"01000\" ConModel=\"FFFFFFFF\" FeatureSet=\"00000000\"/>" +
         "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber></board></device>\n" + more + "</machine>\n";
}

class Updater : public korva_test::PlatRootFixture {
 protected:
  void describe(const std::string& text) {
    fs::create_directories(root() / "machine");
    std::ofstream(plat::machineDescriptionPath()) << text;
  }
  std::string description() { return readFile(plat::machineDescriptionPath()); }
  std::string journal() { return readFile(plat::journalPath()); }

  // Runs the program with `args`; `env` is added to the test's environment.
  // A program still running after a minute (one that spins) is ended and
  // fails the test.
  ProgramRun run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    const fs::path out = root() / "stdout";
    const fs::path err = root() / "stderr";
    std::vector<std::string> argStore{KORVA_BRIDGE_UPDATER};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    envStore.insert(envStore.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ProgramRun result;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() - started > std::chrono::minutes(1)) {
        ADD_FAILURE() << "the updater did not end";
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
  }
  static constexpr const char* kElevated = "KORVA_PLAT_ELEVATED=1";
};

const char kBanner[] =
    "vm_bridge_updater edits the registry so that vema2.sys driver (VEMA2 Enclosure driver)\n"
    "is added or removed as filter driver\n";

// No action: the banner and both option groups, exit 1.
TEST_F(Updater, WithoutAnActionShowsTheHelp) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--help", "--add"}, {"--no-elevation"}, {"--verbose"}, {"--driver", "x"}}) {
    const ProgramRun r = run(args);
    EXPECT_EQ(r.code, 1) << (args.empty() ? "" : args[0]);
    // Only the options echo of a verbose run comes before the banner.
    EXPECT_EQ(r.out.find(kBanner), args == std::vector<std::string>{"--verbose"} ? r.out.find("''\n\n\n") + 5 : 0u)
        << r.out;
    EXPECT_NE(r.out.find("Advanced Options:"), std::string::npos);
    EXPECT_NE(r.out.find("--driver arg (=vmencdrv)"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Updater, RejectedCommandLinesSayWhyOnTheErrorStream) {
  describe(machine(""));
  const std::string before = description();
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--add", "--remove"}, "Error: Conflicting options 'add' and 'remove'.\n"},
      {{"--bogus"}, "Error: unrecognised option '--bogus'\n"},
      {{"--list", "--inf-file"}, "Error: the required argument for option '--inf-file' is missing\n"},
      // Words holding a placeholder of the parser's messages.
      {{"--a%canonical_option%"}, "Error: unrecognised option '--a%canonical_option%'\n"},
      {{"--a%original_token%"}, "Error: unrecognised option '--a%original_token%'\n"},
      {{"-%canonical_option%"}, "Error: unrecognised option '-%canonical_option%'\n"},
  };
  for (const auto& [args, err] : cases) {
    const ProgramRun r = run(args, {kElevated});
    EXPECT_EQ(r.code, 1) << args[0];
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out.find(kBanner), std::string::npos);
    EXPECT_NE(r.out.find("--inf-file arg"), std::string::npos) << r.out;
  }
  EXPECT_EQ(description(), before);
}

TEST_F(Updater, VerbosityFollowsTheLengthOfTheOption) {
  describe(machine(""));
  const std::pair<std::vector<std::string>, unsigned> cases[] = {
      {{"--list"}, 0},         {{"-v", "--list"}, 1},           {{"-vv", "--list"}, 2},
      {{"-vvv", "--list"}, 3}, {{"--verbose=ab", "--list"}, 3},
  };
  for (const auto& [args, level] : cases) {
    const ProgramRun r = run(args);
    EXPECT_EQ(r.code, 0);
    for (unsigned l = 1; l <= 3; ++l)
      EXPECT_EQ(r.out.find("VERBOSE[" + std::to_string(l) + "]:") != std::string::npos, l <= level)
          << args[0] << " level " << l;
  }
  const ProgramRun r = run({"-vvv", "--list"});
  EXPECT_NE(r.out.find("VERBOSE[1]:Options:\nopt_add: ........... 0\nopt_remove: ........ 0\n"
                       "opt_list: .......... 1\nopt_force_rebuild: . 0\nopt_no_elevation: .. 0\n"
                       "opt_inf_file: ...... ''\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("VERBOSE[2]:Pericom bridge (e110) found: index 0 => PCI\\VEN_12D8&DEV_E110&SUBSYS_00000000&"
                       "REV_01\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("VERBOSE[3]:Unknown device: index 2 => PCI\\VEN_1172&DEV_0006&SUBSYS_00000000\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("VERBOSE[2]:KORVA(L) board found: index 1 => PCI\\VEN_1172&DEV_0006&SUBSYS_00000000\n"),
            std::string::npos);
}

TEST_F(Updater, ListPrintsBothTablesAndChangesNothing) {
  describe(machine(" upperFilters=\"A,vmencdrv\""));
  const std::string before = description();
  const ProgramRun r = run({"--list"});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string rule(78, '-');
  EXPECT_EQ(r.out, "--KORVA boards present" + std::string(56, '-') + "\n" + "index \tDevice\t\t\t\t\t\tVEMA3 CC\t\n" +
                       rule + "\n" + "[1]:\tPCI\\VEN_1172&DEV_0006&SUBSYS_00000000\tno\n\n" + "--PERICOM" +
                       std::string(69, '-') + "\n" + "index \tDevice\t\t\t\t\t\tentry\tfilter names\n" + rule + "\n" +
                       "[0]:\t+PCI\\VEN_12D8&DEV_E110&SUBSYS_00000000&REV_01\tyes\tA,vmencdrv\n" +
                       "[1]:\t-PCI\\VEN_12D8&DEV_E112\tno\tX\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(description(), before);
  EXPECT_EQ(journal(), "");
}

struct Edit {
  const char* name;
  const char* option;
  std::string filters;   // the bridge's attribute before
  std::string expected;  // and after
  bool restarted;
};

class UpdaterEdits : public Updater, public ::testing::WithParamInterface<Edit> {};

// Elevated runs edit the present and the absent bridge alike; a changed
// list restarts its bridge, an unchanged one is left alone.
TEST_P(UpdaterEdits, LeavesTheListAndRestartsOnlyWhatChanged) {
  const Edit& e = GetParam();
  describe(machine(e.filters));
  const ProgramRun r = run({e.option}, {kElevated});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string after = description();
  EXPECT_NE(after.find(std::string(kBridge110) + "\"" + e.expected + "/>"), std::string::npos) << after;
  EXPECT_EQ(count(journal(), "\"call\":\"SetupDiChangeState\",\"instance\":\"PCI\\\\VEN_12D8&DEV_E110"),
            e.restarted ? 1u : 0u)
      << journal();
}

INSTANTIATE_TEST_SUITE_P(
    Filters, UpdaterEdits,
    ::testing::Values(
        Edit{"AddToNone", "--add", "", " upperFilters=\"vmencdrv\"", true},
        Edit{"AddToEmpty", "--add", " upperFilters=\"\"", " upperFilters=\"vmencdrv\"", true},
        Edit{"AddBehindOthers", "--add", " upperFilters=\"A\"", " upperFilters=\"A,vmencdrv\"", true},
        Edit{"AddPresentInOtherCase", "--add", " upperFilters=\"VMENCDRV\"", " upperFilters=\"VMENCDRV\"", false},
        // A longer name is another driver: the filter is still missing.
        Edit{"AddBesideLongerName", "--add", " upperFilters=\"vmencdrvX\"", " upperFilters=\"vmencdrvX,vmencdrv\"",
             true},
        Edit{"RemoveFromMiddle", "--remove", " upperFilters=\"A,vmencdrv,B\"", " upperFilters=\"A,B\"", true},
        Edit{"RemoveTheOnlyEntry", "--remove", " upperFilters=\"vmencdrv\"", " upperFilters=\"\"", true},
        Edit{"RemoveLeavesLongerName", "--remove", " upperFilters=\"vmencdrvX\"", " upperFilters=\"vmencdrvX\"", false},
        Edit{"RemoveFromNone", "--remove", "", "", false},
        Edit{"ForceRestartsUnchanged", "--force", " upperFilters=\"A\"", " upperFilters=\"A\"", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(Updater, AddWithoutInfSaysSoAndAddsTheFilterToEveryBridge) {
  describe(machine(""));
  const ProgramRun r = run({"--add"}, {kElevated});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Driver install omitted - no inf file given\n");
  EXPECT_NE(description().find("present=\"false\" upperFilters=\"X,vmencdrv\""), std::string::npos) << description();
}

// Adding is refused: an error, and the run ends with 1.
TEST_F(Updater, Vema3ControllerForbidsAdding) {
  describe(machine("", "  <device instance=\"PCI\\VEN_1172&amp;DEV_0DE6\\5&amp;1\"/>\n"));
  const std::string before = description();
  ProgramRun r = run({"--add", "--inf-file", "/nowhere.inf"}, {kElevated});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ERROR      :--add not possible for VEMA3 enclosures.\n");
  EXPECT_EQ(description(), before);
  r = run({"--list"});
  // Indices are positions in the present list, without the absent E112.
  EXPECT_NE(r.out.find("[2]:\tPCI\\VEN_1172&DEV_0DE6\tyes\n"), std::string::npos) << r.out;
}

// A driver that could not be installed is named in no bridge, whose stack
// would otherwise no longer start; the run ends with 1. A missing INF of a
// removal leaves the driver installed: 1 as well.
TEST_F(Updater, MissingInfIsReportedAndEndsWithOne) {
  const std::string inf = (root() / "no such" / "vema2.inf").string();
  describe(machine(""));
  const std::string before = description();
  ProgramRun r = run({"--add", "--inf-file", inf}, {kElevated});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "ERROR      :Could not open " + inf + ". Driver install failed; no bridge gets the filter vmencdrv.\n");
  EXPECT_EQ(description(), before);
  EXPECT_EQ(journal().find("InstallHinfSectionW"), std::string::npos);

  describe(machine(" upperFilters=\"vmencdrv\""));
  r = run({"--remove", "--inf-file", inf}, {kElevated});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "ERROR      :Could not open " + inf + ". Driver uninstall failed.\n");
}

// A failed write stops the bridge loop; a failed restart goes on. Both are
// reported and the run ends with 1, so a caller does not take it as done.
TEST_F(Updater, FailedWritesAndRestartsEndWithOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"setupapi_set_property", "ERROR      :Failed to inject UpperFilters setting text with code 31\n"},
      {"setupapi_class_install_params", "ERROR      :SetupDiSetClassInstallParams failed with code 31\n"},
      {"setupapi_change_state", "ERROR      :SetupDiChangeState failed with code 31\n"},
  };
  for (const auto& [fail, err] : cases) {
    describe(machine(""));
    const ProgramRun r = run({"--add"}, {kElevated, std::string("KORVA_PLAT_FAIL=") + fail});
    EXPECT_EQ(r.code, 1) << fail;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), err);
    // The write stops at the first bridge; restarts fail on both.
    EXPECT_EQ(count(r.err, "ERROR"), std::string(fail) == "setupapi_set_property" ? 1u : 2u) << r.err;
  }
}

TEST_F(Updater, WithoutRightsAndWithoutRelaunchExitsFive) {
  describe(machine(""));
  const std::string before = description();
  const ProgramRun r = run({"--add", "--no-elevation"});
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.err, "ERROR      :Elevation needed but not allowed by --no-elevation option\n");
  EXPECT_EQ(description(), before);
  EXPECT_EQ(journal().find("ShellExecuteExA"), std::string::npos);
}

// The relaunch gives the elevated run the same arguments, each arriving as
// it came however it is spelled, and forbids it a further relaunch.
TEST_F(Updater, RelaunchesElevatedWithItsArgumentsAndEndsWithTheChildsCode) {
  describe(machine(""));
  fs::create_directories(root() / "dir with blanks");
  const std::string inf = (root() / "dir with blanks" / "vema2.inf --remove").string();
  std::ofstream(inf) << "[DefaultInstall]\n";
  ProgramRun r = run({"--add", "--inf-file", inf});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string j = journal();
  EXPECT_NE(
      j.find("{\"call\":\"ShellExecuteExA\",\"verb\":\"runas\",\"file\":" + plat::jsonQuoted(KORVA_BRIDGE_UPDATER) +
             ",\"parameters\":" + plat::jsonQuoted("--add --inf-file \"" + inf + "\"  --no-elevation") + "}"),
      std::string::npos)
      << j;
  // Both runs install the INF (it needs no rights), whole path and all.
  EXPECT_EQ(count(j, "\"section\":\"DefaultInstall\",\"mode\":\"132\",\"path\":" + plat::jsonQuoted(inf)), 2u) << j;
  EXPECT_NE(description().find("upperFilters=\"vmencdrv\""), std::string::npos);
  EXPECT_EQ(count(j, "\"call\":\"SetupDiChangeState\""), 2u);

  // The child's failure is the parent's exit code.
  describe(machine(""));
  r = run({"--add"}, {"KORVA_PLAT_FAIL=setupapi_change_state"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("SetupDiChangeState failed"), std::string::npos);
}

// The rights were not had: the same exit code as a relaunch forbidden.
TEST_F(Updater, DeclinedPromptEndsWithFiveAndChangesNothing) {
  std::string text = machine("");
  text.replace(text.find("<machine>"), 9, "<machine elevationPrompt=\"decline\">");
  describe(text);
  const ProgramRun r = run({"--add"});
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(
      r.err,
      "ERROR      :The changes need administrator rights and the elevated run could not be started (code 1223).\n");
  EXPECT_EQ(description(), text);
  EXPECT_EQ(count(journal(), "\"verb\":\"runas\""), 1u);
}

}  // namespace
