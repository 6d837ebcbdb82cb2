// The legacy DMA engine's descriptor table.
#include "korva/leg_desc_table.h"

#include "korva/korva_fatal.h"
#include "kos/trace.h"

namespace korva {
namespace {

bool write_descriptor(leg_desc_table* table, std::uint32_t index, std::uint64_t address, std::uint32_t count,
                      bool last) {
  if (index >= table->entries) {
    log_error(table->log, "DMA descriptor overflow: index %d, avail %d", static_cast<int>(index),
              static_cast<int>(table->entries));
    return false;
  }
  if (count > LEG_DESC_MAX_BYTES) {
    log_error(table->log, "DMA descriptor can address only %d bytes (%d requested)",
              static_cast<int>(LEG_DESC_MAX_BYTES), static_cast<int>(count));
    return false;
  }
  if (address & 3) {
    log_error(table->log, "DMA descriptor: address %x is not 4-byte aligned", static_cast<unsigned>(address));
    return false;
  }
  const std::uint32_t at = table->offset + 8 * index;
  const std::uint32_t control = count | LEG_DESC_VALID | (last ? LEG_DESC_LAST : 0);
  // The table lies within BAR 0, which is mapped while a session runs.
  if (!t_bar_write32(table->bar0, at, static_cast<std::uint32_t>(address)) ||
      !t_bar_write32(table->bar0, at + 4, control))
    kos::fatal(FATAL_LEG_DESC_OUTSIDE_BAR);
  return true;
}

}  // namespace

void leg_desc_table_init(leg_desc_table* table, t_bar* bar0, std::uint32_t engine, const t_log* log) {
  table->bar0 = bar0;
  table->offset = engine ? LEG_DESC_TABLE_1 : LEG_DESC_TABLE_0;
  table->entries = LEG_DESC_ENTRIES;
  table->log = log;
}

void leg_desc_table_clear(leg_desc_table* table) {
  if (!t_bar_write32(table->bar0, table->offset + 4, 0)) kos::fatal(FATAL_LEG_DESC_OUTSIDE_BAR);
}

bool leg_desc_table_write(leg_desc_table* table, const kos::ScatterGatherList* list, std::uint32_t* written) {
  *written = 0;
  if (list->count > table->entries) {
    log_error(table->log, "DMA descriptor overflow: using %d of %d available", static_cast<int>(list->count),
              static_cast<int>(table->entries));
    return false;
  }
  std::uint32_t index = 0;
  for (std::uint32_t e = 0; e < list->count; ++e) {
    const kos::ScatterGatherElement& element = list->elements[e];
    if (element.address > 0xFFFFFFFFu) {
      log_error(table->log, "address does not fit in DMA descriptor (before increment)");
      return false;
    }
    if (element.length == 0) {
      // The engine would stop at nothing: a list with an empty element is
      // not one the framework hands out.
      log_error(table->log, "DMA descriptor: element %d is empty", static_cast<int>(e));
      return false;
    }
    std::uint64_t address = element.address;
    std::uint32_t left = element.length;
    while (left) {
      const std::uint32_t count = left < LEG_DESC_MAX_BYTES ? left : LEG_DESC_MAX_BYTES;
      left -= count;
      if (!write_descriptor(table, index++, address, count, left == 0 && e + 1 == list->count)) return false;
      address += count;
      // The enabler hands out 32-bit addresses only: an element that runs
      // past them is a fault of the bus's mapping.
      if (address > 0x100000000u || (address == 0x100000000u && left)) kos::fatal(FATAL_LEG_DESC_ADDRESS_WRAP);
    }
  }
  *written = index;
  return true;
}

}  // namespace korva
