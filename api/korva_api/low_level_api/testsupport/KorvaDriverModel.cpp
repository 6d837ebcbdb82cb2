// The board driver model's request dispatch.
#include "KorvaDriverModel.h"

#include <algorithm>
#include <cstring>

#include "ApiReturnCode.h"

namespace korva_test {
namespace {

// Request codes lie four apart from 0x222004, so 0x222004 is number 0 and 0x22200C is number 2.
// The handlers turn a number back into its code with korvaRequestCode.
constexpr std::uint32_t number(std::uint32_t code) { return (code - 0x222004u) / 4; }
constexpr std::uint32_t kI2cControlRegister = 0x50;

// One open handle on a board. It shares ownership, so the board outlives the driver model while a
// handle is open, and all handles on one board see the same state.
class ModelFile : public plat::IfDeviceFile {
 public:
  explicit ModelFile(std::shared_ptr<KorvaBoardModel> board) : board_(std::move(board)) {}
  plat::DWORD ioControl(plat::DeviceIoRequest& request) override { return board_->ioControl(request); }

 private:
  std::shared_ptr<KorvaBoardModel> board_;
};

}  // namespace

KorvaBoardModel::KorvaBoardModel(std::string instanceId) : instanceId_(std::move(instanceId)) {
  bars_[0].assign(4096, 0);
  bars_[1].assign(4096, 0);
}

// Resizing keeps the bytes that still fit and fills new ones with zero. After a removal, requests
// for that BAR fail at the call level in barAccess.
void KorvaBoardModel::setBarSize(std::uint32_t bar, std::uint32_t bytes) {
  std::lock_guard lock(mutex_);
  if (bytes == 0)
    bars_.erase(bar);
  else
    bars_[bar].resize(bytes, 0);
}

// Reads the backing bytes directly, past the flash registers and the windowed RAM that barAccess
// would consult. A BAR that does not exist throws std::out_of_range; the caller keeps offset + 4
// within the BAR.
std::uint32_t KorvaBoardModel::reg(std::uint32_t bar, std::uint32_t offset) const {
  std::lock_guard lock(mutex_);
  std::uint32_t v = 0;
  std::memcpy(&v, bars_.at(bar).data() + offset, 4);
  return v;
}

// Stores straight into the BAR, so refused writes and the clock-source selection of barAccess do
// not apply. The preconditions are those of reg.
void KorvaBoardModel::setReg(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) {
  std::lock_guard lock(mutex_);
  std::memcpy(bars_.at(bar).data() + offset, &value, 4);
}

std::shared_ptr<AvalonFlashModel> KorvaBoardModel::attachAvalonFlash() {
  std::lock_guard lock(mutex_);
  // A second call hands back the same flash, with its content and operation log kept.
  if (!flash_) flash_ = std::make_shared<AvalonFlashModel>();
  return flash_;
}

std::uint32_t KorvaBoardModel::i2cClockSource() const {
  std::lock_guard lock(mutex_);
  return i2cClock_;
}

void KorvaBoardModel::failCall(std::uint32_t code, bool fail) {
  std::lock_guard lock(mutex_);
  failCalls_[code] = fail;
}

// Replaces any count still pending for the code. ioControl uses up one per failed call, and a
// count of 0 ends the injection.
void KorvaBoardModel::failNextCalls(std::uint32_t code, int count) {
  std::lock_guard lock(mutex_);
  failNext_[code] = count;
}

void KorvaBoardModel::answerWith(std::uint32_t code, std::int32_t result) {
  std::lock_guard lock(mutex_);
  answers_[code] = result;
}

// Clears only the injected failures, answers and refused writes. Registers, the windowed RAM,
// queued I2C bytes, the request log and the flash with its own settings stay as they are.
void KorvaBoardModel::clearInjections() {
  std::lock_guard lock(mutex_);
  failCalls_.clear();
  failNext_.clear();
  answers_.clear();
  refusedWrites_.clear();
}

void KorvaBoardModel::emulateWindowedRam(std::uint32_t baseRegister, std::uint32_t window, std::uint32_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Setting up a window again replaces the earlier one and drops all words stored in it.
  ram_ = WindowedRam{true, baseRegister, window, bytes, {}};
}

void KorvaBoardModel::refuseRegisterWrite(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) {
  std::lock_guard lock(mutex_);
  refusedWrites_.push_back({bar, offset, value});
}

void KorvaBoardModel::setPciLocation(std::uint32_t busHigh, std::uint32_t busLow, std::uint32_t device,
                                     std::uint32_t function) {
  std::lock_guard lock(mutex_);
  pci_[0] = busHigh;
  pci_[1] = busLow;
  pci_[2] = device;
  pci_[3] = function;
}

// Any length is accepted here; a text over 23 characters makes the version requests answer
// ApiIoctlError.
void KorvaBoardModel::setVersionText(std::string text) {
  std::lock_guard lock(mutex_);
  version_ = std::move(text);
}

void KorvaBoardModel::queueI2cReadBytes(std::initializer_list<std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  // Bytes queue up behind those not yet read, and each I2C read request takes one from the front.
  i2cRead_.insert(i2cRead_.end(), bytes.begin(), bytes.end());
}

std::vector<I2cEvent> KorvaBoardModel::i2cLog() const {
  // The log is copied under the lock, so the caller can walk it while other threads go on sending
  // requests.
  std::lock_guard lock(mutex_);
  return i2cLog_;
}

std::vector<CanTxFrame> KorvaBoardModel::sentCanFrames() const {
  std::lock_guard lock(mutex_);
  return canFrames_;
}

void KorvaBoardModel::setCanFdOutput(bool present) {
  std::lock_guard lock(mutex_);
  canFdOutput_ = present;
}

void KorvaBoardModel::setBoardMemory(std::uint32_t size, std::uint32_t free) {
  std::lock_guard lock(mutex_);
  boardMemSize_ = size;
  boardMemFree_ = free;
}

std::vector<RecordedRequest> KorvaBoardModel::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void KorvaBoardModel::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

int KorvaBoardModel::resetCount() const {
  std::lock_guard lock(mutex_);
  return resets_;
}

int KorvaBoardModel::openCount() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

void KorvaBoardModel::noteOpen() {
  std::lock_guard lock(mutex_);
  ++opens_;
}

// Plays the hardware side of a ring. written and consumed only count up between initialisations,
// and their difference is the number of unread scans.
std::int32_t KorvaBoardModel::produceScans(std::uint32_t buffer, std::uint32_t scans) {
  std::lock_guard lock(mutex_);
  if (buffer > 1) return ApiDmaChannelUnavailable;
  SyncRing& ring = sync_[buffer];
  if (!ring.running) return ApiFixmeError;
  std::uint64_t capacity = std::uint64_t(ring.blockSize) * ring.blockCount;
  // Either all scans fit or none is written. With a capacity of 8, written 10 and consumed 5,
  // three more scans fit; four would make 9, so the ring is marked overflowed and its memory stays
  // untouched.
  if (ring.written - ring.consumed + scans > capacity) {
    ring.overflow = true;
    return ApiOverwrite;
  }
  // The address came from the caller's INIT request and is used as a pointer in this process, so
  // that memory must stay valid for as long as scans are produced.
  auto* base = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(ring.address));
  for (std::uint32_t s = 0; s < scans; ++s, ++ring.written) {
    // Scan 10 in a ring of 8 goes to slot 2 and is filled with the byte 0x0A, so a test can tell
    // from the data which scan it reads, modulo 256.
    std::uint64_t slot = ring.written % capacity;
    std::memset(base + slot * ring.scanSize, static_cast<int>(ring.written & 0xFF), ring.scanSize);
  }
  return ApiSuccess;
}

