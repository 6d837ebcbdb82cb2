// The descriptor table of one legacy DMA engine (`leg_desc_table`): 128
// descriptors of 8 bytes in BAR 0, each the 32-bit bus address of a piece
// and its control word. A scatter/gather element longer than one
// descriptor can count is split into pieces of 65532 bytes.
#pragma once
#include <cstdint>

#include "korva/korva_bar.h"
#include "korva/korva_common.h"
#include "kos/dma.h"

namespace korva {

inline constexpr std::uint32_t LEG_DESC_TABLE_0 = 0x400;
inline constexpr std::uint32_t LEG_DESC_TABLE_1 = 0x800;
inline constexpr std::uint32_t LEG_DESC_ENTRIES = 128;
inline constexpr std::uint32_t LEG_DESC_MAX_BYTES = 65532;  // 0xFFFC, so pieces stay 4-byte aligned
inline constexpr std::uint32_t LEG_DESC_VALID = 0x80000000u;
inline constexpr std::uint32_t LEG_DESC_LAST = 0x40000000u;

struct leg_desc_table {
  t_bar* bar0 = nullptr;
  std::uint32_t offset = LEG_DESC_TABLE_0;
  std::uint32_t entries = LEG_DESC_ENTRIES;
  const t_log* log = nullptr;
};

void leg_desc_table_init(leg_desc_table* table, t_bar* bar0, std::uint32_t engine, const t_log* log);
// Leaves no valid descriptor at index 0, where the engine starts: a start
// then moves no byte.
void leg_desc_table_clear(leg_desc_table* table);
// Writes the list's descriptors from index 0; false (with the line saying
// why) when the table cannot hold or address it. A refused list may leave
// the table partly written; the engine is never started on it.
bool leg_desc_table_write(leg_desc_table* table, const kos::ScatterGatherList* list, std::uint32_t* written);

}  // namespace korva
