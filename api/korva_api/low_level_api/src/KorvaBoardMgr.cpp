// The board manager and board discovery.
#include "KorvaBoardMgr.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ApiLog.h"
#include "BreskAccess.h"
#include "DeviceEnum.h"
#include "KorvaBoard.h"
#include "KorvaEnclosureMgr.h"
#include "PolledBoardParts.h"
#include "uni/singleton.h"

namespace {

// The buffer is zeroed first and at most its size minus one characters are copied, so the name
// always ends in a zero and no rest of a longer earlier name remains. Longer names are cut.
void setDriverName(BOARD_PROP& record, const char* name) {
  std::memset(record.DriverName, 0, sizeof record.DriverName);
  std::strncpy(record.DriverName, name, sizeof record.DriverName - 1);
}

void logDiscoveredBoards() {
  if (!isLoggingActive()) return;
  for (int j = 0; j < g_boardCount; ++j) {
    const BOARD_PROP& record = g_boardProps[j];
    // strnlen stops at the array's end, so a device name that fills the array without a
    // terminating zero is still read within bounds.
    std::string device(record.DeviceName, strnlen(record.DeviceName, sizeof record.DeviceName));
    std::string line = "Board: " + std::to_string(j) +
                       ", Slot: " + std::to_string(static_cast<std::uint32_t>(record.SystemInfo.SlotNo)) +
                       ", Dev: " + device;
    writeWithSeverity(getCommonLogger(), LogSeverity::Info, LogSource{__FILE__, __LINE__, "KorvaBoardMgr::initBoards"},
                      line);
  }
}

}  // namespace

KorvaBoardMgr::KorvaBoardMgr() { createBoards(); }

KorvaBoardMgr::~KorvaBoardMgr() = default;

// Each object is bound to the record with its own index, after that record was initialised. The
// count is set to 0 at the end, so no index passes isValidBoard until initBoards has found boards.
void KorvaBoardMgr::createBoards() {
  boards_.clear();
  boards_.reserve(kBoardPropCount);
  for (int i = 0; i < kBoardPropCount; ++i) {
    boards_.push_back(std::make_shared<KorvaBoard>());
    initBoardProp(this, g_boardProps[i]);
    boards_.back()->bindBoardProp(i, &g_boardProps[i]);
  }
  g_boardCount = 0;
}

// The contents are reset in place, so pointers obtained from getSimulationInfo see the reset
// values.
void KorvaBoardMgr::resetSimulationInfo() {
  for (const std::shared_ptr<KorvaBoard>& board : boards_) *board->getSimulationInfo() = BoardSimulationInfo{};
}

std::shared_ptr<KorvaBoard> KorvaBoardMgr::nullBoard() {
  // A new object for every caller: what one caller writes into the empty
  // board (a name, a document) must not show up for the next index that
  // is not a board.
  return std::make_shared<KorvaBoard>();
}

// An index is valid only if discovery counted it. With a count of 2, indexes 0 and 1 are valid;
// index 2 is not, although boardAt(2) still gives the unused object there.
bool KorvaBoardMgr::isValidBoard(std::int32_t i) const {
  return i >= 0 && i < g_boardCount && static_cast<std::size_t>(i) < boards_.size();
}

// Never returns null. For an index that is not a board the caller gets an unbound object of its
// own, so what it writes there reaches no real board.
std::shared_ptr<KorvaBoard> KorvaBoardMgr::getBoard(std::int32_t i) const {
  return isValidBoard(i) ? boards_[static_cast<std::size_t>(i)] : nullBoard();
}

// Gives access to every object, counted as a board or not, which the life cycle needs before
// discovery is finished and for the virtual board. Only an index outside the vector throws.
std::shared_ptr<KorvaBoard> KorvaBoardMgr::boardAt(std::int32_t i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= boards_.size()) throw std::out_of_range("invalid vector subscript");
  return boards_[static_cast<std::size_t>(i)];
}

// The returned pointer points to the part but shares ownership of the whole board object, so the
// board stays alive as long as the caller holds any of its parts.
template <class Part>
std::shared_ptr<Part> KorvaBoardMgr::part(std::int32_t i) const {
  std::shared_ptr<KorvaBoard> board = getBoard(i);
  // The part's address must be taken before `board` is moved from, since the move leaves `board`
  // null.
  Part* view = board.get();
  return std::shared_ptr<Part>(std::move(board), view);
}

