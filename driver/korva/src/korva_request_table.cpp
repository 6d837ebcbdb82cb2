// The request table: for every request code the driver handles, its data
// type, the handler family, what it may touch (a query, a change of a
// context or of the board, a diagnostic, a flash access), where the index of
// the context it reaches stands, whether it runs beside the control queue,
// and the bounds of its arguments. The request layer applies all of it
// before any handler runs; a code without an entry is refused.
#include "korva/korva_async_dma.h"
#include "korva/korva_ioctl.h"
#include "korva/korva_os_test.h"
#include "korva/korva_results.h"

namespace korva {
namespace {

constexpr t_request_entry query(std::uint32_t code, std::uint32_t type, t_request_family family,
                                t_request_scope scope = SCOPE_NONE, std::uint8_t index = 0) {
  return {code, type, family, ACCESS_QUERY, scope, index, false, {}};
}
constexpr t_request_entry change(std::uint32_t code, std::uint32_t type, t_request_family family, t_request_scope scope,
                                 std::uint8_t index = 0) {
  return {code, type, family, ACCESS_CHANGE, scope, index, false, {}};
}
constexpr t_request_entry diagnostic(std::uint32_t code, std::uint32_t type) {
  return {code, type, FAMILY_OS_TEST, ACCESS_DIAGNOSTIC, SCOPE_BOARD, 0, false, {}};
}
constexpr t_request_entry waits(t_request_entry e) {
  e.beside_queue = true;
  return e;
}
constexpr t_request_entry bounded(t_request_entry e, t_request_bound first, t_request_bound second = {}) {
  e.bounds[0] = first;
  e.bounds[1] = second;
  return e;
}
constexpr t_request_bound u8(std::uint8_t offset, std::uint64_t low, std::uint64_t high, std::uint32_t result) {
  return {offset, 1, false, result, low, high, nullptr};
}
constexpr t_request_bound u32(std::uint8_t offset, std::uint64_t low, std::uint64_t high, std::uint32_t result) {
  return {offset, 4, false, result, low, high, nullptr};
}
constexpr t_request_bound refused(t_request_bound b, const char* line = nullptr) {
  b.refuse = true;
  b.line = line;
  return b;
}

// The flash moves a whole image: it runs beside the control queue, one
// request at a time (the device's flash lock), and only while no other
// process owns a context.
constexpr t_request_entry flash(std::uint32_t code) {
  return {code, IOCTL_DT_FLASH, FAMILY_FLASH, ACCESS_FLASH, SCOPE_BOARD, 0, true, {}};
}

// The MCP2515 register requests take the CAN channel and the register
// address as words and refuse values past a byte.
// The MCP2515 register requests take the CAN channel and the register
// address as words and refuse values past a byte; the read writes a line
// for each, the write none.
constexpr t_request_entry mcp2515(std::uint32_t code, std::uint8_t index, bool read) {
  return bounded(
      change(code, IOCTL_DT_WORDS, FAMILY_ASYNC, SCOPE_ASYNC, index),
      refused(u32(8, 0, 255, ApiCANBadChannel), read ? "ioctl: MCP2515 read register: channel out of range" : ""),
      refused(u32(12, 0, 255, ApiCANBadMCP2515Address),
              read ? "ioctl: MCP2515 read register: address out of range" : ""));
}

constexpr t_request_entry kTable[] = {
    query(KORVA_SAY_HELLO, 0, FAMILY_HELLO),
    // An I2C transfer moves the board's bus and the chips on it; choosing
    // the bus is one too.
    change(KORVA_I2C_SET_CLOCKSOURCE, IOCTL_DT_WORDS, FAMILY_I2C, SCOPE_BOARD),
    change(KORVA_I2C_WRITEBYTE_STARTNOSTOP, IOCTL_DT_WORDS, FAMILY_I2C, SCOPE_BOARD),
    change(KORVA_I2C_WRITEBYTE_NOSTARTNOSTOP, IOCTL_DT_WORDS, FAMILY_I2C, SCOPE_BOARD),
    change(KORVA_I2C_WRITEBYTE_NOSTARTSTOP, IOCTL_DT_WORDS, FAMILY_I2C, SCOPE_BOARD),
    change(KORVA_I2C_READBYTE_NOSTARTNOSTOP, IOCTL_DT_WORDS, FAMILY_I2C, SCOPE_BOARD),
    change(KORVA_I2C_READBYTE_NOSTARTSTOP, IOCTL_DT_WORDS, FAMILY_I2C, SCOPE_BOARD),
    diagnostic(KORVA_I2C_SET_HANGCHECK_TIMEOUT, IOCTL_DT_WORDS),
    change(KORVA_BAR_SET, IOCTL_DT_BAR, FAMILY_BAR_SET, SCOPE_REGISTER),
    query(KORVA_BAR_GET, IOCTL_DT_BAR, FAMILY_BAR_GET),
    change(KORVA_PCI_BOARD_RESET, IOCTL_DT_NONE, FAMILY_BOARD_RESET, SCOPE_BOARD),
    change(KORVA_SYNC_DMA_BUFFER_INIT, IOCTL_DT_SYNC_PARAMS, FAMILY_SYNC, SCOPE_SYNC, 28),
    change(KORVA_SYNC_DMA_ALLOC, IOCTL_DT_SYNC_INDEX, FAMILY_SYNC, SCOPE_SYNC, 8),
    change(KORVA_SYNC_DMA_PARTIAL_CLOSE, IOCTL_DT_SYNC_INDEX, FAMILY_SYNC, SCOPE_SYNC, 8),
    change(KORVA_SYNC_DMA_START, IOCTL_DT_SYNC_INDEX, FAMILY_SYNC, SCOPE_SYNC, 8),
    query(KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, IOCTL_DT_SYNC_COUNT, FAMILY_SYNC, SCOPE_SYNC, 8),
    change(KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, IOCTL_DT_SYNC_COUNT, FAMILY_SYNC, SCOPE_SYNC, 8),
    change(KORVA_SYNC_FINISH_ACQ_STOP, IOCTL_DT_SYNC_INDEX, FAMILY_SYNC, SCOPE_SYNC, 8),
    query(KORVA_SYNC_BUFFER_GET_CUR_START_POS, IOCTL_DT_SYNC_COUNT, FAMILY_SYNC, SCOPE_SYNC, 8),
    query(KORVA_SYNC_DMA_BUFFER_GET_EDITABLE, IOCTL_DT_SYNC_PARAMS, FAMILY_SYNC, SCOPE_SYNC, 28),
    waits(query(KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES, IOCTL_DT_SYNC_COUNT, FAMILY_SYNC, SCOPE_SYNC, 8)),
    change(KORVA_SYNC_DMA_INJECT_HW_OVERFLOW, IOCTL_DT_SYNC_INDEX, FAMILY_SYNC, SCOPE_SYNC, 8),
    bounded(waits(diagnostic(KORVA_OS_TEST_UDELAY, IOCTL_DT_WORDS)), u32(8, 0, OS_TEST_MAX_UDELAY_US, ApiInvalidValue)),
    diagnostic(KORVA_OS_TEST_SPINLOCK_LOCK_UNLOCK, IOCTL_DT_NONE),
    diagnostic(KORVA_OS_TEST_MUTEX_LOCK_UNLOCK, IOCTL_DT_NONE),
    bounded(waits(diagnostic(KORVA_OS_TEST_WAIT_FOR_TIMER, IOCTL_DT_WORDS)),
            u32(8, 0, OS_TEST_MAX_TIMER_MS, ApiInvalidValue)),
    diagnostic(KORVA_OS_TEST_USER_MEMORY_ACCESS, IOCTL_DT_WORDS),
    query(KORVA_SYNC_DMA_BUFFER_GET_LIVE, IOCTL_DT_SYNC_PARAMS, FAMILY_SYNC, SCOPE_SYNC, 28),
    change(KORVA_SYNC_DMA_CLEAR_OVERFLOW, IOCTL_DT_SYNC_INDEX, FAMILY_SYNC, SCOPE_SYNC, 8),
    query(KORVA_GET_VERSION_INFO_API_VERSION, IOCTL_DT_TEXT, FAMILY_VERSION),
    query(KORVA_GET_VERSION_INFO_DESCRIPTION, IOCTL_DT_TEXT, FAMILY_VERSION),
    query(KORVA_GET_VERSION_INFO_HG_REV, IOCTL_DT_TEXT, FAMILY_VERSION),
    query(KORVA_GET_VERSION_INFO_HG_HASH_SHORT, IOCTL_DT_TEXT, FAMILY_VERSION),
    query(KORVA_GET_VERSION_INFO_DKMS_VERSION, IOCTL_DT_TEXT, FAMILY_VERSION),
    query(KORVA_GET_PCI_LOCATION, IOCTL_DT_WORDS, FAMILY_PCI_LOCATION),
    query(KORVA_INSERT_LOG_MARKER, IOCTL_DT_WORDS, FAMILY_LOG_MARKER),
    // Answers 512 and does nothing.
    query(KORVA_SYNC_INJECT_THRESHOLD_IRQ, IOCTL_DT_NONE, FAMILY_SYNC),
    flash(KORVA_AVALON_WRITE_FIRMWARE_FLASH),
    flash(KORVA_AVALON_READ_FIRMWARE_FLASH),
    change(KORVA_ASYNC_CONFIGURE_MEMORY, IOCTL_DT_WORDS, FAMILY_ASYNC, SCOPE_ASYNC, 24),
    query(KORVA_ASYNC_GET_MEMORY_CONFIGURATION, IOCTL_DT_WORDS, FAMILY_ASYNC, SCOPE_ASYNC, 24),
    change(KORVA_ASYNC_DMA_START, IOCTL_DT_WORDS, FAMILY_ASYNC, SCOPE_ASYNC, 8),
    change(KORVA_ASYNC_DMA_STOP, IOCTL_DT_WORDS, FAMILY_ASYNC, SCOPE_ASYNC, 8),
    // Reading frames moves the ring's read side and starts transfers.
    waits(change(KORVA_ASYNC_WAIT_FRAMES, IOCTL_DT_FRAMES, FAMILY_ASYNC, SCOPE_ASYNC, 8)),
    waits(change(KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF, IOCTL_DT_FRAMES, FAMILY_ASYNC, SCOPE_ASYNC, 8)),
    change(KORVA_ASYNC_POLL_FRAMES, IOCTL_DT_FRAMES, FAMILY_ASYNC, SCOPE_ASYNC, 8),
    change(KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF, IOCTL_DT_FRAMES, FAMILY_ASYNC, SCOPE_ASYNC, 8),
    change(KORVA_ASYNC_CONSUME_FRAMES, IOCTL_DT_WORDS, FAMILY_ASYNC, SCOPE_ASYNC, 12),
    change(KORVA_ASYNC_SET_BACKEND_CAN, IOCTL_DT_WORDS, FAMILY_ASYNC, SCOPE_ASYNC, 12),
    change(KORVA_ASYNC_SET_BACKEND_UART, IOCTL_DT_WORDS, FAMILY_ASYNC, SCOPE_ASYNC, 8),
    // A register read is an SPI transaction of the controller.
    mcp2515(KORVA_ASYNC_CAN_MCP2515_READ_REGISTER, 16, true),
    mcp2515(KORVA_ASYNC_CAN_MCP2515_WRITE_REGISTER, 20, false),
    bounded(change(KORVA_ASYNC_CAN_CONFIGURE_CHANNEL, IOCTL_DT_CAN_CONFIG, FAMILY_ASYNC, SCOPE_ASYNC, 8),
            u8(18, 0, 2, ApiCANBadCounter)),
    query(KORVA_ASYNC_CAN_GET_CHANNEL_CONFIGURATION, IOCTL_DT_CAN_CONFIG, FAMILY_ASYNC, SCOPE_ASYNC, 8),
    bounded(change(KORVA_ASYNC_CAN_SEND_FRAME, IOCTL_DT_CAN_FRAME, FAMILY_ASYNC, SCOPE_ASYNC, 8),
            u8(17, 0, 3, ApiCANBadChannel), u8(18, 0, 8, ApiCANBadDLC)),
    change(KORVA_ASYNC_CAN_START_CHANNEL, IOCTL_DT_WORDS, FAMILY_ASYNC, SCOPE_ASYNC, 12),
    change(KORVA_ASYNC_CAN_STOP_CHANNEL, IOCTL_DT_WORDS, FAMILY_ASYNC, SCOPE_ASYNC, 12),
    change(KORVA_ASYNC_UART_START, IOCTL_DT_WORDS, FAMILY_ASYNC, SCOPE_ASYNC, 8),
    // Answers 518: a request never stops the system.
    diagnostic(KORVA_OS_TEST_CRASH, IOCTL_DT_NONE),
    query(KORVA_SYNC_BUFFER_GET_FREE_MEM, IOCTL_DT_SYNC_COUNT, FAMILY_SYNC, SCOPE_SYNC, 8),
    query(KORVA_SYNC_BUFFER_WAIT_FREE_MEM, IOCTL_DT_SYNC_COUNT, FAMILY_SYNC, SCOPE_SYNC, 8),
    change(KORVA_SYNC_BUFFER_COMMIT_SAMPLES, IOCTL_DT_SYNC_COUNT, FAMILY_SYNC, SCOPE_SYNC, 8),
    // Answers 772 and does nothing.
    query(KORVA_SYNC_DMA_COMPLETED_TEST, IOCTL_DT_SYNC_COUNT, FAMILY_SYNC),
    query(KORVA_SYNC_BUFFER_GET_BOARD_MEM_FREE, IOCTL_DT_SYNC_COUNT, FAMILY_SYNC, SCOPE_SYNC, 8),
    query(KORVA_SYNC_BUFFER_GET_BOARD_MEM_SIZE, IOCTL_DT_SYNC_COUNT, FAMILY_SYNC, SCOPE_SYNC, 8),
    // The period the context's timer runs with: out of its range it is
    // never stored.
    bounded(change(KORVA_ASYNC_SET_POLL_TIME_MS, IOCTL_DT_SYNC_COUNT, FAMILY_ASYNC, SCOPE_ASYNC, 8),
            {12, 8, false, ApiFailed, ASYNC_POLL_MIN_MS, ASYNC_POLL_MAX_MS, nullptr}),
    change(KORVA_ASYNC_CONFIGURE_TX_MEMORY, IOCTL_DT_WORDS, FAMILY_CANFD, SCOPE_CANFD),
    query(KORVA_ASYNC_GET_TX_MEMORY_CONFIGURATION, IOCTL_DT_WORDS, FAMILY_CANFD, SCOPE_CANFD),
    change(KORVA_ASYNC_CAN_TX_START, IOCTL_DT_WORDS, FAMILY_CANFD, SCOPE_CANFD),
    change(KORVA_ASYNC_CAN_TX_STOP, IOCTL_DT_WORDS, FAMILY_CANFD, SCOPE_CANFD),
    query(KORVA_ASYNC_CAN_TX_GET_FRAMES_BUFF_AVAIL, IOCTL_DT_WORDS, FAMILY_CANFD, SCOPE_CANFD),
    change(KORVA_ASYNC_CAN_TX_COMMIT_FRAMES, IOCTL_DT_WORDS, FAMILY_CANFD, SCOPE_CANFD),
    query(KORVA_ASYNC_CAN_TX_GET_WRITE_PTR, IOCTL_DT_WORDS, FAMILY_CANFD, SCOPE_CANFD),
    // A FIFO's ring in board memory belongs to the context it feeds.
    bounded(change(KORVA_AVALON_SET_RAM_PARTITION, IOCTL_DT_RAM_PARTITION, FAMILY_RAM_PARTITION, SCOPE_FIFO, 8),
            u32(8, 0, 3, ApiInvalidValue)),
};

constexpr std::uint32_t kSlots = (IOCTL_LAST - IOCTL_FIRST) / 4 + 1;

// The table by slot, so the lookup is an index; built once at compile time.
struct t_request_index {
  std::int16_t slot[kSlots];
};
constexpr t_request_index make_index() {
  t_request_index index{};
  for (std::int16_t& s : index.slot) s = -1;
  for (std::uint32_t i = 0; i < sizeof kTable / sizeof kTable[0]; ++i)
    index.slot[(kTable[i].code - IOCTL_FIRST) / 4] = static_cast<std::int16_t>(i);
  return index;
}
constexpr t_request_index kIndex = make_index();

constexpr bool table_is_sound() {
  for (std::uint32_t i = 0; i < sizeof kTable / sizeof kTable[0]; ++i) {
    const t_request_entry& e = kTable[i];
    if (e.code < IOCTL_FIRST || e.code > IOCTL_LAST || (e.code & 3)) return false;
    if (i > 0 && kTable[i - 1].code >= e.code) return false;  // code order, each once
    const bool indexed = e.scope == SCOPE_SYNC || e.scope == SCOPE_ASYNC || e.scope == SCOPE_FIFO;
    if (indexed != (e.index != 0)) return false;
    for (const t_request_bound& b : e.bounds)
      if (b.width && (b.offset < 8 || b.offset + b.width > 32 || b.low > b.high || !b.result)) return false;
  }
  return true;
}
static_assert(table_is_sound(), "every entry of the request table names a code once, in order, within the record");

}  // namespace

const t_request_entry* request_entry(std::uint32_t code) {
  if (code < IOCTL_FIRST || code > IOCTL_LAST || (code & 3)) return nullptr;
  const std::int16_t i = kIndex.slot[(code - IOCTL_FIRST) / 4];
  return i < 0 ? nullptr : &kTable[i];
}

const t_request_entry* request_table(std::uint32_t* count) {
  *count = sizeof kTable / sizeof kTable[0];
  return kTable;
}

}  // namespace korva
