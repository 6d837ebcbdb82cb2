// The request layer and the handlers. The layer looks a code up in the
// request table and applies its entry before any handler runs: the data
// type, the bounds of the arguments and what the request may touch (the
// owner of the context or the board it changes). The handlers then carry
// out BAR access with the clock-source rule of the I2C control register,
// the I2C, diagnostic, flash and RAM-partition requests, the CAN frame
// record and the operations of the synchronous DMA contexts; the frame
// contexts and the CAN FD transmitter answer through their own layers.
#include "korva/korva_ioctl.h"

#include <cstring>

#include "korva/korva_async_dma.h"
#include "korva/korva_os_test.h"
#include "korva/korva_results.h"
#include "korva/korva_sync_dma.h"

namespace korva {

#ifndef KORVA_HG_HASH_SHORT
#define KORVA_HG_HASH_SHORT "00000000000"
#endif
const char* const KORVA_VERSION_HG_HASH_SHORT = KORVA_HG_HASH_SHORT;

namespace {

// ---- BAR access

t_bar* bar_at(const t_ioctl* ctx, std::uint32_t index) { return index < ctx->bar_count ? ctx->bars[index] : nullptr; }

bool bar_get(t_ioctl* ctx, t_ioctl_data* data) {
  const std::uint32_t index = data->u32(8), offset = data->u32(12);
  t_bar* bar = bar_at(ctx, index);
  if (!bar) {
    log_error(ctx->log, "ioctl: cannot read from invalid BAR #%d", index);
    data->set_result(ApiInvalidRegister);
    return false;
  }
  if (offset % 4) {
    log_error(ctx->log, "ioctl: BAR get: barno %d, offset %d: 4 byte boundary violated", index, offset);
    data->set_result(ApiUnalignedBARAccess);
    return true;
  }
  std::uint32_t value = 0;
  if (!t_bar_read32(bar, offset, &value)) {
    log_error(ctx->log, "ioctl: BAR get: barno %d, offset 0x%x: past the BAR's end", index, offset);
    data->set_result(ApiInvalidRegister);
    return true;
  }
  data->set_u32(16, value);
  data->set_result(ApiSuccess);
  return true;
}

// The record of the context that a guard bit names (null where the board
// has none).
const t_owner* guarded_owner(const t_ioctl* ctx, std::uint32_t bit) {
  switch (bit) {
    case GUARD_SYNC0:
      return ctx->sync[0] ? &ctx->sync[0]->owner : nullptr;
    case GUARD_SYNC1:
      return ctx->sync[1] ? &ctx->sync[1]->owner : nullptr;
    case GUARD_ASYNC0:
      return ctx->async[0] ? &ctx->async[0]->owner : nullptr;
    case GUARD_ASYNC1:
      return ctx->async[1] ? &ctx->async[1]->owner : nullptr;
    case GUARD_CANFD:
      return ctx->canfd ? ctx->canfd->owner : nullptr;
    default:
      return nullptr;
  }
}

// The process other than the caller that owns one of `contexts`, or 0.
kos::ProcessId other_owner(const t_ioctl* ctx, std::uint32_t contexts) {
  const kos::ProcessId caller = kos::currentProcess();
  for (std::uint32_t bit = 1; bit & GUARD_ANY_CONTEXT; bit <<= 1) {
    if (!(contexts & bit)) continue;
    const t_owner* record = guarded_owner(ctx, bit);
    if (!record || !record->owned) continue;
    const kos::ProcessId owner = record->owner.load();
    if (owner != caller) return owner;
  }
  return 0;
}

// A register another process may write while one owns a context, by the
// back end's list.
bool open_register(const t_ioctl* ctx, std::uint32_t index, std::uint32_t offset) {
  for (std::uint32_t i = 0; i < ctx->open_count; ++i) {
    const t_open_register& r = ctx->open_registers[i];
    if (r.bar == index && offset >= r.first && offset <= r.last) return true;
  }
  return false;
}

bool bar_set(t_ioctl* ctx, const kos::File* file, t_ioctl_data* data) {
  const std::uint32_t index = data->u32(8), offset = data->u32(12), value = data->u32(16);
  t_bar* bar = bar_at(ctx, index);
  if (!bar) {
    log_error(ctx->log, "ioctl: cannot write to invalid BAR #%d", index);
    data->set_result(ApiInvalidRegister);
    return false;
  }
  if (offset % 4) {
    log_error(ctx->log, "ioctl: BAR set: barno %d, offset %d: 4 byte boundary violated", index, offset);
    data->set_result(ApiUnalignedBARAccess);
    return true;
  }
  if (index == 1 && offset == I2C_CTRL_REG) {
    // The I2C master owns its control register: a write that selects a bus
    // goes through the master's bus selection, under its lock.
    for (std::uint32_t i = 0; i < 12; ++i) {
      if (value & (1u << (16 + i))) {
        log_debug(ctx->log, "ioctl: KORVA_BAR_SET: ATTENTION: setting clocksource %d by I2C_CTRL_REG write of %x",
                  i + 1, value);
        data->set_result(i2c_set_clocksource(ctx->i2c, file, i + 1));
        return true;
      }
    }
    log_debug(ctx->log, "ioctl: KORVA_BAR_SET: ATTENTION: I2C_CTRL_REG write %x passed plain through", value);
  }
  if (!t_bar_write32(bar, offset, value)) {
    log_error(ctx->log, "ioctl: BAR set: barno %d, offset 0x%x: past the BAR's end", index, offset);
    data->set_result(ApiInvalidRegister);
    return true;
  }
  data->set_result(ApiSuccess);
  return true;
}

// ---- I2C

bool i2c_request(t_ioctl* ctx, const kos::File* file, std::uint32_t code, t_ioctl_data* data) {
  const auto byte = static_cast<std::uint8_t>(data->u32(8) & 0xFF);
  std::uint8_t read = 0;
  std::uint32_t rc = ApiFixmeError;
  switch (code) {
    case KORVA_I2C_SET_CLOCKSOURCE:
      rc = i2c_set_clocksource(ctx->i2c, file, data->u32(8));
      break;
    case KORVA_I2C_WRITEBYTE_STARTNOSTOP:
      rc = i2c_write_start(ctx->i2c, file, byte);
      break;
    case KORVA_I2C_WRITEBYTE_NOSTARTNOSTOP:
      rc = i2c_write(ctx->i2c, file, byte);
      break;
    case KORVA_I2C_WRITEBYTE_NOSTARTSTOP:
      rc = i2c_write_stop(ctx->i2c, file, byte);
      break;
    case KORVA_I2C_READBYTE_NOSTARTNOSTOP:
    case KORVA_I2C_READBYTE_NOSTARTSTOP:
      rc = code == KORVA_I2C_READBYTE_NOSTARTNOSTOP ? i2c_read(ctx->i2c, file, &read)
                                                    : i2c_read_stop(ctx->i2c, file, &read);
      data->set_u32(8, rc == ApiSuccess ? read : 0);
      break;
  }
  data->set_result(rc);
  return true;
}

// ---- diagnostics

bool text_answer(t_ioctl_data* data, const char* text) {
  const std::size_t n = std::strlen(text);
  if (n > 23) {
    data->set_result(ApiIoctlError);
    return true;
  }
  std::memset(data->bytes + 8, 0, 24);
  std::memcpy(data->bytes + 8, text, n + 1);
  data->set_result(ApiSuccess);
  return true;
}

bool pci_location(t_ioctl* ctx, t_ioctl_data* data) {
  std::uint32_t bus = 0, address = 0;
  std::size_t bytes = 0;
  kos::Device* device = ctx->device->device;
  if (!kos::NT_SUCCESS(kos::queryDeviceProperty(device, kos::DeviceProperty::BusNumber, sizeof bus, &bus, &bytes)) ||
      !kos::NT_SUCCESS(
          kos::queryDeviceProperty(device, kos::DeviceProperty::Address, sizeof address, &address, &bytes))) {
    log_error(ctx->log, "ioctl: cannot read the PCI bus number or address of the device");
    data->set_result(ApiConfigAccessFailed);
    return true;
  }
  data->set_u32(8, (bus >> 8) & 0xFFFF);
  data->set_u32(12, bus & 0xFF);
  data->set_u32(16, address >> 16);
  data->set_u32(20, address & 0xFFFF);
  data->set_result(ApiSuccess);
  return true;
}

bool os_test(t_ioctl* ctx, std::uint32_t code, t_ioctl_data* data) {
  t_os_test* test = ctx->os_test;
  std::uint32_t rc = ApiUnsupportedFunction;
  switch (code) {
    case KORVA_OS_TEST_UDELAY:
      rc = t_os_test_udelay(test, data->u32(8));
      break;
    case KORVA_OS_TEST_SPINLOCK_LOCK_UNLOCK:
      rc = t_os_test_spinlock_lock_unlock(test);
      break;
    case KORVA_OS_TEST_MUTEX_LOCK_UNLOCK:
      rc = t_os_test_mutex_lock_unlock(test);
      break;
    case KORVA_OS_TEST_WAIT_FOR_TIMER:
      rc = t_os_test_wait_for_timer(test, data->u32(8));
      break;
    case KORVA_OS_TEST_USER_MEMORY_ACCESS:
      rc = t_os_test_user_memory_access(test, data->u64(8), data->u32(16), static_cast<std::uint8_t>(data->u32(20)));
      break;
    case KORVA_OS_TEST_CRASH:
      rc = ApiUnsupportedFunction;  // a request never stops the system
      break;
    case KORVA_I2C_SET_HANGCHECK_TIMEOUT:
      rc = ApiFixmeError;
      break;
  }
  data->set_result(rc);
  return true;
}

// ---- synchronous and asynchronous contexts

// A present context is driven by its own layer, which this build does not
// hold yet: the request answers 518 and names what is missing.
// A count answer: +12 the count, +16 = 0, written only on success.
void count_answer(t_ioctl_data* data, std::uint32_t rc, std::uint64_t count) {
  data->set_result(rc);
  if (rc != ApiSuccess) return;
  data->set_u32(12, static_cast<std::uint32_t>(count));
  data->set_u32(16, 0);
}

void params_answer(t_ioctl_data* data, const t_sync_dma_params& p) {
  std::memset(data->bytes + 8, 0, 24);
  data->set_u32(8, static_cast<std::uint32_t>(p.user_addr));
  data->set_u32(12, static_cast<std::uint32_t>(p.user_addr >> 32));
  data->set_u32(16, p.scan_size);
  data->set_u32(20, p.block_size);
  data->set_u32(24, p.block_count);
}

// The request's operation on the context its index selected.
bool sync_operation(t_sync_dma* sync, const t_log* log, std::uint32_t code, t_ioctl_data* data) {
  std::uint64_t n = 0;
  std::uint32_t rc = ApiSuccess;
  switch (code) {
    case KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES:
    case KORVA_SYNC_BUFFER_SET_FREE_SAMPLES:
    case KORVA_SYNC_BUFFER_GET_FREE_MEM:
    case KORVA_SYNC_BUFFER_GET_CUR_START_POS:
      sync_probe_board(sync);
      break;
    default:
      break;
  }
  switch (code) {
    case KORVA_SYNC_DMA_BUFFER_INIT:
      data->set_result(sync_set_editable_params(sync, data->u64(8), data->u32(16), data->u32(20), data->u32(24)));
      return true;
    case KORVA_SYNC_DMA_ALLOC:
      data->set_result(sync_dma_alloc(sync));
      return true;
    case KORVA_SYNC_DMA_START:
      data->set_result(sync_start_session(sync));
      return true;
    case KORVA_SYNC_DMA_PARTIAL_CLOSE:
      data->set_result(sync_partial_close(sync));
      return true;
    case KORVA_SYNC_FINISH_ACQ_STOP:
      data->set_result(sync_finish_stop(sync));
      return true;
    case KORVA_SYNC_DMA_CLEAR_OVERFLOW:
      data->set_result(sync_clear_overflow(sync));
      return true;
    case KORVA_SYNC_DMA_INJECT_HW_OVERFLOW:
      data->set_result(sync_inject_overflow(sync));
      return true;
    case KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES:
      rc = sync_get_available_samples(sync, &n);
      count_answer(data, rc, n);
      return true;
    case KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES:
      rc = sync_wait_available_samples(sync, &n);
      log_debug(log, "ioctl: KORVA_BUFFER_WAIT_AVAIL_SAMPLES: rc=%d, n=%d", rc, static_cast<int>(n));
      count_answer(data, rc, n);
      return true;
    case KORVA_SYNC_BUFFER_SET_FREE_SAMPLES:
      data->set_result(sync_consume_samples(sync, data->u64(12)));
      return true;
    case KORVA_SYNC_BUFFER_COMMIT_SAMPLES:
      data->set_result(sync_commit_samples(sync, data->u64(12)));
      return true;
    case KORVA_SYNC_BUFFER_GET_FREE_MEM:
      rc = sync_get_free_mem(sync, &n);
      count_answer(data, rc, n);
      return true;
    case KORVA_SYNC_BUFFER_GET_CUR_START_POS:
      rc = sync_current_start_pos(sync, &n);
      data->set_result(rc);
      if (rc == ApiSuccess) {
        data->set_u32(12, static_cast<std::uint32_t>(n));
        data->set_u32(16, static_cast<std::uint32_t>(n >> 32));
      } else {
        log_error(log, "ioctl: KORVA_BUFFER_GET_CUR_START_POS: error %d", rc);
      }
      return true;
    case KORVA_SYNC_BUFFER_GET_BOARD_MEM_FREE:
      rc = sync_board_mem_free(sync, &n);
      count_answer(data, rc, n);
      return true;
    case KORVA_SYNC_BUFFER_GET_BOARD_MEM_SIZE:
      rc = sync_board_mem_size(sync, &n);
      count_answer(data, rc, n);
      return true;
    case KORVA_SYNC_DMA_BUFFER_GET_EDITABLE: {
      t_sync_dma_params p;
      sync_get_editable_params(sync, &p);
      params_answer(data, p);
      data->set_result(ApiSuccess);
      return true;
    }
    case KORVA_SYNC_DMA_BUFFER_GET_LIVE: {
      t_sync_dma_params p;
      rc = sync_get_live_params(sync, &p);
      if (rc == ApiSuccess) params_answer(data, p);
      data->set_result(rc);
      return true;
    }
    default:
      // Every code that reaches here has its case above.
      data->set_result(ApiFixmeError);
      return true;
  }
}

bool sync_request(t_ioctl* ctx, const t_request_entry& entry, t_ioctl_data* data) {
  const std::uint32_t code = entry.code;
  if (code == KORVA_SYNC_INJECT_THRESHOLD_IRQ) {
    data->set_result(ApiSuccess);
    return true;
  }
  if (code == KORVA_SYNC_DMA_COMPLETED_TEST) {
    data->set_result(ApiFixmeError);
    return true;
  }
  const std::uint32_t s = data->u32(entry.index);
  if (code == KORVA_SYNC_BUFFER_WAIT_FREE_MEM) {
    data->set_result(s <= 1 ? ApiSuccess : ApiDmaChannelUnavailable);
    if (s <= 1) {
      data->set_u32(12, 0);
      data->set_u32(16, 0);
    }
    return true;
  }
  if (s > 1 || !ctx->sync[s]) {
    data->set_result(ApiDmaChannelUnavailable);
    return true;
  }
  return sync_operation(ctx->sync[s], ctx->log, code, data);
}

// The request's operation on the frame context its index selected.
bool async_operation(t_async_dma* async, std::uint32_t code, t_ioctl_data* data) {
  std::uint32_t rc = ApiSuccess;
  t_async_frames frames;
  t_can_config config;
  switch (code) {
    case KORVA_ASYNC_CONFIGURE_MEMORY:
      rc = async_configure_memory(async, data->u64(8), data->u32(16), data->u32(20));
      break;
    case KORVA_ASYNC_GET_MEMORY_CONFIGURATION: {
      t_async_memory m;
      async_get_memory_configuration(async, &m);
      data->set_u32(8, static_cast<std::uint32_t>(m.user_addr));
      data->set_u32(12, static_cast<std::uint32_t>(m.user_addr >> 32));
      data->set_u32(16, m.frame_size);
      data->set_u32(20, m.num_frames);
      break;
    }
    case KORVA_ASYNC_DMA_START:
      rc = async_start_dma(async);
      break;
    case KORVA_ASYNC_DMA_STOP:
      rc = async_stop_dma(async);
      break;
    case KORVA_ASYNC_WAIT_FRAMES:
    case KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF:
    case KORVA_ASYNC_POLL_FRAMES:
    case KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF:
      rc = code == KORVA_ASYNC_WAIT_FRAMES                   ? async_wait_frames(async, &frames)
           : code == KORVA_ASYNC_WAIT_FRAMES__NOWRAP_RINGBUF ? async_wait_frames_nowrap(async, &frames)
           : code == KORVA_ASYNC_POLL_FRAMES                 ? async_poll_frames(async, &frames)
                                                             : async_poll_frames_nowrap(async, &frames);
      if (rc == ApiSuccess) {
        data->set_u32(12, static_cast<std::uint32_t>(frames.first_address));
        data->set_u32(16, static_cast<std::uint32_t>(frames.first_address >> 32));
        data->set_u32(20, frames.first_index);
        data->set_u32(24, frames.count);
      }
      break;
    case KORVA_ASYNC_CONSUME_FRAMES:
      rc = async_consume_frames(async, data->u32(8));
      break;
    case KORVA_ASYNC_SET_BACKEND_CAN:
      rc = async_set_backend_can(async, data->u32(8));
      break;
    case KORVA_ASYNC_SET_BACKEND_UART:
      rc = async_set_backend_uart(async);
      break;
    case KORVA_ASYNC_SET_POLL_TIME_MS:
      rc = async_set_poll_time(async, data->u64(12));
      break;
    case KORVA_ASYNC_UART_START:
      rc = async_uart_start(async);
      break;
    case KORVA_ASYNC_CAN_CONFIGURE_CHANNEL:
      for (int i = 0; i < 3; ++i) config.bit_timing[i] = data->bytes[13 + i];
      config.listen_only = data->bytes[16];
      config.loopback = data->bytes[17];
      config.counter = data->bytes[18];
      rc = async_can_configure_channel(async, data->bytes[12], &config);
      break;
    case KORVA_ASYNC_CAN_GET_CHANNEL_CONFIGURATION:
      rc = async_can_get_channel_configuration(async, data->bytes[12], &config);
      if (rc == ApiSuccess) {
        for (int i = 0; i < 3; ++i) data->bytes[13 + i] = config.bit_timing[i];
        data->bytes[16] = config.listen_only ? 1 : 0;
        data->bytes[17] = config.loopback ? 1 : 0;
        data->bytes[18] = static_cast<std::uint8_t>(config.counter);
      }
      break;
    case KORVA_ASYNC_CAN_SEND_FRAME: {
      t_can_frame frame;
      make_can_frame(data, &frame);  // the request table bounds its channel and length
      rc = async_can_send_frame(async, &frame);
      break;
    }
    case KORVA_ASYNC_CAN_START_CHANNEL:
      rc = async_can_start_channel(async, data->u32(8));
      break;
    case KORVA_ASYNC_CAN_STOP_CHANNEL:
      rc = async_can_stop_channel(async, data->u32(8));
      break;
    case KORVA_ASYNC_CAN_MCP2515_READ_REGISTER: {
      std::uint8_t value = 0;
      rc = async_can_read_register(async, data->u32(8), data->u32(12), &value);
      data->set_u32(8, value);
      break;
    }
    case KORVA_ASYNC_CAN_MCP2515_WRITE_REGISTER:
      rc = async_can_write_register(async, data->u32(8), data->u32(12), data->u32(16));
      break;
    default:
      // Every code that reaches here has its case above.
      rc = ApiFixmeError;
      break;
  }
  data->set_result(rc);
  return true;
}

// The request's own argument checks (the table's bounds) came first; the
// channel lookup follows them.
bool async_request(t_ioctl* ctx, const t_request_entry& entry, t_ioctl_data* data) {
  const std::uint32_t code = entry.code;
  const bool read = code == KORVA_ASYNC_CAN_MCP2515_READ_REGISTER;
  const std::uint32_t a = data->u32(entry.index);
  if (a >= 2 || !ctx->async[a]) {
    if (a >= 2)
      log_error(ctx->log, "ioctl: async channel out of range: %x", a);
    else
      log_error(ctx->log, "ioctl: no async channel at #%x", a);
    // The read answers its value field in every case.
    if (read) data->set_u32(8, 0);
    data->set_result(ApiDmaChannelUnavailable);
    return true;
  }
  return async_operation(ctx->async[a], code, data);
}

// The request layer answered 518 for a board without a transmitter.
bool canfd_request(t_ioctl* ctx, std::uint32_t code, t_ioctl_data* data) {
  t_canfd_tx* tx = ctx->canfd;
  const t_canfd_tx_ops* ops = tx->ops;
  switch (code) {
    case KORVA_ASYNC_CONFIGURE_TX_MEMORY:
      data->set_result(ops->configure_memory(tx, data->u32(24), data->u64(8), data->u32(16), data->u32(20)));
      break;
    case KORVA_ASYNC_GET_TX_MEMORY_CONFIGURATION: {
      t_canfd_memory memory;
      const std::uint32_t rc = ops->get_memory_configuration(tx, data->u32(24), &memory);
      data->set_result(rc);
      if (rc == ApiSuccess) {
        data->set_u32(8, static_cast<std::uint32_t>(memory.user_addr));
        data->set_u32(12, static_cast<std::uint32_t>(memory.user_addr >> 32));
        data->set_u32(16, static_cast<std::uint32_t>(memory.frame_size));
        data->set_u32(20, static_cast<std::uint32_t>(memory.num_frames));
      }
      break;
    }
    case KORVA_ASYNC_CAN_TX_START:
      data->set_result(ops->start_tx(tx, data->u32(8)));
      break;
    case KORVA_ASYNC_CAN_TX_STOP:
      data->set_result(ops->stop_tx(tx, data->u32(8)));
      break;
    case KORVA_ASYNC_CAN_TX_GET_FRAMES_BUFF_AVAIL: {
      std::uint32_t frames = 0;
      const std::uint32_t rc = ops->frames_space_avail(tx, data->u32(8), &frames);
      data->set_result(rc);
      if (rc == ApiSuccess) data->set_u32(8, frames);
      break;
    }
    case KORVA_ASYNC_CAN_TX_COMMIT_FRAMES:
      data->set_result(ops->commit_frames(tx, data->u32(8), data->u32(12)));
      break;
    default: {  // KORVA_ASYNC_CAN_TX_GET_WRITE_PTR
      std::uint64_t address = 0;
      const std::uint32_t rc = ops->get_write_ptr(tx, data->u32(24), &address);
      data->set_result(rc);
      if (rc == ApiSuccess) {
        data->set_u32(8, static_cast<std::uint32_t>(address));
        data->set_u32(12, static_cast<std::uint32_t>(address >> 32));
      }
      break;
    }
  }
  return true;
}

// ---- flash and board memory

// Beside the control queue, one at a time: a whole image holds up no other
// request of the board.
bool flash_request(t_ioctl* ctx, std::uint32_t code, t_ioctl_data* data) {
  const bool write = code == KORVA_AVALON_WRITE_FIRMWARE_FLASH;
  const std::uint64_t address = data->u64(8);
  const std::uint32_t flash_offset = data->u32(16), size = data->u32(20);
  if (!ctx->flash) {
    data->set_result(ApiUnsupportedFunction);
    return true;
  }
  t_mem mem;
  mem.log = ctx->log;
  if (!kos::NT_SUCCESS(t_mem_lock(&mem, address, size, false))) {
    log_error(ctx->log,
              write ? "ioctl: _avalon_write_firmware_flash: cannot setup userspace memory @%p size %u"
                    : "ioctl: _avalon_read_firmware_flash: cannot setup userspace memory @%p size %u",
              reinterpret_cast<void*>(address), size);
    data->set_result(ApiMemoryError);
    return true;
  }
  ctx->flash_lock.acquire();
  data->set_result(write ? ctx->flash->write(ctx->flash, flash_offset, &mem)
                         : ctx->flash->read(ctx->flash, flash_offset, &mem));
  ctx->flash_lock.release();
  t_mem_unlock(&mem);
  return true;
}

bool ram_partition(t_ioctl* ctx, t_ioctl_data* data) {
  data->set_result(ctx->ram ? ctx->ram->set(ctx->ram, data->u32(8), data->u32(12), data->u32(16))
                            : ApiUnsupportedFunction);
  return true;
}

}  // namespace

std::uint32_t make_can_frame(const t_ioctl_data* request, t_can_frame* frame) {
  const std::uint8_t flags = request->bytes[16], channel = request->bytes[17], dlc = request->bytes[18];
  if (channel > 3) return ApiCANBadChannel;
  if (dlc > 8) return ApiCANBadDLC;
  std::memset(frame->bytes, 0, sizeof frame->bytes);
  const std::uint32_t identifier = request->u32(12);
  std::uint32_t id_word = (flags & 1) ? ((identifier & 0x1FFFFFFF) | 0x40000000) : ((identifier & 0x7FF) << 18);
  if (flags & 2) id_word |= 0x20000000;
  const std::uint32_t control = (0x10000000u << channel) | (static_cast<std::uint32_t>(dlc & 0xF) << 24);
  for (unsigned i = 0; i < 4; ++i) {
    frame->bytes[i] = static_cast<std::uint8_t>(id_word >> (8 * i));
    frame->bytes[4 + i] = static_cast<std::uint8_t>(control >> (8 * i));
  }
  std::memcpy(frame->bytes + 12, request->bytes + 19, dlc);
  frame->bytes[20] = (flags >> 2) & 1;
  return ApiSuccess;
}

namespace {

// A stop still runs on a failed board, so its session ends, its memory
// is given back and a reader waiting on it returns; it answers 513 all
// the same.
bool stops_a_context(std::uint32_t code) {
  return code == KORVA_SYNC_DMA_PARTIAL_CLOSE || code == KORVA_SYNC_FINISH_ACQ_STOP;
}

// A slot per request code and one for every other code.
static_assert(KORVA_DEVICE_OBJECT::REFUSAL_SLOTS == (IOCTL_LAST - IOCTL_FIRST) / 4 + 2,
              "the device's refusal counts have a slot per request code");

std::uint32_t refusal_slot(std::uint32_t code) {
  constexpr std::uint32_t other = KORVA_DEVICE_OBJECT::REFUSAL_SLOTS - 1;
  if (code < IOCTL_FIRST || code > IOCTL_LAST || (code & 3)) return other;
  const std::uint32_t slot = (code - IOCTL_FIRST) / 4;
  return slot < other ? slot : other;
}

// Only the first refusal of a run writes its line.
bool refuse_failed(t_ioctl* ctx, std::uint32_t code, t_ioctl_data* data) {
  if (!korva_device_failed(ctx->device)) return false;
  if (ctx->device->refused[refusal_slot(code)].fetch_add(1) == 0)
    log_error(ctx->log, "ioctl: %s: the device failed", ioctl_name(code));
  data->set_result(ApiFailed);
  return true;
}

bool run_request(t_ioctl* ctx, const kos::File* file, std::uint32_t code, t_ioctl_data* data);

}  // namespace

// The last slot's codes have no name: "humbug".
void ioctl_report_refusals(KORVA_DEVICE_OBJECT* device, const t_log* log) {
  for (std::uint32_t slot = 0; slot < KORVA_DEVICE_OBJECT::REFUSAL_SLOTS; ++slot) {
    const std::uint32_t n = device->refused[slot].exchange(0);
    if (n != 0) log_error(log, "ioctl: %s: the device failed %u times", ioctl_name(IOCTL_FIRST + 4 * slot), n);
  }
  repeats_report(&device->repeats, log);
}

// A failed board answers 513 before anything runs; a request during which
// the board failed answers 513 too, whatever its handler made of it.
bool ioctl_dispatch(t_ioctl* ctx, const kos::File* file, std::uint32_t code, t_ioctl_data* data) {
  const t_request_lines lines(&ctx->device->repeats, code);
  if (!stops_a_context(code) && refuse_failed(ctx, code, data)) return true;
  const bool accepted = run_request(ctx, file, code, data);
  if (accepted) refuse_failed(ctx, code, data);
  return accepted;
}

namespace {

// ---- the request layer

std::uint64_t argument(const t_ioctl_data* data, const t_request_bound& b) {
  if (b.width == 1) return data->bytes[b.offset];
  return b.width == 8 ? data->u64(b.offset) : data->u32(b.offset);
}

// The first argument outside its bounds answers the bound's code; true
// when the request is done (`*accepted` says how).
bool refuse_argument(const t_ioctl* ctx, const t_request_entry& entry, t_ioctl_data* data, bool* accepted) {
  for (const t_request_bound& b : entry.bounds) {
    if (!b.width) continue;
    const std::uint64_t value = argument(data, b);
    if (value >= b.low && value <= b.high) continue;
    if (b.line && *b.line)
      log_error(ctx->log, "%s", b.line);
    else if (!b.line)
      log_error(ctx->log, "ioctl: %s: +%u holds %llu, outside %llu..%llu", ioctl_name(entry.code), b.offset,
                static_cast<unsigned long long>(value), static_cast<unsigned long long>(b.low),
                static_cast<unsigned long long>(b.high));
    data->set_result(b.result);
    *accepted = !b.refuse;
    return true;
  }
  return false;
}

// The contexts a request reaches, by its scope: the one its index names,
// or all of the board. An index that names no context reaches none (the
// handler answers 514).
std::uint32_t scope_contexts(const t_ioctl* ctx, const t_request_entry& entry, const t_ioctl_data* data) {
  const std::uint32_t i = entry.index ? data->u32(entry.index) : 0;
  switch (entry.scope) {
    case SCOPE_SYNC:
      return i < 2 && ctx->sync[i] ? GUARD_SYNC0 << i : 0;
    case SCOPE_ASYNC:
      return i < 2 && ctx->async[i] ? GUARD_ASYNC0 << i : 0;
    case SCOPE_CANFD:
      return GUARD_CANFD;
    case SCOPE_FIFO: {
      // The FIFO types in request order: sync#0, sync#1, async#0, async#1.
      constexpr std::uint32_t kFifoContext[4] = {GUARD_SYNC0, GUARD_SYNC1, GUARD_ASYNC0, GUARD_ASYNC1};
      return i < 4 ? kFifoContext[i] : GUARD_ANY_CONTEXT;
    }
    case SCOPE_REGISTER:
      // A BAR the board lacks is refused by the handler (521).
      if (!bar_at(ctx, data->u32(8))) return 0;
      return open_register(ctx, data->u32(8), data->u32(12)) ? 0u : std::uint32_t{GUARD_ANY_CONTEXT};
    case SCOPE_BOARD:
      return GUARD_ANY_CONTEXT;
    default:
      return 0;
  }
}

// True when the caller owns the context of `bit`.
bool caller_owns(const t_ioctl* ctx, std::uint32_t bit) {
  const t_owner* record = guarded_owner(ctx, bit);
  return record && record->owned && record->owner.load() == kos::currentProcess();
}

// A query reads only. Anything else needs that no other process owns a
// context of the board, or, for a change of one context, that the caller
// owns that context: a process that owns no context of the board changes
// nothing on it while another one runs it. A register on the back end's
// open list and an index that names no context (the handler answers 514)
// reach nothing owned.
bool refuse_owner(const t_ioctl* ctx, const kos::File* file, const t_request_entry& entry, t_ioctl_data* data) {
  if (entry.access == ACCESS_QUERY) return false;
  const kos::ProcessId owner = other_owner(ctx, GUARD_ANY_CONTEXT);
  if (!owner) return false;
  // An I2C transfer begun before the board was owned runs to its stop, so
  // the bus is let go (the owner's transfers wait for it as for any other).
  if (entry.family == FAMILY_I2C && i2c_holds_bus(ctx->i2c, file)) return false;
  if (entry.access == ACCESS_CHANGE) {
    const std::uint32_t target = scope_contexts(ctx, entry, data);
    if (!target) return false;
    if (target != GUARD_ANY_CONTEXT && caller_owns(ctx, target)) return false;
  }
  if (entry.code == KORVA_BAR_SET)
    log_error(ctx->log, "ioctl: BAR set: barno %d, offset 0x%x: a context it runs is owned by process %llu",
              data->u32(8), data->u32(12), static_cast<unsigned long long>(owner));
  else
    log_error(ctx->log, "ioctl: %s: the board's contexts are owned by process %llu", ioctl_name(entry.code),
              static_cast<unsigned long long>(owner));
  data->set_result(ApiNotOwner);
  return true;
}

bool run_handler(t_ioctl* ctx, const kos::File* file, const t_request_entry& entry, t_ioctl_data* data) {
  const std::uint32_t code = entry.code;
  switch (entry.family) {
    case FAMILY_HELLO:
      log_debug(ctx->log, "ioctl: Seas oida!");
      data->set_result(ApiSuccess);
      return true;
    case FAMILY_BAR_GET:
      return bar_get(ctx, data);
    case FAMILY_BAR_SET:
      return bar_set(ctx, file, data);
    case FAMILY_BOARD_RESET:
      data->set_result(t_board_reset(ctx->board));
      return true;
    case FAMILY_I2C:
      return i2c_request(ctx, file, code, data);
    case FAMILY_PCI_LOCATION:
      return pci_location(ctx, data);
    case FAMILY_LOG_MARKER:
      log_debug(ctx->log, "ioctl: ***LOG MARKER***: %d", data->u32(8));
      data->set_result(ApiSuccess);
      return true;
    case FAMILY_VERSION:
      return text_answer(data, code == KORVA_GET_VERSION_INFO_API_VERSION     ? KORVA_VERSION_API
                               : code == KORVA_GET_VERSION_INFO_DESCRIPTION   ? KORVA_VERSION_DESCRIPTION
                               : code == KORVA_GET_VERSION_INFO_HG_REV        ? KORVA_VERSION_HG_REV
                               : code == KORVA_GET_VERSION_INFO_HG_HASH_SHORT ? KORVA_VERSION_HG_HASH_SHORT
                                                                              : KORVA_VERSION_DKMS);
    case FAMILY_OS_TEST:
      return os_test(ctx, code, data);
    case FAMILY_SYNC:
      return sync_request(ctx, entry, data);
    case FAMILY_ASYNC:
      return async_request(ctx, entry, data);
    case FAMILY_CANFD:
      return canfd_request(ctx, code, data);
    case FAMILY_FLASH:
      return flash_request(ctx, code, data);
    case FAMILY_RAM_PARTITION:
      return ram_partition(ctx, data);
  }
  return false;
}

// The table's entry decides what is checked before the handler runs.
bool run_request(t_ioctl* ctx, const kos::File* file, std::uint32_t code, t_ioctl_data* data) {
  const t_request_entry* entry = request_entry(code);
  if (!entry) {
    log_error(ctx->log, "ioctl: invalid command: %d (%s)", code, ioctl_name(code));
    return false;
  }
  // A board without a CAN FD transmitter answers so before anything else.
  if (entry->scope == SCOPE_CANFD && !ctx->canfd) {
    log_error(ctx->log, "ioctl: talkin to can_fd_out on hardware without support");
    data->set_result(ApiUnsupportedFunction);
    return true;
  }
  if (entry->data_type && data->data_type() != entry->data_type) {
    data->set_result(ApiInvalidIoctlDataType);
    return false;
  }
  bool accepted = true;
  if (refuse_argument(ctx, *entry, data, &accepted)) return accepted;
  if (refuse_owner(ctx, file, *entry, data)) return true;
  return run_handler(ctx, file, *entry, data);
}

struct t_unsupported_flash {
  t_flash flash;
  const t_log* log;
};

std::uint32_t flash_write_unsupported(t_flash* f, std::uint32_t offset, t_mem* memory) {
  auto* u = reinterpret_cast<t_unsupported_flash*>(f);
  log_error(u->log, "not supported: write firmware flash (offset %u, size %u)", offset,
            static_cast<unsigned>(t_mem_length(memory)));
  return ApiUnsupportedFunction;
}

std::uint32_t flash_read_unsupported(t_flash* f, std::uint32_t offset, t_mem* memory) {
  auto* u = reinterpret_cast<t_unsupported_flash*>(f);
  log_error(u->log, "not supported: read firmware flash (offset %u, size %u)", offset,
            static_cast<unsigned>(t_mem_length(memory)));
  return ApiUnsupportedFunction;
}

struct t_unsupported_ram {
  t_ram_partition ram;
  const t_log* log;
};

std::uint32_t ram_set_unsupported(t_ram_partition* r, std::uint32_t fifo, std::uint32_t start, std::uint32_t end) {
  auto* u = reinterpret_cast<t_unsupported_ram*>(r);
  log_error(u->log, "not supported: set RAM partition (fifo %u, start %u, end %u)", fifo, start, end);
  return ApiUnsupportedFunction;
}

}  // namespace

t_flash* t_flash_unsupported_new(const t_log* log) {
  auto* u = pool_new<t_unsupported_flash>();
  if (!u) return nullptr;
  u->flash.write = flash_write_unsupported;
  u->flash.read = flash_read_unsupported;
  u->log = log;
  return &u->flash;
}

void t_flash_unsupported_delete(t_flash* flash) { pool_delete(reinterpret_cast<t_unsupported_flash*>(flash)); }

t_ram_partition* t_ram_partition_unsupported_new(const t_log* log) {
  auto* u = pool_new<t_unsupported_ram>();
  if (!u) return nullptr;
  u->ram.set = ram_set_unsupported;
  u->log = log;
  return &u->ram;
}

void t_ram_partition_unsupported_delete(t_ram_partition* ram) {
  pool_delete(reinterpret_cast<t_unsupported_ram*>(ram));
}

}  // namespace korva
