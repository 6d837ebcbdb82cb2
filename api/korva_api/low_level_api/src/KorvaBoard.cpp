// The board object.
#include "KorvaBoard.h"

#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BackgroundMeasurementState.h"
#include "CANBackendProxy.h"
#include "DescriptionText.h"
#include "DevAccess.h"
#include "E2PromFacet.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "korva_core/DriverState.h"

namespace {

constexpr char kSimulatedSerialNumber[] = "12345678";

// The per-ring accessors below test with this: for any other index a read answers 0, false or null
// and a write is dropped.
bool validRing(int ring) { return ring == 0 || ring == 1; }

// Empties the document in place, so everyone who shares the pointer sees it empty, unlike
// replacing the pointer.
void emptyDocument(const std::shared_ptr<pugi::xml_document>& document) {
  if (document) document->reset();
}

}  // namespace

std::int64_t BoardChannelConfig::scanSize() const {
  std::int64_t sum = 0;
  // The count is widened to 64 bits before the multiplication, so a large product cannot wrap in
  // 32 bits. Entries of 3 x 4 and 2 x 2 give 12 + 4 = 16.
  for (const Entry& e : entries) sum += std::int64_t{e.count} * e.size;
  return sum;
}

BoardDocuments::BoardDocuments(const BoardIdentity& identity)
    : boardConfigXML_(std::make_shared<pugi::xml_document>()),
      configResultXML_(std::make_shared<pugi::xml_document>()),
      identity_(identity) {}

BoardDocuments::~BoardDocuments() = default;

BoardRings::BoardRings(const BoardIdentity& identity, const BoardDocuments& documents,
                       const BoardBackendAccess& backends)
    : identity_(identity), documents_(documents), backendAccess_(backends) {
  sampleCounts_[0].store(0);
  sampleCounts_[1].store(0);
}

BoardRings::~BoardRings() = default;

// The set starts with every slot empty; back ends appear only once createAll and createMcuAccess
// have run.
BoardBackendAccess::BoardBackendAccess()
    : backends_(std::make_shared<KorvaBoardBackends>(std::make_unique<KorvaBackendsInjector>())),
      canProxy_(std::make_shared<can::CANBackendProxy>()) {}

BoardBackendAccess::~BoardBackendAccess() = default;

KorvaBoard::KorvaBoard()
    : BoardDocuments(static_cast<const BoardIdentity&>(*this)),
      BoardRings(static_cast<const BoardIdentity&>(*this), static_cast<const BoardDocuments&>(*this),
                 static_cast<const BoardBackendAccess&>(*this)),
      BoardFacetAccess(static_cast<const BoardDocuments&>(*this)) {
  // Made with the board: the EEPROM state (the EEPROM code hands it its
  // manager) and the background measurement's mark, which is read without
  // the API lock.
  facet<E2PromFacet>();
  facet<BackgroundMeasurementState>();
}

KorvaBoard::~KorvaBoard() = default;

// The constructor already makes an empty document, so the pointer alone proves nothing: only a
// first child shows that something was loaded.
bool BoardDocuments::hasBoardConfigXML() const { return boardConfigXML_ && boardConfigXML_->first_child(); }

bool BoardDocuments::hasConfigResultXML() const { return configResultXML_ && configResultXML_->first_child(); }

