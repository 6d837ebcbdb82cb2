// The board manager: owns the 129 board objects, binds board object i to
// record i, finds the boards at driver start-up (Bresk modules forced by
// the environment, or the boards of the board driver, reset, located and
// sorted by enclosure and slot), and hands the board objects out by index.
// An index outside the found boards gives an empty board of its own, never
// a null pointer.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "AcqBuffer.h"
#include "DevAccess.h"

class KorvaBoard;
class BoardIdentity;
class BoardDocuments;
class BoardRings;
class BoardBackendAccess;
class BoardFacetAccess;
struct BoardSimulationInfo;

class KorvaBoardMgr {
 public:
  KorvaBoardMgr();
  virtual ~KorvaBoardMgr();
  KorvaBoardMgr(const KorvaBoardMgr&) = delete;
  KorvaBoardMgr& operator=(const KorvaBoardMgr&) = delete;

  // Fresh board objects bound to freshly reset records; board count 0.
  void createBoards();
  // Board object i for a found board, else the empty board.
  std::shared_ptr<KorvaBoard> getBoard(std::int32_t i) const;
  // The object at position i whatever the board count (index 128, the
  // simulator); std::out_of_range beyond the 129 objects.
  std::shared_ptr<KorvaBoard> boardAt(std::int32_t i) const;
  // One part of getBoard(i) (or of boardAt(i)), sharing the board's
  // ownership: BoardIdentity, BoardDocuments, BoardRings,
  // BoardBackendAccess or BoardFacetAccess. The caller includes the part's
  // header only, not the whole board object's.
  template <class Part>
  std::shared_ptr<Part> part(std::int32_t i) const;
  template <class Part>
  std::shared_ptr<Part> partAt(std::int32_t i) const;
  // The same part of a found board, borrowed: valid while the manager keeps
  // its board objects (until the next createBoards or the manager's
  // release, which the driver's start and stop do under the API lock); null
  // outside the found boards. The polling commands reach their board so,
  // without touching its shared count on every call.
  template <class Part>
  Part* foundPart(std::int32_t i) const;
  bool isValidBoard(std::int32_t i) const;
  std::int32_t getBoardCount() const { return g_boardCount; }
  // The simulation record of board object i (0..128), read and written in
  // place; std::out_of_range "invalid vector subscript" for any other index.
  BoardSimulationInfo* getSimulationInfo(std::int32_t i) const;
  // Every board object's simulation record back to its initial values.
  void resetSimulationInfo();

  // Discovery; true when boards were found and taken into use. The reset
  // walk reads each found board's type word with `readType` and, where the
  // type word does not tell it, its slot with `readSlot`.
  bool initBoards(BoardTypeReader readType, BoardSlotReader readSlot);
  // Re-sorts and re-binds after simulated boards were installed. Each
  // object keeps its simulation record, so a record stays with the board
  // record that was installed from it.
  void rebindBoards();
  // Clears the board object at position i (boardAt(i)->clear()) for a
  // caller that holds no board object of its own.
  void clearBoardAt(std::int32_t i);
  // Binds the board object at position i to its record g_boardProps[i].
  void bindRecordAt(std::int32_t i);

  // A new empty board, bound to no record and shared with nobody, so that
  // writes through it reach no other caller.
  static std::shared_ptr<KorvaBoard> nullBoard();

 private:
  // Clears board object i, binds it to record i and marks the record found.
  BOARD_PROP& prepareFoundBoard(int i, const char* driverName);

  std::vector<std::shared_ptr<KorvaBoard>> boards_;
};

// The board manager singleton; throws std::runtime_error "Singleton not
// instantiated" when there is none.
KorvaBoardMgr& getBoardMgr();
void createBoardMgr();
void releaseBoardMgr();

// Stable sort of records 0..count-1 by enclosure, then slot (unknown
// enclosures last), moving whole records; the count is then cut before the
// first record of an unknown enclosure. Only for more than one board.
void sortBoardsBySlot(BOARD_PROP* records, std::int32_t& count);
std::uint64_t boardSortKey(const BOARD_PROP& record);

// The access object of an asynchronous (CAN) frame channel of a board.
class AsyncChannelAccess {
 public:
  using RecordGetter = std::function<BOARD_PROP*()>;
  explicit AsyncChannelAccess(RecordGetter getter) : getter_(std::move(getter)) {}
  ~AsyncChannelAccess() { frames_.releaseOwned(); }
  AsyncChannelAccess(const AsyncChannelAccess&) = delete;
  AsyncChannelAccess& operator=(const AsyncChannelAccess&) = delete;

  void setChannelId(std::int32_t id) { channelId_ = id; }
  std::int32_t channelId() const { return channelId_; }
  DmaFrameMemory& frameMemory() { return frames_; }

  // Each forwards to the device access layer with the record's handle and
  // the channel id; the driver result code unchanged. An empty getter
  // throws std::bad_function_call; a getter that yields no record gives
  // 517 (ApiNullParam).
  std::int32_t openCan();
  std::int32_t closeCan();
  std::int32_t initDma();
  std::int32_t read(std::uint32_t* position, std::uint32_t* count, std::uint32_t wanted);
  std::int32_t setFreeSampleCount(std::uint32_t count);
  std::int32_t setChannelProp(int channel, const BOARD_CAN_CHANNEL_PROP_EX& properties);
  std::int32_t setChannelCount(std::uint32_t count);
  std::int32_t setPollTime(std::uint32_t milliseconds);
  std::int32_t startChannel(int n);
  std::int32_t stopChannel(int n);
  std::int32_t write(const CanFrameFields& frame, bool frameFlag);

 private:
  BOARD_PROP* record() const;

  bool flags_[7] = {false, false, true, false, false, false, false};
  std::uint8_t reserved_[128] = {};
  DmaFrameMemory frames_;
  RecordGetter getter_;
  std::int32_t channelId_ = 0;
};
