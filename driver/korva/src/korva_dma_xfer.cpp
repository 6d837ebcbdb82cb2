// The transfer object over the framework's DMA transactions.
#include "korva/korva_dma_xfer.h"

#include "korva/korva_fatal.h"
#include "kos/trace.h"

namespace korva {

namespace {

const char* xfer_state(const t_dma_xfer* xfer) { return t_dma_xfer_state_name(xfer->state); }

[[noreturn]] void xfer_bad_state(t_dma_xfer* xfer) {
  log_error(xfer->log, "DMA/%s(%s): bad state", xfer->name, xfer_state(xfer));
  kos::fatal(FATAL_XFER_BAD_STATE);
}

bool xfer_program_dma(kos::DmaTransaction*, kos::Device*, void* context, kos::DmaDirection,
                      const kos::ScatterGatherList* list) {
  auto* xfer = static_cast<t_dma_xfer*>(context);
  if (!list || list->count == 0) kos::fatal(FATAL_XFER_EMPTY_LIST);
  xfer->list = *list;
  xfer->programmed.set();
  return true;
}

void xfer_free_lists(t_dma_xfer* xfer) {
  kos::freeMdl(xfer->second);
  kos::freeMdl(xfer->first);
  xfer->first = nullptr;
  xfer->second = nullptr;
}

// The first `bytes` of the chunks.
t_ring_chunks xfer_front(const t_ring_chunks* chunks, std::uint64_t bytes) {
  t_ring_chunks part;
  for (std::uint64_t i = 0; i < chunks->count && bytes; ++i) {
    const std::uint64_t take = chunks->chunk[i].length < bytes ? chunks->chunk[i].length : bytes;
    part.chunk[part.count++] = {chunks->chunk[i].offset, take};
    bytes -= take;
  }
  return part;
}

void xfer_drop_front(t_ring_chunks* chunks, std::uint64_t bytes) {
  t_ring_chunks rest;
  for (std::uint64_t i = 0; i < chunks->count; ++i) {
    t_ring_chunk c = chunks->chunk[i];
    const std::uint64_t drop = c.length < bytes ? c.length : bytes;
    bytes -= drop;
    c.offset += drop;
    c.length -= drop;
    if (c.length) rest.chunk[rest.count++] = c;
  }
  *chunks = rest;
}

kos::Mdl* xfer_partial(t_dma_xfer* xfer, const t_ring_chunk& chunk) {
  kos::Mdl* mdl = kos::buildPartialMdl(xfer->memory->mdl, xfer->memory->user + chunk.offset, chunk.length);
  if (!mdl) kos::fatal(FATAL_XFER_FRAMEWORK);
  return mdl;
}

// A transaction for as much of the remaining bytes as the framework takes
// in one piece, halving (to a multiple of 32) while it finds them too
// fragmented; then executed, and its first list returned.
const kos::ScatterGatherList* xfer_build(t_dma_xfer* xfer) {
  if (xfer->current.count) kos::fatal(FATAL_XFER_BAD_STATE);
  std::uint64_t bytes = ring_chunks_bytes(&xfer->remaining);
  const kos::DmaDirection direction =
      xfer->direction ? kos::DmaDirection::WriteToDevice : kos::DmaDirection::ReadFromDevice;
  for (;;) {
    if (bytes == 0) kos::fatal(FATAL_XFER_FRAMEWORK);
    xfer->current = xfer_front(&xfer->remaining, bytes);
    xfer->first = xfer_partial(xfer, xfer->current.chunk[0]);
    if (xfer->current.count == 2) {
      xfer->second = xfer_partial(xfer, xfer->current.chunk[1]);
      xfer->first->next = xfer->second;
    }
    void* start = reinterpret_cast<void*>(xfer->memory->user + xfer->current.chunk[0].offset);
    const kos::NTSTATUS status = kos::dmaTransactionInitialize(xfer->transaction, xfer_program_dma, direction,
                                                               xfer->first, start, static_cast<std::size_t>(bytes));
    if (kos::NT_SUCCESS(status)) break;
    if (status != kos::STATUS_DMA_TOO_FRAGMENTED) kos::fatal(FATAL_XFER_FRAMEWORK);
    log_warning(xfer->log, "DMA/%s(%s): WdfDmaTransactionInitialize(): backing off", xfer->name, xfer_state(xfer));
    xfer_free_lists(xfer);
    xfer->current = t_ring_chunks{};
    bytes = bytes / 2 & ~std::uint64_t{31};
  }
  if (!kos::NT_SUCCESS(kos::dmaTransactionExecute(xfer->transaction, xfer))) kos::fatal(FATAL_XFER_FRAMEWORK);
  xfer->programmed.wait(false);
  return &xfer->list;
}

void xfer_end(t_dma_xfer* xfer) {
  kos::dmaTransactionRelease(xfer->transaction);
  xfer_free_lists(xfer);
  xfer->current = t_ring_chunks{};
}

}  // namespace

const char* t_dma_xfer_state_name(std::uint32_t state) {
  switch (state) {
    case XFER_IDLE:
      return "idle";
    case XFER_BUSY:
      return "busy-xfer";
    case XFER_LINGER:
      return "busy-linger";
    default:
      return "?";
  }
}

void t_dma_xfer_init(t_dma_xfer* xfer, const char* name, std::size_t max_length, std::size_t max_sg_elements,
                     KORVA_DEVICE_OBJECT* device, const t_log* log) {
  xfer->state = XFER_IDLE;
  xfer->name = name;
  xfer->direction = 0;
  xfer->device = device;
  xfer->log = log;
  kos::deviceSetAlignmentRequirement(device->device, 31);
  kos::DmaEnablerConfig config;
  config.profile = kos::DmaProfile::ScatterGather32;
  config.maximumLength = max_length;
  if (!kos::NT_SUCCESS(kos::dmaEnablerCreate(device->device, config, &xfer->enabler))) kos::fatal(FATAL_XFER_FRAMEWORK);
  kos::dmaEnablerSetMaximumScatterGatherElements(xfer->enabler, max_sg_elements);
  if (!kos::NT_SUCCESS(kos::dmaTransactionCreate(xfer->enabler, &xfer->transaction))) kos::fatal(FATAL_XFER_FRAMEWORK);
  xfer->programmed.clear();
}

void t_dma_xfer_destroy(t_dma_xfer* xfer) {
  t_dma_xfer_assert_idle(xfer);
  kos::dmaTransactionDelete(xfer->transaction);
  kos::dmaEnablerDelete(xfer->enabler);
  xfer->transaction = nullptr;
  xfer->enabler = nullptr;
}

const kos::ScatterGatherList* t_dma_xfer_start(t_dma_xfer* xfer, t_mem* memory, const t_ring_chunks* reservation) {
  if (xfer->state != XFER_IDLE) xfer_bad_state(xfer);
  xfer->state = XFER_BUSY;
  xfer->memory = memory;
  xfer->remaining = *reservation;
  xfer->current = t_ring_chunks{};
  return xfer_build(xfer);
}

const kos::ScatterGatherList* t_dma_xfer_complete(t_dma_xfer* xfer) {
  if (xfer->state != XFER_BUSY) xfer_bad_state(xfer);
  kos::NTSTATUS status = kos::STATUS_UNSUCCESSFUL;
  if (kos::dmaTransactionDmaCompleted(xfer->transaction, &status)) {
    if (status != kos::STATUS_SUCCESS) kos::fatal(FATAL_XFER_FRAMEWORK);
    xfer_drop_front(&xfer->remaining, ring_chunks_bytes(&xfer->current));
    xfer_end(xfer);
    if (!xfer->remaining.count) {
      xfer->state = XFER_LINGER;
      return nullptr;
    }
    return xfer_build(xfer);
  }
  if (status != kos::STATUS_MORE_PROCESSING_REQUIRED) kos::fatal(FATAL_XFER_FRAMEWORK);
  xfer->programmed.wait(false);
  return &xfer->list;
}

void t_dma_xfer_stop(t_dma_xfer* xfer) {
  if (xfer->state == XFER_IDLE) xfer_bad_state(xfer);
  if (xfer->state == XFER_BUSY) {
    // An abort: the framework may still hand out the next stage, which no
    // one will program, so its signal is dropped.
    kos::NTSTATUS status = kos::STATUS_UNSUCCESSFUL;
    kos::dmaTransactionDmaCompleted(xfer->transaction, &status);
    if (status != kos::STATUS_SUCCESS && status != kos::STATUS_MORE_PROCESSING_REQUIRED)
      kos::fatal(FATAL_XFER_FRAMEWORK);
    xfer_end(xfer);
    xfer->programmed.clear();
  }
  xfer->memory = nullptr;
  xfer->remaining = t_ring_chunks{};
  xfer->list = kos::ScatterGatherList{0, nullptr};
  xfer->state = XFER_IDLE;
}

void t_dma_xfer_assert_idle(t_dma_xfer* xfer) {
  if (xfer->state != XFER_IDLE) xfer_bad_state(xfer);
}

std::uint32_t t_dma_xfer_direction(const t_dma_xfer* xfer) { return xfer->direction; }

}  // namespace korva