// The counterpart of produceScans for the asynchronous engines, counted in frames. An engine runs
// only after CONFIGURE_MEMORY, which demands at least two frames, so the modulo below never
// divides by zero.
std::int32_t KorvaBoardModel::produceFrames(std::uint32_t channel, std::uint32_t frames) {
  std::lock_guard lock(mutex_);
  if (channel > 1) return ApiDmaChannelUnavailable;
  AsyncEngine& e = async_[channel];
  if (!e.running) return ApiUARTNotRunning;
  if (e.written - e.consumed + frames > e.frameCount) {
    e.overflow = true;
    return ApiOverwrite;
  }
  auto* base = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(e.address));
  for (std::uint32_t f = 0; f < frames; ++f, ++e.written)
    std::memset(base + (e.written % e.frameCount) * e.frameBytes, static_cast<int>(e.written & 0xFF), e.frameBytes);
  return ApiSuccess;
}

plat::DWORD KorvaBoardModel::ioControl(plat::DeviceIoRequest& request) {
  // Held for the whole request. The mutex is not recursive, so dispatch and the handlers below it
  // run with the lock taken and must not call the public methods that lock it again.
  std::lock_guard lock(mutex_);
  RecordedRequest recorded;
  recorded.code = request.code;
  recorded.inputLength = request.inputLength;
  recorded.outputLength = request.outputLength;
  recorded.processId = request.processId;
  // An input shorter than a record is logged with its lengths but with the record left at its
  // default, as there are not enough bytes to copy.
  if (request.inputLength >= kKorvaRecordSize)
    std::memcpy(recorded.input.bytes.data(), request.input, kKorvaRecordSize);
  // Logged ahead of every check, so requests() also shows calls that are rejected or made to fail.
  requests_.push_back(recorded);

  // Both buffers must be exactly one record.
  if (request.inputLength != kKorvaRecordSize || request.outputLength != kKorvaRecordSize)
    return plat::ERROR_INVALID_PARAMETER;
  const KorvaRequestInfo* info = korvaRequestInfo(request.code);
  if (!info || !info->served) return plat::ERROR_INVALID_FUNCTION;  // "ioctl: invalid command"
  // Standing failures are tested first, so they do not use up the count set by failNextCalls. Both
  // kinds return before the output buffer is written.
  if (auto it = failCalls_.find(request.code); it != failCalls_.end() && it->second) return plat::ERROR_GEN_FAILURE;
  if (auto it = failNext_.find(request.code); it != failNext_.end() && it->second > 0) {
    --it->second;
    return plat::ERROR_GEN_FAILURE;
  }

  KorvaRequestRecord r;
  std::memcpy(r.bytes.data(), request.input, kKorvaRecordSize);
  // A tag of 0 in the request table means the record's tag is not checked. On a mismatch the
  // reason is returned in the record as well as through the failed call.
  if (info->tag != 0 && r.tag() != static_cast<std::uint32_t>(info->tag)) {
    r.setResult(ApiInvalidIoctlDataType);
    std::memcpy(request.output, r.bytes.data(), kKorvaRecordSize);
    return plat::ERROR_INVALID_PARAMETER;
  }
  plat::DWORD status;
  // An injected answer skips dispatch: the board's state does not change, the call succeeds, and
  // apart from the result the record goes back as it came in.
  if (auto it = answers_.find(request.code); it != answers_.end()) {
    r.setResult(it->second);
    status = plat::ERROR_SUCCESS;
  } else {
    status = dispatch(number(request.code), r, request.processId);
  }
  // The record is copied back even when dispatch fails the call, so the caller can still read the
  // detailed result; information is 0 in that case.
  std::memcpy(request.output, r.bytes.data(), kKorvaRecordSize);
  request.information = status == plat::ERROR_SUCCESS ? kKorvaRecordSize : 0;
  return status;
}

