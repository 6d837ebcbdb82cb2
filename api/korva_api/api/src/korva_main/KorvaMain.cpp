// Start and stop of the device library.
#include "KorvaMain.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

#include "ApiErrorCodes.h"
#include "CommandCodes.h"
#include "DataFolders.h"
#include "KorvaConfig.h"
#include "korva_api/api_locks.h"
#include "korva_api/frame_log.h"
#include "korva_api/internal_api.h"
#include "plat/system.h"
#include "uni/lock_file.h"
#include "uni/singleton.h"
#include "uni/thread_pool.h"

std::atomic<bool> g_simulatedMode{false};

namespace {

int returnOne(const char*, const char*, const char*, int) { return 1; }

std::atomic<AssertHandler> assertHandler{&returnOne};

// Holder of the exclusive-access lock object; guarded by apiMutex like the
// start and stop that change it.
std::shared_ptr<uni::LockFile>& lockFileHolder() {
  static std::shared_ptr<uni::LockFile> holder;
  return holder;
}

// Severities of the life-cycle lines.
constexpr int kSeverityScope = 0;
constexpr int kSeverityError = 6;

}  // namespace

void setAssertHandler(AssertHandler handler) { assertHandler.store(handler); }
AssertHandler getAssertHandler() { return assertHandler.load(); }

int printAssertMessage(const char* expression, const char* file, int line, const char* format, ...) {
  char message[256] = {};
  if (format) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
  }
  AssertHandler handler = assertHandler.load();
  return handler ? handler(expression, message, file, line) : 1;
}

DriverSteps& driverSteps() {
  static DriverSteps steps;
  return steps;
}

KorvaMain::KorvaMain() : pool_(std::make_unique<uni::ThreadPool>()) {}

// The pool goes first, so no worker runs while the rest is released.
KorvaMain::~KorvaMain() { pool_.reset(); }

bool KorvaMain::exists() { return uni::Singleton<KorvaMain>::exists(); }
KorvaMain& KorvaMain::getInstance() { return uni::Singleton<KorvaMain>::getInstance(); }

void KorvaMain::startWorkerPool() {
  KorvaConfig& config = uni::Singleton<KorvaConfig>::getInstance();
  if (!config.isTrue("thread/enabled")) return;
  // A negative size has no meaning; it stops the workers like 0.
  int size = config.getInt("thread/poolsize");
  pool_->start(size < 0 ? 0 : size);
}

int simulationModeFromName(const std::string& name) {
  if (name == "SIMMODE_OFF") return 0;
  if (name == "SIMMODE_FORCE") return 2;
  return 1;
}

int KorvaMain::discoverBoards() {
  g_simulatedMode = false;
  simulatedBoardCount_ = 0;
  KorvaConfig& config = uni::Singleton<KorvaConfig>::getInstance();
  int mode = config.hasKey("simulation/mode") ? simulationModeFromName(config.getValue("simulation/mode")) : 1;
  DriverSteps& steps = driverSteps();
  auto install = [&] { return steps.installSimulation ? steps.installSimulation() : 0; };
  if (mode == 2) {
    g_simulatedMode = true;
    simulatedBoardCount_ = install();
    simulationKind_ = 1;
    return simulationKind_;
  }
  int kind = 0;
  int32_t remembered = g_boardCount;
  bool anyBoard = steps.initBoards ? steps.initBoards() : false;
  if (!anyBoard && mode == 1) {
    g_simulatedMode = true;
    kind = 2;
  }
  if (g_simulatedMode) {
    g_boardCount = remembered;
    simulatedBoardCount_ = install();
  }
  simulationKind_ = kind;
  return kind;
}

int KorvaMain::postInitBoards() {
  DriverSteps& steps = driverSteps();
  int count = g_boardCount;
  std::vector<int> states(count > 0 ? count : 0, 0);
  auto prepare = [&](int board) { states[board] = steps.prepareBoard ? steps.prepareBoard(board) : 0; };
  KorvaConfig& config = uni::Singleton<KorvaConfig>::getInstance();
  if (config.isTrue("thread/enabled") && pool_->isRunning()) {
    // A board step that throws on a worker ends the start as it would on
    // the calling thread: the first exception is carried back here.
    std::mutex failureMutex;  // guards failure
    std::exception_ptr failure;
    for (int i = 0; i < count; ++i) {
      pool_->post([&, i] {
        try {
          prepare(i);
        } catch (...) {
          std::lock_guard lock(failureMutex);
          if (!failure) failure = std::current_exception();
        }
      });
    }
    pool_->waitIdle();
    if (failure) std::rethrow_exception(failure);
  } else {
    for (int i = 0; i < count; ++i) prepare(i);
  }
  int result = 0;
  for (int state : states)
    if (state != 0) result = state;
  return result;
}

void KorvaMain::teardown() {
  DriverSteps& steps = driverSteps();
  try {
    if (steps.resetBoardsAndEnclosures) steps.resetBoardsAndEnclosures();
  } catch (...) {
  }
  g_boardCount = 0;
  try {
    KorvaConfig::releaseInstance();
    if (steps.releaseManagers) steps.releaseManagers();
  } catch (...) {
  }
  setAssertHandler(savedAssertHandler);
}

int acquireDriverLockFile() {
  KorvaConfig& config = uni::Singleton<KorvaConfig>::getInstance();
  if (config.hasKey("simulation/mode") && config.getValue("simulation/mode") == "SIMMODE_FORCE") return 0;
  // The lock file always lies in the data root folder; the configured custom
  // path is not used (it would let two installations drive one machine).
  std::string folder;
  if (int rc = getDataFolder(folder); rc != 0) return rc;
  auto& holder = lockFileHolder();
  holder = uni::createLockFile(folder, "VelmarisKorvaAPI");
  return holder && holder->isLocked() ? 0 : ERR_HARDWARE_ALREADY_IN_USE;
}

