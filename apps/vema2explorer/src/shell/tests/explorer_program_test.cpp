// The program velmaris_explorer as a user starts it: its command line, exit
// code, standard output and error, the log file, the simulated firewall and
// the journal of the platform, in a fresh platform root and settings folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "korva_test/plat_root.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kProgram = VELMARIS_EXPLORER_PROGRAM;
// Generous: a loaded machine may start the program slowly; a start that
// waits for ever is ended and fails the test.
constexpr auto kPatience = 60s;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

struct ProgramEnd {
  int code = -1;
  std::string out;
  std::string err;
};

class ExplorerProgramTest : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    config_ = root() / "config";
    runtime_ = root() / "runtime";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
  }

  // Runs the program to its end (killed after kPatience) with `program` as
  // its argv[0] from the working folder `folder`.
  ProgramEnd run(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnv = {},
                 const std::string& program = kProgram.string(), const fs::path& folder = {}) {
    const fs::path out = root() / ("out" + std::to_string(++runs_));
    const fs::path err = root() / ("err" + std::to_string(runs_));
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"KORVA_PLAT_ROOT=" + root().string(), "XDG_CONFIG_HOME=" + config_.string(),
                                 "XDG_RUNTIME_DIR=" + runtime_.string(), "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name != "KORVA_PLAT_ROOT" && name != "XDG_CONFIG_HOME" && name != "XDG_RUNTIME_DIR" &&
          name != "QT_QPA_PLATFORM" && name != "KORVA_PLAT_ELEVATED" && name != "DISPLAY")
        env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ProgramEnd result;
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << kProgram;
      return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end";
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
  }

  fs::path storePath() const { return root() / "firewall" / "rules.xml"; }
  std::string store() const { return readFile(storePath()); }
  void writeStore(const std::string& rules) {
    fs::create_directories(storePath().parent_path());
    std::ofstream(storePath()) << "<FirewallRules>" << rules << "</FirewallRules>";
  }
  std::string journal() const { return readFile(root() / "records" / "journal.jsonl"); }
  std::string log() const { return readFile(root() / "PublicDocuments/Velmaris/vema2explorer/log/vema2explorer.log"); }
  std::string ownRule(const std::string& application = kProgram.string()) const {
    return "<Rule name=\"VELMARIS Explorer\" description=\"VELMARIS Explorer\" application=\"" + application +
           "\" protocol=\"256\" localPorts=\"\" profiles=\"4\" action=\"1\" enabled=\"true\" />";
  }

  fs::path config_;
  fs::path runtime_;
  int runs_ = 0;
};

const char* const kOptionTexts[] = {"Options",
                                    "Produces this help message",
                                    "Do not call elevated child processes.",
                                    "Add rule and then exit process.",
                                    "Select the UI language, available languages: en, de, zh",
                                    "Dev: Access simulation system as Hardware"};

TEST_F(ExplorerProgramTest, HelpPrintsTheOptionsAndTouchesNothing) {
  for (const char* help : {"--help", "-h"}) {
    ProgramEnd result = run({help});
    EXPECT_EQ(result.code, 0) << help;
    for (const char* text : kOptionTexts) EXPECT_TRUE(contains(result.out, text)) << help << ": " << text;
    EXPECT_EQ(result.err, "") << help;
    EXPECT_FALSE(fs::exists(storePath())) << help;
    EXPECT_FALSE(fs::exists(root() / "records" / "journal.jsonl")) << help;
    EXPECT_FALSE(fs::exists(config_)) << help;
  }
}