// Serves BAR_SET and BAR_GET: the BAR is at byte 8 of the record, the offset at 12 and the value
// at 16. Refused writes are matched first, so they can also block writes to the flash registers,
// the windowed RAM and the clock-source selection.
std::int32_t KorvaBoardModel::barAccess(KorvaRequestRecord& r, bool write, bool& failCall) {
  std::uint32_t bar = r.u32(8), offset = r.u32(12);
  if (write)
    for (const RefusedWrite& refused : refusedWrites_)
      if (refused.bar == bar && refused.offset == offset && refused.value == r.u32(16)) return ApiFailed;
  // Must come before the BAR lookup, because register space 3 normally has no entry in bars_ and
  // would otherwise fail as a missing BAR.
  if (flash_ && AvalonFlashModel::isRegister(bar, offset)) {
    if (write)
      flash_->writeControl(r.u32(16));
    else
      r.setU32(16, offset == AvalonFlashModel::kStatusRegister ? flash_->readStatus() : 0);
    return ApiSuccess;
  }
  auto it = bars_.find(bar);
  if (it == bars_.end()) {
    failCall = true;  // no such BAR: the call fails
    return ApiInvalidRegister;
  }
  if (offset % 4 != 0) return ApiUnalignedBARAccess;
  std::vector<std::uint8_t>& space = it->second;
  // The size is tested first because size() - 4 would wrap for a tiny BAR. In a 4096-byte BAR the
  // last valid offset is 4092.
  if (space.size() < 4 || offset > space.size() - 4) return ApiInvalidRegister;  // beyond the BAR
  if (ram_.present && bar == 0 && offset >= ram_.window && offset - ram_.window < ram_.bytes) {
    std::uint32_t base;
    std::memcpy(&base, space.data() + ram_.baseRegister, 4);
    // With window 0x800 and a base register holding 0x10000, offset 0x808 reaches RAM address
    // 0x10008. The 64-bit sum keeps a high base from wrapping onto low addresses. Words are stored
    // sparsely, and one never written reads as 0.
    const std::uint64_t at = std::uint64_t{base} + (offset - ram_.window);
    if (write)
      ram_.words[at] = r.u32(16);
    else
      r.setU32(16, ram_.words.count(at) ? ram_.words[at] : 0);
    return ApiSuccess;
  }
  if (!write) {
    std::uint32_t v;
    std::memcpy(&v, space.data() + offset, 4);
    r.setU32(16, v);
    return ApiSuccess;
  }
  std::uint32_t value = r.u32(16);
  if (bar == 1 && offset == kI2cControlRegister && (value & 0x0FFF0000u)) {
    // A clock-source selection, not a register write.
    std::uint32_t bits = value & 0x0FFF0000u;
    // The lowest set bit of 16..27 gives a source number counted from 1: 0x00040000 is bit 18,
    // hence source 3. The test above guarantees a set bit, which __builtin_ctz requires. The
    // register itself keeps its old value.
    i2cClock_ = static_cast<std::uint32_t>(__builtin_ctz(bits)) - 16 + 1;
    return ApiSuccess;
  }
  std::memcpy(space.data() + offset, &value, 4);
  return ApiSuccess;
}

