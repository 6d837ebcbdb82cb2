// Descriptor chains of the Avalon DMA engines.
#include "korva/av_desc_list.h"

#include <cstring>

#include "korva/av_dma_ctrl.h"
#include "korva/av_dma_fatal.h"
#include "kos/trace.h"

namespace korva {
namespace {
namespace desc {

std::uint8_t* page_bytes(av_desc_page* page) { return reinterpret_cast<std::uint8_t*>(page); }
std::uint64_t page_bus(const av_desc_page* page) { return kos::commonBufferBusAddress(page->buffer); }
std::uint8_t* slot_of(av_desc_page* page, std::uint32_t slot) {
  return page_bytes(page) + AV_DESC_HEADER_BYTES + AV_DESC_BYTES * slot;
}

av_desc_page* new_page(av_desc_list* list) {
  kos::CommonBuffer* buffer = nullptr;
  if (!kos::NT_SUCCESS(kos::commonBufferCreate(list->xfer->enabler, AV_DESC_PAGE_BYTES, &buffer)))
    kos::fatal(FATAL_AV_COMMON_BUFFER);
  auto* page = static_cast<av_desc_page*>(kos::commonBufferVirtualAddress(buffer));
  page->next = nullptr;
  page->buffer = buffer;
  page->count = 0;
  return page;
}

// The slot the next descriptor goes into, with its bus address; pages are
// taken in order and a new one only when all are full.
std::uint8_t* next_slot(av_desc_list* list, std::uint32_t* bus) {
  if (!list->first) list->first = list->current = new_page(list);
  av_desc_page* page = list->current;
  if (page->count == AV_DESCS_PER_PAGE) {
    if (!page->next) page->next = new_page(list);
    page = list->current = page->next;
    page->count = 0;
  }
  const std::uint32_t slot = page->count++;
  *bus = static_cast<std::uint32_t>(page_bus(page) + AV_DESC_HEADER_BYTES + AV_DESC_BYTES * slot);
  return slot_of(page, slot);
}

std::uint32_t terminator_bus(const av_desc_list* list) {
  return static_cast<std::uint32_t>(kos::commonBufferBusAddress(list->terminator));
}

// Stores the descriptor and makes the one before point to it; `next_at` is
// the byte offset of the next pointer in the layout.
void append(av_desc_list* list, const void* descriptor, std::size_t next_at) {
  std::uint32_t bus = 0;
  std::uint8_t* slot = next_slot(list, &bus);
  std::memcpy(slot, descriptor, AV_DESC_BYTES);
  if (list->last) std::memcpy(static_cast<std::uint8_t*>(list->last) + next_at, &bus, sizeof bus);
  list->last = slot;
}

void check_element(const kos::ScatterGatherElement& e) {
  if (e.address >> 32) kos::fatal(FATAL_AV_DESC_ADDRESS);
  if (e.length == 0xFFFFFFFFu) kos::fatal(FATAL_AV_DESC_LENGTH);
}

// One descriptor's share of a transfer.
struct piece {
  std::uint32_t board, host, length;
  bool last;   // it ends the list
  bool wraps;  // it ends at the ring's end
};

// Splits the list's elements into pieces of at most `max_piece` bytes that
// never cross the ring's end, from board address `a` on, where the board
// address after a piece that reaches the end is `ring_start`; `emit` takes
// each piece in order. The board address after the last one.
template <class Emit>
std::uint32_t split(const kos::ScatterGatherList* sg, std::uint32_t a, std::uint32_t ring_start, std::uint32_t ring_end,
                    std::uint32_t max_piece, Emit emit) {
  for (std::uint32_t i = 0; i < sg->count; ++i) {
    const kos::ScatterGatherElement& e = sg->elements[i];
    check_element(e);
    std::uint32_t host = static_cast<std::uint32_t>(e.address);
    for (std::uint32_t left = e.length; left;) {
      if (a >= ring_end) kos::fatal(FATAL_AV_DESC_PAST_RING_END);
      std::uint32_t chunk = left < max_piece ? left : max_piece;
      if (chunk > ring_end - a) chunk = ring_end - a;
      left -= chunk;
      const bool wraps = a + chunk == ring_end;
      emit(piece{a, host, chunk, i + 1 == sg->count && left == 0, wraps});
      host += chunk;
      a = wraps ? ring_start : a + chunk;
    }
  }
  return a;
}

}  // namespace desc
}  // namespace

void av_desc_list_init(av_desc_list* list, t_dma_xfer* xfer, const char* owner, std::uint32_t number,
                       const t_log* log) {
  list->xfer = xfer;
  list->log = log;
  format(list->name, sizeof list->name, "%s(list #%u)", owner, number);
  if (!kos::NT_SUCCESS(kos::commonBufferCreate(xfer->enabler, AV_DESC_BYTES, &list->terminator)))
    kos::fatal(FATAL_AV_COMMON_BUFFER);
}

void av_desc_list_destroy(av_desc_list* list) {
  for (av_desc_page* page = list->first; page;) {
    av_desc_page* next = page->next;
    kos::commonBufferDelete(page->buffer);
    page = next;
  }
  kos::commonBufferDelete(list->terminator);
  list->first = list->current = nullptr;
  list->last = nullptr;
  list->terminator = nullptr;
}

void av_desc_list_pair_init(av_desc_list lists[2], t_dma_xfer* xfer, const char* owner, const t_log* log) {
  for (std::uint32_t i = 0; i < 2; ++i) av_desc_list_init(&lists[i], xfer, owner, i, log);
}

void av_desc_list_pair_destroy(av_desc_list lists[2]) {
  for (std::uint32_t i = 0; i < 2; ++i) av_desc_list_destroy(&lists[i]);
}

void av_desc_list_reset(av_desc_list* list) {
  for (av_desc_page* page = list->first; page; page = page->next) page->count = 0;
  list->current = list->first;
  list->last = nullptr;
}

void av_desc_list_append_msgdma(av_desc_list* list, const av_msgdma_desc* descriptor) {
  av_msgdma_desc d = *descriptor;
  d.control |= MSGDMA_DESC_GO | MSGDMA_DESC_OWNED_BY_HW;
  d.next = desc::terminator_bus(list);
  desc::append(list, &d, offsetof(av_msgdma_desc, next));
}

void av_desc_list_append_sgdma(av_desc_list* list, const av_sgdma_desc* descriptor) {
  av_sgdma_desc d = *descriptor;
  d.control |= SGDMA_DESC_OWNED_BY_HW;
  d.next = desc::terminator_bus(list);
  desc::append(list, &d, offsetof(av_sgdma_desc, next));
}

std::uint64_t av_desc_list_start(const av_desc_list* list) {
  if (!list->first || list->first->count == 0) kos::fatal(FATAL_AV_DESC_LIST_EMPTY);
  return desc::page_bus(list->first) + AV_DESC_HEADER_BYTES;
}

std::uint64_t av_desc_list_terminator(const av_desc_list* list) { return desc::terminator_bus(list); }

std::uint32_t av_desc_list_build_msgdma(av_desc_list* list, const kos::ScatterGatherList* sg, std::uint32_t a,
                                        std::uint32_t ring_start, std::uint32_t ring_end, std::uint32_t direction) {
  av_desc_list_reset(list);
  return desc::split(sg, a, ring_start, ring_end, 0xFFFFFFFFu, [&](const desc::piece& p) {
    av_msgdma_desc d{};
    d.read_address = direction == AV_BOARD_TO_HOST ? p.board : p.host;
    d.write_address = direction == AV_BOARD_TO_HOST ? p.host : p.board;
    d.length = p.length;
    if (p.last) d.control = MSGDMA_DESC_COMPLETE_IRQ;
    av_desc_list_append_msgdma(list, &d);
    if (p.wraps) log_debug(list->log, "%s: msgdma descr wrap around", list->name);
  });
}

std::uint32_t av_desc_list_build_sgdma(av_desc_list* list, const kos::ScatterGatherList* sg, std::uint32_t a,
                                       std::uint32_t ring_start, std::uint32_t ring_end) {
  av_desc_list_reset(list);
  return desc::split(sg, a, ring_start, ring_end, SGDMA_DESC_MAX, [&](const desc::piece& p) {
    av_sgdma_desc d{};
    d.read_address = p.board;
    d.write_address = p.host;
    d.bytes_to_transfer = static_cast<std::uint16_t>(p.length);
    av_desc_list_append_sgdma(list, &d);
  });
}

void av_desc_list_dump(const av_desc_list* list, const char* title) {
  if (!kos::traceEnabled(kos::TRACE_DEBUG)) return;
  if (!list->first || list->first->count == 0) {
    log_debug(list->log, "%s: empty", title);
    return;
  }
  const auto line = [list](const char* who, std::uint32_t n, const av_msgdma_desc* d) {
    log_debug(list->log,
              "%s#%u: read_address %u/0x%x, write_address %u/0x%x, length %u, status 0x%x, control 0x%x, nxferd %u, "
              "next 0x%x",
              who, n, d->read_address, d->read_address, d->write_address, d->write_address, d->length, d->status,
              d->control, d->bytes_transferred, d->next);
  };
  log_debug(list->log, "%s: start-addr: DMA@0x%x, terminator DMA@0x%x, %s", title,
            static_cast<std::uint32_t>(av_desc_list_start(list)), desc::terminator_bus(list), list->name);
  line("   terminator: ", 666, static_cast<const av_msgdma_desc*>(kos::commonBufferVirtualAddress(list->terminator)));
  std::uint32_t number = 0;
  for (av_desc_page* page = list->first; page && page->count; page = page->next) {
    log_debug(list->log, "%s:   page#%u CPU@0x%p/DMA@0x%x: %u descs, next CPU@%p", list->name, number,
              static_cast<void*>(page), static_cast<std::uint32_t>(desc::page_bus(page)), page->count,
              static_cast<void*>(page->next));
    for (std::uint32_t slot = 0; slot < page->count; ++slot)
      line(list->name, number * AV_DESCS_PER_PAGE + slot,
           reinterpret_cast<const av_msgdma_desc*>(desc::slot_of(page, slot)));
    if (page == list->current) break;
    ++number;
  }
}

}  // namespace korva