// A word the parser refuses is named, the description shown, and the start
// goes on with every option it did understand.
TEST_F(ExplorerProgramTest, RefusedWordsWarnAndTheStartGoesOn) {
  const struct {
    std::vector<std::string> arguments;
    const char* warning;
    bool relaunched;
  } cases[] = {
      {{"--foo"}, "Warning: unrecognised option '--foo'\n", true},
      {{"--lang"}, "Warning: the required argument for option '--lang' is missing\n", true},
      {{"--foo", "--no-elevation"}, "Warning: unrecognised option '--foo'\n", false},
      {{"--no-elevation", "--lang", "de", "--lang", "zh"},
       "Warning: option '--lang' cannot be specified more than once\n",
       false},
  };
  for (const auto& c : cases) {
    fs::remove(root() / "records" / "journal.jsonl");
    fs::remove(storePath());
    ProgramEnd result = run(c.arguments, {"KORVA_PLAT_ELEVATED=0"});
    EXPECT_TRUE(contains(result.err, c.warning)) << c.warning << result.err;
    EXPECT_TRUE(contains(result.out, "Produces this help message")) << c.warning;
    // The normal start ends behind the main window's splash screen.
    EXPECT_EQ(result.code, 1) << c.warning;
    EXPECT_TRUE(contains(log(), "olv [ERROR] onAppInit is pending")) << c.warning;
    EXPECT_EQ(contains(journal(), "\"runas\""), c.relaunched) << c.warning;
  }
  // The repeated option keeps its first value.
  EXPECT_TRUE(contains(log(), "succesfully loaded language de from olv_de"));
}

// The elevated copy's run on the firewall stores a user may meet.
TEST_F(ExplorerProgramTest, ElevatedCopyLeavesTheOwnAllowRule) {
  const std::string path = kProgram.string();
  std::string upper = path;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string block =
      "<Rule name=\"VELMARIS Explorer\" application=\"" + upper + "\" protocol=\"256\" localPorts=\"\" action=\"0\" />";
  const std::string other = "<Rule name=\"Other\" application=\"/opt/other\" protocol=\"6\" action=\"1\" />";
  const std::string ownOtherDescription = "<Rule name=\"VELMARIS Explorer\" description=\"Mine\" application=\"" +
                                          path + "\" protocol=\"256\" localPorts=\"\" profiles=\"2\" action=\"1\" />";
  const std::string ownBlocking = "<Rule name=\"VELMARIS Explorer\" description=\"VELMARIS Explorer\" application=\"" +
                                  path + "\" protocol=\"256\" localPorts=\"\" action=\"0\" />";
  const struct {
    const char* what;
    std::string before;
    std::vector<std::string> after;  // the rules in store order
  } cases[] = {
      {"empty", "", {ownRule()}},
      {"own rule there", ownRule(), {ownRule()}},
      {"other program's rule", other, {other, ownRule()}},
      {"block in other case", block, {ownRule()}},
      {"allow rule with another description", ownOtherDescription, {ownOtherDescription}},
      {"own rule that blocks", ownBlocking, {ownRule()}},
      {"own rule and a block in other case", ownRule() + block, {ownRule()}},
  };
  for (const auto& c : cases) {
    writeStore(c.before);
    ProgramEnd result = run({"--no-elevation", "--add-fw-rule"}, {"KORVA_PLAT_ELEVATED=1"});
    EXPECT_EQ(result.code, 0) << c.what << result.err;
    EXPECT_EQ(result.err, "") << c.what;
    std::string rules = store();
    std::string expected;
    for (const std::string& rule : c.after) expected += rule;
    std::string found;
    for (std::size_t at = rules.find("<Rule "); at != std::string::npos; at = rules.find("<Rule ", at + 1))
      found += rules.substr(at, rules.find("/>", at) + 2 - at);
    // The stand-in writes the attributes it read as they were.
    auto normal = [](std::string text) {
      for (std::size_t at; (at = text.find("\" />")) != std::string::npos;) text.replace(at, 4, "\"/>");
      return text;
    };
    EXPECT_EQ(normal(found), normal(expected)) << c.what;
  }
  // A second run over the own rule changes nothing.
  writeStore("");
  run({"--no-elevation", "--add-fw-rule"}, {"KORVA_PLAT_ELEVATED=1"});
  run({"--no-elevation", "--add-fw-rule"}, {"KORVA_PLAT_ELEVATED=1"});
  EXPECT_EQ(occurrences(store(), "<Rule "), 1u);
}

