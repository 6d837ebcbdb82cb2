// DMA enablers and transactions. A transaction maps its descriptor lists
// through the device's bus into address runs, merges the runs that touch,
// cuts them into stages of at most the enabler's maximum length and hands
// each stage to the driver's program-DMA callback as a scatter/gather
// list.
#include "kos/dma.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kos/sync.h"

namespace kos {

// Gives drivers two ways to let a device reach memory: zeroed buffers seen at one bus address, and
// transactions that carry a locked descriptor chain stage by stage. An enabler owns its buffers
// and frees those still listed when it is deleted; a transaction only points at its enabler, which
// must outlive its use. A transaction is initialised, executed, completed once per stage and then
// released, which makes it idle again for reuse. Both ways need the device's bus to be set first
// and take their address width from the enabler's profile.
class CommonBuffer {
 public:
  DmaEnabler* enabler = nullptr;
  void* memory = nullptr;
  std::size_t length = 0;
  std::uint64_t busAddress = 0;
};

class DmaEnabler {
 public:
  Device* device = nullptr;
  DmaEnablerConfig config;
  std::size_t maximumElements = 0;  // 0: no limit
  std::mutex mutex;                 // guards buffers
  std::vector<CommonBuffer*> buffers;
};

class DmaTransaction {
 public:
  // Initialise leaves Idle, execute leaves Initialised, and the completion of the last stage
  // leaves Executing. Release returns to Idle from the other three.
  enum class State { Idle, Initialised, Executing, Done };
  DmaEnabler* enabler = nullptr;
  std::mutex mutex;  // guards everything below
  State state = State::Idle;
  ProgramDma program = nullptr;
  DmaDirection direction = DmaDirection::ReadFromDevice;
  void* context = nullptr;
  std::vector<std::vector<ScatterGatherElement>> stages;
  // Index of the stage last handed to the driver, or of the first one before execute.
  std::size_t stage = 0;
  std::size_t transferred = 0;
};

NTSTATUS dmaEnablerCreate(Device* device, const DmaEnablerConfig& config, DmaEnabler** enabler) {
  *enabler = nullptr;
  if (!device || config.maximumLength == 0) return STATUS_INVALID_PARAMETER;
  auto* e = new DmaEnabler;
  e->device = device;
  e->config = config;
  *enabler = e;
  return STATUS_SUCCESS;
}

// The limit is read when a transaction is initialised, so a change does not touch stages already
// cut.
void dmaEnablerSetMaximumScatterGatherElements(DmaEnabler* enabler, std::size_t elements) {
  enabler->maximumElements = elements;
}

std::size_t dmaEnablerMaximumScatterGatherElements(DmaEnabler* enabler) { return enabler->maximumElements; }

namespace {
// The device's bus stops reaching the buffer before its memory goes, so no
// engine still pointed at it writes into memory given back.
void releaseCommonBuffer(DmaEnabler* enabler, CommonBuffer* buffer) {
  if (DmaBus* bus = deviceDmaBus(enabler->device)) bus->unmap(buffer->memory, buffer->length);
  std::free(buffer->memory);
  delete buffer;
}
}  // namespace

// Takes no lock, so the caller must be the enabler's last user. Buffers not yet deleted go too,
// and their pointers end with them.
void dmaEnablerDelete(DmaEnabler* enabler) {
  if (!enabler) return;
  for (CommonBuffer* b : enabler->buffers) releaseCommonBuffer(enabler, b);
  delete enabler;
}

namespace {
constexpr std::size_t kCommonPage = 4096;
std::atomic<bool> failCommonBuffer{false};
}  // namespace

NTSTATUS commonBufferCreate(DmaEnabler* enabler, std::size_t length, CommonBuffer** buffer) {
  *buffer = nullptr;
  if (!enabler || length == 0) return STATUS_INVALID_PARAMETER;
  DmaBus* bus = deviceDmaBus(enabler->device);
  if (!bus) return STATUS_INVALID_DEVICE_STATE;
  if (failCommonBuffer.exchange(false)) return STATUS_INSUFFICIENT_RESOURCES;
  // aligned_alloc wants a multiple of the alignment, so 5000 bytes become 8192. The whole block is
  // zeroed, but only the requested length is mapped and reported.
  const std::size_t rounded = (length + kCommonPage - 1) / kCommonPage * kCommonPage;
  void* memory = std::aligned_alloc(kCommonPage, rounded);
  if (!memory) return STATUS_INSUFFICIENT_RESOURCES;
  std::memset(memory, 0, rounded);
  const unsigned bits = enabler->config.profile == DmaProfile::ScatterGather32 ? 32 : 64;
  std::vector<DmaRun> runs;
  // Several runs are accepted if each starts where the one before ends: 0x3000 bytes at 0x8000
  // must be followed by a run at 0xB000.
  bool one_range = bus->map(memory, length, bits, &runs) && !runs.empty();
  for (std::size_t i = 1; one_range && i < runs.size(); ++i)
    one_range = runs[i].busAddress == runs[i - 1].busAddress + runs[i - 1].length;
  // The device sees the buffer as one range: the bus must give it so.
  if (!one_range || (bits == 32 && runs[0].busAddress + length > (std::uint64_t{1} << 32))) {
    std::free(memory);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  auto* b = new CommonBuffer;
  b->enabler = enabler;
  b->memory = memory;
  b->length = length;
  b->busAddress = runs[0].busAddress;
  {
    std::lock_guard lock(enabler->mutex);
    enabler->buffers.push_back(b);
  }
  *buffer = b;
  return STATUS_SUCCESS;
}

void* commonBufferVirtualAddress(const CommonBuffer* buffer) { return buffer->memory; }
std::uint64_t commonBufferBusAddress(const CommonBuffer* buffer) { return buffer->busAddress; }
std::size_t commonBufferLength(const CommonBuffer* buffer) { return buffer->length; }

void commonBufferDelete(CommonBuffer* buffer) {
  if (!buffer) return;
  DmaEnabler* enabler = buffer->enabler;
  {
    std::lock_guard lock(enabler->mutex);
    auto& list = enabler->buffers;
    // Unlisted before it is released, so deleting the enabler later cannot free it a second time.
    // The bus is called after the mutex is dropped.
    list.erase(std::remove(list.begin(), list.end(), buffer), list.end());
  }
  releaseCommonBuffer(enabler, buffer);
}

// One flag serves all enablers. The next creation that passes its parameter and bus checks uses it
// up and fails with STATUS_INSUFFICIENT_RESOURCES; a call refused earlier leaves it set.
void failNextCommonBuffer() { failCommonBuffer = true; }

NTSTATUS dmaTransactionCreate(DmaEnabler* enabler, DmaTransaction** transaction) {
  *transaction = nullptr;
  if (!enabler) return STATUS_INVALID_PARAMETER;
  auto* t = new DmaTransaction;
  t->enabler = enabler;
  *transaction = t;
  return STATUS_SUCCESS;
}

void dmaTransactionDelete(DmaTransaction* transaction) { delete transaction; }

namespace {

// The address the descriptor stands for, used to work out offsets and not to read memory.
std::uint8_t* mdlAddress(const Mdl* mdl) {
  return reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(mdl->startVa) + mdl->byteOffset);
}

// The runs of `length` bytes of the chain from `address`; false when the
// chain is shorter or the bus cannot reach it.
NTSTATUS chainRuns(Device* device, unsigned bits, Mdl* mdl, void* address, std::size_t length,
                   std::vector<DmaRun>* runs) {
  DmaBus* bus = deviceDmaBus(device);
  if (!bus) return STATUS_INVALID_DEVICE_STATE;
  const auto* at = static_cast<const std::uint8_t*>(address);
  // The start must lie in the chain's first descriptor; later ones are not searched for it.
  if (!mdl || at < mdlAddress(mdl) || at >= mdlAddress(mdl) + mdl->byteCount) return STATUS_INVALID_PARAMETER;
  // Only the first descriptor is entered part way. With two of 4096 bytes, a start 1000 bytes in
  // and a length of 5000, the loop takes 3096 bytes and then 1904 from offset 0.
  std::uint64_t skip = static_cast<std::uint64_t>(at - mdlAddress(mdl));
  std::uint64_t left = length;
  for (Mdl* m = mdl; m && left; m = m->next) {
    if (!m->locked) return STATUS_INVALID_DEVICE_STATE;
    const std::uint64_t have = m->byteCount - skip;
    const std::uint64_t take = have < left ? have : left;
    // The device reaches the held pages, not the application's view.
    std::uint8_t* held = lockedPagesAddress(m);
    if (!held || !bus->map(held + skip, take, bits, runs)) return STATUS_INVALID_DEVICE_STATE;
    left -= take;
    skip = 0;
  }
  return left ? STATUS_INVALID_PARAMETER : STATUS_SUCCESS;
}

}  // namespace

NTSTATUS dmaTransactionInitialize(DmaTransaction* transaction, ProgramDma program, DmaDirection direction, Mdl* mdl,
                                  void* virtualAddress, std::size_t length) {
  std::lock_guard lock(transaction->mutex);
  if (transaction->state != DmaTransaction::State::Idle) return STATUS_INVALID_DEVICE_STATE;
  if (!program || length == 0) return STATUS_INVALID_PARAMETER;
  DmaEnabler* enabler = transaction->enabler;
  const unsigned bits = enabler->config.profile == DmaProfile::ScatterGather32 ? 32 : 64;
  std::vector<DmaRun> runs;
  const NTSTATUS mapped = chainRuns(enabler->device, bits, mdl, virtualAddress, length, &runs);
  if (!NT_SUCCESS(mapped)) return mapped;
  // Runs that touch on the bus are one element; an element never crosses
  // a stage's end.
  std::vector<std::vector<ScatterGatherElement>> stages(1);
  std::uint64_t inStage = 0;
  const std::uint64_t maximum = enabler->config.maximumLength;
  // With a maximum of 8192, runs of 4096 bytes at 0x10000 and 8192 at 0x11000 give one element of
  // 8192 at 0x10000, then a second stage with 4096 at 0x12000.
  for (DmaRun run : runs) {
    while (run.length) {
      // A new stage opens only when bytes remain for it, so an exact fit leaves no empty stage at
      // the end.
      if (inStage == maximum) {
        stages.emplace_back();
        inStage = 0;
      }
      std::uint64_t take = maximum - inStage < run.length ? maximum - inStage : run.length;
      // Element lengths are 32 bits wide, so a longer piece is split here, and the merge below
      // refuses a sum that would not fit.
      if (take > 0xFFFFFFFFu) take = 0xFFFFFFFFu;
      auto& stage = stages.back();
      if (!stage.empty() && stage.back().address + stage.back().length == run.busAddress &&
          stage.back().length + take <= 0xFFFFFFFFu)
        stage.back().length += static_cast<std::uint32_t>(take);
      else
        stage.push_back({run.busAddress, static_cast<std::uint32_t>(take)});
      run.busAddress += take;
      run.length -= take;
      inStage += take;
    }
  }
  // Checked before the transaction is changed, so a refusal leaves it idle and it can be
  // initialised again.
  if (enabler->maximumElements) {
    for (const auto& stage : stages)
      if (stage.size() > enabler->maximumElements) return STATUS_DMA_TOO_FRAGMENTED;
  }
  transaction->program = program;
  transaction->direction = direction;
  transaction->stages = std::move(stages);
  transaction->stage = 0;
  transaction->transferred = 0;
  transaction->state = DmaTransaction::State::Initialised;
  return STATUS_SUCCESS;
}

namespace {
// The callback runs without the transaction's mutex, as the framework
// calls it: it may complete the stage from inside.
bool programStage(DmaTransaction* transaction, std::unique_lock<std::mutex>& lock) {
  const auto& stage = transaction->stages[transaction->stage];
  std::uint64_t bytes = 0;
  for (const ScatterGatherElement& e : stage) bytes += e.length;
  // Counted when the stage is handed over, not when the device finishes it.
  transaction->transferred += bytes;
  // The list points into the transaction's own stages, so it is valid only until release clears
  // them.
  const ScatterGatherList list{static_cast<std::uint32_t>(stage.size()), stage.data()};
  const ProgramDma program = transaction->program;
  void* context = transaction->context;
  const DmaDirection direction = transaction->direction;
  Device* device = transaction->enabler->device;
  lock.unlock();
  bool accepted;
  {
    IrqlScope level(Irql::Dispatch);
    accepted = program(transaction, device, context, direction, &list);
  }
  // The mutex is taken again after the callback, so the callback must not delete the transaction.
  lock.lock();
  return accepted;
}
}  // namespace

NTSTATUS dmaTransactionExecute(DmaTransaction* transaction, void* context) {
  std::unique_lock lock(transaction->mutex);
  if (transaction->state != DmaTransaction::State::Initialised) return STATUS_INVALID_DEVICE_STATE;
  transaction->context = context;
  // Set before the callback runs, because a completion from inside it is accepted only in this
  // state. A refused stage leaves the state as it is, and release is then the way back to idle.
  transaction->state = DmaTransaction::State::Executing;
  return programStage(transaction, lock) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

// True means that no further stage follows, not that the transfer succeeded: a call outside
// Executing also returns true, with an error in status.
bool dmaTransactionDmaCompleted(DmaTransaction* transaction, NTSTATUS* status) {
  std::unique_lock lock(transaction->mutex);
  if (transaction->state != DmaTransaction::State::Executing) {
    *status = STATUS_INVALID_DEVICE_STATE;
    return true;
  }
  // With three stages, the first two calls start stages 1 and 2 and return false; the third finds
  // none left and returns true.
  if (transaction->stage + 1 < transaction->stages.size()) {
    ++transaction->stage;
    *status = STATUS_MORE_PROCESSING_REQUIRED;
    // If the driver completes from inside its callback, the next stage's callback runs nested in
    // it.
    programStage(transaction, lock);
    return false;
  }
  transaction->state = DmaTransaction::State::Done;
  *status = STATUS_SUCCESS;
  return true;
}

// The byte count is kept, so it can still be read after release, until the next initialise resets
// it.
NTSTATUS dmaTransactionRelease(DmaTransaction* transaction) {
  std::lock_guard lock(transaction->mutex);
  if (transaction->state == DmaTransaction::State::Idle) return STATUS_INVALID_DEVICE_STATE;
  transaction->state = DmaTransaction::State::Idle;
  transaction->stages.clear();
  transaction->context = nullptr;
  return STATUS_SUCCESS;
}

std::size_t dmaTransactionBytesTransferred(DmaTransaction* transaction) {
  std::lock_guard lock(transaction->mutex);
  return transaction->transferred;
}

Mdl* buildPartialMdl(Mdl* source, std::uint64_t virtualAddress, std::uint64_t length) {
  if (!source || !source->locked || length == 0) return nullptr;
  const auto start = reinterpret_cast<std::uint64_t>(mdlAddress(source));
  // Subtracting instead of adding keeps the check from wrapping. For a source of 0x1000 bytes,
  // offset 0x800 leaves room for 0x800 and a length of 0x900 is refused.
  if (virtualAddress < start || virtualAddress - start > source->byteCount ||
      length > source->byteCount - (virtualAddress - start))
    return nullptr;
  Mdl* partial = allocateMdl(virtualAddress, length);
  if (!partial) return nullptr;
  // Nothing is locked here: the new descriptor takes on the source's locked state and points into
  // its held memory, so the source must stay locked while this one is in use.
  partial->locked = true;
  partial->partial = true;
  partial->process = source->process;
  if (source->heldBase) partial->heldBase = source->heldBase + (virtualAddress - start);
  return partial;
}

}  // namespace kos
