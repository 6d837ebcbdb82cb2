// The driver singleton and the life cycle of the device library:
// VeMaDriverInit builds the process-wide objects, takes the exclusive
// access lock, finds or simulates the boards and prepares them;
// VeMaDriverDeInit tears everything down again. The order of both is the
// step table of KorvaMain.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "korva_core/DriverState.h"

namespace pugi {
class xml_document;
}  // namespace pugi
namespace uni {
class ThreadPool;
}  // namespace uni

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
  // Prepares every board with `prepare` (the board's rebuild and reload at
  // the start), on the worker pool when it runs; the last non-zero
  // hardware-test state in board order, else 0. The first exception of a
  // board step is rethrown here. On the pool the boards wait side by side
  // and the most boards that waited at once land in `peakWaits` (left as
  // it is when the boards ran one after another).
  int postInitBoards(const std::function<int(int board)>& prepare, int* peakWaits = nullptr);
  // Releases what the start created; every error inside is swallowed.
  void teardown();

  // The enclosure listing's digests made by the start (the digest of its
  // keys, and the copy with resolved references), kept until the stop;
  // empty when the listing or its section is missing.
  void setEnclosureListingDigests(std::shared_ptr<pugi::xml_document> key2Name,
                                  std::shared_ptr<pugi::xml_document> key2NameRaw);
  std::shared_ptr<pugi::xml_document> getEnclosureListingKey2Name() const { return enclosureKey2Name_; }
  std::shared_ptr<pugi::xml_document> getEnclosureListingKey2NameRaw() const { return enclosureKey2NameRaw_; }

  // The board listing's digests made by the start (its default base and
  // connector EEPROM entries, its keys, the sampling-rate white list and
  // the peripheral devices), kept until the stop; each empty when the
  // listing has nothing of the kind.
  struct BoardListingDigests {
    std::shared_ptr<pugi::xml_document> base;
    std::shared_ptr<pugi::xml_document> con;
    std::shared_ptr<pugi::xml_document> key2Name;
    std::shared_ptr<pugi::xml_document> samplingRateWhiteList;
    std::shared_ptr<pugi::xml_document> peripheralDevices;
  };
  void setBoardListingDigests(BoardListingDigests digests);
  std::shared_ptr<pugi::xml_document> getBaseEEPromListing() const { return boardDigests_.base; }
  std::shared_ptr<pugi::xml_document> getConEEPromListing() const { return boardDigests_.con; }
  std::shared_ptr<pugi::xml_document> getBoardKey2NameListing() const { return boardDigests_.key2Name; }
  std::shared_ptr<pugi::xml_document> getSamplingRateWhiteList() const { return boardDigests_.samplingRateWhiteList; }
  std::shared_ptr<pugi::xml_document> getPeripheralDevicesListing() const { return boardDigests_.peripheralDevices; }

  AssertHandler savedAssertHandler = nullptr;

 private:
  std::unique_ptr<uni::ThreadPool> pool_;
  std::shared_ptr<pugi::xml_document> enclosureKey2Name_;
  std::shared_ptr<pugi::xml_document> enclosureKey2NameRaw_;
  BoardListingDigests boardDigests_;
  int32_t simulatedBoardCount_ = 0;
  int32_t simulationKind_ = 0;
};

// The exclusive-access lock file: 0 held or not needed, 1 refused, or the
// data folder's error.
int acquireDriverLockFile();
void releaseApiLockFile();
void releaseKorvaMainSingleton();

// The simulation step: the described boards' records, connector blocks and
// data files, then the simulator builds them; their count.
int installSimulation();

int korvaDriverInit(int32_t* boardCount);
int korvaDriverDeInit();
