// Bringing a described board into service: the once-per-board
// initialisation and init functions, the DMA buffer objects, the record
// restore of a re-initialisation, the buffer geometry checks, the polled
// values and the source predicates. The connector block's announcement on
// open and close is the connector block's (xk27r::detectConnectorBlockOnOpen),
// the close of a board whose hardware test failed critically the board life
// cycle's (board_lifecycle::markHWTestCritical).
#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDescription.h"
#include "DescriptionText.h"
#include "DevAccess.h"
#include "ErrorMerge.h"
#include "FeatureBitHandler.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "korva_core/DriverState.h"
#include "signatures/BoardObjectSignatures.h"
#include "signatures/SharedSignatures.h"

namespace {

// The sign tells the kind of result: negative codes are warnings, positive ones errors, and 0 logs
// nothing.
void logStepResult(int rc) {
  if (rc < 0) KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(rc));
  if (rc > 0) KORVA_LOG(LogOnError, "{}", getErrorConstantText(rc));
}

constexpr std::uint32_t kExternalClock0 = 48;
constexpr std::uint32_t kExternalClock1 = 49;

}  // namespace

// The done flag is tested before the function, so an empty `init` throws only on a board that is
// not initialised yet. With rc 5 the flag stays false and the next call runs `init` again; with rc
// -5 it is set, and later calls return 0 and not the warning.
int BoardIdentity::initOnce(const std::function<int()>& init) {
  if (lowLevelInitDone_) return 0;
  if (!init) throw std::bad_function_call();
  int rc = init();
  // A failed initialisation is tried again at the next open; warnings
  // count as done.
  if (rc <= 0) lowLevelInitDone_ = true;
  return rc;
}

// Runs the entries in the order setupBoardType listed them. An error code does not stop the
// sequence: it is logged and merged into the result. An entry without a function does stop it by
// throwing, and by then the entries before it have already run.
int BoardIdentity::runInitSequence() {
  korva_trace::BoardObjectIdTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "KorvaBoard::runInitSequence",
                                        m_board_id);
  int result = 0;
  for (const InitSequenceEntry& entry : initSequence_) {
    KORVA_LOG(LogDeveloperDebug, "exec initFunc:  std::string init_function->function_name = '{}',", entry.name);
    if (!entry.function) {
      KORVA_LOG(LogOnError, "board {}: no init function named '{}'", m_board_id, entry.name);
      throw std::bad_function_call();
    }
    int rc = entry.function(entry.board);
    logStepResult(rc);
    result = mergeErrorCode(result, rc);
  }
  return result;
}

// Does nothing once buffers exist, so repeated calls keep the rings and their geometry. It has to
// run before loadDmaBufferDefaults, which applies values only to rings that are there.
void BoardRings::createDmaBuffers() {
  if (!dmaBuffers_.empty()) return;
  // Simulated boards and all other base models get two AcqBuffer rings. A real board of the Bresk
  // base model gets a single mapped buffer, so index 1 has no ring object there.
  if (identity_.getBaseModel() != kBreskBaseModel || g_simulatedMode.load()) {
    dmaBuffers_.push_back(std::make_shared<AcqBuffer>());
    dmaBuffers_.push_back(std::make_shared<AcqBuffer>());
    return;
  }
  std::uint32_t capacity = 0;
  const BOARD_PROP* record = identity_.getRawBoard();
  // The capacity comes from the driver, so the record needs its device handle by now. On failure
  // the list stays empty, and a later call therefore tries again.
  if (record && devDmaBufferSize(record->hDevice, 0, &capacity) == ApiSuccess)
    dmaBuffers_.push_back(std::make_shared<MMAPBuffer>(-1, capacity));
  else
    KORVA_LOG(LogOnError, "board {}: the size of DMA buffer 0 cannot be read; the board has no buffer",
              identity_.getBoardId());
}