void KorvaBoard::clear() {
  backends_->releaseAll();
  // The proxy object itself stays for the board's life here; connectBackends attaches the next
  // back ends to it.
  if (canProxy_) canProxy_->releaseBackend();

  // With the list empty, getDmaBuffer throws for every index. Marking the rings closed right after
  // makes isAcqBufferActive answer false before it gets to its own index check.
  dmaBuffers_.clear();
  for (std::atomic<bool>& open : dmaOpen_) open.store(false, std::memory_order_release);
  hwTestState_ = 0;

  // Stored directly instead of through setBufferPosition, which would rearm the countdown once for
  // each ring.
  sampleCounts_[0].store(0);
  sampleCounts_[1].store(0);
  rearmPendingSamples();
  rawBoard_ = nullptr;

  // The pointer stays but the document has no root any more, so getBaseBoardNode answers an empty
  // node.
  emptyDocument(propertiesXML_);
  // Boards with the same merge result share it: the board lets go of it.
  mergedListingXML_.reset();
  // The board gets a new empty configuration: a load that holds the old one
  // goes on reading it as it was.
  if (boardConfigXML_) boardConfigXML_ = std::make_shared<pugi::xml_document>();
  emptyDocument(configResultXML_);
  builtInVariablesXML_.reset();
  modularChannelConfigXML_.reset();

  // The TEDS extension data and chain selectors, the calibration nodes, the
  // test results, the EEPROM documents and data processors; the EEPROM
  // manager and error counts and the background measurement stay.
  facets_.clearAll();

  if (propBoard_) {
    propBoard_->clear();
    propBoard_.reset();
  }

  realSampleRates_[0] = realSampleRates_[1] = 0.0;
  initSequence_.clear();
  sizeCurrentValues(0);
  archetype_ = 0;
}

// The record is only pointed to, not owned. A null record is allowed: the accessors that read it
// then answer 0 or an error code, and the setters do nothing.
void KorvaBoard::bindBoardProp(std::int32_t board, BOARD_PROP* record) {
  m_board_id = board;
  rawBoard_ = record;
}

// Lets go of the documents without emptying them, so other holders can go on reading. The board
// configuration and the configuration result are kept.
void BoardDocuments::releaseDocuments() {
  propertiesXML_.reset();
  mergedListingXML_.reset();
  builtInVariablesXML_.reset();
}

// Must run after the back ends are created: it reads the slots as they are now, and an empty slot
// is skipped or passed to the proxy as null.
void KorvaBoard::connectBackends() {
  if (canProxy_) {
    canProxy_->attachBackends(backends_->getCANBackend(), backends_->getInjectedBackend());
    canProxy_->setFrameDmaChannel(0);
  }
  // The driver channel follows the FPGA type: 1 on Avalon, 0 on all others.
  if (auto uart = backends_->getUartBackend()) uart->setDriverChannel(fpgaType_ == FpgaType::Avalon ? 1 : 0);
  // Sized from the polling back end; none without one.
  std::size_t currentValues = 0;
  if (auto polling = backends_->getPollingBackend()) {
    const auto [first, end] = polling->getPolledRegisterRange();
    // One value for every 4 bytes of the half-open range: 0x100 to 0x120 is 32 bytes, hence 8
    // values. An empty or reversed range gives 0, which also keeps the subtraction from wrapping.
    currentValues = end > first ? (end - first) / 4u : 0u;
  }
  sizeCurrentValues(currentValues);
}

void BoardRings::resetDmaBuffers() { resetDmaBuffersExcept(0); }

void BoardRings::resetDmaBuffersExcept(unsigned keepMask) {
  for (std::size_t ring = 0; ring < dmaBuffers_.size(); ++ring) {
    // Bit n of the mask spares ring n: a mask of 2 resets ring 0 and leaves ring 1 alone. Shifting
    // by 32 or more would be undefined, so rings from 32 on cannot be spared.
    if (ring < 32 && (keepMask >> ring & 1u) != 0) continue;
    // This resets the buffer object, not the pointer to it, so the entry stays in the list.
    // Entries may be null.
    if (dmaBuffers_[ring]) dmaBuffers_[ring]->reset();
  }
}

void BoardIdentity::setNames(std::string displayName, std::string internalName) {
  displayName_ = std::move(displayName);
  internalName_ = std::move(internalName);
}

// In simulated mode the fixed number is answered whatever the board's own serial number is.
std::string BoardIdentity::getSerialNumber() const {
  return g_simulatedMode.load() ? std::string(kSimulatedSerialNumber) : serialNumber_;
}