TEST_F(ExplorerProgramTest, WithoutRightsTheElevatedCopyAddsTheRule) {
  ProgramEnd result = run({"--lang", "a b", "--add-fw-rule"}, {"KORVA_PLAT_ELEVATED=0"});
  EXPECT_TRUE(contains(result.err, "Firewall Rule Add failed")) << result.err;
  EXPECT_EQ(result.code, 1);
  const std::string starts = journal();
  ASSERT_EQ(occurrences(starts, "\"call\":\"ShellExecuteExA\""), 1u) << starts;
  EXPECT_TRUE(contains(starts, "\"verb\":\"runas\",\"file\":\"" + kProgram.string() +
                                   "\",\"parameters\":\"--lang \\\"a b\\\"  --no-elevation --add-fw-rule\"}"))
      << starts;
  EXPECT_TRUE(contains(store(), ownRule()));
  EXPECT_TRUE(contains(log(), "olv [ERROR] onAppInit is pending"));
}

TEST_F(ExplorerProgramTest, ADeclinedOrRefusedElevationLeavesTheFirewall) {
  fs::create_directories(root() / "machine");
  std::ofstream(root() / "machine" / "devices.xml") << "<machine elevationPrompt=\"decline\"/>";
  ProgramEnd declined = run({}, {"KORVA_PLAT_ELEVATED=0"});
  EXPECT_EQ(declined.code, 1);
  EXPECT_EQ(occurrences(journal(), "\"runas\""), 1u);
  EXPECT_FALSE(fs::exists(storePath()));
  EXPECT_TRUE(contains(log(), "onAppInit is pending"));

  fs::remove(root() / "records" / "journal.jsonl");
  ProgramEnd alone = run({"--no-elevation"}, {"KORVA_PLAT_ELEVATED=0"});
  EXPECT_EQ(alone.code, 1);
  EXPECT_TRUE(contains(alone.err, "Firewall Rule Add failed"));
  EXPECT_FALSE(contains(journal(), "ShellExecuteExA"));
}

// A start through a relative path asks for the rule of the absolute one.
TEST_F(ExplorerProgramTest, RelativeStartUsesTheAbsolutePath) {
  ProgramEnd result = run({"--no-elevation", "--add-fw-rule"}, {"KORVA_PLAT_ELEVATED=1"}, "./velmaris_explorer",
                          kProgram.parent_path());
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(contains(store(), ownRule())) << store();
}

TEST_F(ExplorerProgramTest, LogFileNamesTheTranslationsLoaded) {
  run({"--no-elevation", "--lang", "de"}, {"KORVA_PLAT_ELEVATED=1"});
  EXPECT_TRUE(contains(log(), "QT_TRANSLATOR [INFO] succesfully loaded language en from olv_en")) << log();
  EXPECT_TRUE(contains(log(), "QT_TRANSLATOR [INFO] succesfully loaded language de from olv_de")) << log();

  run({"--no-elevation", "--lang", "xx"}, {"KORVA_PLAT_ELEVATED=1"});
  EXPECT_TRUE(contains(log(),
                       "QT_TRANSLATOR [WARNING] couldn't load language file \"olv_xx for requested language "
                       "code xx from " +
                           (kProgram.parent_path() / "translation").string()))
      << log();
}

TEST_F(ExplorerProgramTest, CrashReportingFromStartToTeardown) {
  run({"--no-elevation"}, {"KORVA_PLAT_ELEVATED=1"});
  const std::string folder = (root() / "PublicDocuments/Velmaris/vema2explorer").string();
  const std::string lines = journal();
  EXPECT_TRUE(contains(lines,
                       "\"call\":\"crInstallA\",\"cb\":184,\"pszAppName\":\"CrashRptTest\",\"pszAppVersion\":"
                       "\"1.0\",\"dwFlags\":8953855,\"uMiniDumpType\":6693,\"pszErrorReportSaveDir\":\"" +
                           folder + "\""))
      << lines;
  EXPECT_TRUE(contains(lines, "\"call\":\"crAddFile2A\",\"pszFile\":\"" + folder +
                                  "/log/vema2explorer.log\",\"pszDestFile\":\"\",\"pszDesc\":\"\",\"dwFlags\":7"))
      << lines;
  EXPECT_EQ(occurrences(lines, "\"call\":\"crUninstall\""), 1u);
}

