// The program velmaris_explorer as a user starts it: its command line, exit
// code, standard output and error, the log file, the simulated firewall and
// the journal of the platform, in a fresh platform root and settings folder.
// Its windows show on an X server of the test program's own (Xvfb, no
// window manager, a 96-DPI screen, fonts fixed by a private fontconfig
// file); the test closes them as a user's title bar does.
// GoogleTest before Xlib, which defines None, the name of one of its types.
#include <gtest/gtest.h>
// Xlib and the system headers after it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "korva_test/plat_root.h"
#include "many_boards.h"
#include "window_fonts.h"
#include "xvfb_start.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kProgram = VELMARIS_EXPLORER_PROGRAM;
// The node library's line when the device library cannot be loaded, up to
// the places it names.
constexpr const char* kNoLibrary = "KORVANET [ERROR] Device library 'libvmpxi_api.so' not found; looked in: ";
// Generous: a loaded machine may start the program slowly; a start that
// waits for ever is ended and fails the test.
constexpr auto kPatience = 60s;
// The same for a start of 128 boards: under the sanitizers, on two cores
// shared with other test programs, it took more than a minute.
constexpr auto kManyBoardsPatience = 240s;
// The program's log, written line by line as it happens.
constexpr const char* kLogFile = "PublicDocuments/Velmaris/vema2explorer/log/vema2explorer.log";
// The log's lines around the library's start: the GUI thread's last line
// before it, and the start's worker's when the start and the trees' rows
// are done.
constexpr const char* kStartBegins = "olv [INFO] UNI Network interfaces";
constexpr const char* kStartEnds = "olv [INFO] The rows of the trees are prepared";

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

struct QRectLike {
  int x = 0, y = 0, width = 0, height = 0;
};

// The test program's X server, started once.
class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    const gui_test::StartedXvfb started = gui_test::startXvfb({"-dpi", "96"});
    server_ = started.pid;
    ASSERT_NE(server_, 0) << "Xvfb (Debian's xvfb package, scripts/setup) could not start";
    ASSERT_FALSE(started.display.empty()) << "Xvfb gave no display";
    display = started.display;
    connection = XOpenDisplay(display.c_str());
    ASSERT_NE(connection, nullptr);
    // A window may go between the listing and the question about it.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // The answers to the window manager's pings come to the root window
    // (sent for its structure events); its children's structure events
    // tell which windows were shown, also those gone before the test looked.
    XSelectInput(connection, DefaultRootWindow(connection), StructureNotifyMask | SubstructureNotifyMask);
    // In force before any program of the tests starts, not at the next
    // request that is sent.
    XSync(connection, False);
  }
  void TearDown() override {
    if (connection) XCloseDisplay(connection);
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }

  static std::string display;
  static Display* connection;

 private:
  pid_t server_ = 0;
};
std::string XServer::display;
Display* XServer::connection = nullptr;
[[maybe_unused]] ::testing::Environment* const kXServer = ::testing::AddGlobalTestEnvironment(new XServer);

struct ShownWindow {
  Window id = 0;
  std::string title;
  QRectLike geometry;
};

// The mapped top-level windows of the X server, in stacking order.
std::vector<ShownWindow> shownWindows() {
  std::vector<ShownWindow> shown;
  Display* x = XServer::connection;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return shown;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    ShownWindow window;
    window.id = children[i];
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) && name) {
      window.title = name;
      XFree(name);
    }
    window.geometry = {attributes.x, attributes.y, attributes.width, attributes.height};
    shown.push_back(window);
  }
  if (children) XFree(children);
  return shown;
}

// What a title bar's close button asks of a window.
void closeWindow(Window window) {
  Display* x = XServer::connection;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
}

// The window manager's question whether a client is alive (_NET_WM_PING),
// asked of the program's shown window again as soon as it is answered. A
// client answers from its GUI thread.
class PingProbe {
 public:
  // False while the last question to the same window is not answered.
  bool ask(Window target) {
    Display* x = XServer::connection;
    // A window that went takes its question along.
    if (outstanding_ && target == target_) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "_NET_WM_PING", False));
    event.xclient.data.l[1] = ++serial_;
    event.xclient.data.l[2] = static_cast<long>(target);
    XSendEvent(x, target, False, NoEventMask, &event);
    XFlush(x);
    outstanding_ = true;
    target_ = target;
    return true;
  }
  // Reads what came; true when the last question was answered. Every other
  // event goes to `other`.
  bool collect(const std::function<void(const XEvent&)>& other) {
    Display* x = XServer::connection;
    const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(x, "_NET_WM_PING", False);
    while (XPending(x) > 0) {
      XEvent event;
      XNextEvent(x, &event);
      if (event.type != ClientMessage || event.xclient.message_type != protocols ||
          static_cast<Atom>(event.xclient.data.l[0]) != ping || event.xclient.data.l[1] != serial_ || !outstanding_) {
        other(event);
        continue;
      }
      outstanding_ = false;
      return true;
    }
    return false;
  }

 private:
  long serial_ = 0;
  bool outstanding_ = false;
  Window target_ = 0;
};