std::string BoardIdentity::getBaseFirmwareVersionText() const {
  // At least four lower-case hex digits: 0x1A3 gives "01a3", and a board without a record gives
  // "0000".
  return fmt::format("{:04x}", rawBoard_ ? rawBoard_->TypeInfo.BaseFWRevision : 0u);
}

std::string BoardIdentity::getMCUFirmwareVersionText() const {
  return fmt::format("{:04x}", rawBoard_ ? rawBoard_->TypeInfo.FirmwareWord : 0u);
}

pugi::xml_node BoardDocuments::getChannelConfigNode() const {
  // Without a modular configuration the node is empty; pugixml lookups on an empty node give empty
  // nodes again, so callers need no test of their own.
  return modularChannelConfigXML_ ? modularChannelConfigXML_->document_element() : pugi::xml_node();
}

std::vector<double> channelModuleFullScales(const pugi::xml_node& module) {
  std::vector<double> ranges;
  for (int k = 0; k < 4; ++k) {
    const pugi::xml_node value = module.child(fmt::format("AdcDisplayedMaxValue{}", k).c_str());
    const std::optional<double> number = description_text::parseDouble(value.child_value());
    // Entries that are no number or not above 0 are skipped, so a position in the result is not
    // the index k: 10, 0, 5, -1 gives {10, 5}.
    if (number && *number > 0) ranges.push_back(*number);
  }
  return ranges;
}

std::vector<double> BoardDocuments::channelModuleRanges(std::int32_t channel) const {
  std::vector<double> ranges =
      channelModuleFullScales(getChannelConfigNode().child(fmt::format("AI{}", channel).c_str()));
  // Sorting through reverse iterators puts the largest range first: {1, 10, 5} becomes {10, 5, 1}.
  std::sort(ranges.rbegin(), ranges.rend());
  return ranges;
}

pugi::xml_node BoardDocuments::getBaseBoardNode() const {
  if (!propertiesXML_) return {};
  pugi::xml_node root = propertiesXML_->document_element();
  return root ? root.first_element_by_path("BoardSetup/BaseBoard") : pugi::xml_node();
}

// Hands out a shared reference, so the buffer outlives a clear() while the caller uses it. An
// index within the list may still give null.
std::shared_ptr<IfAcqBuffer> BoardRings::getDmaBuffer(std::size_t index) const {
  if (index >= dmaBuffers_.size()) throw std::out_of_range("invalid vector subscript");
  return dmaBuffers_[index];
}

// The acquire load pairs with the release store in setDmaOpen: a thread that sees the ring open
// also sees what was written before it was opened.
bool BoardRings::isDmaOpen(int ring) const { return validRing(ring) && dmaOpen_[ring].load(std::memory_order_acquire); }

void BoardRings::setDmaOpen(int ring, bool open) {
  if (validRing(ring)) dmaOpen_[ring].store(open, std::memory_order_release);
}

bool BoardRings::isAcqBufferActive(int index) const {
  // A closed or invalid ring answers false here, so the exception below is left for a ring that is
  // marked open but has no entry in the list.
  if (!isDmaOpen(index)) return false;
  // Looked at in place: the polling commands ask this on every call.
  if (static_cast<std::size_t>(index) >= dmaBuffers_.size()) throw std::out_of_range("invalid vector subscript");
  const std::shared_ptr<IfAcqBuffer>& buffer = dmaBuffers_[static_cast<std::size_t>(index)];
  return buffer && buffer->address() != nullptr;
}

std::uint32_t BoardRings::activeBlockScans(int index) const {
  if (!isAcqBufferActive(index)) return 0;
  // The call above has already proved the index valid and the buffer present, so neither is tested
  // again.
  return dmaBuffers_[static_cast<std::size_t>(index)]->blockSize();
}

// The frame store is the same one the UART ring uses on a board without a UART back end.
bool BoardRings::AllocateDMA1BufferCAN(std::uint32_t framecount) { return dma1Frames_.allocate(8, framecount); }