// The start ends behind the main window's splash screen, naming what is
// missing as the pending list does. The list also holds slots that only a
// user's action reaches.
TEST_F(ExplorerProgramTest, TheMissingStartEndsBehindTheSplash) {
  ProgramEnd result = run({"--no-elevation"}, {"KORVA_PLAT_ELEVATED=1"});
  EXPECT_EQ(result.code, 1);
  std::ifstream pending(SHELL_PENDING_LIST);
  std::set<std::string> names;
  for (std::string line; std::getline(pending, line);)
    if (!line.empty() && line[0] != '#') names.insert(line);
  const std::string text = log();
  const std::regex line("olv \\[ERROR\\] (\\S+) is pending \\(100011\\)");
  std::size_t named = 0;
  for (auto found = std::sregex_iterator(text.begin(), text.end(), line); found != std::sregex_iterator(); ++found) {
    ++named;
    EXPECT_TRUE(names.count((*found)[1].str())) << (*found)[1].str() << " is not on the pending list";
  }
  EXPECT_GT(named, 0u) << text;
}

// The program installed elsewhere (a link to it in its folder): where it
// finds its translations, and a translation folder it cannot read.
TEST_F(ExplorerProgramTest, TranslationFolderOfTheInstallation) {
  const fs::path built = kProgram.parent_path() / "translation";
  enum Layout { MarkerThreeUp, MarkerFourUp, UnreadableFolder };
  for (Layout layout : {MarkerThreeUp, MarkerFourUp, UnreadableFolder}) {
    const fs::path install = root() / ("install" + std::to_string(layout));
    const fs::path bin = install / "a" / "b" / "c";
    const fs::path top = layout == MarkerFourUp ? install.parent_path() / "four-up" : install;
    fs::create_directories(bin);
    fs::create_directories(top / "licenses");
    if (layout == MarkerFourUp) fs::create_directories(top / "x" / "a" / "b" / "c");
    const fs::path program = (layout == MarkerFourUp ? top / "x" / "a" / "b" / "c" : bin) / "velmaris_explorer";
    fs::create_symlink(kProgram, program);
    std::ofstream(top / "licenses" / "license_qt_lgpl.xml") << "<License/>";
    if (layout == UnreadableFolder)
      fs::create_symlink("translation", top / "translation");
    else
      fs::copy(built, top / "translation");

    ProgramEnd result = run({"--no-elevation", "--lang", "de"}, {"KORVA_PLAT_ELEVATED=1"}, program.string());
    EXPECT_EQ(result.code, 1) << layout;
    const std::string text = log();
    switch (layout) {
      case MarkerThreeUp:
        EXPECT_TRUE(contains(text, "succesfully loaded language de from olv_de")) << text;
        break;
      case MarkerFourUp:
        EXPECT_FALSE(contains(text, "succesfully loaded")) << text;
        EXPECT_TRUE(contains(text,
                             "QT_TRANSLATOR [WARNING] no translation folder: no installation folder holding "
                             "licenses/license_qt_lgpl.xml"))
            << text;
        EXPECT_TRUE(contains(text, "onAppInit is pending")) << text;
        break;
      case UnreadableFolder:
        EXPECT_TRUE(contains(text, "olv [ERROR] the start failed: ")) << text;
        EXPECT_TRUE(contains(result.err, "the start failed: ")) << result.err;
        EXPECT_FALSE(contains(text, "onAppInit is pending")) << text;
        break;
    }
  }
}

// A log folder that cannot be made: the explorer runs without a log file
// and names none in its crash reports.
TEST_F(ExplorerProgramTest, NoLogFolderNoLogFile) {
  fs::create_directories(root() / "PublicDocuments");
  std::ofstream(root() / "PublicDocuments" / "Velmaris") << "in the way";
  ProgramEnd result = run({"--no-elevation"}, {"KORVA_PLAT_ELEVATED=1"});
  EXPECT_EQ(result.code, 1) << result.err;
  EXPECT_TRUE(contains(result.err, "the start behind the main window is not available")) << result.err;
  EXPECT_TRUE(contains(journal(), "\"call\":\"crInstallA\""));
  EXPECT_FALSE(contains(journal(), "crAddFile2A"));
}

}  // namespace