// How far the library's start has come, as the program's log tells it: not
// begun, running, or done.
class StartProgress {
 public:
  enum Phase { kNotBegun, kRunning, kDone };
  explicit StartProgress(fs::path log) : log_(std::move(log)) {}
  Phase now() {
    if (phase_ == kDone) return phase_;
    std::ifstream in(log_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(read_));
    std::string more{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Whole lines only: the rest is read again once it is whole.
    const std::size_t whole = more.rfind('\n');
    if (whole == std::string::npos) return phase_;
    read_ += whole + 1;
    lines_.append(more, 0, whole + 1);
    if (phase_ == kNotBegun && contains(lines_, kStartBegins)) phase_ = kRunning;
    if (phase_ == kRunning && contains(lines_, kStartEnds)) phase_ = kDone;
    return phase_;
  }

 private:
  fs::path log_;
  std::size_t read_ = 0;
  std::string lines_;
  Phase phase_ = kNotBegun;
};

// The processor time the program has used so far, in clock ticks (its
// stat's 14th and 15th fields, after the name in parentheses).
long processorTicks(pid_t pid) {
  std::ifstream in(fs::path("/proc") / std::to_string(pid) / "stat");
  const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return -1;
  std::istringstream fields(stat.substr(nameEnd + 2));
  std::string field;
  long ticks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index)
    if (index >= 14) ticks += std::stol(field);
  return ticks;
}

constexpr const char* kMainTitle = "VELMARIS Explorer";
const QRectLike kSplashSize = {0, 0, 600, 420};
// How long the main window stands alone before the user closes it.
constexpr auto kReadingTime = 1500ms;
// Narrower windows are Qt's helpers, not the program's.
constexpr int kLeastShown = 50;

// Whether a window of the splash's size was shown, as the X server's
// structure events tell it: queued for the test, they tell it also when
// the test did not run while the splash stood.
class SplashMaps {
 public:
  void note(const XEvent& event) {
    if (event.type == CreateNotify) {
      sizes_[event.xcreatewindow.window] = {event.xcreatewindow.width, event.xcreatewindow.height};
    } else if (event.type == ConfigureNotify) {
      sizes_[event.xconfigure.window] = {event.xconfigure.width, event.xconfigure.height};
    } else if (event.type == MapNotify) {
      const auto size = sizes_.find(event.xmap.window);
      if (size != sizes_.end() && size->second == std::pair{kSplashSize.width, kSplashSize.height}) mapped_ = true;
    }
  }
  bool mapped() const { return mapped_; }

 private:
  std::map<Window, std::pair<int, int>> sizes_;
  bool mapped_ = false;
};

struct ProgramEnd {
  int code = -1;
  std::string out;
  std::string err;
  // The titles of the windows the program showed, in the order they came
  // (the splash, which has none, as "splash").
  std::vector<std::string> windows;
  // The main window as it was first shown; whether the splash went while
  // the main window stood.
  QRectLike mainGeometry;
  bool splashGoneBehindMain = false;
  std::chrono::milliseconds closeToEnd{-1};
  // From the start until the program's first words on standard error.
  std::chrono::milliseconds firstErrorAfter{-1};
  // From the splash's first showing to the main window's.
  std::chrono::milliseconds splashToMain{-1};
  // The window-system pings asked and answered while the library's start
  // ran (both before its end was logged), by the program's processor time
  // at their answer: work went on between two answers of different times.
  // Noted only when asked for (watchStart_).
  std::set<long> startPingsAt;
  // When the main window first showed: the GUI thread's nice value, and
  // the least of the device library's worker threads' with their number.
  int guiNice = -100;
  int leastWorkerNice = 100;
  int workers = 0;
};

// The nice value of a thread as /proc tells it (the 19th field of its stat,
// after the name in parentheses), or -100.
int niceOf(const fs::path& task) {
  const std::string stat = readFile(task / "stat");
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return -100;
  std::istringstream fields(stat.substr(nameEnd + 2));
  std::string field;
  // State is the 3rd field of the line; nice the 19th.
  for (int index = 3; index <= 19 && fields >> field; ++index)
    if (index == 19) return std::stoi(field);
  return -100;
}

