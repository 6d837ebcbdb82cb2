// The board driver's request interface: the fixed 32-byte record
// `t_ioctl_data`, its data types, the request codes with their names, the
// request context `t_ioctl` and the dispatcher that checks a record before
// any operation runs.
#pragma once
#include <cstdint>
#include <cstring>

#include "korva/korva_bar.h"
#include "korva/korva_common.h"
#include "korva/korva_i2c.h"
#include "kos/sync.h"

namespace korva {

// Codes of device type 0x22, buffered, any access: 0x222004 + 4 * n.
enum t_ioctl_code : std::uint32_t {
  KORVA_SAY_HELLO = 0x222004,
  KORVA_I2C_SET_CLOCKSOURCE = 0x222008,
  KORVA_I2C_WRITEBYTE_STARTNOSTOP = 0x22200C,
  KORVA_I2C_WRITEBYTE_NOSTARTNOSTOP = 0x222010,
  KORVA_I2C_WRITEBYTE_NOSTARTSTOP = 0x222014,
  KORVA_I2C_READBYTE_NOSTARTNOSTOP = 0x222018,
  KORVA_I2C_READBYTE_NOSTARTSTOP = 0x22201C,
  KORVA_I2C_SET_HANGCHECK_TIMEOUT = 0x222024,
  KORVA_BAR_SET = 0x222028,
  KORVA_BAR_GET = 0x22202C,
  KORVA_PCI_BOARD_RESET = 0x222030,
  KORVA_SYNC_DMA_BUFFER_INIT = 0x222034,
  KORVA_SYNC_DMA_ALLOC = 0x222038,
  KORVA_SYNC_DMA_PARTIAL_CLOSE = 0x22203C,
  KORVA_SYNC_DMA_START = 0x222040,
  KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES = 0x222058,
  KORVA_SYNC_BUFFER_SET_FREE_SAMPLES = 0x22205C,
  KORVA_SYNC_FINISH_ACQ_STOP = 0x22206C,
  KORVA_SYNC_BUFFER_GET_CUR_START_POS = 0x222078,
  KORVA_SYNC_DMA_BUFFER_GET_EDITABLE = 0x222088,
  KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES = 0x222090,
  KORVA_SYNC_DMA_INJECT_HW_OVERFLOW = 0x2220AC,
  KORVA_OS_TEST_UDELAY = 0x2220FC,
  KORVA_OS_TEST_SPINLOCK_LOCK_UNLOCK = 0x222100,
  KORVA_OS_TEST_MUTEX_LOCK_UNLOCK = 0x222104,
  KORVA_OS_TEST_WAIT_FOR_TIMER = 0x222108,
  KORVA_OS_TEST_USER_MEMORY_ACCESS = 0x222114,
  KORVA_SYNC_DMA_BUFFER_GET_LIVE = 0x222118,
  KORVA_SYNC_DMA_CLEAR_OVERFLOW = 0x22211C,
  KORVA_GET_VERSION_INFO_API_VERSION = 0x222120,
  KORVA_GET_VERSION_INFO_DESCRIPTION = 0x222124,
  KORVA_GET_VERSION_INFO_HG_REV = 0x222130,
  KORVA_GET_VERSION_INFO_HG_HASH_SHORT = 0x222138,
  KORVA_GET_VERSION_INFO_DKMS_VERSION = 0x22213C,
  KORVA_GET_PCI_LOCATION = 0x222144,
  KORVA_INSERT_LOG_MARKER = 0x22214C,
  KORVA_SYNC_INJECT_THRESHOLD_IRQ = 0x222164,
  KORVA_AVALON_WRITE_FIRMWARE_FLASH = 0x222168,
  KORVA_AVALON_READ_FIRMWARE_FLASH = 0x22216C,
  KORVA_ASYNC_CONFIGURE_MEMORY = 0x222170,
  KORVA_ASYNC_GET_MEMORY_CONFIGURATION = 0x222174,
  KORVA_ASYNC_DMA_START = 0x222178,
  KORVA_ASYNC_DMA_STOP = 0x22217C,
  KORVA_ASYNC_WAIT_FRAMES = 0x222180,
  KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF = 0x222184,
  KORVA_ASYNC_POLL_FRAMES = 0x222188,
  KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF = 0x22218C,
  KORVA_ASYNC_CONSUME_FRAMES = 0x222190,
  KORVA_ASYNC_SET_BACKEND_CAN = 0x222194,
  KORVA_ASYNC_SET_BACKEND_UART = 0x222198,
  KORVA_ASYNC_CAN_MCP2515_READ_REGISTER = 0x22219C,
  KORVA_ASYNC_CAN_MCP2515_WRITE_REGISTER = 0x2221A0,
  KORVA_ASYNC_CAN_CONFIGURE_CHANNEL = 0x2221A4,
  KORVA_ASYNC_CAN_GET_CHANNEL_CONFIGURATION = 0x2221A8,
  KORVA_ASYNC_CAN_SEND_FRAME = 0x2221AC,
  KORVA_ASYNC_CAN_START_CHANNEL = 0x2221B0,
  KORVA_ASYNC_CAN_STOP_CHANNEL = 0x2221B4,
  KORVA_ASYNC_UART_START = 0x2221C4,
  KORVA_OS_TEST_CRASH = 0x2221D0,
  KORVA_SYNC_BUFFER_GET_FREE_MEM = 0x2221D4,
  KORVA_SYNC_BUFFER_WAIT_FREE_MEM = 0x2221D8,
  KORVA_SYNC_BUFFER_COMMIT_SAMPLES = 0x2221DC,
  KORVA_SYNC_DMA_COMPLETED_TEST = 0x2221E0,
  KORVA_SYNC_BUFFER_GET_BOARD_MEM_FREE = 0x2221E4,
  KORVA_SYNC_BUFFER_GET_BOARD_MEM_SIZE = 0x2221E8,
  KORVA_ASYNC_SET_POLL_TIME_MS = 0x2221EC,
  KORVA_ASYNC_CONFIGURE_TX_MEMORY = 0x2221F0,
  KORVA_ASYNC_GET_TX_MEMORY_CONFIGURATION = 0x2221F4,
  KORVA_ASYNC_CAN_TX_START = 0x2221F8,
  KORVA_ASYNC_CAN_TX_STOP = 0x2221FC,
  KORVA_ASYNC_CAN_TX_GET_FRAMES_BUFF_AVAIL = 0x222200,
  KORVA_ASYNC_CAN_TX_COMMIT_FRAMES = 0x222204,
  KORVA_ASYNC_CAN_TX_GET_WRITE_PTR = 0x222208,
  KORVA_AVALON_SET_RAM_PARTITION = 0x22220C,
};
inline constexpr std::uint32_t IOCTL_FIRST = 0x222004;
inline constexpr std::uint32_t IOCTL_LAST = 0x22220C;

// The code's name for log lines; "humbug" for a code without one.
const char* ioctl_name(std::uint32_t code);

enum t_ioctl_data_type : std::uint32_t {
  IOCTL_DT_NONE = 1,
  IOCTL_DT_BAR = 2,
  IOCTL_DT_SYNC_PARAMS = 3,
  IOCTL_DT_SYNC_COUNT = 4,
  IOCTL_DT_WORDS = 5,
  IOCTL_DT_TEXT = 10,
  IOCTL_DT_FLASH = 12,
  IOCTL_DT_CAN_CONFIG = 13,
  IOCTL_DT_FRAMES = 14,
  IOCTL_DT_CAN_FRAME = 15,
  IOCTL_DT_SYNC_INDEX = 16,
  IOCTL_DT_RAM_PARTITION = 17,
};

// The record, little-endian, the same layout in and out.
struct t_ioctl_data {
  std::uint8_t bytes[32];