// A board with a DMA-UART back end keeps the UART ring with the back end,
// which hands it to the driver and reads it.
bool BoardRings::AllocateDMA1BufferUART(std::uint32_t framecount) {
  // Holding the back end in a local pointer keeps it alive until the allocation in its frame
  // memory has returned.
  const std::shared_ptr<korva::IfUartBackend> uart = backendAccess_.getUartBackend();
  return (uart ? uart->getFrameMemory() : dma1Frames_).allocate(2, framecount);
}

std::uint64_t BoardRings::getBufferPosition(int buffer) const {
  return validRing(buffer) ? sampleCounts_[buffer].load() : 0;
}

// Stores the value even when it is lower than the present count; raiseBufferPosition is the one
// that only moves forward.
void BoardRings::setBufferPosition(int buffer, std::uint64_t value) {
  if (!validRing(buffer)) return;
  sampleCounts_[buffer].store(value);
  rearmPendingSamples();
}

// Lifts the count to `value` but never lowers it, and returns the count that stands. From 100, a
// value of 150 stores and returns 150, while 80 stores nothing and returns 100.
std::uint64_t BoardRings::raiseBufferPosition(int buffer, std::uint64_t value) {
  if (!validRing(buffer)) return 0;
  std::atomic<std::uint64_t>& count = sampleCounts_[buffer];
  std::uint64_t seen = count.load();
  std::uint64_t result = seen;
  for (;;) {
    std::uint64_t wanted = seen > value ? seen : value;
    if (wanted == seen) {
      result = seen;
      break;
    }
    // The weak exchange may also fail without a competing store; `seen` is then unchanged and the
    // loop simply tries again.
    if (count.compare_exchange_weak(seen, wanted)) {
      result = wanted;
      break;
    }
    // `seen` now holds the count another thread stored; a count above what
    // we wanted already stands, so nothing is stored.
    if (seen > wanted) {
      result = seen;
      break;
    }
  }
  rearmPendingSamples();
  return result;
}

bool BoardRings::countDownSamples(std::int32_t n) {
  if (n <= 0) return false;
  // fetch_sub returns the count before the subtraction, so the result is true once the countdown
  // drops below zero. From 100, n = 60 leaves 40 and gives false; another 60 leaves -20 and gives
  // true. It stays true on later calls until the countdown is rearmed.
  std::int64_t before = pendingSamples_.fetch_sub(n);
  return before < n;
}

// Widens a 32-bit hardware count using the last stored one; a smaller low half means a wrap.
// Stored 0x1FFFFFFF0 with hardware 0x10 gives 0x100000010, then 0x200000010 after the carry. This
// holds only if the counter wrapped at most once since the stored value.
std::uint64_t BoardRings::extendSampleCount(std::uint64_t stored, std::uint32_t hardware) {
  std::uint64_t high = stored & 0xFFFFFFFF00000000ull;
  std::uint64_t extended = high | hardware;
  if (hardware < static_cast<std::uint32_t>(stored)) extended += 0x100000000ull;
  return extended;
}

void BoardRings::rearmPendingSamples() {
  std::int64_t pending = 0;
  if (const BOARD_PROP* record = identity_.getRawBoard()) {
    // The countdown is ten times the first sample rate: a rate of 1000 gives 10000. The limit of
    // 9.0e18 below lies under the largest 64-bit signed value, about 9.22e18, so the cast stays
    // defined.
    double samples = 10.0 * static_cast<double>(record->SampleRateInfo[0].SampleRate);
    // A rate that is not a number or beyond the counter's range gives no
    // countdown: the next free refreshes the count.
    if (samples > 0.0 && samples < 9.0e18) pending = static_cast<std::int64_t>(samples);
  }
  pendingSamples_.store(pending);
}

std::shared_ptr<IfScanDescriptor> BoardRings::getScanDescriptor(int buffer) const {
  return validRing(buffer) ? scanDescriptors_[buffer] : nullptr;
}

