// A descriptor chain of an Avalon DMA engine (`av_desc_list`): pages of
// 4096-byte common buffers, each a 64-byte header and 126 descriptors of 32
// bytes, chained in allocation order and reused by every chain built
// later; every descriptor points to a zeroed terminator, whose control word
// 0 stops the engine. Both engines keep their chains here: the mSGDMA
// layout and the SGDMA layout.
#pragma once
#include <cstddef>
#include <cstdint>

#include "korva/korva_common.h"
#include "korva/korva_dma_xfer.h"
#include "kos/dma.h"

namespace korva {

inline constexpr std::uint32_t AV_DESC_PAGE_BYTES = 4096;
inline constexpr std::uint32_t AV_DESC_HEADER_BYTES = 64;
inline constexpr std::uint32_t AV_DESC_BYTES = 32;
inline constexpr std::uint32_t AV_DESCS_PER_PAGE = 126;
static_assert(AV_DESC_HEADER_BYTES + AV_DESCS_PER_PAGE * AV_DESC_BYTES == AV_DESC_PAGE_BYTES);

// mSGDMA descriptor control bits.
inline constexpr std::uint32_t MSGDMA_DESC_GO = 1u << 31;
inline constexpr std::uint32_t MSGDMA_DESC_OWNED_BY_HW = 1u << 30;
inline constexpr std::uint32_t MSGDMA_DESC_COMPLETE_IRQ = 1u << 14;
// SGDMA descriptor control byte.
inline constexpr std::uint8_t SGDMA_DESC_OWNED_BY_HW = 0x80;
// The longest piece of one SGDMA descriptor.
inline constexpr std::uint32_t SGDMA_DESC_MAX = 0xFFFC;

struct av_msgdma_desc {
  std::uint32_t read_address;
  std::uint32_t write_address;
  std::uint32_t length;
  std::uint32_t next;
  std::uint32_t bytes_transferred;  // written by the engine
  std::uint16_t reserved;
  std::uint16_t status;  // written by the engine
  std::uint32_t reserved2;
  std::uint32_t control;
};
static_assert(sizeof(av_msgdma_desc) == AV_DESC_BYTES);

struct av_sgdma_desc {
  std::uint32_t read_address;  // board address
  std::uint32_t zero0;
  std::uint32_t write_address;  // host bus address
  std::uint32_t zero1;
  std::uint32_t next;
  std::uint32_t zero2;
  std::uint16_t bytes_to_transfer;
  std::uint8_t read_burst;
  std::uint8_t write_burst;
  std::uint16_t bytes_transferred;  // written by the engine
  std::uint8_t status;              // written by the engine
  std::uint8_t control;
};
static_assert(sizeof(av_sgdma_desc) == AV_DESC_BYTES);

// The first 64 bytes of a page.
struct av_desc_page {
  av_desc_page* next;
  kos::CommonBuffer* buffer;
  std::uint32_t count;  // descriptors in use
};
static_assert(sizeof(av_desc_page) <= AV_DESC_HEADER_BYTES);

struct av_desc_list {
  av_desc_page* first = nullptr;    // null until the first append
  av_desc_page* current = nullptr;  // the page appended to
  void* last = nullptr;             // the descriptor appended last, null after a reset
  kos::CommonBuffer* terminator = nullptr;
  t_dma_xfer* xfer = nullptr;  // its enabler gives the common buffers
  char name[32] = {};
  const t_log* log = nullptr;
};

// "<owner>(list #<number>)". A terminator that cannot be had is fatal.
void av_desc_list_init(av_desc_list* list, t_dma_xfer* xfer, const char* owner, std::uint32_t number, const t_log* log);
// Gives the pages and the terminator back; before the transfer object's
// enabler goes.
void av_desc_list_destroy(av_desc_list* list);
// An engine's two alternating lists, "<owner>(list #0)" and "#1".
void av_desc_list_pair_init(av_desc_list lists[2], t_dma_xfer* xfer, const char* owner, const t_log* log);
void av_desc_list_pair_destroy(av_desc_list lists[2]);
// Every page's count to 0: the next append starts at the first page again.
void av_desc_list_reset(av_desc_list* list);
void av_desc_list_append_msgdma(av_desc_list* list, const av_msgdma_desc* descriptor);
void av_desc_list_append_sgdma(av_desc_list* list, const av_sgdma_desc* descriptor);
// The bus address of the first descriptor; fatal for an empty chain.
std::uint64_t av_desc_list_start(const av_desc_list* list);
std::uint64_t av_desc_list_terminator(const av_desc_list* list);
// Into the list, from a reset: the board address after the transfer
// (ring_start when it ends at ring_end). A piece never crosses ring_end;
// the rest starts at ring_start in a descriptor of its own.
std::uint32_t av_desc_list_build_msgdma(av_desc_list* list, const kos::ScatterGatherList* sg, std::uint32_t a,
                                        std::uint32_t ring_start, std::uint32_t ring_end, std::uint32_t direction);
// Board to host only; pieces of at most 0xFFFC bytes.
std::uint32_t av_desc_list_build_sgdma(av_desc_list* list, const kos::ScatterGatherList* sg, std::uint32_t a,
                                       std::uint32_t ring_start, std::uint32_t ring_end);
// The chain in the debug log (mSGDMA layout).
void av_desc_list_dump(const av_desc_list* list, const char* title);

}  // namespace korva