  std::uint32_t u32(unsigned offset) const {
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
  }
  void set_u32(unsigned offset, std::uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::uint64_t u64(unsigned offset) const { return u32(offset) | static_cast<std::uint64_t>(u32(offset + 4)) << 32; }
  std::uint32_t result() const { return u32(0); }
  void set_result(std::uint32_t v) { set_u32(0, v); }
  std::uint32_t data_type() const { return u32(4); }
};
static_assert(sizeof(t_ioctl_data) == 32);

// The classic CAN frame record the CAN layer sends.
struct t_can_frame {
  std::uint8_t bytes[32];
};
// Builds the record from a data type 15 request; 774 or 801 when the
// channel or the length cannot be sent, else 512.
std::uint32_t make_can_frame(const t_ioctl_data* request, t_can_frame* frame);

// What a back end offers beyond the objects of this layer. The frame
// contexts and the CAN FD transmitter are built with their own layers; this
// one only checks indexes against them.
struct t_sync_dma;
using t_sync_ctx = t_sync_dma;  // the synchronous acquisition DMA context
struct t_async_dma;
using t_async_ctx = t_async_dma;  // the asynchronous frame DMA context
// The CAN FD transmitter's interface: its buffer ids are checked by the
// operations themselves (bad ids answer 769 with the operation's line).
struct t_canfd_tx;
struct t_canfd_memory {
  std::uint64_t user_addr = 0;
  std::uint64_t frame_size = 0;
  std::uint64_t num_frames = 0;
};
struct t_canfd_tx_ops {
  void (*del)(t_canfd_tx*) = nullptr;
  void (*none)(t_canfd_tx*) = nullptr;
  std::uint32_t (*configure_memory)(t_canfd_tx*, std::uint32_t buffer, std::uint64_t user_addr,
                                    std::uint32_t frame_size, std::uint32_t num_frames) = nullptr;
  std::uint32_t (*get_memory_configuration)(t_canfd_tx*, std::uint32_t buffer, t_canfd_memory* memory) = nullptr;
  std::uint32_t (*get_write_ptr)(t_canfd_tx*, std::uint32_t buffer, std::uint64_t* address) = nullptr;
  std::uint32_t (*start_tx)(t_canfd_tx*, std::uint32_t buffer) = nullptr;
  std::uint32_t (*stop_tx)(t_canfd_tx*, std::uint32_t buffer) = nullptr;
  std::uint32_t (*frames_space_avail)(t_canfd_tx*, std::uint32_t buffer, std::uint32_t* frames) = nullptr;
  std::uint32_t (*commit_frames)(t_canfd_tx*, std::uint32_t buffer, std::uint32_t count) = nullptr;
};
struct t_canfd_tx {
  const t_canfd_tx_ops* ops = nullptr;
  const t_owner* owner = nullptr;  // the transmitter's record, which the register guard reads
};

// The owned contexts a request can change, one bit each.
enum t_guarded_context : std::uint32_t {
  GUARD_SYNC0 = 1u << 0,
  GUARD_SYNC1 = 1u << 1,
  GUARD_ASYNC0 = 1u << 2,
  GUARD_ASYNC1 = 1u << 3,
  GUARD_CANFD = 1u << 4,
  GUARD_ANY_CONTEXT = 0x1F,  // the board: every context relies on it
};
// Registers `first`..`last` (byte offsets, both included) of BAR `bar`
// that a process may write while another process owns a context of the
// board: registers no context runs on. Every other register of every BAR
// is written only by the owner, or while nobody owns a context. Each back
// end declares its list once.
struct t_open_register {
  std::uint32_t bar;
  std::uint32_t first, last;
};

// What a request may touch.
enum t_request_access : std::uint8_t {
  ACCESS_QUERY,       // reads only
  ACCESS_CHANGE,      // changes what its scope names: the owner's, or nobody's
  ACCESS_DIAGNOSTIC,  // the driver's test objects: nobody else's context may be owned
  ACCESS_FLASH,       // the firmware flash: the same, and it runs beside the control queue
};
// What a change reaches.
enum t_request_scope : std::uint8_t {
  SCOPE_NONE,
  SCOPE_SYNC,      // the synchronous context whose index stands at `index`
  SCOPE_ASYNC,     // the frame context whose index stands at `index`
  SCOPE_CANFD,     // the CAN FD transmitter (a board without one answers 518 first)
  SCOPE_FIFO,      // the context whose board FIFO the type at `index` names
  SCOPE_BOARD,     // the whole board
  SCOPE_REGISTER,  // the board, unless the BAR and offset at +8/+12 are an open register
};
// An argument of `width` bytes (1, 4 or 8) at `offset` that must lie in
// `low`..`high`; otherwise the answer is `result` and nothing runs, the
// request refused at the system level when `refuse` is set. `line` is the
// error line written then (null: the table's own line; empty: none).
struct t_request_bound {
  std::uint8_t offset = 0;
  std::uint8_t width = 0;  // 0: no bound
  bool refuse = false;
  std::uint32_t result = 0;
  std::uint64_t low = 0, high = 0;
  const char* line = nullptr;
};
// The handler family that carries out a request.
enum t_request_family : std::uint8_t {
  FAMILY_HELLO,
  FAMILY_BAR_GET,
  FAMILY_BAR_SET,
  FAMILY_BOARD_RESET,
  FAMILY_I2C,
  FAMILY_PCI_LOCATION,
  FAMILY_LOG_MARKER,
  FAMILY_VERSION,
  FAMILY_OS_TEST,
  FAMILY_SYNC,
  FAMILY_ASYNC,
  FAMILY_CANFD,
  FAMILY_FLASH,
  FAMILY_RAM_PARTITION,
};
inline constexpr unsigned REQUEST_BOUNDS = 2;
// One request code: everything the request layer checks before the
// handler runs.
struct t_request_entry {
  std::uint32_t code;
  std::uint32_t data_type;  // 0: not checked
  t_request_family family;
  t_request_access access;
  t_request_scope scope;
  std::uint8_t index;  // the offset of the context index (sync, async, FIFO)
  bool beside_queue;   // the request may take long: it runs beside the control queue
  t_request_bound bounds[REQUEST_BOUNDS];
};
// The entry of `code`; null for a code the driver does not handle.
const t_request_entry* request_entry(std::uint32_t code);
// The request table itself, in code order, for walks over it.
const t_request_entry* request_table(std::uint32_t* count);

struct t_flash {
  std::uint32_t (*write)(t_flash* flash, std::uint32_t offset, t_mem* memory) = nullptr;
  std::uint32_t (*read)(t_flash* flash, std::uint32_t offset, t_mem* memory) = nullptr;
};
struct t_ram_partition {
  std::uint32_t (*set)(t_ram_partition* ram, std::uint32_t fifo, std::uint32_t start, std::uint32_t end) = nullptr;
};

// The boards without firmware flash and RAM partition (legacy FPGA): every
// call answers 518.
t_flash* t_flash_unsupported_new(const t_log* log);
void t_flash_unsupported_delete(t_flash* flash);
t_ram_partition* t_ram_partition_unsupported_new(const t_log* log);
void t_ram_partition_unsupported_delete(t_ram_partition* ram);

struct t_os_test;

// The request context of a device, filled once at device start.
struct t_ioctl {
  KORVA_DEVICE_OBJECT* device = nullptr;
  t_bar* const* bars = nullptr;
  std::uint32_t bar_count = 0;
  t_i2c_front* i2c = nullptr;
  t_sync_ctx* sync[2] = {nullptr, nullptr};
  t_async_ctx* async[2] = {nullptr, nullptr};
  t_canfd_tx* canfd = nullptr;
  t_board* board = nullptr;
  t_flash* flash = nullptr;
  t_ram_partition* ram = nullptr;
  t_os_test* os_test = nullptr;
  const t_open_register* open_registers = nullptr;  // the back end's list
  std::uint32_t open_count = 0;
  kos::WaitLock flash_lock;  // flash requests beside the queue, one at a time
  const t_log* log = nullptr;
};

// Runs the request of `code` for `file`; true when accepted (the record
// goes back with its result), false when refused.
bool ioctl_dispatch(t_ioctl* ioctl, const kos::File* file, std::uint32_t code, t_ioctl_data* data);

// A failed board answers a host that keeps polling it hundreds of thousands
// of times a second: each request's first refusal writes its line, the rest
// are counted, and this writes each count with the request's name ("ioctl:
// %s: the device failed %u times") and starts the runs anew. The device
// calls it when a file of it is cleaned up and when it goes.
void ioctl_report_refusals(KORVA_DEVICE_OBJECT* device, const t_log* log);

// The version texts of the driver.
inline constexpr const char* KORVA_VERSION_API = "8.3.1.11034";
inline constexpr const char* KORVA_VERSION_DESCRIPTION = "VELMARIS KORVA Driver";
inline constexpr const char* KORVA_VERSION_HG_REV = "11034";
// The short hash of the source revision the driver was built from.
extern const char* const KORVA_VERSION_HG_HASH_SHORT;
inline constexpr const char* KORVA_VERSION_DKMS = "8.3.1.0";

}  // namespace korva