// The GUI thread's and the device library's workers' nice values.
void notePriorities(pid_t pid, ProgramEnd& result) {
  std::error_code gone;
  for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", gone)) {
    const int nice = niceOf(task.path());
    if (task.path().filename() == std::to_string(pid)) {
      result.guiNice = nice;
    } else if (readFile(task.path() / "comm").rfind("uniThreadPool", 0) == 0) {
      result.leastWorkerNice = std::min(result.leastWorkerNice, nice);
      ++result.workers;
    }
  }
}

class ExplorerProgramTest : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    config_ = root() / "config";
    runtime_ = root() / "runtime";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    fonts_ = root() / "fonts.conf";
    shell_test::writeFontConfig(fonts_, root() / "fontcache");
  }

  // The program installed where no device library is found: a hard link in
  // a folder of its own, with the translations and the installation marker.
  fs::path withoutLibrary() {
    const fs::path folder = root() / "unbound";
    const fs::path program = folder / "velmaris_explorer";
    if (fs::exists(program)) return program;
    fs::create_directories(folder);
    std::error_code ec;
    fs::create_hard_link(kProgram, program, ec);
    if (ec) fs::copy_file(kProgram, program);
    for (const char* part : {"translation", "licenses"})
      fs::create_directory_symlink(kProgram.parent_path() / part, folder / part);
    return program;
  }

  // The program alone in a folder of its own: no translations, no
  // installation marker, no device library.
  fs::path bareProgram() {
    const fs::path program = root() / "bare" / "velmaris_explorer";
    if (fs::exists(program)) return program;
    fs::create_directories(program.parent_path());
    std::error_code ec;
    fs::create_hard_link(kProgram, program, ec);
    if (ec) fs::copy_file(kProgram, program);
    return program;
  }

  // Runs the program to its end (killed after patience_) with `program` as
  // its argv[0] from the working folder `folder`; an absolute `program` is
  // the file started.
  ProgramEnd run(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnv = {},
                 const std::string& program = kProgram.string(), const fs::path& folder = {}) {
    const fs::path out = root() / ("out" + std::to_string(++runs_));
    const fs::path err = root() / ("err" + std::to_string(runs_));
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"KORVA_PLAT_ROOT=" + root().string(),   "XDG_CONFIG_HOME=" + config_.string(),
                                 "XDG_RUNTIME_DIR=" + runtime_.string(), "QT_QPA_PLATFORM=xcb",
                                 "DISPLAY=" + XServer::display,          "QT_SCALE_FACTOR=1",
                                 "FONTCONFIG_FILE=" + fonts_.string(),   "DBUS_SESSION_BUS_ADDRESS=disabled:",
                                 "QT_XCB_GL_INTEGRATION=none",           "QT_LOGGING_RULES=qt.qpa.xcb.warning=false"};
    const std::vector<std::string> replaced = {"KORVA_PLAT_ROOT", "XDG_CONFIG_HOME",     "XDG_RUNTIME_DIR",
                                               "QT_QPA_PLATFORM", "KORVA_PLAT_ELEVATED", "DISPLAY",
                                               "QT_SCALE_FACTOR", "FONTCONFIG_FILE",     "QT_AUTO_SCREEN_SCALE_FACTOR",
                                               "QT_FONT_DPI",     "LD_LIBRARY_PATH"};
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (std::find(replaced.begin(), replaced.end(), name) == replaced.end()) env.push_back(entry);
    }
    // An extra entry replaces the one of its name; a bare name unsets it.
    for (const std::string& extra : extraEnv) {
      const std::string name = extra.substr(0, extra.find('='));
      env.erase(std::remove_if(env.begin(), env.end(),
                               [&name](const std::string& entry) { return entry.substr(0, entry.find('=')) == name; }),
                env.end());
      if (extra.find('=') != std::string::npos) env.push_back(extra);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const std::string startedProgram = fs::path(program).is_absolute() ? program : kProgram.string();
    const int spawned = ::posix_spawn(&pid, startedProgram.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ProgramEnd result;
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << kProgram;
      return result;
    }
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + patience_;
    int status = 0;
    bool splashShown = false;
    std::chrono::steady_clock::time_point closed;
    std::vector<Window> asked;
    PingProbe probe;
    SplashMaps splashMaps;
    StartProgress progress(root() / kLogFile);
    bool askedDuringTheStart = false;
    std::chrono::steady_clock::time_point splashSeen, mainSeen;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end";
        break;
      }
      // An answer to a question asked while the start ran, read before its
      // end was logged, was given by the GUI thread while it ran. The
      // events are read before the windows are looked at: a splash that
      // went unseen is noted before the window that followed it.
      if (probe.collect([&splashMaps](const XEvent& event) { splashMaps.note(event); }) && askedDuringTheStart &&
          progress.now() == StartProgress::kRunning)
        result.startPingsAt.insert(processorTicks(pid));
      const Window target = watchWindows(result, splashShown, splashMaps.mapped(), asked, closed);
      const auto now = std::chrono::steady_clock::now();
      if (splashShown && splashSeen == std::chrono::steady_clock::time_point()) splashSeen = now;
      if (result.mainGeometry.width != 0 && mainSeen == std::chrono::steady_clock::time_point()) {
        mainSeen = now;
        notePriorities(pid, result);
      }
      if (target && closed == std::chrono::steady_clock::time_point() && probe.ask(target))
        askedDuringTheStart = watchStart_ && progress.now() == StartProgress::kRunning;
      std::error_code unknown;
      if (result.firstErrorAfter.count() < 0 && fs::file_size(err, unknown) > 0)
        result.firstErrorAfter =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      std::this_thread::sleep_for(2ms);
    }
    if (splashSeen != std::chrono::steady_clock::time_point() && mainSeen != std::chrono::steady_clock::time_point())
      result.splashToMain = std::chrono::duration_cast<std::chrono::milliseconds>(mainSeen - splashSeen);
    if (closed != std::chrono::steady_clock::time_point())
      result.closeToEnd =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
  }

  // What the user sees and does: every message box is closed once read;
  // the main window is closed once it stands alone. The answer is the
  // program's window a window manager would ping now (the splash, else the
  // main window; none while a message box stands).
  static Window watchWindows(ProgramEnd& result, bool& splashShown, bool splashMapped, std::vector<Window>& asked,
                             std::chrono::steady_clock::time_point& closed) {
    if (splashMapped && std::find(result.windows.begin(), result.windows.end(), "splash") == result.windows.end()) {
      result.windows.push_back("splash");
      splashShown = true;
    }
    const std::vector<ShownWindow> shown = shownWindows();
    const ShownWindow* main = nullptr;
    Window splashWindow = 0;
    bool splash = false, boxes = false;
    for (const ShownWindow& window : shown) {
      const bool isSplash = window.geometry.width == kSplashSize.width && window.geometry.height == kSplashSize.height;
      const bool isMain = !isSplash && window.title == kMainTitle && window.geometry.width > kLeastShown;
      // Qt's own small helper windows are none of the user's.
      if (!isSplash && !isMain && (window.title.empty() || window.geometry.width <= kLeastShown)) continue;
      const std::string name = isSplash ? "splash" : window.title;
      if (std::find(result.windows.begin(), result.windows.end(), name) == result.windows.end()) {
        result.windows.push_back(name);
        if (isMain) result.mainGeometry = window.geometry;
      }
      splash = splash || isSplash;
      if (isSplash) splashWindow = window.id;
      splashShown = splashShown || isSplash;
      if (isMain) main = &window;
      if (!isSplash && !isMain) {
        boxes = true;
        if (std::find(asked.begin(), asked.end(), window.id) == asked.end()) {
          asked.push_back(window.id);
          closeWindow(window.id);
        }
      }
    }
    // A user reads the window a moment before closing it: messages that
    // the start shows after the window come first.
    static std::chrono::steady_clock::time_point aloneSince;
    if (main && !splash && splashShown) result.splashGoneBehindMain = true;
    const Window pinged = boxes ? 0 : splashWindow ? splashWindow : main ? main->id : 0;
    if (!main || splash || boxes) {
      aloneSince = {};
      return pinged;
    }
    if (aloneSince == std::chrono::steady_clock::time_point()) aloneSince = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() - aloneSince < kReadingTime) return pinged;
    if (std::find(asked.begin(), asked.end(), main->id) == asked.end()) {
      asked.push_back(main->id);
      closed = std::chrono::steady_clock::now();
      closeWindow(main->id);
    }
    return pinged;
  }

  // A private copy of the device library with its listings and a
  // configuration of simulated enclosures and boards beside it, as the
  // README sets a new user up; the folder.
  fs::path privateLibrary(const std::string& enclosures, const std::string& boards) {
    const fs::path library = root() / "library";
    fs::create_directories(library);
    const fs::path built = fs::canonical(DEVICE_LIBRARY);
    fs::copy_file(built, library / "libvmpxi_api.so");
    for (const auto& entry : fs::directory_iterator(built.parent_path())) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".xml" || extension == ".lst"))
        fs::copy_file(entry.path(), library / entry.path().filename());
    }
    std::ofstream(library / "vmpxi_api_config.xml")
        << "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
           "<SimulatedEnclosures>"
        << enclosures << "</SimulatedEnclosures><SimulatedBoards>" << boards
        << "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";
    return library;
  }

  fs::path storePath() const { return root() / "firewall" / "rules.xml"; }
  std::string store() const { return readFile(storePath()); }
  void writeStore(const std::string& rules) {
    fs::create_directories(storePath().parent_path());
    std::ofstream(storePath()) << "<FirewallRules>" << rules << "</FirewallRules>";
  }
  std::string journal() const { return readFile(root() / "records" / "journal.jsonl"); }
  std::string log() const { return readFile(root() / kLogFile); }
  std::string ownRule(const std::string& application = kProgram.string()) const {
    return "<Rule name=\"VELMARIS Explorer\" description=\"VELMARIS Explorer\" application=\"" + application +
           "\" protocol=\"256\" localPorts=\"\" profiles=\"4\" action=\"1\" enabled=\"true\" />";
  }

  fs::path config_;
  fs::path runtime_;
  fs::path fonts_;
  int runs_ = 0;
  // Whether run() notes the pings answered while the library starts (the
  // log is read again and again); for a first start in the root only.
  bool watchStart_ = false;
  // How long a run may take before it is ended as a hang.
  std::chrono::steady_clock::duration patience_ = kPatience;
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
      // Words holding a placeholder of the parser's messages, also in the
      // elevated copy's command line.
      {{"--a%canonical_option%"}, "Warning: unrecognised option '--a%canonical_option%'\n", true},
      {{"--a%original_token%", "--no-elevation"}, "Warning: unrecognised option '--a%original_token%'\n", false},
      {{"-%canonical_option%"}, "Warning: unrecognised option '-%canonical_option%'\n", true},
      {{"--no-elevation", "--lang", "de", "--lang", "zh"},
       "Warning: option '--lang' cannot be specified more than once\n",
       false},
  };
  for (const auto& c : cases) {
    fs::remove(root() / "records" / "journal.jsonl");
    fs::remove(storePath());
    ProgramEnd result = run(c.arguments, {"KORVA_PLAT_ELEVATED=0"}, withoutLibrary().string());
    EXPECT_TRUE(contains(result.err, c.warning)) << c.warning << result.err;
    EXPECT_TRUE(contains(result.out, "Produces this help message")) << c.warning;
    // A word that hung the parser would end the run at its patience.
    EXPECT_GE(result.firstErrorAfter.count(), 0) << c.warning;
    // The normal start, here without a device library: its message ends
    // the program.
    EXPECT_EQ(result.code, 1) << c.warning;
    EXPECT_TRUE(contains(log(), kNoLibrary)) << c.warning;
    EXPECT_EQ(contains(journal(), "\"runas\""), c.relaunched) << c.warning;
  }
  // The repeated option keeps its first value.
  EXPECT_TRUE(contains(log(), "succesfully loaded language de from olv_de"));
}