// The record carries the caller's buffer pointer at byte 8, the flash address at 16 and the length
// at 20. Problems are reported in the record's result while the call itself succeeds.
std::int32_t KorvaBoardModel::flashRequest(std::uint32_t code, KorvaRequestRecord& r) {
  if (!flash_) return ApiUnsupportedFunction;  // a board without firmware flash
  auto* buffer = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(r.u64(8)));
  const std::uint32_t address = r.u32(16), length = r.u32(20);
  if (buffer == nullptr) return ApiNullParam;
  const bool done = code == KORVA_AVALON_WRITE_FIRMWARE_FLASH ? flash_->program(address, buffer, length)
                                                              : flash_->read(address, buffer, length);
  return done ? ApiSuccess : ApiInvalidValue;
}

// Serves the two synchronous rings. A ring moves from INIT through ALLOC to START, and each step
// is refused until the one before it has been done.
std::int32_t KorvaBoardModel::syncRequest(std::uint32_t n, KorvaRequestRecord& r, std::uint32_t processId) {
  // These three requests carry the ring's layout from byte 8 on, which pushes the ring index to
  // byte 28; the others have it at byte 8.
  std::uint32_t buffer = (n == number(KORVA_SYNC_DMA_BUFFER_INIT) || n == number(KORVA_SYNC_DMA_BUFFER_GET_EDITABLE) ||
                          n == number(KORVA_SYNC_DMA_BUFFER_GET_LIVE))
                             ? r.u32(28)
                             : r.u32(8);
  if (buffer > 1) return ApiDmaChannelUnavailable;
  SyncRing& ring = sync_[buffer];
  // Owner 0 means unclaimed and lets every process in. INIT claims the ring, and closing it does
  // not give the claim up.
  if (ring.ownerProcess && ring.ownerProcess != processId) return ApiNotOwner;
  const std::uint64_t used = ring.written - ring.consumed;
  const std::uint64_t capacity = std::uint64_t(ring.blockSize) * ring.blockCount;
  auto code = korvaRequestCode(n);
  if (code == KORVA_SYNC_DMA_BUFFER_INIT) {
    if (ring.running) return ApiDmaInProgress;
    std::uint64_t address = r.u64(8);
    if (address == 0) return ApiAddressConversionError;
    // Starting from a fresh ring resets the counters, the overflow and the allocation, so ALLOC
    // has to follow again before START.
    ring = SyncRing{};
    ring.address = address;
    ring.scanSize = r.u32(16);
    ring.blockSize = r.u32(20);
    ring.blockCount = r.u32(24);
    ring.initialised = true;
    ring.ownerProcess = processId;
    return ApiSuccess;
  }
  if (code == KORVA_SYNC_DMA_BUFFER_GET_EDITABLE || code == KORVA_SYNC_DMA_BUFFER_GET_LIVE) {
    if (code == KORVA_SYNC_DMA_BUFFER_GET_LIVE && !ring.running) return ApiFailed;
    r.setU64(8, ring.address);
    r.setU32(16, ring.scanSize);
    r.setU32(20, ring.blockSize);
    r.setU32(24, ring.blockCount);
    return ApiSuccess;
  }
  if (code == KORVA_SYNC_DMA_ALLOC) {
    if (!ring.initialised) return ApiDmaCommandInvalid;
    ring.allocated = true;
    return ApiSuccess;
  }
  if (code == KORVA_SYNC_DMA_START) {
    if (!ring.allocated) return ApiDmaCommandInvalid;
    ring.running = true;
    return ApiSuccess;
  }
  // Closing leaves the layout, the counters and the overflow in place. The ring can be allocated
  // and started again without a new INIT and goes on from the same position.
  if (code == KORVA_SYNC_DMA_PARTIAL_CLOSE || code == KORVA_SYNC_FINISH_ACQ_STOP) {
    ring.running = false;
    ring.allocated = false;
    return ApiSuccess;
  }
  // Only the flag is cleared; the counters do not move, so the scans unread at the overflow are
  // available again.
  if (code == KORVA_SYNC_DMA_CLEAR_OVERFLOW) {
    ring.overflow = false;
    return ApiSuccess;
  }
  if (code == KORVA_SYNC_DMA_INJECT_HW_OVERFLOW) {
    ring.overflow = true;
    return ApiSuccess;
  }
  if (code == KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES || code == KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES) {
    if (ring.overflow) return ApiOverwrite;
    // The model does not block: a wait answers what is there.
    if (code == KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES && !ring.running) return ApiFixmeError;
    r.setU32(12, static_cast<std::uint32_t>(used));
    r.setU32(16, 0);
    return ApiSuccess;
  }
  if (code == KORVA_SYNC_BUFFER_SET_FREE_SAMPLES) {
    std::uint32_t count = r.u32(12);
    // Keeps consumed from passing written; otherwise the unsigned difference in used would wrap to
    // a huge count.
    if (count > used) return ApiInvalidFreePos;
    ring.consumed += count;
    return ApiSuccess;
  }
  if (code == KORVA_SYNC_BUFFER_GET_CUR_START_POS) {
    // An overrun ring has no oldest unread scan until its error is cleared.
    if (ring.overflow) return ApiOverwrite;
    // A ring without a layout has capacity 0, so the modulo is skipped. With address 0x1000,
    // 16-byte scans, capacity 8 and 10 scans consumed, the oldest unread scan is in slot 2 at
    // 0x1020.
    std::uint64_t position = capacity ? ring.address + (ring.consumed % capacity) * ring.scanSize : ring.address;
    r.setU64(12, position);
    return ApiSuccess;
  }
  if (code == KORVA_SYNC_BUFFER_GET_FREE_MEM) {
    if (ring.overflow) return ApiOverwrite;
    // Free space is counted in scans: a capacity of 8 with 3 unread leaves 5. The min keeps the
    // subtraction from going below zero.
    r.setU32(12, static_cast<std::uint32_t>(capacity - std::min(used, capacity)));
    r.setU32(16, 0);
    return ApiSuccess;
  }
  if (code == KORVA_SYNC_BUFFER_WAIT_FREE_MEM) {
    r.setU32(12, 0);
    r.setU32(16, 0);
    return ApiSuccess;
  }
  if (code == KORVA_SYNC_BUFFER_COMMIT_SAMPLES) return ApiSuccess;
  if (code == KORVA_SYNC_DMA_COMPLETED_TEST) return ApiFixmeError;
  if (code == KORVA_SYNC_BUFFER_GET_BOARD_MEM_FREE || code == KORVA_SYNC_BUFFER_GET_BOARD_MEM_SIZE) {
    r.setU32(12, code == KORVA_SYNC_BUFFER_GET_BOARD_MEM_FREE ? boardMemFree_ : boardMemSize_);
    r.setU32(16, 0);
    return ApiSuccess;
  }
  return ApiUnsupportedFunction;
}