// Like part(), but an index outside the vector throws, and one beyond the board count gives the
// stored object and not an empty board.
template <class Part>
std::shared_ptr<Part> KorvaBoardMgr::partAt(std::int32_t i) const {
  std::shared_ptr<KorvaBoard> board = boardAt(i);
  Part* view = board.get();
  return std::shared_ptr<Part>(std::move(board), view);
}

// A plain pointer without ownership, null for an index that is not a board. It must not be kept
// beyond the board object, which createBoards replaces.
template <class Part>
Part* KorvaBoardMgr::foundPart(std::int32_t i) const {
  return isValidBoard(i) ? boards_[static_cast<std::size_t>(i)].get() : nullptr;
}

PolledBoardParts foundPolledParts(const KorvaBoardMgr& manager, std::int32_t i) {
  // Every ring part is a board object's: its identity lies beside it.
  BoardRings* rings = manager.foundPart<BoardRings>(i);
  if (!rings) return {};
  // The downcast is defined only because `rings` is the base of a KorvaBoard taken from the
  // manager's own list. It also adjusts the address, as the parts lie at different offsets within
  // the object.
  return {rings, static_cast<KorvaBoard*>(rings)};
}

// The parts a board object is made of (KorvaBoard.h).
#define KORVA_BOARD_PART(Part)                                                    \
  template std::shared_ptr<Part> KorvaBoardMgr::part<Part>(std::int32_t) const;   \
  template std::shared_ptr<Part> KorvaBoardMgr::partAt<Part>(std::int32_t) const; \
  template Part* KorvaBoardMgr::foundPart<Part>(std::int32_t) const;
// The template bodies are in this source file, so other sources can link only to the
// instantiations listed here. A new part of the board needs a line of its own.
KORVA_BOARD_PART(BoardIdentity)
KORVA_BOARD_PART(BoardDocuments)
KORVA_BOARD_PART(BoardRings)
KORVA_BOARD_PART(BoardBackendAccess)
KORVA_BOARD_PART(BoardFacetAccess)
#undef KORVA_BOARD_PART

void KorvaBoardMgr::clearBoardAt(std::int32_t i) { boardAt(i)->clear(); }

void KorvaBoardMgr::bindRecordAt(std::int32_t i) { boardAt(i)->bindBoardProp(i, &g_boardProps[i]); }

BoardSimulationInfo* KorvaBoardMgr::getSimulationInfo(std::int32_t i) const { return boardAt(i)->getSimulationInfo(); }

// Brings object and record to the state that discovery starts from. The device handle is set to
// null, so the handle of an earlier discovery is not used again. The record is returned for
// further changes by the caller.
BOARD_PROP& KorvaBoardMgr::prepareFoundBoard(int i, const char* driverName) {
  // The cleared object is bound again at once: a found board always has its
  // record.
  KorvaBoard& board = *boards_[static_cast<std::size_t>(i)];
  board.clear();
  board.bindBoardProp(i, &g_boardProps[i]);
  BOARD_PROP& record = g_boardProps[i];
  record.hDevice = nullptr;
  setDriverName(record, driverName);
  record.UpdateState.BoardPresent = 1;
  return record;
}

