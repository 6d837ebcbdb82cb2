// Start and stop of the device library.
#include "KorvaMain.h"

#include <fmt/format.h>

#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardAdapters.h"
#include "BoardFanOut.h"
#include "BoardLifecycle.h"
#include "BoardPropertyXML.h"
#include "BoardTypeInfo.h"
#include "CommandCodes.h"
#include "DataFolders.h"
#include "DefaultE2PromLoader.h"
#include "Delay.h"
#include "DocumentCache.h"
#include "EnclosureSetup.h"
#include "KorvaBoardMgr.h"
#include "KorvaConfig.h"
#include "KorvaEnclosureMgr.h"
#include "ListingMerge.h"
#include "OnBoardChips.h"
#include "korva_api/frame_log.h"
#include "korva_core/ApiLocks.h"
#include "korva_core/BoardGates.h"
#include "korva_core/Seams.h"
#include "plat/system.h"
#include "system_sim/InstallSystemSimulator.h"
#include "uni/lock_file.h"
#include "uni/singleton.h"
#include "uni/thread_pool.h"

namespace {

// Holder of the exclusive-access lock object; guarded by apiMutex like the
// start and stop that change it.
std::shared_ptr<uni::LockFile>& lockFileHolder() {
  static std::shared_ptr<uni::LockFile> holder;
  return holder;
}

// Severities of the life-cycle lines.
constexpr int kSeverityScope = 0;
constexpr int kSeverityWarning = 5;
constexpr int kSeverityError = 6;

// --- the process-wide objects ---------------------------------------------
// Created in this order by the start, after KorvaMain; released by the
// teardown in the order of kReleased. A part of the library not built yet
// answers its seam's 100011 and the start goes on without it.
struct Step {
  const char* name;
  int (*run)();
};

constexpr Step kCreated[] = {
    {"KorvaConfig", [] { return (KorvaConfig::getInstance(), 0); }},
    {"KorvaBoardMgr", [] { return (createBoardMgr(), 0); }},
    {"KorvaEnclosureMgr", [] { return (createEnclosureMgr(), 0); }},
    {"KorvaTEDSParserMgr", [] { return korva_seams::createTedsParserMgr(); }},
    {"KorvaSystemSim", [] { return (sim::createSystemSimulator(), 0); }},
    {"SelfTestAISingleton", [] { return korva_seams::createSelfTestAI(); }},
    {"DocumentCache",
     [] {
       if (!uni::Singleton<DocumentCache>::exists()) DocumentCache::CreateInstance();
       return 0;
     }},
};

// The simulator leaves before the board manager whose boards it simulates.
constexpr Step kReleased[] = {
    {"KorvaConfig", [] { return (KorvaConfig::releaseInstance(), 0); }},
    {"KorvaSystemSim", [] { return (sim::releaseSystemSimulator(), 0); }},
    {"KorvaBoardMgr", [] { return (releaseBoardMgr(), 0); }},
    {"KorvaEnclosureMgr", [] { return (releaseEnclosureMgr(), 0); }},
    {"KorvaTEDSParserMgr", [] { return korva_seams::releaseTedsParserMgr(); }},
    {"SelfTestAISingleton", [] { return korva_seams::releaseSelfTestAI(); }},
};

// A step that answers non-zero does not end the start or the stop: the
// driver goes on without that part, as it does for a part not built yet.
// The step's name and result go to the developer log; the steps that run
// before the logs start keep theirs until the logs run.
struct StepFailure {
  const char* name;
  int result;
};
using StepFailures = std::vector<StepFailure>;

template <std::size_t N>
void runSteps(const Step (&steps)[N], StepFailures& failures) {
  for (const Step& step : steps)
    if (const int rc = step.run(); rc != 0) failures.push_back({step.name, rc});
}

void logStepFailures(const char* phase, StepFailures& failures) {
  for (const StepFailure& failure : failures)
    korva_api::writeLifeCycleLine(
        kSeverityWarning, std::string(phase) + " step " + failure.name + " answered " + std::to_string(failure.result));
  failures.clear();
}

// Every step runs, whatever an earlier one threw.
template <std::size_t N>
void runStepsSwallowing(const Step (&steps)[N]) {
  StepFailures failures;
  for (const Step& step : steps) {
    try {
      if (const int rc = step.run(); rc != 0) failures.push_back({step.name, rc});
    } catch (...) {
    }
  }
  try {
    logStepFailures("DriverDeInit()", failures);
  } catch (...) {
  }
}

// The listings are read before the logs start, so a board listing that is
// missing beside the library is reported here, with the folder searched:
// without it no board can be named and the start answers the boards' error.
void logMissingBoardListing() {
  if (!uni::Singleton<DocumentCache>::exists() || getBoardListingDocument() != nullptr) return;
  const std::string& folder = uni::Singleton<DocumentCache>::getInstance().libraryFolder();
  korva_api::writeLifeCycleLine(kSeverityError,
                                "DriverInit() found no board listing (\"BoardListing.xml\" or \"VmKorva.lst\") in \"" +
                                    (folder.empty() ? std::string("an unknown folder") : folder) + "\"");
}

// The listings, before the logs start.
constexpr Step kListings[] = {
    {"board listings", [] { return korva_seams::loadBoardListings(); }},
    {"enclosure listings", [] { return korva_seams::loadEnclosureListings(); }},
};

// The configuration document and the TEDS parser, once the logs run.
constexpr Step kConfigured[] = {
    {"API configuration", [] { return applyApiConfiguration(); }},
    {"TEDS parser", [] { return korva_seams::initTedsParserMgr(); }},
};

// The first part of the teardown: fresh empty boards (g_boardCount 0) and
// 65 fresh, unidentified enclosures release every per-board and
// per-enclosure resource; then the documents go.
constexpr Step kEmptied[] = {
    {"boards",
     [] {
       if (uni::Singleton<KorvaBoardMgr>::exists()) getBoardMgr().createBoards();
       return 0;
     }},
    {"enclosures",
     [] {
       if (enclosureMgrExists()) getEnclosureMgr().resetEnclosures();
       return 0;
     }},
    // The parsed board listing stays for the next start.
    {"DocumentCache", [] { return (DocumentCache::ReleaseInstance(), 0); }},
    {"virtual target documents", [] { return (clearVirtualTargetDocuments(), 0); }},
    // The merge results, property documents and default EEPROMs kept for
    // identical boards live as long as the driver.
    {"resolved merge results", [] { return (forgetResolvedMergeResults(), 0); }},
    {"resolved property documents", [] { return (forgetResolvedPropertyDocuments(), 0); }},
    {"resolved default EEPROMs", [] { return (forgetResolvedDefaultEEProms(), 0); }},
};

}  // namespace