void BoardRings::setScanDescriptor(int buffer, std::shared_ptr<IfScanDescriptor> descriptor) {
  if (validRing(buffer)) scanDescriptors_[buffer] = std::move(descriptor);
}

const ScanDescriptorEntries& BoardRings::getScanDescriptorProperty(int buffer, const std::string& name) const {
  // The method returns a reference, so the answer for an unknown channel or a missing descriptor
  // needs an object that outlives the call.
  static const ScanDescriptorEntries empty;
  auto descriptor = getScanDescriptor(buffer);
  return descriptor && descriptor->hasChannel(name) ? descriptor->getChannelEntries(name) : empty;
}

std::int32_t BoardRings::getScanSize(int buffer) const {
  auto descriptor = getScanDescriptor(buffer);
  return descriptor ? descriptor->getScanSize() : 0;
}

// A scan size of 0 stands for a ring without a descriptor as well as one with nothing to scan, so
// either ring with a size above 0 is enough.
bool BoardRings::acquisitionUsesDevice() const {
  return g_simulatedMode.load() || getScanSize(0) != 0 || getScanSize(1) != 0;
}

int KorvaBoard::updateScanDescriptor(int buffer) {
  auto descriptor = getScanDescriptor(buffer);
  // Without a descriptor the answer is 0, so a 0 does not prove that an update ran.
  return descriptor ? descriptor->update(ScanDescriptorBoard{*this, *this}) : 0;
}

double BoardRings::getRealSampleRate(int index) const { return validRing(index) ? realSampleRates_[index] : 0.0; }

void BoardRings::setRealSampleRate(int index, double rate) {
  if (validRing(index)) realSampleRates_[index] = rate;
}

void BoardIdentity::setFeatureSet(std::uint32_t featureSet) {
  if (rawBoard_) rawBoard_->TypeInfo.FeatureSet = featureSet;
}

void BoardIdentity::setAcqRunning(bool running) {
  // The flag is a plain bool in the record, so atomic_ref gives it an atomic store; threads that
  // access it at the same time must go through an atomic access as well.
  if (rawBoard_) std::atomic_ref<bool>(rawBoard_->AcqRunning).store(running, std::memory_order_release);
}

// An unknown selector and a missing record both give 0, the same as a declared count of 0.
std::uint32_t BoardIdentity::getChannelCountWord(int selector) const {
  if (!rawBoard_) return 0;
  const BOARD_DECLARED_COUNTS& d = rawBoard_->FeatureInfo.Declared;
  switch (selector) {
    case 0:
      return d.AI;
    case 1:
      return d.CNT;
    case 2:
      return d.Discret;
    case 3:
      return d.BoardCNT;
    case 4:
      return d.CAN;
    case 5:
      return d.CANFD;
    case 6:
      return d.ARef;
    case 7:
      return d.UART;
    default:
      return 0;
  }
}

int BoardIdentity::readRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t& value) const {
  if (!rawBoard_) return ERR_GET_VALUE;
  // Any driver failure becomes ERR_GET_VALUE; the driver's own code is not passed on.
  return DevRegisterRead(rawBoard_->hDevice, bar, offset, &value) == ApiSuccess ? 0 : ERR_GET_VALUE;
}

int BoardIdentity::writeRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) const {
  if (!rawBoard_) return ERR_SET_VALUE;
  return DevRegisterWrite(rawBoard_->hDevice, bar, offset, value) == ApiSuccess ? 0 : ERR_SET_VALUE;
}

BoardStateSnapshot snapshotBoardState(int board) {
  // The index must name an existing board, because the result of boardAt is dereferenced at once.
  // Without a bound record, snapshot.record keeps its initial state.
  KorvaBoard& object = *getBoardMgr().boardAt(board);
  BoardStateSnapshot snapshot;
  if (const BOARD_PROP* record = object.getRawBoard()) snapshot.record = *record;
  // Strings, lists, frames and maps are copied.
  snapshot.simulation = *object.getSimulationInfo();
  return snapshot;
}
