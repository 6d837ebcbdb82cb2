// Bus-master DMA of the kernel services: a device's DMA enabler (its
// addressing profile, maximum transfer length and scatter/gather element
// limit), DMA transactions over memory descriptor lists, and partial
// descriptor lists over a locked buffer. The bus side (the device host, a
// test) says how the device's bus reaches host memory: the bus address
// runs of a locked range.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kos/device.h"
#include "kos/memory.h"
#include "kos/status.h"

namespace kos {

// The region needs more scatter/gather elements than the enabler allows.
inline constexpr NTSTATUS STATUS_DMA_TOO_FRAGMENTED = static_cast<NTSTATUS>(0xC020020A);
// The transaction has another stage: the program-DMA callback runs again.
inline constexpr NTSTATUS STATUS_MORE_PROCESSING_REQUIRED = static_cast<NTSTATUS>(0xC0000016);

// ---- bus side

struct DmaRun {
  std::uint64_t busAddress;
  std::uint64_t length;
};
class DmaBus {
 public:
  virtual ~DmaBus() = default;
  // Appends the bus address runs of [address, address + length) of locked
  // memory, in order; false when the range cannot be reached below
  // 2^addressBits.
  virtual bool map(const void* address, std::uint64_t length, unsigned addressBits, std::vector<DmaRun>* runs) = 0;
  // The range no longer reaches the device: its memory is given back. A bus
  // that keeps no mappings has nothing to do.
  virtual void unmap(const void* address, std::uint64_t length) {
    (void)address;
    (void)length;
  }
};
// The bus must outlive the device's DMA use; null removes it.
void setDeviceDmaBus(Device* device, DmaBus* bus);
DmaBus* deviceDmaBus(Device* device);

// ---- driver side

// The buffers of the device's transfers start at addresses with these low
// bits clear.
void deviceSetAlignmentRequirement(Device* device, std::uint32_t mask);
std::uint32_t deviceAlignmentRequirement(Device* device);

enum class DmaProfile { ScatterGather32, ScatterGather64 };
struct DmaEnablerConfig {
  DmaProfile profile = DmaProfile::ScatterGather32;
  std::size_t maximumLength = 0;  // bytes of one transaction stage
};
class DmaEnabler;
class DmaTransaction;
NTSTATUS dmaEnablerCreate(Device* device, const DmaEnablerConfig& config, DmaEnabler** enabler);
void dmaEnablerSetMaximumScatterGatherElements(DmaEnabler* enabler, std::size_t elements);
std::size_t dmaEnablerMaximumScatterGatherElements(DmaEnabler* enabler);
void dmaEnablerDelete(DmaEnabler* enabler);

struct ScatterGatherElement {
  std::uint64_t address;
  std::uint32_t length;
};
struct ScatterGatherList {
  std::uint32_t count;
  const ScatterGatherElement* elements;
};

enum class DmaDirection { ReadFromDevice, WriteToDevice };
// Runs inside execute and inside a completion that starts the next stage,
// at dispatch level. The list record lives for the call; the elements it
// points to until the next stage or the release.
using ProgramDma = bool (*)(DmaTransaction* transaction, Device* device, void* context, DmaDirection direction,
                            const ScatterGatherList* list);

NTSTATUS dmaTransactionCreate(DmaEnabler* enabler, DmaTransaction** transaction);
void dmaTransactionDelete(DmaTransaction* transaction);
// Over the descriptor list chain (through Mdl::next) from `virtualAddress`
// for `length` bytes: STATUS_SUCCESS, STATUS_DMA_TOO_FRAGMENTED when a
// stage would need more elements than allowed, STATUS_INVALID_PARAMETER
// for a length of 0 or past the chain, STATUS_INVALID_DEVICE_STATE when
// the transaction is in use or the bus cannot reach the memory.
NTSTATUS dmaTransactionInitialize(DmaTransaction* transaction, ProgramDma program, DmaDirection direction, Mdl* mdl,
                                  void* virtualAddress, std::size_t length);
// Calls the program-DMA callback with the first stage.
NTSTATUS dmaTransactionExecute(DmaTransaction* transaction, void* context);
// The DMA of the current stage completed: true when the transaction is
// done (status STATUS_SUCCESS); false with STATUS_MORE_PROCESSING_REQUIRED
// after the callback got the next stage.
bool dmaTransactionDmaCompleted(DmaTransaction* transaction, NTSTATUS* status);
// Ends the transaction (done or aborted) so it can be initialised again.
NTSTATUS dmaTransactionRelease(DmaTransaction* transaction);
// Bytes handed to the device in stages so far.
std::size_t dmaTransactionBytesTransferred(DmaTransaction* transaction);

// Common buffers: memory the driver and the device share for the whole
// life of the enabler (descriptor chains the engine reads). Each is zeroed,
// starts on a page and reaches the device at one bus range within the
// enabler's addressing profile (below 2^32 for ScatterGather32).
class CommonBuffer;
// STATUS_INVALID_PARAMETER for a length of 0; STATUS_INVALID_DEVICE_STATE
// when the device has no bus; STATUS_INSUFFICIENT_RESOURCES when the memory
// cannot be had or the bus cannot reach it in one range within the profile.
NTSTATUS commonBufferCreate(DmaEnabler* enabler, std::size_t length, CommonBuffer** buffer);
void* commonBufferVirtualAddress(const CommonBuffer* buffer);
std::uint64_t commonBufferBusAddress(const CommonBuffer* buffer);
std::size_t commonBufferLength(const CommonBuffer* buffer);
// Deleting the enabler deletes the buffers it still has. A deleted buffer
// no longer reaches the device (the bus unmaps it before its memory goes).
void commonBufferDelete(CommonBuffer* buffer);
// Tests: the next commonBufferCreate fails with STATUS_INSUFFICIENT_RESOURCES.
void failNextCommonBuffer();

// A descriptor list for part of the buffer a locked list describes; null
// when the part lies outside it, the source is not locked or the pool is
// exhausted. Freed with freeMdl.
Mdl* buildPartialMdl(Mdl* source, std::uint64_t virtualAddress, std::uint64_t length);

}  // namespace kos