// Serves the two asynchronous engines and the four CAN channels. Most errors go into the record's
// result; failCall is set only where the device-control call itself must fail.
std::int32_t KorvaBoardModel::asyncRequest(std::uint32_t n, KorvaRequestRecord& r, std::uint32_t processId,
                                           bool& failCall) {
  auto code = korvaRequestCode(n);
  std::uint32_t channel;
  // The engine index follows the request's other parameters, so its offset depends on the request.
  // A new request needs its place here, or byte 8 is taken as the index.
  if (code == KORVA_ASYNC_CONFIGURE_MEMORY || code == KORVA_ASYNC_GET_MEMORY_CONFIGURATION)
    channel = r.u32(24);
  else if (code == KORVA_ASYNC_CONSUME_FRAMES || code == KORVA_ASYNC_SET_BACKEND_CAN ||
           code == KORVA_ASYNC_CAN_START_CHANNEL || code == KORVA_ASYNC_CAN_STOP_CHANNEL)
    channel = r.u32(12);
  else if (code == KORVA_ASYNC_CAN_MCP2515_READ_REGISTER)
    channel = r.u32(16);
  else if (code == KORVA_ASYNC_CAN_MCP2515_WRITE_REGISTER)
    channel = r.u32(20);
  else
    channel = r.u32(8);
  if (channel > 1) return ApiDmaChannelUnavailable;
  AsyncEngine& e = async_[channel];

  if (code == KORVA_ASYNC_CONFIGURE_MEMORY) {
    if (e.ownerProcess && e.ownerProcess != processId) return ApiNotOwner;
    // A running engine keeps its memory; it has to be stopped before it can be configured again,
    // even by its owner.
    if (e.running) return ApiFailed;
    std::uint64_t address = r.u64(8);
    std::uint32_t frameBytes = r.u32(16), frames = r.u32(20);
    if (address == 0 || frameBytes == 0 || frames < 2) return ApiMemoryError;
    e.address = address;
    e.frameBytes = frameBytes;
    e.frameCount = frames;
    e.configured = true;
    // Positions restart at the first frame. Unlike the synchronous INIT, this does not replace the
    // whole engine, so the chosen CAN or UART backend is kept.
    e.written = e.consumed = 0;
    e.overflow = false;
    e.ownerProcess = processId;
    return ApiSuccess;
  }
  if (code == KORVA_ASYNC_GET_MEMORY_CONFIGURATION) {
    r.setU64(8, e.address);
    r.setU32(16, e.frameBytes);
    r.setU32(20, e.frameCount);
    return ApiSuccess;
  }
  // Requests that read or consume frames are tied to the process that configured the memory; an
  // engine without an owner admits any process.
  bool ownerOnly = code == KORVA_ASYNC_WAIT_FRAMES || code == KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF ||
                   code == KORVA_ASYNC_POLL_FRAMES || code == KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF ||
                   code == KORVA_ASYNC_CONSUME_FRAMES;
  if (ownerOnly && e.ownerProcess && e.ownerProcess != processId) return ApiNotOwner;
  if (code == KORVA_ASYNC_DMA_START) {
    if (!e.configured) return ApiAsyncFunctionInvalid;
    e.running = true;
    return ApiSuccess;
  }
  if (code == KORVA_ASYNC_DMA_STOP) {
    e.running = false;
    return ApiSuccess;
  }
  // The waiting and polling forms are answered alike and at once, possibly with a count of 0, as
  // the model does not block.
  if (ownerOnly && code != KORVA_ASYNC_CONSUME_FRAMES) {
    if (!e.running) return ApiUARTNotRunning;
    if (e.overflow) return ApiOverwrite;
    std::uint32_t first = static_cast<std::uint32_t>(e.consumed % e.frameCount);
    std::uint32_t count = static_cast<std::uint32_t>(e.written - e.consumed);
    bool noWrap = code == KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF || code == KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF;
    // With 8 frames, written 11 and consumed 6, the first unread frame is 6 and 5 are waiting. The
    // no-wrap forms report only the 2 up to the end of the ring; once those are consumed, the next
    // answer starts at frame 0 with the other 3.
    if (noWrap) count = std::min(count, e.frameCount - first);
    r.setU64(12, e.address + std::uint64_t(first) * e.frameBytes);
    r.setU32(20, first);
    r.setU32(24, count);
    return ApiSuccess;
  }
  if (code == KORVA_ASYNC_CONSUME_FRAMES) {
    std::uint32_t frames = r.u32(8);
    // Consuming more than is waiting is refused whole, which keeps consumed from passing written.
    if (frames > e.written - e.consumed) return ApiConsumeSamples;
    e.consumed += frames;
    return ApiSuccess;
  }
  if (code == KORVA_ASYNC_SET_BACKEND_CAN) {
    e.canChannels = r.u32(8);
    // The last backend request wins: choosing CAN makes UART_START fail until the UART backend is
    // selected again.
    e.uart = false;
    return ApiSuccess;
  }
  if (code == KORVA_ASYNC_SET_BACKEND_UART) {
    e.uart = true;
    return ApiSuccess;
  }
  if (code == KORVA_ASYNC_UART_START) return e.uart ? ApiSuccess : ApiAsyncFunctionInvalid;
  if (code == KORVA_ASYNC_CAN_MCP2515_READ_REGISTER || code == KORVA_ASYNC_CAN_MCP2515_WRITE_REGISTER) {
    std::uint32_t canChannel = r.u32(8), address = r.u32(12);
    // Values beyond a byte fail the call itself, while CAN channels 4 to 255 only yield an error
    // result. Channel 300 gives ERROR_INVALID_PARAMETER; channel 5 gives a successful call with
    // ApiCANBadChannel. The address limit also keeps the index inside the 256-byte register array.
    if (canChannel >= 256 || address >= 256) {
      failCall = true;
      return canChannel >= 256 ? ApiCANBadChannel : ApiCANBadMCP2515Address;
    }
    if (canChannel > 3) return ApiCANBadChannel;
    if (code == KORVA_ASYNC_CAN_MCP2515_READ_REGISTER)
      r.setU32(8, can_[canChannel].mcp2515[address]);
    else
      can_[canChannel].mcp2515[address] = static_cast<std::uint8_t>(r.u32(16));
    return ApiSuccess;
  }
  if (code == KORVA_ASYNC_CAN_CONFIGURE_CHANNEL || code == KORVA_ASYNC_CAN_GET_CHANNEL_CONFIGURATION) {
    std::uint8_t canChannel = r.u8(12);
    if (canChannel > 3) return ApiCANBadChannel;
    // CAN channels are indexed on their own, not per engine, so both engines see the same four
    // configurations.
    CanChannel& c = can_[canChannel];
    if (code == KORVA_ASYNC_CAN_GET_CHANNEL_CONFIGURATION) {
      for (int i = 0; i < 3; ++i) r.setU8(13 + i, c.cnf[i]);
      // The flags are stored as received but reported as 0 or 1: a stored 5 reads back as 1.
      r.setU8(16, c.flag1 ? 1 : 0);
      r.setU8(17, c.flag2 ? 1 : 0);
      r.setU8(18, c.mode);
      return ApiSuccess;
    }
    // Checked before anything is stored, so a refused request leaves the old configuration whole.
    if (r.u8(18) > 2) return ApiCANBadCounter;
    for (int i = 0; i < 3; ++i) c.cnf[i] = r.u8(13 + i);
    c.flag1 = r.u8(16);
    c.flag2 = r.u8(17);
    c.mode = r.u8(18);
    return ApiSuccess;
  }
  if (code == KORVA_ASYNC_CAN_SEND_FRAME) {
    // A record that does not unpack is answered with ApiCANBadDLC and does not appear in
    // sentCanFrames().
    auto frame = unpackCanSendRecord(r);
    if (!frame) return ApiCANBadDLC;
    canFrames_.push_back(*frame);
    return ApiSuccess;
  }
  if (code == KORVA_ASYNC_CAN_START_CHANNEL || code == KORVA_ASYNC_CAN_STOP_CHANNEL) {
    std::uint32_t canChannel = r.u32(8);
    if (canChannel > 3) return ApiCANBadChannel;
    can_[canChannel].running = code == KORVA_ASYNC_CAN_START_CHANNEL;
    return ApiSuccess;
  }
  return ApiUnsupportedFunction;
}