void releaseApiLockFile() {
  auto& holder = lockFileHolder();
  if (holder && holder->isLocked()) holder->unlock();
  holder.reset();
}

void releaseKorvaMainSingleton() { uni::Singleton<KorvaMain>::releaseInstance(); }

namespace {

// Undoes a start that did not complete, so the next start begins afresh.
void abandonStart() {
  try {
    if (KorvaMain::exists()) KorvaMain::getInstance().teardown();
  } catch (...) {
  }
  releaseKorvaMainSingleton();
  releaseApiLockFile();
}

void logUnhandled(const std::exception* e) {
  try {
    if (!e) {
      korva_api::writeLifeCycleLine(kSeverityError, "VemaDriverInit: Unhandled exception");
      return;
    }
    char line[512];
    std::snprintf(line, sizeof line, "VemaDriverInit: Unhandled exception const char* e.what() = '%s' (0x%016llX),",
                  e->what(), static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(e->what())));
    korva_api::writeLifeCycleLine(kSeverityError, line);
  } catch (...) {
  }
}

int startDriver(int32_t* out) {
  DriverSteps& steps = driverSteps();
  // Both lookups build their tables once, here under apiMutex.
  getErrorConstantText(0);
  getCommandName(CMD_OPEN_BOARD);

  uni::Singleton<KorvaMain>::createInstance();
  KorvaMain& main = KorvaMain::getInstance();
  std::setlocale(LC_NUMERIC, "C");
  KorvaConfig::getInstance();
  if (steps.createManagers) steps.createManagers();
  main.startWorkerPool();
  main.savedAssertHandler = getAssertHandler();

  for (int (*folder)(std::string&) :
       {getDataFolder, getLogFilesFolder, getSystemXMLFolder, getHWTestResultsFolder, getBackupFolder}) {
    std::string path;
    if (int rc = folder(path); rc != 0) {
      abandonStart();
      return rc;
    }
  }

  // The lock comes before every step that writes shared files (logs,
  // manifest), so a refused start leaves the owner's files alone.
  if (int rc = acquireDriverLockFile(); rc != 0) {
    korva_api::writeLifeCycleLine(kSeverityScope, "DriverInit() failed to get exclusive driver access");
    abandonStart();
    korva_api::writeResultLine(rc, plat::timeGetTime(), "VeMaDriverInit", 0, 0, 0, {}, {}, "0");
    return rc;
  }

  if (steps.loadListings) steps.loadListings();
  if (int rc = korva_api::startApiLogging(); rc != 0) {
    abandonStart();
    return rc;
  }
  if (steps.applyConfiguration) steps.applyConfiguration();
  if (steps.initTeds) steps.initTeds();

  korva_api::writeLifeCycleLine(kSeverityScope, "DriverInit() Start");
  KorvaConfig& config = KorvaConfig::getInstance();
  if (config.hasKey("asserts/silent") && config.isTrue("asserts/silent")) setAssertHandler(&returnOne);
  if (steps.setUpEnclosures) steps.setUpEnclosures();

  int kind = main.discoverBoards();
  if (kind != 0) g_boardCount = main.getSimulatedBoardCount();
  *out = kind != 0 ? -g_boardCount : g_boardCount;
  int result = main.postInitBoards();
  // Forced simulation holds no lock; the configuration document may have
  // asked for it only after the lock was taken.
  if (kind == 1) releaseApiLockFile();
  korva_api::writeLifeCycleLine(kSeverityScope, "DriverInit() End");
  korva_api::writeVersionManifest(false);
  return result;
}

}  // namespace

int korvaDriverInit(int32_t* out) {
  if (!out) return ERR_PARAM_INVALID;
  // The services and start steps of every module are in place before the
  // first start.
  korva_api::internalApi();
  *out = 0;
  std::lock_guard lock(korva_api::apiMutex());
  int result = 0;
  bool starting = false;
  try {
    if (KorvaMain::exists()) {
      KorvaMain& main = KorvaMain::getInstance();
      *out = g_simulatedMode ? -g_boardCount : g_boardCount;
      if (main.getSimulationKind() == 1) releaseApiLockFile();
      main.startWorkerPool();
    } else {
      starting = true;
      result = startDriver(out);
      if (result == ERR_HARDWARE_ALREADY_IN_USE || result == ERR_INTERNAL_ERROR) return result;
    }
    korva_api::writeResultLine(result, plat::timeGetTime(), "VeMaDriverInit", 0, 0, 0, {}, {},
                               std::to_string(g_boardCount));
    return result;
  } catch (const std::exception& e) {
    logUnhandled(&e);
  } catch (...) {
    logUnhandled(nullptr);
  }
  // A start that threw leaves nothing behind; a repeated start that threw
  // leaves the running driver as it was.
  if (starting) {
    abandonStart();
    *out = 0;
  }
  return ERR_INTERNAL_EXCEPTION;
}

int korvaDriverDeInit() {
  try {
    if (KorvaMain::exists()) {
      try {
        if (driverSteps().closeAllBoards) driverSteps().closeAllBoards();
      } catch (...) {
      }
      KorvaMain::getInstance().teardown();
      releaseKorvaMainSingleton();
      releaseApiLockFile();
    }
    korva_api::writeResultLine(0, plat::timeGetTime(), "VeMaDriverDeInit", 0, 0, 0);
    korva_api::stopApiLogging();
    return 0;
  } catch (...) {
    return ERR_INTERNAL_EXCEPTION;
  }
}
