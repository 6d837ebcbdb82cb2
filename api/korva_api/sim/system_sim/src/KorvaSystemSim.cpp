/*
 * Turns a board index into a simulated board and passes register, I2C, DMA, UART and CAN calls on
 * to it, while one simulated acquisition shared by the installed boards produces the samples.
 * Installing builds the boards with their blocks and descriptors. Preparing a board copies its
 * scan layout for the acquisition and makes generators for the used channels; starting and
 * stopping walk the boards when they are synchronised. Board settings come from the directory. The
 * virtual board lives beside the installed ones and has no acquisition descriptors.
 */
#include "system_sim/KorvaSystemSim.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ApiLog.h"
#include "ApiReturnCode.h"
#include "SimAcquisition.h"
#include "acq_sim/GeneratorRegistry.h"
#include "board_sim/CanControllerBlock.h"
#include "board_sim/InterpolationMemorySim.h"
#include "korva_core/Seams.h"
#include "system_sim/BoardSampleGenerators.h"
#include "system_sim/KorvaTimingSim.h"
#include "system_sim/KorvaUARTSim.h"
#include "system_sim/SimPeripherals.h"

namespace sim {

namespace {

constexpr std::int32_t kStartRoleLeader = 15;
constexpr std::int32_t kSyncGroup = 1;
// Upper bound of the analog channels visited when a board is prepared; setAiBehaviour also caps
// the board's own channel count with it.
constexpr std::int32_t kAiChannels = 32;
constexpr std::int32_t kCounterChannels = 16;
// Both start-time registers are in BAR 1 and are written together by writeStartTime.
constexpr std::uint32_t kStartSeconds = 3088;
constexpr std::uint32_t kStartFraction = 3096;

// The scan layout's channel types.
constexpr std::uint32_t kTypeAnalog = 0;
constexpr std::uint32_t kTypeCounter = 1;
// A sub-counter has a type of its own because generators are made and removed by board, type and
// channel; removing a counter therefore takes a second removal for its sub-counter.
constexpr std::uint32_t kTypeSubCounter = 2;
constexpr std::uint32_t kTypeDiscrete = 3;
constexpr std::uint32_t kTypeBoardCounter = 4;
constexpr std::uint32_t kTypeBoardSubCounter = 5;

[[noreturn]] void outOfRange() { throw std::out_of_range("invalid vector subscript"); }

// The message channels' view of a board: the board object's side from the
// directory, with the simulator's own UART block where the board object
// offers no UART.
class BoardMessageHost final : public IfSimMessageHost {
 public:
  // Keeps references only, so the directory's message host and the board's UART block must both
  // outlive this object.
  BoardMessageHost(IfSimMessageHost& board, IfSimUart& ownUart) : board_(board), ownUart_(ownUart) {}

  BoardSimulationInfo& simulationInfo() override { return board_.simulationInfo(); }
  IfSimCanBackend* canBackend() override { return board_.canBackend(); }
  IfSimUart* uart() override {
    // The board object is asked at each call, so a UART it starts to offer later takes precedence
    // over the simulator's own from then on.
    IfSimUart* uart = board_.uart();
    return uart ? uart : &ownUart_;
  }
  std::int32_t canChannelCount() const override { return board_.canChannelCount(); }
  std::int32_t canFdChannelCount() const override { return board_.canFdChannelCount(); }
  std::int32_t uartChannelCount() const override { return board_.uartChannelCount(); }
  bool isUartChannelActive(std::int32_t channel) const override { return board_.isUartChannelActive(channel); }
  bool isUartChannelEnabled(std::int32_t channel) const override { return board_.isUartChannelEnabled(channel); }