// Runs the request and reports on two levels: result goes into the record, and failCall decides
// whether the call itself fails. A handler can therefore report an error while the call succeeds.
plat::DWORD KorvaBoardModel::dispatch(std::uint32_t n, KorvaRequestRecord& r, std::uint32_t processId) {
  auto code = korvaRequestCode(n);
  std::int32_t result = ApiSuccess;
  bool failCall = false;
  switch (code) {
    case KORVA_SAY_HELLO:
      ++hellos_;
      break;
    case KORVA_I2C_SET_CLOCKSOURCE:
      i2cClock_ = r.u32(8);
      r.setU32(12, 0);
      break;
    case KORVA_I2C_WRITEBYTE_STARTNOSTOP:
    case KORVA_I2C_WRITEBYTE_NOSTARTNOSTOP:
    case KORVA_I2C_WRITEBYTE_NOSTARTSTOP:
      // Writes and reads share one log, so tests see the order of the whole I2C transfer. Only the
      // low byte of the word is kept.
      i2cLog_.push_back({code, static_cast<std::uint8_t>(r.u32(8))});
      r.setU32(12, 0);
      break;
    case KORVA_I2C_READBYTE_NOSTARTNOSTOP:
    case KORVA_I2C_READBYTE_NOSTARTSTOP: {
      // An empty queue reads as 0xFF instead of failing, and that byte is logged like a queued
      // one.
      std::uint8_t byte = 0xFF;
      if (!i2cRead_.empty()) {
        byte = i2cRead_.front();
        i2cRead_.pop_front();
      }
      i2cLog_.push_back({code, byte});
      r.setU32(8, byte);
      break;
    }
    case KORVA_I2C_SET_HANGCHECK_TIMEOUT:
      result = ApiFixmeError;
      break;
    case KORVA_BAR_SET:
      result = barAccess(r, true, failCall);
      break;
    case KORVA_BAR_GET:
      result = barAccess(r, false, failCall);
      break;
    case KORVA_PCI_BOARD_RESET:
      ++resets_;
      break;
    case KORVA_GET_VERSION_INFO_API_VERSION:
    case KORVA_GET_VERSION_INFO_DESCRIPTION:
    case KORVA_GET_VERSION_INFO_HG_REV:
    case KORVA_GET_VERSION_INFO_HG_HASH_SHORT:
    case KORVA_GET_VERSION_INFO_DKMS_VERSION:
      // The text field has 24 bytes, and 23 characters leave room for the terminating zero.
      if (version_.size() > 23) {
        result = ApiIoctlError;
        break;
      }
      // Clearing the whole field first supplies the terminator and removes input bytes that a
      // shorter text would leave behind.
      std::memset(r.bytes.data() + 8, 0, 24);
      std::memcpy(r.bytes.data() + 8, version_.data(), version_.size());
      break;
    case KORVA_GET_PCI_LOCATION:
      for (int i = 0; i < 4; ++i) r.setU32(8 + 4 * i, pci_[i]);
      break;
    case KORVA_INSERT_LOG_MARKER:
    case KORVA_SYNC_INJECT_THRESHOLD_IRQ:
      break;
    case KORVA_OS_TEST_UDELAY:
    case KORVA_OS_TEST_SPINLOCK_LOCK_UNLOCK:
    case KORVA_OS_TEST_MUTEX_LOCK_UNLOCK:
    case KORVA_OS_TEST_WAIT_FOR_TIMER:
    case KORVA_OS_TEST_USER_MEMORY_ACCESS:
    case KORVA_OS_TEST_CRASH:
      // Built without driver self-tests.
      result = ApiUnsupportedFunction;
      failCall = true;
      break;
    case KORVA_AVALON_WRITE_FIRMWARE_FLASH:
    case KORVA_AVALON_READ_FIRMWARE_FLASH:
      result = flashRequest(code, r);
      break;
    case KORVA_ASYNC_CONFIGURE_TX_MEMORY:
    case KORVA_ASYNC_GET_TX_MEMORY_CONFIGURATION:
    case KORVA_ASYNC_CAN_TX_START:
    case KORVA_ASYNC_CAN_TX_STOP:
    case KORVA_ASYNC_CAN_TX_GET_FRAMES_BUFF_AVAIL:
    case KORVA_ASYNC_CAN_TX_COMMIT_FRAMES:
    case KORVA_ASYNC_CAN_TX_GET_WRITE_PTR:
      // The model carries no CAN FD transmit rings.
      result = ApiUnsupportedFunction;
      break;
    case KORVA_AVALON_SET_RAM_PARTITION:
      ramPartition_[0] = r.u32(8);
      ramPartition_[1] = r.u32(12);
      ramPartition_[2] = r.u32(16);
      break;
    case KORVA_ASYNC_SET_POLL_TIME_MS:
      if (r.u32(8) > 1) result = ApiDmaChannelUnavailable;
      break;
    default:
      // Relies on the asynchronous requests being numbered in one run; those with a case of their
      // own above never get here. Everything else goes to syncRequest, which answers
      // ApiUnsupportedFunction for a code it does not know, but only after its checks of ring
      // index and owner.
      if (n >= number(KORVA_ASYNC_CONFIGURE_MEMORY) && n <= number(KORVA_ASYNC_UART_START))
        result = asyncRequest(n, r, processId, failCall);
      else
        result = syncRequest(n, r, processId);
      break;
  }
  r.setResult(result);
  return failCall ? plat::ERROR_INVALID_PARAMETER : plat::ERROR_SUCCESS;
}