// Finds the boards, gives them their chassis numbers and sorts their records; the result is false
// when none is left. A forced board count takes a shorter way that skips the device search, the
// enclosures and the sorting.
bool KorvaBoardMgr::initBoards(BoardTypeReader readType, BoardSlotReader readSlot) {
  PciLocationMap locations;
  // Simulator access is the starting point. Without forced boards and without devices found, it
  // stays in force.
  setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);

  const std::int32_t modules = forcedBreskBoardCount();
  if (modules > 0) {
    const std::int32_t count = std::min<std::int32_t>(modules, kBoardPropCount);
    g_boardCount = count;
    setDeviceAccessMode(DEVICE_ACCESS_NO_DEVICE);
    bool result = initBreskBoardProps(count);
    for (int i = 0; i < count; ++i) prepareFoundBoard(i, "BRESK").SystemInfo.ChassisNo = 0;
    return result;
  }

  g_boardCount = countDeviceBoards();
  if (g_boardCount > 0) setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
  locations.clear();
  // The locations are collected before the walk below, because the walk closes gaps and a record
  // may then stand at another index.
  mapPciLocations(locations);
  if (g_boardCount <= 0) return false;
  // The count is limited before the loops, since the record array has only kBoardPropCount
  // entries.
  if (g_boardCount > kBoardPropCount) g_boardCount = kBoardPropCount;

  for (int j = 0; j < g_boardCount; ++j) prepareFoundBoard(j, "KorvaPxi");

  // The walk keeps only the devices that opened and reset and compacts
  // their records; the locations then follow each record's own device.
  std::int32_t walk = DevPciBoardReset(readType, readSlot);
  if (walk != ApiSuccess) KORVA_LOG(LogOnWarning, "board reset walk: a board device was left out ({})", walk);
  applyPciLocations(locations, g_boardProps, g_boardCount);
  // Records of devices that dropped out of the walk no longer name a board.
  for (int j = g_boardCount; j < kBoardPropCount; ++j) g_boardProps[j].UpdateState.BoardPresent = 0;

  if (g_boardCount > 0) {
    // Throws "Singleton not instantiated" without the enclosure manager.
    KorvaEnclosureMgr& enclosures = getEnclosureMgr();
    const auto enumerationMode = static_cast<std::uint32_t>(enclosures.getEnumerationMode());
    for (int j = 0; j < g_boardCount; ++j) {
      BOARD_PROP& record = g_boardProps[j];
      int enclosure = enclosures.findEnclosureOfPciLocation(static_cast<std::uint32_t>(record.SystemInfo.PCIBusNo));
      // A board whose PCI bus belongs to no known enclosure gets chassis 0 when the enumeration
      // mode is 0 or 2, the two values that the mask with ~2 turns into 0. In other modes it gets
      // -1, the mark by which sortBoardsBySlot leaves records out.
      if (enclosure != -1)
        record.SystemInfo.ChassisNo = enclosure;
      else if ((enumerationMode & ~2u) == 0)
        record.SystemInfo.ChassisNo = 0;
      else
        record.SystemInfo.ChassisNo = -1;
    }
  }

  // Sorting moves the contents of the records, not their addresses. Object i therefore stays bound
  // to record i and sees the record that now belongs at that place.
  sortBoardsBySlot(g_boardProps, g_boardCount);
  logDiscoveredBoards();
  // What discovery found is in the files even if the process ends early.
  flushAllLogs();
  return g_boardCount > 0;
}

// Sorts objects and records by the same key and binds them by index again. The objects must go
// first: their keys are read through the records they are bound to, and sorting the records first
// would change those keys. Both sorts are stable, so equal keys keep their order.
void KorvaBoardMgr::rebindBoards() {
  // The virtual board at position 128 stays where it is: its object and
  // record belong together whatever the other records hold.
  auto last = boards_.begin() + std::min<std::size_t>(boards_.size(), kVirtualBoardIndex);
  std::stable_sort(boards_.begin(), last,
                   [](const std::shared_ptr<KorvaBoard>& a, const std::shared_ptr<KorvaBoard>& b) {
                     const BOARD_PROP* ra = a->getRawBoard();
                     const BOARD_PROP* rb = b->getRawBoard();
                     // Unbound objects sort last.
                     if (!ra || !rb) return ra != nullptr && rb == nullptr;
                     return boardSortKey(*ra) < boardSortKey(*rb);
                   });
  sortBoardsBySlot(g_boardProps, g_boardCount);
  // Every object up to the virtual one is bound again, because its place in the list, and with it
  // its index and record, may have changed.
  for (int i = 0; i < kVirtualBoardIndex; ++i) boards_[static_cast<std::size_t>(i)]->bindBoardProp(i, &g_boardProps[i]);
}

// The chassis fills the upper 32 bits and the slot the lower, so the chassis decides first:
// chassis 1, slot 3 gives 0x100000003 and comes after chassis 0, slot 18. Chassis -1 becomes
// 0xFFFFFFFF and sorts behind all others.
std::uint64_t boardSortKey(const BOARD_PROP& record) {
  return (std::uint64_t{static_cast<std::uint32_t>(record.SystemInfo.ChassisNo)} << 32) |
         static_cast<std::uint32_t>(record.SystemInfo.SlotNo);
}

// `count` is changed as well: it can shrink to leave out records without a chassis. A list of at
// most one record is left as it is.
void sortBoardsBySlot(BOARD_PROP* records, std::int32_t& count) {
  if (count <= 1) return;
  const int n = std::min<std::int32_t>(count, kBoardPropCount);
  const auto bySlot = [](const BOARD_PROP& a, const BOARD_PROP& b) { return boardSortKey(a) < boardSortKey(b); };
  // Records already in slot order (as a rule) stay as they are: the stable
  // sort would give them back unchanged, after copying every record twice.
  if (!std::is_sorted(records, records + n, bySlot)) {
    std::vector<BOARD_PROP> sorted(records, records + n);
    std::stable_sort(sorted.begin(), sorted.end(), bySlot);
    for (int i = 0; i < n; ++i) records[i] = std::move(sorted[static_cast<std::size_t>(i)]);
  }
  // Records with chassis -1 are at the end by now, so the first one found marks the new count.
  // Chassis numbers 0, 0, -1 with a count of 3 give a count of 2; the record left out stays in the
  // array behind it.
  for (int i = 0; i < n; ++i) {
    if (records[i].SystemInfo.ChassisNo == -1) {
      count = i;
      break;
    }
  }
}