 private:
  IfSimMessageHost& board_;
  IfSimUart& ownUart_;
};

// The values each policy key accepts, compared exactly.
struct PolicyValues {
  const char* key;
  // A policy with two values ends in a null pointer, which isPolicyValue has to skip before
  // comparing.
  const char* values[3];
};
constexpr PolicyValues kPolicyValues[] = {
    {"SET_SAMPLE_FREE_POLICY", {"FREE_SAMPLES_AUTO", "FREE_SAMPLES_MANUALLY", nullptr}},
    {"SET_OVERFLOW_ERROR_POLICY", {"OVERFLOW_ERROR_CHECK", "OVERFLOW_ERROR_IGNORE", nullptr}},
    {"SET_SAMPLE_GENERATION_BUFFER_POLICY", {"GENERATE_UNTIL_BUFFER_END", "GENERATE_WITH_TURN_AROUND", nullptr}},
    {"SET_SAMPLE_GENERATION_METHOD", {"SAMPLE_GEN_AUTO", "SAMPLE_GEN_PREINIT", "SAMPLE_GEN_DURING_ACQ"}},
};

// The key is matched without regard to case but the value exactly: "set_sample_free_policy" with
// "FREE_SAMPLES_AUTO" is accepted, with "free_samples_auto" it is not.
bool isPolicyValue(const std::string& key, const std::string& value) {
  for (const PolicyValues& policy : kPolicyValues) {
    if (strcasecmp(key.c_str(), policy.key) != 0) continue;
    for (const char* known : policy.values) {
      if (known != nullptr && value == known) return true;
    }
  }
  return false;
}

std::uint64_t maskOf(std::uint32_t bitOffset, std::uint32_t bitSize) {
  // The mask covers the sample within its own 32-bit word: offset 40 and size 8 give 0xFF shifted
  // by 8, so 0xFF00. Bits that would pass the word's end are cut off: offset 24 and size 16 leave
  // 0xFF000000.
  const std::uint64_t bits = bitSize >= 32 ? 0xFFFFFFFFu : (std::uint64_t{1} << bitSize) - 1;
  return (bits << (bitOffset % 32)) & 0xFFFFFFFFu;
}

// The acquisition's entry of one sample of the board's scan descriptor; a
// merged discrete sample keeps its merge mark.
acq_common::ScanEntry acquisitionEntry(const SimScanSample& sample) {
  acq_common::ScanEntry entry(static_cast<std::uint32_t>(sample.type), sample.channelIndex, sample.bitOffset,
                              maskOf(sample.bitOffset, sample.width), sample.width);
  if (sample.merged) entry.mergeMark = 0;
  return entry;
}

}  // namespace

// The adapter is built on *acq_, so acq_ has to be declared before adapter_ in the class: members
// are initialised in the order of their declaration, whatever the order of this list.
KorvaSystemSim::KorvaSystemSim(std::shared_ptr<IfSimBoardDirectory> boards,
                               std::shared_ptr<const acq_sim::IfPerformanceCounter> counter)
    : directory_(std::move(boards)),
      acq_(std::make_unique<acq_sim::AcqSystemSim>(std::move(counter))),
      adapter_(std::make_unique<SimAcquisition>(*acq_)) {
  // Checked before addBoardBlocks below, which already asks the directory for the virtual board's
  // services.
  if (!directory_) throw std::invalid_argument("system simulator without boards");
  acq_sim::GeneratorRegistry& registry = acq_->registry();
  // These names are the ones analogGeneratorName and setupDigitalGenerators ask for; a name
  // changed on one side only would no longer find its creator.
  registry.registerCreator("DigitalInOutSampleGenerator",
                           std::make_shared<acq_sim::GeneratorCreatorT<DigitalInOutSampleGenerator>>());
  registry.registerCreator("KORVAAOConstantSampleGenerator",
                           std::make_shared<acq_sim::GeneratorCreatorT<AnalogOutConstSampleGenerator>>());
  registry.registerCreator("KORVAAOStreamSampleGenerator",
                           std::make_shared<acq_sim::GeneratorCreatorT<KORVAAOStreamSampleGenerator>>());
  // The virtual board gets its blocks once, here. installSimulatedBoards replaces the indexed
  // boards and leaves this one alone.
  addBoardBlocks(virtualBoard_, kVirtualBoardIndex, virtualMessageHost_);
}

KorvaSystemSim::~KorvaSystemSim() {
  // The generators hold callbacks on the boards' registers: they go first.
  adapter_.reset();
  // Goes after the adapter, which was built on it.
  acq_.reset();
}

// --- what the boards see -------------------------------------------------

IfSimBoardHost& KorvaSystemSim::boardHost(std::int32_t board) { return directory_->host(board); }
IfSimAcquisition& KorvaSystemSim::acquisition() { return *adapter_; }
bool KorvaSystemSim::boardsSimulated() const { return directory_->boardsSimulated(); }

std::int32_t KorvaSystemSim::attachAdapterTeds(std::int32_t board, std::int32_t channel, const std::string& adapter) {
  return setOneWireAdapter(board, channel, adapter);
}

// An empty clock brings the system clock back. The clock supplies the start time that
// startAcquisition stamps into the boards.
void KorvaSystemSim::setClock(Clock clock) { clock_ = std::move(clock); }

std::chrono::system_clock::time_point KorvaSystemSim::now() const {
  return clock_ ? clock_() : std::chrono::system_clock::now();
}

// --- selection -------------------------------------------------------------

KorvaBoardSim* KorvaSystemSim::selectA(std::int32_t board) {
  // Accepts the virtual board as well as the installed ones; null means that the index selects
  // neither.
  if (board == kVirtualBoardIndex) return &virtualBoard_;
  return selectB(board);
}

KorvaBoardSim* KorvaSystemSim::selectB(std::int32_t board) {
  // Only installed boards count here, so the virtual index gives null unless that many boards are
  // installed. Negative indexes are rejected before the cast to an unsigned type.
  return board >= 0 && board < boardCount() ? boards_[static_cast<std::size_t>(board)].get() : nullptr;
}

// For callers that need a board and cannot go on without one: an index that selects nothing throws
// std::out_of_range instead of returning null.
KorvaBoardSim& KorvaSystemSim::selectC(std::int32_t board) {
  KorvaBoardSim* selected = selectA(board);
  if (!selected) outOfRange();
  return *selected;
}

KorvaBoardSim& KorvaSystemSim::getBoardSim(std::int32_t board) { return selectC(board); }
KorvaBoardSim* KorvaSystemSim::findBoardSim(std::int32_t board) { return selectA(board); }

void KorvaSystemSim::addBoardBlocks(KorvaBoardSim& board, std::int32_t index,
                                    std::unique_ptr<IfSimMessageHost>& messageHost) {
  board.addBlock(std::make_unique<KorvaTimingSim>());
  auto uart = std::make_unique<KorvaUARTSim>();
  // The reference is taken before ownership moves into the board. Moving the unique_ptr leaves the
  // block where it is, so the reference stays good for the message host below.
  KorvaUARTSim& ownUart = *uart;
  board.addBlock(std::move(uart));
  auto can = std::make_unique<CanControllerBlock>();
  const CanControllerBlock& controller = *can;
  board.addBlock(std::move(can));

  McuSimServices mcu = directory_->mcuServices(index);
  // The directory's own factory wins; the seam is used only when the directory supplies none.
  if (!mcu.makeMcu) {
    // The boot-loader model belongs to the peripheral chips; asked at each
    // set-up, so a factory installed later is still found.
    mcu.makeMcu = [](std::int32_t variant) {
      std::shared_ptr<IfSimMcu> model;
      // A non-zero answer counts as no model, even if the factory had already filled the pointer.
      if (korva_seams::makeSimMcu(variant, model) != 0) model.reset();
      return model;
    };
  }
  board.addBlock(std::make_unique<KorvaMCUSim>(std::move(mcu)));
  board.addBlock(std::make_unique<KorvaSubConfigRegSim>());
  board.addBlock(std::make_unique<InterpolationMemorySim>());

  messageHost.reset();
  // Without a board side there are no message channels: the frame operations then answer
  // ApiUnsupportedFunction, and UART and CAN control falls back to the bare blocks.
  if (IfSimMessageHost* boardSide = directory_->messageHost(index)) {
    // The message channels are given a reference to this host, so the caller's pointer must keep
    // it alive as long as the board uses them.
    messageHost = std::make_unique<BoardMessageHost>(*boardSide, ownUart);
    board.addBlock(std::make_unique<MessageChannelsSim>(*messageHost, controller));
  }
}

// --- registers, I2C, open ------------------------------------------------

std::int32_t KorvaSystemSim::readRegister(std::int32_t board, std::uint32_t bar, std::uint32_t offset,
                                          std::uint32_t* value) {
  KorvaBoardSim* b = selectA(board);
  return b ? b->readRegister(bar, offset, value) : ApiFailed;
}

std::int32_t KorvaSystemSim::writeRegister(std::int32_t board, std::uint32_t bar, std::uint32_t offset,
                                           std::uint32_t value) {
  KorvaBoardSim* b = selectA(board);
  return b ? b->writeRegister(bar, offset, value) : ApiFailed;
}

std::int32_t KorvaSystemSim::i2cClockSelect(std::int32_t board, std::uint32_t chanSel, std::uint32_t clock400kHz) {
  KorvaBoardSim* b = selectA(board);
  return b ? static_cast<std::int32_t>(b->i2cClockSelect(chanSel, clock400kHz)) : ApiFailed;
}

std::int32_t KorvaSystemSim::i2cReadByte(std::int32_t board, bool start, bool stop, std::uint8_t* byte) {
  KorvaBoardSim* b = selectA(board);
  return b ? static_cast<std::int32_t>(b->i2cReadByte(start, stop, byte)) : ApiFailed;
}

std::int32_t KorvaSystemSim::i2cWriteByte(std::int32_t board, bool start, bool stop, std::uint8_t byte) {
  KorvaBoardSim* b = selectA(board);
  return b ? static_cast<std::int32_t>(b->i2cWriteByte(start, stop, byte)) : ApiFailed;
}

std::int32_t KorvaSystemSim::openDevice(std::int32_t board) {
  // Unlike the register and I2C calls, opening and closing throw for an index that selects no
  // board; checkBoard tests an index without throwing.
  selectC(board).setOpen(true);
  return ApiSuccess;
}

std::int32_t KorvaSystemSim::closeDevice(std::int32_t board) {
  selectC(board).setOpen(false);
  return ApiSuccess;
}

std::int32_t KorvaSystemSim::checkBoard(std::int32_t board) { return selectA(board) ? ApiSuccess : ApiFailed; }

// --- DMA and buffer flow -----------------------------------------------------

std::int32_t KorvaSystemSim::dmaOpen(std::int32_t board, std::int32_t buffer) {
  KorvaBoardSim* b = selectA(board);
  return b ? b->openDma(buffer) : ApiFailed;
}

std::int32_t KorvaSystemSim::dmaStart(std::int32_t board, std::int32_t buffer) {
  KorvaBoardSim* b = selectA(board);
  return b ? b->startDma(buffer) : ApiFailed;
}

std::int32_t KorvaSystemSim::dmaClose(std::int32_t board, std::int32_t buffer) {
  KorvaBoardSim* b = selectA(board);
  return b ? b->closeDma(buffer) : ApiFailed;
}

std::int32_t KorvaSystemSim::getDmaBuffer(std::int32_t board, std::int32_t buffer, std::uint64_t* address,
                                          std::uint32_t* scanSize, std::uint32_t* blockSize,
                                          std::uint32_t* blockCount) {
  if (board == kVirtualBoardIndex) {
    // The virtual board never sets up a ring: it reports an empty one.
    if (!address || !scanSize || !blockSize || !blockCount) return ApiNullParam;
    *address = 0;
    *scanSize = *blockSize = *blockCount = 0;
    return ApiSuccess;
  }
  KorvaBoardSim* b = selectB(board);
  return b ? b->getDmaBuffer(buffer, address, scanSize, blockSize, blockCount) : ApiFailed;
}

std::int32_t KorvaSystemSim::initDmaBuffer(std::int32_t board, std::int32_t buffer, std::uint64_t address,
                                           std::uint32_t scanSize, std::uint32_t blockSize, std::uint32_t blockCount) {
  if (board == kVirtualBoardIndex) {
    // For the virtual board only the sample rate is passed on, and the ring's address and sizes
    // are ignored. This matches getDmaBuffer, which reports an empty ring for it.
    setBoardSampleRate(board);
    return ApiSuccess;
  }
  KorvaBoardSim* b = selectB(board);
  if (!b) return ApiFailed;
  // The rate is passed on before the ring is set up, and it stays set even if the board then
  // refuses the ring.
  setBoardSampleRate(board);
  return b->initDmaBuffer(buffer, address, scanSize, blockSize, blockCount);
}

std::int32_t KorvaSystemSim::availableSamples(std::int32_t board, std::int32_t buffer, std::uint32_t* count) {
  KorvaBoardSim* b = selectA(board);
  return b ? b->getAvailSampleCount(buffer, count) : ApiFailed;
}

namespace {

// Ring 0 of an installed board, from its quiet target (`Target`): the
// answers of KorvaBoardSim::quietAvailSampleCount (an idle acquisition has
// no scans), of the input read position (a stopped acquisition's is 0) and
// of the free, asked of the simulated acquisition directly.
template <class Target>
bool installedScans(void* ring, std::uint32_t& count) noexcept {
  // The pointer is the QuietTarget that quietRing stored. The cast holds because kInstalledRingOps
  // is built for that same type and is handed out only together with such a target.
  const Target& target = *static_cast<const Target*>(ring);
  // The idle test comes first, so an idle board reports zero scans even when it has no acquisition
  // behind it.
  if (target.stateMachine->isIdle()) {
    count = 0;
    return true;
  }
  return target.acquisition && target.acquisition->quietScans(count);
}

template <class Target>
bool installedReadPosition(void* ring, std::uint64_t& position) noexcept {
  const Target& target = *static_cast<const Target*>(ring);
  if (!target.acquisition) return false;
  // A stopped acquisition writes position 0 whatever its ring (the device
  // call answers the same, set up or not).
  if (!target.acquisition->isRunning()) {
    position = 0;
    return true;
  }
  std::uint8_t* read = nullptr;
  // False tells the caller that no quiet answer could be had; the position is left as it was.
  if (!target.acquisition->quietReadPointer(read)) return false;
  position = reinterpret_cast<std::uint64_t>(read);
  return true;
}

template <class Target>
bool installedFree(void* ring, std::uint32_t count) noexcept {
  const Target& target = *static_cast<const Target*>(ring);
  // The free may throw, and an exception leaving a noexcept function would end the process, so it
  // is turned into a plain false.
  try {
    return target.acquisition && target.acquisition->freeScans(count);
  } catch (...) {
    return false;
  }
}

// Ring 0 of the virtual board, through its board simulation: no quiet read
// position, and a free that takes the board's own way.
bool virtualScans(void* ring, std::uint32_t& count) noexcept {
  return static_cast<KorvaBoardSim*>(ring)->quietAvailSampleCount(0, count);
}

bool noReadPosition(void*, std::uint64_t&) noexcept { return false; }

bool virtualFree(void* ring, std::uint32_t count) noexcept {
  try {
    return static_cast<KorvaBoardSim*>(ring)->setFreeSampleCount(0, count) == ApiSuccess;
  } catch (...) {
    return false;
  }
}

constexpr DevQuietRingOps kVirtualRingOps{virtualScans, noReadPosition, virtualFree};

}  // namespace

// Hands out a ring pointer with its operations, so that a caller can poll without selecting the
// board each time. For an installed board the pointer leads into quietTargets_ and is invalid once
// installSimulatedBoards has run again, so it has to be fetched anew after that.
bool KorvaSystemSim::quietRing(std::int32_t board, std::int32_t buffer, DevQuietRing& ring) noexcept {
  if (buffer != 0) return false;
  if (const QuietTarget* target = quietTarget(board)) {
    static constexpr DevQuietRingOps kInstalledRingOps{installedScans<QuietTarget>, installedReadPosition<QuietTarget>,
                                                       installedFree<QuietTarget>};
    // The constness is dropped only to fit the untyped pointer; the three operations cast back to
    // a const target.
    ring = {const_cast<QuietTarget*>(target), &kInstalledRingOps};
    return true;
  }
  if (board != kVirtualBoardIndex) return false;
  ring = {&virtualBoard_, &kVirtualRingOps};
  return true;
}

std::int32_t KorvaSystemSim::freeSamples(std::int32_t board, std::int32_t buffer, std::uint32_t count) {
  KorvaBoardSim* b = selectA(board);
  return b ? b->setFreeSampleCount(buffer, count) : ApiFailed;
}

std::int32_t KorvaSystemSim::waitAvailableSamples(std::int32_t board, std::int32_t buffer, std::uint32_t* count) {
  KorvaBoardSim* b = selectA(board);
  // An index that selects no board answers success and leaves the count as it was, whereas
  // availableSamples answers ApiFailed for it.
  return b ? b->waitAvailSampleCount(buffer, count) : ApiSuccess;
}

std::int32_t KorvaSystemSim::bufferFreeSpace(std::int32_t board, std::int32_t buffer, std::uint32_t* freeScans) {
  KorvaBoardSim* b = selectA(board);
  return b ? b->getBufferFreeMem(buffer, freeScans) : ApiFailed;
}

std::int32_t KorvaSystemSim::waitBufferFreeSpace(std::int32_t board, std::int32_t buffer, std::uint32_t* freeScans) {
  KorvaBoardSim* b = selectA(board);
  return b ? b->waitBufferFreeMem(buffer, freeScans) : ApiFailed;
}

acq_sim::MeasurementBuffer* KorvaSystemSim::ringOf(KorvaBoardSim& board, std::int32_t buffer) {
  // The cast gives null both for a buffer without a ring and for a ring of another kind, so
  // callers have a single case to test.
  auto* ring = dynamic_cast<SimRing*>(board.dmaRing(buffer).get());
  return ring ? &ring->buffer() : nullptr;
}

acq_sim::MeasurementBuffer* KorvaSystemSim::boardMemoryRing(KorvaBoardSim& board) {
  // The output stream's ring stands for the memory on the board: commitOutputSamples fills it and
  // the stream generator reads from it.
  auto* ring = dynamic_cast<SimRing*>(board.aoStreamRing().get());
  return ring ? &ring->buffer() : nullptr;
}

std::int32_t KorvaSystemSim::boardMemoryFree(std::int32_t board, std::uint32_t* bytes) {
  KorvaBoardSim* b = selectA(board);
  if (!b) return ApiFailed;
  // The board is checked before the pointer, so an unknown board answers ApiFailed even when the
  // pointer is null as well.
  if (!bytes) return ApiNullParam;
  const acq_sim::MeasurementBuffer* memory = boardMemoryRing(*b);
  // A ring that is missing or not set up has no free space to offer, and a negative amount is
  // reported as 0 instead of wrapping to a huge unsigned number.
  const std::int32_t free = memory && memory->isSetUp() ? memory->freeSpace() : 0;
  *bytes = free > 0 ? static_cast<std::uint32_t>(free) : 0;
  return ApiSuccess;
}

std::int32_t KorvaSystemSim::boardMemorySize(std::int32_t board, std::uint32_t* bytes) {
  KorvaBoardSim* b = selectA(board);
  if (!b) return ApiFailed;
  if (!bytes) return ApiNullParam;
  const acq_sim::MeasurementBuffer* memory = boardMemoryRing(*b);
  *bytes = memory ? static_cast<std::uint32_t>(memory->capacity()) : 0;
  return ApiSuccess;
}

// Takes over scans that the caller has already written into the host ring and moves on what the
// board memory accepts. If 100 scans are committed and copyTo reports 60, the host's write
// position moves by 100 and its read position by 60; the other 40 wait for a later commit.
std::int32_t KorvaSystemSim::commitOutputSamples(std::int32_t board, std::int32_t buffer, std::uint32_t count) {
  KorvaBoardSim* b = selectB(board);
  if (!b) return ApiFailed;
  acq_sim::MeasurementBuffer* host = ringOf(*b, buffer);
  acq_sim::MeasurementBuffer* memory = boardMemoryRing(*b);
  if (!host || !memory || !host->isSetUp()) return ApiFailed;
  // Tested before a position moves, so a refused commit leaves both rings unchanged.
  if (host->freeScans() < count) return ApiOverwrite;
  host->advanceWritePosition(count);
  // While the board memory is not set up the scans stay in the host ring, and the commit still
  // succeeds.
  if (memory->isSetUp()) {
    const std::uint32_t copied = host->copyTo(*memory);
    host->advanceReadPosition(copied);
    memory->advanceWritePosition(copied);
  }
  return ApiSuccess;
}

std::int32_t KorvaSystemSim::outputWritePosition(std::int32_t board, std::int32_t buffer, std::uint64_t* position) {
  KorvaBoardSim* b = selectB(board);
  if (!b) return ApiFailed;
  if (!position) return ApiNullParam;
  const acq_sim::MeasurementBuffer* ring = ringOf(*b, buffer);
  *position = ring ? reinterpret_cast<std::uint64_t>(ring->writeCursor().position) : 0;
  return ApiSuccess;
}

std::int32_t KorvaSystemSim::inputReadPosition(std::int32_t board, std::int32_t flag, std::uint64_t* position) {
  // Only installed boards and a flag of 0 are served; the virtual board is refused.
  if (!selectB(board) || flag != 0) return ApiFailed;
  if (!position) return ApiNullParam;
  std::uint8_t* read = nullptr;
  if (!acq_->readPointer(static_cast<std::uint32_t>(board), read)) return ApiFailed;
  *position = reinterpret_cast<std::uint64_t>(read);
  return ApiSuccess;
}

// --- UART and CAN ------------------------------------------------------------

KorvaUARTSim* KorvaSystemSim::getUartSim(std::int32_t board) {
  KorvaBoardSim* b = selectA(board);
  // The block is looked up by the name KorvaUARTSim reports, so the string must match its name().
  // The cast also gives null if the board has no such block.
  return b ? dynamic_cast<KorvaUARTSim*>(b->block("uart")) : nullptr;
}

std::int32_t KorvaSystemSim::setUartChannelRecord(std::int32_t board, std::int32_t channel,
                                                  const UartChannelRecord& record) {
  KorvaUARTSim* uart = getUartSim(board);
  // The sign has to be tested before the cast, since -1 would become a huge index. The upper bound
  // is left to setChannelRecord, whose false turns into ApiFailed.
  return uart && channel >= 0 && uart->setChannelRecord(static_cast<std::size_t>(channel), record) ? ApiSuccess
                                                                                                   : ApiFailed;
}

std::int32_t KorvaSystemSim::startDmaUart(std::int32_t board, std::int32_t channel) {
  // The message channels also rewind the UART replay.
  if (MessageChannelsSim* messages = getMessageChannels(board)) return messages->startDmaUart(channel);
  KorvaUARTSim* uart = getUartSim(board);
  return uart && channel >= 0 && uart->startChannel(static_cast<std::size_t>(channel)) ? ApiSuccess : ApiFailed;
}

namespace {
std::shared_ptr<IfKorvaCANSim> canModelOf(KorvaBoardSim* board) {
  // Accepts a null board, so callers can pass a selection straight in without testing it first.
  const CanControllerBlock* block = board ? CanControllerBlock::of(*board) : nullptr;
  return block ? block->model() : nullptr;
}
}  // namespace

MessageChannelsSim* KorvaSystemSim::getMessageChannels(std::int32_t board) {
  KorvaBoardSim* b = selectA(board);
  return b ? MessageChannelsSim::of(*b) : nullptr;
}

std::int32_t KorvaSystemSim::setCANChannelProperty(std::int32_t board, std::int32_t channel,
                                                   const BOARD_CAN_CHANNEL_PROP_EX& settings) {
  // Boards with message channels are configured through them. The others fall back to the CAN
  // controller's model, where a missing model and a refused setting both answer ApiFailed.
  if (MessageChannelsSim* messages = getMessageChannels(board))
    return messages->setCanChannelProperties(channel, settings);
  const auto model = canModelOf(selectA(board));
  return model && model->setChannelProperties(channel, settings) ? ApiSuccess : ApiFailed;
}

std::int32_t KorvaSystemSim::startCANChannel(std::int32_t board, std::int32_t channel) {
  // The message channels also rewind the CAN replay and the loop-back time.
  if (MessageChannelsSim* messages = getMessageChannels(board)) return messages->startCanChannel(channel);
  const auto model = canModelOf(selectA(board));
  return model && model->startChannel(channel) ? ApiSuccess : ApiFailed;
}

std::int32_t KorvaSystemSim::stopCANChannel(std::int32_t board, std::int32_t channel) {
  // Stopping takes the same two routes as starting, so a channel is stopped through the part that
  // started it.
  if (MessageChannelsSim* messages = getMessageChannels(board)) return messages->stopCanChannel(channel);
  const auto model = canModelOf(selectA(board));
  return model && model->stopChannel(channel) ? ApiSuccess : ApiFailed;
}

namespace {
// 513 for an index that selects no board, 518 for a board without message
// channels, else the operation's answer.
template <class Operation>
std::int32_t onMessageChannels(KorvaBoardSim* board, Operation&& operation) {
  if (!board) return ApiFailed;
  MessageChannelsSim* messages = MessageChannelsSim::of(*board);
  return messages ? operation(*messages) : ApiUnsupportedFunction;
}
}  // namespace

std::int32_t KorvaSystemSim::writeCANFrame(std::int32_t board, const CanTxFrame& frame) {
  return onMessageChannels(selectA(board), [&](MessageChannelsSim& m) { return m.writeCanFrame(frame); });
}

std::int32_t KorvaSystemSim::readAsyncFrames(std::int32_t board, std::uint32_t engine, std::uint32_t* startPosition,
                                             std::uint32_t* count, std::uint32_t* overflow) {
  return onMessageChannels(selectA(board),
                           [&](MessageChannelsSim& m) { return m.readAsync(engine, startPosition, count, overflow); });
}

std::int32_t KorvaSystemSim::initAsyncFrameMemory(std::int32_t board, std::uint32_t engine, std::uint64_t address,
                                                  std::uint32_t frameSize, std::uint32_t frameCount) {
  return onMessageChannels(
      selectA(board), [&](MessageChannelsSim& m) { return m.initAsyncRing(engine, address, frameSize, frameCount); });
}

std::int32_t KorvaSystemSim::freeAsyncFrames(std::int32_t board, std::uint32_t engine, std::uint32_t count) {
  return onMessageChannels(selectA(board), [&](MessageChannelsSim& m) { return m.setAsyncFreeCount(engine, count); });
}

void KorvaSystemSim::setUartEngine(std::int32_t board, std::uint32_t engine) {
  if (KorvaBoardSim* simulated = selectA(board)) {
    // There is no result to return, so an unknown board or one without message channels is passed
    // over silently.
    if (MessageChannelsSim* messages = MessageChannelsSim::of(*simulated)) messages->setUartEngine(engine);
  }
}

std::int32_t KorvaSystemSim::initTxBuffer(std::int32_t board, std::int32_t channel, std::uint64_t address,
                                          std::uint32_t frameSize, std::uint32_t frameCount) {
  return onMessageChannels(
      selectA(board), [&](MessageChannelsSim& m) { return m.initTxRing(channel, address, frameSize, frameCount); });
}

std::int32_t KorvaSystemSim::commitTxFrames(std::int32_t board, std::int32_t channel, std::uint32_t count) {
  return onMessageChannels(selectA(board), [&](MessageChannelsSim& m) { return m.commitTxFrames(channel, count); });
}

std::int32_t KorvaSystemSim::txFramesAvailable(std::int32_t board, std::int32_t channel, std::uint32_t* count) {
  return onMessageChannels(selectA(board), [&](MessageChannelsSim& m) { return m.getTxFramesFree(channel, count); });
}

std::int32_t KorvaSystemSim::txWritePosition(std::int32_t board, std::int32_t channel, std::uint64_t* position) {
  return onMessageChannels(selectA(board),
                           [&](MessageChannelsSim& m) { return m.getTxWritePointer(channel, position); });
}

// --- accessors -------------------------------------------------------------

KorvaAOAmpGenParameterSim* KorvaSystemSim::getAOAmpGenSim(std::int32_t board) {
  // This and the accessors below look among installed boards only; for the virtual board they
  // return null or an empty list.
  KorvaBoardSim* b = selectB(board);
  return b ? &b->aoAmpGen() : nullptr;
}

KorvaFIRCoefficientsSim* KorvaSystemSim::getFIRSim(std::int32_t board) {
  KorvaBoardSim* b = selectB(board);
  return b ? &b->fir() : nullptr;
}

KorvaIIRCoefficientsSim* KorvaSystemSim::getIIRSim(std::int32_t board) {
  KorvaBoardSim* b = selectB(board);
  return b ? &b->iir() : nullptr;
}

std::vector<std::shared_ptr<IfI2CDevice>> KorvaSystemSim::getI2CDevices(std::int32_t board, std::uint32_t bus) {
  KorvaBoardSim* b = selectB(board);
  return b ? b->i2c().getDevices(bus) : std::vector<std::shared_ptr<IfI2CDevice>>{};
}

std::shared_ptr<IfKorvaCANSim> KorvaSystemSim::getCANSim(std::int32_t board) { return canModelOf(selectB(board)); }

std::shared_ptr<IfSimMcu> KorvaSystemSim::getMCU(std::int32_t board) {
  KorvaBoardSim* b = selectB(board);
  const KorvaMCUSim* mcu = b ? KorvaMCUSim::of(*b) : nullptr;
  return mcu ? mcu->mcu() : nullptr;
}

IfKorvaSubConfigRegSim* KorvaSystemSim::getSubConfigRegSim(std::int32_t board) {
  KorvaBoardSim* b = selectB(board);
  return b ? KorvaSubConfigRegSim::of(*b) : nullptr;
}

// --- life cycle and configuration -------------------------------------------

bool KorvaSystemSim::installSimulatedBoards(std::int32_t count) {
  // A negative count is treated as 0, which removes the installed boards and adds none.
  const std::uint32_t n = count > 0 ? static_cast<std::uint32_t>(count) : 0;
  acq_->setBoardCount(n);
  acq_->setPolicy("SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_MANUALLY");
  acq_->setPolicy("SET_OVERFLOW_ERROR_POLICY", "OVERFLOW_ERROR_CHECK");
  acq_->setPolicy("SET_SAMPLE_GENERATION_BUFFER_POLICY", "GENERATE_WITH_TURN_AROUND");
  acq_->setPolicy("SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_AUTO");

  // The old boards go before the new ones are made; the simulated
  // acquisition that pointed into them was replaced above.
  quietTargets_.clear();
  aiGainDeviation_.clear();
  aiLineResistance_.clear();
  boards_.clear();
  messageHosts_.clear();
  acqDescriptors_.clear();
  boards_.reserve(n);
  // Sized before the loop because addBoardBlocks fills each slot by reference.
  messageHosts_.resize(n);
  // The acquisition keeps working with the addresses of these descriptors, so each is allocated on
  // its own and does not move when the vector does.
  acqDescriptors_.reserve(n);
  for (std::uint32_t j = 0; j < n; ++j) {
    boards_.push_back(std::make_unique<KorvaBoardSim>());
    addBoardBlocks(*boards_.back(), static_cast<std::int32_t>(j), messageHosts_[j]);
    acqDescriptors_.push_back(std::make_unique<AcqDescriptors>());
  }

  std::int32_t largestType = 0;
  // Initialisation is a second pass, so that the boards all exist and can be selected by index
  // before the first init is handed this simulator.
  for (std::uint32_t j = 0; j < n; ++j) {
    const auto index = static_cast<std::int32_t>(j);
    // A failed init leaves quietTargets_ empty, so no quiet ring is handed out for an installed
    // board.
    if (!boards_[j]->init(index, this)) return false;
    largestType = std::max(largestType, directory_->simType(index));
  }
  quietTargets_.reserve(n);
  for (std::uint32_t j = 0; j < n; ++j)
    quietTargets_.push_back({&boards_[j]->acquisitionStateMachine(), acq_->boardAt(j)});
  // The method is one policy for the whole acquisition, so the largest type decides for the boards
  // together: types 0 and 2 give 2, and all boards are pre-generated. A largest type other than 1
  // or 2 selects the automatic method.
  const bool preinit = largestType == 1 || largestType == 2;
  acq_->setPolicy("SET_SAMPLE_GENERATION_METHOD", preinit ? "SAMPLE_GEN_PREINIT" : "SAMPLE_GEN_AUTO");
  return true;
}

bool KorvaSystemSim::initVirtualBoard() { return virtualBoard_.init(kVirtualBoardIndex, this); }

void KorvaSystemSim::resetBoard(std::int32_t board) {
  if (board == kVirtualBoardIndex) {
    virtualBoard_.resetPeripherals();
    return;
  }
  // Boards are matched by the index they were initialised with; an index that matches none is
  // ignored and not refused.
  for (auto& b : boards_) {
    if (b->boardIndex() == board) b->resetPeripherals();
  }
}

// Touches the register blocks only. resetBoard is the counterpart for the peripherals, so a
// complete reset takes both calls.
void KorvaSystemSim::resetBoardRegisters(std::int32_t board) {
  if (board == kVirtualBoardIndex) {
    virtualBoard_.resetRegisters();
    return;
  }
  for (auto& b : boards_) {
    if (b->boardIndex() == board) b->resetRegisters();
  }
}

std::int32_t KorvaSystemSim::setSimBehaviour(std::int32_t board, std::int32_t channel,
                                             const pugi::xml_node& behaviour) {
  // One entry per attribute, in document order; the blocks read
  // "name=value" and skip entries without a value.
  std::vector<std::string> settings;
  // Values are normalised on the way: spi_disconnect="1" becomes "spi_disconnect=true", and
  // spi_timeout="5" becomes "spi_timeout=5".
  for (const pugi::xml_attribute& attribute : behaviour.attributes()) {
    const std::string name = attribute.name();
    if (name == "spi_timeout") {
      settings.push_back(name + "=" + std::to_string(attribute.as_int()));
    } else if (name == "spi_disconnect") {
      settings.push_back(name + "=" + (attribute.as_bool() ? "true" : "false"));
    } else {
      // An attribute of another name leaves an empty entry, so the later settings keep the
      // positions they have in the document.
      settings.emplace_back();
    }
  }
  KorvaBoardSim* b = selectB(board);
  if (!b) outOfRange();
  return b->applySimBehaviour(channel, settings);
}

std::int32_t KorvaSystemSim::setAiBehaviour(std::int32_t board, std::int32_t channel, const pugi::xml_node& behaviour) {
  if (!selectB(board)) outOfRange();
  // The board's own count limits the channels, but never beyond the number that prepareAcquisition
  // visits.
  const std::int32_t count = std::min(directory_->host(board).aiChannelCount(), kAiChannels);
  // Channel -1 means all channels of the board. An element without attributes is refused because
  // it would set nothing.
  if (channel < -1 || channel >= count || std::string_view(behaviour.name()) != "AI" || !behaviour.first_attribute())
    return kAiBehaviourRefused;
  // Every attribute is read before anything is kept: a model half taken
  // would describe no board.
  std::optional<double> deviation, lineOhms;
  for (const pugi::xml_attribute attribute : behaviour.attributes()) {
    const std::string_view name = attribute.name(), text = attribute.value();
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number: "1.5x" stops before the end and is refused, as is an
    // empty text. The finiteness test is needed because from_chars also accepts "inf" and "nan".
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
      return kAiBehaviourRefused;
    if (name == "gain_deviation")
      deviation = value;
    else if (name == "line_resistance" && value >= 0.0)
      lineOhms = value;
    else
      return kAiBehaviourRefused;
  }
  // Channel 3 runs the loop once, for 3; channel -1 on a board with 8 channels runs it from 0 to
  // 7.
  for (std::int32_t c = channel < 0 ? 0 : channel; c < (channel < 0 ? count : channel + 1); ++c) {
    // Only the values given are replaced, so a gain deviation set earlier survives a later call
    // that names only the line resistance. They take effect when the channel's generator is next
    // made.
    if (deviation) aiGainDeviation_[{board, c}] = *deviation;
    if (lineOhms) aiLineResistance_[{board, c}] = *lineOhms;
  }
  return 0;
}

// Gives the constant input as a fraction of full scale between -1 and 1, for setupAnalogGenerator
// to pass on as SIGNAL_VALUE.
double KorvaSystemSim::constantInputLevel(std::int32_t board, std::int32_t channel, const SimAiInput& input) const {
  const auto modelled = [&](const std::map<std::pair<std::int32_t, std::int32_t>, double>& model) {
    const auto found = model.find({board, channel});
    // A channel that was never described counts as ideal, with no deviation and no line
    // resistance.
    return found == model.end() ? 0.0 : found->second;
  };
  switch (input.kind) {
    case SimAiInput::CalibrationSource:
      // The deviation is a percentage: a level of 0.5 with a deviation of 2 gives 0.5 * 1.02 =
      // 0.51. Close to full scale the clamp limits the result.
      return std::clamp(input.level * (1.0 + modelled(aiGainDeviation_) / 100.0), -1.0, 1.0);
    case SimAiInput::ExcitationMonitor:
      return std::clamp(input.level, -1.0, 1.0);
    case SimAiInput::BridgeCompletion:
    case SimAiInput::BridgeLineDrop: {
      // A balanced half bridge of two bridge resistances across the
      // excitation: its current drops over the sense lines, which the
      // mid point loses and the line-drop input reads, negative.
      const double u = input.excitationVolts, rb = input.bridgeOhms;
      // Written as negated comparisons so that NaN is caught together with zero and negative
      // values, before the divisions below.
      if (!(u > 0.0) || !(rb > 0.0) || !(input.fullScale > 0.0)) return 0.0;
      // With 10 V, 350 ohms and 1 ohm of line resistance the drop is 10 / 700 = 0.0143 V. Bridge
      // completion then sees 5 - 0.0143 = 4.9857 V and the line-drop input -0.0143 V.
      const double drop = u / (2.0 * rb) * modelled(aiLineResistance_);
      const double volts = input.kind == SimAiInput::BridgeCompletion ? u / 2.0 - drop : -drop;
      // The voltage is related to the excitation in mV/V and then to full scale. In the same
      // example a full scale of 1000 mV/V gives 0.4986 for the completion and -0.0014 for the line
      // drop.
      const double level = volts / u * 1000.0 / input.fullScale;
      // Clamping would let NaN through, so a result that is not finite is replaced by 0 first.
      return std::isfinite(level) ? std::clamp(level, -1.0, 1.0) : 0.0;
    }
    default:
      return 0.0;
  }
}

std::int32_t KorvaSystemSim::setAcqPolicy(const std::string& key, const std::string& value) {
  // Key and value are both checked before the acquisition is touched, so a refused pair leaves the
  // policy in force.
  if (!acq_sim::AcqSystemSim::isPolicyKey(key) || !isPolicyValue(key, value)) return kUnknownPolicy;
  acq_->setPolicy(key, value);
  return 0;
}

bool KorvaSystemSim::setBoardSampleRate(std::int32_t board) {
  // A negative index has no effect and still counts as success.
  if (board < 0) return true;
  const double rate = directory_->host(board).sampleRate(0).rateHz;
  // The rate goes through float and loses its fraction, so 2000.9 Hz becomes 2000 scans per
  // second. A zero or negative rate, and NaN too, becomes 0.
  const auto scansPerSecond = rate > 0 ? static_cast<std::uint32_t>(static_cast<float>(rate)) : 0u;
  acq_->setSampleRate(static_cast<std::uint32_t>(board), scansPerSecond);
  return true;
}

// --- channel generators -------------------------------------------------------

const acq_common::ScanDescriptor* KorvaSystemSim::acquisitionScanDescriptor(std::int32_t board,
                                                                            std::int32_t buffer) const {
  // Buffer 0 holds the input layout and buffer 1 the output layout that the stream generator
  // searches. The virtual board has no entry here, so its index gives null.
  if (board < 0 || board >= static_cast<std::int32_t>(acqDescriptors_.size()) || (buffer != 0 && buffer != 1))
    return nullptr;
  return &acqDescriptors_[static_cast<std::size_t>(board)]->buffers[buffer];
}

// The generators' view of the board's scan descriptors, in which the
// discrete entries are merged: one digital generator per group writes the
// group's whole unit.
void KorvaSystemSim::rebuildAcquisitionDescriptor(std::int32_t board, const KorvaBoardSim& boardSim) {
  AcqDescriptors& own = *acqDescriptors_[static_cast<std::size_t>(board)];
  for (std::int32_t buffer = 0; buffer < 2; ++buffer) {
    acq_common::ScanDescriptor& descriptor = own.buffers[buffer];
    // The descriptor is emptied and refilled in place, so the address given to the acquisition in
    // prepareAcquisition stays the same.
    descriptor.clear();
    const SimScanDescriptor& merged = boardSim.scanDescriptor(buffer);
    descriptor.setScanSize(merged.scanSize);
    for (const SimScanSample& sample : merged.samples) descriptor.addEntry(acquisitionEntry(sample));
  }
}

// Readies one board for a start. The order matters: the board first works out its scan layout, the
// copy for the generators is made from it, and only then can generators be made, because the
// digital ones are found by walking that copy.
std::int32_t KorvaSystemSim::prepareAcquisition(std::int32_t board) {
  KorvaBoardSim* b = selectB(board);
  if (!b) return ApiSuccess;
  const auto index = static_cast<std::uint32_t>(board);
  b->prepareScanDescriptors();
  rebuildAcquisitionDescriptor(board, *b);
  acq_->setScanDescriptor(index, &acqDescriptors_[index]->buffers[0]);
  directory_->updateBoardConfigXML(board);
  // The old generators go first, so that settings changed since the last preparation apply and a
  // channel no longer in use keeps no generator.
  acq_->clearChannelGenerators(index);
  for (std::int32_t c = 0; c < kAiChannels; ++c) setupAnalogGenerator(board, c);
  for (std::int32_t c = 0; c < kCounterChannels; ++c) setupCounterGenerators(board, c);
  setupBoardCounterGenerators(board, 0);
  setupDigitalGenerators(board);
  // Comes last, once the layout and the generators are in place; every refusal of the board is
  // reported as ApiFailed.
  return b->prepareAcquisition() == ApiSuccess ? ApiSuccess : ApiFailed;
}

// The order of the tests is the precedence: modes 52 and 56 follow the board's outputs even if a
// special input is set as well, a special input gives a constant, and otherwise the channel number
// picks the default shape.
const char* KorvaSystemSim::analogGeneratorName(const SimChannelUse& use, std::int32_t channel) {
  if (use.mode == 52) return "KORVAAOConstantSampleGenerator";
  if (use.mode == 56) return "KORVAAOStreamSampleGenerator";
  if (use.input.kind != SimAiInput::None) return "ConstantSignalAnalogSampleGenerator";
  return acq_sim::defaultAnalogGenerator(static_cast<std::uint32_t>(channel));
}

bool KorvaSystemSim::setupAnalogGenerator(std::int32_t board, std::int32_t channel) {
  const SimChannelUse use = directory_->aiChannel(board, channel);
  if (!use.used) return true;
  const char* name = analogGeneratorName(use, channel);
  acq_sim::GeneratorParameters parameters;
  if (use.input.kind != SimAiInput::None) {
    char level[32];
    // to_chars writes the shortest text that reads back as the same double, with a point whatever
    // the locale is. 32 characters are enough for that form, so the error code is not needed.
    const auto end = std::to_chars(level, level + sizeof level, constantInputLevel(board, channel, use.input)).ptr;
    parameters.emplace_back("SIGNAL_VALUE", std::string(level, end));
  }
  const auto generator = acq_->makeChannelGenerator(static_cast<std::uint32_t>(board), kTypeAnalog,
                                                    static_cast<std::uint32_t>(channel), name, parameters);
  // Only the generators that follow board outputs have this interface and need the board. For the
  // others, and for a null generator, the cast gives null and the step is skipped.
  if (auto own = std::dynamic_pointer_cast<IfKorvaSampleDataGenerator>(generator)) own->attachToBoard(board);
  return true;
}

namespace {
bool setupCounter(acq_sim::AcqSystemSim& acq, std::uint32_t board, std::uint32_t channel, const SimChannelUse& use,
                  std::uint32_t type, std::uint32_t subType, std::uint32_t increment, std::uint32_t divider) {
  if (!use.used) return true;
  acq.makeChannelGenerator(board, type, channel, "DefaultCounterSampleGenerator",
                           {{"SET_INCREMENT", std::to_string(increment)}, {"SET_DIVIDER", std::to_string(divider)}});
  // The sub-counter generator is made only with its counter: a counter that is not in use has
  // already returned, whatever its sub-counter flag says.
  if (use.subCounter)
    acq.makeChannelGenerator(board, subType, channel, "DefaultSubCounterSampleGenerator",
                             {{"SET_SUBCOUNTER_VALUE", "80"}});
  return true;
}
}  // namespace

bool KorvaSystemSim::setupCounterGenerators(std::int32_t board, std::int32_t channel) {
  // The increment grows with the channel, so the counters can be told apart in the data: channel 0
  // is given 1 and channel 4 is given 5. The divider is 3 for each of them.
  return setupCounter(*acq_, static_cast<std::uint32_t>(board), static_cast<std::uint32_t>(channel),
                      directory_->counterChannel(board, channel), kTypeCounter, kTypeSubCounter,
                      static_cast<std::uint32_t>(channel) + 1, 3);
}

bool KorvaSystemSim::setupBoardCounterGenerators(std::int32_t board, std::int32_t channel) {
  // The directory is asked by board alone, and the channel only places the generator. Increment
  // and divider are both 1.
  return setupCounter(*acq_, static_cast<std::uint32_t>(board), static_cast<std::uint32_t>(channel),
                      directory_->boardCounter(board), kTypeBoardCounter, kTypeBoardSubCounter, 1, 1);
}

bool KorvaSystemSim::setupDigitalGenerators(std::int32_t board) {
  KorvaBoardSim* b = selectB(board);
  if (!b) outOfRange();
  const auto index = static_cast<std::uint32_t>(board);
  // Walks the merged input layout, so rebuildAcquisitionDescriptor must have run for the board's
  // current settings.
  for (const acq_common::ScanEntry& entry : acqDescriptors_[index]->buffers[0].entries()) {
    if (entry.channelType != kTypeDiscrete) continue;
    const auto generator =
        acq_->makeChannelGenerator(index, kTypeDiscrete, entry.channelIndex, "DigitalInOutSampleGenerator");
    if (!generator) continue;
    generator->setParameter("SET_TOGGLE_INTERVAL", "3");
    // Attaching links the generator to the board's registers, so that it follows the digital
    // outputs from here on.
    if (auto digital = std::dynamic_pointer_cast<DigitalInOutSampleGenerator>(generator)) digital->attach(&b->bar());
  }
  return true;
}

// Replaces the generators of one channel after its settings changed. The kind is a code: 0 analog,
// 2 digital, 4 counter, 8 board counter; others return false.
bool KorvaSystemSim::refreshChannelGenerator(std::int32_t board, std::int32_t channel, std::int32_t kind) {
  const std::int32_t simType = directory_->simType(board);
  // The configuration document is rewritten before the early returns below, so it is brought up to
  // date even if no generator is touched.
  if (kind == 2) directory_->updateBoardConfigXML(board);
  std::uint32_t type = 0;
  std::int32_t extra = -1;
  switch (kind) {
    case 0:
      type = kTypeAnalog;
      break;
    case 2:
      type = kTypeDiscrete;
      break;
    case 4:
      type = kTypeCounter, extra = kTypeSubCounter;
      break;
    case 8:
      type = kTypeBoardCounter, extra = kTypeBoardSubCounter;
      break;
    default:
      return false;
  }
  // With pre-generated samples the generators stay as they are.
  if (simType == 1 || simType == 2) return true;
  const auto b = static_cast<std::uint32_t>(board), c = static_cast<std::uint32_t>(channel);
  // The second test does the removal itself and runs only if the channel has a generator. A
  // channel without one is left alone, so a refresh before the first preparation makes nothing.
  if (!acq_->hasChannelGenerator(b, c, type) || !acq_->removeChannelGenerators(b, c, type)) return true;
  // Counters also drop their sub-counter generator here; otherwise one would remain after the
  // sub-counter was switched off.
  if (extra >= 0) acq_->removeChannelGenerators(b, c, static_cast<std::uint32_t>(extra));
  switch (kind) {
    case 0:
      setupAnalogGenerator(board, channel);
      break;
    case 4:
      setupCounterGenerators(board, channel);
      break;
    case 8:
      setupBoardCounterGenerators(board, channel);
      break;
    default:
      break;
  }
  return true;
}

// --- synchronised start and stop ------------------------------------------------

std::optional<KorvaSystemSim::StartMode> KorvaSystemSim::startMode(std::int32_t board) const {
  const auto sync = directory_->syncWord(board);
  const auto role = directory_->startRoleWord(board);
  // Without the record's start words nothing can be decided.
  if (!sync || !role) return std::nullopt;
  // A board counts as part of a group either by its synchronisation word or because its timing
  // strategy says so. The leader role is judged separately, so a board outside a group can be a
  // leader too, which then just means that it waits for no trigger.
  return StartMode{*sync == kSyncGroup || directory_->isBoardInTimingMode(board), *role == kStartRoleLeader};
}

std::uint32_t KorvaSystemSim::writeStartTime(std::int32_t board, std::uint32_t seconds) {
  // Only installed boards have a start time; the virtual index throws here.
  KorvaBoardSim* b = selectB(board);
  if (!b) outOfRange();
  b->bar().writeRegister(1, kStartSeconds, seconds, false);
  // The start is stamped in whole seconds, so the fraction is cleared to keep an earlier value
  // from remaining beside the new seconds.
  b->bar().writeRegister(1, kStartFraction, 0, false);
  return seconds;
}

std::int32_t KorvaSystemSim::startAcquisition(std::int32_t board) {
  KorvaBoardSim* b = selectB(board);
  if (!b) return ApiSuccess;
  const auto mode = startMode(board);
  if (!mode) return ApiFailed;
  // A board that waits for an external trigger edge never sees one here:
  // on its own it starts armed and stays so; as its group's master its
  // acquisition does not start, and the host's start fails.
  if (!mode->group) {
    if (!mode->leader) {
      KORVA_LOG(LogOnError,
                "BoardId {}: the acquisition starts armed and takes no samples: the simulation gives no external "
                "trigger (ExtTrigger is not \"False\")",
                board);
      return ApiSuccess;
    }
    // A board on its own gets the same role, 1, as the followers of a group; kSyncMaster is given
    // only to the leader that starts a group.
    acq_->setSyncRole(static_cast<std::uint32_t>(board), 1);
    return b->startAcquisition() == ApiSuccess ? ApiSuccess : ApiFailed;
  }
  // A group starts through its leader; asked of a follower it would run the
  // followers without a master time base.
  if (!mode->leader) {
    KORVA_LOG(LogOnError,
              "BoardId {}: the acquisition does not start: the simulation gives no external trigger "
              "(ExtTrigger is not \"False\")",
              board);
    return ApiFailed;
  }
  // The group is every armed board but the leaders, taken before the walk
  // starts any of them; a board running on its own, or never armed, keeps
  // its own acquisition.
  std::vector<std::int32_t> followers;
  // Only armed boards with a known role other than leader are collected. The list has to be
  // complete before startAllAcquisitions is called, which starts them along with the leader.
  for (const auto& p : boards_) {
    if (p->acquisitionStateMachine().state() != KorvaAcqSM::kArmed) continue;
    const auto pRole = directory_->startRoleWord(p->boardIndex());
    if (pRole && *pRole != kStartRoleLeader) followers.push_back(p->boardIndex());
  }
  std::uint32_t startTime = 0;
  for (auto& p : boards_) {
    if (p->acquisitionStateMachine().state() != KorvaAcqSM::kArmed) continue;
    const std::int32_t index = p->boardIndex();
    const auto pRole = directory_->startRoleWord(index);
    if (!pRole) return ApiFailed;
    if (*pRole == kStartRoleLeader) {
      // Another armed leader is not part of this start and keeps its state.
      if (index != board) continue;
      // The role is set before the acquisitions start, so the leader is already the master when
      // its followers begin.
      acq_->setSyncRole(static_cast<std::uint32_t>(index), acq_sim::kSyncMaster);
      if (p->startAllAcquisitions(followers) != ApiSuccess) return ApiFailed;
      // Boards of the CAN FD archetype get a start time of 0 instead of the clock's seconds.
      const bool stamp = directory_->host(board).archetype() != kArchetypeCanFd;
      startTime = stamp ? static_cast<std::uint32_t>(
                              std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count())
                        : 0;
      writeStartTime(board, startTime);
    } else {
      acq_->setSyncRole(static_cast<std::uint32_t>(index), 1);
      if (index == board) continue;
      // For a follower only the state changes here, since its samples were started through the
      // leader's call.
      if (p->startAcquisitionState() != ApiSuccess) return ApiFailed;
      writeStartTime(board, startTime);
    }
  }
  return ApiSuccess;
}

std::int32_t KorvaSystemSim::stopAcquisition(std::int32_t board) {
  KorvaBoardSim* b = selectB(board);
  if (!b) return ApiSuccess;
  const auto mode = startMode(board);
  if (!mode) return ApiFailed;
  if (!mode->group) {
    // Such a board was only armed and its acquisition never started, so there is nothing to end.
    if (!mode->leader) return ApiSuccess;
    return b->stopAcquisition() == ApiSuccess ? ApiSuccess : ApiFailed;
  }
  // Mirrors the group start: the leader named in the call ends the acquisitions, while the other
  // boards that are not idle only have their state stopped.
  for (auto& p : boards_) {
    const std::int32_t index = p->boardIndex();
    // The board being stopped is idle already when the library's stop
    // cleared its enable (or pulsed its reset) before this call; its
    // simulated acquisition still runs and must end here.
    if (p->acquisitionStateMachine().state() == KorvaAcqSM::kIdle && index != board) continue;
    const auto pRole = directory_->startRoleWord(index);
    if (!pRole) return ApiFailed;
    std::int32_t result = ApiSuccess;
    if (*pRole == kStartRoleLeader) {
      // Leaders other than the one being stopped keep running.
      if (index != board) continue;
      result = p->stopAllAcquisitions();
    } else if (index != board) {
      result = p->stopAcquisitionState();
    }
    if (result != ApiSuccess) return ApiFailed;
  }
  return ApiSuccess;
}

}  // namespace sim