// Only the fields assigned here survive the re-initialisation; everything else in the live record
// keeps its new value. `board` is used directly as a subscript, so it must be a valid record
// index.
void restoreBoardRecord(int board, const BoardStateSnapshot& saved) {
  KorvaBoardMgr& manager = getBoardMgr();
  BOARD_PROP& live = g_boardProps[board];
  const BOARD_PROP& old = saved.record;
  live.hDevice = old.hDevice;
  std::memcpy(live.DriverName, old.DriverName, sizeof live.DriverName);
  live.DeviceIndex = old.DeviceIndex;
  live.UpdateState.BoardPresent = old.UpdateState.BoardPresent;
  std::memcpy(live.ChannelOffsetInfo.Trailer, old.ChannelOffsetInfo.Trailer, sizeof live.ChannelOffsetInfo.Trailer);
  live.SystemInfo = old.SystemInfo;
  // On real hardware the restore ends here. The type fields and the data-ready entries below are
  // put back for simulated boards only.
  if (!g_simulatedMode.load()) return;

  live.TypeInfo.FPGAType = old.TypeInfo.FPGAType;
  // The variant field comes back from the FPGA at the rebuild; -1 stays.
  std::uint32_t featureSet = old.TypeInfo.FeatureSet;
  // All bits set is the -1 of the comment above and passes through unchanged. For any other value
  // the handler for the saved FPGA type splits off the variant and only the rest is kept.
  if (featureSet != 0xFFFFFFFFu)
    featureSet = quirks::createFeatureBitHandler(old.TypeInfo.FPGAType)->splitVariant(featureSet).rest;
  live.TypeInfo.FeatureSet = featureSet;
  BoardSimulationInfo* info = manager.getSimulationInfo(board);
  info->canDataReady = saved.simulation.canDataReady;
  info->uartDataReady = saved.simulation.uartDataReady;
}

// Both limits are inclusive: with ProgMin "2" and ProgMax "1024", the values 2 and 1024 pass and
// 1025 does not. No section name, no model, a missing limit or one that does not parse all count
// as out of range.
bool BoardRings::isBufferSettingInRange(int buffer, const std::string& name, std::uint32_t value) const {
  std::string section = getDmaBufferName(buffer);
  const std::shared_ptr<Prop::Board> model = documents_.getPropBoard();
  if (section.empty() || !model) return false;
  // The range is the property's settings "ProgMin" and "ProgMax" (any case).
  const Prop::ValueVariant* minValue = model->findSectionPropertyAttribute(section, name, "ProgMin");
  const Prop::ValueVariant* maxValue = model->findSectionPropertyAttribute(section, name, "ProgMax");
  if (minValue == nullptr || maxValue == nullptr) return false;
  auto min = description_text::parseUnsignedDecimal(minValue->toString());
  auto max = description_text::parseUnsignedDecimal(maxValue->toString());
  return min && max && *min <= value && value <= *max;
}

// The range is checked before the ring is touched, so false means the ring still has its old
// count. The ring object itself must exist; loadDmaBufferDefaults checks that before it calls
// this.
bool BoardRings::setBlockCount(int ring, std::uint32_t count) {
  if (!isBufferSettingInRange(ring, "BlockCount", count)) return false;
  getDmaBuffer(static_cast<std::size_t>(ring))->setBlockCount(count);
  return true;
}

bool BoardRings::setBlockSize(int ring, std::uint32_t size) {
  if (!isBufferSettingInRange(ring, "BlockSize", size)) return false;
  getDmaBuffer(static_cast<std::size_t>(ring))->setBlockSize(size);
  return true;
}

// Needs the property model and the rings made by createDmaBuffers. Without a model or a matching
// section it returns and leaves the ring's geometry as it is.
void BoardRings::loadDmaBufferDefaults(int buffer) {
  const std::string section = getDmaBufferName(buffer);
  const std::shared_ptr<Prop::Board> model = documents_.getPropBoard();
  const std::int32_t board = identity_.getBoardId();
  if (section.empty() || !model || !model->findSection(section)) return;
  struct Geometry {
    const char* property;
    bool (BoardRings::*apply)(int, std::uint32_t);
  };
  // Pairs each property name with its setter, so both go through the same steps. The block count
  // is applied before the block size.
  static constexpr Geometry kGeometry[] = {{"BlockCount", &BoardRings::setBlockCount},
                                           {"BlockSize", &BoardRings::setBlockSize}};
  for (const Geometry& item : kGeometry) {
    const Prop::Property* property = model->findSectionProperty(section, item.property);
    if (!property) continue;
    const Prop::ValueVariant* text = property->findAttribute("Default");
    const auto value = text ? description_text::parseSignedDecimal(text->toString()) : std::nullopt;
    // A property that is absent is skipped, but a default that is absent or does not parse ends
    // the function. If that happens for BlockCount, BlockSize is not applied either.
    if (!value) return;
    // This happens for buffer 1 on a board with a single mapped buffer. A negative index becomes a
    // very large size_t in the cast and is caught here too.
    if (static_cast<std::size_t>(buffer) >= dmaBuffers_.size()) {
      KORVA_LOG(LogOnWarning, "board {}: {} has no ring object; its default {} {} is not applied", board, section,
                item.property, *value);
      return;
    }
    // The ring takes only values inside the section's ProgMin..ProgMax; a
    // description whose default lies outside them must not pass unseen.
    if (!(this->*item.apply)(buffer, static_cast<std::uint32_t>(*value))) {
      KORVA_LOG(LogOnWarning, "board {}: the default {} {} of {} lies outside ProgMin..ProgMax; it is not applied",
                board, item.property, *value, section);
    }
  }
}