std::shared_ptr<KorvaDriverModel> KorvaDriverModel::install() {
  auto model = std::make_shared<KorvaDriverModel>();
  plat::registerDeviceDriver("korva", model);
  return model;
}

// Drops only the registration. Boards and open files that are still held elsewhere stay alive
// through their shared pointers.
void KorvaDriverModel::uninstall() { plat::registerDeviceDriver("korva", nullptr); }

std::shared_ptr<KorvaBoardModel> KorvaDriverModel::addBoard(const std::string& instanceId) {
  std::lock_guard lock(mutex_);
  auto& board = boards_[instanceId];
  // Adding an id twice returns the existing board with its state, not a fresh one.
  if (!board) board = std::make_shared<KorvaBoardModel>(instanceId);
  return board;
}

std::shared_ptr<KorvaBoardModel> KorvaDriverModel::board(const std::string& instanceId) const {
  std::lock_guard lock(mutex_);
  auto it = boards_.find(instanceId);
  return it == boards_.end() ? nullptr : it->second;
}

void KorvaDriverModel::failOpen(const std::string& instanceId, plat::DWORD error) {
  std::lock_guard lock(mutex_);
  // The failure applies to every later open of the device, whether or not a board was added for
  // it; a new call for the same id replaces the error.
  openFailures_[instanceId] = error;
}

std::shared_ptr<plat::IfDeviceFile> KorvaDriverModel::open(const plat::DeviceInterfaceInfo& device,
                                                           plat::DWORD /*processId*/, plat::DWORD* error) {
  std::shared_ptr<KorvaBoardModel> board;
  {
    // The lock covers only the lookups and is released before noteOpen takes the board's own
    // mutex, so the two are not held together here.
    std::lock_guard lock(mutex_);
    if (auto it = openFailures_.find(device.instanceId); it != openFailures_.end()) {
      *error = it->second;
      return nullptr;
    }
    auto it = boards_.find(device.instanceId);
    if (it != boards_.end()) board = it->second;
  }
  if (!board) {
    *error = plat::ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  // Reached only when the open succeeds, so openCount() leaves out refused opens and unknown
  // devices.
  board->noteOpen();
  return std::make_shared<ModelFile>(board);
}

}  // namespace korva_test