KorvaMain::KorvaMain() : pool_(std::make_unique<uni::ThreadPool>()) { korva_core::setDriverStarted(true); }

// The pool goes first, so no worker runs while the rest is released.
KorvaMain::~KorvaMain() {
  pool_.reset();
  korva_core::setDriverStarted(false);
}

bool KorvaMain::exists() { return uni::Singleton<KorvaMain>::exists(); }
KorvaMain& KorvaMain::getInstance() { return uni::Singleton<KorvaMain>::getInstance(); }

void KorvaMain::startWorkerPool() {
  KorvaConfig& config = uni::Singleton<KorvaConfig>::getInstance();
  if (!config.isTrue("thread/enabled")) return;
  // A negative size has no meaning; it stops the workers like 0.
  int size = config.getInt("thread/poolsize");
  if (size > kMaxWorkerPoolSize)
    throw std::invalid_argument("thread/poolsize " + std::to_string(size) + " is beyond " +
                                std::to_string(kMaxWorkerPoolSize));
  pool_->start(size < 0 ? 0 : size);
}

int KorvaMain::discoverBoards() {
  g_simulatedMode = false;
  simulatedBoardCount_ = 0;
  KorvaConfig& config = uni::Singleton<KorvaConfig>::getInstance();
  int mode = config.hasKey("simulation/mode") ? simulationModeFromName(config.getValue("simulation/mode")) : 1;
  auto install = [] { return installSimulation(); };
  if (mode == 2) {
    g_simulatedMode = true;
    simulatedBoardCount_ = install();
    simulationKind_ = 1;
    return simulationKind_;
  }
  int kind = 0;
  int32_t remembered = g_boardCount;
  // The reset walk reads each board's type from its FPGA and, where the
  // type does not tell it, its slot from the slot expander.
  bool anyBoard = getBoardMgr().initBoards(&TypeInfoFromFPGA, &DevGetSlotNumber);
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

int installSimulation() {
  const int count = installConnectorBlocks();
  return sim::installSimulatedBoards(count);
}

int KorvaMain::postInitBoards(const std::function<int(int board)>& prepareBoard, int* peakWaits) {
  KorvaConfig& config = uni::Singleton<KorvaConfig>::getInstance();
  // A board step that throws on a worker ends the start as it would on the
  // calling thread: the fan-out carries the first exception back here.
  uni::ThreadPool* pool = config.isTrue("thread/enabled") && pool_->isRunning() ? pool_.get() : nullptr;
  board_fanout::FanOutWaits waits{-1, -1};
  const int result = board_fanout::forEachBoard(g_boardCount, pool, prepareBoard, {}, &waits);
  if (peakWaits) *peakWaits = waits.waiting;
  return result;
}

void KorvaMain::setEnclosureListingDigests(std::shared_ptr<pugi::xml_document> key2Name,
                                           std::shared_ptr<pugi::xml_document> key2NameRaw) {
  enclosureKey2Name_ = std::move(key2Name);
  enclosureKey2NameRaw_ = std::move(key2NameRaw);
}

void KorvaMain::setBoardListingDigests(BoardListingDigests digests) { boardDigests_ = std::move(digests); }

void KorvaMain::teardown() {
  runStepsSwallowing(kEmptied);
  enclosureKey2Name_.reset();
  enclosureKey2NameRaw_.reset();
  boardDigests_ = {};
  g_boardCount = 0;
  runStepsSwallowing(kReleased);
  setAssertHandler(savedAssertHandler);
}

int acquireDriverLockFile() {
  // Forced simulation, whether the settings or the configuration document
  // ask for it, takes no lock: it never touches the hardware.
  if (settledSimulationMode() == SIMMODE_FORCE) return 0;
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
  korva_api::retireAllBoards();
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

// The start, in the order of its steps. The exclusive-access lock comes
// right after the data folders, before every step that writes shared files
// (logs, manifest), so a refused start leaves the owner's files alone.
int startDriver(int32_t* out) {
  // Both lookups build their tables once, here under apiMutex.
  getErrorConstantText(0);
  getCommandName(CMD_OPEN_BOARD);

  uni::Singleton<KorvaMain>::createInstance();
  KorvaMain& main = KorvaMain::getInstance();
  std::setlocale(LC_NUMERIC, "C");
  StepFailures failures;
  runSteps(kCreated, failures);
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

  if (int rc = acquireDriverLockFile(); rc != 0) {
    korva_api::writeLifeCycleLine(kSeverityScope, "DriverInit() failed to get exclusive driver access");
    abandonStart();
    korva_api::writeResultLine(rc, plat::timeGetTime(), "VeMaDriverInit", 0, 0, 0, nullptr, nullptr, "0");
    return rc;
  }

  runSteps(kListings, failures);
  if (int rc = korva_api::startApiLogging(); rc != 0) {
    abandonStart();
    return rc;
  }
  runSteps(kConfigured, failures);
  logStepFailures("DriverInit()", failures);

  korva_api::writeLifeCycleLine(kSeverityScope, "DriverInit() Start");
  logMissingBoardListing();
  KorvaConfig& config = KorvaConfig::getInstance();
  if (config.hasKey("asserts/silent") && config.isTrue("asserts/silent")) setAssertHandler(&silentAssertHandler);
  setUpEnclosures();

  // The settling time the boards' bring-up asked for: what the start cannot
  // go below, logged for whoever measures the start.
  const std::int64_t delayedBefore = delayedMicroseconds();
  int kind = main.discoverBoards();
  if (kind != 0) g_boardCount = main.getSimulatedBoardCount();
  *out = kind != 0 ? -g_boardCount : g_boardCount;
  int peakWaits = -1;
  int result = main.postInitBoards([](int board) { return board_lifecycle::prepareBoard(board); }, &peakWaits);
  KORVA_LOG(LogDeveloperDebug, "DriverInit() settle waits of the boards: {} ms, {}",
            (delayedMicroseconds() - delayedBefore) / 1000,
            peakWaits < 0 ? std::string("one board after another")
                          : fmt::format("at most {} boards waiting at once", peakWaits));
  if (kind == 1) releaseApiLockFile();
  korva_api::writeLifeCycleLine(kSeverityScope, "DriverInit() End");
  korva_api::writeVersionManifest(false);
  return result;
}

}  // namespace

int korvaDriverInit(int32_t* out) {
  if (!out) return ERR_PARAM_INVALID;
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
      // The boards are made: the calls without the API lock may read them.
      if (KorvaMain::exists()) korva_api::openAllBoards();
      if (result == ERR_HARDWARE_ALREADY_IN_USE || result == ERR_INTERNAL_ERROR) return result;
    }
    korva_api::writeResultLine(result, plat::timeGetTime(), "VeMaDriverInit", 0, 0, 0, nullptr, nullptr,
                               std::to_string(g_boardCount).c_str());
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
    {
      // The stop holds the API lock as the start does, so no configuration
      // call runs while the boards go; the calls that run without the lock
      // are kept off the boards by their gates, which the stop retires
      // (waiting for the calls inside to leave) before it releases anything.
      std::lock_guard lock(korva_api::apiMutex());
      if (KorvaMain::exists()) {
        korva_api::retireAllBoards();
        // Every board is closed; the answer does not matter here.
        try {
          korva_seams::setParam_i32(0, CMD_CLOSE_BOARD_ALL, 0, true);
        } catch (...) {
        }
        KorvaMain::getInstance().teardown();
        releaseKorvaMainSingleton();
        releaseApiLockFile();
      }
    }
    korva_api::writeResultLine(0, plat::timeGetTime(), "VeMaDriverDeInit", 0, 0, 0);
    korva_api::stopApiLogging();
    return 0;
  } catch (...) {
    return ERR_INTERNAL_EXCEPTION;
  }
}