// A count above the capacity leaves the array with size 0 and not cut to fit, so no reader takes a
// partial table for a full one. The values are zeroed in either case, and nothing from an earlier
// size remains.
bool CurrentValueArray::resize(std::size_t count) {
  const bool fits = count <= kCapacity;
  count_ = fits ? count : 0;
  values_.fill(0u);
  return fits;
}

std::size_t BoardRings::currentValueCount() const {
  std::lock_guard lock(pollingLock_);
  return actSampleValues_.size();
}

// The values are copied while the lock is held, so the caller gets one consistent set and can read
// it without locking.
std::vector<std::uint32_t> BoardRings::currentValues() const {
  std::lock_guard lock(pollingLock_);
  return std::vector<std::uint32_t>(actSampleValues_.data(), actSampleValues_.data() + actSampleValues_.size());
}

// If the count does not fit, the size becomes 0, and readPolledValues then reports
// ERR_INTERNAL_ERROR for any range that is not empty.
void BoardRings::sizeCurrentValues(std::size_t count) {
  std::lock_guard lock(pollingLock_);
  if (!actSampleValues_.resize(count)) {
    KORVA_LOG(LogOnError, "board {}: {} polled registers exceed the {} entries of the current-value array",
              identity_.getBoardId(), count, CurrentValueArray::kCapacity);
  }
}

// Reads the back end's register range into the array, one entry per 4 byte register. A range from
// 0x100 up to but not including 0x110 gives four entries, at 0x100, 0x104, 0x108 and 0x10C. The
// array must have been sized for the same range before. A failed read returns at once, so entries
// before it are new and those after it are old.
int BoardRings::readPolledValues() {
  auto polling = backendAccess_.getPollingBackend();
  if (!polling) return ERR_NOT_SUPPORTED_FUNCTION;
  const auto [first, end] = polling->getPolledRegisterRange();
  const std::size_t expected = end > first ? (end - first) / 4u : 0u;
  std::lock_guard lock(pollingLock_);
  if (actSampleValues_.size() != expected) return ERR_INTERNAL_ERROR;
  for (std::size_t i = 0; i < expected; ++i) {
    const std::uint32_t offset = first + static_cast<std::uint32_t>(4 * i);
    std::uint32_t& value = actSampleValues_[i];
    // A register that is not polled still takes up its entry, set to 0. This keeps the index of
    // every other register at (offset - first) / 4.
    if (!polling->isRegisterPolled(offset)) {
      value = 0;
      continue;
    }
    const BOARD_PROP* record = identity_.getRawBoard();
    if (!record || DevRegisterRead(record->hDevice, 1, offset, &value) != ApiSuccess) return ERR_GET_VALUE;
  }
  return 0;
}

namespace {
// An unbound board gives 0. None of the start and stop source tests below looks for 0, so they all
// answer false for it.
std::uint32_t registerField(const BOARD_PROP* record, int field) {
  return record ? record->AcqRegisterFields[field].Value : 0;
}
bool isF0F1(std::uint32_t code) { return code == 0xF0 || code == 0xF1; }
}  // namespace

// The source the routing setters stored for the acquisition clock (its
// value, without the kind in the upper half).
bool BoardIdentity::isInExternalClockMode() const {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "KorvaBoard::isInExternalClockMode");
  // Only the lower 16 bits are compared. A stored 0x00020030 gives 0x30, which is 48, and so
  // counts as external. Without a record the source is 0 and the answer is false.
  const std::uint32_t source = rawBoard_ ? rawBoard_->SigRouting.AcqClk.Source & 0xFFFFu : 0;
  return source == kExternalClock0 || source == kExternalClock1;
}

// These four tests read the register fields kept in the record, not the routing entry used above,
// and they do not access the device.
bool BoardIdentity::hasStartSourceF0F1() const { return isF0F1(registerField(rawBoard_, kRegisterFieldStartSource)); }
bool BoardIdentity::hasStartSource17() const { return registerField(rawBoard_, kRegisterFieldStartSource) == 0x17; }
bool BoardIdentity::hasStopSourceF0F1() const { return isF0F1(registerField(rawBoard_, kRegisterFieldStopSource)); }
bool BoardIdentity::hasStopSource17() const { return registerField(rawBoard_, kRegisterFieldStopSource) == 0x17; }
