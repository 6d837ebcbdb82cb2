// The driver singleton and the life cycle of the device library:
// VeMaDriverInit builds the process-wide objects, takes the exclusive
// access lock, finds or simulates the boards and prepares them;
// VeMaDriverDeInit tears everything down again.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace uni {
class ThreadPool;
class LockFile;
}  // namespace uni

// Board count of the running driver: found boards, or simulated ones.
// Owned by the board access layer; written only under the API lock.
extern std::int32_t g_boardCount;
// True while the boards are simulated; set by the board step of the start.
extern std::atomic<bool> g_simulatedMode;

// Assertion report hook: (expression, message or empty, file, line) -> int.
using AssertHandler = int (*)(const char* expression, const char* message, const char* file, int line);
void setAssertHandler(AssertHandler handler);
AssertHandler getAssertHandler();
// Formats the optional printf-style message (cut at 256 bytes) and calls the
// installed handler; 1 when none is installed.
int printAssertMessage(const char* expression, const char* file, int line, const char* format = nullptr, ...);

// The steps of the start and stop that belong to other parts of the library
// (board manager, enclosures, documents, configuration, simulator). Each
// part installs its steps when the library loads; an empty step is skipped.
struct DriverSteps {
  std::function<void()> createManagers;      // the managers after KorvaConfig, in their fixed order
  std::function<void()> releaseManagers;     // and their release at teardown
  std::function<void()> loadListings;        // board and enclosure listings
  std::function<int()> applyConfiguration;   // the API configuration document
  std::function<void()> initTeds;            // TEDS parser manager
  std::function<int()> setUpEnclosures;      // enclosure identification
  std::function<bool()> initBoards;          // discovery; false when no board was taken into use
  std::function<int()> installSimulation;    // simulated boards; returns their count
  std::function<int(int board)> prepareBoard;  // rebuild and reload one board; its hardware-test state
  std::function<void()> closeAllBoards;      // CMD_CLOSE_BOARD_ALL at deinit
  std::function<void()> resetBoardsAndEnclosures;  // fresh empty boards and enclosures at teardown
};
DriverSteps& driverSteps();

class KorvaMain {
 public:
  KorvaMain();
  virtual ~KorvaMain();

  static bool exists();
  static KorvaMain& getInstance();

  // 0 real boards, 1 simulation forced by the setting, 2 simulation because
  // discovery found no board.
  int getSimulationKind() const { return simulationKind_; }
  int getSimulatedBoardCount() const { return simulatedBoardCount_; }

  // Starts or resizes the worker pool when "thread/enabled" is true.
  void startWorkerPool();
  uni::ThreadPool& workerPool() { return *pool_; }

  // Board step of the start: discovers or simulates; returns the kind.
  int discoverBoards();
  // Prepares every board; the last non-zero hardware-test state, else 0.
  int postInitBoards();
  // Releases what the start created; every error inside is swallowed.
  void teardown();

  AssertHandler savedAssertHandler = nullptr;

 private:
  std::unique_ptr<uni::ThreadPool> pool_;
  int32_t simulatedBoardCount_ = 0;
  int32_t simulationKind_ = 0;
};

// "simulation/mode" as a number: exactly "SIMMODE_OFF" 0, exactly
// "SIMMODE_FORCE" 2, anything else 1.
int simulationModeFromName(const std::string& name);

// The exclusive-access lock file: 0 held or not needed, 1 refused, or the
// data folder's error.
int acquireDriverLockFile();
void releaseApiLockFile();
void releaseKorvaMainSingleton();

int korvaDriverInit(int32_t* boardCount);
int korvaDriverDeInit();