KorvaBoardMgr& getBoardMgr() { return uni::Singleton<KorvaBoardMgr>::getInstance(); }

// The manager's constructor runs createBoards, which sets the board count to 0, so discovery has
// to follow before any index is valid.
void createBoardMgr() { uni::Singleton<KorvaBoardMgr>::createInstance(); }

void releaseBoardMgr() { uni::Singleton<KorvaBoardMgr>::releaseInstance(); }

// The getter is asked on every call and its result is not kept, so a channel follows the record
// the getter gives at that moment. The result may be null; an empty getter throws.
BOARD_PROP* AsyncChannelAccess::record() const {
  if (!getter_) throw std::bad_function_call();
  return getter_();
}

// Forms the whole body of each function below. Without a record it returns ApiNullParam before the
// driver is called. The argument is expanded after `r` and `channel` are declared and may use
// both, so a function's own parameters must not have these names.
#define KORVA_ASYNC_FORWARD(call)                              \
  BOARD_PROP* r = record();                                    \
  if (!r) return ApiNullParam;                                 \
  const auto channel = static_cast<std::uint32_t>(channelId_); \
  return call

std::int32_t AsyncChannelAccess::openCan() { KORVA_ASYNC_FORWARD(DevOpenPxiCan(r->hDevice, channel)); }
std::int32_t AsyncChannelAccess::closeCan() { KORVA_ASYNC_FORWARD(DevClosePxiCan(r->hDevice, channel)); }
// The frame memory's address is passed on as a 64 bit number together with its size in words per
// frame and number of frames.
std::int32_t AsyncChannelAccess::initDma() {
  KORVA_ASYNC_FORWARD(devInitDma(
      r->hDevice, channel,
      CanFrameMemory{reinterpret_cast<std::uint64_t>(frames_.address), frames_.frameWords, frames_.frameCount}));
}
// Without a record the function returns before the driver call, so `position` and `count` keep
// what the caller had in them.
std::int32_t AsyncChannelAccess::read(std::uint32_t* position, std::uint32_t* count, std::uint32_t wanted) {
  KORVA_ASYNC_FORWARD(_async_read(r->hDevice, channel, position, count, wanted));
}
std::int32_t AsyncChannelAccess::setFreeSampleCount(std::uint32_t count) {
  KORVA_ASYNC_FORWARD(_async_set_free_sample_count(r->hDevice, channel, count));
}
// `n` goes to the driver next to this object's own channelId_. They are separate arguments and
// must not be swapped; the same holds for startChannel and stopChannel.
std::int32_t AsyncChannelAccess::setChannelProp(int n, const BOARD_CAN_CHANNEL_PROP_EX& properties) {
  KORVA_ASYNC_FORWARD(DevSetPropPxiCan(r->hDevice, channel, n, properties));
}
std::int32_t AsyncChannelAccess::setChannelCount(std::uint32_t count) {
  KORVA_ASYNC_FORWARD(DevSetPXICanNumberOfChannels(r->hDevice, channel, count));
}
std::int32_t AsyncChannelAccess::setPollTime(std::uint32_t milliseconds) {
  KORVA_ASYNC_FORWARD(DevSetAsyncPollTime(r->hDevice, channel, milliseconds));
}
std::int32_t AsyncChannelAccess::startChannel(int n) { KORVA_ASYNC_FORWARD(DevStartPxiCan(r->hDevice, channel, n)); }
std::int32_t AsyncChannelAccess::stopChannel(int n) { KORVA_ASYNC_FORWARD(DevStopPxiCan(r->hDevice, channel, n)); }
// The driver call takes the flag before the frame, the reverse of the order here.
std::int32_t AsyncChannelAccess::write(const CanFrameFields& frame, bool frameFlag) {
  KORVA_ASYNC_FORWARD(DevCanWrite(r->hDevice, channel, frameFlag, frame));
}

#undef KORVA_ASYNC_FORWARD