// The elevated copy's run on the firewall stores a user may meet.
// Qt's X platform without an X server to talk to, or a platform Qt has no
// plugin of: the start ends with 1 and one line that names the display or
// the platform, before any window; a platform that needs no display, and a
// display that answers, start as before. The elevated copy's run ends right
// after the application object is made.
TEST_F(ExplorerProgramTest, WithoutADisplayTheStartEndsWithOneLine) {
  const std::string display = gui_test::unservedDisplay();
  const struct {
    const char* what;
    std::vector<std::string> env;
    int code;
    std::string named;
  } cases[] = {
      {"no DISPLAY, Qt's default platform", {"DISPLAY", "QT_QPA_PLATFORM"}, 1, "DISPLAY is not set"},
      {"no DISPLAY, xcb chosen", {"DISPLAY", "QT_QPA_PLATFORM=xcb"}, 1, "DISPLAY is not set"},
      {"a display nobody serves", {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"}, 1, "'" + display + "'"},
      // Platforms Qt has no plugin of here.
      {"wayland", {"QT_QPA_PLATFORM=wayland"}, 1, "platform 'wayland'"},
      {"a made-up platform", {"QT_QPA_PLATFORM=nosuch"}, 1, "platform 'nosuch'"},
      {"wayland, then xcb without a display", {"DISPLAY", "QT_QPA_PLATFORM=wayland;xcb"}, 1, "DISPLAY is not set"},
      {"wayland, then the test's X server", {"QT_QPA_PLATFORM=wayland;xcb"}, 0, ""},
      {"offscreen without a display", {"DISPLAY", "QT_QPA_PLATFORM=offscreen"}, 0, ""},
      {"the test's X server", {}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramEnd result = run({"--no-elevation", "--add-fw-rule"}, c.env);
    EXPECT_EQ(result.code, c.code) << result.err;
    if (!c.named.empty()) {
      EXPECT_EQ(occurrences(result.err, "\n"), 1u) << result.err;
      EXPECT_TRUE(contains(result.err, c.named)) << result.err;
      EXPECT_TRUE(contains(result.err, "display")) << result.err;
      EXPECT_TRUE(contains(log(), c.named)) << log();
    } else {
      EXPECT_FALSE(contains(result.err, "display")) << result.err;
    }
    EXPECT_TRUE(result.windows.empty());
  }
}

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
  const std::string program = withoutLibrary().string();
  ProgramEnd result = run({"--lang", "a b", "--add-fw-rule"}, {"KORVA_PLAT_ELEVATED=0"}, program);
  EXPECT_TRUE(contains(result.err, "Firewall Rule Add failed")) << result.err;
  EXPECT_EQ(result.code, 1);
  const std::string starts = journal();
  ASSERT_EQ(occurrences(starts, "\"call\":\"ShellExecuteExA\""), 1u) << starts;
  EXPECT_TRUE(contains(starts, "\"verb\":\"runas\",\"file\":\"" + program +
                                   "\",\"parameters\":\"--lang \\\"a b\\\"  --no-elevation --add-fw-rule\"}"))
      << starts;
  EXPECT_TRUE(contains(store(), ownRule(program)));
  EXPECT_TRUE(contains(log(), kNoLibrary));
}

TEST_F(ExplorerProgramTest, ADeclinedOrRefusedElevationLeavesTheFirewall) {
  fs::create_directories(root() / "machine");
  std::ofstream(root() / "machine" / "devices.xml") << "<machine elevationPrompt=\"decline\"/>";
  ProgramEnd declined = run({}, {"KORVA_PLAT_ELEVATED=0"}, withoutLibrary().string());
  EXPECT_EQ(declined.code, 1);
  EXPECT_EQ(occurrences(journal(), "\"runas\""), 1u);
  EXPECT_FALSE(fs::exists(storePath()));
  EXPECT_TRUE(contains(log(), kNoLibrary));

  fs::remove(root() / "records" / "journal.jsonl");
  ProgramEnd alone = run({"--no-elevation"}, {"KORVA_PLAT_ELEVATED=0"}, withoutLibrary().string());
  EXPECT_EQ(alone.code, 1);
  EXPECT_TRUE(contains(alone.err, "Firewall Rule Add failed"));
  EXPECT_FALSE(contains(journal(), "ShellExecuteExA"));
}

// A start through a relative path, or by the bare name the shell found on
// the path from another folder, asks for the rule of the program's own file.
TEST_F(ExplorerProgramTest, RelativeStartUsesTheAbsolutePath) {
  const struct {
    const char* what;
    const char* program;
    fs::path folder;
  } cases[] = {{"relative path", "./velmaris_explorer", kProgram.parent_path()},
               {"bare name from another folder", "velmaris_explorer", root()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove(storePath(), ec);
    ProgramEnd result = run({"--no-elevation", "--add-fw-rule"}, {"KORVA_PLAT_ELEVATED=1"}, c.program, c.folder);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(contains(store(), ownRule())) << store();
  }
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

// Started as the installed command is, through a link in another folder
// (the packages' /usr/bin/velmaris_explorer), by its path or by the bare
// name the shell found on the path: the program takes its translations
// from the folder it lies in.
TEST_F(ExplorerProgramTest, StartedThroughALinkItFindsItsOwnFolder) {
  const fs::path bin = root() / "bin";
  fs::create_directories(bin);
  fs::create_symlink(kProgram, bin / "velmaris_explorer");
  const std::string wanted = "code xx from " + (kProgram.parent_path() / "translation").string();
  const struct {
    const char* what;
    std::string program;
  } cases[] = {{"the link's path", (bin / "velmaris_explorer").string()}, {"the bare name", "velmaris_explorer"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root() / "PublicDocuments/Velmaris/vema2explorer/log/vema2explorer.log");
    run({"--no-elevation", "--lang", "xx"}, {"KORVA_PLAT_ELEVATED=1"}, c.program, bin);
    EXPECT_TRUE(contains(log(), wanted)) << log();
  }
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

// The display goes while the window stands (a logout, a lost remote
// display): the program ends as Qt ends it then, with exit code 1 after its
// word on standard error, and no abort in the teardown behind it.
TEST_F(ExplorerProgramTest, TheDisplayGoingEndsTheProgramWithoutACrash) {
  const gui_test::StartedXvfb own = gui_test::startXvfb({"-dpi", "96"});
  ASSERT_NE(own.pid, 0);
  ASSERT_FALSE(own.display.empty());
  // A client of the test's own keeps the server up after the program's
  // check of the display (it ends with its last client); never used again,
  // as a call on it after the server went would end the test program.
  static Display* const held = XOpenDisplay(own.display.c_str());
  ASSERT_NE(held, nullptr);
  std::atomic<bool> killed{false};
  std::thread display([&] {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end && !contains(log(), "The main window is shown"))
      std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(300ms);
    ::kill(own.pid, SIGKILL);
    ::waitpid(own.pid, nullptr, 0);
    killed = true;
  });
  // Qt's exit() skips every teardown: what the address sanitizer's leak
  // check would find then (the font database, say) is no leak of a run.
  const ProgramEnd result = run({"--no-elevation"}, {"KORVA_PLAT_ELEVATED=1", "DISPLAY=" + own.display,
                                                     "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
  display.join();
  EXPECT_TRUE(killed);
  EXPECT_EQ(result.code, 1) << result.err;
  EXPECT_TRUE(contains(result.err, "The X11 connection broke")) << result.err;
  for (const char* crash : {"double free", "AddressSanitizer", "Aborted"})
    EXPECT_FALSE(contains(result.err, crash)) << crash << "\n" << result.err;
}

// Without the device library the window shows, then the message that
// names the library; closing it ends the program.
TEST_F(ExplorerProgramTest, WithoutTheDeviceLibraryItsMessageEndsTheProgram) {
  const fs::path program = withoutLibrary();
  ProgramEnd result = run({"--no-elevation"}, {"KORVA_PLAT_ELEVATED=1"}, program.string());
  EXPECT_EQ(result.code, 1) << result.err;
  EXPECT_EQ(result.windows, (std::vector<std::string>{"splash", kMainTitle, "Error"}));
  // The loader names the file of this platform and every place it looked.
  const std::string places = (program.parent_path() / "libvmpxi_api.so").string() +
                             " (beside the program); the dynamic loader's search path (LD_LIBRARY_PATH, the "
                             "program's run path, the system library folders).";
  EXPECT_TRUE(contains(log(), kNoLibrary + places)) << log();
}

// Started from the build tree as the README names it, with no search path
// set, the program finds the device library the build made.
TEST_F(ExplorerProgramTest, FromTheBuildTreeItLoadsTheLibraryOfTheBuild) {
  ProgramEnd result = run({"--no-elevation"}, {"KORVA_PLAT_ELEVATED=1"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(contains(log(),
                       "KORVANET [INFO] Device library 'libvmpxi_api.so' bound at interface level 6 (found on "
                       "the dynamic loader's search path)."))
      << log();
  EXPECT_FALSE(contains(log(), kNoLibrary)) << log();
}

// The start as a new user meets it: a configuration beside a private copy
// of the device library names two simulated boards. The splash, then the
// window centred at its form's size; closed, the program ends at once and
// leaves its settings; the next start keeps the size and centres again.
TEST_F(ExplorerProgramTest, TheWindowOpensOnTheLocalSystemAndClosesCleanly) {
  std::string boards;
  const char* const keys[] = {
      "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
      "<KEY BaseModel='02000001' BaseVersion='01100' ConModel='FFFFFFFF' FeatureSet='00010000'/>"};
  for (int i = 0; i < 2; ++i)
    boards += "<ID" + std::to_string(i) + ">" + keys[i] + "<EncNumber>0</EncNumber><SlotNumber>" +
              std::to_string(i + 2) + "</SlotNumber></ID" + std::to_string(i) + ">";
  const fs::path library = privateLibrary("<ID0><KEY EncName='01FFFFF0'/></ID0>", boards);

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    ProgramEnd result =
        run({"--no-elevation", "--sim-as-hw"}, {"KORVA_PLAT_ELEVATED=1", "LD_LIBRARY_PATH=" + library.string()});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.windows, (std::vector<std::string>{"splash", kMainTitle}));
    EXPECT_TRUE(result.splashGoneBehindMain);
    EXPECT_NEAR(result.mainGeometry.x, 223, 1);
    EXPECT_NEAR(result.mainGeometry.y, 196, 1);
    EXPECT_EQ(result.mainGeometry.width, 833);
    EXPECT_EQ(result.mainGeometry.height, 631);
    // Closed, it ended (how long that took is scripts/explorer-start-timing's
    // figure).
    EXPECT_GE(result.closeToEnd.count(), 0);
  }
  const std::string text = log();
  for (const char* line : {"olv [INFO] Log Path:  ", "olv [INFO] Lang Path: ", "olv [INFO] UNI Network interfaces",
                           "olv [INFO] ITF: lo  "})
    EXPECT_TRUE(contains(text, line)) << line << text;
  EXPECT_TRUE(contains(text, "Log Path:  " + (root() / "PublicDocuments/Velmaris/vema2explorer/log").string()));
  EXPECT_TRUE(contains(text, "Lang Path: " + (kProgram.parent_path() / "translation").string()));
  const std::string settings = readFile(config_ / "VELMARIS" / "VEMA2Explorer.conf");
  for (const char* key : {"[MainWindow]", "geometry=@ByteArray(", "windowState=@ByteArray(", "[Options]",
                          "NetIfName=None", "NetIfIndex=0", "NetAddress=127.0.1.1", "NetMask=255.255.255.0"})
    EXPECT_TRUE(contains(settings, key)) << key << "\n" << settings;
}

// Many simulated boards with the user's choice of no emulated times: the
// library starts off the GUI thread, which answers the window system's
// pings while the start runs, at more than one point of it, from the splash
// to the window with every board; the window closes with exit code 0. (How
// long the start, the close and the longest ping take is
// scripts/explorer-start-timing's figure.)
TEST_F(ExplorerProgramTest, ManySimulatedBoardsStartWhileTheWindowAnswers) {
  const shell_test::SimulatedSystemEntries system = shell_test::manySimulatedBoards();
  const fs::path library = privateLibrary(system.enclosures, system.boards);
  patience_ = kManyBoardsPatience;
  watchStart_ = true;
  ProgramEnd result = run({"--no-elevation", "--sim-as-hw", "--sim-timing", "none"},
                          {"KORVA_PLAT_ELEVATED=1", "LD_LIBRARY_PATH=" + library.string()});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.windows, (std::vector<std::string>{"splash", kMainTitle}));
  EXPECT_GE(result.startPingsAt.size(), 2u) << "pings answered while the library started";
  // The library's workers, one per processor of the machine, stand back for
  // the GUI thread: on two cores they kept it waiting for a core.
  EXPECT_GT(result.workers, 0);
  EXPECT_GT(result.leastWorkerNice, result.guiNice);
  EXPECT_GE(result.closeToEnd.count(), 0);
  RecordProperty("start_pings", static_cast<int>(result.startPingsAt.size()));
  RecordProperty("splash_to_window_ms", static_cast<int>(result.splashToMain.count()));
  RecordProperty("close_to_end_ms", static_cast<int>(result.closeToEnd.count()));
  const std::string text = log();
  EXPECT_TRUE(contains(text, "olv [INFO] Local system: 128 boards, demo system: 128 boards")) << text;
}

// The program installed elsewhere (a link to it in its folder): where it
// finds its translations, and a translation folder it cannot read. The
// four-up link leads to a program file with no installation of its own
// within reach either.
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
    fs::create_symlink(layout == MarkerFourUp ? bareProgram() : withoutLibrary(), program);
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
        EXPECT_TRUE(contains(text, kNoLibrary)) << text;
        break;
      case UnreadableFolder:
        EXPECT_TRUE(contains(text, "olv [ERROR] the start failed: ")) << text;
        EXPECT_TRUE(contains(result.err, "the start failed: ")) << result.err;
        EXPECT_FALSE(contains(text, "Log Path:  ")) << text;
        break;
    }
  }
}

// A log folder that cannot be made: the explorer runs without a log file
// and names none in its crash reports.
TEST_F(ExplorerProgramTest, NoLogFolderNoLogFile) {
  fs::create_directories(root() / "PublicDocuments");
  std::ofstream(root() / "PublicDocuments" / "Velmaris") << "in the way";
  ProgramEnd result = run({"--no-elevation"}, {"KORVA_PLAT_ELEVATED=1"}, withoutLibrary().string());
  EXPECT_EQ(result.code, 1) << result.err;
  EXPECT_EQ(result.windows, (std::vector<std::string>{"splash", kMainTitle, "Error"}));
  EXPECT_TRUE(contains(journal(), "\"call\":\"crInstallA\""));
  EXPECT_FALSE(contains(journal(), "crAddFile2A"));
}

}  // namespace
